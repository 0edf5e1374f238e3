#include "support/TestLibrary.h"

#include "audio/dsp/Limiter.h"
#include "audio/dsp/TruePeak.h"
#include "support/TruePeakMeter.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <random>

namespace
{
struct Stereo
{
    std::vector<float> left, right;
};

Stereo noiseBurst (int n, float amplitude, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    Stereo s{ std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    for (int i = 0; i < n; ++i)
    {
        // loud bursts every 2000 samples on top of a quieter bed
        const float burst = (i / 2000) % 2 == 0 ? 3.0f : 0.5f;
        s.left[(size_t) i] = dist (rng) * burst;
        s.right[(size_t) i] = dist (rng) * burst * 0.7f;
    }
    return s;
}

Stereo limitInBlocks (Stereo s, int blockSize, double rate = 48000.0, float ceilingDb = -1.0f, float gainDb = 0.0f)
{
    sv::Limiter limiter;
    limiter.prepare (rate, ceilingDb);
    const int n = (int) s.left.size();
    for (int pos = 0; pos < n; pos += blockSize)
    {
        const int count = std::min (blockSize, n - pos);
        limiter.process (s.left.data() + pos, s.right.data() + pos, count, gainDb);
    }
    return s;
}
} // namespace

// The floor is the true-peak estimate's lag and one: an estimate never arrives after its samples left.
TEST (Limiter, LookaheadIsFourMillisecondsWithAFloorOfSixteen)
{
    const std::pair<double, int> cases[] = { { 48000.0, 192 }, { 44100.0, 176 }, { 96000.0, 384 },
                                             { 1000.0, 16 },   { 4000.0, 16 },   { 4250.0, 17 } };
    for (auto [rate, expected] : cases)
    {
        sv::Limiter limiter;
        limiter.prepare (rate, -1.0f);
        EXPECT_EQ (limiter.getLookahead(), expected) << rate;
    }
}

TEST (Limiter, QuietSignalOnlyGetsDelayedAndGained)
{
    auto input = noiseBurst (5000, 0.14f, 1); // bursts reach 0.42: even the peaks between samples stay under -1 dB
    auto output = limitInBlocks (input, 5000, 48000.0, -1.0f, 0.0f);
    for (size_t i = 0; i < 5000; ++i)
    {
        const float expectedLeft = i < 192 ? 0.0f : input.left[i - 192];
        ASSERT_EQ (output.left[i], expectedLeft) << i;
    }

    auto louder = limitInBlocks (input, 5000, 48000.0, -1.0f, 3.0f);
    EXPECT_NEAR (louder.left[1000], input.left[1000 - 192] * std::pow (10.0f, 0.15f), 1e-6f);
}

TEST (Limiter, SinglePeakLandsExactlyOnTheCeiling)
{
    const int n = 48000;
    const float ceiling = std::pow (10.0f, -0.05f);
    Stereo s{ std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    s.left[10000] = s.right[10000] = 2.0f * ceiling;

    sv::Limiter limiter;
    limiter.prepare (48000.0, -1.0f);
    std::vector<float> gains;
    for (int i = 0; i < n; ++i)
    {
        limiter.process (&s.left[(size_t) i], &s.right[(size_t) i], 1, 0.0f);
        gains.push_back (limiter.getGain());
    }
    EXPECT_FLOAT_EQ (s.left[10000 + 192], ceiling);
    EXPECT_FLOAT_EQ (s.right[10000 + 192], ceiling);
    EXPECT_EQ (gains[9999], 1.0f) << "gain must not move before the peak enters the window";
    EXPECT_LT (gains[10000], 1.0f) << "gain starts falling a lookahead before the peak is heard";
    EXPECT_GT (gains[10000 + 192], 0.5f);
    // 120 ms release: recovered most of the way after half a second
    EXPECT_GT (gains[10000 + 192 + 24000], 0.95f);
}

TEST (Limiter, NeverExceedsTheCeilingAndBlockSizeDoesNotMatter)
{
    auto input = noiseBurst (30000, 0.5f, 7);
    const auto whole = limitInBlocks (input, 30000, 48000.0, -3.0f, 6.0f);
    const float ceiling = std::pow (10.0f, -0.15f);
    for (size_t i = 0; i < whole.left.size(); ++i)
    {
        ASSERT_LE (std::abs (whole.left[i]), ceiling);
        ASSERT_LE (std::abs (whole.right[i]), ceiling);
    }
    for (int block : { 1, 64, 1000 })
    {
        auto blocked = limitInBlocks (input, block, 48000.0, -3.0f, 6.0f);
        EXPECT_EQ (blocked.left, whole.left) << block;
        EXPECT_EQ (blocked.right, whole.right) << block;
    }
}

TEST (Limiter, EdgeInputsAreSafe)
{
    sv::Limiter unprepared; // usable before prepare: 48 kHz, ceiling 0.89
    std::vector<float> l (1000, 5.0f), r (1000, -5.0f);
    unprepared.process (l.data(), r.data(), 1000, 0.0f);
    EXPECT_EQ (unprepared.getLookahead(), 192);
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_LE (std::abs (l[i]), 0.89f);

    sv::Limiter limiter;
    limiter.prepare (48000.0, -1.0f);
    std::vector<float> a (10, 0.5f), b (10, 0.5f);
    limiter.process (a.data(), b.data(), 0, 0.0f);
    limiter.process (a.data(), b.data(), -4, 0.0f);
    EXPECT_EQ (a, std::vector<float> (10, 0.5f));

    auto muted = limitInBlocks (noiseBurst (1000, 0.5f, 3), 100, 48000.0, -1.0f, -100.0f);
    for (auto v : muted.left)
        ASSERT_EQ (v, 0.0f);

    auto closed = limitInBlocks (noiseBurst (1000, 0.5f, 3), 100, 48000.0, -120.0f, 0.0f);
    for (auto v : closed.right)
        ASSERT_EQ (v, 0.0f);
}

TEST (Limiter, RealDrumLoopPushedHardStaysUnderTheCeiling)
{
    const auto library = sv::test::testLibrary();
    SV_NEED_TEST_LIBRARY (library, "lmms/beats");

    auto loops = library.findChildFiles (juce::File::findFiles, true, "*.wav");
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    int checked = 0;
    for (auto& f : loops)
    {
        if (!f.getFullPathName().contains ("beats") || checked >= 3)
            continue;
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (f));
        ASSERT_NE (reader, nullptr) << f.getFullPathName();
        const int n = (int) std::min<juce::int64> (reader->lengthInSamples, 10 * 48000);
        juce::AudioBuffer<float> buffer (2, n);
        reader->read (&buffer, 0, n, 0, true, true);

        sv::Limiter limiter;
        limiter.prepare (reader->sampleRate, -1.0f);
        limiter.process (buffer.getWritePointer (0), buffer.getWritePointer (1), n, 18.0f);
        EXPECT_LE (buffer.getMagnitude (0, n), std::pow (10.0f, -0.05f)) << f.getFileName();
        EXPECT_LE (buffer.getMagnitude (1, n), std::pow (10.0f, -0.05f)) << f.getFileName();
        ++checked;
    }
    EXPECT_GT (checked, 0);
}

TEST (Limiter, InPlaceLimitingLinesUpWithTheInput)
{
    // Under the ceiling the clip comes back as it went in, moved by nothing, its last lookahead zeroed.
    const auto input = noiseBurst (5000, 0.14f, 3);
    auto quiet = input;
    EXPECT_EQ (sv::limitInPlace (quiet.left.data(), quiet.right.data(), 5000, 48000.0, -1.0f, 0.0f), 192);
    for (size_t i = 0; i < 5000; ++i)
    {
        ASSERT_EQ (quiet.left[i], i < 5000 - 192 ? input.left[i] : 0.0f) << i;
        ASSERT_EQ (quiet.right[i], i < 5000 - 192 ? input.right[i] : 0.0f) << i;
    }

    // Loud: the same samples as the streaming limiter gives, 192 earlier.
    const auto loudInput = noiseBurst (9000, 0.5f, 4);
    const auto streamed = limitInBlocks (loudInput, 512, 48000.0, -1.0f, 2.0f);
    auto loud = loudInput;
    sv::limitInPlace (loud.left.data(), loud.right.data(), 9000, 48000.0, -1.0f, 2.0f);
    for (size_t i = 0; i + 192 < 9000; ++i)
        ASSERT_EQ (loud.left[i], streamed.left[i + 192]) << i;

    // A clip shorter than the lookahead comes back silent.
    auto tiny = noiseBurst (100, 0.5f, 5);
    EXPECT_EQ (sv::limitInPlace (tiny.left.data(), tiny.right.data(), 100, 48000.0, -1.0f, 0.0f), 192);
    for (size_t i = 0; i < 100; ++i)
        ASSERT_EQ (tiny.left[i], 0.0f) << i;
}

// The ceiling is a true-peak ceiling: the peaks rebuilt between samples, read by a far finer
// oversampler than the limiter's own, stay under it (0.1 dB for the estimate's own error); material
// whose true peaks are under it comes out only delayed, its gain exactly 1.
TEST (Limiter, TruePeaksStayUnderTheCeiling)
{
    const int n = 24000;
    const double pi = 3.14159265358979;
    auto make = [&] (auto sample)
    {
        Stereo s{ std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
        for (int i = 0; i < n; ++i)
        {
            s.left[(size_t) i] = sample (i, 0);
            s.right[(size_t) i] = sample (i, 1);
        }
        return s;
    };
    // Every case fades in and out, so the ends' own ringing is not what is measured. Full-band noise has much of its rebuilt peaks above 20
    // kHz, where a 4x estimate reads low as any meter of its kind does; music has little there, so noise is taken through [1 2 1] / 4
    // twice.
    auto musical = [] (Stereo s, bool filter = true)
    {
        for (auto* x : { &s.left, &s.right })
            for (int pass = 0; filter && pass < 2; ++pass)
                for (size_t i = x->size() - 1; i >= 2; --i)
                    (*x)[i] = 0.25f * (*x)[i] + 0.5f * (*x)[i - 1] + 0.25f * (*x)[i - 2];
        for (auto* x : { &s.left, &s.right })
            for (size_t i = 0; i < 480; ++i)
            {
                (*x)[i] *= (float) i / 480.0f;
                (*x)[x->size() - 1 - i] *= (float) i / 480.0f;
            }
        return s;
    };
    std::mt19937 rng (11);
    std::normal_distribution<float> noise (0.0f, 0.3f);
    struct Case
    {
        const char* name;
        Stereo input;
        float ceilingDb, gainDb;
    };
    const Case cases[] = {
        // every sample at 0.71 of the crest, under the ceiling: only the true peak is over, by 2.6 dB
        { "quarter-rate sine", musical (make ([&] (int i, int) { return 1.2f * (float) std::sin (pi * 0.5 * i + pi / 4); }), false), -1.0f,
          0.0f },
        { "bright sine",
          musical (make ([&] (int i, int c) { return 0.7f * (float) std::sin (2 * pi * 15000.0 * i / 48000.0 + c); }), false), -1.0f,
          6.0f },
        { "clipped noise", musical (make ([&] (int, int) { return std::clamp (noise (rng), -0.4f, 0.4f); })), -1.0f, 12.0f },
        { "noise bursts", musical (noiseBurst (n, 0.5f, 12)), -0.5f, 6.0f },
    };
    for (const auto& c : cases)
    {
        const auto out = limitInBlocks (c.input, 480, 48000.0, c.ceilingDb, c.gainDb);
        const float worst = std::max (fixtures::truePeak (out.left), fixtures::truePeak (out.right));
        EXPECT_LE (20.0f * std::log10 (worst) - c.ceilingDb, 0.1f) << c.name;
    }

    const float amplitude = std::pow (10.0f, -1.2f / 20.0f); // true peak 0.2 dB under a -1 dB ceiling
    const auto tone = make ([&] (int i, int) { return amplitude * (float) std::sin (2 * pi * 1000.0 * i / 48000.0 + 0.3); });
    sv::Limiter limiter;
    limiter.prepare (48000.0, -1.0f);
    auto out = tone;
    limiter.process (out.left.data(), out.right.data(), n, 0.0f);
    EXPECT_EQ (limiter.getGain(), 1.0f);
    for (int i = 192; i < n; ++i)
        ASSERT_EQ (out.left[(size_t) i], tone.left[(size_t) (i - 192)]) << i;
}

// The master's reading of the peaks between samples follows a bright tone up to 21 kHz, where the
// short reading falls away: a tone whose crest lies halfway between two samples, read at each phase.
TEST (Limiter, FineTruePeakReadsBrightTonesInFull)
{
    const double pi = 3.14159265358979;
    for (double hz : { 1000.0, 12000.0, 19000.0, 21000.0 })
    {
        float fine = 0.0f, shortRead = 0.0f;
        for (double offset : { 0.25, 0.5, 0.75 })
        {
            std::vector<float> x (64);
            for (size_t k = 0; k < x.size(); ++k)
                x[k] = (float) std::cos (2 * pi * hz / 48000.0 * ((double) k - 31.0 - offset));
            float out = 0.0f;
            sv::truepeak::fine::peaksBetween (x.data() + 31 - sv::truepeak::fine::lag, 1, &out);
            fine = std::max (fine, out);
            sv::truepeak::peaksBetween (x.data() + 31 - sv::truepeak::lag, 1, &out);
            shortRead = std::max (shortRead, out);
        }
        EXPECT_NEAR (20.0f * std::log10 (fine), 0.0f, 0.1f) << hz;
        if (hz > 20000.0)
            EXPECT_LT (20.0f * std::log10 (shortRead), -0.3f) << hz << " Hz: the short reading is the one that falls away";
    }
}
