#include "support/AudioFixtures.h"

#include "song/render/ArrangedLoop.h"

#include <gtest/gtest.h>

using namespace sv::song;
using namespace sv::test;

namespace
{
constexpr double rate = 48000.0;
constexpr double barLength = 4 * 60.0 / 97.0 * rate; // fractional on purpose
constexpr int shortFade = 96;                        // 2 ms
constexpr int crossfade = 240;                       // 5 ms

int barStart (int bar)
{
    return (int) std::lround (bar * barLength);
}

/** A four-bar loop whose every sample holds (its bar + 1): shows which loop bar plays where. */
juce::AudioBuffer<float> levelLoop (int bars = 4)
{
    juce::AudioBuffer<float> loop (2, barStart (bars));
    for (int bar = 0; bar < bars; ++bar)
        for (int i = barStart (bar); i < barStart (bar + 1); ++i)
            for (int ch = 0; ch < 2; ++ch)
                loop.setSample (ch, i, (float) (bar + 1));
    return loop;
}

Part plan (std::vector<int> barSrc)
{
    Part p;
    p.kind = PartKind::libraryLoop;
    p.loopBars = 4;
    p.barSrc = std::move (barSrc);
    return p;
}

juce::AudioBuffer<float> renderLoop (const Part& part, const juce::AudioBuffer<float>& loop, int bars = -1)
{
    const int length = barStart (bars < 0 ? (int) part.barSrc.size() + 1 : bars);
    juce::AudioBuffer<float> out (2, length);
    out.clear();
    renderArrangedLoop (part, loop, barLength, out, length, rate);
    return out;
}
} // namespace

TEST (ArrangedLoop, StraightPlanPlaysSeamlesslyAndCrossfadesTheWrap)
{
    juce::AudioBuffer<float> flat (2, barStart (4));
    flat.clear();
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (flat.getWritePointer (ch), 1.0f, flat.getNumSamples());

    const auto out = renderLoop (plan ({ 0, 1, 2, 3, 0, 1, 2, 3 }), flat);
    // a constant loop shows every fade: 2 ms in at the start, nothing but unity until the 2 ms out
    for (int i = 0; i < shortFade; ++i)
        ASSERT_NEAR (out.getSample (0, i), (float) i / shortFade, 1e-5) << i;
    const int end = barStart (8);
    for (int i = shortFade; i < end - shortFade; ++i)
        ASSERT_NEAR (out.getSample (0, i), 1.0f, 1e-4) << i; // the wrap's fade-out and crossfade sum to one
    EXPECT_NEAR (out.getSample (1, end - 1), 1.0f / shortFade, 1e-5);
    EXPECT_EQ (out.getSample (0, end), 0.0f);

    // the wrap really crossfades: just before bar 4 the previous bar fades out under the new source
    const auto levels = renderLoop (plan ({ 0, 1, 2, 3, 0 }), levelLoop());
    const int k = barStart (4);
    EXPECT_NEAR (levels.getSample (0, k - crossfade / 2), 4.0f * 0.5f + 4.0f * 0.5f, 0.05f); // loop's last bar both sides
    EXPECT_NEAR (levels.getSample (0, k + 10), 1.0f, 1e-5);
}

TEST (ArrangedLoop, PlanPicksBarsAndSilentBarsFadeTheirNeighbours)
{
    const auto out = renderLoop (plan ({ 2, -1, 3, 0 }), levelLoop());
    EXPECT_FLOAT_EQ (out.getSample (0, barStart (0) + 1000), 3.0f);
    EXPECT_EQ (out.getSample (0, barStart (1) + 1000), 0.0f);
    EXPECT_FLOAT_EQ (out.getSample (0, barStart (2) + 1000), 4.0f);
    EXPECT_FLOAT_EQ (out.getSample (0, barStart (3) + 1000), 1.0f);
    // bar 0 ends with a 2 ms fade (next is silent); bar 2 starts with a 2 ms fade-in
    EXPECT_NEAR (out.getSample (0, barStart (1) - 1), 3.0f / shortFade, 1e-5);
    EXPECT_NEAR (out.getSample (0, barStart (2) + shortFade / 2), 4.0f * 0.5f, 1e-5);
}

TEST (ArrangedLoop, ChopStutterGapAndSwell)
{
    // a ramp loop: every sample says where it came from
    const int loopLength = barStart (4);
    juce::AudioBuffer<float> ramp (2, loopLength);
    for (int i = 0; i < loopLength; ++i)
        for (int ch = 0; ch < 2; ++ch)
            ramp.setSample (ch, i, (float) i / loopLength);

    auto p = plan ({ 0, 0, 0, 0, 0, 2, 1, -1 });
    p.chop = { 5 };
    p.stutter = { 6 };
    p.gap = { 2 };
    p.swell = { 7 };
    const auto out = renderLoop (p, ramp, 9);

    // chop: song bar 5 of source bar 2 takes row (2 + 35) mod 4 = 1, whose slice 3 repeats slice 2
    {
        const int k = barStart (5), n = barStart (6) - k, slice = n / 8;
        const double i0 = std::lround (2 * barLength);
        const int j = slice / 2;
        EXPECT_NEAR (out.getSample (0, k + 3 * slice + j), (i0 + 2 * slice + j) / loopLength, 1e-6);
        EXPECT_NEAR (out.getSample (0, k + 5 * slice + j), (i0 + 4 * slice + j) / loopLength, 1e-6);
    }
    // stutter: the last quarter of bar 6 repeats the sixteenth at its start
    {
        const int k = barStart (6), n = barStart (7) - k, quarter = n / 4, r = n / 16;
        const double i0 = std::lround (1 * barLength);
        const int j = r - shortFade - 10; // before the repeat's fade
        EXPECT_NEAR (out.getSample (0, k + 3 * quarter + 2 * r + j), (i0 + 3 * quarter + j) / loopLength * 0.86, 1e-6);
        EXPECT_NEAR (out.getSample (0, k + 3 * quarter + 0 * r + 5), (i0 + 3 * quarter + 5) / loopLength * 0.6, 1e-6);
    }
    // gap: bar 2's last quarter is exact silence; bar 3 fades in over 2 ms instead of crossfading
    {
        const int k = barStart (2), n = barStart (3) - k;
        for (int i = k + n - n / 4; i < barStart (3); ++i)
            ASSERT_EQ (out.getSample (0, i), 0.0f);
        EXPECT_EQ (out.getSample (0, barStart (3)), 0.0f);
    }
    // swell: bar 7 plays the loop's first bar backwards, rising cubically
    {
        const int k = barStart (7), n = barStart (8) - k;
        const int i = n / 2;
        EXPECT_NEAR (out.getSample (0, k + i), (double) (n - 1 - i) / loopLength * std::pow (0.5, 3.0), 1e-5);
    }
    EXPECT_TRUE (allFinite (out));
}

TEST (ArrangedLoop, FilterSweepsOnlyWhereThePlanSays)
{
    const int loopLength = barStart (4);
    const auto tone = sine (6000.0, rate, loopLength);
    auto p = plan ({ 0, 1, 2, 3, 0, 1, 2, 3 });

    p.barFilter = { { 4, 0.5f } }; // 1.8 kHz for the whole bar
    auto out = renderLoop (p, tone);
    const int k4 = barStart (4), k5 = barStart (5);
    EXPECT_LT (rms (out, 0, k4 + 4000, k5 - 4000), 0.04); // about -21 dB at 6 kHz
    EXPECT_NEAR (rms (out, 0, k5 + 4000, barStart (6) - 4000), 0.5 / std::sqrt (2.0), 0.01);
    EXPECT_NEAR (rms (out, 1, barStart (3) + 4000, k4 - 4000), 0.5 / std::sqrt (2.0), 0.01);

    p.barFilter = { { 4, 0.0f }, { 5, 1.0f } }; // a sweep opening across bar 4
    out = renderLoop (p, tone);
    const int n = k5 - k4;
    EXPECT_LT (rms (out, 0, k4 + 1000, k4 + n / 4), 0.01);
    EXPECT_GT (rms (out, 0, k5 - 3000, k5), 0.2);
}

TEST (ArrangedLoop, NothingPastTheOutputLength)
{
    const auto loop = levelLoop();
    const auto p = plan ({ 0, 1, 2, 3, 0, 1, 2, 3 });
    juce::AudioBuffer<float> out (2, barStart (8));
    out.clear();
    const int limit = barStart (2) + 500;
    renderArrangedLoop (p, loop, barLength, out, limit, rate);
    for (int i = limit; i < out.getNumSamples(); ++i)
        ASSERT_EQ (out.getSample (0, i), 0.0f);
    EXPECT_GT (out.getSample (0, limit - 200), 0.0f);

    // an empty loop plays silence and a mono output takes the left channel only
    juce::AudioBuffer<float> mono (1, barStart (3));
    mono.clear();
    renderArrangedLoop (p, juce::AudioBuffer<float>(), barLength, mono, mono.getNumSamples(), rate);
    EXPECT_EQ (mono.getMagnitude (0, 0, mono.getNumSamples()), 0.0f);
}
