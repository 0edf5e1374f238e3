/*
 * Measures a ten-band equaliser by sending sines through it and comparing levels before and after.
 * Each check calls setup with the gains and sample rate and then process, which changes the buffer
 * in place, so a dry copy is kept for comparison. The checks cover the gain near and far from a
 * band, gains too small to act, the top band's frequency at two sample rates, and which channels
 * are filtered.
 */
#include "song/render/MatchEq.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
juce::AudioBuffer<float> sine (double hz, double rate, int n, int channels = 2)
{
    juce::AudioBuffer<float> b (channels, n);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i)
            b.setSample (ch, i, 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate));
    return b;
}

// level change in dB of a sine, measured after the filter settles
double gainDbAt (const std::array<float, 10>& gains, double hz, double rate = 48000.0)
{
    const int n = (int) rate;
    auto dry = sine (hz, rate, n);
    auto wet = dry;
    sv::song::MatchEq eq;
    eq.setup (gains, rate);
    eq.process (wet, n);
    const int from = n / 2;
    // Both levels come from the same half second, so the sine's own level cancels out: a doubled
    // wet level reads as 20 * log10 (2) = 6.02 dB.
    return 20.0 * std::log10 (wet.getRMSLevel (0, from, n - from) / dry.getRMSLevel (0, from, n - from));
}
} // namespace

TEST (MatchEq, BandGainMovesItsOwnOctaveOnly)
{
    std::array<float, 10> gains{};
    // Band 5 sits at 1000 Hz. The other two probes lie four octaves below and three above it.
    gains[5] = 6.0f;
    EXPECT_NEAR (gainDbAt (gains, 1000.0), 6.0, 0.05);
    EXPECT_NEAR (gainDbAt (gains, 62.5), 0.0, 0.25);
    EXPECT_NEAR (gainDbAt (gains, 8000.0), 0.0, 0.25); // a Q of 0.9 is broad

    std::array<float, 10> shelves{};
    shelves[0] = -6.0f;
    shelves[9] = 4.0f;
    EXPECT_NEAR (gainDbAt (shelves, 20.0), -6.0, 0.6);
    EXPECT_NEAR (gainDbAt (shelves, 18000.0), 4.0, 0.6);
    EXPECT_NEAR (gainDbAt (shelves, 1000.0), 0.0, 0.2);
}

TEST (MatchEq, TinyGainsLeaveTheBufferBitIdentical)
{
    std::array<float, 10> gains;
    gains.fill (0.049f);
    gains[3] = -0.049f;
    auto dry = sine (440.0, 48000.0, 4800);
    auto wet = dry;
    sv::song::MatchEq eq;
    eq.setup (gains, 48000.0);
    // Gains just under 0.05 dB, of either sign, leave the equaliser inactive, so the samples can
    // be compared exactly.
    EXPECT_FALSE (eq.isActive());
    eq.process (wet, wet.getNumSamples());
    for (int i = 0; i < dry.getNumSamples(); ++i)
        ASSERT_EQ (wet.getSample (0, i), dry.getSample (0, i));
}

TEST (MatchEq, TopBandFollowsTheSampleRateAndOnlyTwoChannelsAreFiltered)
{
    // 9261 is 0.42 * 22050. The same factor at 48000 Hz would give 20160, but there the band stays
    // at 11000.
    EXPECT_NEAR (sv::song::MatchEq::bandFrequency (9, 22050.0), 9261.0, 1e-9);
    EXPECT_EQ (sv::song::MatchEq::bandFrequency (9, 48000.0), 11000.0);

    std::array<float, 10> gains{};
    gains[5] = 6.0f;
    sv::song::MatchEq eq;
    eq.setup (gains, 48000.0);

    auto three = sine (1000.0, 48000.0, 4800, 3);
    auto untouched = three;
    eq.process (three, three.getNumSamples());
    // A 6 dB boost is a factor of about 2, so 1.5 leaves room for the filter to settle.
    EXPECT_GT (three.getRMSLevel (1, 2400, 2400), untouched.getRMSLevel (1, 2400, 2400) * 1.5f);
    for (int i = 0; i < 4800; ++i)
        ASSERT_EQ (three.getSample (2, i), untouched.getSample (2, i));

    auto mono = sine (1000.0, 48000.0, 4800, 1);
    eq.setup (gains, 48000.0);
    eq.process (mono, mono.getNumSamples());
    // The dry sine has an RMS of 0.25 / sqrt (2) = 0.177 and the boosted one about 0.35, so 0.25
    // tells them apart.
    EXPECT_GT (mono.getRMSLevel (0, 2400, 2400), 0.25f);
}
