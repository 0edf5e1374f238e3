// The effects rack's pure rules: device widths and knob places, the content's right end, the scroll
// bar's presence, thumb, jumps, drags and the wheel, what a press on the strip or a device hits, knob
// drags and the strip knobs' mappings with the pan snap, the sends' floor, the value texts, the
// drag-mode rule and the drops a rack takes.

#include "ui/pages/effects/RackRules.h"

#include <gtest/gtest.h>

namespace
{
using namespace sv::fx;
using P = juce::Point<float>;

// Positions are in view coordinates: the first device starts at 300 minus the scroll and every
// area in it is offset from its box, so a changed start or scroll moves drawing and hit areas
// together.
TEST (RackRules, DevicesAreSizedByTheirKnobsAndSitTenPixelsApartFromTheScrolledStart)
{
    // The expected widths follow from 18 px of margin on each side and 46 px knobs set 12 px
    // apart: comp's two give 36 + 92 + 12 = 140, eq's four give 36 + 184 + 36 = 256. Warmth's
    // single knob would need only 82, so the least width of 132 applies.
    const auto devices = layoutDevices ({ "comp", "eq", "warmth" }, 20.0f, 400.0f);
    // An ASSERT, because the lines below index the list and a short one would be read out of
    // bounds.
    ASSERT_EQ (devices.size(), 3u);
    const auto& comp = devices[0];
    EXPECT_EQ (comp.box, juce::Rectangle<float> (280.0f, 0.0f, 140.0f, 150.0f)) << "300 - scroll, height at most 150";
    EXPECT_EQ (devices[1].box.getX() - comp.box.getX(), 150.0f);
    EXPECT_EQ (devices[1].box.getWidth(), 256.0f);
    EXPECT_EQ (devices[2].box.getWidth(), 132.0f) << "one knob: the least width";

    EXPECT_EQ (comp.powerArea, juce::Rectangle<float> (290.0f, 10.0f, 16.0f, 16.0f));
    EXPECT_EQ (comp.removeArea, juce::Rectangle<float> (396.0f, 10.0f, 14.0f, 14.0f));
    // The header is laid out from the right edge at 420: the remove button ends 10 px inside it,
    // at 410, and this area ends at 390, 6 px before the button begins.
    EXPECT_EQ (comp.moreArea, juce::Rectangle<float> (350.0f, 10.0f, 40.0f, 14.0f));
    ASSERT_EQ (comp.knobs.size(), 2u);
    EXPECT_EQ (comp.knobs[0].area, juce::Rectangle<float> (298.0f, 46.0f, 46.0f, 46.0f));
    EXPECT_EQ (comp.knobs[1].area.getX(), 356.0f);
    EXPECT_EQ (comp.knobs[1].name, "SPEED");
    EXPECT_EQ (comp.knobs[1].index, 1);

    const auto& warmth = devices[2];
    ASSERT_EQ (warmth.knobs.size(), 1u);
    // (132 - 46) / 2 = 43, where the usual 18 px margin would leave the knob to the left.
    EXPECT_EQ (warmth.knobs[0].area.getX() - warmth.box.getX(), 43.0f) << "a single knob is centred";
    EXPECT_EQ (warmth.knobs[0].name, "AMOUNT");

    EXPECT_EQ (layoutDevices ({ "eq" }, 0.0f, 90.0f)[0].box.getHeight(), 90.0f);
}

TEST (RackRules, TheContentEndsAtTheLastDeviceUnscrolledAndGrowsBy210WhileAnEffectHovers)
{
    EXPECT_EQ (contentRight ({}, 0.0f, false), 0.0f);
    EXPECT_EQ (contentRight ({}, 0.0f, true), 0.0f) << "no devices, no room for a slot either";
    // The boxes already have the scroll taken off, so contentRight must add it back. Both scrolls
    // have to give 706, or the scroll range would shrink as the user scrolls.
    for (const float scroll : { 0.0f, 75.0f })
    {
        const auto devices = layoutDevices ({ "comp", "eq" }, scroll, 160.0f);
        EXPECT_EQ (contentRight (devices, scroll, false), 300.0f + 140.0f + 10.0f + 256.0f) << scroll;
        EXPECT_EQ (contentRight (devices, scroll, true), 706.0f + 210.0f) << scroll;
    }
    EXPECT_EQ (largestScroll (706.0f, 900.0f), 0.0f);
    // 10 px stay free after the last device: 706 + 10 - 600 = 116.
    EXPECT_EQ (largestScroll (706.0f, 600.0f), 116.0f);
}

TEST (RackRules, TheScrollBarShowsOnceTheContentOverrunsByMoreThanAPixelAndItsThumbFollowsTheScroll)
{
    // With the 10 px margin the content needs 716 px. A 716 px view fits it exactly, 715 is 1 px
    // short and still gets no bar, 714.9 is 1.1 px short and does.
    EXPECT_FALSE (scrollBar (706.0f, 0.0f, 716.0f, 200.0f).has_value());
    EXPECT_FALSE (scrollBar (706.0f, 0.0f, 715.0f, 200.0f).has_value()) << "1 px over is not enough";
    EXPECT_TRUE (scrollBar (706.0f, 0.0f, 714.9f, 200.0f).has_value());

    // 500 wide: K 200, the largest scroll 706 + 10 - 500.
    const auto bar = scrollBar (706.0f, 54.0f, 500.0f, 200.0f);
    ASSERT_TRUE (bar.has_value());
    EXPECT_EQ (bar->length, 200.0f);
    EXPECT_EQ (bar->largest, 216.0f);
    EXPECT_EQ (bar->total, 416.0f);
    // The bar lies 6 px under the devices, whose height stops at 150: a 200 px rack gives 150 + 6,
    // the 100 px one below gives 100 + 6.
    EXPECT_EQ (bar->y, 156.0f);
    // The thumb's place is the scroll as a share of the total, about 26 px into the bar here, and
    // its length is the visible share, about 96 of 200 px.
    EXPECT_FLOAT_EQ (bar->thumbX, 54.0f / 416.0f * 200.0f + 300.0f);
    EXPECT_FLOAT_EQ (bar->thumbLength, 200.0f / 416.0f * 200.0f);
    EXPECT_EQ (scrollBar (706.0f, 0.0f, 500.0f, 100.0f)->y, 106.0f);

    // Presses: the bar's band, its thumb kept, elsewhere a jump that centres the thumb, clamped.
    EXPECT_TRUE (hitsScrollBar (*bar, { 296.0f, 148.0f }, 500.0f));
    // The band reaches 4 px past each end of the 300 to 500 bar and runs from 8 px above its y to
    // 14 px below, so the thin bar is easier to catch.
    EXPECT_TRUE (hitsScrollBar (*bar, { 504.0f, 170.0f }, 500.0f));
    EXPECT_FALSE (hitsScrollBar (*bar, { 295.0f, 156.0f }, 500.0f));
    EXPECT_FALSE (hitsScrollBar (*bar, { 400.0f, 147.0f }, 500.0f));
    EXPECT_FALSE (hitsScrollBar (*bar, { 400.0f, 171.0f }, 500.0f));
    // A press on the thumb must return the scroll unchanged, otherwise the content would jump
    // before a drag has begun.
    EXPECT_EQ (scrollAfterPress (*bar, 54.0f, bar->thumbX + 5.0f), 54.0f);
    // The press is 150 px into the bar. Less half the thumb that is about 102 px, times 2.08 about
    // 212, just under the largest scroll of 216, so this case checks the formula and the next two
    // the clamping.
    EXPECT_FLOAT_EQ (scrollAfterPress (*bar, 54.0f, 450.0f), (450.0f - 300.0f - bar->thumbLength / 2.0f) * 416.0f / 200.0f);
    EXPECT_EQ (scrollAfterPress (*bar, 54.0f, 500.0f), 216.0f);
    EXPECT_EQ (scrollAfterPress (*bar, 54.0f, 296.0f), 0.0f);

    // Drags scale by total / K from where the drag began; the wheel moves 320 px a step.
    EXPECT_FLOAT_EQ (scrollAfterDrag (*bar, 54.0f, 10), 54.0f + 10.0f * 416.0f / 200.0f);
    // One pixel of drag is 416 / 200 = 2.08 px of scroll, so -100 asks for 54 - 208 and stops at
    // 0.
    EXPECT_EQ (scrollAfterDrag (*bar, 54.0f, -100), 0.0f);
    EXPECT_EQ (scrollAfterDrag (*bar, 54.0f, 400), 216.0f);
    EXPECT_FLOAT_EQ (scrollAfterWheel (100.0f, 0.0f, 0.1f, 216.0f), 68.0f);
    // The axes are compared by size without sign: -0.2 beats 0.1 and gives 100 + 0.2 * 320 = 164.
    // A negative step scrolls right.
    EXPECT_FLOAT_EQ (scrollAfterWheel (100.0f, -0.2f, 0.1f, 216.0f), 164.0f) << "the larger axis";
    EXPECT_FLOAT_EQ (scrollAfterWheel (100.0f, -0.1f, 0.1f, 216.0f), 68.0f) << "vertical on a tie";
    EXPECT_EQ (scrollAfterWheel (100.0f, 0.0f, -1.0f, 216.0f), 216.0f);
}

TEST (RackRules, APressOnTheStripHitsItsPartsWithLowerBoundsInAndTheVolumeWinningTheOverlap)
{
    // Points just inside and exactly on the edges pin the half-open bounds: the volume takes 85.9
    // but not 86, where the pan begins to answer. The drag-mode button exists on tracks only, so
    // the same point on the master hits nothing.
    const struct
    {
        P at;
        bool master;
        StripPart part;
    } cases[] = {
        { { 10.0f, 36.0f }, false, StripPart::volume }, { { 85.9f, 111.9f }, false, StripPart::volume },
        { { 85.0f, 60.0f }, false, StripPart::volume }, { { 86.0f, 60.0f }, false, StripPart::pan },
        { { 159.9f, 60.0f }, false, StripPart::pan },   { { 160.0f, 60.0f }, false, StripPart::none },
        { { 50.0f, 112.0f }, false, StripPart::none },  { { 172.0f, 44.0f }, false, StripPart::bypass },
        { { 276.0f, 50.0f }, false, StripPart::none },  { { 200.0f, 80.0f }, false, StripPart::dragMode },
        { { 200.0f, 80.0f }, true, StripPart::none },   { { 200.0f, 120.0f }, true, StripPart::handle },
        { { 200.0f, 134.0f }, false, StripPart::none }, { { 9.0f, 60.0f }, false, StripPart::none },
    };
    for (const auto& c : cases)
        EXPECT_EQ (stripPartAt (c.at, c.master), c.part) << c.at.toString() << (c.master ? " master" : "");
}

TEST (RackRules, APressOnADeviceHitsRemoveOrPowerGrownFourPixelsMoreAsItIsAndKnobsGrownEight)
{
    const auto device = layoutDevices ({ "comp" }, 0.0f, 150.0f)[0]; // power 310,10; remove 416,10; more 370,10; knobs 318 and 376 at 46
    // Knob 0 grown by 8 spans x 310 to 372 and knob 1 spans 368 to 430, so x 370 lies in both and
    // the order of the knobs decides. The remove button grown by 4 ends at 434, 28, which its
    // point just stays inside.
    const struct
    {
        P at;
        bool withMore;
        DeviceHit::Kind kind;
        int knob;
    } cases[] = {
        { { 306.0f, 6.0f }, true, DeviceHit::remove, -1 },  // the power dot's grown corner
        { { 305.9f, 6.0f }, true, DeviceHit::none, -1 },    //
        { { 433.9f, 27.9f }, true, DeviceHit::remove, -1 }, // the remove button's
        { { 380.0f, 12.0f }, true, DeviceHit::more, -1 },   //
        { { 380.0f, 12.0f }, false, DeviceHit::none, -1 },  // no MORE: nothing there
        { { 310.0f, 38.0f }, true, DeviceHit::knob, 0 },    // knob 0 grown by 8
        { { 429.9f, 99.9f }, true, DeviceHit::knob, 1 },    //
        { { 370.0f, 70.0f }, true, DeviceHit::knob, 0 },    // the grown knobs overlap: the first wins
        { { 340.0f, 120.0f }, true, DeviceHit::none, -1 },  //
    };
    for (const auto& c : cases)
    {
        const auto hit = deviceHitAt (device, c.at, c.withMore);
        EXPECT_EQ (hit.kind, c.kind) << c.at.toString();
        // The index means something for knob hits only; the other kinds must leave it at -1.
        EXPECT_EQ (hit.index, c.knob) << c.at.toString();
    }
}

TEST (RackRules, KnobDragsTurn160PixelsEndToEndAndTheStripKnobsMapAndSnap)
{
    // Up is negative and raises the value: 0.25 + 160 / 160 = 1.25, which safePosition brings back
    // to 1.
    EXPECT_EQ (safePosition (knobAfterDrag (0.25f, -160)), 1.0f);
    EXPECT_EQ (safePosition (knobAfterDrag (0.25f, 80)), 0.0f);
    EXPECT_FLOAT_EQ (knobAfterDrag (0.25f, -40), 0.5f);

    EXPECT_EQ (gainAt (1.0f), 6.0f);
    // Positions outside 0 to 1 are clamped before mapping to the -30 to 6 dB range, so a drag past
    // the end cannot leave it.
    EXPECT_EQ (gainAt (-0.5f), -30.0f);
    EXPECT_FLOAT_EQ (volumePosition (-3.0f), 27.0f / 36.0f);
    EXPECT_EQ (volumePosition (40.0f), 1.0f) << "an old file's value is drawn clamped";
    // Pan is position * 2 - 1: 0.48 and 0.52 are 0.04 off the centre and snap to it, 0.53 is 0.06
    // off and stays. 1.4 is clamped to fully right.
    const struct
    {
        float position, pan;
    } pans[] = { { 0.5f, 0.0f }, { 0.48f, 0.0f }, { 0.52f, 0.0f }, { 0.515f, 0.0f }, { 0.53f, 0.06f }, { 0.0f, -1.0f }, { 1.4f, 1.0f } };
    for (const auto& c : pans)
        EXPECT_NEAR (panAt (c.position), c.pan, 1e-5f) << c.position;
    // The loop's tolerance would accept a tiny remainder, so the snap is checked again for a true
    // zero.
    EXPECT_EQ (panAt (0.49f), 0.0f) << "exactly the centre";
    EXPECT_EQ (panPosition (-0.5f), 0.25f);
}

TEST (RackRules, MixEffectsMapTheirFieldsTheFilterAroundTheCentreAndTheSendsNeverUnderTheFloor)
{
    EXPECT_EQ (mixAmountOf ("filter"), MixAmount::tone);
    EXPECT_EQ (mixAmountOf ("tape"), MixAmount::nostalgia);
    EXPECT_EQ (mixAmountOf ("room"), MixAmount::space);
    EXPECT_FALSE (mixAmountOf ("reverb").has_value());

    // The filter's field runs from -1 to 1 with its neutral point in the middle: (-0.3 + 1) / 2 =
    // 0.35.
    EXPECT_FLOAT_EQ (mixPosition (MixAmount::tone, -0.3f), 0.35f);
    EXPECT_EQ (mixField (MixAmount::tone, 0.0f), -1.0f) << "the filter goes all the way";
    EXPECT_FLOAT_EQ (mixField (MixAmount::tone, 0.2f), -0.6f);
    // 0.002 lies just above the 0.001 at which an effect counts as off, so turning a knob fully
    // down does not switch its effect off. The filter needs no such floor, as its lowest position
    // is -1.
    for (const auto amount : { MixAmount::warmth, MixAmount::nostalgia, MixAmount::chorus, MixAmount::space, MixAmount::echo })
    {
        EXPECT_EQ (mixField (amount, 0.0f), 0.002f) << "fully down keeps the effect on";
        EXPECT_EQ (mixField (amount, -3.0f), 0.002f);
        EXPECT_EQ (mixField (amount, 0.7f), 0.7f);
        EXPECT_EQ (mixField (amount, 2.0f), 1.0f);
    }
    // NaN compares false with both limits, so a plain clamp could let it through to the drawing
    // and the audio.
    EXPECT_EQ (safePosition (std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST (RackRules, EachKnobShowsItsValueInItsOwnUnit)
{
    // Tone texts give the distance from the centre in percent: 0.2 is |0.4 - 1| = 60 on the dark
    // side. Reverb's 0.47 is 6 percent off and still reads neutral, while the filter's 0.531, 6.2
    // percent off, reads bright 6. Positions outside 0 to 1 read as the nearest end.
    const struct
    {
        const char* id;
        int knob;
        float p;
        const char* text;
    } cases[] = {
        { "eq", 0, 0.5f, "210 Hz" },      { "eq", 1, 0.0f, "-12.0 dB" },       { "eq", 1, 1.0f, "0.0 dB" },
        { "eq", 2, 0.5f, "1.0 dB" },      { "eq", 3, 1.0f, "8.0 dB" },         { "deess", 1, 0.25f, "5.5 kHz" },
        { "deess", 0, 0.35f, "35%" },     { "width", 1, 0.5f, "340 Hz" },      { "delay", 2, 0.0f, "1/4" },
        { "delay", 2, 0.5f, "1/8 dot" },  { "delay", 2, 1.0f, "1/8" },         { "delay", 1, 0.5f, "50%" },
        { "reverb", 2, 0.5f, "60 ms" },   { "limit", 0, 0.5f, "+9.0 dB" },     { "limit", 1, 5.0f / 6.0f, "-1.0 dB" },
        { "limit", 2, 0.0f, "10 ms" },    { "limit", 2, 1.0f, "800 ms" },      { "sat", 1, 0.5f, "neutral" },
        { "sat", 1, 0.2f, "dark 60" },    { "delay", 3, 0.9f, "bright 80" },   { "reverb", 3, 0.47f, "neutral" },
        { "filter", 0, 0.4f, "dark 20" }, { "filter", 0, 0.531f, "bright 6" }, { "comp", 0, 0.404f, "40%" },
        { "warmth", 0, 0.5f, "50%" },     { "room", 0, 1.7f, "100%" },         { "eq", 0, -1.0f, "20 Hz" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (knobText (c.id, c.knob, c.p), c.text) << c.id << " " << c.knob << " at " << c.p;

    EXPECT_EQ (volumeText (0.0f), "0.0 dB");
    EXPECT_EQ (volumeText (-3.0f), "-3.0 dB");
    EXPECT_EQ (volumeText (-0.04f), "0.0 dB") << "no minus zero";
    EXPECT_EQ (panText (-0.35f), "L 35");
    EXPECT_EQ (panText (0.004f), "centre");
    // Rounding would make this L 1; less than a hundredth to either side reads as the centre.
    EXPECT_EQ (panText (-0.009f), "centre");
    EXPECT_EQ (panText (0.2f), "R 20");
    EXPECT_EQ (panText (3.0f), "R 100");
}

TEST (RackRules, TheDragModeButtonFlipsBetweenWithEffectsAndDry)
{
    // Each case starts from a default RackMix, so only the fields it names can decide the result.
    const auto mixWith = [] (auto change)
    {
        RackMix m;
        change (m);
        return m;
    };
    const struct
    {
        const char* what;
        RackMix mix;
        bool withFx;
    } cases[] = {
        { "nothing on", RackMix(), false },
        { "print set", mixWith ([] (RackMix& m) { m.printFx = true; }), true },
        { "a chain on", mixWith ([] (RackMix& m) { m.chainOn = true; }), true },
        { "a send on", mixWith ([] (RackMix& m) { m.echo = 0.3f; }), true },
        { "the filter turned", mixWith ([] (RackMix& m) { m.tone = -0.02f; }), true },
        { "the filter barely", mixWith ([] (RackMix& m) { m.tone = 0.01f; }), false },
        { "dry over a chain", mixWith ([] (RackMix& m) { m.chainOn = m.dragDry = true; }), false },
        { "bypassed", mixWith ([] (RackMix& m) { m.printFx = m.fxBypass = true; }), false },
    };
    // Any effect in use or the print flag makes a drag carry effects, but dragDry and the bypass
    // override both. The filter counts by its distance from the centre, so -0.02 is on and 0.01 is
    // not.
    for (const auto& c : cases)
    {
        EXPECT_EQ (dragsWithFx (c.mix), c.withFx) << c.what;
        auto flipped = c.mix;
        const auto flags = flipDragMode (c.mix);
        flipped.dragDry = flags.dragDry;
        flipped.printFx = flags.printFx;
        // Exactly one of the two flags is set after a press, so an explicit choice replaces
        // whatever the chain or the sends implied.
        EXPECT_NE (flags.dragDry, flags.printFx) << c.what;
        // A bypassed strip stays dry whichever flag is set, so a press cannot change its result.
        if (!c.mix.fxBypass)
            EXPECT_NE (dragsWithFx (flipped), c.withFx) << c.what << ": a press flips the label";
    }
}

TEST (RackRules, OnlyBrowserDragsCarryAnEffect)
{
    EXPECT_EQ (droppedEffect ("fx:reverb"), juce::String ("reverb"));
    // The prefix alone is still an effect drag: the optional holds an empty id, which differs from
    // the nullopt given for other drags.
    EXPECT_EQ (droppedEffect ("fx:"), juce::String());
    EXPECT_FALSE (droppedEffect ("file:/a.wav").has_value());
    // The prefix has to be the very first characters; leading spaces are not trimmed.
    EXPECT_FALSE (droppedEffect (" fx:eq").has_value());
    EXPECT_EQ (knobNames ("limit"), juce::StringArray ({ "GAIN", "CEILING", "RELEASE" }));
    EXPECT_EQ (knobNames ("chorus"), juce::StringArray ({ "AMOUNT" }));
}
} // namespace
