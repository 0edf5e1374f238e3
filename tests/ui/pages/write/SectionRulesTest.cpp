// The section view's rules: the shape's names and edits, when a refresh reloads or sends it, the
// buttons, the geometry and what is painted.

#include "ui/pages/write/SectionRules.h"

#include <gtest/gtest.h>

namespace
{
namespace rules = sv::ui::sections;
using Shape = rules::Shape;

// Each entry's section index is its position, read from the size before the push, so after an edit
// the index still tells which entry it was.
Shape shapeOfNames (std::initializer_list<const char*> names, int bars = 4)
{
    Shape shape;
    for (auto* name : names)
        shape.push_back ({ (int) shape.size(), bars, name });
    return shape;
}

// Lays the sections end to end: with intro 4 and verse 8 the verse starts at bar 4. All get the
// energy 0.5 unless a test changes it.
std::vector<sv::song::Section> sectionsOf (std::initializer_list<std::pair<const char*, int>> named)
{
    std::vector<sv::song::Section> sections;
    int first = 0;
    for (const auto& [name, bars] : named)
    {
        sections.push_back ({ name, first, bars, 0.5f });
        first += bars;
    }
    return sections;
}

// The names as the view shows them. shownName needs the whole shape, since an entry's number
// depends on the others of its kind.
std::vector<juce::String> names (const Shape& shape)
{
    std::vector<juce::String> out;
    for (int i = 0; i < (int) shape.size(); ++i)
        out.push_back (rules::shownName (shape, i));
    return out;
}

TEST (SectionRules, ShapeFromTheSongNumbersRepeatsButNotIntrosAndOutros)
{
    const auto shape =
        rules::shapeOf (sectionsOf ({ { "verse 1", 8 }, { "chorus 1", 8 }, { "verse 2", 8 }, { "chorus 2", 16 }, { "outro", 4 } }));
    ASSERT_EQ (shape.size(), 5u);
    // "chorus 2" is stored as its bare kind with the section's index and length. The number is
    // worked out anew for display, so moving or removing entries can't leave old numbers behind.
    EXPECT_EQ (shape[3], (sv::song::arrange::Item{ 3, 16, "chorus" }));
    EXPECT_EQ (names (shape), (std::vector<juce::String>{ "verse 1", "chorus 1", "verse 2", "chorus 2", "outro" }));

    EXPECT_EQ (names (shapeOfNames ({ "intro", "intro", "verse", "outro", "outro" })),
               (std::vector<juce::String>{ "intro", "intro", "verse", "outro", "outro" }));
    // A kind is numbered once it occurs twice, counted from the left, even when other kinds lie
    // between; the single verse stays bare.
    EXPECT_EQ (names (shapeOfNames ({ "bridge", "verse", "bridge" })), (std::vector<juce::String>{ "bridge 1", "verse", "bridge 2" }));
    // The shape has five entries, so index 5 is one past the end and gives an empty name instead
    // of a bad read.
    EXPECT_EQ (rules::shownName (shape, 5), "");
    EXPECT_EQ (rules::kindOf ("pre-chorus 12 "), "pre-chorus");
}

// Edits are gathered until the shape has rested for more than 1100 ms, with no drag going on and
// no rebuild running. The time passed is an unsigned 32-bit difference of millisecond counters,
// which is what makes the wrap cases work.
TEST (SectionRules, TheShapeIsSentOnlyAfterMoreThanThePauseWithoutADrag)
{
    struct Case
    {
        bool edited, rebuilding;
        int dragMode;
        juce::uint32 now, last;
        bool sends;
    };
    // 256 ms before the counter wraps. Adding 1200 gives 944, and 944 - 0xffffff00 in unsigned
    // arithmetic is 1200 again, so the pause counts as over.
    const juce::uint32 nearWrap = 0xffffff00u;
    const Case cases[] = {
        { true, false, 0, 1100, 0, false },                  // exactly the pause: not yet
        { true, false, 0, 1101, 0, true },                   // the first millisecond past it
        { true, false, 1, 5000, 0, false },                  // a move drag holds it
        { true, false, 2, 5000, 0, false },                  // and a lengthen drag
        { true, true, 0, 5000, 0, false },                   // the last one is still being rebuilt
        { false, false, 0, 5000, 0, false },                 // nothing to send
        { true, false, 0, nearWrap + 1200, nearWrap, true }, // across the counter's wrap
        { true, false, 0, 0x80000100u, 0x100u, false },      // a clock read before the edit
        { true, false, 0, 0x7ffffff0u, 5u, true },           // 24.8 days on, where an int would turn negative
    };
    // The two large cases sit on either side of half the range. A difference of 0x80000000 is
    // taken as a clock behind the edit and sends nothing, while 0x7fffffeb is still time passed.
    for (const auto& c : cases)
        EXPECT_EQ (rules::commitsNow (c.edited, c.rebuilding, c.dragMode, c.now, c.last), c.sends)
            << c.edited << c.rebuilding << c.dragMode << " " << c.now << " " << c.last;

    // A reload needs an open song, a version other than the one last seen and no unsent local
    // changes; -1 stands for none seen yet.
    sv::song::job::Status status;
    status.songVersion = 4;
    EXPECT_FALSE (rules::reloads (status, -1, false)) << "no song open";
    status.songOpen = true;
    EXPECT_TRUE (rules::reloads (status, -1, false));
    EXPECT_FALSE (rules::reloads (status, 4, false)) << "the version was seen";
    EXPECT_FALSE (rules::reloads (status, 3, true)) << "local changes are never replaced";

    // A sent shape the job finished without a new version stops waiting; only a copy taken after the
    // send says so.
    status.editsPending = false;
    // The last two arguments are when the status was copied and when the shape was sent. 2001 is
    // later than 2000, so this copy can know of the send; one from the same millisecond might not.
    EXPECT_TRUE (rules::sendEnded (true, status, 4, 2001, 2000));
    EXPECT_FALSE (rules::sendEnded (true, status, 4, 2000, 2000)) << "copied before or as it was sent";
    EXPECT_FALSE (rules::sendEnded (true, status, 4, 1990, 2000));
    // The status has version 4 and the view has seen 3, so the result has arrived and the wait is
    // left for the reload to end.
    EXPECT_FALSE (rules::sendEnded (true, status, 3, 2001, 2000)) << "a new version: the reload ends it";
    EXPECT_FALSE (rules::sendEnded (false, status, 4, 2001, 2000));
    status.editsPending = true;
    EXPECT_FALSE (rules::sendEnded (true, status, 4, 2001, 2000)) << "still queued or being applied";
}

// Whether a button is shown and whether it is enabled are separate answers: in the hidden cases
// duplicate and remove still come out as enabled. Undo is different, as it needs the row to be
// shown as well as an edit.
TEST (SectionRules, ButtonsFollowTheSongThePicksAndTheShape)
{
    struct Case
    {
        bool songOpen, inStudio, edited;
        int selected, picked, entries;
        bool shown, undo, duplicate, remove;
        const char* removeText;
    };
    // Duplicate depends on the selected entry and remove on the picks, so five picks without a
    // selection allow just remove. Remove also needs more than one entry. The number appears in
    // its text from two picks up.
    const Case cases[] = {
        { false, false, false, 0, 1, 3, false, false, true, true, "remove" }, // no song: hidden
        { true, true, true, 0, 1, 3, false, false, true, true, "remove" },    // never on the studio strip
        { true, false, false, -1, 0, 3, true, false, false, false, "remove" },
        { true, false, true, 2, 1, 3, true, true, true, true, "remove" },
        { true, false, false, -1, 5, 6, true, false, false, true, "remove 5" },
        { true, false, false, 0, 1, 1, true, false, true, false, "remove" }, // the last entry stays
        { true, false, false, 1, 2, 3, true, false, true, true, "remove 2" },
    };
    for (const auto& c : cases)
    {
        const auto b = rules::buttons (c.songOpen, c.inStudio, c.edited, c.selected, c.picked, c.entries);
        const auto what = juce::String (c.selected) + " " + juce::String (c.picked) + " " + juce::String (c.entries);
        EXPECT_EQ (b.shown, c.shown) << what;
        EXPECT_EQ (b.undoShown, c.undo) << what;
        EXPECT_EQ (b.duplicateOn, c.duplicate) << what;
        EXPECT_EQ (b.removeOn, c.remove) << what;
        EXPECT_EQ (rules::removeText (c.picked), c.removeText) << what;
    }
}

// The answer is at most one place away from the entry's own index, however far the drag has gone.
// A long drag therefore passes its neighbours one event at a time, and the blocks have to be laid
// out again between the steps.
TEST (SectionRules, DraggingSwapsPastANeighboursCentreOncePerEvent)
{
    // Blocks of 100, 40, 200 and 60 px.
    const std::vector<juce::Rectangle<float>> blocks{ { 0, 10, 100, 50 }, { 100, 10, 40, 50 }, { 140, 10, 200, 50 }, { 340, 10, 60, 50 } };
    struct Case
    {
        int index;
        float x;
        int to;
    };
    // The centres lie at 50, 120, 240 and 370. The comparison is strict, so an entry exactly on a
    // neighbour's centre stays where it is.
    const Case cases[] = {
        { 1, 240.0f, 1 }, // not past the third block's centre (240)
        { 1, 240.5f, 2 }, // past it
        { 1, 390.0f, 2 }, // far past the fourth too: still one step per event
        { 2, 370.5f, 3 }, // past the fourth's centre (370)
        { 3, 239.5f, 2 }, // back before the third's centre
        { 1, 49.5f, 0 },  // before the first's centre
        { 0, -50.0f, 0 }, // nothing before the first
        { 3, 900.0f, 3 }, // nothing after the last
        { 7, 100.0f, 7 }, // an entry that is gone stays put
    };
    for (const auto& c : cases)
        EXPECT_EQ (rules::dragTarget (blocks, c.index, c.x), c.to) << c.index << " at " << c.x;
}

// The drag is turned into whole bars first and then added to the length at the press. The order
// matters for halves: -2.5 bars round to -3, and 16 - 3 = 13, whereas rounding the sum 13.5 would
// give 14.
TEST (SectionRules, LengtheningRoundsHalvesAwayFromZeroWithinOneTo64Bars)
{
    // 12.5 px a bar keeps the half bars exact in floating point: 2.5 * 12.5 = 31.25, which divides
    // back to 2.5.
    const float px = 12.5f;
    struct Case
    {
        int barsAtDown;
        float dragBars;
        int bars;
    };
    const Case cases[] = {
        { 16, 2.4f, 18 }, { 16, -2.5f, 13 }, { 16, 2.5f, 19 }, { 16, 0.49f, 16 }, { 16, -100.0f, 1 }, { 16, 100.0f, 64 }, { 64, 0.6f, 64 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (rules::lengthened (c.barsAtDown, c.dragBars * px, px), c.bars) << c.dragBars;
    // Without a usable bar width the length stays as it was.
    EXPECT_EQ (rules::lengthened (8, 50.0f, 0.0f), 8) << "a zero-width view never divides by zero";
    // An endless drag is ignored too, not clamped to 64 as a long but finite one is.
    EXPECT_EQ (rules::lengthened (8, std::numeric_limits<float>::infinity(), 1.0f), 8);
}

// Each kind is offered once, in the order it first appears, and carries the index of its last
// section. A song with a chorus but no drop gets a drop at the end of the list that borrows the
// last chorus's section.
TEST (SectionRules, TheAddMenuOffersEachKindWithItsLastSectionAndADropAfterAChorus)
{
    const auto song =
        sectionsOf ({ { "intro", 4 }, { "verse 1", 8 }, { "chorus 1", 8 }, { "verse 2", 8 }, { "chorus 2", 16 }, { "outro", 4 } });
    const auto kinds = rules::addKinds (song);
    std::vector<std::pair<juce::String, int>> found;
    for (const auto& k : kinds)
        found.push_back ({ k.name, k.section });
    // Verse points to 3 and chorus to 4, their second occurrences, and the added drop shares 4
    // with the chorus.
    EXPECT_EQ (found, (std::vector<std::pair<juce::String, int>>{
                          { "intro", 0 }, { "verse", 3 }, { "chorus", 4 }, { "outro", 5 }, { "drop", 4 } }));

    const auto withDrop = rules::addKinds (sectionsOf ({ { "chorus", 8 }, { "drop", 8 } }));
    EXPECT_EQ (withDrop.size(), 2u) << "a drop of its own: no second one";
    EXPECT_EQ (rules::addKinds (sectionsOf ({ { "verse", 8 } })).size(), 1u) << "no chorus: no drop";

    auto shape = shapeOfNames ({ "verse", "chorus", "verse" });
    EXPECT_EQ (rules::addMenuHeader (shape, -1), "add at the end");
    EXPECT_EQ (rules::addMenuHeader (shape, 2), "add after verse 2");
    // The return value is where the new entry landed. After entry 0 that is 1, and with nothing
    // selected (-1) the entry goes to the end, here index 4 since the shape has four entries by
    // then.
    EXPECT_EQ (rules::insertAfter (shape, 0, { 4, 16, "chorus" }), 1);
    EXPECT_EQ (rules::insertAfter (shape, -1, { 0, 4, "intro" }), 4);
    // Numbers follow position: the chorus put in later stands first, so it becomes chorus 1 and
    // the older one chorus 2.
    EXPECT_EQ (names (shape), (std::vector<juce::String>{ "verse 1", "chorus 1", "chorus 2", "verse 2", "intro" }));
}

// Both edits change the shape in place and return the index to select next, or -1 when nothing
// changed.
TEST (SectionRules, DuplicateAndRemoveKeepAtLeastOneEntryAndSelectWhatFollows)
{
    auto shape = shapeOfNames ({ "a", "b" });
    EXPECT_EQ (rules::duplicate (shape, 0), 1);
    EXPECT_EQ (names (shape), (std::vector<juce::String>{ "a 1", "a 2", "b" }));
    // The copy has made three entries, so 3 is the first index past the end. Bad indices must
    // leave the shape as it is, which the size check below confirms.
    EXPECT_EQ (rules::duplicate (shape, 3), -1);
    EXPECT_EQ (rules::duplicate (shape, -1), -1);
    EXPECT_EQ (shape.size(), 3u);

    struct Case
    {
        int entries;
        std::set<int> picked;
        int selected;
        std::vector<int> left; // the first entries' section indices that stay
        int selection;
    };
    // Picks go from the highest index down, so the lower ones stay valid, and it stops at one
    // entry. The new selection is the lowest index removed, held to the new last entry: removing 3
    // and 1 of six gives 1, removing 3 of four gives 2. The selected entry is removed when there
    // are no picks.
    const Case cases[] = {
        { 2, { 0, 1 }, 1, { 0 }, 0 },          // both picked: only the higher goes
        { 6, { 1, 3 }, 3, { 0, 2, 4, 5 }, 1 }, // the former third block is selected
        { 4, {}, 3, { 0, 1, 2 }, 2 },          // the last: the new last is selected
        { 1, { 0 }, 0, { 0 }, -1 },            // the only entry stays
        { 3, {}, -1, { 0, 1, 2 }, -1 },        // nothing picked or selected
        { 3, { 9 }, 0, { 0, 1, 2 }, -1 },      // picks that are gone change nothing
        { 5, { 0, 1, 2, 3, 4 }, 0, { 0 }, 0 }, // all picked: the first stays
    };
    for (const auto& c : cases)
    {
        Shape s;
        // Section indices start out equal to the positions, so those that remain show exactly
        // which entries were taken.
        for (int i = 0; i < c.entries; ++i)
            s.push_back ({ i, 4, "x" });
        EXPECT_EQ (rules::remove (s, c.picked, c.selected), c.selection) << c.entries << " " << c.selected;
        std::vector<int> left;
        for (const auto& item : s)
            left.push_back (item.sectionIndex);
        EXPECT_EQ (left, c.left) << c.entries << " " << c.selected;
    }
}

// A toggle returns the block to select: the clicked one, even if the click unpicked it, or -1 once
// the set is empty. The selected block can thus lie outside the picks.
TEST (SectionRules, ShiftClicksTogglePicksAndTheClickedBlockStaysSelected)
{
    std::set<int> picked;
    EXPECT_EQ (rules::togglePick (picked, 0), 0);
    EXPECT_EQ (rules::togglePick (picked, 2), 2);
    EXPECT_EQ (rules::togglePick (picked, 3), 3);
    EXPECT_EQ (picked, (std::set<int>{ 0, 2, 3 }));
    EXPECT_EQ (rules::togglePick (picked, 2), 2) << "unpicked, and still the selected block";
    EXPECT_EQ (picked, (std::set<int>{ 0, 3 }));
    auto shape = shapeOfNames ({ "a", "b", "c", "d" });
    // The picks decide, not the selection: 0 and 3 go, while the selected entry 2 stays. The
    // lowest index removed was 0, so 0 is selected next.
    EXPECT_EQ (rules::remove (shape, picked, 2), 0);
    EXPECT_EQ (names (shape), (std::vector<juce::String>{ "b", "c" }));

    std::set<int> one{ 1 };
    EXPECT_EQ (rules::togglePick (one, 1), -1) << "nothing left picked: nothing selected";
}

// Blocks are tried from left to right. For each one a modifier click inside it comes first, then
// the band around its right edge, then a plain press inside. Changing that order changes which
// block an edge press belongs to. Drag mode 0 is none, 1 moves and 2 lengthens.
TEST (SectionRules, APressLengthensNearARightEdgeBeforeItMovesOrPicks)
{
    const std::vector<juce::Rectangle<float>> blocks{ { 10, 20, 100, 40 }, { 114, 20, 100, 40 } };
    struct Case
    {
        float x, y;
        bool modifier;
        int block, dragMode;
        bool toggle;
    };
    // The first block ends at x 110 and the second starts at 114. The band reaches less than 7 px
    // to either side, from above 103 to below 117, so it covers the gap and the first pixels of
    // the next block.
    const Case cases[] = {
        { 50, 30, false, 0, 1, false },   // inside: move
        { 104, 30, false, 0, 2, false },  // 6 px inside the right edge: lengthen
        { 116, 30, false, 0, 2, false },  // over the next block, within 7 px of the first's edge
        { 121, 30, false, 1, 1, false },  // 11 px past it: the next block moves
        { 103, 30, false, 0, 1, false },  // exactly 7 px: not the band
        { 50, 10, false, -1, 0, false },  // above the blocks
        { 300, 30, false, -1, 0, false }, // beside them
        { 104, 30, true, 0, 0, true },    // a pick click inside wins over the band
        { 116, 30, true, 0, 2, false },   // the band of the block before is tried first
        { 212, 80, false, 1, 2, false },  // below a block's top counts as on it
    };
    for (const auto& c : cases)
    {
        const auto press = rules::pressAt (blocks, c.x, c.y, c.modifier);
        EXPECT_EQ (press.block, c.block) << c.x << "," << c.y;
        EXPECT_EQ (press.dragMode, c.dragMode) << c.x << "," << c.y;
        EXPECT_EQ (press.toggle, c.toggle) << c.x << "," << c.y;
    }
    // 110 is the first block's right edge and still counts, unlike in juce::Rectangle::contains,
    // which leaves the right edge out.
    EXPECT_EQ (rules::blockAt (blocks, 110, 30), 0) << "edges count";
    EXPECT_EQ (rules::blockAt (blocks, 112, 30), -1) << "the gap between blocks";
    EXPECT_TRUE (rules::onResizeBand (blocks, 116, 30));
    // One pixel above the blocks' top at 20. There is a limit upwards, though not downwards.
    EXPECT_FALSE (rules::onResizeBand (blocks, 116, 19));
    EXPECT_FALSE (rules::onResizeBand (blocks, 60, 30));
}

TEST (SectionRules, GeometryOnTheWritePageAndTheStudioStrip)
{
    const auto write = rules::areaOf (1040, 182, false);
    EXPECT_FLOAT_EQ (write.width, 1024);
    EXPECT_FLOAT_EQ (write.header, 22);
    EXPECT_FLOAT_EQ (write.height, 96) << "at most 96 px high";
    EXPECT_FLOAT_EQ (write.top, 82) << "ending 4 px above the bottom";
    // At a height of 60 there is no room for 96 px: the blocks shrink to 22 and run from 34 to 56.
    const auto small = rules::areaOf (200, 60, false);
    EXPECT_FLOAT_EQ (small.height, 22);
    EXPECT_FLOAT_EQ (small.top, 34);
    const auto strip = rules::areaOf (752, 50, true);
    EXPECT_FLOAT_EQ (strip.top, 30);
    EXPECT_FLOAT_EQ (strip.height, 16);
    // Too small for the margins: the sizes stop at 0 instead of turning negative.
    const auto none = rules::areaOf (4, 2, false);
    EXPECT_FLOAT_EQ (none.width, 0);
    EXPECT_FLOAT_EQ (none.height, 0);

    // 16 bars over 1024 px: 64 px a bar; blocks inset 2 px a side, 1 px through the window.
    EXPECT_FLOAT_EQ (rules::barX (4, write, 16, nullptr), 8 + 256);
    // Bars 4 to 8 run from 264 to 520. Taking 2 px off each side gives 266 and a width of 252.
    EXPECT_EQ (rules::blockBounds (264, 520, write, false), (juce::Rectangle<float> (266, 82, 252, 96)));
    // With a window, its visible bars fill the width instead of the whole song: 736 px over 8 bars
    // is 92 px a bar. Bar 56 then sits at the left margin and bar 64 at the right end.
    ArrView window;
    window.firstBar = 56;
    window.visibleBars = 8; // 8 of 64 bars
    EXPECT_FLOAT_EQ (rules::barX (56, strip, 64, &window), 8);
    EXPECT_FLOAT_EQ (rules::barX (64, strip, 64, &window), 8 + 736);
    EXPECT_EQ (rules::blockBounds (8, 100, strip, true), (juce::Rectangle<float> (9, 30, 90, 16)));

    EXPECT_FLOAT_EQ (rules::blockHeight (write, 1.0f, false), 96);
    // A silent section keeps 40 % of the height, 38.4 px, so that it can still be seen and
    // clicked.
    EXPECT_FLOAT_EQ (rules::blockHeight (write, 0.0f, false), 96 * 0.4f);
    EXPECT_FLOAT_EQ (rules::blockHeight (write, 3.0f, false), 96) << "energy clamped";
    // On the strip the energy is ignored: at 16 px the blocks take the full height.
    EXPECT_FLOAT_EQ (rules::blockHeight (strip, 0.1f, true), 16);
}

// A block's length and place come from the edited shape, its energy from the song's section that
// the entry points to. Here the shape turns the song's order round, so position and section index
// differ.
TEST (SectionRules, BlocksTakeTheirSectionsEnergyAndReferencesTheirShareOfTheLargest)
{
    auto sections = sectionsOf ({ { "verse", 8 }, { "chorus", 8 } });
    sections[1].energy = 0.9f;
    const Shape shape{ { 1, 4, "chorus" }, { 0, 8, "verse" }, { 7, 2, "chorus" } };
    const auto blocks = rules::songBlocks (shape, sections);
    ASSERT_EQ (blocks.size(), 3u);
    EXPECT_EQ (blocks[1].firstBar, 4);
    // 4 + 8 bars lie before the third block: first bars are summed from the shape, not read from
    // the sections.
    EXPECT_EQ (blocks[2].firstBar, 12);
    EXPECT_FLOAT_EQ (blocks[0].energy, 0.9f);
    // Index 7 is held to the last section, 1, whose energy is 0.9.
    EXPECT_FLOAT_EQ (blocks[2].energy, 0.9f) << "a section index past the song is clamped";
    EXPECT_EQ (blocks[2].name, "chorus 2");
    EXPECT_EQ (rules::totalBars (blocks), 14);
    EXPECT_FLOAT_EQ (rules::songBlocks (shape, {})[0].energy, 0.5f) << "no sections: the middle energy";

    const std::vector<sv::song::RefSection> reference{ { "intro", 0, 8, 0.2f }, { "chorus", 8, 16, 0.8f } };
    const auto shapeOfReference = rules::referenceBlocks (reference);
    // 0.2 / 0.8 = 0.25: a reference's energies are taken relative to its loudest section, which
    // comes out as 1.
    EXPECT_FLOAT_EQ (shapeOfReference[0].energy, 0.25f);
    EXPECT_FLOAT_EQ (shapeOfReference[1].energy, 1.0f);
    EXPECT_EQ (rules::totalBars (shapeOfReference), 24);
    // The largest energy is 0 here, so the share would be 0 / 0; the result has to be a plain 0.
    const std::vector<sv::song::RefSection> flat{ { "intro", 0, 8, 0.0f } };
    EXPECT_FLOAT_EQ (rules::referenceBlocks (flat)[0].energy, 0.0f) << "all silent: drawn at the lowest height";
}

// The header texts, labels and colours are checked as finished values, so a change in wording,
// rounding or alpha shows up here.
TEST (SectionRules, HeaderLabelsAndColours)
{
    sv::song::Song song;
    song.title = "Night Drive";
    song.bpm = 139.6;
    song.key = 14;
    song.minor = true;
    const auto dot = juce::String (juce::CharPointer_UTF8 ("  \xc2\xb7  "));
    // 139.6 is shown rounded as 140. Key 14 wraps round the twelve notes to 2, which is D. 48 bars
    // of four beats at 139.6 last about 82.5 seconds, shown as 1:23.
    const auto start = "Night Drive" + dot + "140 BPM" + dot + "D MINOR" + dot + "1:23" + dot + "48 BARS" + dot;
    EXPECT_EQ (rules::songHeader (song, 48, false, false), start + "RIGHT-CLICK A SECTION TO CHANGE IT");
    // Both flags are set here and the new shape's text wins over the rebuilding one.
    EXPECT_EQ (rules::songHeader (song, 48, true, true), start + "NEW SHAPE: MAKING IT IN A MOMENT");
    EXPECT_EQ (rules::songHeader (song, 48, false, true), start + "REBUILDING...");
    song.bpm = 10.0;
    // 10 bars are 40 beats, which last a minute at 40; at the song's own tempo of 10 they would
    // last four.
    EXPECT_TRUE (rules::songHeader (song, 10, false, false).contains ("1:00")) << "tempos under 40 time as 40";

    sv::song::job::Status status;
    status.message = "rendering drums";
    // A message alone isn't shown: while the stage is still at its default the given header stays.
    // Once the stage is rendering the message replaces it.
    EXPECT_EQ (rules::headerShown (status, "the shape"), "THE SHAPE");
    status.stage = sv::song::job::rendering;
    EXPECT_EQ (rules::headerShown (status, "the shape"), "RENDERING DRUMS");
    EXPECT_TRUE (rules::headerDrawn (false, false, false, false));
    // The first flag alone takes the header away; with it set, the second or the fourth brings it
    // back.
    EXPECT_FALSE (rules::headerDrawn (true, false, false, false));
    EXPECT_TRUE (rules::headerDrawn (true, true, false, false));
    EXPECT_TRUE (rules::headerDrawn (true, false, false, true));

    // The fourth argument puts name and bars on one line, and without the third the bars are
    // dropped.
    EXPECT_EQ (rules::blockLabel ("verse 2", 8, true, true), "VERSE 2  8");
    EXPECT_EQ (rules::blockLabel ("verse 2", 8, true, false), "VERSE 2\n8 BARS");
    EXPECT_EQ (rules::blockLabel ("chorus", 8, false, false), "CHORUS");

    const auto& theme = *sv::ui::theme (2);
    struct Case
    {
        const char* name;
        juce::Colour colour;
    };
    // The kind is matched at the start of the name, so a number behind it makes no difference. The
    // greys' alpha 0xe6 equals the 230 of the accent colours, while the bridge is more
    // transparent.
    const Case cases[] = {
        { "chorus 2", theme.accent.withAlpha ((juce::uint8) 230) },
        { "drop", theme.accent.withAlpha ((juce::uint8) 230) },
        { "verse 1", theme.accent.withSaturation (0.35f).withBrightness (0.55f).withAlpha ((juce::uint8) 230) },
        { "bridge", theme.accentLight.withAlpha ((juce::uint8) 126) },
        { "intro", juce::Colour (0xe63a3a40) },
        { "pre-chorus", juce::Colour (0xe63a3a40) }, // by prefix: not a chorus
    };
    for (const auto& c : cases)
        EXPECT_EQ (rules::blockColour (c.name, theme), c.colour) << c.name;

    // The position is in samples at 48000 a second: 4 seconds at 120 are 8 beats, or 2 bars.
    EXPECT_DOUBLE_EQ (rules::playheadBar (48000.0 * 4.0, 120.0), 2.0);
    // 6 seconds at 40 are 4 beats, one bar; at 20 it would be half a bar.
    EXPECT_DOUBLE_EQ (rules::playheadBar (48000.0 * 6.0, 20.0), 1.0) << "tempo at least 40";
}
} // namespace
