#include "song/analysis/GrooveMeasure.h"

#include <gtest/gtest.h>

#include <vector>

using namespace sv::song;

namespace
{
// Band flux on a grid of 16 bars of 96 hops (a sixteenth is 6 hops), first downbeat at hop 10.
struct Grid
{
    static constexpr int bars = 16;
    static constexpr double bar = 96.0;
    static constexpr double downbeat = 10.0;
    static constexpr double sixteenth = bar / 16.0;
    static constexpr int hops = (int) (bars * bar + downbeat) + 20;

    std::vector<float> low = std::vector<float> (hops, 0.0f);
    std::vector<float> mid = std::vector<float> (hops, 0.0f);
    std::vector<float> high = std::vector<float> (hops, 0.0f);

    // A hit at every bar's sixteenth k, `late` hops after the grid.
    void hit (std::vector<float>& band, int k, double late, float strength = 10.0f)
    {
        for (int b = 0; b < bars; ++b)
            band[(size_t) (downbeat + b * bar + k * sixteenth + late)] += strength;
    }

    GrooveReading measure() const { return measureGroove ({ low.data(), mid.data(), high.data(), hops }, downbeat, bar, bars); }
};

TEST (MeasureGroove, PatternsFollowTheHits)
{
    Grid g;
    g.hit (g.low, 0, 0);
    g.hit (g.low, 10, 0, 5.0f);
    g.hit (g.mid, 4, 0);
    g.hit (g.mid, 12, 0);
    for (int k = 0; k < 16; k += 2)
        g.hit (g.high, k, 0);
    const auto r = g.measure();
    ASSERT_TRUE (r.patterns.measured);
    EXPECT_FLOAT_EQ (r.patterns.kick[0], 1.0f);
    EXPECT_FLOAT_EQ (r.patterns.kick[10], 0.5f);
    EXPECT_FLOAT_EQ (r.patterns.kick[4], 0.0f);
    EXPECT_FLOAT_EQ (r.patterns.snare[4], 1.0f);
    EXPECT_FLOAT_EQ (r.patterns.snare[12], 1.0f);
    EXPECT_FLOAT_EQ (r.patterns.snare[0], 0.0f);
    for (size_t k = 0; k < 16; ++k)
        EXPECT_FLOAT_EQ (r.patterns.hat[k], k % 2 == 0 ? 1.0f : 0.0f) << k;
}

struct SwingCase
{
    const char* name;
    bool onBeatHats;
    bool kicks;
    double offBeatLate;   // hops, odd sixteenths
    double referenceLate; // hops, on-beat hats and kicks
    float swing16;
};

TEST (MeasureGroove, SwingAgainstTheReferenceOffset)
{
    // A sixteenth is 6 hops: 2 hops late is a third of a sixteenth.
    const SwingCase cases[] = {
        { "straight", true, true, 0.0, 0.0, 0.0f },
        { "a third late", true, true, 2.0, 0.0, 2.0f / 6.0f },
        { "everything late alike", true, true, 2.0, 2.0, 0.0f },
        { "reference from the kick", false, true, 2.0, 1.0, 1.0f / 6.0f },
        { "no reference at all", false, false, 2.0, 1.0, 2.0f / 6.0f },
        { "barely late is cleared", true, true, 0.2, 0.0, 0.0f },
        { "very late is capped", true, true, 2.0, -2.0, 0.6f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Grid g;
        for (int k = 1; k < 16; k += 2)
            g.hit (g.high, k, c.offBeatLate);
        if (c.onBeatHats)
            for (int k = 0; k < 16; k += 4)
                g.hit (g.high, k, c.referenceLate);
        if (c.kicks)
        {
            g.hit (g.low, 0, c.referenceLate);
            g.hit (g.low, 8, c.referenceLate);
        }
        const auto r = g.measure();
        EXPECT_NEAR (r.groove.swing16, c.swing16, 1e-4f);
        EXPECT_TRUE (r.groove.valid);
        EXPECT_EQ (r.groove.humanizeMs, 4.0f);
        EXPECT_EQ (r.groove.amount, 1.0f);
    }
}

TEST (MeasureGroove, LateSnareAndKick)
{
    Grid g;
    for (int k = 0; k < 16; k += 2)
        g.hit (g.high, k, 0);
    g.hit (g.mid, 4, 1.0);
    g.hit (g.mid, 12, 1.0);
    g.hit (g.low, 0, 1.0);
    g.hit (g.low, 8, 1.0);
    const auto r = g.measure();
    EXPECT_NEAR (r.groove.snareLate, 1.0f / 6.0f, 1e-4f);
    EXPECT_NEAR (r.groove.kickLate, 1.0f / 6.0f, 1e-4f);
    EXPECT_EQ (r.groove.swing8, 0.0f);
    // On-beat and eighth hats only: no off-beat sixteenths timed, but 16 bars x 4 eighths are enough.
    EXPECT_TRUE (r.groove.valid);

    // Kick lateness snaps: under 0.1 of a sixteenth reads 0, over 0.2 is capped.
    Grid small;
    for (int k = 0; k < 16; k += 4)
        small.hit (small.high, k, 0);
    small.hit (small.low, 0, 0.5);
    small.hit (small.low, 8, 0.5);
    EXPECT_EQ (small.measure().groove.kickLate, 0.0f);
}

TEST (MeasureGroove, AccentsAndValidity)
{
    Grid g;
    for (int k = 0; k < 16; ++k)
        g.hit (g.high, k, 0, k % 4 == 0 ? 8.0f : 4.0f);
    auto r = g.measure();
    for (size_t k = 0; k < 16; ++k)
        EXPECT_NEAR (r.groove.accent[k], k % 4 == 0 ? 1.0f : 0.5f, 1e-5f) << k;
    EXPECT_TRUE (r.groove.valid);

    // Hats only on the beat: no off-beats timed, the accents of the silent sixteenths stay 1.
    Grid sparse;
    for (int k = 0; k < 16; k += 4)
        sparse.hit (sparse.high, k, 0);
    r = sparse.measure();
    EXPECT_FALSE (r.groove.valid);
    EXPECT_EQ (r.groove.accent[1], 1.0f);
    EXPECT_EQ (r.groove.accent[0], 1.0f);
}

TEST (MeasureGroove, SilenceAndEdgesAreSafe)
{
    Grid g;
    auto r = g.measure();
    EXPECT_TRUE (r.patterns.measured);
    EXPECT_FALSE (r.groove.valid);
    EXPECT_EQ (r.groove, Groove{});

    // A grid running past the last hop and a downbeat at hop 0 read nothing out of range.
    std::vector<float> flux (40, 1.0f);
    r = measureGroove ({ flux.data(), flux.data(), flux.data(), 40 }, 0.0, 32.0, 8);
    EXPECT_TRUE (r.patterns.measured);
    EXPECT_FALSE (measureGroove ({ flux.data(), flux.data(), flux.data(), 0 }, 0.0, 32.0, 8).patterns.measured);
}
} // namespace
