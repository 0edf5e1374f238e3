/*
 * Checks the real FFT against the JUCE transform, and the windowed spectrum, the Hann window and
 * the decimation helpers against values worked out by hand. The signals are noise for the
 * transform and sines placed exactly on a bin for the spectrum, so that the expected gains are
 * known.
 */
#include "support/SignalFixtures.h"

#include "song/analysis/Spectrum.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

using namespace sv::song;

namespace
{
TEST (RealFft, MatchesTheFrameworkTransform)
{
    // Even and odd orders, with sizes from 4 to 8192.
    for (int order : { 2, 3, 5, 11, 13 })
    {
        SCOPED_TRACE (order);
        const int size = 1 << order;
        const auto x = fixtures::noise ((size_t) size, 1.0f, order);
        std::vector<float> re ((size_t) size / 2 + 1), im ((size_t) size / 2 + 1);
        RealFft fft (order);
        fft.perform (x.data(), re.data(), im.data());

        juce::dsp::FFT reference (order);
        // JUCE transforms in place and needs room for twice the size; it leaves real and imaginary
        // parts interleaved, which is why bin k is read at 2k and 2k + 1.
        std::vector<float> buffer (2 * (size_t) size, 0.0f);
        std::copy (x.begin(), x.end(), buffer.begin());
        reference.performRealOnlyForwardTransform (buffer.data(), true);
        // Rounding errors grow with the number of terms, so the tolerance does too: about 0.02 at
        // size 2048.
        const float tolerance = 1e-5f * (float) size;
        for (int k = 0; k <= size / 2; ++k)
        {
            EXPECT_NEAR (re[(size_t) k], buffer[(size_t) (2 * k)], tolerance) << k;
            EXPECT_NEAR (im[(size_t) k], buffer[(size_t) (2 * k + 1)], tolerance) << k;
        }
    }
}

TEST (Spectrum, SineLandsInItsBinWithTheHannGain)
{
    // A bin-centred sine of amplitude 1 under a Hann window reads size / 4 in its bin.
    const int size = 2048;
    const double rate = 22050.0;
    const int bin = 100;
    const auto x = fixtures::sine (rate, 0.2, bin * rate / size);
    Spectrum spectrum (11);
    const float* mags = spectrum.magnitudes (x.data());
    EXPECT_NEAR (mags[bin], size / 4.0f, size * 0.001f);
    // The Hann window spreads half of the peak into each neighbouring bin: 512 in bin 100 and 256
    // in bin 101.
    EXPECT_NEAR (mags[bin + 1], size / 8.0f, size * 0.001f);
    EXPECT_LT (mags[bin + 5], size * 1e-4f);
    const float* powers = spectrum.powers (x.data());
    EXPECT_NEAR (powers[bin], (size / 4.0f) * (size / 4.0f), (size / 4.0f) * (size / 4.0f) * 0.002f);

    // Every other sample read with a stride is a sine of twice the frequency.
    const auto y = fixtures::sine (rate, 0.5, bin * rate / size / 2.0);
    // A stride of 2 spans 4096 samples, well within the half second rendered above.
    const float* strided = spectrum.magnitudes (y.data(), 2);
    EXPECT_NEAR (strided[bin], size / 4.0f, size * 0.001f);
}

TEST (Spectrum, SymmetricHannAndDecimation)
{
    // Symmetric means that the cosine is divided by size - 1, here 7, so both ends are zero.
    const auto w = hannWindow (8);
    EXPECT_FLOAT_EQ (w[0], 0.0f);
    EXPECT_FLOAT_EQ (w[7], 0.0f);
    EXPECT_FLOAT_EQ (w[3], w[4]);
    EXPECT_FLOAT_EQ (w[1], (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi / 7.0)));

    // The step is the rate over 22050 rounded to the nearest whole number: 32000 gives 1.45 and so
    // 1, 33075 gives 1.5 and so 2. Rates of zero or below give 1.
    const struct
    {
        double rate;
        int step;
    } steps[] = { { 8000.0, 1 },  { 22050.0, 1 }, { 32000.0, 1 },  { 33075.0, 2 }, { 44100.0, 2 },
                  { 48000.0, 2 }, { 96000.0, 4 }, { 192000.0, 9 }, { 0.0, 1 },     { -5.0, 1 } };
    for (const auto& s : steps)
        EXPECT_EQ (decimationStep (s.rate), s.step) << s.rate;

    const std::vector<float> x{ 1, 2, 3, 4, 5, 6, 7 };
    // An incomplete last group is dropped, so seven samples in steps of 2 give three values and
    // the 7 is lost.
    EXPECT_EQ (pickEvery (x.data(), 7, 2), (std::vector<float>{ 1, 3, 5 }));
    EXPECT_EQ (averageDown (x.data(), 7, 2), (std::vector<float>{ 1.5f, 3.5f, 5.5f }));
    EXPECT_EQ (averageDown (x.data(), 7, 3), (std::vector<float>{ 2, 5 }));
    EXPECT_TRUE (averageDown (x.data(), 2, 3).empty());
}
} // namespace
