// Draw & sing sending its section: the request the page queues (its tag, key, words, reference pitch
// and section audio), only the changed notes with a merge record while the take's re-render is
// current, a fresh token per press, and the whole way through a real client to the fake helper.

#include "ui/pages/drawsing/DrawSingTickFixture.h"

#include "services/VoiceClient.h"
#include "song/files/LoopAudio.h"
#include "support/FakeHttpServer.h"
#include "ui/pages/HelperClientSide.h"

#include <chrono>
#include <thread>

namespace
{
// Presses singIt() on a page inside a prepared song and checks what the press leaves behind: the
// request in context.creates, the notes, voices and bends stored on the page, and the merge record
// in context.drawnMerges. The job token ties these together: it ends the request's tag and is the
// key in those maps. A merge needs a render whose key matches the notes as they stand, so a test
// edits the notes first and marks the render current afterwards. The last fixture passes requests
// on to a real client and reads what reached the fake server.
class DrawSingSend : public svtest::DrawSingTick
{
protected:
    /** Ten notes a beat and a half apart, words w0..w9, pitches 60..69. */
    void tenNotes()
    {
        // The half-beat rests are shorter than the beat that opens a new phrase, so all ten notes
        // make one phrase. Ids run from 1 to 10.
        page->notes.clear();
        for (int i = 0; i < 10; ++i)
            page->notes.push_back (note (1.5 * i, 60 + i, ("w" + juce::String (i)).toRawUTF8(), i + 1));
    }

    /** The sung take of the notes with a finished re-render of the notes as they stand now. */
    void renderCurrent()
    {
        // The samples don't matter, as the merge test compares only the pointer. What makes the
        // render current is its key, so call this after the last edit; any later change to the
        // notes makes the render stale again. page->voiced must already be set.
        page->voiced->rendered = std::make_shared<juce::AudioBuffer<float>> (2, 480);
        page->voiced->renderedKey = page->noteKey();
    }

    // Calling an empty std::function throws, so a request without melodies gives a void var
    // instead.
    static juce::var melodyOf (sv::voice::Client::Request& r) { return r.melodies ? r.melodies()[0] : juce::var(); }
};

// The notes go in out of order and must come out sorted. Sorted pitches are 60, 64, 67, 72, and
// with an even count the upper of the two middle ones, 67, is the reference. The held note counts
// towards that pitch although its word is not sent.
TEST_F (DrawSingSend, TheRequestNamesTheSectionTheKeyTheWordsAndTheMiddlePitch)
{
    open ("drawsing send request");
    helperReady();
    tickAt (1100);
    auto held = note (3, 72, "lo", 4);
    held.slur = true;
    page->notes = { note (2, 67, "you", 3), note (0, 60, "hold", 1), note (1, 64, "me", 2), held };
    page->selected = 0; // "you", first in the vector, third once sorted
    page->untouched = true;
    page->singIt();

    EXPECT_FALSE (page->untouched);
    EXPECT_EQ (page->notes[(size_t) page->selected].word, "you") << "the current note stays current through the sort";
    ASSERT_EQ (context.creates.size(), 1u);
    auto& r = context.creates[0];
    // "lo" is missing because its note is a slur: it prolongs "you" and adds no word.
    EXPECT_EQ (r.lyrics, "hold me you");
    EXPECT_EQ (r.voice, "Ada");
    // A minor key goes out under its own tonic; a major one would become its relative minor, as C
    // becomes A.
    EXPECT_EQ (r.key, "D") << "the song is in D minor";
    EXPECT_EQ (r.bpm, 120.0);
    EXPECT_EQ (r.tag, "drawn|8.000|chorus|" + page->jobToken);
    EXPECT_TRUE (r.consent);
    EXPECT_EQ (argsOf ("voiceSectionRenderer"), juce::StringArray ("1, 1"));
    EXPECT_EQ ((int) melodyOf (r)["reference_pitch"], 67);
    // The four notes touch, with no rest of a beat between them, so they form a single segment.
    EXPECT_EQ (melodyOf (r)["segments"].size(), 1);
    EXPECT_EQ (page->status, "Singing it: the section's drawn track gets the new take when it's done.");

    const auto& token = page->jobToken;
    EXPECT_EQ (token.length(), 12);
    EXPECT_TRUE (token.containsOnly ("0123456789abcdef"));
    EXPECT_EQ (page->handledKey, page->noteKey());
    // The stored copy is in sorted order too, because the press sorts page->notes itself.
    EXPECT_EQ (page->sungNotes[token], page->notes);
    EXPECT_EQ (page->sungVoices[token], "Ada");
    ASSERT_EQ (page->autoAdd.bends[token].size(), 4u);
    // There is a bend for the held note as well. Times are in seconds from the section's start:
    // beat 3 at 120 BPM is 1.5.
    EXPECT_DOUBLE_EQ (page->autoAdd.bends[token][3].start, 1.5);
    EXPECT_TRUE (context.drawnMerges.empty());
}

// The first press takes 67 from 60, 64, 67, 72. An octave lower the middle would be 55, yet 67
// stays until another voice is chosen, and only then is 55 taken.
TEST_F (DrawSingSend, TwoPressesSendTwoJobsAndTheReferenceStaysWithTheVoice)
{
    open ("drawsing send twice");
    helperReady();
    tickAt (1100);
    page->notes = { note (0, 60, "a", 1), note (1, 64, "b", 2), note (2, 67, "c", 3), note (3, 72, "d", 4) };
    page->singIt();
    // A copy, since the next press replaces jobToken.
    const auto first = page->jobToken;
    for (auto& n : page->notes)
        n.pitch -= 12;
    page->singIt();
    ASSERT_EQ (context.creates.size(), 2u);
    EXPECT_NE (page->jobToken, first);
    EXPECT_TRUE (context.creates[1].tag.endsWith ("|" + page->jobToken));
    EXPECT_EQ (page->sungNotes.count (first), 1u) << "the first take can still come back";
    EXPECT_EQ (page->ref, 67) << "kept for the voice, though the notes moved";
    EXPECT_EQ ((int) melodyOf (context.creates[1])["reference_pitch"], 67);

    context.helper.voices = { "Ada", "Bo" };
    ++context.helper.counter;
    tickAt (1200);
    page->voiceBox.setText ("Bo", juce::dontSendNotification);
    page->singIt();
    EXPECT_EQ (page->ref, 55) << "taken again for the new voice";
    EXPECT_EQ (page->refVoice, "Bo");
}

// Only note 4 differs from the held take, so only it is sung, while the lyrics still carry the
// whole section's words. The merge record tells which stretch of the earlier render the new
// singing replaces.
TEST_F (DrawSingSend, WithACurrentReRenderOnlyTheChangedNotesAreSungIntoAMerge)
{
    open ("drawsing send partial");
    helperReady();
    tickAt (1100);
    tenNotes();
    // The take is held before the word changes; otherwise the new word would count as already
    // sung.
    holdTake (false);
    page->notes[4].word = "new";
    renderCurrent();
    page->singIt();

    ASSERT_EQ (context.creates.size(), 1u);
    const auto& token = page->jobToken;
    EXPECT_EQ (page->status, "Singing just the new notes (the rest stay as they are)...");
    const auto segments = melodyOf (context.creates[0])["segments"];
    ASSERT_EQ (segments.size(), 1);
    EXPECT_EQ (segments[0]["notes"].size(), 1);
    EXPECT_EQ (segments[0]["notes"][0]["word"].toString(), "new");
    EXPECT_TRUE (context.creates[0].lyrics.startsWith ("w0 w1 w2 w3 new w5")) << "the words are the whole section's";
    ASSERT_EQ (context.drawnMerges.count (token), 1u);
    const auto& merge = context.drawnMerges[token];
    EXPECT_EQ (merge.earlierTake, page->voiced->rendered);
    EXPECT_DOUBLE_EQ (merge.offset, 8.0);
    ASSERT_EQ (merge.ranges.size(), 1u);
    // Note 4 starts at beat 6, which is 3.0 s, and the window opens 0.15 s earlier. Its end at 3.5
    // s plus 0.3 s would be 3.8 s, but the next note starts at 3.75 s and cuts it there.
    EXPECT_NEAR (merge.ranges[0].first, 2.85, 1e-9);
    EXPECT_NEAR (merge.ranges[0].second, 3.75, 1e-9);
    EXPECT_EQ (page->sungNotes[token].size(), 10u) << "every note is kept as sent";

    // Every note changed: the whole section, and no merge.
    for (auto& n : page->notes)
        n.word += "!";
    // The render is made current again, so the whole section is sent because no note was kept and
    // not because the render was stale.
    renderCurrent();
    page->singIt();
    // Still the one record from the first press.
    EXPECT_EQ (context.drawnMerges.size(), 1u);
    EXPECT_EQ (page->status, "Singing it: the section's drawn track gets the new take when it's done.");
    EXPECT_EQ (melodyOf (context.creates[1])["segments"].size(), 1) << "one phrase: the notes are half a beat apart";
    EXPECT_TRUE (juce::JSON::toString (melodyOf (context.creates[1])).contains ("w9!")) << "the last note sung too";

    // A re-render of older notes is no base to merge into.
    page->notes[0].word = "older";
    page->singIt();
    EXPECT_EQ (context.drawnMerges.size(), 1u);
}

// The first press has a section but no notes, the second has notes but no open song. Both must
// return before a token is drawn or the status is set.
TEST_F (DrawSingSend, NothingIsSentWithoutNotesOrASection)
{
    open ("drawsing send nothing");
    helperReady();
    page->singIt();
    page->notes = { note (0, 60, "la", 1) };
    context.follow = [] { return sv::song::job::Status(); }; // the song closed
    page->singIt();
    EXPECT_TRUE (context.creates.empty());
    EXPECT_TRUE (page->jobToken.isEmpty());
    EXPECT_TRUE (page->status.isEmpty());
}

//==================================================================================================
// Through a real client to the fake helper.

class DrawSingSendToHelper : public DrawSingSend, protected svtest::HelperClientSide
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because the lines below use what it prepares. The replies
        // are registered before the client connects, so its first requests already find them.
        DrawSingSend::SetUp();
        helper.on ("/api/options", svtest::FakeReply::text (R"({ "voices": [ "Ada" ] })"));
        helper.on ("/api/jobs", svtest::FakeReply::text ("[]"));
        helper.on ("/api/upload", [] (const svtest::FakeRequest& r)
                   { return svtest::FakeReply::json (juce::JSON::parse ("{ \"name\": \"" + r.query ("kind") + "-x\" }")); });
        helper.on ("/api/create", svtest::FakeReply::text (R"({ "id": "00aa11bb22cc" })"));
        connectClient ("Page-token_42");
        // Moves the request into the real client, which works on its own thread.
        context.onCreate = [this] (sv::voice::Client::Request r) { client->create (std::move (r)); };
    }
    void TearDown() override
    {
        // The client stops before the fixture it works with is torn down.
        stopClient();
        DrawSingSend::TearDown();
    }
};

// Follows one press through both HTTP calls: the section's audio is uploaded as a track, then the
// create carries words, flags and score. The reference is 65, the middle of 62, 65 and 69.
TEST_F (DrawSingSendToHelper, TheSectionGoesUpAsATrackAndTheCreateHoldsTheScore)
{
    open ("drawsing send helper");
    const auto wav = song.getChildFile ("voice").getChildFile ("section.wav");
    ASSERT_TRUE (wav.getParentDirectory().createDirectory().wasOk());
    juce::AudioBuffer<float> quiet (2, 4800);
    // A new AudioBuffer holds undefined samples until it is cleared.
    quiet.clear();
    ASSERT_TRUE (sv::song::writeWav (wav, quiet, 48000.0));
    context.sectionFile = [wav] (int, int) { return wav; };
    helperReady();
    tickAt (1100);
    page->notes = { note (0, 62, "hold", 1), note (1, 65, "me", 2), note (2, 69, "close", 3) };
    page->singIt();

    // The client answers from another thread, so this polls for up to 30 s (6000 waits of 5 ms)
    // and stops as soon as one command is done.
    for (int i = 0; i < 6000 && client->commandsDone() < 1; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    ASSERT_EQ (client->commandsDone(), 1);
    const auto uploads = helper.requestsFor ("/api/upload");
    ASSERT_EQ (uploads.size(), 1u);
    EXPECT_EQ (uploads[0].query ("kind"), "track");
    const auto creates = helper.requestsFor ("/api/create");
    ASSERT_EQ (creates.size(), 1u);
    const auto body = juce::JSON::parse (creates[0].bodyText());
    EXPECT_EQ (body["lyrics"].toString(), "hold me close");
    EXPECT_TRUE ((bool) body["quick"]);
    EXPECT_EQ ((int) body["takes"], 1);
    EXPECT_EQ ((int) body["melodies"][0]["reference_pitch"], 65);
    // The client files the tag under the id the helper returned, which is how a finished job finds
    // its way back to this token.
    EXPECT_EQ (client->copySnapshot().tags.at ("00aa11bb22cc"), "drawn|8.000|chorus|" + page->jobToken);
}
} // namespace
