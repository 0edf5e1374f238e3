/*
 * Keeps the fixed effect table and computes the browser's geometry, drag threshold and pick target
 * from it and the arguments alone. itemRect is the base: entryAt tests a point against its
 * rectangles, tipAt goes through entryAt, and mixHeadingY hangs the heading above the first group
 * 1 entry. An effect's position in the table is therefore also its row.
 */
#include "ui/pages/effects/EffectsRules.h"

namespace sv::fx
{
namespace
{
    constexpr float left = 10.0f, top = 44.0f, pitch = 34.0f, height = 30.0f;
    constexpr float mixGap = 30.0f; // room for the mix effects' heading
} // namespace

const std::vector<Kind>& kinds()
{
    static const std::vector<Kind> list{
        { "eq", "EQ", "Cut the rumble, lift the presence and the air", 0 },
        { "comp", "Compressor", "Evens it out: quiet parts up, loud parts held", 0 },
        { "sat", "Saturator", "Warm drive to grit, dark to bright", 0 },
        { "deess", "De-esser", "Tames sharp S and T sounds", 0 },
        { "width", "Width", "A soft double out to the sides; the lows stay centred", 0 },
        { "delay", "Delay", "Echoes in time with the song, ping-pong", 0 },
        { "reverb", "Reverb", "A room to a hall, after a short gap", 0 },
        { "limit", "Limiter", "Louder, and never over the ceiling: it catches every peak before it clips (the last effect)", 0 },
        { "warmth", "Warmth", "A softer top and gentle tape saturation", 1 },
        { "tape", "Tape", "Wobble, a worn band and a narrower picture: nostalgia", 1 },
        { "chorus", "Chorus", "Two moving copies, one each side: width and shimmer", 1 },
        { "filter", "Filter", "Darker (left) or thinner (right)", 1 },
        { "room", "Room", "A send to the song's shared room (reverb)", 1 },
        { "echo", "Echo", "A send to the song's tempo delay", 1 },
    };
    return list;
}

juce::Rectangle<float> itemRect (int i, float width)
{
    const auto& list = kinds();
    // The extra 30 px are added per entry, so group 1 must stay together at the end of the table.
    // Entry 7 sits at 44 + 238 = 282 and entry 8 at 44 + 272 + 30 = 346, which puts the heading at
    // 326.
    const bool mix = i >= 0 && i < (int) list.size() && list[(size_t) i].group == 1;
    return { left, top + pitch * (float) i + (mix ? mixGap : 0.0f), width - 2.0f * left, height };
}

int entryAt (juce::Point<float> point, float width)
{
    for (int i = 0; i < (int) kinds().size(); ++i)
        if (itemRect (i, width).contains (point))
            return i;
    return -1;
}

float mixHeadingY (float width)
{
    const auto& list = kinds();
    for (int i = 0; i < (int) list.size(); ++i)
        if (list[(size_t) i].group == 1)
            return itemRect (i, width).getY() - 20.0f;
    return 0.0f;
}

juce::String tipAt (juce::Point<float> point, float width)
{
    const int i = entryAt (point, width);
    return i >= 0 ? juce::String (kinds()[(size_t) i].tip) : juce::String();
}

bool startsDrag (float distance)
{
    // 4.6 px rounds to 5 and starts a drag; 4.4 px does not.
    return juce::roundToInt (distance) >= dragStartDistance;
}

int pickTarget (bool masterInRack, int openTrack, int songTracks)
{
    if (masterInRack)
        return masterTrack;
    // With 3 tracks the open track may be 0 to 2; 3 gives -1.
    return openTrack >= 0 && openTrack < songTracks ? openTrack : -1;
}
} // namespace sv::fx
