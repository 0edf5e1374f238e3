// The audio take: arming, disarming, finishing into the track's audio, the takes that leave
// nothing, and a take cut off by the processor's end.

#include "TakeRig.h"

#include "base/AudioIn.h"
#include "plugin/ProcessorPeers.h"
#include "support/AllocationCounter.h"

namespace
{
using svtest::TakeRig;
using EditOp = sv::song::EditOp;

// The exact text armRecord gives a plug-in; a change of wording there has to be made here too.
const juce::String noMic =
    "Plug-ins get no mic in a DAW: record in your DAW and drop the file on the track, or record in the Brakkensol app";

// Three refusals, of which only the missing input is explained to the user; without a song or a
// valid track the message stays empty.
TEST (Takes, ArmingNeedsAnInputASongAndATrack)
{
    {
        TakeRig plugin ({ { "vocal (lead)" } }, 48000.0, 120.0, 0.5, juce::AudioProcessor::wrapperType_VST3);
        juce::String message;
        EXPECT_FALSE (plugin.p().takes.armRecord (0, message));
        EXPECT_EQ (message, noMic);
    }
    {
        // An empty track list makes the rig skip making and opening a song.
        TakeRig noSong (std::vector<svtest::TrackSpec>{});
        juce::String message;
        EXPECT_FALSE (noSong.p().takes.armRecord (0, message));
        EXPECT_TRUE (message.isEmpty());
    }
    TakeRig rig;
    // The default rig has three tracks, 0 to 2, so 3 is the first index past the end.
    for (int track : { -1, 3, 99 })
    {
        juce::String message;
        EXPECT_FALSE (rig.p().takes.armRecord (track, message)) << track;
        EXPECT_TRUE (message.isEmpty()) << track;
        EXPECT_EQ (svtest::takesOf (rig.p()).recordTrack.load(), -1);
    }
    // A refused arm must not leave even the folder behind.
    EXPECT_FALSE (rig.voice().exists());
}

TEST (Takes, AnArmedTakeIsA24BitStereoFileAtTheRateAndDisarmingAnUnusedOneLeavesNothing)
{
    TakeRig rig ({ { "vocal (lead)" } }, 44100.0);
    auto& p = rig.p();
    juce::String message;
    ASSERT_TRUE (p.takes.armRecord (0, message));
    EXPECT_EQ (svtest::takesOf (p).recordTrack.load(), 0);
    // The take is written at the device's rate; the change to the song's 48 kHz comes when it is
    // finished.
    EXPECT_EQ (svtest::takesOf (p).recordRate, 44100.0);
    ASSERT_EQ (rig.voiceFiles().size(), 1);
    EXPECT_TRUE (rig.voiceFiles()[0].startsWith ("take ") && rig.voiceFiles()[0].endsWith (".wav"));
    EXPECT_TRUE (svtest::takesOf (p).recordThread.isThreadRunning());
    // Its header is on disk before a sample comes: a take killed now is a readable, empty WAV, not 0 bytes.
    const auto header = sv::audioin::info (svtest::takesOf (p).recordFile);
    EXPECT_TRUE (header.readable);
    EXPECT_EQ (header.channels, 2);
    EXPECT_EQ (header.bitsPerSample, 24);

    // Arming again replaces the writer; the unused take goes with it.
    ASSERT_TRUE (p.takes.armRecord (0, message));
    EXPECT_EQ (rig.voiceFiles().size(), 1);

    // Nothing was recorded and recordKeep was never set, so this disarm deletes the file. After a
    // stop has handed a take on, the same call keeps it.
    p.takes.disarmRecord();
    EXPECT_EQ (svtest::takesOf (p).recordTrack.load(), -1);
    EXPECT_EQ (svtest::takesOf (p).recordWriter, nullptr);
    EXPECT_TRUE (rig.voiceFiles().isEmpty());
}

// Writes as the audio callback does, with a lock that is only tried, and counts allocations
// meanwhile.
TEST (Takes, WritingABlockIntoTheTakeNeverAllocates)
{
    TakeRig rig;
    auto& p = rig.p();
    juce::String message;
    ASSERT_TRUE (p.takes.armRecord (0, message));
    std::vector<float> left (512, 0.1f), right (512, -0.1f);
    const float* channels[] = { left.data(), right.data() };
    int kept = 0;
    {
        // The buffers are made before the count starts and the checks on the kept blocks come
        // after it ends, so only the lock and the write are measured.
        svtest::ScopedAllocationCount count;
        for (int i = 0; i < 100; ++i)
        {
            const juce::SpinLock::ScopedTryLockType hold (svtest::takesOf (p).recordLock);
            kept += hold.isLocked() && svtest::takesOf (p).recordWriter->write (channels, 512) ? 1 : 0;
        }
        EXPECT_EQ (count.count(), 0u);
    }
    // Without this a writer that refused every block would pass as free of allocations.
    EXPECT_EQ (kept, 100);

    // A full FIFO drops the block instead of waiting.
    std::vector<float> big ((size_t) sv::plugin::TakeWriter::fifoSamples + 1);
    // One sample more than the FIFO holds can't fit even when it is empty, so the result doesn't
    // depend on how fast the record thread drains it.
    const float* huge[] = { big.data(), big.data() };
    EXPECT_FALSE (svtest::takesOf (p).recordWriter->write (huge, (int) big.size()));
}

TEST (Takes, AFinishedTakeIsResampledSplicedAtItsStartAndHandedToTheSong)
{
    // The text in the track's brackets names both the file and the message: "vocal (lead)" gives
    // "lead rec.wav" and "Recorded into lead".
    const struct
    {
        const char* track;
        const char* file;
        const char* name;
    } cases[] = {
        { "vocal (lead)", "lead rec.wav", "lead" },
        { "layer (pad)", "pad rec.wav", "pad" },
        { "keys", "keys rec.wav", "keys" }, // no brackets: the track's own name
    };
    for (int t = 0; t < 3; ++t)
    {
        // A device rate other than the song's 48 kHz, so that a take spliced in without resampling
        // would have the wrong length.
        TakeRig rig ({ { "vocal (lead)" }, { "layer (pad)" }, { "keys" } }, 44100.0);
        auto& p = rig.p();
        juce::String message;
        ASSERT_TRUE (p.takes.armRecord (t, message));
        const auto take = svtest::takesOf (p).recordFile;
        // The start is in song samples: 14000 is about 0.29 s, inside the stem's 24000 frames,
        // while the take's end at 33200 lies beyond them. That covers the join and the lengthening
        // in one go.
        rig.recordTake (0.4, 44100.0, 0.5f, 14000.0); // 17640 samples, 19200 at 48 kHz
        p.takes.finishTrackTake();
        EXPECT_FALSE (svtest::takesOf (p).recordKeep.load());

        const auto pairs = rig.waitForMessages (1);
        EXPECT_EQ (rig.messages, juce::StringArray ("Recorded into " + juce::String (cases[t].name))) << cases[t].track;
        // The pair is the same for all three tracks, so its 0 doesn't tell which track was
        // recorded; the parts checked at the end do.
        EXPECT_EQ (pairs, (TakeRig::Pairs{ { 0, EditOp::addTrack } })) << cases[t].track;
        EXPECT_TRUE (take.existsAsFile()) << "the take stays until the song naming its track is saved";

        const auto finished = rig.voice().getChildFile (cases[t].file);
        const auto info = sv::audioin::info (finished);
        EXPECT_EQ (info.sampleRate, 48000.0) << cases[t].track;
        EXPECT_EQ (info.channels, 2);
        EXPECT_EQ (info.bitsPerSample, 24);
        EXPECT_EQ (info.frames, 14000 + 19200) << "past the 0.5 s stem's end the take lengthens it";

        const auto audio = sv::audioin::read (finished, sv::audioin::Layout::stereo, 10.0);
        const auto stem = sv::audioin::read (juce::File (rig.song.infos[(size_t) t].file), sv::audioin::Layout::stereo, 10.0);
        // Frame 13000 lies 1000 frames before the splice, so it must still be the stem's own
        // audio.
        EXPECT_NEAR (audio.buffer.getSample (0, 13000), stem.buffer.getSample (0, 13000), 1e-5f) << "the base before the take";
        // Frames 15000 to 29999 lie well inside the take's 14000 to 33199, clear of both its
        // edges; 0.45 leaves a little room below the recorded level of 0.5.
        EXPECT_GT (audio.buffer.getMagnitude (0, 15000, 15000), 0.45f) << "the take";

        // The track is armed again with a fresh take file.
        EXPECT_EQ (svtest::takesOf (p).recordTrack.load(), t);
        EXPECT_NE (svtest::takesOf (p).recordWriter, nullptr);
        EXPECT_TRUE (svtest::takesOf (p).recordFile.existsAsFile());
        EXPECT_NE (svtest::takesOf (p).recordFile, take);

        // Once the job has the track and has saved the song naming it, the take goes.
        const auto until = juce::Time::getMillisecondCounter() + 60000;
        // The wait above has let go of the job's lock, so the queued edit can now be applied and
        // saved. The time limit turns a stuck job into a failed check instead of an endless loop.
        while (take.exists() && juce::Time::getMillisecondCounter() < until)
            sv::plugin::HeadlessHost::pumpMessages (10);
        EXPECT_FALSE (take.exists()) << cases[t].track;
        EXPECT_TRUE (rig.folder.getChildFile ("song.json").loadFileAsString().contains (cases[t].file)) << cases[t].track;
        const auto song = p.song.openSongCopy();
        // The edit is an addTrack, yet the count stays at three: the finished file replaces the
        // audio of the track it was recorded on.
        ASSERT_EQ (song.parts.size(), 3u) << "the take goes into its own track, " << cases[t].track;
        EXPECT_EQ (juce::String (song.parts[(size_t) t].name), cases[t].track);
        EXPECT_EQ (juce::File (song.parts[(size_t) t].samplePath), finished);
    }
}

// A take is dropped when it is too quiet or too short. Quiet ones tell the user where to look;
// short ones go without a word.
TEST (Takes, TakesThatHeardNothingLeaveNoFile)
{
    // The second case isn't digital silence, so it needs a level threshold and not a test for
    // zero. The third is loud, but its 7200 samples fall short of the 9600 in 0.2 s.
    const struct
    {
        const char* label;
        juce::AudioProcessor::WrapperType kind;
        double seconds;
        float level;
        const char* message;
    } cases[] = {
        { "silent in the app", juce::AudioProcessor::wrapperType_Standalone, 1.0, 0.0f,
          "Nothing came in: Options > Audio/MIDI Settings, pick your mic and turn off Mute audio input" },
        { "under the level", juce::AudioProcessor::wrapperType_Standalone, 1.0, 0.0015f,
          "Nothing came in: Options > Audio/MIDI Settings, pick your mic and turn off Mute audio input" },
        { "shorter than 0.2 s", juce::AudioProcessor::wrapperType_Standalone, 0.15, 0.5f, nullptr },
    };
    for (const auto& c : cases)
    {
        TakeRig rig ({ { "vocal (lead)" } }, 48000.0, 120.0, 0.5, c.kind);
        auto& p = rig.p();
        juce::String message;
        ASSERT_TRUE (p.takes.armRecord (0, message)) << c.label;
        const auto take = svtest::takesOf (p).recordFile;
        rig.recordTake (c.seconds, 48000.0, c.level);
        p.takes.finishTrackTake();
        // With a count of 0 the wait is just for the workers to end, so a message that wrongly
        // came would be in the list by the next line.
        const auto pairs = rig.waitForMessages (c.message != nullptr ? 1 : 0);
        EXPECT_EQ (rig.messages, c.message != nullptr ? juce::StringArray (c.message) : juce::StringArray()) << c.label;
        EXPECT_TRUE (pairs.empty()) << c.label;
        EXPECT_FALSE (take.exists()) << c.label;
        // The track is armed again even after a dropped take, which is where this one file comes
        // from.
        EXPECT_EQ (rig.voiceFiles().size(), 1) << "only the next take: " << c.label;
    }
}

// A failed finish must not cost the user the recording: the raw take stays, complete, and no edit
// reaches the song.
TEST (Takes, ATakeThatCantBeSavedStaysOnDisk)
{
    TakeRig rig;
    auto& p = rig.p();
    juce::String message;
    ASSERT_TRUE (p.takes.armRecord (0, message));
    const auto take = svtest::takesOf (p).recordFile;
    // The start alone is 172,800,000 samples, a full hour at 48 kHz, so any take placed there goes
    // over. Nothing of that size is written by the test itself.
    rig.recordTake (0.5, 48000.0, 0.5f, 3600.0 * 48000.0); // the result would pass an hour
    p.takes.finishTrackTake();
    const auto pairs = rig.waitForMessages (1);
    EXPECT_EQ (rig.messages, juce::StringArray ("Couldn't save the recording"));
    EXPECT_TRUE (pairs.empty());
    ASSERT_TRUE (take.existsAsFile());
    // 0.5 s at 48 kHz, so no sample of the raw take was lost in the failed attempt.
    EXPECT_EQ (sv::audioin::info (take).frames, 24000);
}

// A recorded take whose track was disarmed before the finish is neither spliced into the song nor
// deleted.
TEST (Takes, DisarmedOrSongLessTakesAreKeptUnfinished)
{
    TakeRig rig;
    auto& p = rig.p();
    juce::String message;
    ASSERT_TRUE (p.takes.armRecord (1, message));
    const auto take = svtest::takesOf (p).recordFile;
    rig.recordTake (0.5, 48000.0, 0.5f);
    p.takes.disarmRecord(); // a done take keeps its file
    EXPECT_TRUE (take.existsAsFile());
    // The stop's hand-over is still pending here, but no track is armed any more, so the take is
    // left as it is, without a message.
    p.takes.finishTrackTake();
    rig.waitForMessages (0);
    EXPECT_TRUE (take.existsAsFile());
    EXPECT_TRUE (rig.messages.isEmpty());
    // The list holds the raw take alone: no finished file was made and no new take was opened, as
    // a re-arm would have done.
    EXPECT_EQ (rig.voiceFiles(), juce::StringArray (take.getFileName()));

    p.takes.finishTrackTake(); // nothing kept: nothing happens
    EXPECT_EQ (svtest::takesOf (p).recordTrack.load(), -1);
}

// The worker arms its track again when it is done, but a choice the user made in the meantime has
// to stand. Both choices are tried, disarming and arming another track.
TEST (Takes, ADisarmOrANewArmWhileTheTakeFinishesWinsOverTheWorkersReArm)
{
    for (const bool armOther : { false, true })
    {
        TakeRig rig;
        auto& p = rig.p();
        juce::String message;
        ASSERT_TRUE (p.takes.armRecord (0, message));
        rig.recordTake (0.5, 48000.0, 0.5f);
        // The job's lock keeps the worker from reaching its re-arm until both calls are made.
        p.song.withLock (
            [&] (sv::song::EditArgs&, sv::song::Status&)
            {
                // From here the worker runs but waits for the lock this thread holds, so the arm
                // or disarm below is sure to come before its re-arm.
                p.takes.finishTrackTake();
                EXPECT_EQ (svtest::takesOf (p).recordWriter, nullptr) << "the tick only takes the writer out";
                if (armOther)
                    EXPECT_TRUE (p.takes.armRecord (1, message));
                else
                    p.takes.disarmRecord();
            });
        // The later choice affects only the arming: the finished take still reaches the song, with
        // its message and its edit.
        const auto pairs = rig.waitForMessages (1);
        EXPECT_EQ (rig.messages, juce::StringArray ("Recorded into lead"));
        EXPECT_EQ (pairs, (TakeRig::Pairs{ { 0, EditOp::addTrack } }));
        // Track 0 here would mean that the worker had overwritten the later choice.
        EXPECT_EQ (svtest::takesOf (p).recordTrack.load(), armOther ? 1 : -1);
        EXPECT_EQ (svtest::takesOf (p).recordWriter != nullptr, armOther);
        // Only the finished take, the take itself (kept until the song naming its track is saved)
        // and, when armed anew, that arm's file: the worker's file went.
        EXPECT_EQ (rig.voiceFiles().size(), armOther ? 3 : 2) << rig.voiceFiles().joinIntoString (", ");
        if (armOther)
            p.takes.disarmRecord();
    }
}

// Nobody calls finishTrackTake here, so the processor's end alone has to write out what the writer
// still holds and close the file.
TEST (Takes, AProcessorEndingMidTakeLeavesAReadableFileOfEverySample)
{
    TakeRig rig;
    auto& p = rig.p();
    juce::String message;
    ASSERT_TRUE (p.takes.armRecord (0, message));
    const auto take = svtest::takesOf (p).recordFile;
    rig.recordTake (1.5, 48000.0, 0.5f);
    // recordTake ends as a stop does; these two lines put the flags back to those of a running
    // take.
    svtest::takesOf (p).recordKeep = false; // still recording when the processor goes
    svtest::takesOf (p).recording = true;
    // The rig's destructor destroys the host once more, so a second call must do no harm. The
    // folder lasts until then, which lets the file be read below.
    rig.host.destroy();
    const auto audio = sv::audioin::read (take, sv::audioin::Layout::stereo, 10.0);
    EXPECT_EQ (audio.sampleRate, 48000.0);
    // 1.5 s x 48000: a tail left in the writer would make the file shorter than this.
    ASSERT_EQ (audio.buffer.getNumSamples(), 72000);
    EXPECT_NEAR (audio.buffer.getMagnitude (0, 0, 72000), 0.5f, 0.01f);
}
} // namespace
