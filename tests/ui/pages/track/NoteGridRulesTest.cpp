// The piano roll's rules: its rows and hit test, the song's key, the drag maths, the computer-keyboard
// piano, how long a heard note lasts, the pitch window, the hint line, note names, which parts open in
// the roll and what is committed.

#include "ui/pages/track/NoteGridRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
namespace notes = sv::ui::notes;
using sv::song::Note;

Note note (double start, double length, int pitch, float velocity = 0.8f)
{
    return { start, length, pitch, velocity, false, -1 };
}

// 1000 x 400: W 924, H 276, rows of 16 px; 16 beats in view, so 57.75 px a beat.
notes::Layout roll (int lowest = 52)
{
    return notes::layout (1000, 400, { 0.0, 16.0 }, lowest);
}

TEST (NoteGridRules, RowsAreAFifteenthOfTheNoteAreaWithinEightToSixteenAndAtLeastFourOfThem)
{
    const struct
    {
        int h;
        float row;
        int rows;
    } cases[] = {
        { 400, 16.0f, 17 }, // 276 / 15 is above 16
        { 349, 15.0f, 15 }, // H 225
        { 224, 8.0f, 12 },  // 100 / 15 is below 8
        { 150, 8.0f, 4 },   // 3 whole rows are taken as 4
        { 60, 8.0f, 4 },    // no room at all
    };
    for (const auto& c : cases)
    {
        const auto l = notes::layout (900, c.h, {}, 36);
        EXPECT_FLOAT_EQ (l.row, c.row) << c.h;
        EXPECT_EQ (l.rows, c.rows) << c.h;
        EXPECT_EQ (l.width, 824);
    }
    const auto l = roll (36);
    EXPECT_FLOAT_EQ (l.rowTop (36), 362.0f) << "the lowest pitch sits on the bottom row";
    EXPECT_FLOAT_EQ (l.rowTop (37), 346.0f);
    for (int p : { 36, 40, 52 })
        EXPECT_EQ (l.pitchAt (l.rowTop (p) + 8.0f), p) << "a row's middle is its pitch";
    EXPECT_FLOAT_EQ (l.xOf (1.0), 121.75f);
    EXPECT_DOUBLE_EQ (l.beatAt (121.75f), 1.0);
}

TEST (NoteGridRules, TheHitTestTakesTheLastNoteFirstWithAnEndZoneAndAFewPixelsOfSlack)
{
    const auto l = roll();
    const float y60 = l.rowTop (60) + 8.0f;
    // note 0 spans x 64-121.75, note 1 92.9-150.6 on the same row, note 2 a sliver at beat 4 (x 295)
    const notes::Notes list = { note (0.0, 1.0, 60), note (0.5, 1.0, 60), note (4.0, 0.01, 60), note (0.0, 4.0, 62) };
    const struct
    {
        float x, y;
        int index;
        bool onEnd;
    } cases[] = {
        { 70.0f, y60, 0, false },                     // only the first note there
        { 100.0f, y60, 1, false },                    // both: the later one wins
        { 145.0f, y60, 1, true },                     // within 8 px of its end
        { 152.5f, y60, 1, true },                     // 2 px of slack past the end
        { 153.0f, y60, -1, false },                   // beyond it
        { 296.0f, y60, 2, false },                    // a sliver is 4 px wide...
        { 298.0f, y60, 2, true },                     // ...with 35 % of it as its end zone
        { 301.5f, y60, -1, false },                   //
        { 100.0f, y60 - 16.0f, -1, false },           // the row above holds nothing there
        { 100.0f, l.rowTop (62), 3, false },          // a row's top edge is its own
        { 100.0f, l.rowTop (62) + 16.0f, -1, false }, // its bottom edge is the empty row below's
    };
    for (const auto& c : cases)
    {
        const auto hit = notes::noteAt (list, l, { c.x, c.y });
        EXPECT_EQ (hit.index, c.index) << c.x << ", " << c.y;
        EXPECT_EQ (hit.onEnd, c.onEnd) << c.x << ", " << c.y;
    }
    EXPECT_EQ (notes::noteAt ({}, l, { 100.0f, y60 }).index, -1);

    // the lasso takes every note its rectangle meets; an empty rectangle none
    EXPECT_EQ (notes::lassoed (list, l, { 110.0f, y60 + 4.0f }, { 90.0f, y60 - 30.0f }), (std::vector<size_t>{ 0, 1, 3 }));
    EXPECT_EQ (notes::lassoed (list, l, { 290.0f, y60 }, { 300.0f, y60 + 1.0f }), (std::vector<size_t>{ 2 }));
    EXPECT_TRUE (notes::lassoed (list, l, { 100.0f, y60 }, { 100.0f, y60 }).empty());
}

TEST (NoteGridRules, AddedNotesLandInTheKeyAndMovedOnesStepInTheirDirection)
{
    const struct
    {
        int pitch, key;
        bool minor;
        int added;
    } adds[] = {
        { 61, 0, false, 62 },   // C# in C major adds D
        { 71, 0, false, 71 },   // B is in C major
        { 66, 0, false, 67 },   // F# adds G
        { 68, 9, true, 69 },    // G# in A minor adds A
        { 63, 9, true, 64 },    // D# in A minor adds E
        { 127, 1, false, 126 }, // above 127 there is no pitch: the one below
    };
    for (const auto& c : adds)
    {
        EXPECT_EQ (notes::toKey (c.pitch, c.key, c.minor), c.added) << c.pitch;
        EXPECT_TRUE (notes::inScale (c.added, c.key, c.minor)) << c.pitch;
    }

    const struct
    {
        int from, rows;
        bool inKey;
        int key, moved;
    } moves[] = {
        { 64, 1, true, 0, 65 },    // E up lands on F
        { 65, 1, true, 0, 67 },    // F up skips F# to G
        { 67, -1, true, 0, 65 },   // G down skips F# to F
        { 61, 0, true, 0, 61 },    // sideways keeps even a pitch outside the key
        { 65, 1, false, 0, 66 },   // any note: every semitone
        { 61, 12, false, 0, 73 },  // an octave, key rule off (Shift)
        { 120, 40, true, 0, 127 }, // held to 127 (G, in C major)
        { 120, 40, true, 1, 126 }, // 127 is outside C# major and 128 is none: one back
        { 5, -40, true, 11, 1 },   // 0 is outside B major and -1 is none: one back
        { 5, -40, false, 11, 0 },
    };
    for (const auto& c : moves)
        EXPECT_EQ (notes::movedPitch (c.from, c.rows, c.inKey, c.key, false), c.moved) << c.from << " + " << c.rows << " in " << c.key;

    EXPECT_EQ (notes::outsideKey ({ note (0, 1, 61), note (1, 1, 60), note (2, 1, 70) }, 0, false), 2);
    EXPECT_EQ (notes::outsideKey ({ note (0, 1, 61) }, 1, false), 0) << "C# major";
}

TEST (NoteGridRules, DragsMoveInWholeStepsWithinTheSongAndLengthsStayWithinHalfAStepAndTheEnd)
{
    const struct
    {
        double beats;
        int spb;
        double snapped;
    } offsets[] = {
        { 0.3, 4, 0.25 },
        { 0.1, 4, 0.0 },
        { 0.375, 4, 0.5 },
        { -0.375, 4, -0.5 },
        { 1.4, 1, 1.0 },
        { -0.2, 8, -0.25 },
        { std::numeric_limits<double>::quiet_NaN(), 4, 0.0 },
    };
    for (const auto& c : offsets)
        EXPECT_DOUBLE_EQ (notes::snappedOffset (c.beats, c.spb), c.snapped) << c.beats;

    EXPECT_DOUBLE_EQ (notes::movedStart (1.0, -3.0, 16.0, 4), 0.0);
    EXPECT_DOUBLE_EQ (notes::movedStart (15.0, 2.0, 16.0, 4), 15.75) << "the last step is the last start";
    EXPECT_DOUBLE_EQ (notes::movedStart (3.0, 0.5, 16.0, 4), 3.5);
    EXPECT_DOUBLE_EQ (notes::stretchedLength (0.01, 2.0, 16.0, 4), 0.125) << "half a step at least";
    EXPECT_DOUBLE_EQ (notes::stretchedLength (-3.0, 2.0, 16.0, 8), 0.0625);
    EXPECT_DOUBLE_EQ (notes::stretchedLength (20.0, 2.0, 16.0, 4), 14.0) << "to the song's end at most";

    // a new note: snapped down to the grid, the last dragged length within one step and the song
    EXPECT_DOUBLE_EQ (notes::addedStart (3.99, 4), 3.75);
    EXPECT_DOUBLE_EQ (notes::addedStart (1.0 - 1e-12, 4), 1.0) << "a hair before a step is that step";
    EXPECT_DOUBLE_EQ (notes::addedStart (2.6, 1), 2.0);
    EXPECT_DOUBLE_EQ (notes::addedLength (15.75, 0.5, 16.0, 4), 0.25) << "the last step's note ends with the song";
    EXPECT_DOUBLE_EQ (notes::addedLength (0.0, 0.01, 16.0, 4), 0.25);
    EXPECT_DOUBLE_EQ (notes::addedLength (0.0, 2.25, 16.0, 4), 2.25);
}

TEST (NoteGridRules, TheWheelScrollsWholeRowsWithinTheRangeAndTheWindowCentresOnTheNotes)
{
    const struct
    {
        notes::RowScroll from;
        float dy;
        bool smooth;
        int lowest;
        double rest;
    } cases[] = {
        { { 36, 0.0 }, 1.0f, false, 42, 0.0 },                                           // a stepped wheel: 6 rows up
        { { 36, 0.0 }, 0.1f, true, 36, 0.5 },                                            // half a row kept
        { { 36, 0.5 }, 0.1f, true, 37, 0.0 },                                            // and the next half makes one
        { { 36, -0.5 }, 0.1f, true, 36, 0.0 },   { { 36, 0.0 }, -0.3f, true, 35, -0.5 }, // truncated toward zero
        { { 3, 0.0 }, -1.0f, false, 0, 0.0 },                                            // never below 0
        { { 105, 0.0 }, 5.0f, false, 110, 0.0 },                                         // nor above 127 - 17
    };
    for (const auto& c : cases)
    {
        const auto to = notes::scrollRows (c.from, c.dy, c.smooth, 17);
        EXPECT_EQ (to.lowestPitch, c.lowest) << c.from.lowestPitch << " " << c.dy;
        EXPECT_NEAR (to.rest, c.rest, 1e-6) << c.from.lowestPitch << " " << c.dy;
    }

    EXPECT_EQ (notes::centredLowest ({}, true, 400), 28) << "an empty 808 part centres on 36, 17 rows";
    EXPECT_EQ (notes::centredLowest ({}, false, 400), 52) << "another on 60";
    EXPECT_EQ (notes::centredLowest ({ note (0, 1, 40), note (1, 1, 70), note (2, 1, 50) }, false, 400), 47) << "the middle of 40 and 70";
    EXPECT_EQ (notes::centredLowest ({ note (0, 1, 127) }, false, 400), 110) << "held under 127";
    EXPECT_EQ (notes::centredLowest ({ note (0, 1, 2) }, false, 400), 0);
    EXPECT_EQ (notes::clampLowest (120, 4), 120);
    EXPECT_EQ (notes::clampLowest (125, 4), 123);
}

TEST (NoteGridRules, ThePianoKeysPlayFromTheOctaveChosenAndHeardNotesLastWithinLimits)
{
    EXPECT_EQ (notes::pianoKey ('a'), 0);
    EXPECT_EQ (notes::pianoKey ('w'), 1);
    EXPECT_EQ (notes::pianoKey ('k'), 12);
    EXPECT_EQ (notes::pianoKey (';'), 16);
    EXPECT_EQ (notes::pianoKey ('q'), -1);
    EXPECT_EQ (notes::pianoKey ('A'), -1) << "keys are compared in lower case by the caller";

    const struct
    {
        int octave, direction;
        bool is808;
        int next;
    } octaves[] = {
        { -1, 1, false, 5 },                       // not chosen yet: from 4, not from -1
        { -1, -1, false, 3 }, { -1, -1, true, 1 }, // an 808 part starts at 2
        { 7, 1, false, 7 },   { 0, -1, true, 0 },  { 3, 1, true, 4 },
    };
    for (const auto& c : octaves)
        EXPECT_EQ (notes::steppedOctave (c.octave, c.direction, c.is808), c.next) << c.octave << " " << c.direction;
    EXPECT_EQ (notes::pianoPitch (0, notes::startOctave (false)), 60);
    EXPECT_EQ (notes::pianoPitch (0, notes::startOctave (true)), 36);
    EXPECT_EQ (notes::pianoPitch (0, 7), 96);
    EXPECT_EQ (notes::pianoPitch (16, 7), 112);
    EXPECT_EQ (notes::pianoPitch (0, 0), 12);
    EXPECT_EQ (notes::pianoPitch (16, 12), 127);

    const struct
    {
        double beats, bpm, seconds;
    } hears[] = {
        { 1.0, 120.0, 0.5 },
        { 0.1, 120.0, 0.12 },
        { 4.0, 60.0, 1.2 },
        { 0.5, 30.0, 0.75 },                                     // 40 bpm at least
        { 0.5, std::numeric_limits<double>::quiet_NaN(), 0.75 }, // no tempo: 40
        { std::numeric_limits<double>::infinity(), 120.0, 0.12 },
    };
    for (const auto& c : hears)
        EXPECT_DOUBLE_EQ (notes::hearSeconds (c.beats, c.bpm), c.seconds) << c.beats << " at " << c.bpm;
}

TEST (NoteGridRules, TheHintCountsNotesOutsideTheKeyAndNotesAreNamedFromCMinusTwo)
{
    const auto one = notes::hint (1), three = notes::hint (3), none = notes::hint (0);
    EXPECT_EQ (one.text, "1 NOTE IS OUTSIDE THE KEY (ORANGE): DRAG THEM UP OR DOWN TO FIX");
    EXPECT_EQ (three.text, "3 NOTES ARE OUTSIDE THE KEY (ORANGE): DRAG THEM UP OR DOWN TO FIX");
    EXPECT_TRUE (one.warns && three.warns);
    EXPECT_FALSE (none.warns);
    EXPECT_TRUE (none.text.startsWith ("CLICK: ADD   |   DRAG: MOVE"));
    EXPECT_TRUE (none.text.endsWith ("KEYS A-K: PLAY, Z / X: OCTAVE"));

    const struct
    {
        int pitch;
        const char* name;
    } names[] = { { 60, "C3" }, { 36, "C1" }, { 0, "C-2" }, { 11, "B-2" }, { 61, "C#3" }, { 127, "G8" }, { -1, "" }, { 128, "" } };
    for (const auto& c : names)
        EXPECT_EQ (notes::noteText (c.pitch), c.name) << c.pitch;
}

TEST (NoteGridRules, MelodicPartsWithNotesAndEveryMidiPartOpenInTheRoll)
{
    using K = sv::song::PartKind;
    const auto view = [] (bool valid, K kind, const char* name, bool withNotes, bool midi)
    {
        sv::song::job::PartView v;
        v.valid = valid;
        v.kind = kind;
        v.name = name;
        v.midi = midi;
        if (withNotes)
            v.notes = { note (0, 1, 60) };
        return v;
    };
    const struct
    {
        sv::song::job::PartView v;
        bool opens;
    } cases[] = {
        { view (true, K::lead, "Keys", true, false), true },
        { view (true, K::bass, "808", true, false), true },
        { view (true, K::lead, "Keys", false, false), false },           // nothing to edit
        { view (true, K::lead, "vocal (lead)", true, false), false },    // a vocal
        { view (true, K::lead, "layer (strings)", true, false), false }, // a layer
        { view (true, K::pad, "Pad", true, false), false },
        { view (true, K::drums, "Drums", true, true), true }, // a played MIDI part always
        { view (true, K::libraryLoop, "take", false, true), true },
        { view (false, K::lead, "Keys", true, true), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (notes::opensInRoll (c.v), c.opens) << c.v.name << " " << (int) c.v.kind;
}

TEST (NoteGridRules, CommittedNotesStartInTheSongAndLastAHairAndThePaintOrderIsByStart)
{
    const auto sent = notes::committed ({ note (-0.5, 0.01, 60), note (2.0, 1.0, 62) });
    EXPECT_EQ (sent[0], note (0.0, 0.05, 60));
    EXPECT_EQ (sent[1], note (2.0, 1.0, 62));

    const notes::Notes list = { note (4, 1, 60), note (1, 1, 61), note (4, 1, 62), note (std::nan (""), 1, 63), note (0, 1, 64) };
    std::vector<size_t> order;
    order.reserve (16);
    const auto* room = order.data();
    notes::sortByStart (list, order);
    EXPECT_EQ (order, (std::vector<size_t>{ 3, 4, 1, 0, 2 })) << "equal starts keep their order; not a number first";
    notes::sortByStart (list, order);
    EXPECT_EQ (order.data(), room) << "the paint's list is reused";
}
} // namespace
