/*
 * Drives LiveDrums through its public calls and checks the voices it leaves and the samples it
 * writes. Hits are queued with audition or come from a pattern, and take effect only in the next
 * process call, so each test queues first, renders a block and then looks at voicesSnapshot or the
 * output. Samples must be set before a hit, since a note without one starts nothing.
 */
#include "audio/instruments/LiveDrums.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
// Every sample is 0.5 in every channel, so an output level tells how many voices sound at gain 1:
// 0.5 for one, 1.0 for two.
std::shared_ptr<juce::AudioBuffer<float>> ramp (int frames, int channels = 1)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            b->setSample (ch, i, 0.5f);
    return b;
}

// A negative note counts the active voices of all notes.
int activeVoices (const LiveDrums& drums, int note = -1)
{
    int count = 0;
    for (auto& v : drums.voicesSnapshot())
        count += v.active && (note < 0 || v.note == note) ? 1 : 0;
    return count;
}

struct Block
{
    std::vector<float> l, r;
    explicit Block (int n) : l ((size_t) n), r ((size_t) n) {}
};

// The rendered audio is thrown away; this is for tests that only look at the voices afterwards.
void run (LiveDrums& drums, int n, double rate = 48000.0, bool pattern = false, double from = 0.0, double to = 0.0)
{
    Block b (n);
    drums.process (b.l.data(), b.r.data(), n, rate, pattern, from, to, 1.0f);
}
} // namespace

TEST (LiveDrums, QueueHoldsSixteenAndStealingGoesRoundRobin)
{
    LiveDrums drums;
    drums.setSamples ({ { 36, ramp (48000) }, { 38, ramp (48000) } });
    // Seventeen hits arrive with no render between them, one more than the queue holds, so the
    // last is dropped. The render empties the queue, which is why sixteen more fit below and fill
    // the pool of 32.
    for (int i = 0; i < 17; ++i)
        drums.audition (36, 1.0f, 0.0);
    run (drums, 64);
    EXPECT_EQ (activeVoices (drums), 16);

    for (int i = 0; i < 16; ++i)
        drums.audition (38, 1.0f, 0.0);
    run (drums, 64);
    EXPECT_EQ (activeVoices (drums), 32);

    drums.audition (38, 0.25f, 0.0); // the 33rd hit takes voice 0, the next voice 1
    drums.audition (38, 0.75f, 0.0);
    run (drums, 64);
    auto voices = drums.voicesSnapshot();
    EXPECT_EQ (voices[0].gain, 0.25f);
    EXPECT_EQ (voices[1].gain, 0.75f);
    EXPECT_EQ (voices[0].note, 38);
}

TEST (LiveDrums, ClosedHatChokesOpenHatOnlyWhenItHasASample)
{
    LiveDrums drums;
    drums.setSamples ({ { 46, ramp (48000) } });
    drums.audition (46, 1.0f, 0.0);
    run (drums, 64);
    drums.audition (42, 1.0f, 0.0); // no sample for 42: nothing happens
    run (drums, 64);
    EXPECT_EQ (activeVoices (drums, 46), 1);

    drums.setSamples ({ { 46, ramp (48000) }, { 42, ramp (48000) } });
    drums.audition (46, 1.0f, 0.0);
    run (drums, 64);
    drums.audition (42, 1.0f, 0.0);
    run (drums, 64);
    EXPECT_EQ (activeVoices (drums, 46), 0);
    EXPECT_EQ (activeVoices (drums, 42), 1);
}

TEST (LiveDrums, HeldHitFadesOverTwelveMilliseconds)
{
    LiveDrums drums;
    drums.setSamples ({ { 36, ramp (96000) } });
    // A hold of 0.5 s is 24000 frames at 48 kHz, so the first run ends exactly where the fade
    // begins and the envelope is still 1. The fade then takes 0.012 * 48000 = 576 frames.
    drums.audition (36, 1.0f, 0.5);
    run (drums, 24000);
    EXPECT_EQ (drums.voicesSnapshot()[0].env, 1.0f);
    run (drums, 576);
    EXPECT_TRUE (drums.voicesSnapshot()[0].active) << "single precision leaves a sliver after 576 steps";
    run (drums, 1);
    EXPECT_FALSE (drums.voicesSnapshot()[0].active);
}

TEST (LiveDrums, PatternWrapsAtTheLoopEnd)
{
    LiveDrums drums;
    drums.setSamples ({ { 36, ramp (48000) }, { 38, ramp (48000) } });
    drums.setPattern ({ { 3.99, 36, 1.0f, 0.0 }, { 0.01, 38, 1.0f, 0.0 } }, 0.0, 4.0);
    Block b (400);
    drums.process (b.l.data(), b.r.data(), 400, 48000.0, true, 3.98, 4.02, 1.0f);
    // 400 samples over 0.04 beats: the hat at 3.99 starts at 100, the snare (0.01 past the top) at 300
    EXPECT_EQ (b.l[99], 0.0f);
    EXPECT_GT (b.l[100], 0.0f);
    // At 299 only the first hit sounds; one sample later the second adds its own 0.5.
    EXPECT_NEAR (b.l[299], 0.5f, 1e-6f);
    EXPECT_NEAR (b.l[300], 1.0f, 1e-6f);

    LiveDrums quiet;
    quiet.setSamples ({ { 36, ramp (48000) } });
    quiet.setPattern ({ { 0.0, 36, 1.0f, 0.0 } }, 0.0, 4.0);
    quiet.audition (36, 1.0f, 0.0);
    Block c (64);
    // The beat range covers the pattern's hit at 0.0, but the pattern flag is false, so the single
    // voice counted is the queued one.
    quiet.process (c.l.data(), c.r.data(), 64, 48000.0, false, 0.0, 1.0, 1.0f);
    EXPECT_EQ (activeVoices (quiet), 1) << "queued hits play without the pattern";
}

TEST (LiveDrums, VoicesStopBeforeTheLastFrameAndResampleToTheOutputRate)
{
    LiveDrums drums;
    drums.setSamples ({ { 36, ramp (100, 2) } });
    drums.audition (36, 1.0f, 0.0);
    Block b (200);
    drums.process (b.l.data(), b.r.data(), 200, 48000.0, false, 0, 0, 1.0f);
    EXPECT_GT (b.l[98], 0.0f);
    EXPECT_EQ (b.l[99], 0.0f) << "the final frame is not played";
    EXPECT_EQ (activeVoices (drums), 0);

    drums.audition (36, 1.0f, 0.0);
    Block c (400);
    // At 96 kHz the position after 197 outputs is 98.5, still before the last frame 99, which
    // output 198 would reach.
    drums.process (c.l.data(), c.r.data(), 400, 96000.0, false, 0, 0, 1.0f);
    EXPECT_GT (c.r[197], 0.0f); // half a frame per output sample: twice as many samples
    EXPECT_EQ (c.r[198], 0.0f);
}

TEST (LiveDrums, ProcessAllocatesNothing)
{
    LiveDrums drums;
    drums.setSamples ({ { 36, ramp (48000) } });
    drums.setPattern ({ { 0.5, 36, 1.0f, 0.25 } }, 0.0, 1.0);
    Block b (256);
    // Counting starts after samples, pattern and buffers are made, as those allocate. The 200
    // blocks cover two beats, twice the loop's length.
    svtest::ScopedAllocationCount allocations;
    for (int i = 0; i < 200; ++i)
    {
        drums.audition (36, 0.5f, 0.1);
        drums.release (36);
        drums.process (b.l.data(), b.r.data(), 256, 48000.0, true, i * 0.01, (i + 1) * 0.01, 1.0f);
    }
    EXPECT_EQ (allocations.count(), 0u);
}
