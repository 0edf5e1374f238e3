#pragma once

// The effects rack's rules: the channel strip's fixed places, the devices' layout, the scroll bar's
// maths, what a press hits, the knobs' positions and drags, the mix row's knob mappings, the texts
// under the knobs and the drag-mode rule. Pure; any thread.

#include "ui/pages/common/PageContext.h"
#include "ui/pages/effects/EffectsRules.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

namespace sv::fx
{
using RackMix = sv::ui::PageContext::RackMix;
using MixAmount = sv::ui::PageContext::MixAmount;

/** The channel strip, rack pixels; every range holds its lower bound and not its upper one. */
inline const juce::Rectangle<float> volumeArea{ 10.0f, 36.0f, 76.0f, 76.0f };
inline const juce::Rectangle<float> panArea{ 84.0f, 36.0f, 76.0f, 76.0f }; // the volume wins where they meet
inline const juce::Rectangle<float> bypassArea{ 172.0f, 44.0f, 104.0f, 26.0f };
inline const juce::Rectangle<float> dragModeArea{ 172.0f, 76.0f, 104.0f, 26.0f }; // song tracks only
inline const juce::Rectangle<float> handleArea{ 172.0f, 108.0f, 104.0f, 26.0f };
inline constexpr float stripWidth = 290.0f;
inline constexpr float deviceAreaLeft = 294.0f;
inline constexpr float devicesLeft = 300.0f;
inline constexpr float deviceGap = 10.0f;
inline constexpr float dropSlotWidth = 200.0f;
inline constexpr float knobPitch = 58.0f;
inline constexpr float knobTravel = 160.0f; // pixels of drag from one end of a knob to the other
inline constexpr int fileDragDistance = 6;  // whole pixels a press on the handle moves to drag out

/** One knob of a device: its caption, its index within the effect and its place. */
struct RackKnob
{
    juce::String name;
    int index = 0;
    juce::Rectangle<float> area;
};

/** One device as laid out: its effect, its whole area, its buttons and its knobs. */
struct RackDevice
{
    juce::String id;
    juce::Rectangle<float> box, powerArea, removeArea, moreArea;
    std::vector<RackKnob> knobs;
};

/** The knobs' captions of effect id, in knob order ("AMOUNT" for a mix effect). */
juce::StringArray knobNames (const juce::String& id);

/** The devices of the effects ids (in the order given) from x 300 - scrollX, each max(58 n + 24, 132)
    wide, min(150, height) high, 10 px apart. */
std::vector<RackDevice> layoutDevices (const juce::StringArray& ids, float scrollX, float height);

/** The right end of the content in unscrolled pixels: 0 without devices, else the last device's right
    edge plus scrollX, plus 210 while an effect hovers (the drop slot and its gap). */
float contentRight (const std::vector<RackDevice>& devices, float scrollX, bool dropHover);

/** How far the devices may scroll: max(0, contentRight + 10 - width). */
float largestScroll (float contentRight, float width);

/** The scroll bar under the devices, there only when the content overruns the width by over 1 px. */
struct ScrollBar
{
    float length = 0.0f;      // K: width - 300, from x 300
    float total = 0.0f;       // K + the largest scroll
    float y = 0.0f;           // its top: min(150, height) + 6
    float largest = 0.0f;     // the largest scroll
    float thumbX = 0.0f;      // where the thumb starts at the scroll it was made for
    float thumbLength = 0.0f; // K / total x K
};
std::optional<ScrollBar> scrollBar (float contentRight, float scrollX, float width, float height);

/** Whether a press at point hits the bar: x 296 to width + 4, y bar - 8 to bar + 14, bounds in. */
bool hitsScrollBar (const ScrollBar& bar, juce::Point<float> point, float width);

/** The scroll a press at x makes: unchanged on the thumb, else the thumb centred on x (clamped). */
float scrollAfterPress (const ScrollBar& bar, float scrollX, float x);

/** The scroll a bar drag dx (whole pixels) from its start makes, clamped. */
float scrollAfterDrag (const ScrollBar& bar, float scrollStart, int dx);

/** The scroll a wheel move makes: 320 px a step on the axis that moved more (vertical on a tie). */
float scrollAfterWheel (float scrollX, float deltaX, float deltaY, float largest);

/** What a press on the channel strip hits; master racks have no drag-mode button. */
enum class StripPart
{
    none,
    bypass,
    dragMode,
    volume,
    pan,
    handle
};
StripPart stripPartAt (juce::Point<float> point, bool master);

/** What a press on a device hits: its remove button or power dot (grown 4 px), its MORE area (when it
    has one), a knob (grown 8 px), or nothing. */
struct DeviceHit
{
    enum Kind
    {
        none,
        remove,
        more,
        knob
    } kind = none;
    int index = -1; // the knob's index, on a knob
};
DeviceHit deviceHitAt (const RackDevice& device, juce::Point<float> point, bool withMore);

/** The knob index whose area grown by 8 px holds point; -1 for none. */
int knobAt (const RackDevice& device, juce::Point<float> point);

/** A knob's position after a drag dy (whole pixels, down positive) from start: 160 px up is one end to
    the other; unclamped. */
float knobAfterDrag (float start, int dy);

/** The strip's knobs: volume -30..+6 dB and pan -1..+1 as 0..1 positions and back (clamped); pan
    snaps to the centre within 0.02 of it. */
float volumePosition (float gainDb);
float gainAt (float position);
float panPosition (float pan);
float panAt (float position);

/** A mix effect's field in the row; none for a chain effect. */
std::optional<MixAmount> mixAmountOf (const juce::String& id);

/** A mix effect's 0..1 position from its field (filter: tone x 0.5 + 0.5), and the field a position
    stores (filter 2v - 1; the sends never under 0.002, so only removing one switches it off). */
float mixPosition (MixAmount amount, float field);
float mixField (MixAmount amount, float position);

/** The field amount names in mix. */
float amountIn (const RackMix& mix, MixAmount amount);

/** Knob index of effect id as a 0..1 position: a mix effect's from mix, a chain effect's from chain. */
float knobPosition (const sv::song::VocalChain& chain, const RackMix& mix, const juce::String& id, int knob);

/** The entry of kinds() with id; null for none. */
const Kind* kindOf (const juce::String& id);

/** A 0..1 position of whatever a chain or an old song file held: clamped, 0 for a value that is none. */
float safePosition (float position);

/** The text under a device's knob at position p (0..1). */
juce::String knobText (const juce::String& id, int knob, float position);

/** The strip's texts: "-3.0 dB"; "centre", "L 35", "R 20". */
juce::String volumeText (float gainDb);
juce::String panText (float pan);

/** Whether a track's drag-out carries its effects ("Drag: with FX"), and the row's two drag flags
    after a press on the drag-mode button, which flips it. */
bool dragsWithFx (const RackMix& mix);
struct DragFlags
{
    bool dragDry = false, printFx = false;
};
DragFlags flipDragMode (const RackMix& mix);

/** The effect a browser drag carries: the text after its first "fx:"; none for other drags. */
std::optional<juce::String> droppedEffect (const juce::String& description);
} // namespace sv::fx
