// Draw & sing's melody from audio on the page over the processor's song job, the message loop pumped:
// a dropped file heard at the marker, a recording by keys or by the input over the section, and a
// take handed over that becomes the section's sung take with its own file and drawn track.

#include "ui/pages/PageFixture.h"

#include "base/AudioIn.h"
#include "song/files/WavFileWriter.h"
#include "ui/pages/drawsing/DrawSing.h"

namespace
{
using Key = sv::ui::PageContext::MelodyKey;
constexpr double chorusStart = 8.0; // seconds: bar 4 at 120 BPM
// The faked capture runs at this rate, and the tests use it to turn seconds into samples, such as
// 6 s into 288000.
constexpr double rate = 48000.0;

/** C4, E4 and G4, half a second (a beat at 120 BPM) each, mono at 48 kHz. */
juce::File melodyFile()
{
    // Three half-second notes make 1.5 s, or 72000 frames at 48 kHz, which the take tests add to
    // the expected file lengths.
    return juce::File (SV_TEST_DATA_DIR).getChildFile ("three-note-melody.wav");
}

// Decodes the melody so that tests can hand it over as captured sound. SetUp has already asserted
// that the file exists.
juce::AudioBuffer<float> melodyAudio()
{
    auto read = sv::audioin::read (melodyFile(), sv::audioin::Layout::stereo, 10.0);
    return std::move (read.buffer);
}

// Writes the buffer as a 24-bit file. The && chain keeps the order open, write, finish and stops
// at the first step that fails, so true means the file was completed.
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    sv::song::files::WavFileWriter writer (file, sampleRate, audio.getNumChannels(), 24);
    return writer.isOpen() && writer.write (audio.getArrayOfReadPointers(), audio.getNumSamples()) && writer.finish();
}

// Gives each test a fresh page over an open song with the chorus chosen. Tests start work through
// the page, call settle() when a worker is involved, then read the page's own fields and the calls
// recorded by the context.
class DrawSingRecord : public svtest::PageTest
{
protected:
    std::unique_ptr<DrawSing> page;
    juce::File folder;

    void SetUp() override
    {
        PageTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so a missing data file
        // shows up here and not as puzzling note mismatches later.
        ASSERT_TRUE (melodyFile().existsAsFile());
        folder = svtest::pluginTestFolder().getChildFile ("pages").getChildFile ("drawsing record");
        // Takes left by an earlier test would upset the counts made through takeFiles(), so the
        // folder is emptied before the page exists.
        folder.getChildFile ("voice").deleteRecursively();
        openSong ("drawsing record");
        // Asks the song processor and not the context's shown status, so noSong(), which changes
        // only the context, doesn't affect what this returns.
        context.folderOf = [this] { return p.song.getStatus().songOpen ? p.song.songFolder() : juce::File(); };
        context.capture.rate = rate;
        page = std::make_unique<DrawSing> (context, theme);
        page->setBounds (0, 0, 1060, 638);
        page->refresh (tick());
        // Index 1 is the chorus, the section a test works on unless it chooses another.
        choose (1);
    }

    /** The status the page reads says no song is open. */
    void noSong()
    {
        context.follow = nullptr;
        context.shownStatus = {};
    }

    // The synchronous notification runs the box's change handler before this returns, so a test
    // can go on without pumping messages.
    void choose (int section) { page->sectionBox.setSelectedItemIndex (section, juce::sendNotificationSync); }

    /** Pumps the message loop until the counted workers are done and what they posted has landed. */
    void settle()
    {
        // The bound of 2000 rounds lets a worker that never finishes end in failed expectations
        // instead of a hang.
        for (int i = 0; i < 2000 && context.backgroundJobs() > 0; ++i)
            host.pumpMessages (5);
        // A worker may have posted its result just before the count reached zero, so the loop is
        // pumped once more to deliver it.
        host.pumpMessages (30);
    }

    // Gives the notes as exact pairs. It suits played keys, whose sample positions fall on exact
    // beats; notes heard from audio need the tolerance in expectMelodyFrom().
    std::vector<std::pair<double, int>> startsAndPitches() const
    {
        std::vector<std::pair<double, int>> found;
        for (const auto& n : page->notes)
            found.emplace_back (n.start, n.pitch);
        return found;
    }

    /** The page's notes are the fixture's three, from beat from (within a quarter beat). */
    void expectMelodyFrom (double from) const
    {
        const int pitches[] = { 60, 64, 67 };
        // Guards the indexing below. In a helper, ASSERT returns only from the helper, so the
        // calling test carries on after a wrong count.
        ASSERT_EQ (page->notes.size(), 3u) << page->status;
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ (page->notes[i].pitch, pitches[i]) << i;
            // The notes lie one beat apart because each lasts half a second at 120 BPM. The 0.26
            // leaves a hair over a quarter beat, so a start exactly 0.25 off still passes.
            EXPECT_NEAR (page->notes[i].start, from + (double) i, 0.26) << i;
        }
    }

    // Lists only the files directly in the voice folder whose names have the form given to drawn
    // takes, such as "drawn chorus" plus an id.
    juce::Array<juce::File> takeFiles() const
    {
        return folder.getChildFile ("voice").findChildFiles (juce::File::findFiles, false, "drawn *.wav");
    }
};

TEST_F (DrawSingRecord, ADroppedFileLandsAtTheMarker)
{
    // One audio file among the dragged ones is enough, whatever its position in the list.
    EXPECT_TRUE (page->isInterestedInFileDrag ({ "/x/notes.txt", melodyFile().getFullPathName() }));
    EXPECT_FALSE (page->isInterestedInFileDrag ({ "/x/notes.txt", "/x/song.json" }));

    // The text file is passed over and the melody used. The status is checked before settle(), so
    // it must be set during the drop itself and not by the worker.
    page->filesDropped ({ "/x/notes.txt", melodyFile().getFullPathName() }, 10, 10);
    EXPECT_EQ (page->status, "Listening to the melody in three-note-melody.wav...");
    settle();
    expectMelodyFrom (0.0);
    EXPECT_TRUE (page->status.contains ("in three-note-melody.wav")) << page->status;

    // At beat 8 of the chorus's 16; at beat 14 the third note falls past the end and is dropped.
    page->markerBeat = 8.0;
    page->filesDropped ({ melodyFile().getFullPathName() }, 0, 0);
    settle();
    // Exactly three notes are expected, not six, so a new drop replaces the notes of the one
    // before.
    expectMelodyFrom (8.0);
    page->markerBeat = 14.0;
    page->filesDropped ({ melodyFile().getFullPathName() }, 0, 0);
    settle();
    // The starts would be 14, 15 and 16, and a 16-beat section ends at 16, so two notes are left.
    ASSERT_EQ (page->notes.size(), 2u);
    EXPECT_EQ (page->notes[1].pitch, 64);
}

TEST_F (DrawSingRecord, ADropThePageCantUseChangesNothing)
{
    const auto text = svtest::pluginTestFolder().getChildFile ("drawsing record notes.txt");
    ASSERT_TRUE (text.replaceWithText ("la la"));
    // A directory with an audio extension: the path exists and the name fits, yet there is no file
    // to read.
    const auto fakeWav = svtest::pluginTestFolder().getChildFile ("drawsing record folder.wav");
    ASSERT_TRUE (fakeWav.createDirectory());
    // A marker text: if a refused drop wrote any status, this would be overwritten.
    page->status = "before";
    // Counted as a baseline because setting up the page may have launched workers of its own.
    const int workers = context.calls.count ("launchCounted");
    for (const auto& files : { juce::StringArray{ text.getFullPathName() }, juce::StringArray{ "/no/such/take.wav" },
                               juce::StringArray{ fakeWav.getFullPathName() }, juce::StringArray{ "relative.wav" } })
    {
        page->filesDropped (files, 0, 0);
        EXPECT_EQ (page->status, "before") << files[0];
    }
    EXPECT_EQ (context.calls.count ("launchCounted"), workers) << "nothing is read";

    // An unreadable file that looks like audio: no notes, and the page says so.
    const auto broken = svtest::pluginTestFolder().getChildFile ("drawsing record broken.wav");
    ASSERT_TRUE (broken.replaceWithText ("not audio at all"));
    // The extension gets this file past the check that stopped the others, so the failure comes
    // from reading it and is seen only after settle().
    page->filesDropped ({ broken.getFullPathName() }, 0, 0);
    settle();
    EXPECT_TRUE (page->notes.empty());
    EXPECT_TRUE (page->status.startsWith ("Couldn't find a melody in what in drawsing record broken.wav")) << page->status;

    noSong();
    page->status = "before";
    page->filesDropped ({ melodyFile().getFullPathName() }, 0, 0);
    EXPECT_EQ (page->status, "before") << "no song open";
}

TEST_F (DrawSingRecord, ARecordingPlaysFromABarBeforeTheSectionAndLightsItsButton)
{
    page->toggleRecord();
    EXPECT_TRUE (page->recording);
    // The chorus starts at 8 s and a bar lasts 4 beats of 0.5 s, so playback starts at 6 s, sample
    // 288000.
    EXPECT_EQ (argsOf ("playSongFrom"), juce::StringArray{ juce::String (6.0 * rate) });
    EXPECT_EQ (argsOf ("startVoiceCapture").size(), 1);
    EXPECT_TRUE (context.noteTakeOn);
    EXPECT_EQ (page->recordButton.getButtonText(), "stop recording");
    EXPECT_TRUE ((bool) page->recordButton.getProperties()["primary"]);
    // Recording plays the song too, so the play button also turns into a stop button.
    EXPECT_EQ (page->playSectionButton.getButtonText(), "stop");
    EXPECT_EQ (page->status, "Recording: sing, hum or play your melody when the section starts (after a bar)");

    // The same call ends the recording, and it must undo all that the first call began: the note
    // take, the capture and the playback.
    page->toggleRecord();
    EXPECT_FALSE (page->recording);
    EXPECT_FALSE (context.noteTakeOn);
    EXPECT_FALSE (context.capture.on);
    EXPECT_FALSE (context.playhead.playing);
    EXPECT_EQ (page->recordButton.getButtonText(), "record melody");
    EXPECT_FALSE ((bool) page->recordButton.getProperties()["primary"]);
    EXPECT_EQ (page->playSectionButton.getButtonText(), "play section");
}

TEST_F (DrawSingRecord, WithoutAnInputOrWithTheRecorderBusyOnlyKeysAreTaken)
{
    // With no audio input the recording still starts, but the status asks for keys alone.
    context.audioInput = false;
    page->toggleRecord();
    EXPECT_TRUE (page->status.startsWith ("Recording: play your melody on your keys")) << page->status;
    page->toggleRecord();
    EXPECT_TRUE (page->status.startsWith ("Nothing came in: play the melody on your keys")) << page->status;

    // The sound page's recorder holds the input: it is neither restarted nor stopped.
    context.audioInput = true;
    // Set before the page starts recording, so the capture belongs to someone else and must still
    // be on after the page stops.
    context.capture.on = true;
    page->toggleRecord();
    page->toggleRecord();
    // The recorded calls cover the whole test, so this also shows that the first recording, made
    // without an input, started no capture.
    EXPECT_TRUE (argsOf ("startVoiceCapture").isEmpty());
    EXPECT_TRUE (argsOf ("stopVoiceCapture").isEmpty());
    EXPECT_TRUE (context.capture.on);
    EXPECT_TRUE (page->status.startsWith ("Nothing came in")) << page->status;

    noSong();
    page->toggleRecord();
    EXPECT_FALSE (page->recording);
    EXPECT_EQ (page->status, "Write a song first");
}

TEST_F (DrawSingRecord, PlayedKeysWinOverTheInputAndDropTheCountIn)
{
    page->toggleRecord();
    // At 120 BPM from 6 s: the chorus's beat 0 lies 4 beats (96000 samples) in.
    context.keyRing = { { 48000, 55, 1.0f, true },  { 60000, 55, 0.0f, false },  // in the count-in
                        { 96000, 62, 0.7f, true },  { 120000, 62, 0.0f, false }, // beat 0, one beat
                        { 132000, 65, 0.7f, true }, { 138000, 65, 0.0f, false } };
    // Sound is supplied alongside the keys, so the test shows which source wins and not merely
    // that keys work.
    context.recorded = std::make_shared<juce::AudioBuffer<float>> (melodyAudio());
    context.capture.length = context.recorded->getNumSamples();
    page->toggleRecord();
    EXPECT_TRUE (argsOf ("copyVoiceTake").isEmpty()) << "the keys are used, not the sound";
    // A beat is 24000 samples. The key at 96000 lands on beat 0 and the one at 132000 on (132000 -
    // 96000) / 24000 = 1.5; the one at 48000 comes before the section and is left out.
    EXPECT_EQ (startsAndPitches(), (std::vector<std::pair<double, int>>{ { 0.0, 62 }, { 1.5, 65 } }));
    // Held from 132000 to 138000, which is 6000 / 24000 of a beat.
    EXPECT_EQ (page->notes[1].length, 0.25);
    EXPECT_TRUE (page->status.contains ("you played")) << page->status;
}

TEST_F (DrawSingRecord, TheFirstSectionRecordsFromTheSongsStart)
{
    choose (0);
    page->toggleRecord();
    // No bar exists before the first section, so playback starts at 0 and there is no count-in.
    EXPECT_EQ (argsOf ("playSongFrom").joinIntoString (","), "0");
    // A key at sample 0 must therefore be kept as beat 0, where the chorus test drops early keys.
    context.keyRing = { { 0, 60, 1.0f, true }, { 24000, 60, 0.0f, false } };
    page->toggleRecord();
    EXPECT_EQ (startsAndPitches(), (std::vector<std::pair<double, int>>{ { 0.0, 60 } }));
}

TEST_F (DrawSingRecord, TheInputsSoundIsHeardWhenNoKeysWerePlayed)
{
    choose (0);
    const auto sung = melodyAudio();
    // Each case spoils one thing only: the first has full loudness but is one sample short of a
    // second, the second has full length but almost no level.
    struct Case
    {
        const char* what;
        float gain;
        int length;
        const char* status;
    } cases[] = {
        { "under a second", 1.0f, (int) rate - 1, "Too short: let it record at least a bar of the section" },
        { "silence", 0.002f, sung.getNumSamples(),
          "No sound came in: Options > Audio settings, pick your mic and untick Mute audio input" },
    };
    for (const auto& c : cases)
    {
        page->toggleRecord();
        // applyGain changes the buffer in place, so each round takes a new copy and leaves the
        // original loud.
        context.recorded = std::make_shared<juce::AudioBuffer<float>> (sung);
        context.recorded->applyGain (c.gain);
        context.capture.length = c.length;
        page->toggleRecord();
        EXPECT_EQ (page->status, c.status) << c.what;
    }

    // Quiet but there: scaled up and heard.
    page->toggleRecord();
    context.recorded = std::make_shared<juce::AudioBuffer<float>> (sung);
    // Ten times the level of the silence case, so the limit for "no sound" lies somewhere between
    // 0.002 and 0.02 of the melody's level.
    context.recorded->applyGain (0.02f);
    context.capture.length = sung.getNumSamples();
    page->toggleRecord();
    EXPECT_EQ (page->status, "Listening to your melody...");
    EXPECT_EQ (argsOf ("copyVoiceTake").strings.getLast(), juce::String (sung.getNumSamples())) << "the length read after the stop";
    settle();
    expectMelodyFrom (0.0);
    EXPECT_TRUE (page->status.contains ("you sang")) << page->status;
}

TEST_F (DrawSingRecord, ATakeBecomesTheSectionsSungTakeAndItsDrawnTrack)
{
    // Starts from another section so that the switch made by useRecording() can be seen.
    choose (0);
    page->lyricsBox.setText ("kept words", false);
    // The negative start means no known position: the take counts as beginning where the section
    // does, as the file length below confirms.
    page->useRecording (melodyFile(), 1, "  ", -1.0, "Ada");
    EXPECT_EQ (page->sectionBox.getSelectedItemIndex(), 1) << "the take's section is chosen";
    EXPECT_EQ (page->lyricsBox.getText(), "kept words") << "blank words keep the box";
    EXPECT_EQ (page->status, "Finding the notes in your take...");
    settle();

    expectMelodyFrom (0.0);
    // One id ties the results together: it keys the voice, the notes and the take's path, and is
    // part of the file name.
    const auto id = page->jobToken;
    ASSERT_EQ (id.length(), 8);
    EXPECT_TRUE (id.containsOnly ("0123456789abcdef")) << id;
    EXPECT_TRUE (page->loadedToken.isEmpty());
    EXPECT_EQ (page->sungVoices[id], "Ada");
    EXPECT_EQ (page->sungNotes[id], page->notes);
    // Both keys match the notes as they now stand, so the new notes count as handled and as sung.
    EXPECT_EQ (page->handledKey, page->noteKey());
    EXPECT_EQ (page->sungKey, page->noteKey());
    EXPECT_EQ (page->voiced, nullptr);
    EXPECT_TRUE (page->status.startsWith ("3 notes from your take: drag one")) << page->status;

    // The take file: silence up to the chorus at 8 s, then the take, 24-bit stereo at 48 kHz.
    const auto file = folder.getChildFile ("voice").getChildFile ("drawn chorus " + id + ".wav");
    EXPECT_EQ (context.drawTakes[id], file.getFullPathName());
    const auto info = sv::audioin::info (file);
    ASSERT_TRUE (info.readable);
    EXPECT_EQ (info.sampleRate, rate);
    EXPECT_EQ (info.channels, 2);
    EXPECT_EQ (info.bitsPerSample, 24);
    // 8 s of silence is 384000 frames, and with the 72000 of the melody the file has 456000.
    EXPECT_EQ (info.frames, (juce::int64) (chorusStart * rate) + 72000);
    // A single entry also shows that the track was added once.
    EXPECT_EQ (argsOf ("addSungVocal"),
               juce::StringArray{ file.getFileName() + ", drawn, chorus, your take, to edit in Draw & sing, true, drawn and sung, true" });

    // A second use writes a new file under a new id.
    page->useRecording (melodyFile(), 1, "oh my", -1.0, "");
    settle();
    EXPECT_NE (page->jobToken, id);
    // The first take's file is still there beside the second.
    EXPECT_EQ (takeFiles().size(), 2);
    EXPECT_EQ (page->lyricsBox.getText(), "oh my");
    // The words given with the take are spread over its notes, the first word on the first note.
    EXPECT_EQ (page->notes[0].word, "oh");
    EXPECT_TRUE (page->sungVoices[page->jobToken].isEmpty());
}

TEST_F (DrawSingRecord, ATakeIsResampledAndReadFromTheSectionsStart)
{
    // A 44.1 kHz take that starts at 6 s and sings from the chorus's start at 8 s.
    juce::AudioBuffer<float> take (2, (int) (2.0 * 44100.0) + 66150);
    take.clear();
    {
        // The fixture at 44.1 kHz: three half-second tones again.
        const double pitches[] = { 261.63, 329.63, 392.0 };
        for (int i = 0; i < 66150; ++i)
        {
            // The integer division picks the tone: samples 0 to 22049 use the first pitch, and the
            // last one, 66149, uses the third.
            const float v = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * pitches[i / 22050] * i / 44100.0);
            take.setSample (0, 88200 + i, v);
            take.setSample (1, 88200 + i, v);
        }
    }
    const auto file = svtest::pluginTestFolder().getChildFile ("drawsing record 44k.wav");
    ASSERT_TRUE (writeWav (file, take, 44100.0));
    // The take begins at 6 s, so its first 2 s are before the chorus, and the notes must count
    // from 8 s and not from the take's own start.
    page->useRecording (file, 1, "", 6.0, "");
    settle();
    expectMelodyFrom (0.0);
    const auto written = sv::audioin::info (folder.getChildFile ("voice").getChildFile ("drawn chorus " + page->jobToken + ".wav"));
    // The padding is 6 s here, 288000 frames. The take's 154350 samples become 168000 at 48 kHz,
    // which gives 456000 in all.
    EXPECT_EQ (written.frames, (juce::int64) (6.0 * rate) + (juce::int64) std::floor (take.getNumSamples() / (44100.0 / rate)));

    // A take said to start after its section's start starts there.
    page->useRecording (melodyFile(), 1, "", 9.5, "");
    settle();
    expectMelodyFrom (0.0);
    // Padded to 8 s and not to 9.5 s: a start later than the section's is pulled back to it.
    EXPECT_EQ (sv::audioin::info (juce::File (context.drawTakes[page->jobToken])).frames, (juce::int64) (chorusStart * rate) + 72000);
}

TEST_F (DrawSingRecord, ATakeWithoutNotesOrThatCantBeReadLeavesTheSungStateAlone)
{
    // A known id set beforehand shows whether a failed take replaces the state of the last sung
    // one.
    page->jobToken = "00c0ffee";
    const auto quiet = svtest::pluginTestFolder().getChildFile ("drawsing record quiet.wav");
    juce::AudioBuffer<float> silence (1, (int) rate * 2);
    silence.clear();
    ASSERT_TRUE (writeWav (quiet, silence, rate));
    page->useRecording (quiet, 1, "", -1.0, "");
    settle();
    EXPECT_TRUE (page->notes.empty());
    EXPECT_EQ (page->jobToken, "00c0ffee");
    // The take file is written even when no notes are found in it, whereas the unreadable take
    // below adds none and the count stays at one.
    EXPECT_EQ (takeFiles().size(), 1) << "its file stays";
    EXPECT_TRUE (argsOf ("addSungVocal").isEmpty());
    EXPECT_TRUE (page->status.startsWith ("Couldn't find a melody")) << page->status;

    const auto broken = svtest::pluginTestFolder().getChildFile ("drawsing record broken take.wav");
    ASSERT_TRUE (broken.replaceWithText ("no audio"));
    page->useRecording (broken, 1, "", -1.0, "");
    settle();
    EXPECT_EQ (page->status, "Couldn't read your take");
    EXPECT_EQ (takeFiles().size(), 1);

    // Nothing at all for a missing file, a section that isn't there or no song.
    page->status = "before";
    page->useRecording (svtest::pluginTestFolder().getChildFile ("no such take.wav"), 1, "", -1.0, "");
    page->useRecording (melodyFile(), 3, "", -1.0, "");
    page->useRecording (melodyFile(), -1, "", -1.0, "");
    noSong();
    page->useRecording (melodyFile(), 1, "", -1.0, "");
    EXPECT_EQ (page->status, "before");
    EXPECT_EQ (page->jobToken, "00c0ffee");
}
} // namespace
