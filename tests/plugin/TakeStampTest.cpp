// The song stage's take steps: the armed track's notes stamped with their song beat into the take's
// ring, the microphone written into the audio take, and what a stop leaves for the editor.

#include "PluginTestEnvironment.h"
#include "plugin/ProcessorPeers.h"

namespace
{
using sv::plugin::HeadlessHost;

// Each pair is a note number and its sample offset inside the block; only note-ons are made, on
// channel 1 at velocity 100.
juce::MidiBuffer notes (std::initializer_list<std::pair<int, int>> noteAndOffset)
{
    juce::MidiBuffer midi;
    for (auto [note, offset] : noteAndOffset)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), offset);
    return midi;
}

// The transport is set by hand, with no song open, so the expected beats follow from these numbers
// alone.
TEST (TakeStamp, NotesGetTheSongBeatOfTheirSampleAndAFullRingDropsTheRest)
{
    HeadlessHost host;
    host.prepare (44100.0, 441);
    auto& p = host.processor();
    svtest::transportOf (p).songBpm = 100.0;
    svtest::transportOf (p).songLength = 48000 * 60;
    // Counted in song samples at 48 kHz, not in device samples: 48000 is one second in, whatever
    // the host's rate.
    svtest::transportOf (p).playFrom = 48000.0;
    svtest::transportOf (p).songPlaying = true;
    svtest::takesOf (p).midiTakeTrack = 3;
    svtest::takesOf (p).midiTakeOn = true;

    host.process (441, notes ({ { 60, 0 }, { 62, 100 } }));
    // The block's own event list is empty again once its notes are stamped, so none is stamped
    // twice by the next block.
    EXPECT_EQ (svtest::takesOf (p).blockEventCount, 0);
    ASSERT_EQ (svtest::takesOf (p).takeEventRing.size(), 2);
    // An offset counts device samples and must be scaled to song samples first: 100 at 44.1 kHz
    // are about 108.84 at 48 kHz, so the second note lies at (48000 + 108.84) x 100 / 60 / 48000,
    // about 1.6704 beats.
    const double beatsPerSample = 100.0 / 60.0 / 48000.0, speed = 48000.0 / 44100.0;
    SkyvendaleProcessor::TakeEvent e;
    svtest::takesOf (p).takeEventRing.pop (e);
    EXPECT_DOUBLE_EQ (e.time, 48000.0 * beatsPerSample); // one second into a 100 BPM song
    svtest::takesOf (p).takeEventRing.pop (e);
    EXPECT_EQ (e.note, 62);
    EXPECT_DOUBLE_EQ (e.time, (48000.0 + 100.0 * speed) * beatsPerSample);

    // Two places left: the first two notes of the block go in, in order, the third is lost.
    for (int i = 0; i < sv::plugin::Takes::takeEventRingSlots - 3; ++i)
        svtest::takesOf (p).takeEventRing.push ({});
    // The ring is full at one less than its slot count. It was emptied above and now holds slots -
    // 3 fillers, which is why exactly two of these three notes fit.
    host.process (441, notes ({ { 64, 1 }, { 65, 2 }, { 66, 3 } }));
    EXPECT_EQ (svtest::takesOf (p).takeEventRing.size(), sv::plugin::Takes::takeEventRingSlots - 1);
    EXPECT_EQ (svtest::takesOf (p).blockEventCount, 0);
    while (svtest::takesOf (p).takeEventRing.size() > 2)
        svtest::takesOf (p).takeEventRing.pop (e);
    // The loop above stopped at two events, the newest ones, so these are the block's notes and
    // not fillers.
    svtest::takesOf (p).takeEventRing.pop (e);
    EXPECT_EQ (e.note, 64);
    svtest::takesOf (p).takeEventRing.pop (e);
    EXPECT_EQ (e.note, 65);

    // A song without a tempo gives its notes no beat: they are dropped.
    svtest::transportOf (p).songBpm = 0.0;
    host.process (441, notes ({ { 67, 0 } }));
    EXPECT_EQ (svtest::takesOf (p).takeEventRing.size(), 0);
    EXPECT_EQ (svtest::takesOf (p).blockEventCount, 0);
}

// A standalone processor with a take writer put in place by hand instead of through arming. The
// song is left stopped, so a test decides when writing begins by setting songPlaying.
struct TakeHost
{
    // Members are built in this order: the environment is set before the processor exists, and p
    // is bound to a host that is already there.
    svtest::ScopedEnv noDemo{ "SV_DEMO_SCRIPT", nullptr };
    HeadlessHost host{ juce::AudioProcessor::wrapperType_Standalone }; // the application has a mic bus
    SkyvendaleProcessor& p = host.processor();
    juce::File file;
    juce::AudioBuffer<float> mic{ 2, 256 };

    explicit TakeHost (const char* name) : file (svtest::pluginTestFolder().getChildFile (name))
    {
        host.prepare (48000.0, 256);
        svtest::transportOf (p).songBpm = 120.0;
        svtest::transportOf (p).songLength = 48000 * 60;
        svtest::transportOf (p).playFrom = 4800.0;
        svtest::takesOf (p).recordTrack = 1;
        svtest::takesOf (p).midiTakeOn = true;
        // A FileOutputStream appends to a file that exists, so one left by an earlier run has to
        // go first.
        file.deleteFile();
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 24, {}, 0));
        svtest::takesOf (p).recordThread.startThread();
        auto take = std::make_unique<sv::plugin::TakeWriter> (std::move (writer), svtest::takesOf (p).recordThread);
        // The writer is built before the lock is taken, so the lock the audio block also tries is
        // held just for the move.
        const juce::SpinLock::ScopedLockType hold (svtest::takesOf (p).recordLock);
        svtest::takesOf (p).recordWriter = std::move (take);
    }

    // Block k of the microphone: a ramp on the left, its negative on the right.
    void playBlock (int k)
    {
        for (int i = 0; i < 256; ++i)
        {
            // At most six blocks, 1536 samples, are played in a test, so the ramp never wraps at
            // 4000 and each sample has its own value; a lost or shifted block shows up in the
            // file.
            const float v = (float) ((k * 256 + i) % 4000) / 8000.0f;
            mic.setSample (0, i, v);
            mic.setSample (1, i, -v);
        }
        host.process (256, {}, &mic);
    }

    // Ends the take and reads it back; the writer has to go before the file is opened, or its last
    // samples could be missing. A file without a reader gives an empty buffer.
    juce::AudioBuffer<float> closeAndRead()
    {
        {
            const juce::SpinLock::ScopedLockType hold (svtest::takesOf (p).recordLock);
            svtest::takesOf (p).recordWriter.reset(); // writes out what it still holds
        }
        // The reader takes over the released stream, and true has it deleted even when no reader
        // can be made.
        std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
        juce::AudioBuffer<float> take (2, reader != nullptr ? (int) reader->lengthInSamples : 0);
        if (reader != nullptr)
            reader->read (&take, 0, take.getNumSamples(), 0, true, true);
        return take;
    }
};

TEST (TakeStamp, TheMicIsWrittenWhilePlayingAndAStopHandsTheTakeOn)
{
    TakeHost t ("take-write.wav");
    auto& p = t.p;
    t.playBlock (0); // the song is stopped: nothing written
    EXPECT_FALSE (svtest::takesOf (p).recording.load());

    svtest::transportOf (p).songPlaying = true;
    t.playBlock (1);
    EXPECT_TRUE (svtest::takesOf (p).recording.load());
    EXPECT_EQ (svtest::takesOf (p).takeStart.load(), 4800.0);
    EXPECT_TRUE (svtest::takesOf (p).midiTakeRunning.load());
    t.playBlock (2);
    {
        // JUCE's SpinLock is not re-entrant, so a block that waited for it here would hang the
        // test; it has to try the lock and move on.
        const juce::SpinLock::ScopedLockType hold (svtest::takesOf (p).recordLock);
        t.playBlock (3); // the page holds the writer: this block is lost, the audio thread goes on
    }
    t.playBlock (4);
    EXPECT_EQ (svtest::takesOf (p).takeStart.load(), 4800.0) << "set by the first block only";

    // The flags turn over in the first block that finds the song stopped, not at the moment of the
    // stop.
    svtest::transportOf (p).songPlaying = false;
    t.playBlock (5);
    EXPECT_FALSE (svtest::takesOf (p).recording.load());
    EXPECT_TRUE (svtest::takesOf (p).recordKeep.load());
    EXPECT_TRUE (svtest::takesOf (p).midiTakeEnded.load());
    EXPECT_FALSE (svtest::takesOf (p).midiTakeRunning.load());

    const auto take = t.closeAndRead();
    ASSERT_EQ (take.getNumSamples(), 3 * 256);
    // The lost block leaves no gap: block 4 follows block 2 directly, so file sample 512 holds (4
    // x 256) / 8000 = 0.128.
    const int written[] = { 1, 2, 4 };
    for (int b = 0; b < 3; ++b)
        for (int i : { 0, 17, 255 })
        {
            const float v = (float) ((written[b] * 256 + i) % 4000) / 8000.0f;
            EXPECT_NEAR (take.getSample (0, b * 256 + i), v, 1e-6f) << b << " " << i;
            EXPECT_NEAR (take.getSample (1, b * 256 + i), -v, 1e-6f) << b << " " << i;
        }
}

// Each case takes away one of the two conditions and leaves the other, with a writer in place, so
// the empty file is due to that condition alone.
TEST (TakeStamp, NothingIsRecordedOutsideRecordingModeOrWithoutAnArmedTrack)
{
    struct Case
    {
        bool takeOn;
        int track;
    };
    for (const auto c : { Case{ false, 1 }, Case{ true, -1 } })
    {
        TakeHost t ("take-none.wav");
        svtest::takesOf (t.p).midiTakeOn = c.takeOn;
        svtest::takesOf (t.p).recordTrack = c.track;
        svtest::transportOf (t.p).songPlaying = true;
        for (int k = 0; k < 4; ++k)
            t.playBlock (k);
        EXPECT_FALSE (svtest::takesOf (t.p).recording.load()) << c.takeOn << " " << c.track;
        svtest::transportOf (t.p).songPlaying = false;
        t.playBlock (4);
        EXPECT_FALSE (svtest::takesOf (t.p).recordKeep.load());
        EXPECT_EQ (svtest::takesOf (t.p).midiTakeEnded.load(), c.takeOn) << "the MIDI take still ends with the song";
        // The writer was there all along and still closes into a file, one without samples.
        EXPECT_EQ (t.closeAndRead().getNumSamples(), 0);
    }
}
} // namespace
