// The drum grid's rules: its rows, cells, recorded hits, the song's feel in the audition loop, the
// feel button and the kit worker's notes and gain.

#include "ui/pages/track/DrumGridRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
namespace drums = sv::ui::drums;
using sv::song::Note;

Note hit (double start, int pitch = 36, float velocity = 0.8f)
{
    return { start, 0.25, pitch, velocity, false, -1 };
}

std::vector<juce::String> labelsOf (const std::vector<int>& rows)
{
    std::vector<juce::String> labels;
    for (int r : rows)
        labels.push_back (drums::rowLabel (r));
    return labels;
}

TEST (DrumGridRules, RowsAreTheKnownVoicesInOrderUnderEveryOtherNoteHighestOnTop)
{
    using L = std::vector<juce::String>;
    const struct
    {
        drums::Notes notes;
        std::map<int, juce::String> kit;
        L want;
    } cases[] = {
        { { hit (0), hit (1, 42) }, {}, { "OPEN HAT", "HAT", "CLAP", "SNARE", "KICK" } }, // 36, 38, 39, 42, 46 always
        { { hit (0), hit (1, 42), hit (2, 51) }, {}, { "NOTE 51", "OPEN HAT", "HAT", "CLAP", "SNARE", "KICK" } },
        { { hit (0, 50), hit (1, 51) },
          { { 60, "x.wav" }, { 49, "c.wav" }, { 37, "r.wav" } },
          { "NOTE 60", "NOTE 51", "NOTE 50", "CRASH", "OPEN HAT", "HAT", "CLAP", "SNARE", "RIM", "KICK" } },
        { {}, {}, { "OPEN HAT", "HAT", "CLAP", "SNARE", "KICK" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (labelsOf (drums::buildRows (c.notes, c.kit)), c.want) << c.want.front();
    EXPECT_EQ (drums::rowKey (49), 'Q');
    EXPECT_EQ (drums::rowKey (36), 'Z');
    EXPECT_EQ (drums::rowKey (51), 0);

    // a taken note that is not a row re-sorts every row by descending note
    std::vector<int> rows = { 49, 46, 42, 39, 38, 45, 70, 37, 36 };
    EXPECT_FALSE (drums::addRow (rows, 42));
    EXPECT_EQ (rows.front(), 49) << "a known row changes nothing";
    EXPECT_TRUE (drums::addRow (rows, 51));
    EXPECT_EQ (labelsOf (rows), (L{ "PERC", "NOTE 51", "CRASH", "OPEN HAT", "TOM", "HAT", "CLAP", "SNARE", "RIM", "KICK" }));
}

TEST (DrumGridRules, CellsAddOneHitEraseAllOfThemAndFindTheirHits)
{
    drums::Notes notes = { hit (1.0), hit (1.1), hit (1.0, 38), hit (1.25), hit (0.999999999) };
    EXPECT_EQ (drums::stepAt (1.0 - 1e-10, 4), 4) << "a rounding error short of a step is that step";
    EXPECT_EQ (drums::stepAt (1.24, 4), 4);
    EXPECT_EQ ((drums::hitsIn (notes, 36, 4, 4)), (std::vector<size_t>{ 0, 1, 4 }));
    EXPECT_EQ ((drums::hitsIn (notes, 36, 2, 2)), (std::vector<size_t>{ 0, 1, 3, 4 })) << "eighths";

    EXPECT_FALSE (drums::setCell (notes, 36, 4, 4, true)) << "a cell with hits keeps them";
    EXPECT_EQ (notes.size(), 5u);
    EXPECT_TRUE (drums::setCell (notes, 36, 4, 4, false));
    EXPECT_EQ (notes, (drums::Notes{ hit (1.0, 38), hit (1.25) })) << "the others keep their order";
    EXPECT_FALSE (drums::setCell (notes, 36, 4, 4, false));

    const struct
    {
        int stepsPerBeat, step;
        Note want;
    } added[] = {
        { 4, 7, { 1.75, 0.25, 42, 0.8f, false, -1 } },
        { 8, 3, { 0.375, 0.125, 42, 0.8f, false, -1 } },
        { 2, 3, { 1.5, 0.25, 42, 0.8f, false, -1 } }, // at most a 16th long
    };
    for (const auto& c : added)
    {
        drums::Notes empty;
        ASSERT_TRUE (drums::setCell (empty, 42, c.step, c.stepsPerBeat, true));
        EXPECT_EQ (empty.back(), c.want) << c.stepsPerBeat;
    }
}

TEST (DrumGridRules, ATakenHitSnapsWrapsIntoTheLoopAndIsDroppedNearTheSameNote)
{
    const sv::ui::grid::Range loop{ 8, 16 };
    const drums::Notes notes = { hit (9.0, 38) };
    const struct
    {
        int note;
        float velocity;
        double beat;
        double wantStart; // -1: dropped
        float wantVelocity;
    } cases[] = {
        { 36, 0.5f, 9.13, 9.25, 0.5f },  // snapped to the nearest 16th
        { 36, 0.5f, 9.125, 9.25, 0.5f }, // a half rounds away from zero
        { 36, 0.5f, 15.9, 8.0, 0.5f },   // the loop's last half step lands on its first
        { 36, 0.5f, 17.0, 9.0, 0.5f },   // past the loop: wrapped into it
        { 36, 0.5f, 6.5, 14.5, 0.5f },   // before it too
        { 38, 0.5f, 9.1, -1, 0 },        // the same note within half a step: dropped
        { 36, 0.1f, 10.0, 10.0, 0.2f },  // soft hits count as 0.2
        { 36, 3.0f, 10.0, 10.0, 1.0f },  // and loud ones at most 1
        { 36, std::numeric_limits<float>::quiet_NaN(), 10.0, 10.0, 0.2f },
        { 36, 0.5f, std::numeric_limits<double>::infinity(), -1, 0 },
    };
    for (const auto& c : cases)
    {
        const auto taken = drums::takenHit (notes, c.note, c.velocity, c.beat, loop, 4);
        if (c.wantStart < 0)
        {
            EXPECT_FALSE (taken.has_value()) << c.beat;
            continue;
        }
        ASSERT_TRUE (taken.has_value()) << c.beat;
        EXPECT_NEAR (taken->start, c.wantStart, 1e-9) << c.beat;
        EXPECT_FLOAT_EQ (taken->velocity, c.wantVelocity) << c.beat;
        EXPECT_DOUBLE_EQ (taken->length, 0.25);
        EXPECT_EQ (taken->pitch, c.note);
    }
    // a loop shorter than a step still takes the hit, on its start
    const auto tiny = drums::takenHit ({}, 36, 0.5f, 3.3, { 3.0, 3.1 }, 4);
    ASSERT_TRUE (tiny.has_value());
    EXPECT_DOUBLE_EQ (tiny->start, 3.0);
}

sv::song::Groove groove()
{
    sv::song::Groove g;
    g.valid = true;
    return g;
}

TEST (DrumGridRules, TheFeelSwingsDelaysAccentsAndHumanisesTheSameWayEveryTime)
{
    const sv::ui::grid::Range range{ 0, 16 };
    const double bpm = 120.0, msBeats = bpm / 60.0 / 1000.0; // beats per millisecond

    // Only humanising: a kick on beat 0 moves by at most 4 ms, kept inside the loop.
    auto g = groove();
    const drums::Notes kicks = { hit (0.0), hit (4.0), hit (8.0) };
    const auto first = drums::feelHits (kicks, range, g, bpm);
    ASSERT_EQ (first.size(), 3u);
    for (size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_LE (std::abs (first[i].time - kicks[i].start), 4.0 * msBeats + 1e-12);
        EXPECT_GE (first[i].time, 0.0);
        EXPECT_DOUBLE_EQ (first[i].length, 0.0);
    }
    const auto again = drums::feelHits (kicks, range, g, bpm);
    for (size_t i = 0; i < first.size(); ++i) // the same pattern plays the same every time
        EXPECT_TRUE (again[i].time == first[i].time && again[i].velocity == first[i].velocity && again[i].note == first[i].note) << i;

    // Swing and lateness, with no humanising: 16ths, 8ths, snares and kicks on the beat.
    g.humanizeMs = 0;
    g.swing16 = 0.2f;
    g.swing8 = 0.4f;
    g.snareLate = 0.1f;
    g.kickLate = 0.3f;
    g.amount = 0.5f;
    const struct
    {
        Note note;
        double want;
    } moved[] = {
        { hit (0.25, 42), (1 + 0.5 * 0.2) / 4 }, // an odd 16th
        { hit (0.5, 42), (2 + 0.5 * 0.4) / 4 },  // an off-beat 8th
        { hit (1.0, 38), (4 + 0.5 * 0.1) / 4 },  // a snare on the beat
        { hit (1.0, 39), (4 + 0.5 * 0.1) / 4 },  // a clap counts as a snare
        { hit (2.0, 36), (8 + 0.5 * 0.3) / 4 },  // a kick on the beat
        { hit (2.0, 42), 2.0 },                  // a hat on the beat stays
        { hit (2.1, 36), 2.1 },                  // off the 16th grid: not moved
        { hit (15.99, 38), 16 - 0.0001 },        // pushed past the loop: kept inside it
    };
    for (const auto& c : moved)
    {
        const auto out = drums::feelHits ({ c.note }, range, g, bpm);
        ASSERT_EQ (out.size(), 1u);
        EXPECT_NEAR (out[0].time, c.want, 1e-6) << c.note.start << " " << c.note.pitch;
    }

    // A hat's accent: accent[1] 0.5 at amount 1 plays at 0.825, before a change of at most 6 %.
    auto accent = groove();
    accent.humanizeMs = 0;
    accent.accent[1] = 0.5f;
    const auto hat = drums::feelHits ({ hit (0.25, 42, 1.0f) }, range, accent, bpm);
    EXPECT_NEAR (hat[0].velocity, 0.825, 0.825 * 0.06 + 1e-6);
    EXPECT_NE (hat[0].velocity, 1.0f);
    const auto kick = drums::feelHits ({ hit (0.25, 36, 1.0f) }, range, accent, bpm);
    EXPECT_GE (kick[0].velocity, 0.94f) << "only hats follow the accents";
    accent.accent[1] = -2.0f; // a negative level counts as 0
    EXPECT_NEAR (drums::feelHits ({ hit (0.25, 42, 1.0f) }, range, accent, bpm)[0].velocity, 0.65, 0.65 * 0.06 + 1e-6);

    // No valid feel, or amount 0: starts and velocities unchanged (still inside the loop).
    for (auto off : { sv::song::Groove{}, []
                      {
                          auto o = groove();
                          o.amount = 0;
                          return o;
                      }() })
    {
        const auto plain = drums::feelHits ({ hit (0.25, 42, 0.7f), hit (20, 36) }, range, off, bpm);
        ASSERT_EQ (plain.size(), 1u) << "notes outside the range are left out";
        EXPECT_DOUBLE_EQ (plain[0].time, 0.25);
        EXPECT_FLOAT_EQ (plain[0].velocity, 0.7f);
    }
}

TEST (DrumGridRules, TheFeelButtonCyclesAndNamesTheAmount)
{
    const struct
    {
        float amount, next;
        const char* text;
    } cases[] = {
        { 1.0f, 1.5f, "feel 100%" }, { 1.5f, 0.0f, "feel 150%" },   { 0.0f, 0.5f, "feel: straight" },  { 0.5f, 1.0f, "feel 50%" },
        { 0.7f, 0.5f, "feel 70%" },  { 0.996f, 1.5f, "feel 100%" }, { 0.01f, 0.5f, "feel: straight" }, { -3.0f, 0.5f, "feel: straight" },
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (drums::nextFeelAmount (c.amount), c.next) << c.amount;
        EXPECT_EQ (drums::feelText (c.amount), c.text) << c.amount;
    }
    auto g = groove();
    g.swing16 = 0.13f;
    g.swing8 = 0.5f;
    EXPECT_EQ (drums::feelTooltip (g), "the drums' feel, from your reference (or the style): swing 13% on 16ths, 50% on 8ths. click: "
                                       "straight, half, as heard, more");
    g.snareLate = 0.1f;
    EXPECT_TRUE (drums::feelTooltip (g).contains ("8ths, the snare a little late. click"));
}

TEST (DrumGridRules, KeysPlayTheirVoices)
{
    const std::pair<char, int> keys[] = { { 'z', 36 }, { 'x', 38 }, { 'c', 39 }, { 'a', 42 }, { 's', 46 },
                                          { 'd', 70 }, { 'q', 49 }, { 'w', 45 }, { 'e', 37 }, { 'r', -1 } };
    for (const auto& [key, note] : keys)
        EXPECT_EQ (drums::keyNote (key), note) << key;
    for (const auto& row : drums::knownRows())
        EXPECT_EQ (drums::keyNote (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) row.key)), row.note) << row.label;
}

TEST (DrumGridRules, TheKitRendersThePartsVoicesAndMatchesItsLoudestHitToTheStem)
{
    sv::song::Part part;
    part.notes = { hit (0, 36, 0.5f), hit (1, 36, 1.0f), hit (2, 51, 0.4f) };
    const std::map<int, juce::String> shared = { { 60, "a.wav" }, { 36, "k.wav" } };
    EXPECT_EQ (drums::kitNotes (part, shared), (std::vector<int>{ 36, 37, 38, 39, 42, 45, 46, 49, 51, 60, 70 }));
    part.kit = { { 40, "own.wav" } };
    EXPECT_EQ (drums::kitNotes (part, shared), (std::vector<int>{ 36, 40, 51 })) << "a kit of its own replaces the song's";

    // the expected level: per note used, its peak times its loudest velocity
    EXPECT_NEAR (drums::expectedLevel (part.notes, { { 36, 0.5f }, { 51, 2.0f }, { 38, 9.0f } }), 0.8, 1e-6);
    EXPECT_DOUBLE_EQ (drums::expectedLevel (part.notes, {}), 0.0);

    const struct
    {
        double expected, stem;
        float want;
    } gains[] = {
        { 0.5, 0.25, 0.5f },    { 0.01, 1.0, 8.0f }, { 1.0, 0.001, 0.05f },
        { 0.00005, 1.0, 0.6f }, { 0.5, 0.0, 0.6f },  { std::numeric_limits<double>::quiet_NaN(), 1.0, 0.6f },
    };
    for (const auto& c : gains)
        EXPECT_FLOAT_EQ (drums::kitGain (c.expected, c.stem), c.want) << c.expected << " " << c.stem;
}
} // namespace
