/*
 * Computes where the rack's parts lie, what a press lands on, and how stored values turn into knob
 * positions, texts and back. The boxes from layoutDevices go to contentRight, whose result passes
 * through largestScroll and scrollBar to the functions that return a new scroll; the hit tests
 * read those same boxes. Stored values become positions through safePosition, while gainAt, panAt
 * and mixField clamp on the way back. Nothing is remembered between calls: the scroll, the chain
 * and the mix come in as arguments and new values go out as results.
 */
#include "ui/pages/effects/RackRules.h"

#include "song/model/ChainKnobs.h"

#include <algorithm>
#include <cmath>

namespace sv::fx
{
namespace
{
    constexpr float deviceTop = 46.0f, knobSize = 46.0f;
    constexpr float minDeviceWidth = 132.0f, deviceMargin = 24.0f;
    constexpr float maxDeviceHeight = 150.0f;
    constexpr float wheelPixels = 320.0f;
    constexpr float sendFloor = 0.002f;      // above the 0.001 under which a mix effect counts as off
    constexpr float panSnap = 0.02f + 1e-6f; // 0.48 and 0.52 as floats included

    // Picks the knobs whose text reads dark, neutral or bright instead of an amount. The numbers
    // are indexes into knobNames, so reordering the captions there means changing them here too.
    bool isToneKnob (const juce::String& id, int knob)
    {
        return (knob == 1 && id == "sat") || (knob == 3 && (id == "delay" || id == "reverb")) || (knob == 0 && id == "filter");
    }

    // One decimal, without a "-0.0".
    juce::String oneDecimal (float value)
    {
        // A value of -0.04 rounds to -0.0, which compares equal to 0 and is replaced by a plain
        // 0.0.
        const float rounded = std::round (value * 10.0f) / 10.0f;
        return juce::String (rounded == 0.0f ? 0.0f : rounded, 1);
    }

    juce::String whole (float value)
    {
        return juce::String (juce::roundToInt (value));
    }
} // namespace

// The number of captions also decides how many knobs a device gets and how wide it is. Their order
// is the knob index that knobText and the chain's get and set calls receive. An unknown id gets
// one knob.
juce::StringArray knobNames (const juce::String& id)
{
    if (id == "eq")
        return { "LOW CUT", "MUD", "PRESENCE", "AIR" };
    if (id == "comp")
        return { "AMOUNT", "SPEED" };
    if (id == "sat")
        return { "DRIVE", "TONE", "MIX" };
    if (id == "deess")
        return { "AMOUNT", "WHERE" };
    if (id == "width")
        return { "WIDTH", "FOCUS" };
    if (id == "delay")
        return { "MIX", "FEEDBACK", "NOTE", "TONE" };
    if (id == "reverb")
        return { "MIX", "SIZE", "PRE-DELAY", "TONE" };
    if (id == "limit")
        return { "GAIN", "CEILING", "RELEASE" };
    return { "AMOUNT" };
}

// Walks the ids from left to right, moving x on by each device's width and the gap. For "eq", four
// knobs give 58 x 4 + 24 = 256 px, with the first knob 18 px in and the last one ending 18 px
// before the right edge.
std::vector<RackDevice> layoutDevices (const juce::StringArray& ids, float scrollX, float height)
{
    std::vector<RackDevice> devices;
    devices.reserve ((size_t) ids.size());
    const float h = std::min (maxDeviceHeight, height);
    float x = devicesLeft - scrollX;
    for (const auto& id : ids)
    {
        const auto names = knobNames (id);
        const int n = names.size();
        const float w = std::max (knobPitch * (float) n + deviceMargin, minDeviceWidth);
        RackDevice d;
        d.id = id;
        d.box = { x, 0.0f, w, h };
        d.powerArea = { x + 10.0f, 10.0f, 16.0f, 16.0f };
        d.removeArea = { x + w - 24.0f, 10.0f, 14.0f, 14.0f };
        d.moreArea = { x + w - 70.0f, 10.0f, 40.0f, 14.0f };
        // The row of 58 px cells is centred in the card, and the extra 6 px centres a 46 px knob
        // in its cell. A single knob in a 132 px card starts at 6 + 37 = 43, so its middle is at
        // 66.
        const float first = x + 6.0f + (w - knobPitch * (float) n) / 2.0f;
        for (int i = 0; i < n; ++i)
            d.knobs.push_back ({ names[i], i, { first + knobPitch * (float) i, deviceTop, knobSize, knobSize } });
        devices.push_back (std::move (d));
        x += w + deviceGap;
    }
    return devices;
}

float contentRight (const std::vector<RackDevice>& devices, float scrollX, bool dropHover)
{
    if (devices.empty())
        return 0.0f;
    // The boxes were shifted left by scrollX, so adding it back gives an end that stays put while
    // scrolling. This holds only when scrollX is the value the boxes were laid out with.
    return devices.back().box.getRight() + scrollX + (dropHover ? dropSlotWidth + deviceGap : 0.0f);
}

float largestScroll (float right, float width)
{
    return std::max (0.0f, right + 10.0f - width);
}

std::optional<ScrollBar> scrollBar (float right, float scrollX, float width, float height)
{
    const float largest = largestScroll (right, width);
    // Written as a negated comparison so that a NaN size also ends here without a bar.
    if (!(right + 10.0f - width > 1.0f))
        return std::nullopt;
    ScrollBar bar;
    bar.length = width - devicesLeft;
    // For content ending at 890 in a width of 700, largest is 200, length 400 and total 600. The
    // thumb is then 400 / 600 x 400 = 266.7 px long, and at scroll 200 it starts at 433.3 and ends
    // exactly at 700.
    bar.total = bar.length + largest;
    bar.y = std::min (maxDeviceHeight, height) + 6.0f;
    bar.largest = largest;
    // A rack narrower than its strip has a bar of no length, its thumb pinned at its start.
    const bool hasLength = bar.length > 0.0f && bar.total > 0.0f;
    bar.thumbX = hasLength ? scrollX / bar.total * bar.length + devicesLeft : devicesLeft;
    bar.thumbLength = hasLength ? bar.length / bar.total * bar.length : 0.0f;
    return bar;
}

bool hitsScrollBar (const ScrollBar& bar, juce::Point<float> p, float width)
{
    // The bar is only 6 px high, so the target reaches 8 px above and below it.
    return p.x >= 296.0f && p.x <= width + 4.0f && p.y >= bar.y - 8.0f && p.y <= bar.y + 14.0f;
}

float scrollAfterPress (const ScrollBar& bar, float scrollX, float x)
{
    if (x >= bar.thumbX && x <= bar.thumbX + bar.thumbLength)
        return scrollX;
    if (bar.length <= 0.0f)
        return scrollX;
    // Turns the bar's pixels back into scroll. With length 400, total 600 and a thumb of 266.7, a
    // press at 500 gives (500 - 300 - 133.3) x 1.5 = 100, which puts the thumb's middle at 500.
    return std::clamp ((x - devicesLeft - bar.thumbLength / 2.0f) * bar.total / bar.length, 0.0f, bar.largest);
}

float scrollAfterDrag (const ScrollBar& bar, float scrollStart, int dx)
{
    if (bar.length <= 0.0f)
        return scrollStart;
    // Works from the scroll at the start of the drag and the whole distance since, so rounding
    // does not add up over many moves. With length 400 and total 600, dragging 40 px scrolls 60
    // px.
    return std::clamp (scrollStart + (float) dx * bar.total / std::max (bar.length, 1.0f), 0.0f, bar.largest);
}

// A positive delta lowers the scroll: -0.25 moves the devices on by 80 px. The limit must not be
// negative, or the clamp's bounds would cross; largestScroll ensures that.
float scrollAfterWheel (float scrollX, float deltaX, float deltaY, float largest)
{
    const float delta = std::abs (deltaX) > std::abs (deltaY) ? deltaX : deltaY;
    return std::clamp (scrollX - wheelPixels * delta, 0.0f, largest);
}

StripPart stripPartAt (juce::Point<float> p, bool master)
{
    if (bypassArea.contains (p))
        return StripPart::bypass;
    if (!master && dragModeArea.contains (p))
        return StripPart::dragMode;
    // Volume reaches x 86 and pan starts at 84, so testing volume first decides the 2 px they
    // share.
    if (volumeArea.contains (p))
        return StripPart::volume;
    if (panArea.contains (p))
        return StripPart::pan;
    if (handleArea.contains (p))
        return StripPart::handle;
    return StripPart::none;
}

DeviceHit deviceHitAt (const RackDevice& d, juce::Point<float> p, bool withMore)
{
    if (d.removeArea.expanded (4.0f).contains (p) || d.powerArea.expanded (4.0f).contains (p))
        return { DeviceHit::remove };
    if (withMore && d.moreArea.contains (p))
        return { DeviceHit::more };
    const int knob = knobAt (d, p);
    return knob >= 0 ? DeviceHit{ DeviceHit::knob, knob } : DeviceHit{};
}

// Grown by 8 px, a 46 px knob covers 62 px of a 58 px pitch, so neighbours overlap by 4 px. The
// first match wins, which is the left one.
int knobAt (const RackDevice& d, juce::Point<float> p)
{
    for (const auto& knob : d.knobs)
        if (knob.area.expanded (8.0f).contains (p))
            return knob.index;
    return -1;
}

float knobAfterDrag (float start, int dy)
{
    // Upward drags have a negative dy, and the negative divisor turns them into a rise: -40 adds
    // 0.25.
    return start + (float) dy / -knobTravel;
}

float volumePosition (float gainDb)
{
    // The range is 36 dB wide from -30, so -12 dB sits at 0.5 and 0 dB at about 0.833.
    return safePosition ((gainDb + 30.0f) / 36.0f);
}

float gainAt (float position)
{
    return std::clamp (position, 0.0f, 1.0f) * 36.0f - 30.0f;
}

float panPosition (float pan)
{
    return safePosition (pan * 0.5f + 0.5f);
}

float panAt (float position)
{
    const float u = std::clamp (position, 0.0f, 1.0f);
    // Within the snap the pan becomes exactly 0: 0.51 gives 0, while 0.53 gives 0.06.
    return std::abs (u - 0.5f) <= panSnap ? 0.0f : 2.0f * u - 1.0f;
}

// An empty result is what sends knobPosition to the chain instead of the mix, so a new mix effect
// has to be listed here.
std::optional<MixAmount> mixAmountOf (const juce::String& id)
{
    if (id == "warmth")
        return MixAmount::warmth;
    if (id == "tape")
        return MixAmount::nostalgia;
    if (id == "chorus")
        return MixAmount::chorus;
    if (id == "filter")
        return MixAmount::tone;
    if (id == "room")
        return MixAmount::space;
    if (id == "echo")
        return MixAmount::echo;
    return std::nullopt;
}

float mixPosition (MixAmount amount, float field)
{
    return safePosition (amount == MixAmount::tone ? field * 0.5f + 0.5f : field);
}

float mixField (MixAmount amount, float position)
{
    const float v = std::clamp (position, 0.0f, 1.0f);
    // Position 0 of a send stores 0.002, which anyMixEffect still counts as on. Tone has no such
    // floor: position 0.5 stores 0, which counts as off.
    return amount == MixAmount::tone ? 2.0f * v - 1.0f : std::max (v, sendFloor);
}

float amountIn (const RackMix& m, MixAmount amount)
{
    // The enumerator's value is the index, so this order must match the order of MixAmount, or a
    // knob would show another field.
    const float fields[] = { m.gain, m.pan, m.tone, m.warmth, m.nostalgia, m.chorus, m.space, m.echo };
    return fields[(size_t) amount];
}

float knobPosition (const sv::song::VocalChain& chain, const RackMix& mix, const juce::String& id, int knob)
{
    if (const auto amount = mixAmountOf (id))
        return mixPosition (*amount, amountIn (mix, *amount));
    return safePosition (sv::song::chainGet (chain, id, knob));
}

const Kind* kindOf (const juce::String& id)
{
    for (const auto& kind : kinds())
        if (id == kind.id)
            return &kind;
    return nullptr;
}

float safePosition (float position)
{
    // The finite test comes first because std::clamp lets a NaN through. Infinity also gives 0,
    // not 1.
    return std::isfinite (position) ? std::clamp (position, 0.0f, 1.0f) : 0.0f;
}

// Tone knobs are handled first, with 0.47 to 0.53 read as neutral: 0.25 gives "dark 50" and 1
// gives "bright 100". The other knobs show their unit where a branch below names one, else a
// percentage.
juce::String knobText (const juce::String& id, int knob, float position)
{
    const float p = safePosition (position);
    if (isToneKnob (id, knob))
    {
        if (p < 0.47f)
            return "dark " + whole ((0.5f - p) * 200.0f);
        if (p > 0.53f)
            return "bright " + whole ((p - 0.5f) * 200.0f);
        return "neutral";
    }

    // The chain's own mapping from a position to its unit, so the text follows the knob exactly.
    sv::song::VocalChain c;
    // The chain is a scratch copy: the position is stored in it only to read the converted value
    // back, and it is dropped on return.
    sv::song::chainSet (c, id, knob, p);
    if (id == "eq")
    {
        if (knob == 0)
            return whole (c.eqLowCutHz) + " Hz";
        // Knob 0 has returned by now, so the first entry only keeps the others at their own index.
        const float db[] = { 0.0f, c.eqMudDb, c.eqPresenceDb, c.eqAirDb };
        if (knob >= 1 && knob <= 3)
            return oneDecimal (db[knob]) + " dB";
    }
    if (id == "deess" && knob == 1)
        return oneDecimal (c.deessWhereHz / 1000.0f) + " kHz";
    if (id == "width" && knob == 1)
        return whole (c.widthFocusHz) + " Hz";
    if (id == "delay" && knob == 2)
        return c.delayNote == 0 ? "1/4" : c.delayNote == 1 ? "1/8 dot" : "1/8";
    if (id == "reverb" && knob == 2)
        return whole (c.reverbPreDelayMs) + " ms";
    if (id == "limit")
    {
        if (knob == 0)
            return "+" + oneDecimal (c.limitGainDb) + " dB";
        if (knob == 1)
            return oneDecimal (c.limitCeilingDb) + " dB";
        if (knob == 2)
            return whole (c.limitReleaseMs) + " ms";
    }
    return whole (p * 100.0f) + "%";
}

juce::String volumeText (float gainDb)
{
    return oneDecimal (std::isfinite (gainDb) ? gainDb : 0.0f) + " dB";
}

juce::String panText (float pan)
{
    if (!std::isfinite (pan) || std::abs (pan) < 0.01f)
        return "centre";
    // The side comes from the sign and the number is capped at 100: -0.35 gives "L 35" and 1.4
    // gives "R 100".
    return juce::String (pan < 0.0f ? "L " : "R ") + whole (std::min (std::abs (pan), 1.0f) * 100.0f);
}

namespace
{
    // Tone is signed with 0 as its neutral point, so its size is tested apart from the sends. Gain
    // and pan do not count as effects.
    bool anyMixEffect (const RackMix& m)
    {
        const float sends[] = { m.space, m.echo, m.warmth, m.nostalgia, m.chorus };
        for (const float amount : sends)
            if (amount > 0.001f)
                return true;
        return std::abs (m.tone) > 0.01f;
    }
} // namespace

bool dragsWithFx (const RackMix& m)
{
    // A dry drag or a bypass overrules everything else; after that any one source of effects is
    // enough.
    return !m.dragDry && !m.fxBypass && (m.printFx || m.chainOn || anyMixEffect (m));
}

// Picks flags by why the drag is dry or wet now. A track with no flags and no effects gets
// printFx, the next press sets dragDry, and the one after goes back to printFx. With only mix
// effects on, the first press sets dragDry.
DragFlags flipDragMode (const RackMix& m)
{
    if (m.dragDry || m.fxBypass)
        return { false, true };
    if (m.printFx || m.chainOn)
        return { true, false };
    const bool dry = anyMixEffect (m);
    return { dry, !dry };
}

std::optional<juce::String> droppedEffect (const juce::String& description)
{
    if (!description.startsWith ("fx:"))
        return std::nullopt;
    // "fx:echo" gives "echo". A bare "fx:" gives an empty string, which differs from no effect at
    // all.
    return description.fromFirstOccurrenceOf ("fx:", false, false);
}
} // namespace sv::fx
