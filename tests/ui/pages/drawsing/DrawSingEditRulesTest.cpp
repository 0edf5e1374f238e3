// Draw & sing's editing decisions: the snap and a drawn note, the stretch and the move's clamps, the
// pick rectangle, the duplicate's copies, the split's cut, the lanes, the marker, the wheel, the undo
// limit, the words and the keys.

#include "ui/pages/drawsing/DrawSingEditRules.h"

#include <gtest/gtest.h>

namespace
{
namespace ds = sv::ui::drawsing;
using Note = ds::Note;

// Takes the length second and without a default, unlike the helper in DrawSingEditPageTest, so the
// argument orders must not be mixed up. Other fields keep the type's defaults.
Note note (double start, double length, int pitch, int id)
{
    Note n;
    n.start = start;
    n.length = length;
    n.pitch = pitch;
    n.id = id;
    return n;
}

TEST (DrawSingEditRules, ADrawnNoteStartsOnTheDoubleStepBelowAndIsLongerZoomedOut)
{
    // 8 beats shown still count as zoomed in and 9 no longer do: the grid goes from quarter to
    // half beats and the length from 0.5 to 1. The start is rounded down, never to the nearest
    // line, so 3.2499 stays at 3.0 and -0.1 falls to -0.5. Rounding towards zero would put that
    // last note inside the section.
    const struct
    {
        double viewBeats, beat, start, length;
    } cases[] = {
        { 32.0, 3.3, 3.0, 1.0 },   { 8.0, 3.3, 3.25, 0.5 },   { 9.0, 3.49, 3.0, 1.0 },
        { 8.0, 3.2499, 3.0, 0.5 }, { 16.0, -0.1, -0.5, 1.0 }, // before the section: the page refuses it
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.viewBeats << " beats shown, at " << c.beat);
        const auto n = ds::drawnNote (c.beat, 70, "oh", 9, ds::snapStep (c.viewBeats));
        EXPECT_DOUBLE_EQ (n.start, c.start);
        EXPECT_DOUBLE_EQ (n.length, c.length);
        EXPECT_EQ (n.word, "oh");
        EXPECT_EQ (n.id, 9);
        EXPECT_FLOAT_EQ (n.r, -1.0f) << "ring-on as sung";
        EXPECT_FALSE (n.slur || n.sl);
    }
}

TEST (DrawSingEditRules, SnappingTakesHalvesAwayFromZeroAndAStretchStaysWithinOneStepAnd16Beats)
{
    // 0.0625 is exactly half a step and has an exact binary value, so this is a true tie and not
    // one decided by rounding noise.
    EXPECT_DOUBLE_EQ (ds::snapped (0.0625, 0.125), 0.125);
    EXPECT_DOUBLE_EQ (ds::snapped (-0.0625, 0.125), -0.125);
    EXPECT_DOUBLE_EQ (ds::snapped (0.37, 0.25), 0.25);

    // The arguments are the pointer's beat, the note's start and the step. Here the pointer is on
    // the start, which would make a length of 0.
    EXPECT_DOUBLE_EQ (ds::stretchedLength (2.0, 2.0, 0.25), 0.25) << "never shorter than a step";
    EXPECT_DOUBLE_EQ (ds::stretchedLength (0.0, 2.0, 0.25), 0.25) << "nor backwards";
    EXPECT_DOUBLE_EQ (ds::stretchedLength (40.0, 2.0, 0.25), 16.0);
    // 1.4 beats are 5.6 steps, and the nearest whole step is the sixth, so a stretch rounds to the
    // nearest line where drawing rounds down.
    EXPECT_DOUBLE_EQ (ds::stretchedLength (3.4, 2.0, 0.25), 1.5);
}

TEST (DrawSingEditRules, AMoveKeepsTheWholeGroupWithinThePitchesAndTheSection)
{
    // Each entry is a start, a length and a pitch as they were at the press.
    const std::vector<ds::MoveOrigin> group = { { 1.0, 1.0, 36 }, { 3.0, 2.0, 50 } }; // beats 1..5
    const struct
    {
        double dBeat;
        int dPitch;
        double dt;
        int dp;
    } cases[] = {
        { 0.0, -3, 0.0, 0 },   // the lowest note already at 36
        { -4.0, 2, -1.0, 2 },  // left of the section: the earliest note stops at 0
        { 20.0, 0, 11.0, 0 },  // right: the last end stops at the section's end (16)
        { 0.3, 40, 0.25, 38 }, // up until the highest reaches 88; the beats on the grid
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.dBeat << " beats, " << c.dPitch << " rows");
        // One shift is worked out for the whole group, so its notes keep their distances. Going
        // right, the last end at 5 leaves 16 - 5 = 11 beats; going up, the highest pitch leaves 88
        // - 50 = 38 rows. A pointer offset of 0.3 snaps to 0.25.
        const auto m = ds::clampedMove (group, c.dBeat, c.dPitch, 0.25, 16.0);
        EXPECT_DOUBLE_EQ (m.dt, c.dt);
        EXPECT_EQ (m.dp, c.dp);
    }
    // A group already spanning 36..88 can't move up or down; one longer than the section goes to its start.
    EXPECT_EQ (ds::clampedMove ({ { 0.0, 1.0, 36 }, { 0.0, 1.0, 88 } }, 0.0, 5, 0.25, 16.0).dp, 0);
    // 20 beats can't fit into 16, so both limits can't be kept. The start wins: the note goes from
    // 2 to 0 and runs over the end.
    EXPECT_DOUBLE_EQ (ds::clampedMove ({ { 2.0, 20.0, 60 } }, 3.0, 0, 0.25, 16.0).dt, -2.0);
}

TEST (DrawSingEditRules, ThePickRectangleCatchesOnlyStrictOverlapsAndNothingWhenEmpty)
{
    // Covers x 100 to 140 and y 101 to 115, so the touching cases below, at 140 and 115, lie
    // exactly on its edges.
    const juce::Rectangle<float> rect (100.0f, 101.0f, 40.0f, 14.0f); // a row 16 high
    const auto catches = [&] (float x0, float y0, float x1, float y1, float rowHeight = 16.0f) {
        return ds::bandCatches ({ x0, y0 }, { x1, y1 }, rect, rowHeight);
    };
    EXPECT_TRUE (catches (90, 90, 101, 102));
    EXPECT_TRUE (catches (139, 114, 150, 130)) << "corners in any order";
    EXPECT_TRUE (catches (150, 130, 139, 114));
    EXPECT_FALSE (catches (140, 90, 150, 130)) << "touching the right edge is no overlap";
    EXPECT_FALSE (catches (90, 115, 150, 130)) << "nor the bottom";
    // The rectangle crosses the whole note in height, so only its missing width keeps it from
    // catching.
    EXPECT_FALSE (catches (120, 90, 120, 130)) << "zero width";
    EXPECT_FALSE (catches (90, 108, 150, 108)) << "zero height";
    // The same corners and note with only the row height changed, so the refusal comes from that
    // height alone.
    EXPECT_FALSE (catches (90, 90, 150, 130, 2.0f)) << "rows too thin for a note";
}

TEST (DrawSingEditRules, ADuplicateCopiesAfterTheSpanOnlyWhereTheCopiesStartInsideTheSection)
{
    // The arguments are the first start, the last end and the step. The span of 1.3 is 5.2 steps
    // and is rounded up to 6, so that a copy never starts before the originals end.
    EXPECT_DOUBLE_EQ (ds::duplicateShift (1.0, 2.3, 0.25), 1.5);
    EXPECT_DOUBLE_EQ (ds::duplicateShift (1.0, 2.5, 0.25), 1.5) << "an exact span isn't rounded up by float noise";
    // An empty span would give a shift of 0 and lay the copies on top of the originals.
    EXPECT_DOUBLE_EQ (ds::duplicateShift (1.0, 1.0, 0.25), 0.25) << "one step at least";

    const std::vector<Note> notes = { note (8.0, 2.0, 60, 1), note (12.0, 3.0, 62, 2), note (0.0, 1.0, 64, 3) };
    // Passed by reference and moved on by one for each copy made. The dropped copy takes no id, so
    // it ends at 11 and not at 12.
    int nextId = 10;
    const auto copies = ds::duplicatesOf (notes, { 1, 2 }, 0.25, 16.0, nextId); // span 8..15: shift 7
    ASSERT_EQ (copies.size(), 1u) << "the second copy would start at 19";
    // 8 + 7 = 15, which leaves one beat before the section's end at 16.
    EXPECT_DOUBLE_EQ (copies[0].start, 15.0);
    EXPECT_DOUBLE_EQ (copies[0].length, 1.0) << "cut at the section's end";
    EXPECT_EQ (copies[0].id, 10);
    EXPECT_EQ (nextId, 11);

    const std::vector<Note> last = { note (14.0, 2.0, 60, 1) };
    // The copy would start at 16. A start on the section's end counts as outside, so the result is
    // empty, which the page turns into its "No room" status.
    EXPECT_TRUE (ds::duplicatesOf (last, { 1 }, 0.25, 16.0, nextId).empty()) << "ending at the section's end: no room";
    EXPECT_TRUE (ds::duplicatesOf (last, {}, 0.25, 16.0, nextId).empty());
}

TEST (DrawSingEditRules, ASplitCutsUnderTheMouseThenAtTheMarkerThenTheCurrentNotesMiddle)
{
    const std::vector<Note> notes = { note (0.0, 2.0, 60, 1), note (4.0, 2.0, 62, 2) };
    const struct
    {
        // Indices count in notes and -1 stands for none. The offset is measured from the start of
        // the note to be cut, not from the section's start.
        const char* what;
        int selected, underMouse;
        double mouseBeat, marker;
        int index;
        double offset;
        const char* problem;
    } cases[] = {
        { "under the mouse", 0, 1, 4.5, 1.0, 1, 0.5, "" },
        { "the current note holding the marker", 1, -1, 0.0, 5.5, 1, 1.5, "" },
        { "the first note holding the marker", -1, -1, 0.0, 1.25, 0, 1.25, "" },
        { "a marker on a start is not inside", 1, -1, 0.0, 0.0, 1, 1.0, "" },
        { "the marker elsewhere: the middle", 0, -1, 0.0, 3.0, 0, 1.0, "" },
        { "nothing to cut", -1, -1, 0.0, 4.0, -1, 0.0, "Pick a note, or put the marker inside one, then press split (E)" },
        { "too near the start", 0, 0, 0.01, 0.0, 0, 0.01, "Too close to the note's edge to split there" },
        { "too near the end", 0, 0, 1.99, 0.0, 0, 1.99, "Too close to the note's edge to split there" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each source is tried only when the one before it has nothing: with the mouse on note 1
        // at 4.5, neither the current note 0 nor the marker inside it counts, and the cut is 0.5
        // into note 1. A marker at 5.5 inside the current note gives 5.5 - 4 = 1.5.
        const auto cut = ds::splitCut (notes, c.selected, c.underMouse, c.mouseBeat, c.marker);
        // A cut refused for being too near an edge still names its note, so the page can make that
        // note current. Only when there is nothing to cut is the index -1.
        EXPECT_EQ (cut.index, c.index);
        EXPECT_NEAR (cut.offset, c.offset, 1e-9);
        EXPECT_EQ (cut.problem, c.problem);
    }

    auto held = note (4.0, 2.0, 62, 2);
    held.word = "you";
    // v and sl are set here so that their reset in the second part can be seen; g is set to show a
    // field that is carried over.
    held.v = 1.0f;
    held.sl = true;
    held.g = -3.0f;
    const auto part = ds::secondPart (held, 0.5, 7);
    // The cut at 0.5 into the note from 4 to 6 leaves 4.5 to 6 for the second part, so the end
    // doesn't move.
    EXPECT_DOUBLE_EQ (part.start, 4.5);
    EXPECT_DOUBLE_EQ (part.length, 1.5);
    EXPECT_TRUE (part.slur) << "keeps singing the word";
    EXPECT_EQ (part.v, 0.0f);
    EXPECT_FALSE (part.sl);
    EXPECT_EQ (part.word, "you");
    EXPECT_EQ (part.g, -3.0f) << "the other fields kept";
    EXPECT_EQ (part.id, 7);
}

TEST (DrawSingEditRules, LaneDragsStepByTheirTableAFifthWithShiftWithinTheirRanges)
{
    const struct
    {
        int k;
        float origin, dy;
        bool fine;
        float value;
    } cases[] = {
        { 0, 0.0f, 10.0f, false, 0.1f },    { 1, 0.0f, 10.0f, false, 5.0f },    { 1, 0.0f, 10.0f, true, 1.0f },
        { 1, 40.0f, 100.0f, false, 50.0f }, { 2, 0.5f, -200.0f, false, -1.0f }, { 3, 0.0f, -400.0f, false, -24.0f },
        { 3, 0.0f, 400.0f, false, 12.0f },  { 4, 0.0f, 5.0f, true, 0.01f },     { 5, 0.0f, 20.0f, false, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "lane " << c.k << " dragged " << c.dy << (c.fine ? " with Shift" : ""));
        // A positive dy is a drag upwards. Lane 1 moves 0.5 a pixel, so 10 px give 5, or 1 with
        // Shift, and 100 px from 40 stop at 50 instead of reaching 90. A range needn't be even
        // about zero: 400 px take lane 3 from 0 down to -24 but only up to 12.
        EXPECT_NEAR (ds::laneDragged (c.k, c.origin, c.dy, c.fine), c.value, 1e-5);
    }

    // Every lane gets a different value, so two lanes swapped between setLane and laneValues would
    // show.
    Note n;
    for (int k = 0; k < ds::handleCount; ++k)
        ds::setLane (n, k, (float) k + 1.0f);
    EXPECT_EQ (ds::laneValues (n), (ds::LaneValues{ 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f }));
    // Ties the first and last lane numbers to their fields. A mix-up made alike in the setter and
    // the getter would pass the comparison above.
    EXPECT_EQ (n.driftIn, 1.0f);
    EXPECT_EQ (n.fm, 6.0f);
}

TEST (DrawSingEditRules, TheMarkerSnapsWithShiftAndStaysInTheSectionAndTheWheelKeepsItsRemainder)
{
    EXPECT_DOUBLE_EQ (ds::markerFor (3.3, false, 0.25, 16.0), 3.3);
    // Shift snaps to the nearest multiple of twice the step: halves for 0.25, so 3.3 becomes 3.5,
    // and quarters for 0.125 below, so it becomes 3.25.
    EXPECT_DOUBLE_EQ (ds::markerFor (3.3, true, 0.25, 16.0), 3.5);
    EXPECT_DOUBLE_EQ (ds::markerFor (3.3, true, 0.125, 16.0), 3.25);
    EXPECT_DOUBLE_EQ (ds::markerFor (-2.0, false, 0.25, 16.0), 0.0);
    EXPECT_DOUBLE_EQ (ds::markerFor (30.0, false, 0.25, 16.0), 16.0);

    // The caller keeps this remainder between events, so small movements add up instead of being
    // lost.
    float accum = 0.0f;
    EXPECT_EQ (ds::wheelRows (accum, 0.1f, false), 0);
    EXPECT_EQ (ds::wheelRows (accum, 0.1f, false), 1) << "two small notches make a row";
    // Each notch of 0.1 is worth 0.8 of a row; two make 1.6, of which one whole row is handed out.
    EXPECT_NEAR (accum, 0.6f, 1e-5);
    accum = 0.0f;
    // A smooth wheel counts 20 rows a unit, so -0.2 makes 4 rows in one event.
    EXPECT_EQ (ds::wheelRows (accum, -0.2f, true), -4);

    // The arguments are the view's start, its width, the delta and the section's length. Half of 8
    // beats times 0.5 moves the start from 4 to 2.
    EXPECT_DOUBLE_EQ (ds::scrolledStart (4.0, 8.0, 0.5, 32.0), 2.0);
    // The delta asks for beat 44; the start stops at 32 - 8 = 24, where the view's right edge
    // meets the section's end.
    EXPECT_DOUBLE_EQ (ds::scrolledStart (4.0, 8.0, -10.0, 32.0), 24.0);
    // Here the same limit would be 16 - 32, below zero, so 0 has to win over it.
    EXPECT_DOUBLE_EQ (ds::scrolledStart (4.0, 32.0, -1.0, 16.0), 0.0) << "a view wider than the section";
}

TEST (DrawSingEditRules, TheHistoryKeeps200PointsAndANewPointEmptiesRedo)
{
    // redo starts with one entry, so that emptying it can be seen.
    std::vector<std::vector<Note>> undo, redo = { { note (0.0, 1.0, 60, 99) } };
    // One push more than the limit, with ids 0 to 200, so exactly the point with id 0 has to go.
    for (int i = 0; i < 201; ++i)
        ds::pushUndoPoint (undo, redo, { note ((double) i, 1.0, 60, i) });
    ASSERT_EQ (undo.size(), 200u);
    EXPECT_EQ (undo.front()[0].id, 1) << "the oldest dropped";
    EXPECT_EQ (undo.back()[0].id, 200);
    EXPECT_TRUE (redo.empty());
}

TEST (DrawSingEditRules, WordsComeFromTheSungLinesAndRunOutIntoLa)
{
    // Bracketed lines are left out even when indented, and tabs, runs of spaces and blank lines
    // make no empty words; an empty word would otherwise be dealt to a note.
    const auto words = ds::wordsOf ("[verse]\n  hold\tme  close \n\n [chorus]\nso  far");
    EXPECT_EQ (words, (juce::StringArray{ "hold", "me", "close", "so", "far" }));
    EXPECT_EQ (ds::nextWordOf (words, 0), "hold");
    EXPECT_EQ (ds::nextWordOf (words, 4), "far");
    // Index 5 is one past the last word. Such an index, or an empty list, must give a word that
    // can be sung and not fail.
    EXPECT_EQ (ds::nextWordOf (words, 5), "la");
    EXPECT_EQ (ds::nextWordOf ({}, 0), "la");
}

TEST (DrawSingEditRules, KeysByCodeNeedTheirModifiersAndLettersWorkWhateverIsHeld)
{
    using K = ds::KeyAction;
    // cmd is the modifier duplicate, pick all, undo and redo depend on; redo needs Shift as well.
    const juce::ModifierKeys none, shift (juce::ModifierKeys::shiftModifier), cmd (juce::ModifierKeys::commandModifier),
        alt (juce::ModifierKeys::altModifier);
    const struct
    {
        juce::KeyPress key;
        // Whether there is a selection. It decides only for the delete keys and Escape here;
        // duplicate and split give their action without one, and the page then reports that there
        // is nothing to work on.
        bool selection;
        K action;
    } cases[] = {
        { juce::KeyPress (juce::KeyPress::backspaceKey), true, K::deleteSelection },
        { juce::KeyPress (juce::KeyPress::deleteKey), true, K::deleteSelection },
        { juce::KeyPress (juce::KeyPress::deleteKey), false, K::none },
        { juce::KeyPress (juce::KeyPress::backspaceKey, shift, 0), true, K::none },
        { juce::KeyPress (juce::KeyPress::escapeKey), true, K::dropPick },
        { juce::KeyPress (juce::KeyPress::escapeKey), false, K::none },
        { juce::KeyPress (juce::KeyPress::escapeKey, alt, 0), true, K::none },
        { juce::KeyPress ('d', cmd, 'd'), false, K::duplicate },
        { juce::KeyPress ('D', cmd, 0), false, K::duplicate },
        { juce::KeyPress ('a', cmd, 'a'), false, K::pickAll },
        { juce::KeyPress ('z', cmd, 'z'), false, K::undo },
        { juce::KeyPress ('z', cmd.withFlags (juce::ModifierKeys::shiftModifier), 'Z'), false, K::redo },
        { juce::KeyPress ('z', none, 'z'), true, K::none },
        { juce::KeyPress ('d', none, 'd'), true, K::none },
        { juce::KeyPress ('e', none, 'e'), false, K::split },
        { juce::KeyPress ('E', shift, 'E'), false, K::split },
        { juce::KeyPress ('e', cmd, 0), false, K::split },
        { juce::KeyPress ('h', none, 'h'), false, K::hold },
        { juce::KeyPress ('s', alt, 's'), false, K::slide },
        { juce::KeyPress ('t', none, 't'), false, K::straighten },
        { juce::KeyPress ('v', none, 'v'), false, K::vibrato },
        { juce::KeyPress ('q', none, 'q'), true, K::none },
    };
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        // Delete and Escape come up several times with different settings, so the index is needed
        // to tell which case failed.
        SCOPED_TRACE (testing::Message() << "case " << i << ": " << cases[i].key.getTextDescription());
        // Without Command, z and d give nothing, while the letters e, h, s, t and v don't ask for
        // a modifier and don't mind one. Some keys come without a text character, such as D and e
        // with Command, so the key code alone has to be enough.
        EXPECT_EQ (ds::keyAction (cases[i].key, cases[i].selection), cases[i].action);
    }
}
} // namespace
