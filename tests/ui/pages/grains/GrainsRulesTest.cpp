// The grains page's rules without a page: the dials' texts, the density's two units, which cell a dial
// edits, the layout and the page's own undo history.

#include "ui/pages/grains/GrainsRules.h"

#include <gtest/gtest.h>

namespace
{
namespace rules = sv::ui::grains;
using sv::grains::Settings;

TEST (GrainsRules, ValueTextsRoundAsTheDialsShowThem)
{
    const struct
    {
        juce::String (*text) (float);
        float v;
        const char* expected;
    } cases[] = {
        { rules::tuneText, 0.0f, "0 st" },         { rules::tuneText, 0.003f, "0 st" },        { rules::tuneText, 0.0045f, "+0 st" },
        { rules::tuneText, 2.5f, "+2 st +50c" },   { rules::tuneText, -0.3f, "0 st -30c" },    { rules::tuneText, -1.25f, "-1 st -25c" },
        { rules::tuneText, 24.0f, "+24 st" },      { rules::tuneText, -24.0f, "-24 st" },      { rules::hzText, 200.0f, "200" },
        { rules::hzText, 999.6f, "1000" },         { rules::hzText, 1000.0f, "1.0k" },         { rules::hzText, 4000.0f, "4.0k" },
        { rules::hzText, 20000.0f, "20.0k" },      { rules::outputText, 3.0f, "+3.0 dB" },     { rules::outputText, 0.0f, "0.0 dB" },
        { rules::outputText, -12.5f, "-12.5 dB" }, { rules::outputText, 0.1f, "+0.1 dB" },     { rules::lengthText, 180.4f, "180 ms" },
        { rules::lengthText, 10.5f, "10 ms" },     { rules::spacedPercentText, 0.3f, "30 %" }, { rules::spacedPercentText, 1.0f, "100 %" },
        { rules::percentText, 0.15f, "15%" },      { rules::percentText, 0.0f, "0%" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.text (c.v), c.expected) << c.v;
}

TEST (GrainsRules, TheDensityReadsAsANoteValueWhenSyncedAndGrainsASecondWhenFree)
{
    const struct
    {
        float v;
        bool sync;
        const char* expected;
    } cases[] = {
        { 1.0f, true, "1/32T" },  { 0.75f, true, "1/16" },
        { 0.0f, true, "2" },      { 0.96875f, true, "1/32T" }, // 15.5 rounds away from zero to 16
        { -0.5f, true, "2" },     { 1.5f, true, "1/32T" },     // a host's value outside 0..1 still names a step
        { 0.0f, false, "1 /s" },  { 1.0f, false, "100 /s" },
        { 0.5f, false, "10 /s" }, { 2.0f, false, "100 /s" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (rules::densityText (c.v, c.sync), c.expected) << c.v << " sync " << c.sync;
}

TEST (GrainsRules, SyncConversionKeepsTheRateAtTheSongsTempoAndSnapsToTheNoteValues)
{
    // 1/32T at 120 BPM is 24 grains a second; one a second is two beats, the nearest value "1/2".
    EXPECT_NEAR (rules::syncedToFree (1.0f, 120.0), 0.690, 0.0005);
    EXPECT_FLOAT_EQ (rules::freeToSynced (0.0f, 120.0), 0.1875f);
    EXPECT_FLOAT_EQ (rules::freeToSynced (0.75f, 120.0), 1.0f);
    // The tempo matters: "1/4" is half a second at 120 and a quarter at 240.
    EXPECT_NEAR (rules::syncedToFree (0.375f, 120.0), std::log (2.0) / std::log (100.0), 1e-5);
    EXPECT_NEAR (rules::syncedToFree (0.375f, 240.0), std::log (4.0) / std::log (100.0), 1e-5);
    // No tempo (or a broken one) counts as 120.
    EXPECT_FLOAT_EQ (rules::syncedToFree (1.0f, 0.0), rules::syncedToFree (1.0f, 120.0));
    // Slower than 1 a second is clamped to the dial's end.
    EXPECT_FLOAT_EQ (rules::syncedToFree (0.0f, 60.0), 0.0f);

    // Every note value survives a round trip; a free value in between snaps to one.
    for (int step = 0; step < sv::grains::numSteps; ++step)
    {
        const float synced = (float) (16 - step) * 0.0625f;
        const float back = rules::freeToSynced (rules::syncedToFree (synced, 120.0), 120.0);
        if (rules::syncedToFree (synced, 120.0) > 0.0f && rules::syncedToFree (synced, 120.0) < 1.0f)
            EXPECT_FLOAT_EQ (back, synced) << sv::grains::divName (step);
    }
    const float snapped = rules::syncedToFree (rules::freeToSynced (0.3f, 120.0), 120.0);
    EXPECT_NE (snapped, 0.3f);
    EXPECT_NEAR (snapped, std::log (4.0) / std::log (100.0), 1e-5) << "0.3 is about 4 a second: 1/8";
}

TEST (GrainsRules, ToggleSyncConvertsTheSharedAndEveryCellsDensityAndOnlyThose)
{
    Settings s;
    s.chop[3][sv::grains::knobGrains] = 0.5f;
    s.chop[15][sv::grains::knobGrains] = 1.0f;
    const auto before = s;
    rules::toggleSync (s, 120.0);
    EXPECT_FALSE (s.sync);
    EXPECT_FLOAT_EQ (s.knob[0], rules::syncedToFree (0.75f, 120.0));
    EXPECT_FLOAT_EQ (s.chop[3][0], rules::syncedToFree (0.5f, 120.0));
    EXPECT_FLOAT_EQ (s.chop[15][0], rules::syncedToFree (1.0f, 120.0));
    for (size_t k = 1; k < 6; ++k)
        EXPECT_EQ (s.knob[k], before.knob[k]);
    rules::toggleSync (s, 120.0);
    EXPECT_TRUE (s.sync);
    EXPECT_EQ (s.knob, before.knob);
    EXPECT_EQ (s.chop, before.chop);

    // "2" is slower than the free dial reaches: there and back it comes home as "1/2".
    s.knob[0] = 0.0f;
    rules::toggleSync (s, 120.0);
    rules::toggleSync (s, 120.0);
    EXPECT_FLOAT_EQ (s.knob[0], 0.1875f);
}

TEST (GrainsRules, AKnobEditsTheSharedValueWhenLinkedOrNoCellIsPickedElseOnlyThePickedCell)
{
    Settings s;
    rules::editKnob (s, sv::grains::knobSpace, 0.9f, -1);
    EXPECT_FLOAT_EQ (s.knob[3], 0.9f);
    for (const auto& row : s.chop)
        EXPECT_FLOAT_EQ (row[3], 0.9f);

    rules::editKnob (s, sv::grains::knobSpace, 0.2f, 3); // linked: still everywhere
    for (const auto& row : s.chop)
        EXPECT_FLOAT_EQ (row[3], 0.2f);

    s.link[3] = false;
    rules::editKnob (s, sv::grains::knobSpace, 0.7f, 3);
    EXPECT_FLOAT_EQ (s.knob[3], 0.2f);
    for (int c = 0; c < 16; ++c)
        EXPECT_FLOAT_EQ (s.chop[(size_t) c][3], c == 3 ? 0.7f : 0.2f) << c;
    EXPECT_FLOAT_EQ (rules::shownKnob (s, 3, 3), 0.7f);
    EXPECT_FLOAT_EQ (rules::shownKnob (s, 3, 4), 0.2f);
    EXPECT_FLOAT_EQ (rules::shownKnob (s, 3, -1), 0.2f);

    // A selection past the cells (a state from outside) edits the last cell, never past the arrays.
    rules::editKnob (s, sv::grains::knobSpace, 0.4f, 40);
    EXPECT_FLOAT_EQ (s.chop[15][3], 0.4f);
    EXPECT_FLOAT_EQ (rules::shownKnob (s, 3, 40), 0.4f);
    const auto kept = s;
    rules::editKnob (s, 6, 1.0f, 0);
    rules::editKnob (s, -1, 1.0f, 0);
    EXPECT_EQ (s, kept);
}

TEST (GrainsRules, ThePresetTextDropsTrailingStarsAndMarksAChange)
{
    EXPECT_EQ (rules::presetText ("Init", false), "Init");
    EXPECT_EQ (rules::presetText ("Init", true), "Init *");
    EXPECT_EQ (rules::presetText ("Init *", true), "Init *");
    EXPECT_EQ (rules::presetText ("Init *", false), "Init");
    EXPECT_EQ (rules::presetText ("Dust **", false), "Dust");
    EXPECT_EQ (rules::presetText ("Dust **", true), "Dust *");
}

TEST (GrainsRules, TheLayoutPlacesEveryControlForTheEditorsPageAndATallOne)
{
    // The editor's 1120 x 760 gives the page 1064 x 644: P 257.6, Y 327, L 429, e 127.33, D 181.
    const auto l = rules::layout (1064, 644);
    EXPECT_EQ (l.prevPreset, juce::Rectangle<int> (0, 8, 30, 34));
    EXPECT_EQ (l.helpDot, juce::Rectangle<int> (356, 17, 16, 16));
    EXPECT_EQ (l.hold, juce::Rectangle<int> (812, 8, 104, 34));
    EXPECT_EQ (l.add, juce::Rectangle<int> (924, 8, 140, 34));
    EXPECT_EQ (l.modes[2], juce::Rectangle<int> (136, 327, 64, 30));
    EXPECT_EQ (l.chops[1], juce::Rectangle<int> (262, 327, 40, 30));
    EXPECT_EQ (l.undo, juce::Rectangle<int> (640, 327, 60, 30));
    EXPECT_EQ (l.redo, juce::Rectangle<int> (704, 327, 60, 30));
    EXPECT_EQ (l.sync, juce::Rectangle<int> (33, 433, 60, 24));
    EXPECT_EQ (l.knobs[0], juce::Rectangle<int> (0, 463, 127, 155));
    EXPECT_EQ (l.knobs[5], juce::Rectangle<int> (636, 463, 127, 155));
    EXPECT_FLOAT_EQ (l.dots[1].getX(), 127.333333f + 63.666667f - 7.0f);
    EXPECT_FLOAT_EQ (l.dots[1].getY(), 620.0f);
    EXPECT_EQ (l.shapeNext, juce::Rectangle<int> (1020, 208, 30, 30));
    EXPECT_EQ (l.highCut, juce::Rectangle<int> (970, 278, 80, 26));
    EXPECT_EQ (l.filterDials[4], juce::Rectangle<int> (998, 394, 52, 128));
    EXPECT_EQ (l.output, juce::Rectangle<int> (790, 544, 224, 100));

    // Taller: the dials grow with the page, the output dial takes the rest from 649 up.
    const auto tall = rules::layout (1064, 900);
    EXPECT_EQ (tall.modes[0].getY(), 430); // P 360
    EXPECT_EQ (tall.knobs[0], juce::Rectangle<int> (0, 566, 127, 308));
    EXPECT_FLOAT_EQ (tall.dots[0].getY(), 532.0f + 334.0f + 10.0f);
    EXPECT_EQ (tall.output, juce::Rectangle<int> (790, 544, 224, 352));
    EXPECT_EQ (rules::layout (1064, 648).output.getHeight(), 100);
    EXPECT_EQ (rules::layout (1064, 649).output.getHeight(), 101);

    // Short: P stays 160 and the dials keep 128 (their dots fall below the page).
    const auto shortPage = rules::layout (900, 300);
    EXPECT_EQ (shortPage.modes[0].getY(), 230);
    EXPECT_EQ (shortPage.knobs[0].getHeight(), 102);
}

TEST (GrainsRules, TheHistoryKeeps120StepsBackAndANewStepClearsTheWayForward)
{
    // 130 gestures, each setting the length to its number, then 130 undos.
    Settings live;
    rules::History history;
    for (int gesture = 1; gesture <= 130; ++gesture)
    {
        history.push (live);
        live.knob[1] = (float) gesture;
    }
    EXPECT_EQ (history.size(), rules::History::limit);
    int undone = 0;
    for (int i = 0; i < 130; ++i)
        undone += history.undo (live) ? 1 : 0;
    EXPECT_EQ (undone, 120);
    EXPECT_FLOAT_EQ (live.knob[1], 10.0f) << "the state before the 11th gesture";
    EXPECT_FALSE (history.canUndo());

    // Redo walks forward again and past the limit's worth; undo and redo never clear each other.
    EXPECT_TRUE (history.redo (live));
    EXPECT_FLOAT_EQ (live.knob[1], 11.0f);
    EXPECT_TRUE (history.undo (live));
    EXPECT_TRUE (history.redo (live));
    EXPECT_TRUE (history.canRedo());
    history.push (live);
    EXPECT_FALSE (history.canRedo()) << "a new change clears the redo history";
    Settings untouched = live;
    EXPECT_FALSE (history.redo (live));
    EXPECT_EQ (live, untouched);
}
} // namespace
