// The grains page's input rules: its geometry, what a press picks, the drags, the key map and note
// names, the cell menu, the files it takes, the tick's repaints, a track's stretch and the library search.

#include "ui/pages/grains/GrainsInputRules.h"
#include "song/library/WordSearch.h"

#include <gtest/gtest.h>

namespace
{
namespace rules = sv::ui::grains;
using sv::grains::Settings;

// Checks the rules behind the grains page's input by calling free functions with plain values,
// with no page on screen. The geometry is worked out from a page size and a chop count, and
// presses and pointers are then looked up in it. Drags, link toggles and the cell menu change a
// Settings passed to them, so each test builds its own and reads it back. The expected pixels
// follow by hand from the same page sizes, so a changed margin or gap shows up in several tests at
// once. The dial indices are cast to size_t because they index the knob, link and chop arrays.
constexpr auto pos = (size_t) sv::grains::knobPosition;
constexpr auto space = (size_t) sv::grains::knobSpace;

// The display is the page width less 300, and the strip lies 18 px inside it on both sides: 820 -
// 36 = 784. The display takes 0.4 of the page's height, 0.4 * 700 = 280, from y 56 on. The cells
// start 58 below it, at 56 + 280 + 58 = 394.
TEST (GrainsGeometry, CellsStripAndBandsFollowThePageSize)
{
    // An 820-wide display (a 1120-wide page) with 8 chops: cells of 95.5 with gaps of 8.
    const auto g8 = rules::geometry (1120, 700, 8);
    // (820 - 7 * 8) / 8 = 95.5. Cell 1 then starts one cell and one gap in, at 103.5.
    EXPECT_FLOAT_EQ (g8.cellWidth, 95.5f);
    EXPECT_FLOAT_EQ (g8.displayHeight, 280.0f);
    EXPECT_FLOAT_EQ (g8.stripWidth, 784.0f);
    EXPECT_EQ (g8.display(), juce::Rectangle<float> (0.0f, 56.0f, 820.0f, 280.0f));
    EXPECT_EQ (g8.cell (1), juce::Rectangle<float> (103.5f, 394.0f, 95.5f, 58.0f));

    // 0.4 * 300 would be 120, so the lower limit takes over. Sixteen cells have gaps of 5 instead
    // of 8.
    const auto g16 = rules::geometry (1120, 300, 16); // P never below 160
    EXPECT_FLOAT_EQ (g16.displayHeight, 160.0f);
    EXPECT_FLOAT_EQ (g16.cellWidth, (820.0f - 15.0f * 5.0f) / 16.0f);
    EXPECT_EQ (rules::geometry (1120, 700, 12).chops, 8) << "anything but 16 is 8";

    // A cell includes its left and top edges and excludes its right and bottom ones: x 95.5 is
    // already in the gap, and y 452 = 394 + 58 is below the row. Cell 7 runs from 7 * 103.5 =
    // 724.5 to 820, so 819 still hits it.
    const struct
    {
        float x, y;
        int cell;
    } cells[] = {
        { 0.0f, 394.0f, 0 },   { 95.4f, 451.9f, 0 },  { 95.5f, 400.0f, -1 }, // the gap
        { 103.5f, 400.0f, 1 }, { 50.0f, 393.9f, -1 }, { 50.0f, 452.0f, -1 }, { 819.0f, 400.0f, 7 },
    };
    for (const auto& c : cells)
        EXPECT_EQ (g8.cellAt (c.x, c.y), c.cell) << c.x << ", " << c.y;

    // The press band starts higher than the hover band: y 94 is in the first but not in the
    // second. The hover band ends before x 802 = 18 + 784, and y 324, 12 above the display's
    // bottom, is outside the press band.
    EXPECT_TRUE (g8.inPressBand (18.0f, 94.0f));
    EXPECT_FALSE (g8.inHoverBand (18.0f, 94.0f));
    EXPECT_TRUE (g8.inHoverBand (801.9f, 321.9f));
    EXPECT_FALSE (g8.inHoverBand (802.0f, 200.0f));
    EXPECT_FALSE (g8.inPressBand (17.9f, 200.0f));
    EXPECT_FALSE (g8.inPressBand (100.0f, 324.0f));
    // Points beside the strip are clamped, so a drag that leaves it still gives a fraction from 0
    // to 1.
    EXPECT_FLOAT_EQ (g8.fractionAt (-50.0f), 0.0f);
    EXPECT_FLOAT_EQ (g8.fractionAt (5000.0f), 1.0f);
    // A 300-wide page leaves a display of 0, and the strip would be 36 less than that. The answer
    // is 0 rather than a division by such a width.
    EXPECT_FLOAT_EQ (rules::geometry (300, 700, 8).fractionAt (100.0f), 0.0f) << "a strip without width";
}

// A press is tried against the targets in a fixed order and the first hit wins. The index names
// the dial or the cell; kinds without one give -1.
TEST (GrainsGeometry, PressesPickDotsCellsThenTrimsThenThePosition)
{
    const auto g = rules::geometry (1120, 700, 8); // strip x 18, 784 wide
    // Grown by 4, dot 0 covers x from 56 up to but not including 78. Dot 5 starts at 60 + 5 * 130
    // = 710.
    std::array<juce::Rectangle<float>, 6> dots;
    for (size_t k = 0; k < dots.size(); ++k)
        dots[k] = { 60.0f + 130.0f * (float) k, 600.0f, 14.0f, 14.0f };
    Settings s;
    // The trims are only 7.84 px apart, so that one press can be in reach of both.
    s.trimStart = 0.5f; // x 410
    s.trimEnd = 0.51f;  // x 417.84

    // 416.9 is 6.9 px from the start trim and under 1 px from the end trim, yet the start takes
    // it. At 418 the start is 8 px away and out of reach, which leaves the press to the end trim.
    // Dots answer without a sound; the strip does not.
    const struct
    {
        const char* what;
        float x, y;
        bool sound;
        rules::PressKind kind;
        int index;
    } cases[] = {
        { "a dot grown by 4", 56.0f, 596.0f, false, rules::PressKind::linkDot, 0 },
        { "right of the grown dot", 78.0f, 605.0f, false, rules::PressKind::none, -1 },
        { "dial 5's dot", 710.0f, 607.0f, false, rules::PressKind::linkDot, 5 },
        { "a cell", 320.0f, 400.0f, true, rules::PressKind::cell, 3 },
        { "both trims near: the start wins", 416.9f, 200.0f, true, rules::PressKind::trimStart, -1 },
        { "the end trim", 418.0f, 200.0f, true, rules::PressKind::trimEnd, -1 },
        { "elsewhere on the strip", 600.0f, 200.0f, true, rules::PressKind::position, -1 },
        { "the strip without a sound", 600.0f, 200.0f, false, rules::PressKind::none, -1 },
        { "above the press band", 600.0f, 93.0f, true, rules::PressKind::none, -1 },
    };
    for (const auto& c : cases)
    {
        const auto press = rules::pressAt (g, dots, s, c.sound, c.x, c.y);
        EXPECT_EQ (press.kind, c.kind) << c.what;
        EXPECT_EQ (press.index, c.index) << c.what;
    }

    // x 414 is about 4 px from either trim, within reach of both.
    EXPECT_EQ (rules::pointerAt (g, s, true, 414.0f, 200.0f), rules::Pointer::resize);
    EXPECT_EQ (rules::pointerAt (g, s, true, 600.0f, 200.0f), rules::Pointer::text);
    EXPECT_EQ (rules::pointerAt (g, s, false, 600.0f, 200.0f), rules::Pointer::normal);
    EXPECT_EQ (rules::pointerAt (g, s, true, 300.0f, 400.0f), rules::Pointer::hand);
    // In keys mode a cell can't be dragged to another chop, and the same point over cell 2 now
    // gives the normal pointer.
    s.mode = sv::grains::modeKeys;
    EXPECT_EQ (rules::pointerAt (g, s, true, 300.0f, 400.0f), rules::Pointer::normal);
}

// The start is held to at most 0.99 and the end to at least 0.01 after it, so 2.0 and -1.0 are
// read as 0.99 and 0.99 + 0.01 = 1.0. A start that is not a number reads as 0, which keeps it out
// of the positions computed from the trims.
TEST (GrainsGeometry, TrimsOutsideTheirRangeAreReadInside)
{
    Settings s;
    s.trimStart = 2.0f;
    s.trimEnd = -1.0f;
    const auto t = rules::trimsOf (s);
    EXPECT_FLOAT_EQ (t.start, 0.99f);
    EXPECT_FLOAT_EQ (t.end, 1.0f);
    s.trimStart = std::numeric_limits<float>::quiet_NaN();
    s.trimEnd = 0.4f;
    EXPECT_FLOAT_EQ (rules::trimsOf (s).start, 0.0f);
    EXPECT_FLOAT_EQ (rules::trimsOf (s).end, 0.4f);
}

// dragPosition takes a fraction of the whole strip and turns it into one of the trimmed range.
// Hold mode stores that as it is. The other modes split it into a chop, which becomes the selected
// cell, and a position inside that chop.
TEST (GrainsDrags, TrimsKeepApartAndPositionsFollowTheMode)
{
    Settings s;
    s.trimEnd = 0.5f;
    // A dragged trim stops 0.01 before the other one: 0.5 - 0.01 = 0.49 here, and 0.3 + 0.01 =
    // 0.31 for the end below.
    rules::dragTrimStart (s, 0.9f);
    EXPECT_FLOAT_EQ (s.trimStart, 0.49f);
    s.trimStart = 0.3f;
    rules::dragTrimEnd (s, 0.0f);
    EXPECT_FLOAT_EQ (s.trimEnd, 0.31f);

    int selected = 0;
    Settings hold;
    hold.mode = sv::grains::modeHold;
    rules::dragPosition (hold, 1.0f, selected);
    EXPECT_FLOAT_EQ (hold.knob[pos], 1.0f);
    EXPECT_FLOAT_EQ (hold.chop[15][pos], 1.0f);
    EXPECT_EQ (selected, 0) << "hold mode picks no cell";

    Settings step; // 8 chops, the whole sound
    // 1.0 * 8 would be chop 8, one past the last, so the chop stops at 7 and the position inside
    // it at 0.999. The dial is linked, so row 3 gets the value as well as the shared knob.
    rules::dragPosition (step, 1.0f, selected);
    EXPECT_EQ (selected, 7) << "the right edge is the last chop";
    EXPECT_FLOAT_EQ (step.knob[pos], 0.999f);
    EXPECT_FLOAT_EQ (step.chop[3][pos], 0.999f);

    Settings unlinked;
    unlinked.mode = sv::grains::modeKeys;
    // With the link off the position goes to the picked chop's own row; row 1 and the shared knob
    // keep their 0.
    unlinked.link[pos] = false;
    unlinked.trimStart = 0.2f;
    unlinked.trimEnd = 0.6f;
    rules::dragPosition (unlinked, 0.32f, selected); // (0.32 - 0.2) / 0.4 = 0.3 of the range: chop 2, 0.4 in
    EXPECT_EQ (selected, 2);
    EXPECT_NEAR (unlinked.chop[2][pos], 0.4f, 1e-4f);
    EXPECT_FLOAT_EQ (unlinked.chop[1][pos], 0.0f);
    EXPECT_FLOAT_EQ (unlinked.knob[pos], 0.0f);
}

// A step is 0.6 of the cell width. The distance in steps is rounded, added to the chop held at the
// press and clamped to 0 .. chops - 1. The distance counts from the press, so small moves don't
// add up rounding errors.
TEST (GrainsDrags, AChopPerSixtyPercentOfACellAtLeastEightPixels)
{
    // The 10 px cell gives 16 / 8 = 2 steps, where steps of 6 would give 2.67 and so 3. From chop
    // 5, 1000 px at 57.3 a step is 17 steps, and 22 is clamped to 7.
    const struct
    {
        int start;
        float dx, cellWidth;
        int chops, chop;
    } cases[] = {
        { 0, 57.3f, 95.5f, 8, 1 },   // 820-wide display: one chop per 57.3 px
        { 0, 57.0f, 95.5f, 8, 1 },   // rounds to the nearest
        { 0, 28.0f, 95.5f, 8, 0 },   //
        { 0, 18.0f, 20.0f, 8, 2 },   // 1.5 steps of 12: halves to even
        { 0, 30.0f, 20.0f, 8, 2 },   // 2.5 steps
        { 3, -6.0f, 20.0f, 8, 3 },   // -0.5 steps
        { 0, 16.0f, 10.0f, 8, 2 },   // 6 px would be under 8: steps of 8
        { 5, 1000.0f, 95.5f, 8, 7 }, //
        { 5, 1000.0f, 40.0f, 16, 15 }, { 2, -1000.0f, 95.5f, 8, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (rules::chopAfterDrag (c.start, c.dx, c.cellWidth, c.chops), c.chop) << c.start << " + " << c.dx << " px";
}

// Only unlinking copies: the old 0.1 in row 4 gives way to the shared 0.8. Linking leaves the
// row's 0.2 stored, though a linked dial reads the shared value.
TEST (GrainsDrags, UnlinkingCopiesTheSharedValueIntoEveryCell)
{
    Settings s;
    s.knob[space] = 0.8f;
    s.chop[4][space] = 0.1f;
    rules::toggleLink (s, (int) space);
    EXPECT_FALSE (s.link[space]);
    for (const auto& row : s.chop)
        EXPECT_FLOAT_EQ (row[space], 0.8f);
    s.chop[4][space] = 0.2f;
    rules::toggleLink (s, (int) space);
    EXPECT_TRUE (s.link[space]);
    EXPECT_FLOAT_EQ (s.chop[4][space], 0.2f) << "linking again leaves the cells";
    // The dials are 0 to 5, so these two indices lie just outside the arrays and must not reach
    // them.
    rules::toggleLink (s, 6); // no such dial
    rules::toggleLink (s, -1);
}

// The letters lie like piano keys from a = 60 up, with w and o from the row above as the black
// keys 61 and 73. Case makes no difference, and a key without a note gives -1.
TEST (GrainsKeys, KeyMapAndNoteNames)
{
    const struct
    {
        juce::juce_wchar key;
        int note;
    } keys[] = { { 'a', 60 }, { 'A', 60 }, { 'w', 61 }, { 'k', 72 }, { 'O', 73 }, { 'l', 74 }, { 'z', -1 }, { '1', -1 }, { ' ', -1 } };
    for (const auto& k : keys)
        EXPECT_EQ (rules::keyNote (k.key), k.note) << (char) k.key;

    // The octave is note / 12 - 2. For 127 that is 10 - 2 = 8, and 127 % 12 = 7 is G.
    const struct
    {
        int note;
        const char* name;
    } names[] = { { 60, "C3" }, { 61, "C#3" }, { 74, "D4" }, { 12, "C-1" }, { 0, "C-2" }, { 127, "G8" } };
    for (const auto& n : names)
        EXPECT_EQ (rules::noteName (n.note), juce::String (n.name)) << n.note;
}

// A copy stores dial values together with six flags that say which of them a paste writes. What
// gets pasted is therefore settled by the copy, not by the paste.
TEST (GrainsCellMenu, CopyPasteAndCopyToAll)
{
    Settings s;
    s.knob[pos] = 0.7f;
    s.cellChop[1] = 5; // cell 1 plays chop 5: its menu reads and writes cell 5
    s.link[space] = false;
    s.chop[5][space] = 0.9f;
    rules::Clipboard clip;

    rules::runCellMenu (s, clip, 1, rules::copyPosition);
    EXPECT_TRUE (clip.holds);
    EXPECT_FLOAT_EQ (clip.values[pos], 0.7f) << "a linked dial copies its shared value";
    EXPECT_FLOAT_EQ (clip.values[space], 0.9f) << "an unlinked one the source cell's";
    // Position is dial 2. Space was stored too, but its flag is off, so a paste would leave it
    // alone.
    EXPECT_EQ (clip.pastes, (std::array<bool, 6>{ false, false, true, false, false, false }));
    rules::runCellMenu (s, clip, 0, rules::copyGrain);
    EXPECT_EQ (clip.pastes, (std::array<bool, 6>{ true, true, false, false, false, false }));
    rules::runCellMenu (s, clip, 0, rules::copyEverything);
    EXPECT_EQ (clip.pastes, (std::array<bool, 6>{ true, true, true, true, true, true }));

    // Copied again because copyEverything left all six flags on. The positions then change to 0.2,
    // so a 0.7 after the paste can only come from the clipboard.
    rules::runCellMenu (s, clip, 1, rules::copyPosition);
    const auto before = s;
    s.knob[pos] = 0.2f;
    for (auto& row : s.chop)
        row[pos] = 0.2f;
    rules::runCellMenu (s, clip, 3, rules::paste); // cell 3 plays chop 3
    // The paste writes one cell's row. Were the dial still linked, the shared 0.2 would be read
    // instead of it.
    EXPECT_FALSE (s.link[pos]) << "paste unlinks what it writes";
    EXPECT_FLOAT_EQ (s.chop[3][pos], 0.7f);
    EXPECT_FLOAT_EQ (s.chop[2][pos], 0.2f);
    // Dials 2 and 3 are left out: position was just unlinked, and space has been unlinked since
    // the start of the test.
    EXPECT_TRUE (s.link[0] && s.link[1] && s.link[4] && s.link[5]);
    EXPECT_EQ (s.chop[3][space], before.chop[3][space]) << "only the position was pasted";

    Settings all;
    all.link[space] = false;
    all.chop[2][space] = 0.9f;
    const auto links = all.link;
    // The values come from cell 2, not from the clipboard. They go to the shared knob as well as
    // to the 16 rows, so a dial reads the same whether it is linked or not, and the links can
    // stay.
    rules::runCellMenu (all, clip, 2, rules::copyToAll);
    EXPECT_EQ (all.link, links) << "copy to all keeps the links";
    EXPECT_FLOAT_EQ (all.knob[space], 0.9f);
    for (const auto& row : all.chop)
        EXPECT_FLOAT_EQ (row[space], 0.9f);

    // Outside keys mode the menu works on the chop that the cell plays. The clamp reaches row 15
    // even with 8 chops set, because 16 rows are stored.
    Settings keys;
    keys.mode = sv::grains::modeKeys;
    keys.cellChop[6] = 0;
    EXPECT_EQ (rules::menuSourceCell (keys, 6), 6) << "keys mode: the cell itself";
    keys.mode = sv::grains::modeStep;
    EXPECT_EQ (rules::menuSourceCell (keys, 6), 0);
    keys.cellChop[6] = 99;
    EXPECT_EQ (rules::menuSourceCell (keys, 6), 15) << "a chop from outside is clamped";
    // A step is switched by its place in the row, so cell 6 goes off and cell 15, the source cell
    // just found, stays on.
    rules::runCellMenu (keys, clip, 6, rules::switchStep);
    EXPECT_FALSE (keys.cellOn[6]) << "the cell itself, not its chop";
    EXPECT_TRUE (keys.cellOn[15]);

    rules::Clipboard empty;
    auto untouched = Settings();
    rules::runCellMenu (untouched, empty, 0, rules::paste);
    EXPECT_EQ (untouched, Settings()) << "an empty clipboard pastes nothing";
    // The answer separates choices that alter the settings from those that only fill the
    // clipboard; the latter need no undo step.
    EXPECT_FALSE (rules::menuChanges (rules::copyChaos));
    EXPECT_TRUE (rules::menuChanges (rules::paste));
}

// The extension decides, so "/a/wav", which has no dot, is refused. In a list the text file is
// skipped and the earlier of the two sound files is taken.
TEST (GrainsFiles, SoundFilesInAnyCaseAndTheFirstOfThem)
{
    EXPECT_TRUE (rules::isSoundPath ("/a/b.WAV"));
    EXPECT_TRUE (rules::isSoundPath ("/a/b.Flac"));
    EXPECT_TRUE (rules::isSoundPath ("/a/b.aiff"));
    EXPECT_FALSE (rules::isSoundPath ("/a/b.txt"));
    EXPECT_FALSE (rules::isSoundPath ("/a/wav"));
    EXPECT_EQ (rules::firstSoundPath ({ "/a/notes.txt", "/a/Pad.WAV", "/a/b.ogg" }), std::optional<juce::String> ("/a/Pad.WAV"));
    EXPECT_FALSE (rules::firstSoundPath ({ "/a/notes.txt" }).has_value());
}

// The age is now minus then in unsigned 32-bit milliseconds, and it must exceed 7000: exactly 7000
// keeps the message. From 0xffffff00 to 7000 the counter runs 256 + 7000 = 7256 across its wrap.
TEST (GrainsTick, MessagesExpireAfterSevenSecondsAndRepaintsStayOnThePage)
{
    EXPECT_FALSE (rules::messageExpired ("took it", 1000, 8000));
    EXPECT_TRUE (rules::messageExpired ("took it", 1000, 8001));
    EXPECT_FALSE (rules::messageExpired ({}, 1000, 90000));
    EXPECT_TRUE (rules::messageExpired ("took it", 0xffffff00u, 7000)) << "the counter wraps";

    // The display is 764 by 257.6 here, rounded outward to 258. The cells lie from y 371.6 to
    // 429.6; 2 px more on each side, rounded outward, give 369 to 432 and a right edge of 766,
    // while the left edge is cut at 0.
    const auto r = rules::tickRegions (1064, 644, { 790, 544, 224, 100 });
    EXPECT_EQ (r[0], juce::Rectangle<int> (0, 56, 764, 258));
    EXPECT_EQ (r[1].getX(), 0);
    EXPECT_EQ (r[1].getRight(), 766);
    EXPECT_EQ (r[1].getY(), 369);
    EXPECT_EQ (r[1].getBottom(), 432);
    // 790 - 40 = 750 and 224 + 80 = 304; the height does not grow. From 900 the right edge would
    // be 1164, past the page.
    EXPECT_EQ (r[2], juce::Rectangle<int> (750, 544, 304, 100)) << "grown 40 each way";
    EXPECT_EQ (rules::tickRegions (1064, 644, { 900, 544, 224, 100 })[2].getRight(), 1064) << "cut at the page";
}

// chooseRun gets one level per bar and keeps a stretch from the front of the loud bars: 11 become
// 8, 6 and 7 become 4, and 1 to 3 stay as they are.
TEST (GrainsTrackRun, LoudestStretchOfBars)
{
    // The bars before the loud ones get 0.1, which can continue a run but does not start one here.
    // The expected first bar is therefore the first loud one.
    const auto levels = [] (int bars, int firstLoud, int lastLoud)
    {
        std::vector<float> l ((size_t) bars, 0.0f);
        for (int b = 0; b < bars; ++b)
            l[(size_t) b] = b >= firstLoud && b <= lastLoud ? 1.0f : (b < firstLoud ? 0.1f : 0.0f);
        return l;
    };
    // In the mixed row 0.1 continues the run and 0.05 ends it, which leaves bars 1 and 2; the
    // single loud bar at the end is a shorter run. In the last row no quiet bar follows, so the
    // end of the list has to close the run.
    const struct
    {
        const char* what;
        std::vector<float> levels;
        int first, bars;
    } cases[] = {
        { "bars 2-12 loud: 8 bars", levels (20, 2, 12), 2, 8 },
        { "bars 4-9 loud: 6 give 4", levels (20, 4, 9), 4, 4 },
        { "one loud bar", levels (20, 7, 7), 7, 1 },
        { "three", levels (20, 0, 2), 0, 3 },
        { "seven give 4", levels (20, 3, 9), 3, 4 },
        { "the run goes on at 0.08", { 0.1f, 1.0f, 0.1f, 0.05f, 1.0f }, 1, 2 },
        { "the last bar ends it", { 0.0f, 1.0f, 1.0f }, 1, 2 },
    };
    for (const auto& c : cases)
    {
        const auto run = rules::chooseRun (c.levels);
        ASSERT_TRUE (run.has_value()) << c.what;
        EXPECT_EQ (run->first, c.first) << c.what;
        EXPECT_EQ (run->bars, c.bars) << c.what;
    }
    EXPECT_FALSE (rules::chooseRun (std::vector<float> (20, 0.0f)).has_value());
    EXPECT_FALSE (rules::chooseRun ({}).has_value());

    // A run counts bars from 0 and the name from 1: first 2 with 8 bars is 3 to 2 + 8 = 10.
    EXPECT_EQ (rules::takenName ("Pad", { 2, 8 }), juce::String ("Pad (bars 3-10)"));
    EXPECT_EQ (rules::takenName ("Pad", { 4, 4 }), juce::String ("Pad (bars 5-8)"));
    // A bar is four beats: 4 * 60 / 100 * 48000 = 115200.
    EXPECT_EQ (rules::samplesPerBar (48000.0, 100.0), 115200);
    EXPECT_EQ (rules::samplesPerBar (48000.0, 0.0), 96000) << "no tempo: 120";
}

// Ids are the list index plus one, because a popup menu reports 0 when it is dismissed. A track
// that can't be taken stays listed but disabled, and an empty list becomes one disabled line that
// says why.
TEST (GrainsSources, MenusOfSongTracksAndLibraryResults)
{
    const auto stem = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("grains-menu-stem.wav");
    // The menu needs the file to exist, not to be audio, so any text will do.
    ASSERT_TRUE (stem.replaceWithText ("x"));
    std::vector<sv::song::TrackInfo> tracks (3);
    tracks[0].name = "Keys";
    tracks[0].file = stem.getFullPathName();
    tracks[1].name = "Bass";
    tracks[1].file = stem.getSiblingFile ("no-such-stem.wav").getFullPathName();
    tracks[2].name = "Pad"; // no stem at all

    const auto noSong = rules::songMenuItems (false, {});
    ASSERT_EQ (noSong.size(), 1u);
    EXPECT_EQ (noSong[0].text, juce::String ("Write a song first: then its tracks are here"));
    EXPECT_FALSE (noSong[0].enabled);

    const auto items = rules::songMenuItems (true, tracks);
    ASSERT_EQ (items.size(), 3u);
    EXPECT_EQ (items[0].id, 1);
    EXPECT_TRUE (items[0].enabled);
    EXPECT_FALSE (items[1].enabled);
    EXPECT_FALSE (items[2].enabled);
    EXPECT_EQ (items[2].text, juce::String ("Pad"));
    stem.deleteFile();

    const auto none = rules::libraryMenuItems ({});
    ASSERT_EQ (none.size(), 1u);
    EXPECT_EQ (none[0].text, juce::String ("nothing in your library has that in its name"));
    EXPECT_FALSE (none[0].enabled);
    const auto found = rules::libraryMenuItems ({ "/lib/Pad One.wav", "/lib/b/Tex.flac" });
    ASSERT_EQ (found.size(), 2u);
    EXPECT_EQ (found[1].id, 2);
    EXPECT_EQ (found[1].text, juce::String ("Tex"));
}

// Entries rank by how many of the query's words they match in the file name or the pack. Equal
// counts must keep their order, so the ranking has to be stable.
TEST (GrainsLibrarySearch, WordsRankAndTiesKeepLibraryOrder)
{
    sv::song::Library library;
    const auto add = [&] (const char* path, const char* pack) { library.entries.push_back ({ path, pack }); };
    add ("/lib/Guitar Pluck.wav", "Strings"); // 0: guitar
    add ("/lib/Soft Pad.wav", "Ambient");     // 1
    add ("/lib/Guitar Texture.wav", "Tex");   // 2: guitar, texture
    add ("/lib/x.wav", "Guitars");            // 3: guitar in the pack
    add ("/lib/Keys Texture.aif", "Keys");    // 4: texture
    // Fillers match none of the queries and bring the library to 50 entries, more than the limit
    // of 40 used below.
    for (int i = 0; i < 45; ++i)
        add (("/lib/filler " + std::to_string (i) + ".wav").c_str(), "Misc");

    // Entry 2 has both words; entries 0, 3 and 4 have one each and follow as they stand in the
    // library.
    EXPECT_EQ (sv::song::library::searchLibraryNames (library, "guitar texture", 40),
               juce::StringArray ({ "/lib/Guitar Texture.wav", "/lib/Guitar Pluck.wav", "/lib/x.wav", "/lib/Keys Texture.aif" }));
    EXPECT_EQ (sv::song::library::searchLibraryNames (library, "GUITAR", 2),
               juce::StringArray ({ "/lib/Guitar Pluck.wav", "/lib/Guitar Texture.wav" }));
    // The library holds x.wav, so the empty result shows that short words are dropped. A query
    // left without words finds nothing, unlike the empty query below.
    EXPECT_TRUE (sv::song::library::searchLibraryNames (library, "x q", 40).isEmpty()) << "one-letter words find nothing";
    EXPECT_TRUE (sv::song::library::searchLibraryNames (library, "trombone", 40).isEmpty());

    // A name beyond ASCII is still found; the extension and the folders are no part of the name.
    sv::song::Library accents;
    // The literal is split because a hex escape takes as many hex digits as follow: the C of CHO
    // would otherwise become part of \xa9. The same goes for the c in the query below.
    accents.entries.push_back ({ juce::String (juce::CharPointer_UTF8 ("/lib/guitar/\xc3\xa9"
                                                                       "CHO Vox.wav")),
                                 "Misc" });
    accents.entries.push_back ({ "/lib/guitar/Plain.wav", "Misc" });
    EXPECT_EQ (sv::song::library::searchLibraryNames (accents,
                                                      juce::String (juce::CharPointer_UTF8 ("\xc3\xa9"
                                                                                            "cho")),
                                                      40)
                   .size(),
               1);
    EXPECT_TRUE (sv::song::library::searchLibraryNames (accents, "guitar", 40).isEmpty());
    EXPECT_TRUE (sv::song::library::searchLibraryNames (accents, "wav", 40).isEmpty());

    // The 5 named entries and fillers 0 to 34 make up the 40.
    const auto all = sv::song::library::searchLibraryNames (library, "", 40);
    ASSERT_EQ (all.size(), 40);
    EXPECT_EQ (all[0], juce::String ("/lib/Guitar Pluck.wav"));
    EXPECT_EQ (all[39], juce::String ("/lib/filler 34.wav")) << "the first 40 in library order";
}
} // namespace
