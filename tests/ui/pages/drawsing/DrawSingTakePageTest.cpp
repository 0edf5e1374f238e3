// Draw & sing's sung take on the page over the processor's song job, the message loop pumped: the
// take loaded into its record, a moved note re-rendered and heard with the song, the bake into the
// section's track (and its failure), and the note preview.

#include "ui/pages/PageFixture.h"

#include "base/AudioIn.h"
#include "ui/pages/drawsing/DrawSing.h"
#include "ui/pages/drawsing/DrawSingVoiced.h"
#include "ui/pages/drawsing/SungTake.h"

namespace
{
namespace take = svtest::sungtake;
// Takes a page with a finished take through loadTake(), renderVoice(), bake() and previewNote().
// Each hands work to the launcher, and its result comes back through the message loop, so a test
// must pump messages before it looks. Workers run in place unless holdWorkers is set; then a test
// can change the page before the result arrives and check that the late one is dropped. Tokens and
// note keys decide whether a result still belongs to the page.
constexpr const char* token = "0a1b2c3d";
constexpr double chorusStart = 8.0; // seconds: bar 4 at 120 BPM

bool pumpUntil (const std::function<bool()>& done)
{
    // Gives up after 1000 rounds of 5 ms, so a result that never comes fails the test instead of
    // hanging it.
    for (int i = 0; i < 1000 && !done(); ++i)
        sv::plugin::HeadlessHost::pumpMessages (5);
    // Asks once more, so that a result delivered by the last round still counts.
    return done();
}

// Starts each test on the chorus with a take that counts as sung but is not loaded yet: its notes,
// voice and token are on the page, its audio is still in takeFile.
class DrawSingTakePage : public svtest::PageTest
{
protected:
    std::unique_ptr<DrawSing> page;
    juce::File folder, takeFile;
    std::vector<std::function<void()>> held; // workers a test holds back
    bool holdWorkers = false;

    void SetUp() override
    {
        PageTest::SetUp();
        folder = svtest::pluginTestFolder().getChildFile ("pages").getChildFile ("drawsing take");
        // Takes and state from an earlier run would otherwise be found again.
        folder.getChildFile ("voice").deleteRecursively();
        openSong ("drawsing take");
        context.folderOf = [this] { return p.song.getStatus().songOpen ? p.song.songFolder() : juce::File(); };
        // Workers run in place (or wait for the test), so what they post lands in order.
        context.launcher = [this] (std::function<void()> work)
        {
            // Kept in the order asked for, so a test can finish an older worker before a newer
            // one.
            if (holdWorkers)
                held.push_back (std::move (work));
            else
                work();
            // Reports the work as accepted even if it is only held back.
            return true;
        };
        takeFile = svtest::pluginTestFolder().getChildFile ("drawsing take.wav");
        // The file runs from the song's start, so the singing begins after 8 s of lead.
        ASSERT_TRUE (take::write (takeFile, chorusStart));

        page = std::make_unique<DrawSing> (context, theme);
        page->setBounds (0, 0, 1060, 638);
        page->refresh (tick());
        // Sent synchronously so that the page has switched section before its start is checked.
        page->sectionBox.setSelectedItemIndex (1, juce::sendNotificationSync);
        ASSERT_EQ (page->sectionStartSeconds(), chorusStart);
        // The page's notes equal the sent ones, so at first nothing counts as changed.
        page->notes = take::sent();
        page->sungNotes[token] = take::sent();
        page->sungVoices[token] = "Veskar";
        page->jobToken = token;
    }

    void TearDown() override
    {
        // The page goes first, so the workers still held run without it, and the pump then
        // delivers whatever they posted while the fixture is still there.
        page.reset();
        for (auto& work : held)
            work(); // workers of a page that has gone
        sv::plugin::HeadlessHost::pumpMessages (20);
    }

    void load()
    {
        // The record is installed by a posted message, so it isn't there when loadTake() returns.
        page->loadTake (token, takeFile);
        ASSERT_TRUE (pumpUntil ([this] { return page->voiced != nullptr; }));
    }
    void render()
    {
        page->renderVoice();
        // Good for the first render of a record only: afterwards rendered is already set, and a
        // test must wait for renderedKey instead.
        ASSERT_TRUE (pumpUntil ([this] { return page->voiced->rendered != nullptr; }));
    }
};

// A record needs sent notes for its token, and the token must still be the loaded one when the
// audio arrives.
TEST_F (DrawSingTakePage, ATakeIsLoadedIntoItsRecordOnlyWhileItIsStillTheLoadedOne)
{
    // A leftover key, to show that loading clears it.
    page->renderKey = "old";
    load();
    const auto& record = *page->voiced;
    EXPECT_EQ (record.voiceName, "Veskar");
    EXPECT_EQ (record.bpm, 120.0);
    EXPECT_EQ (record.takeAudio->getNumSamples(), (int) (10.0 * take::rate)); // the section's 8 s and 2 s more, from its start
    EXPECT_GT (record.heardNotes[0].start, 1.05);                             // the late first note, where it is heard
    // The record keeps the start as sent, 1.0, beside the later one at which the note is heard.
    EXPECT_EQ (record.sungById.at (1).start, 1.0);
    EXPECT_TRUE (page->renderKey.isEmpty()); // so the next tick renders at once

    // A token without sent notes only becomes the loaded one.
    const auto before = page->voiced;
    const int launched = context.calls.count ("launchCounted");
    page->loadTake ("ffff0000", takeFile);
    EXPECT_EQ (page->loadedToken, "ffff0000");
    EXPECT_EQ (context.calls.count ("launchCounted"), launched);

    // A take that lands after the page moved on to another is not installed.
    page->voiced.reset();
    // Both loads are asked for before the first worker runs. The second token has no sent notes
    // and starts no worker, but it becomes the loaded one, so the first result arrives too late.
    holdWorkers = true;
    page->loadTake (token, takeFile);
    page->loadTake ("ffff0000", takeFile);
    for (auto& work : held)
        work();
    held.clear();
    // Nothing is expected to arrive, so this pumps for a fixed time instead of waiting for a
    // condition.
    sv::plugin::HeadlessHost::pumpMessages (50);
    EXPECT_EQ (page->voiced, nullptr);

    // An unreadable take gives no record.
    page->loadTake (token, folder.getChildFile ("missing.wav"));
    sv::plugin::HeadlessHost::pumpMessages (50);
    EXPECT_EQ (page->voiced, nullptr);
}

// After a move the render covers the whole section, is put at the section's place in the song and
// carries the key of the notes it was made from. A render that is no longer the newest, or whose
// record has been replaced, must change nothing.
TEST_F (DrawSingTakePage, AMovedNoteIsRenderedAndPlaysWithTheSongInPlaceOfTheSection)
{
    load();
    page->notes[2].start += 2.0;
    render();
    const auto& record = *page->voiced;
    // The same buffer, not a copy.
    EXPECT_EQ (context.sectionPreview, record.rendered);
    EXPECT_EQ (context.sectionPreviewAt, (std::int64_t) (chorusStart * take::rate));
    EXPECT_EQ (record.renderedKey, page->noteKey());
    EXPECT_EQ (record.rendered->getNumSamples(), (int) (10.0 * take::rate));
    // The moved note now starts at beat 6 of the section.
    const int movedTo = (int) (6.0 * take::perBeat);
    // Measured from 2400 samples after the new start, so that the note's onset doesn't weigh on
    // the level.
    EXPECT_GT (record.rendered->getRMSLevel (0, movedTo + 2400, 12000), 0.05f);

    // Of two renders asked for in a row, only the newer one is delivered.
    holdWorkers = true;
    page->notes[2].start += 1.0;
    page->renderVoice();
    // Taken between the two requests, so it is the key of the older render.
    const auto firstKey = page->noteKey();
    page->notes[2].start += 1.0;
    page->renderVoice();
    ASSERT_EQ (held.size(), 2u);
    held[0]();
    sv::plugin::HeadlessHost::pumpMessages (50);
    EXPECT_NE (page->voiced->renderedKey, firstKey);
    held[1]();
    // An earlier render is already in place, so the key is what tells that the new one has
    // arrived.
    ASSERT_TRUE (pumpUntil ([this] { return page->voiced->renderedKey == page->noteKey(); }));
    held.clear();

    // Nor is the render of a take the page no longer holds.
    const auto previewBefore = context.sectionPreview;
    page->notes[2].start += 1.0;
    page->renderVoice();
    const auto oldTake = page->voiced;
    const auto keyBefore = oldTake->renderedKey;
    // The page now holds another record while the worker still belongs to the old one.
    page->voiced = std::make_shared<DrawSing::Voiced>();
    ASSERT_EQ (held.size(), 1u);
    held[0]();
    held.clear();
    sv::plugin::HeadlessHost::pumpMessages (50);
    EXPECT_EQ (context.sectionPreview, previewBefore);
    EXPECT_EQ (oldTake->renderedKey, keyBefore);
}

// The page switches to the new token at once, while the file reaches the song later through the
// message loop. That is why the page's state is checked before the pump and the file after it.
TEST_F (DrawSingTakePage, ABakeWritesTheRenderAsTheSectionsTakeAndHandsItToTheSong)
{
    load();
    page->bake(); // nothing rendered yet: nothing happens
    EXPECT_EQ (page->jobToken, token);

    page->notes[2].start += 2.0;
    render();
    // Set by hand because handledKey and sungKey must come out equal to it.
    page->lastKey = page->noteKey();
    page->bake();
    // Eight hex digits, where a sent job has twelve.
    const auto baked = page->jobToken;
    EXPECT_EQ (baked.length(), 8);
    EXPECT_TRUE (baked.containsOnly ("0123456789abcdef"));
    EXPECT_EQ (page->loadedToken, baked);
    EXPECT_EQ (page->handledKey, page->lastKey);
    EXPECT_EQ (page->sungKey, page->lastKey);
    // From now on the moved notes count as the sung ones.
    EXPECT_EQ (page->sungNotes[baked], page->notes);
    EXPECT_EQ (page->sungVoices[baked], "Veskar");
    EXPECT_EQ (page->status, "Your changes are in the track (no singing needed: only notes moved).");
    ASSERT_TRUE (pumpUntil ([this] { return context.calls.count ("addSungVocal") > 0; }));

    const auto file = context.songFolder().getChildFile ("voice").getChildFile ("drawn chorus " + baked + ".wav");
    EXPECT_EQ (context.drawTakes[baked], file.getFullPathName());
    EXPECT_EQ (context.calls.last ("addSungVocal"),
               file.getFileName() + ", drawn, chorus, your drawn melody, edited, true, drawn and sung, true");
    const auto opened = sv::audioin::openChecked (file);
    ASSERT_NE (opened.reader, nullptr);
    EXPECT_EQ (opened.sampleRate, 48000.0);
    EXPECT_EQ (opened.channels, 2);
    EXPECT_EQ (opened.reader->bitsPerSample, 24u);
    const auto& rendered = *page->voiced->rendered;
    const int lead = (int) (chorusStart * take::rate);
    // The file starts at the song's start: 8 s of silence, then the render.
    ASSERT_EQ (opened.frames, lead + rendered.getNumSamples());
    juce::AudioBuffer<float> back (2, (int) opened.frames);
    opened.reader->read (&back, 0, (int) opened.frames, 0, true, true);
    EXPECT_EQ (back.getMagnitude (0, lead), 0.0f);
    float worst = 0.0f;
    // Every seventh sample is enough. A 24-bit step is about 1.2e-7, so rounding stays well under
    // the limit of 1e-6.
    for (int i = 0; i < rendered.getNumSamples(); i += 7)
        worst = std::max (worst, std::abs (back.getSample (1, lead + i) - rendered.getSample (1, i)));
    EXPECT_LT (worst, 1e-6f);
}

// Since a bake takes its new token at once, a failed write has to put the old one back, in both
// jobToken and loadedToken, and must not hand the song any file.
TEST_F (DrawSingTakePage, AFailedBakeSaysSoAndTheSectionKeepsItsLastGoodTake)
{
    load();
    page->notes[2].start += 2.0;
    render();
    // A file where the voice folder should be: the write can't happen.
    const auto blocker = context.songFolder().getChildFile ("voice");
    blocker.deleteRecursively();
    ASSERT_TRUE (blocker.replaceWithText ("in the way"));
    page->lastKey = page->noteKey();
    page->bake();
    // The failure is known only once the worker's message has been delivered.
    ASSERT_TRUE (pumpUntil ([this] { return page->status.startsWith ("Couldn't"); }));
    EXPECT_EQ (page->status, "Couldn't save your edited take: change a note to try again");
    EXPECT_EQ (page->jobToken, token);
    EXPECT_EQ (page->loadedToken, token);
    EXPECT_EQ (context.calls.count ("addSungVocal"), 0);
    // Frees the path for the voice folder again.
    blocker.deleteFile();
}

// The section's name goes into the file name, so its "../" and slashes must not act as a path. The
// file has to land directly in the voice folder and still end in its token.
TEST_F (DrawSingTakePage, ASectionsNameCannotTakeTheBakedFileOutOfTheVoiceFolder)
{
    const auto odd = svtest::makePluginSong (svtest::pluginTestFolder().getChildFile ("pages").getChildFile ("drawsing odd name"),
                                             { { "vocal (lead)", 2 } }, { { "../../up/out", 0, 4, 0.5f } });
    // Replaces the song that SetUp() opened, so the page is refreshed before the section is
    // chosen.
    svtest::openIn (p, odd);
    page->refresh (tick());
    page->sectionBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    ASSERT_EQ (page->sectionStartSeconds(), 0.0);
    const auto near = svtest::pluginTestFolder().getChildFile ("drawsing odd take.wav");
    // No lead this time, because the section starts at 0.
    ASSERT_TRUE (take::write (near));
    page->notes = take::sent();
    page->sungNotes[token] = take::sent();
    page->loadTake (token, near);
    ASSERT_TRUE (pumpUntil ([this] { return page->voiced != nullptr; }));
    page->notes[2].start += 2.0;
    render();
    page->lastKey = page->noteKey();
    page->bake();
    ASSERT_TRUE (pumpUntil ([this] { return context.calls.count ("addSungVocal") > 0; }));
    const auto file = juce::File (context.drawTakes[page->jobToken]);
    EXPECT_EQ (file.getParentDirectory(), context.songFolder().getChildFile ("voice"));
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.getFileName().endsWith (page->jobToken + ".wav"));
}

// A note that still matches what was sung plays its own piece of the take; once its word changes,
// it gives only a beep at its pitch and no worker is launched.
TEST_F (DrawSingTakePage, AClickPreviewsAStillSungNotesPieceAndAChangedWordBeeps)
{
    load();
    page->notes[3].g = -12.0f; // the gain is the render's: the preview is at the take's level
    page->previewNote (3);
    ASSERT_TRUE (pumpUntil ([this] { return context.notePreview != nullptr; }));
    // The count rises for the sung piece as well, so notePreview is what shows that audio was
    // found.
    EXPECT_EQ (context.beepCount, 1);
    const auto& record = *page->voiced;
    const auto& heard = record.heardNotes[3];
    // The piece begins 288 samples before the note is heard. The tiny addition keeps a product
    // that falls just short of a whole number from being cut down to the one below.
    const int from = (int) (heard.start * take::perBeat + 1e-6) - 288;
    // The loudest sample matches the take's own, so the note's -12 gain was not applied.
    EXPECT_NEAR (context.notePreview->getMagnitude (0, 0, context.notePreview->getNumSamples()),
                 record.takeAudio->getMagnitude (0, from, context.notePreview->getNumSamples()), 1e-6f);
    EXPECT_NE (context.notePreview, record.segs.at (heard.id).audio); // a copy of the cached piece

    const int launched = context.calls.count ("launchCounted");
    page->notes[3].word = "lo";
    page->previewNote (3);
    EXPECT_EQ (context.beepPitch, 67);
    EXPECT_EQ (context.beepCount, 2);
    // An index outside the notes on either side is ignored, without a beep or a worker.
    page->previewNote (4); // past the notes: nothing
    page->previewNote (-1);
    EXPECT_EQ (context.beepCount, 2);
    EXPECT_EQ (context.calls.count ("launchCounted"), launched);
}
} // namespace
