/*
 * Checks the tone and feel measurements on signals whose results can be calculated: sines, uniform
 * noise, short noise hits and silence. The feel measurement contains a tone measurement and adds
 * sustain and onset rate from an envelope of 20 ms frames, so it can be invalid while its tone is
 * valid. Inputs that cannot be measured must give the default values.
 */
#include "support/SignalFixtures.h"

#include "song/analysis/ToneMeasure.h"

#include <gtest/gtest.h>

#include <limits>
#include <numeric>

using namespace sv::song;

namespace
{
TEST (MeasureTone, FullScaleSine)
{
    const auto x = fixtures::sine (44100.0, 3.0, 1000.0);
    const auto tone = measureTone (x.data(), (int) x.size(), 44100.0);
    ASSERT_TRUE (tone.valid);
    // A sine of amplitude 1 has an RMS of 0.707, which is -3.01 dB, and its peak lies the same
    // 3.01 dB above that.
    EXPECT_NEAR (tone.rms, -3.01f, 0.05f);
    EXPECT_NEAR (tone.crest, 3.01f, 0.05f);
    EXPECT_NEAR (tone.rolloff, 1000.0f, 15.0f);
    EXPECT_NEAR (tone.air, -90.0f, 1.0f);
    // Gives the index of the loudest band; 1 kHz is the centre of band 5.
    const auto loudest = std::max_element (tone.bands.begin(), tone.bands.end()) - tone.bands.begin();
    EXPECT_EQ (loudest, 5);
    for (size_t i = 0; i < tone.bands.size(); ++i)
        if (i != 5)
            EXPECT_LT (tone.bands[i], tone.bands[5] - 60.0f) << i;
}

TEST (MeasureTone, NeedsTwoFramesAndAPositiveRate)
{
    const auto x = fixtures::sine (44100.0, 1.0, 440.0, 0.5f);
    // One sample short of the minimum must give a default tone, while 8192 samples are enough.
    EXPECT_EQ (measureTone (x.data(), 8191, 44100.0), Tone{});
    EXPECT_TRUE (measureTone (x.data(), 8192, 44100.0).valid);
    EXPECT_EQ (measureTone (x.data(), (int) x.size(), 0.0), Tone{});
    EXPECT_EQ (measureTone (x.data(), (int) x.size(), -1.0), Tone{});
    EXPECT_EQ (measureTone (x.data(), (int) x.size(), std::numeric_limits<double>::infinity()), Tone{});
    EXPECT_EQ (measureTone (x.data(), (int) x.size(), std::numeric_limits<double>::quiet_NaN()), Tone{});
    // This rate is finite, so a check for infinity alone lets it through, yet a 20 ms frame at
    // this rate is far too long for an int.
    EXPECT_FALSE (measureFeel (x.data(), (int) x.size(), 1.0e300).valid);
    EXPECT_EQ (measureTone (nullptr, 100000, 44100.0), Tone{});
}

TEST (MeasureTone, SilenceGivesTheDefaults)
{
    const std::vector<float> silence (44100, 0.0f);
    // Long enough to measure but without any energy, so the defaults must stand instead of the
    // logarithm of zero.
    const auto tone = measureTone (silence.data(), (int) silence.size(), 44100.0);
    EXPECT_FALSE (tone.valid);
    EXPECT_EQ (tone.rolloff, 8000.0f);
    EXPECT_EQ (tone.air, -30.0f);
    EXPECT_EQ (tone.rms, -20.0f);
    EXPECT_EQ (tone.crest, 12.0f);

    const auto feel = measureFeel (silence.data(), (int) silence.size(), 44100.0);
    EXPECT_FALSE (feel.valid);
    EXPECT_EQ (feel.sustain, 0.5f);
    EXPECT_EQ (feel.onsetRate, 0.5f);
}

TEST (MeasureTone, BandsAreRelativeToTheBandsBelowTheNyquistLimit)
{
    // The bands whose centre lies below 0.45 x rate average to 0 dB (16 kHz, the top centre, counts from 35.6 kHz on).
    const struct
    {
        double rate;
        int counted;
    } cases[] = { { 16000.0, 8 }, { 22050.0, 9 }, { 32000.0, 9 }, { 44100.0, 10 }, { 96000.0, 10 } };
    // At 22.05 kHz the limit is 9922 Hz, so the 8 kHz band counts and the 16 kHz band does not,
    // which leaves 9.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        const auto x = fixtures::noise ((size_t) (2.0 * c.rate), 0.3f, 3);
        const auto tone = measureTone (x.data(), (int) x.size(), c.rate);
        ASSERT_TRUE (tone.valid);
        // Sums only the counted bands; an average of 0 dB means that their sum is 0 as well.
        EXPECT_NEAR (std::accumulate (tone.bands.begin(), tone.bands.begin() + c.counted, 0.0), 0.0, 1e-3);
        // White noise: each octave up holds twice the bins, about 3 dB more.
        EXPECT_NEAR (tone.bands[6] - tone.bands[5], 3.0f, 0.5f);
    }
}

TEST (MeasureTone, BrightSoundHasHighRolloffAndAir)
{
    const auto x = fixtures::noise (44100 * 2, 0.3f, 5);
    const auto tone = measureTone (x.data(), (int) x.size(), 44100.0);
    // White noise spreads its energy evenly up to 22050 Hz, so 85 % of it lies below about 18740
    // Hz. The part above 8 kHz is 14050 / 22050, or about -2 dB, and uniform noise of peak 0.3 has
    // an RMS of 0.3 / sqrt (3), about -15.2 dB.
    EXPECT_NEAR (tone.rolloff, 0.85f * 22050.0f, 200.0f);
    EXPECT_NEAR (tone.air, 10.0f * std::log10 ((22050.0f - 8000.0f) / 22050.0f), 0.3f);
    EXPECT_NEAR (tone.rms, 20.0f * std::log10 (0.3f / std::sqrt (3.0f)), 0.1f);
}

TEST (MeasureFeel, SteadyToneIsSustainedWithoutOnsets)
{
    const double rate = 44100.0;
    const auto x = fixtures::sine (rate, 2.0, 220.0, 0.5f);
    const auto feel = measureFeel (x.data(), (int) x.size(), rate);
    ASSERT_TRUE (feel.valid);
    // 88200 samples in frames of 882 are 100 frames, and a steady tone is expected to have all but
    // one of them sustained, 0.99.
    const int frames = (int) x.size() / (int) (0.02 * rate);
    EXPECT_FLOAT_EQ (feel.sustain, (float) (frames - 1) / (float) frames);
    EXPECT_EQ (feel.onsetRate, 0.0f);
    EXPECT_TRUE (feel.tone.valid);
}

TEST (MeasureFeel, ShortHitsAreBusyAndNotSustained)
{
    // A 30 ms noise hit every 250 ms for 4 s: 4 onsets a second -> 0.5.
    const double rate = 44100.0;
    std::vector<float> x ((size_t) (4.0 * rate), 0.0f);
    // The last hit starts at 3.755 s and ends before the buffer does; each hit gets its own seed.
    for (int i = 0; i < 16; ++i)
        fixtures::addNoiseHit (x, rate, 0.25 * i + 0.005, 0.03, 0.8f, false, i + 1);
    const auto feel = measureFeel (x.data(), (int) x.size(), rate);
    ASSERT_TRUE (feel.valid);
    // Fifteen counted onsets in 4 s are 3.75 a second, and times 0.125 that gives about 0.47.
    EXPECT_NEAR (feel.onsetRate, 15.0f / 4.0f * 0.125f, 0.04f); // the first hit starts the envelope
    // The hits sound for only 30 of every 250 ms, about 12 % of the time.
    EXPECT_LT (feel.sustain, 0.25f);
}

TEST (MeasureFeel, TooFewEnvelopeFramesKeepTheTone)
{
    // 8192 samples at 44.1 kHz hold 9 frames of 20 ms; at 96 kHz 8192 samples hold only 4.
    const auto x = fixtures::sine (96000.0, 0.1, 440.0, 0.5f);
    // A 20 ms frame at 96 kHz is 1920 samples, so 8192 samples hold four whole frames: too few for
    // the envelope but enough for the tone.
    const auto feel = measureFeel (x.data(), 8192, 96000.0);
    EXPECT_FALSE (feel.valid);
    EXPECT_TRUE (feel.tone.valid);
    EXPECT_EQ (feel.sustain, 0.5f);
    // The same samples declared as 44.1 kHz make nine frames, which is enough.
    EXPECT_TRUE (measureFeel (x.data(), 8192, 44100.0).valid);
}
} // namespace
