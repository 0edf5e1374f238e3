/*
 * Turns linear audio levels into a falling bar and a held peak line. The owner calls tick to move
 * the state on; painting only reads it, so a repaint without a tick shows the same meter. Bar and
 * line both pass through meterFraction and therefore share one scale. The fall counts calls while
 * the hold counts milliseconds, so a change of tick rate alters only the fall.
 */
#include "ui/widgets/MeterBar.h"

#include <algorithm>
#include <cmath>

namespace sv::ui
{
namespace
{
    constexpr juce::uint32 peakHoldMs = 1200;
    constexpr float greenTop = 0.8181818f;  // 54/66 of the height: -6 dB
    constexpr float yellowTop = 0.9090909f; // 60/66: 0 dB
} // namespace

void MeterBallistics::tick (float v, juce::uint32 nowMs)
{
    // From 1.0 with silent input the level goes 0.8, 0.64, 0.512, about 1.9 dB per call.
    level = std::max (level * 0.8f, v);
    // the counter wraps after 49 days: compare by the signed distance
    if (v >= peak || (juce::int32) (nowMs - holdUntil) > 0)
    {
        // On expiry the peak drops to the present input, not to the falling level, so the line may
        // land below the bar's top.
        peak = v;
        holdUntil = nowMs + peakHoldMs;
    }
}

void MeterBallistics::tick (float v)
{
    tick (v, juce::Time::getMillisecondCounter());
}

float meterFraction (float v)
{
    if (!(v > 0.0f)) // zero, negative or NaN
        return 0.0f;
    // 0.5 is about -6.02 dB and gives 53.98 / 66 = 0.818, the top of the green.
    const auto db = std::max (20.0f * std::log10 (v), -60.0f);
    return std::clamp ((db + 60.0f) / 66.0f, 0.0f, 1.0f);
}

void drawMeterBar (juce::Graphics& g, juce::Rectangle<float> r, const MeterBallistics& m)
{
    const auto h = r.getHeight();
    const auto bottom = r.getBottom();
    g.setColour (juce::Colour (0xFF141416));
    g.fillRect (r);

    const auto segment = [&] (float from, float to, juce::uint32 argb)
    {
        g.setColour (juce::Colour (argb));
        g.fillRect (juce::Rectangle<float> (r.getX(), bottom - to, r.getWidth(), to - from));
    };
    const auto l = meterFraction (m.level) * h;
    // Each band's top is cut at the level: at -3 dB in a height of 66, green ends at 54, yellow
    // fills 54 to 57 and red, also ending at 57, is skipped.
    const auto green = std::min (l, greenTop * h);
    const auto yellow = std::min (l, yellowTop * h);
    const auto red = std::min (l, h);
    if (green > 0.0f)
        segment (0.0f, green, 0xFF3EE05A);
    if (yellow > green)
        segment (green, yellow, 0xFFE8D23A);
    if (red > yellow)
        segment (yellow, red, 0xFFFF4A3D);

    if (m.peak > 0.001f)
    {
        g.setColour (m.peak >= 1.0f ? juce::Colour (0xFFFF4A3D) : juce::Colour (0xFFD8F5DC));
        g.fillRect (juce::Rectangle<float> (r.getX(), bottom - meterFraction (m.peak) * h - 1.0f, r.getWidth(), 1.5f));
    }
}
void MeterPair::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // A width of 21 gives two bars of 10 around the gap.
    const auto half = (w - 1.0f) * 0.5f;
    drawMeterBar (g, { 0.0f, 0.0f, std::max (half, 0.0f), h }, left);
    drawMeterBar (g, { half + 1.0f, 0.0f, std::max (w - (half + 1.0f), 0.0f), h }, right);
}
} // namespace sv::ui
