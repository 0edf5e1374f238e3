// The meter's ballistics on an injected clock, its dB scale, and the bar's segments drawn into images.

#include "LookTestSupport.h"

#include "ui/widgets/MeterBar.h"

#include <cmath>
#include <limits>

namespace
{
using sv::ui::MeterBallistics;

TEST (MeterBallistics, LevelFallsByAFifthAndThePeakHoldsForOnePointTwoSeconds)
{
    const struct
    {
        float v;
        juce::uint32 now;
        float level, peak;
        juce::uint32 holdUntil;
    } ticks[] = {
        { 0.5f, 1000, 0.5f, 0.5f, 2200 },   // a first input sets both
        { 0.1f, 1033, 0.4f, 0.5f, 2200 },   // the level falls 20%, the peak holds
        { 0.1f, 2200, 0.32f, 0.5f, 2200 },  // still held at the last moment
        { 0.1f, 2201, 0.256f, 0.1f, 3401 }, // past the hold: the peak jumps to the input
        { 0.9f, 2300, 0.9f, 0.9f, 3500 },   // a higher input takes over at once
        { 0.9f, 2400, 0.9f, 0.9f, 3600 },   // an equal input renews the hold
        { 0.0f, 2500, 0.72f, 0.9f, 3600 },
    };
    MeterBallistics m;
    for (const auto& t : ticks)
    {
        m.tick (t.v, t.now);
        EXPECT_NEAR (m.level, t.level, 1e-6f) << t.now;
        EXPECT_FLOAT_EQ (m.peak, t.peak) << t.now;
        EXPECT_EQ (m.holdUntil, t.holdUntil) << t.now;
    }

    // The counter wraps after 49 days; a hold set just before the wrap still ends 1.2 s later.
    MeterBallistics wrapped;
    wrapped.tick (0.8f, 0xFFFFFF00u);
    wrapped.tick (0.1f, 0x100u);
    EXPECT_FLOAT_EQ (wrapped.peak, 0.8f);
    wrapped.tick (0.1f, 0xFFFFFF00u + 1201u);
    EXPECT_FLOAT_EQ (wrapped.peak, 0.1f);
}

TEST (MeterBar, FractionIsMinusSixtyToPlusSixDecibels)
{
    const struct
    {
        float v, fraction;
    } cases[] = {
        { 0.0f, 0.0f },
        { -0.5f, 0.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { 0.0001f, 0.0f },          // below -60 dB
        { 0.001f, 0.0f },           // -60 dB
        { 0.5f, 53.9794f / 66.0f }, // -6.02 dB
        { 1.0f, 60.0f / 66.0f },    // 0 dB
        { 2.0f, 1.0f },             // +6.02 dB
        { 100.0f, 1.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (sv::ui::meterFraction (c.v), c.fraction, 1e-4f) << c.v;
}

TEST (MeterBar, SegmentsAndPeakLineAtTheirHeights)
{
    // A 66 px bar: one pixel per dB from -60 (bottom) to +6 (top).
    const juce::Colour background (0xFF141416), green (0xFF3EE05A), yellow (0xFFE8D23A), red (0xFFFF4A3D), peakLine (0xFFD8F5DC);
    const auto rowsOf = [] (float level, float peak)
    {
        MeterBallistics m;
        m.level = level;
        m.peak = peak;
        return svtest::draw (4, 66, [&] (juce::Graphics& g) { sv::ui::drawMeterBar (g, { 0.0f, 0.0f, 4.0f, 66.0f }, m); });
    };
    const struct
    {
        float level, peak;
        int row;
        juce::Colour colour;
    } cases[] = {
        { 0.0f, 0.0f, 65, background }, // nothing to show: background only
        { 0.0f, 0.0f, 0, background },    { -1.0f, 0.0f, 65, background },
        { 1.0f, 0.0f, 65, green },                                       // 0 dB: green to 54/66 ...
        { 1.0f, 0.0f, 12, green },        { 1.0f, 0.0f, 11, yellow },    // ... yellow to 60/66 ...
        { 1.0f, 0.0f, 6, yellow },        { 1.0f, 0.0f, 5, background }, // ... and nothing above
        { 2.0f, 0.0f, 5, red },                                          // +6 dB fills the bar with a red top
        { 2.0f, 0.0f, 0, red },           { 2.0f, 0.0f, 30, green },
        { 0.0f, 1.0f, 5, red },                                               // a full-scale peak line is red, 1 px above its height
        { 0.0f, 1.0f, 4, background },    { 0.0f, 0.5011872f, 11, peakLine }, // below full scale it is pale (-6 dB: top at row 11)
        { 0.0f, 0.001f, 65, background },                                     // no line at or below 0.001
    };
    for (const auto& c : cases)
    {
        const auto drawing = rowsOf (c.level, c.peak);
        for (int x = 0; x < 4; ++x)
            EXPECT_TRUE (svtest::near (drawing.at (x, c.row), c.colour))
                << "level " << c.level << " peak " << c.peak << " row " << c.row << " x " << x << ": "
                << drawing.at (x, c.row).toDisplayString (true);
    }

    // A peak of 0.001 draws nothing anywhere.
    const auto quiet = rowsOf (0.0f, 0.001f);
    for (int y = 0; y < 66; ++y)
        EXPECT_EQ (quiet.at (1, y), background) << y;
}
} // namespace
