// Draw & sing's pure rules: the layout at full size and squeezed, the section chooser's items and
// default, where play section starts, the octave and scroll steps, the view buttons and the tools.

#include "ui/pages/drawsing/DrawSingRules.h"

#include <gtest/gtest.h>

namespace
{
namespace ds = sv::ui::drawsing;
using L = ds::Layout;

// Builds an open song with just the fields these rules are tested on; the rest keep their
// defaults.
sv::song::job::Status songOf (std::vector<sv::song::Section> sections, double bpm)
{
    sv::song::job::Status s;
    s.songOpen = true;
    s.song.bpm = bpm;
    s.song.sections = std::move (sections);
    return s;
}

TEST (DrawSingRules, TheActionRowScalesDownAndThePlayButtonTakesWhatIsLeft)
{
    // The area is the page less 376 px in width and 32 px in height: 900 - 376 = 524 and 760 - 32
    // = 728.
    const auto l = ds::layout (900, 760, 60.0f); // a text under 68 px counts as 68
    EXPECT_EQ (l.area, juce::Rectangle<int> (18, 16, 524, 728));
    // At full size the row would need 588 px for six buttons, 100 for play and six gaps of 8, or
    // 736. Scaling by 524 / 736 turns 150 into 107 and a gap into 6. Play then gets the remaining
    // 524 - 455 = 69 px, so rounding never pushes the row past the area's right edge at 542.
    const struct
    {
        L::Action action;
        int x, width;
    } row[] = { { L::startMelody, 18, 107 }, { L::record, 131, 91 }, { L::fillWords, 228, 85 }, { L::clear, 319, 50 },
                { L::undo, 375, 43 },        { L::redo, 424, 43 },   { L::play, 473, 69 } };
    for (const auto& c : row)
    {
        SCOPED_TRACE (c.action);
        EXPECT_EQ (l.actions[(size_t) c.action].getX(), c.x);
        EXPECT_EQ (l.actions[(size_t) c.action].getWidth(), c.width);
        EXPECT_EQ (l.actions[(size_t) c.action].getBottom(), 744) << "the area's bottom row";
        EXPECT_EQ (l.actions[(size_t) c.action].getHeight(), 32);
    }
}

TEST (DrawSingRules, AWidePageHasTheFullRowsAndTheRightColumn)
{
    // The measured text width is rounded up to a whole pixel before use, so 75.2 counts as 76.
    const auto l = ds::layout (1600, 1000, 75.2f); // T = 76
    EXPECT_EQ (l.area, juce::Rectangle<int> (18, 16, 1224, 968));
    EXPECT_EQ (l.actions[L::startMelody], juce::Rectangle<int> (18, 952, 150, 32));
    EXPECT_EQ (l.actions[L::redo].getRight(), 18 + 150 + 128 + 120 + 70 + 60 + 60 + 5 * 8);
    // There is room to spare here, so play keeps its full width, 32 px more than its text, and
    // sits against the right edge instead of following redo.
    EXPECT_EQ (l.actions[L::play], juce::Rectangle<int> (1242 - 108, 952, 108, 32));

    // The toolbar from the right edge: next, back, zoom in and out, the octaves, split and the flags.
    EXPECT_EQ (l.tools[L::next], juce::Rectangle<int> (1208, 16, 34, 28));
    EXPECT_EQ (l.tools[L::back].getRight(), 1208 - 6);
    EXPECT_EQ (l.tools[L::zoomIn].getRight(), 1208 - 6 - 34 - 10);
    EXPECT_EQ (l.tools[L::straighten].getWidth(), 96);
    // The tools are placed from the right, so this one position depends on the widths and gaps of
    // all the tools after it: they add up to 722, which puts straighten at 520.
    EXPECT_EQ (l.tools[L::straighten].getX(),
               1242 - (34 + 6 + 34 + 10 + 30 + 4 + 30 + 10 + 56 + 6 + 56 + 14 + 60 + 6 + 80 + 6 + 80 + 6 + 92 + 6 + 96));

    EXPECT_EQ (l.voiceChip, juce::Rectangle<int> (1294, 48, 286, 58));
    EXPECT_EQ (l.sectionBox, juce::Rectangle<int> (1294, 116, 286, 36));
    EXPECT_EQ (l.wordsLabelY, 158);
    EXPECT_EQ (l.lyricsBox, juce::Rectangle<int> (1294, 178, 286, 190)) << "plenty of room: 190";
    EXPECT_EQ (l.toolsLabelY, 374);
    EXPECT_EQ (l.singAsDraw.getY(), 394);
    EXPECT_EQ (l.guideTone.getY(), 424);
    EXPECT_EQ (l.consent, juce::Rectangle<int> (1294, 454, 286, 40));
    EXPECT_EQ (l.sing, juce::Rectangle<int> (1294, 504, 286, 44));
    // The status area takes what remains under the sing button: it starts 10 px below 548 and ends
    // 18 px above the page's bottom, so it is 424 px high.
    EXPECT_EQ (l.statusArea, juce::Rectangle<int> (1294, 558, 286, 1000 - 18 - 548 - 10));
}

TEST (DrawSingRules, TheWordsBoxGrowsWithTheColumnBetweenNinetyAnd190)
{
    // The room left under the section box is height - 36 - 160; the box is 90 below 340 of it,
    // the room - 250 up to 440, 190 above.
    const struct
    {
        int room, box;
    } cases[] = { { 339, 90 }, { 340, 90 }, { 390, 140 }, { 440, 190 }, { 600, 190 } };
    // Adding 196, the 36 and 160 from above, turns the room back into a page height. A room of 390
    // gives 390 - 250 = 140.
    for (const auto& c : cases)
        EXPECT_EQ (ds::layout (900, c.room + 196, 68.0f).lyricsBox.getHeight(), c.box) << c.room;
}

TEST (DrawSingRules, ATinyPageShrinksItsLastPiecesToNothing)
{
    // Subtracting the fixed margins would give a negative width and height here, so the sizes must
    // stop at zero.
    const auto l = ds::layout (300, 20, 68.0f);
    EXPECT_TRUE (l.area.isEmpty());
    for (const auto& r : l.actions)
        EXPECT_TRUE (r.isEmpty());
    // Only the width is checked for the tools, as their height isn't promised to shrink.
    for (const auto& r : l.tools)
        EXPECT_EQ (r.getWidth(), 0);
    EXPECT_EQ (l.sing.getHeight(), 0);
    EXPECT_EQ (l.statusArea.getHeight(), 0);

    const auto short_ = ds::layout (1120, 200, 68.0f); // the column runs out inside the words box
    // This leaves 4 px: the minimum of 90 gives way when the column is shorter than that.
    EXPECT_EQ (short_.lyricsBox.getHeight(), 164 - 30 - 58 - 10 - 36 - 26);
    EXPECT_EQ (short_.consent.getHeight(), 0);
    EXPECT_GE (short_.consent.getY(), short_.lyricsBox.getBottom()) << "nothing overlaps";
}

TEST (DrawSingRules, SectionItemsAndTheChorusTheChooserOpensOn)
{
    // A section holds its first bar counted from 0 and its length, so the last bar shown is their
    // sum: 8 + 4 = 12.
    EXPECT_EQ (ds::sectionItem ({ "verse 1", 0, 8 }), "Verse 1   (bars 1 to 8)");
    EXPECT_EQ (ds::sectionItem ({ "chorus", 8, 4 }), "Chorus   (bars 9 to 12)");
    EXPECT_EQ (ds::sectionItem ({ "", 2, 2 }), "   (bars 3 to 4)");

    using S = std::vector<sv::song::Section>;
    // A chorus at index 0 gives way to a later one, hence 3 in the first case. Of two later ones
    // the earlier wins, and case doesn't matter. A name like "the chorus" doesn't count, so the
    // choice falls to 0, and an empty song gives -1.
    const struct
    {
        S sections;
        int expected;
    } cases[] = {
        { S{ { "Chorus" }, { "verse" }, { "bridge" }, { "chorus 2" } }, 3 },
        { S{ { "intro" }, { "CHORUS" }, { "chorus" } }, 1 },
        { S{ { "chorus" } }, 0 },
        { S{ { "intro" }, { "verse" }, { "the chorus" } }, 0 },
        { S{}, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ds::defaultSection (c.sections), c.expected) << c.sections.size();

    // The arguments are the chosen index, the number of sections and the default. The choice is
    // kept only while it lies from 0 to one below the count.
    EXPECT_EQ (ds::keptSection (2, 3, 1), 2);
    EXPECT_EQ (ds::keptSection (3, 3, 1), 1) << "a shorter list falls back to the default";
    EXPECT_EQ (ds::keptSection (-1, 3, 1), 1);
    EXPECT_EQ (ds::keptSection (0, 0, -1), -1);
}

TEST (DrawSingRules, TheSectionsBeatsStartAndWherePlayStarts)
{
    const auto s = songOf ({ { "verse", 0, 8 }, { "chorus", 8, 4 } }, 120.0);
    EXPECT_EQ (ds::sectionBeats (s, 1), 16.0);
    EXPECT_EQ (ds::sectionBeats (s, 0), 32.0);
    EXPECT_EQ (ds::sectionStartSeconds (s, 1), 16.0);
    EXPECT_EQ (ds::playStartSeconds (s, 1, 6.0), 19.0) << "marker beat 6 at 120 BPM, section at bar 8";
    EXPECT_EQ (ds::playStartSeconds (s, 1, 6.0) * ds::songRate, 19.0 * 48000.0);

    // The indexes just outside the two sections.
    for (const int index : { -1, 2 })
    {
        EXPECT_EQ (ds::sectionBeats (s, index), 16.0) << index;
        EXPECT_EQ (ds::sectionStartSeconds (s, index), 0.0) << index;
    }
    // The sections stay in place and only the flag changes. Section 0 really has 32 beats and
    // section 1 starts at 16 s, so the results 16 and 0 must be the fallbacks.
    sv::song::job::Status closed = s;
    closed.songOpen = false;
    EXPECT_EQ (ds::sectionBeats (closed, 0), 16.0) << "no song: 16 beats";
    EXPECT_EQ (ds::sectionStartSeconds (closed, 1), 0.0);

    const auto slow = songOf ({ { "verse", 2, 4 } }, 20.0); // below 40 BPM the marker counts at 40
    // The section's start uses the song's real tempo, 2 bars of 12 s, while the marker's 4 beats
    // last 1.5 s each: 24 + 6 = 30 s.
    EXPECT_EQ (ds::playStartSeconds (slow, 0, 4.0), 2 * 240.0 / 20.0 + 4 * 60.0 / 40.0);
    // The marker would give 0 - 8 * 0.5 = -4 s, which is raised to 0.
    EXPECT_EQ (ds::playStartSeconds (s, 0, -8.0), 0.0) << "never before the song";
}

TEST (DrawSingRules, OctaveStepsStayWithinTheTopRowsRange)
{
    // A step is 12 semitones held between 67 and 88: 79 + 12 = 91 becomes 88, and 76 - 12 = 64
    // becomes 67. Up and then down need not return to the same row, as 79 goes to 88 and then 76.
    EXPECT_EQ (ds::octaveUp (79), 88);
    EXPECT_EQ (ds::octaveDown (79), 67);
    EXPECT_EQ (ds::octaveDown (88), 76);
    EXPECT_EQ (ds::octaveDown (76), 67);
    EXPECT_EQ (ds::octaveUp (67), 79);
    EXPECT_EQ (ds::octaveUp (88), 88);
}

TEST (DrawSingRules, ScrollStepsAndTheViewButtonsTheyLeaveEnabled)
{
    EXPECT_EQ (ds::viewNext (0.0, 16.0, 16.0), 0.0) << "a 4-bar section with 16 beats shown";
    EXPECT_EQ (ds::viewBack (0.0, 16.0), 0.0);
    EXPECT_EQ (ds::viewNext (0.0, 16.0, 40.0), 16.0);
    // A step is one span, but the start may not exceed beats less span, 40 - 16 = 24. Stepping
    // back from there gives 8, not the 16 it came from.
    EXPECT_EQ (ds::viewNext (16.0, 16.0, 40.0), 24.0) << "never past the section's end";
    EXPECT_EQ (ds::viewBack (24.0, 16.0), 8.0);
    EXPECT_EQ (ds::viewBack (8.0, 16.0), 0.0);
    // Beats less span is negative here, so the start is held at 0.
    EXPECT_EQ (ds::viewNext (0.0, 64.0, 16.0), 0.0) << "a span wider than the section";

    // Back needs a start above 0, and next needs beats beyond start plus span: 16 + 16 reaches 32,
    // so next is off. Zooming in is off at a span of 2 and zooming out at 64.
    const struct
    {
        double start, span, beats;
        bool back, next, in, out;
    } cases[] = {
        { 0, 16, 16, false, false, true, true }, { 0, 16, 32, false, true, true, true },   { 16, 16, 32, true, false, true, true },
        { 4, 2, 16, true, true, false, true },   { 0, 64, 128, false, true, true, false },
    };
    for (const auto& c : cases)
    {
        const auto b = ds::viewButtons (c.start, c.span, c.beats);
        EXPECT_EQ (b.back, c.back) << c.start << " " << c.span << " " << c.beats;
        EXPECT_EQ (b.next, c.next) << c.start << " " << c.span << " " << c.beats;
        EXPECT_EQ (b.zoomIn, c.in) << c.span;
        EXPECT_EQ (b.zoomOut, c.out) << c.span;
    }
}

TEST (DrawSingRules, TheToolsFollowTheCurrentNote)
{
    std::vector<ds::Note> notes (2);
    notes[1].slur = true;
    // Half strength is enough to light vibrato: the tool shows whether there is any, not how much.
    notes[1].v = 0.5f;
    notes[1].st = 1.0f;

    // An index of -1 means no current note. Split stays available because it only needs some notes
    // to exist.
    const auto none = ds::tools (notes, -1);
    EXPECT_FALSE (none.enabled);
    EXPECT_TRUE (none.splitEnabled);
    EXPECT_FALSE (none.hold || none.vibrato || none.slide || none.straighten);

    const auto lit = ds::tools (notes, 1);
    EXPECT_TRUE (lit.enabled);
    EXPECT_TRUE (lit.hold && lit.vibrato && lit.straighten);
    EXPECT_FALSE (lit.slide);

    EXPECT_FALSE (ds::tools (notes, 2).enabled) << "past the notes";
    // Without notes there is nothing to split, even though the index is 0.
    EXPECT_FALSE (ds::tools ({}, 0).splitEnabled);
}

TEST (DrawSingRules, HoldTakesTheWordOfTheNearestEarlierSungNote)
{
    std::vector<ds::Note> notes (4);
    notes[0].word = "you";
    notes[1].word = "and";
    notes[2].word = "me";
    notes[2].slur = true;
    notes[3].word = "too";

    // Searching back from note 3, note 2 is itself held and is skipped, so the word comes from
    // note 1.
    ds::flipHold (notes, 3);
    EXPECT_TRUE (notes[3].slur);
    EXPECT_EQ (notes[3].word, "and") << "the held note before it is passed over";
    ds::flipHold (notes, 3);
    EXPECT_FALSE (notes[3].slur);
    EXPECT_EQ (notes[3].word, "and") << "turning hold off keeps the word";

    // The hold still turns on when there is no earlier note; only the word is left as it was.
    ds::flipHold (notes, 0);
    EXPECT_TRUE (notes[0].slur);
    EXPECT_EQ (notes[0].word, "you") << "no note before it";

    ds::flipVibrato (notes, 1);
    EXPECT_EQ (notes[1].v, 1.0f);
    // A partial strength counts as on, so the flip goes to 0 and not up to 1.
    notes[1].v = 0.3f;
    ds::flipVibrato (notes, 1);
    EXPECT_EQ (notes[1].v, 0.0f);
    ds::flipSlide (notes, 1);
    EXPECT_TRUE (notes[1].sl);

    // A full copy, so that the comparison covers all the notes and not only the edges near the bad
    // indexes.
    const auto before = notes;
    for (const int index : { -1, 4 })
    {
        ds::flipHold (notes, index);
        ds::flipVibrato (notes, index);
        ds::flipSlide (notes, index);
    }
    EXPECT_EQ (notes, before) << "an index outside the notes changes nothing";
}
} // namespace
