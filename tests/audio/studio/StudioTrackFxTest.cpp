#include "audio/studio/StudioTrackFx.h"
#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using sv::studio::TrackFx;
constexpr double rate = 48000.0;

/** Level in dB of a steady sine through the stage (left channel), after it settles. */
double sineGainDb (float tone, float warmth, float nostalgia, double hz, float level = 0.1f)
{
    TrackFx fx;
    fx.prepare (rate);
    fx.beginBlock (tone, warmth, nostalgia, 0.0f);
    const int length = 24000;
    double in = 0.0, out = 0.0;
    for (int i = 0; i < length; ++i)
    {
        float l = level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate), r = l;
        const float x = l;
        fx.process (l, r);
        if (i >= length / 2)
        {
            in += x * x;
            out += l * l;
        }
    }
    return 10.0 * std::log10 (out / in);
}

TEST (StudioTrackFx, ToneKnobPlacesItsCorner)
{
    struct Case
    {
        float tone;
        double cornerHz;
        bool lowPass;
    };
    // At the corner a section with damping 1/0.7 is 3.1 dB down; an octave beyond it is far lower.
    for (const auto c : { Case{ -1.0f, 270.0, true }, Case{ 1.0f, 1200.0, false }, Case{ -0.5f, 2204.0, true } })
    {
        EXPECT_NEAR (sineGainDb (c.tone, 0, 0, c.cornerHz), 20.0 * std::log10 (0.7), 0.3) << c.tone;
        const double beyond = c.lowPass ? c.cornerHz * 4.0 : c.cornerHz / 4.0;
        EXPECT_LT (sineGainDb (c.tone, 0, 0, beyond), -18.0) << c.tone;
    }

    TrackFx untouched;
    untouched.prepare (rate);
    untouched.beginBlock (0.005f, 0.0f, 0.0f, 0.0f);
    for (float x : { 0.3f, -0.9f, 0.01f })
    {
        float l = x, r = -x;
        untouched.process (l, r);
        EXPECT_EQ (l, x);
        EXPECT_EQ (r, -x);
    }
}

TEST (StudioTrackFx, WarmthSaturatesLoudSignalsOnly)
{
    EXPECT_NEAR (sineGainDb (0, 1.0f, 0, 200.0, 0.01f), 0.0, 0.2);
    EXPECT_LT (sineGainDb (0, 1.0f, 0, 200.0, 1.0f), -2.0);
    EXPECT_LT (sineGainDb (0, 1.0f, 0, 12000.0, 0.01f), -10.0) << "a 6 kHz high cut";
}

TEST (StudioTrackFx, NostalgiaCutsLowsAndNarrowsTheImage)
{
    EXPECT_LT (sineGainDb (0, 0, 1.0f, 70.0, 0.01f), -10.0);
    TrackFx fx;
    fx.prepare (rate);
    fx.beginBlock (0.0f, 0.0f, 1.0f, 0.0f);
    double side = 0.0, inSide = 0.0;
    for (int i = 0; i < 24000; ++i)
    {
        const float x = 0.05f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 800.0 * i / rate);
        float l = x, r = -x; // all side
        fx.process (l, r);
        if (i > 12000)
        {
            side += 0.25 * (l - r) * (l - r);
            inSide += x * x;
        }
    }
    EXPECT_NEAR (std::sqrt (side / inSide), 0.4, 0.1);
}

TEST (StudioTrackFx, ChorusWidensAMonoSignal)
{
    TrackFx fx;
    fx.prepare (rate);
    fx.beginBlock (0.0f, 0.0f, 0.0f, 1.0f);
    double difference = 0.0;
    for (int i = 0; i < 48000; ++i)
    {
        const float x = 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 500.0 * i / rate);
        float l = x, r = x;
        fx.process (l, r);
        ASSERT_TRUE (std::isfinite (l) && std::isfinite (r));
        if (i < 500)
            EXPECT_NEAR (l, 0.65f * x, 1e-6f) << "only the dry part before the lines fill";
        difference += std::abs (l - r);
    }
    EXPECT_GT (difference / 48000.0, 0.01);
}

TEST (StudioTrackFx, CoefficientsMoveOnlyPastTheirThreshold)
{
    TrackFx fx;
    fx.prepare (rate);
    fx.beginBlock (0.0f, 0.3f, 0.0f, 0.0f);
    const float before = fx.lowPass[0].a1;
    fx.beginBlock (0.0f, 0.301f, 0.0f, 0.0f);
    EXPECT_EQ (fx.lowPass[0].a1, before);
    EXPECT_EQ (fx.lastWarmth, 0.3f);
    fx.beginBlock (0.0f, 0.303f, 0.0f, 0.0f);
    EXPECT_NE (fx.lowPass[0].a1, before);
    EXPECT_EQ (fx.lastWarmth, 0.303f);
}

TEST (StudioTrackFx, SilenceStaysSilentAndEverythingStaysFinite)
{
    TrackFx fx;
    fx.prepare (rate);
    fx.beginBlock (-0.7f, 1.0f, 1.0f, 1.0f);
    for (int i = 0; i < 48000; ++i)
    {
        float l = 0.0f, r = 0.0f;
        fx.process (l, r);
        ASSERT_EQ (l, 0.0f);
        ASSERT_EQ (r, 0.0f);
    }
    juce::Random random (3);
    for (int i = 0; i < 48000; ++i)
    {
        float l = 4.0f * (random.nextFloat() - 0.5f), r = 4.0f * (random.nextFloat() - 0.5f);
        fx.process (l, r);
        ASSERT_TRUE (std::isfinite (l) && std::isfinite (r));
        ASSERT_LE (std::abs (l), 4.0f);
    }
}
} // namespace

namespace
{
TEST (StudioTrackFx, ChorusDelaysMoveSmoothlyThroughTheirPhaseWraps)
{
    TrackFx fx;
    fx.prepare (rate);
    const int blocks = 4 * 48000 / 512; // past the oscillators' first wraps (1.43 s and 1.26 s)
    float previousRight = 0.0f, worstStep = 0.0f;
    int i = 0;
    for (int b = 0; b < blocks; ++b)
    {
        fx.beginBlock (0.0f, 0.0f, 0.0f, 1.0f);
        for (int j = 0; j < 512; ++j, ++i)
        {
            float l = 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 200.0 * i / rate), r = l;
            fx.process (l, r);
            if (i > 2000)
                worstStep = std::max (worstStep, std::abs (r - previousRight));
            previousRight = r;
        }
    }
    // A steady 200 Hz sine moves at most 0.3 x 2 pi x 200 / 48000 per sample, dry plus wet.
    EXPECT_LT (worstStep, 1.5f * 0.3f * 6.2832f * 200.0f / 48000.0f * 1.4f);
}

TEST (StudioTrackFx, SaturationFollowsTanh)
{
    TrackFx fx;
    fx.prepare (rate);
    fx.beginBlock (0.0f, 1.0f, 0.0f, 0.0f);
    // A constant input settles through the low-pass to tanh (drive x) / drive.
    float l = 0.0f, r = 0.0f;
    for (int i = 0; i < 4800; ++i)
    {
        l = 0.8f;
        r = -0.05f;
        fx.process (l, r);
    }
    EXPECT_NEAR (l, std::tanh (3.2f * 0.8f) / 3.2f, 1e-5f);
    EXPECT_NEAR (r, std::tanh (3.2f * -0.05f) / 3.2f, 1e-6f);
}
} // namespace

namespace
{
/** Runs the same noise through one track's effects sample by sample and block by block (blocks of
    1 + (b x stride) % most samples, so the oscillators, lines and filters carry their state across
    block edges) and expects the same samples. */
void expectBlockPathEqualsSamplePath (double sampleRate, const float (&s)[4], int blocks, int stride, int most, int seed)
{
    TrackFx bySample, byBlock;
    bySample.prepare (sampleRate);
    byBlock.prepare (sampleRate);
    juce::Random random (seed);
    for (int b = 0; b < blocks; ++b)
    {
        const int n = 1 + (b * stride) % most;
        std::vector<float> l ((size_t) n), r ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            l[(size_t) i] = 1.6f * (random.nextFloat() - 0.5f);
            r[(size_t) i] = 1.6f * (random.nextFloat() - 0.5f);
        }
        auto bl = l, br = r;
        bySample.beginBlock (s[0], s[1], s[2], s[3]);
        byBlock.beginBlock (s[0], s[1], s[2], s[3]);
        for (int i = 0; i < n; ++i)
            bySample.process (l[(size_t) i], r[(size_t) i]);
        byBlock.processBlock (bl.data(), br.data(), n);
        ASSERT_EQ (bl, l) << sampleRate << " Hz, " << s[0] << " " << s[1] << " " << s[2] << " " << s[3] << ", block " << b;
        ASSERT_EQ (br, r) << sampleRate << " Hz, " << s[0] << " " << s[1] << " " << s[2] << " " << s[3] << ", block " << b;
    }
}

TEST (StudioTrackFx, BlockPathEqualsTheSamplePathForEveryStage)
{
    // tone both ways, each colour stage alone and everything at once
    const float settings[][4] = { { -0.4f, 0.0f, 0.0f, 0.0f }, { 0.5f, 0.0f, 0.0f, 0.0f }, { 0.0f, 0.8f, 0.0f, 0.0f },
                                  { 0.0f, 0.0f, 0.7f, 0.0f },  { 0.0f, 0.0f, 0.0f, 0.9f }, { 0.3f, 0.5f, 0.5f, 0.5f } };
    for (const auto& s : settings)
        expectBlockPathEqualsSamplePath (rate, s, 40, 97, 700, 11);
}

TEST (StudioTrackFx, BlockPathEqualsTheSamplePathAtEveryRate)
{
    // The block path reads the wobble lines a chunk at a time; at low rates the wobble's shortest
    // delay is only a few dozen samples, so the chunk must shrink with it. Tone both ways with the
    // wobble, and everything at once, at the lowest and highest rates a host may ask for.
    const float settings[][4] = { { -0.4f, 0.2f, 0.6f, 0.0f }, { 0.5f, 0.0f, 0.8f, 0.0f }, { -0.2f, 0.5f, 0.5f, 0.5f } };
    for (double sampleRate : { 8000.0, 11025.0, 22050.0, 44100.0, 192000.0 })
        for (const auto& s : settings)
            expectBlockPathEqualsSamplePath (sampleRate, s, 12, 211, 900, 12);
}
} // namespace
