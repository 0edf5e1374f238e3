/*
 * Checks a mastering stage on synthetic signals whose correct levels can be worked out by hand,
 * then a ring buffer that drains into an audio writer. The mastering tests build a buffer, pass it
 * to a loudness, threshold or fit function or to a prepared Master, and compare the result in
 * decibels. Master takes rate, ceiling and threshold in prepare, then works in place on two
 * channel pointers with the gain given per call. The ring is one shared object, so its test
 * empties it before and after use.
 */
#include "audio/chain/Master.h"
#include "audio/engine/DemoTap.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
juce::AudioBuffer<float> sine (float amplitude, double seconds, double hz = 997.0, double rate = 48000.0)
{
    const int n = (int) (seconds * rate);
    juce::AudioBuffer<float> b (2, n);
    for (int i = 0; i < n; ++i)
    {
        const auto v = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate);
        b.setSample (0, i, v);
        b.setSample (1, i, v);
    }
    return b;
}

// Falls back to a default-constructed preset when no name matches, so the names used below must
// equal the table's exactly.
sv::MasterPreset preset (const char* name)
{
    for (auto& p : sv::masterPresets())
        if (p.name == name)
            return p;
    return {};
}
} // namespace

TEST (Loudness, SineOnBothChannelsReadsItsPeakLevel)
{
    // a 997 Hz sine of peak A on both channels measures 20 log10 A LUFS
    EXPECT_NEAR (sv::integratedLoudness (sine (0.1f, 5.0), 48000.0), -20.0f, 0.05f);
    EXPECT_NEAR (sv::integratedLoudness (sine (0.5f, 5.0, 997.0, 44100.0), 44100.0), -6.02f, 0.05f);
    // 0.39 s is 18,720 samples, just short of one 400 ms block (19,200), so a loud sine still
    // reads the -70 floor.
    EXPECT_EQ (sv::integratedLoudness (sine (0.5f, 0.39), 48000.0), -70.0f);
    EXPECT_EQ (sv::integratedLoudness (sine (0.0f, 5.0), 48000.0), -70.0f);
}

TEST (Master, DefaultThresholdIsTheNinetiethPercentileBlockLessThreeDecibels)
{
    // At 1000 Hz a block is 400 samples; each block holds a constant level per channel.
    const double rate = 1000.0;
    auto blocks = [] (int channels, std::vector<float> levels, int extra = 0, float extraLevel = 0.0f)
    {
        juce::AudioBuffer<float> b (channels, (int) levels.size() * 400 + extra);
        for (int ch = 0; ch < channels; ++ch)
        {
            for (size_t k = 0; k < levels.size(); ++k)
                juce::FloatVectorOperations::fill (b.getWritePointer (ch, (int) k * 400), levels[k], 400);
            juce::FloatVectorOperations::fill (b.getWritePointer (ch, (int) levels.size() * 400), extraLevel, extra);
        }
        return b;
    };
    // Levels run from -0.20 to -0.01. Sorted by magnitude, the nineteenth of twenty is 0.19, or
    // -14.42 dB, so the expected threshold is about -17.42 dB.
    std::vector<float> twenty;
    for (int k = 20; k >= 1; --k)
        twenty.push_back (-0.01f * (float) k); // the sign does not matter, nor the order
    const auto db = [] (float x) { return 20.0f * std::log10 (x); };

    const struct
    {
        const char* what;
        juce::AudioBuffer<float> mix;
        // The mono case expects 0.25, half of 0.5: the channels' levels are averaged, where
        // averaging their power would give 0.354. Silence reads -100 dB before the 3 dB come off,
        // and a mix without one whole block gets a fixed -18 dB whatever its level.
        float expected;
    } cases[] = {
        { "twenty blocks take the nineteenth", blocks (2, twenty), db (0.19f) - 3.0f },
        { "a mono mix counts the missing channel as silent", blocks (1, { 0.5f, 0.5f }), db (0.25f) - 3.0f },
        { "a part block at the end is left out", blocks (2, { 0.1f, 0.1f }, 399, 1.0f), db (0.1f) - 3.0f },
        { "silence", blocks (2, { 0.0f, 0.0f, 0.0f }), -103.0f },
        { "shorter than a block", blocks (2, {}, 399, 0.5f), -18.0f },
    };
    for (auto& c : cases)
        EXPECT_NEAR (sv::defaultMasterThreshold (c.mix, rate), c.expected, 1.0e-4f) << c.what;
}

TEST (Master, CompressorTakesHalfTheExcessUpToThreeDecibels)
{
    // sine left, cosine right: the detector sees a steady 0.1 (-20 dB); thresholds 2 and 10 dB below it
    for (auto [threshold, expectedDb] : { std::pair{ -22.0f, -1.0f }, std::pair{ -30.0f, -3.0f }, std::pair{ -10.0f, 0.0f } })
    {
        // Half of the 2 dB excess is 1 dB; half of 10 dB would be 5, so the 3 dB limit applies; a
        // threshold above the signal gives no reduction.
        sv::Master stage;
        stage.prepare (48000.0, 0.0f, threshold);
        auto b = sine (0.1f * std::sqrt (2.0f), 3.0, 1000.0);
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (1, i, 0.1f * std::sqrt (2.0f) * (float) std::cos (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0));
        stage.process (b.getWritePointer (0), b.getWritePointer (1), b.getNumSamples(), 0.0f);
        // Measures the last of three seconds, after the gain has settled. One second holds 1000
        // whole periods, so a delay inside the stage does not change the RMS.
        const float rms = b.getRMSLevel (0, 96000, 48000);
        EXPECT_NEAR (20.0f * std::log10 (rms / 0.1f), expectedDb + 0.03f, 0.15f) << threshold; // +0.03: the air shelf at 1 kHz
    }

    // A gain of -100 dB has to act as a full mute: plain scaling would leave about 0.000005 of the
    // 0.5 peak, and the comparison is with exact zero.
    sv::Master muted;
    muted.prepare (48000.0, -1.0f, -18.0f);
    auto b = sine (0.5f, 0.5);
    muted.process (b.getWritePointer (0), b.getWritePointer (1), b.getNumSamples(), -100.0f);
    EXPECT_EQ (b.getMagnitude (0, b.getNumSamples()), 0.0f);
}

TEST (Master, FitReachesThePresetOrReportsWhatItCould)
{
    // The odd starting values show that fit really writes both results.
    float gain = 99.0f, lufs = 0.0f;
    sv::Master::fit (sine (0.1f, 6.0), 48000.0, preset ("Spotify"), -18.0f, gain, lufs);
    EXPECT_NEAR (lufs, -14.0f, 0.15f);
    EXPECT_GT (gain, 4.0f);

    // already on target: one trial, gain 0
    auto onTarget = sine (std::pow (10.0f, -16.0f / 20.0f), 6.0);
    sv::Master::fit (onTarget, 48000.0, preset ("Apple Music"), 0.0f, gain, lufs);
    EXPECT_EQ (gain, 0.0f);
    EXPECT_NEAR (lufs, -16.0f, 0.15f);

    // 40 dB too quiet: the correction never passes +24 dB
    sv::Master::fit (sine (0.001f, 6.0), 48000.0, preset ("Club / loud"), -60.0f, gain, lufs);
    EXPECT_EQ (gain, 24.0f);

    // nothing measurable (silence, under 400 ms): gain 0 instead of +24 dB
    for (double seconds : { 6.0, 0.3 })
    {
        // The long signal is silent and the short one is loud, so each case has just one reason to
        // be unmeasurable.
        sv::Master::fit (sine (seconds > 1.0 ? 0.0f : 0.5f, seconds), 48000.0, preset ("SoundCloud"), -18.0f, gain, lufs);
        EXPECT_EQ (gain, 0.0f) << seconds;
        EXPECT_EQ (lufs, -70.0f) << seconds;
    }
}

TEST (Master, MasteredLoudMixNeverPassesTheCeilingAndAllocatesNothing)
{
    auto mix = sine (0.9f, 4.0, 120.0);
    sv::Master stage;
    stage.prepare (48000.0, -0.5f, -12.0f);
    // Counting starts after the mix is built and prepare has run, since both may allocate; what
    // follows is the part that must not.
    svtest::ScopedAllocationCount allocations;
    for (int pos = 0; pos < mix.getNumSamples(); pos += 512)
    {
        const int n = std::min (512, mix.getNumSamples() - pos);
        stage.process (mix.getWritePointer (0, pos), mix.getWritePointer (1, pos), n, 12.0f);
    }
    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_LE (mix.getMagnitude (0, mix.getNumSamples()), std::pow (10.0f, -0.5f / 20.0f));
}

TEST (DemoTap, RingWrapsAndDropsTheNewestWhenFull)
{
    // Calling tap first matters: tapIfBuilt is then expected to return that same object.
    auto& tap = sv::demo::tap();
    EXPECT_EQ (sv::demo::tapIfBuilt(), &tap);
    tap.reset();

    std::vector<float> zeros (1439800, 0.0f);
    tap.write (zeros.data(), zeros.data(), (int) zeros.size());
    // Declared outside the inner scope because the writer owns a stream that writes into this
    // block, so the block has to outlive both.
    juce::MemoryBlock sink;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (sink, false), 48000.0, 2, 24, {}, 0));
        // Draining frees the space and leaves both positions at 1,439,800, which makes the next
        // write cross the end of the ring.
        EXPECT_EQ (tap.drainInto (*writer), 1439800);

        // 512 frames at position 1,439,800: 200 at the end, 312 wrapped to the start
        std::vector<float> ones (512, 1.0f);
        tap.write (ones.data(), ones.data(), 512);
        EXPECT_EQ (tap.framesWaiting(), 512);
        EXPECT_EQ (tap.drainInto (*writer), 512);

        // the reader falls behind: only capacity - 1 frames wait, the newest are dropped
        std::vector<float> lots (sv::demo::AudioTap::capacity + 100, 0.25f);
        tap.write (lots.data(), lots.data(), (int) lots.size());
        EXPECT_EQ (tap.framesWaiting(), sv::demo::AudioTap::capacity - 1);
        tap.reset();
    }
}
