// The live instrument's own sample: cut, mixed, normalised, faded, pitched.

#include "song/library/UserSampleLoad.h"

#include "support/AudioFixtures.h"
#include "support/HostileFiles.h"

#include <gtest/gtest.h>

namespace
{
using namespace sv::song;
using sv::test::TempFolder;

juce::File wavOf (const TempFolder& folder, const juce::String& name, const juce::AudioBuffer<float>& audio, double rate)
{
    const auto file = folder.file (name);
    EXPECT_TRUE (sv::test::writeTestWav (file, audio, rate));
    return file;
}

// The fixed seed gives the same noise on every run, so a pitch check on it can't pass or fail by
// chance. All channels carry the same value, which lets a test cancel them exactly by inverting
// one.
juce::AudioBuffer<float> noise (int length, int channels = 1, float level = 0.5f)
{
    juce::AudioBuffer<float> b (channels, length);
    juce::Random random (11);
    for (int i = 0; i < length; ++i)
    {
        const float v = (random.nextFloat() * 2.0f - 1.0f) * level;
        for (int ch = 0; ch < channels; ++ch)
            b.setSample (ch, i, v);
    }
    return b;
}
} // namespace

TEST (UserSampleLoad, LengthLimits)
{
    TempFolder folder;
    const auto tone = [] (int length) { return sv::test::sine (440.0, 48000.0, length, 1); };
    // A null sound is how a refused file is reported; 4096 samples is the shortest length
    // accepted.
    EXPECT_EQ (prepareUserSample (wavOf (folder, "a.wav", tone (4095), 48000.0)).sound, nullptr) << "4095 samples change nothing";
    const auto loaded = prepareUserSample (wavOf (folder, "b.wav", tone (4096), 48000.0));
    ASSERT_NE (loaded.sound, nullptr);
    EXPECT_EQ (loaded.sound->samples.size(), 4096u);

    // 45 s at 8000 Hz are 360000 samples, of which 240000 remain. The cap counts seconds at the
    // file's own rate, since nothing is resampled.
    const auto long45 = prepareUserSample (wavOf (folder, "c.wav", noise (45 * 8000), 8000.0));
    ASSERT_NE (long45.sound, nullptr);
    EXPECT_EQ (long45.sound->samples.size(), 30u * 8000u) << "cut at 30 s";
    EXPECT_EQ (long45.sound->sampleRate, 8000.0) << "no conversion";

    EXPECT_EQ (prepareUserSample (folder.file ("missing.wav")).sound, nullptr);
    // The text starts like a WAV header but has no valid chunks, so it must fail in the reader and
    // not merely by its first four letters.
    folder.file ("broken.wav").replaceWithText ("RIFF, but not really");
    EXPECT_EQ (prepareUserSample (folder.file ("broken.wav")).sound, nullptr);
}

TEST (UserSampleLoad, PitchedToneIsNormalisedFadedAndNamed)
{
    TempFolder folder;
    auto audio = sv::test::sine (440.0, 48000.0, 48000, 2, 0.3f);
    // Peaks of 0.3 and 0.15 average to 0.225, and the mix is then raised to 0.9. Normalising each
    // channel before mixing would hide the difference between them.
    audio.applyGain (1, 0, 48000, 0.5f); // the channels differ: the mix is their mean
    const auto prepared = prepareUserSample (wavOf (folder, "Tone A.wav", audio, 48000.0));
    ASSERT_NE (prepared.sound, nullptr);
    const auto& s = *prepared.sound;
    EXPECT_EQ (s.name, "Tone A");
    EXPECT_NEAR (s.rootHz, 440.0, 2.0);
    // A pitched sound gets a foldSemis of 8, one without a clear pitch 6, as the texture test
    // below shows.
    EXPECT_EQ (s.foldSemis, 8.0f);
    EXPECT_EQ (prepared.info, "pitch A4");
    EXPECT_EQ (prepared.channels, 2);
    EXPECT_EQ (prepared.fadeLength, 480);

    float peak = 0.0f;
    for (float v : s.samples)
        peak = std::max (peak, std::abs (v));
    EXPECT_NEAR (peak, 0.9f, 0.01f);
    EXPECT_EQ (s.samples.front(), 0.0f);
    // Sample 240 of a 480-sample fade has a gain of 0.5, so it can't exceed 0.45.
    EXPECT_LT (std::abs (s.samples[240]), 0.5f) << "half way into the fade";
    // The closing fade stops one step above zero, so the last sample is at most 1/480 of full
    // level.
    EXPECT_LT (std::abs (s.samples.back()), 0.9f / 480.0f + 1e-4f);

    ASSERT_EQ (prepared.peaks.size(), 400u);
    // 48000 samples over 400 bins are 120 per bin, more than one 440 Hz cycle of about 109, so
    // every bin in the steady part meets the peak. Bin 0 lies within the first quarter of the fade
    // and stays far lower.
    EXPECT_NEAR (prepared.peaks[200], 0.9f, 0.01f) << "bins keep the largest absolute value, unscaled";
    EXPECT_LT (prepared.peaks[0], 0.9f);
}

TEST (UserSampleLoad, CancellingChannelsGiveSilenceAndATexturePlaysFromMiddleC)
{
    TempFolder folder;
    auto audio = noise (9600, 2);
    audio.applyGain (1, 0, 9600, -1.0f); // left = -right
    const auto file = folder.file ("cancel.wav");
    ASSERT_TRUE (sv::test::writeTestWav (file, audio, 48000.0, 32)); // float samples cancel exactly
    const auto silent = prepareUserSample (file);
    ASSERT_NE (silent.sound, nullptr);
    // A silent mix has a peak of 0. Normalising has to skip it, because dividing by that peak
    // would fill the buffer with NaN, which fails this comparison.
    for (float v : silent.sound->samples)
        ASSERT_EQ (v, 0.0f);
    // Without a pitch the root is middle C, so that key plays the texture at its recorded speed.
    EXPECT_EQ (silent.sound->rootHz, 261.6256);
    EXPECT_EQ (silent.sound->foldSemis, 6.0f);
    EXPECT_EQ (silent.info, "texture (no clear pitch)");

    const auto texture = prepareUserSample (wavOf (folder, "noise.wav", noise (48000), 48000.0));
    ASSERT_NE (texture.sound, nullptr);
    EXPECT_EQ (texture.info, "texture (no clear pitch)");
}

TEST (UserSampleLoad, FadesAreTenMillisecondsOrAQuarter)
{
    struct Case
    {
        double rate;
        int length, fade;
    };
    // Ten milliseconds are 480 samples at 48000 Hz and 441 at 44100. At 192000 Hz they would be
    // 1920, more than a quarter of 4096 samples, so the fade is held to 1024 and the two ends
    // can't overlap.
    for (const auto& c : { Case{ 48000.0, 48000, 480 }, Case{ 192000.0, 4096, 1024 }, Case{ 44100.0, 8000, 441 } })
    {
        std::vector<float> samples ((size_t) c.length, 0.5f);
        samples[0] = 1.0f; // a peak and a mean to remove
        // The samples are changed in place; the return value is the fade's length.
        EXPECT_EQ (shapeUserSample (samples, c.rate), c.fade) << c.rate;
        EXPECT_EQ (samples[0], 0.0f);
        // Scaling to the 0.9 peak comes before the mean is removed. For 4096 samples the mean is
        // 0.50012, so a 0.5 ends at 0.45 - 0.45011 = -0.00011; the other order would give about
        // twice that.
        EXPECT_NEAR (samples[(size_t) c.fade], 0.45f - 0.9f * (0.5f * (c.length - 1) + 1.0f) / c.length, 1e-4f)
            << "full level right after the fade, mean removed";
    }
}

TEST (UserSampleLoad, AHeaderClaimingAHugeRateIsRefusedNotOverflowed)
{
    TempFolder folder;
    using namespace sv::test::hostile;
    const auto file = folder.file ("huge-rate.wav");
    // The data chunk holds 10000 mono 16-bit samples, well over the minimum, so only the rate of
    // 4294967040 Hz can be the reason for refusal. Thirty seconds at that rate would not fit in an
    // int.
    const auto data = riff ({ chunk ("fmt ", fmt (1, 1, 0xffffff00u, 0xffffff00u, 2, 16)), chunk ("data", zeros (20000)) });
    file.replaceWithData (data.getData(), data.getSize());
    EXPECT_EQ (prepareUserSample (file).sound, nullptr);
}
