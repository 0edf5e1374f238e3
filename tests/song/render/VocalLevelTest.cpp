/*
 * Checks a leveller that pulls short bursts down towards the level around them and never turns
 * anything up. Each tone is built with a burst at a known time, processed in place through the
 * level helper, and judged by comparing the RMS of the burst with that of a steady stretch. The
 * channels can share one gain or be levelled separately, and both ways are tested.
 */
#include "song/render/VocalLevel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;

/** A 220 Hz tone of amplitude level on both channels, louder by burstDb over [from, to) seconds. */
juce::AudioBuffer<float> toneWithBurst (float level, float burstDb, double from, double to, double seconds = 2.0)
{
    juce::AudioBuffer<float> b (2, (int) (seconds * rate));
    // Decibels to an amplitude factor: 12 dB is about 3.98, -24 dB about 0.063, and 0 dB exactly
    // 1.
    const float burst = std::pow (10.0f, burstDb / 20.0f);
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        const double t = i / rate;
        const float gain = t >= from && t < to ? burst : 1.0f;
        const auto v = (float) (level * gain * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t));
        b.setSample (0, i, v);
        b.setSample (1, i, v);
    }
    return b;
}

// Positive when the first span is louder than the reference. The times are in seconds, must lie
// inside the buffer, and the reference span must not be silent, as its RMS is the divisor.
float dbBetween (const juce::AudioBuffer<float>& b, int channel, double from, double to, double refFrom, double refTo)
{
    const auto rms = [&] (double a, double z) { return b.getRMSLevel (channel, (int) (a * rate), (int) ((z - a) * rate)); };
    return juce::Decibels::gainToDecibels (rms (from, to) / rms (refFrom, refTo));
}

// Keeps the settings in one place, so the tests differ only in their input and in linking.
void level (juce::AudioBuffer<float>& b, bool linked = true)
{
    sv::song::vocallevel::process (b, rate, 3.0f, 40.0f, linked);
}
} // namespace

TEST (VocalLevel, ABurstTwelveDecibelsUpIsPulledToSixAboveItsNeighbourhood)
{
    auto b = toneWithBurst (0.1f, 12.0f, 0.9, 1.0);
    level (b);
    // The burst runs from 0.9 to 1.0 s; reading 0.92 to 0.98 leaves out 20 ms at each end, where
    // the gain may still be moving.
    EXPECT_NEAR (dbBetween (b, 0, 0.92, 0.98, 0.5, 0.8), 6.0f, 0.5f);
    EXPECT_NEAR (dbBetween (b, 1, 0.92, 0.98, 0.5, 0.8), 6.0f, 0.5f);
    // The steady tone around it is left alone, and the cut lets go again after 40 ms or so.
    EXPECT_NEAR (b.getRMSLevel (0, 0, (int) (0.8 * rate)), 0.1f / std::sqrt (2.0f), 1e-4f);
    EXPECT_NEAR (dbBetween (b, 0, 1.3, 1.6, 0.5, 0.8), 0.0f, 0.05f);

    // A burst already within 6 dB passes untouched.
    auto small = toneWithBurst (0.1f, 4.0f, 0.9, 1.0);
    const auto before = small;
    level (small);
    // Compared exactly, so even a gain very slightly under 1 would fail.
    for (int i = 0; i < small.getNumSamples(); i += 13)
        ASSERT_EQ (small.getSample (0, i), before.getSample (0, i)) << i;
}

TEST (VocalLevel, NeverRaisesAQuietPassageOrTouchesSilence)
{
    auto b = toneWithBurst (0.2f, -24.0f, 0.6, 1.4);
    const auto before = b;
    level (b);
    for (int i = 0; i < b.getNumSamples(); ++i)
        ASSERT_LE (std::abs (b.getSample (0, i)), std::abs (before.getSample (0, i)) + 1e-7f) << i;
    EXPECT_NEAR (dbBetween (b, 0, 0.7, 1.3, 0.7, 1.3), dbBetween (before, 0, 0.7, 1.3, 0.7, 1.3), 1e-3f);

    // Besides plain silence, buffers of one sample and of none have to go through without trouble.
    juce::AudioBuffer<float> silence (2, 48000), one (2, 1), none (2, 0);
    silence.clear();
    one.clear();
    for (auto* s : { &silence, &one, &none })
        level (*s);
    EXPECT_EQ (silence.getMagnitude (0, silence.getNumSamples()), 0.0f);
}

TEST (VocalLevel, UnlinkedChannelsAreLevelledOnTheirOwn)
{
    auto b = toneWithBurst (0.1f, 12.0f, 0.9, 1.0);
    const auto right = toneWithBurst (0.1f, 0.0f, 0.9, 1.0);
    // Left keeps the 12 dB burst while right becomes a steady tone, so a cut on the right can only
    // come from the left.
    b.copyFrom (1, 0, right, 1, 0, right.getNumSamples());
    auto linked = b;
    level (b, false);
    EXPECT_NEAR (dbBetween (b, 0, 0.92, 0.98, 0.5, 0.8), 6.0f, 0.5f);
    EXPECT_EQ (b.getRMSLevel (1, 0, b.getNumSamples()), right.getRMSLevel (1, 0, right.getNumSamples()));
    // Linked, the right channel follows the left one's cut.
    level (linked, true);
    // The right channel was level before, at 0 dB between the two spans, so a drop of more than 1
    // dB is the shared gain at work.
    EXPECT_LT (dbBetween (linked, 1, 0.92, 0.98, 0.5, 0.8), -1.0f);
}
