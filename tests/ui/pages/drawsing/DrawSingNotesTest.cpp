// Draw & sing's notes as the file keeps them (key order, the all-or-none lanes, the defaults and the
// clamps a hand-edited file meets), their change key, and the "still as sung" test.

#include "ui/pages/drawsing/DrawSingNotes.h"
#include "base/JsonText.h"
#include "ui/pages/drawsing/MemberNames.h"
#include "ui/pages/drawsing/NoteMaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
namespace ds = sv::ui::drawsing;
using ds::Note;

using svtest::keysOf;

using svtest::note;

// Each case makes one change to a plain note, writes it and compares the object's keys as one
// space-joined string, so both the set of keys and their order are held. Straighten gets its key
// only above 0. The lanes come as a block: one lane beyond its threshold brings all five.
TEST (DrawSingNotes, KeysComeInOrderWithStraightenAndTheFiveLanesOnlyWhenUsed)
{
    const juce::String always = "b l p w s v sl id g r";
    // The leading space lets this be appended directly to the other keys, after " st" when
    // straighten is written too.
    const juce::String lanes = " fc di do va fm";
    struct Case
    {
        const char* what;
        // A plain function pointer, so the lambdas in the table must capture nothing.
        void (*change) (Note&);
        juce::String keys;
    };
    // Thresholds are exclusive and work on the magnitude: formant 0.02 is still neutral and 0.03
    // is not, and fine pitch -0.06 counts just as 0.06 would. Rows at and just beyond a threshold
    // pin where it lies.
    const Case cases[] = {
        { "a plain note", [] (Note&) {}, always },
        { "straighten 0.5", [] (Note& n) { n.st = 0.5f; }, always + " st" },
        { "straighten below 0", [] (Note& n) { n.st = -0.2f; }, always },
        { "only formant 0.03", [] (Note& n) { n.fm = 0.03f; }, always + lanes },
        { "formant 0.02, at its threshold", [] (Note& n) { n.fm = 0.02f; }, always },
        { "fine pitch 0.05, at its threshold", [] (Note& n) { n.fc = 0.05f; }, always },
        { "fine pitch -0.06", [] (Note& n) { n.fc = -0.06f; }, always + lanes },
        { "drift in 0.005", [] (Note& n) { n.driftIn = 0.005f; }, always },
        { "drift in 0.006", [] (Note& n) { n.driftIn = 0.006f; }, always + lanes },
        { "drift out -0.01", [] (Note& n) { n.driftOut = -0.01f; }, always + lanes },
        { "vibrato amount 0.5", [] (Note& n) { n.va = 0.5f; }, always + lanes },
        { "every lane within its threshold",
          [] (Note& n)
          {
              // Five small offsets do not add up to a used lane, since each is measured against
              // its own threshold.
              n.fc = 0.04f;
              n.driftIn = n.driftOut = n.va = 0.004f;
              n.fm = -0.01f;
          },
          always },
        { "straighten and a lane", [] (Note& n) { n.st = 1.0f, n.va = -1.0f; }, always + " st" + lanes },
    };
    for (const auto& c : cases)
    {
        auto n = note (1.5, 2.0, 64, "la", 3);
        c.change (n);
        const auto array = ds::notesToVar ({ n });
        // An assertion that stops the test, because the next line reads element 0.
        ASSERT_EQ (array.size(), 1) << c.what;
        EXPECT_EQ (keysOf (array[0]), c.keys) << c.what;
    }

    // The types matter as well as the names: whole numbers stay ints and the flags are real
    // booleans, so the JSON text has true and false instead of 1 and 0.
    const auto object = ds::notesToVar ({ note (0.5, 1.0, 60, "sun", 9) })[0];
    EXPECT_TRUE (object["p"].isInt());
    EXPECT_TRUE (object["id"].isInt());
    EXPECT_TRUE (object["s"].isBool());
    EXPECT_TRUE (object["sl"].isBool());
    EXPECT_TRUE (object["w"].isString());
    EXPECT_TRUE (object["b"].isDouble());
}

// The notes go through real JSON text, not just through the var, so digits lost in printing or
// parsing would show up as unequal notes. Note a has every optional key, note b none of them.
TEST (DrawSingNotes, EveryFieldComesBackThroughTheFileText)
{
    auto a = note (0.25, 0.75, 62, "shine", 4);
    a.slur = true;
    a.v = 1.0f;
    a.sl = true;
    a.g = -3.2f;
    a.r = 450.0f;
    a.st = 0.5f;
    a.fc = -12.5f;
    a.driftIn = 0.3f;
    a.driftOut = -0.7f;
    a.va = 0.45f;
    a.fm = 1.25f;
    const auto b = note (4.0, 1.0 / 3.0, 55, "", 5); // neutral lanes: written without them, read as 0
    const std::vector<Note> notes{ a, b };

    const auto text = juce::JSON::toString (ds::notesToVar (notes), false);
    EXPECT_EQ (ds::notesFromVar (sv::parseJson (text)), notes);
}

TEST (DrawSingNotes, MissingKeysReadAsTheirDefaultsAndBadValuesAreHeldOrDropped)
{
    struct Case
    {
        const char* json;
        std::vector<Note> expected;
    };
    // Builds the expected note from what an empty object reads as: pitch 0 and the shortest
    // length, everything else as a new Note has it. Cases then state only what differs from that.
    const auto made = [] (auto change)
    {
        Note n;
        n.pitch = 0;
        n.length = ds::minLength;
        change (n);
        return n;
    };
    // Three outcomes are told apart. A missing or null key takes its default, so "r": null gives
    // -1 while "r": 0 stays 0. A finite value out of range is held at the nearest limit, so a
    // pitch of -1e300 becomes 0. A number that overflows to infinity, such as 1e999, drops its
    // whole note and leaves the other notes in place.
    const Case cases[] = {
        { "{}", {} },
        { "5", {} },
        { "\"notes\"", {} },
        { "[]", {} },
        { "[{}]", { made ([] (Note&) {}) } },
        { R"([{"b": 2, "l": 1, "p": 60, "w": "la", "id": 3}])", { note (2, 1, 60, "la", 3) } },
        { R"([{"l": 1, "p": 60, "g": null, "r": null}])", { note (0, 1, 60, "", 0) } },
        { R"([{"l": 1, "p": 60, "r": 0}])", { made ([] (Note& n) { n.length = 1, n.pitch = 60, n.r = 0; }) } },
        { R"([{"l": 1, "p": 60, "w": 5, "s": true, "sl": 1, "v": 1}])",
          { made ([] (Note& n) { n.length = 1, n.pitch = 60, n.word = "5", n.slur = n.sl = true, n.v = 1; }) } },
        { R"([{"b": -2, "l": 0, "p": 200, "v": 4, "id": 1e12, "g": 40, "r": -7, "st": 3, "fc": 90, "di": -5, "do": 5, "va": 2, "fm": -9}])",
          { made (
              [] (Note& n)
              {
                  // Start and length are not set here: -2 is held at the 0 a new note has, and a
                  // length of 0 at the minimum that made() already gives.
                  n.pitch = 127, n.v = 1, n.id = ds::maxNoteId, n.g = ds::maxGain, n.r = -1, n.st = 1;
                  n.fc = ds::maxFinePitch, n.driftIn = -1, n.driftOut = 1, n.va = 1, n.fm = -ds::maxFormant;
              }) } },
        { R"([{"l": 1, "p": -1e300, "g": -99, "r": 2000, "st": -1}])",
          { made ([] (Note& n) { n.length = 1, n.g = ds::minGain, n.r = ds::maxRingOn; }) } },
        { R"([{"b": 1e999, "l": 1, "p": 60}, {"l": 1, "p": 60, "fm": -1e999}, {"l": 2, "p": 61}])", { note (0, 2, 61, "", 0) } },
        { R"([1, null, "la", [2], {"l": 1, "p": 62}])", { note (0, 1, 62, "", 0) } },
    };
    for (const auto& c : cases)
    {
        juce::var parsed; // inside an object, so that a bare number is a value too
        ASSERT_TRUE (sv::parseJson (juce::String ("{\"notes\": ") + c.json + "}", parsed).wasOk()) << c.json;
        EXPECT_EQ (ds::notesFromVar (parsed["notes"]), c.expected) << c.json;
    }
}

// The key is the section's index, the voice and then the notes, each a comma-separated list closed
// by a semicolon. Unlike the saved object it writes the lanes even when they are 0, so every note
// has the same number of fields.
TEST (DrawSingNotes, TheKeyNamesSectionVoiceAndEveryFieldButTheId)
{
    auto a = note (0, 1.5, 60, "la", 1);
    auto b = note (1.5, 0.25, 62, "lo", 2);
    b.slur = b.sl = true;
    b.v = 1.0f;
    b.g = -3.0f;
    b.r = 200.0f;
    b.st = 0.5f;
    b.fc = 12.5f;
    b.driftIn = 0.1f;
    b.driftOut = -0.2f;
    b.va = 0.3f;
    b.fm = 1.5f;
    // After the word come slur, v, sl, g, r, st and the five lanes. The float 0.1f appears as 0.1,
    // not as the longer decimal its value has as a double.
    const juce::String key = "2:Veskar:0,1.5,60,la,0,0,0,0,-1,0,0,0,0,0,0;1.5,0.25,62,lo,1,1,1,-3,200,0.5,12.5,0.1,-0.2,0.3,1.5;";
    EXPECT_EQ (ds::noteKey (2, "Veskar", { a, b }), key);
    EXPECT_EQ (ds::noteKey (-1, "", {}), "-1::");

    // Two notes that differ only in id must give the same key, so renumbering alone does not look
    // like a change.
    auto renumbered = b;
    renumbered.id = 77;
    EXPECT_EQ (ds::noteKey (2, "Veskar", { a, renumbered }), key) << "ids are left out";
    EXPECT_NE (ds::noteKey (2, "Veskar", { b, a }), key) << "vector order counts";
    EXPECT_NE (ds::noteKey (3, "Veskar", { a, b }), key);
    EXPECT_NE (ds::noteKey (2, "Nova", { a, b }), key);
    // The signature is the key, the lyrics and a third text joined by bars, with the line break in
    // the lyrics kept as it is.
    EXPECT_EQ (ds::saveSignature (key, "la la\nlo", "0a1b2c3d4e5f"), key + "|la la\nlo|0a1b2c3d4e5f");
}

// Holds the key's number text to juce::String's own for a double, whatever fast path the key may
// use. Only the start is varied, being the first number after the voice.
TEST (DrawSingNotes, TheKeyWritesNumbersAsTheFrameworksDoubleToText)
{
    // Edge values first: both zeros, whole numbers around a million, very small and very large
    // magnitudes, infinity and NaN, and floats widened to double, whose decimals are long.
    std::vector<double> values{ 0.0,
                                -0.0,
                                1.0,
                                -1.0,
                                0.25,
                                1.0 / 3.0,
                                2.0 / 3.0,
                                999999.0,
                                1.0e6,
                                -1.0e6,
                                123456.5,
                                1234567.0,
                                1.0e-7,
                                -2.5e-5,
                                1.0e21,
                                1.0e300,
                                std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(),
                                0.1f,
                                1500.0f,
                                0.30000001192092896 };
    // A fixed seed, so a failure comes back on the next run with the same standard library.
    std::mt19937 random (114);
    std::uniform_real_distribution<double> fraction (-200.0, 200.0);
    std::uniform_int_distribution<int> exponent (-12, 12);
    // Every third value is a whole number from -200 to 200; the others are scaled by a power of
    // ten between -12 and 12.
    for (int i = 0; i < 2000; ++i)
        values.push_back (i % 3 == 0 ? std::round (fraction (random)) : fraction (random) * std::pow (10.0, exponent (random)));

    for (const double value : values)
    {
        Note n;
        n.start = value;
        const auto key = ds::noteKey (0, "", { n });
        // With section 0 and no voice the key begins "0::", so the text between that and the first
        // comma is the start.
        EXPECT_EQ (key.fromFirstOccurrenceOf ("::", false, false).upToFirstOccurrenceOf (",", false, false), juce::String (value)) << value;
    }
}

// The note is looked up in the take by id, and then its word, hold, vibrato and slide must match.
// Timing, pitch, gain, straighten and lanes may all differ.
TEST (DrawSingNotes, ANoteIsStillAsSungWhileItsWordHoldVibratoAndSlideStay)
{
    auto sung = note (0, 1, 60, "la", 5);
    // The sung note is second in the take, so a lookup by position instead of id would fail the
    // first case.
    const std::vector<Note> take{ note (2, 1, 64, "lo", 4), sung };
    struct Case
    {
        const char* what;
        void (*change) (Note&);
        bool still;
    };
    // Words are compared by case, so "La" is new against "la". Taking id 4 finds the other note,
    // whose word is "lo", and fails on that.
    const Case cases[] = {
        { "unchanged", [] (Note&) {}, true },
        { "moved, re-pitched, louder, straightened, laned",
          [] (Note& n)
          {
              n.start = 3, n.length = 2, n.pitch = 70, n.g = 6, n.r = 100, n.st = 1, n.fc = 20, n.driftIn = n.driftOut = n.va = 0.5f;
              n.fm = 2;
          },
          true },
        { "a new word", [] (Note& n) { n.word = "La"; }, false },
        { "held", [] (Note& n) { n.slur = true; }, false },
        { "vibrato on", [] (Note& n) { n.v = 1; }, false },
        { "slid into", [] (Note& n) { n.sl = true; }, false },
        { "an id the take lacks", [] (Note& n) { n.id = 6; }, false },
        { "another note's id", [] (Note& n) { n.id = 4; }, false },
    };
    for (const auto& c : cases)
    {
        auto n = sung;
        c.change (n);
        EXPECT_EQ (ds::stillAsSung (n, take), c.still) << c.what;
    }
    EXPECT_FALSE (ds::stillAsSung (sung, {}));

    // The note is compared with a copy of itself here, so only the NaN can make the answer false.
    auto wobbly = sung;
    wobbly.v = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE (ds::stillAsSung (wobbly, { wobbly })) << "a NaN vibrato is never equal";
}

// The row is the highest pitch plus 4, held between 67 and 88: 63 gives 67, 64 gives 68, and 100
// would give 104 but stops at 88. Without notes it is the lower limit, and the order of the notes
// does not matter.
TEST (DrawSingNotes, TheTopRowSitsFourAboveTheHighestNoteWithin67To88)
{
    const std::pair<std::vector<int>, int> cases[] = { { {}, 67 },         { { 40, 60 }, 67 }, { { 63 }, 67 },     { { 64 }, 68 },
                                                       { { 70, 52 }, 74 }, { { 84 }, 88 },     { { 60, 100 }, 88 } };
    for (const auto& [pitches, top] : cases)
    {
        std::vector<Note> notes;
        for (const int pitch : pitches)
            notes.push_back (note (0, 1, pitch, "", 0));
        EXPECT_EQ (ds::topPitchFor (notes), top) << pitches.size();
    }
}
} // namespace
