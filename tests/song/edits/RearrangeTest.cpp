// The new shape of a song from a section order, and the key shift: pure functions, no rendering.

#include "song/edits/Rearrange.h"

#include <gtest/gtest.h>

using namespace sv::song;

namespace
{
// Clip positions, splits and silent ranges below are in ticks, while notes are in beats and
// sections in bars. This factor turns bars into ticks.
constexpr int bar = ticksPerBar;

// Lays the sections end to end, each starting on the bar where the one before it stops. Bars 4, 8,
// 4 start at 0, 4 and 12.
std::vector<Section> sectionsOf (std::initializer_list<std::pair<const char*, int>> list)
{
    std::vector<Section> out;
    int first = 0;
    for (auto [name, bars] : list)
    {
        // The size is read before the push, so the energies run 0.1, 0.2, 0.3. Each section gets
        // its own value, and an energy in a result tells which section it came from.
        out.push_back ({ name, first, bars, 0.1f * (float) (out.size() + 1) });
        first += bars;
    }
    return out;
}

std::vector<std::string> namesOf (const std::vector<Section>& sections)
{
    std::vector<std::string> names;
    for (auto& s : sections)
        names.push_back (s.name);
    return names;
}

// Every note has the same length and velocity, so the comparisons turn on start and pitch.
Note noteAt (double beat, int pitch = 60)
{
    return { beat, 0.5, pitch, 0.8f };
}
} // namespace

TEST (Arrangement, NamesBarsAndSourcesOfTheNewSections)
{
    struct Case
    {
        const char* what;
        std::vector<Section> current;
        // Each item gives the index of a current section, the number of bars to play and the name
        // to use. The index picks the source, and the name needn't match that section's own.
        std::vector<arrange::Item> order;
        std::vector<std::string> names;
        std::vector<int> bars;
        std::vector<int> firstBarsPlayed; // the current bar each new section starts on
    };
    // Occupies bars 0-3, 4-11 and 12-15, which is where the expected first bars 0, 4 and 12 come
    // from.
    const auto three = sectionsOf ({ { "intro", 4 }, { "verse", 8 }, { "outro", 4 } });
    // In the clamping case index -3 becomes 0, index 99 becomes 2 and a length of 0 becomes 1, so
    // the new song plays bar 0 once and then two bars from bar 12. Numbers are added only where
    // they are needed: a repeated verse becomes "verse 1" and "verse 2", but a repeated intro
    // stays "intro".
    const std::vector<Case> cases{
        { "a repeated verse is numbered",
          three,
          { { 0, 4, "intro" }, { 1, 8, "verse" }, { 1, 8, "verse" }, { 2, 4, "outro" } },
          { "intro", "verse 1", "verse 2", "outro" },
          { 4, 8, 8, 4 },
          { 0, 4, 4, 12 } },
        { "intro and outro keep their names",
          three,
          { { 0, 4, "intro" }, { 0, 4, "intro" }, { 2, 4, "outro" } },
          { "intro", "intro", "outro" },
          { 4, 4, 4 },
          { 0, 0, 12 } },
        { "a lone section from a numbered one",
          sectionsOf ({ { "verse 2", 4 }, { "chorus", 4 } }),
          { { 0, 4, "verse" }, { 1, 4, "chorus" } },
          { "verse 1", "chorus" },
          { 4, 4 },
          { 0, 4 } },
        { "names that already carry a number keep it",
          sectionsOf ({ { "verse 1", 4 }, { "chorus 1", 4 }, { "verse 2", 4 } }),
          { { 0, 4, "verse 1" }, { 1, 4, "chorus" }, { 2, 4, "verse 2" }, { 1, 4, "chorus" } },
          { "verse 1", "chorus 1", "verse 2", "chorus 2" },
          { 4, 4, 4, 4 },
          { 0, 4, 8, 4 } },
        { "indexes clamp, bars rise to 1", three, { { -3, 0, "intro" }, { 99, 2, "end" } }, { "intro", "end" }, { 1, 2 }, { 0, 12 } },
        { "interleaved repeats count separately",
          three,
          { { 1, 2, "verse" }, { 2, 2, "chorus" }, { 1, 2, "verse" }, { 2, 2, "chorus" } },
          { "verse 1", "chorus 1", "verse 2", "chorus 2" },
          { 2, 2, 2, 2 },
          { 4, 12, 4, 12 } },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto shape = arrangement (c.current, c.order);
        EXPECT_EQ (namesOf (shape.sections), c.names);
        // Running sum of the expected lengths, used both as the expected start bar and as the
        // index of the section's first entry in the source list.
        int first = 0;
        for (size_t k = 0; k < shape.sections.size(); ++k)
        {
            EXPECT_EQ (shape.sections[k].bars, c.bars[k]);
            EXPECT_EQ (shape.sections[k].startBar, first);
            EXPECT_EQ (shape.source[(size_t) first], c.firstBarsPlayed[k]);
            first += c.bars[k];
        }
        // The source list holds exactly one current bar for each new bar, with no entry beyond the
        // last section.
        EXPECT_EQ ((int) shape.source.size(), first);
    }

    // The energy comes from the source section.
    const auto shape = arrangement (three, { { 2, 4, "outro" } });
    EXPECT_FLOAT_EQ (shape.sections[0].energy, three[2].energy);

    // Either an empty order or an empty current song gives no sections at all. The index clamp has
    // nothing to clamp to when there are no current sections.
    EXPECT_TRUE (arrangement (three, {}).sections.empty());
    EXPECT_TRUE (arrangement ({}, { { 0, 4, "verse" } }).sections.empty());
}

TEST (Arrangement, ADuplicatedVersePlaysTheSameNotesTwice)
{
    Song song;
    song.sections = sectionsOf ({ { "intro", 2 }, { "verse", 2 }, { "outro", 2 } });
    Part part;
    // At four beats a bar the verse covers beats 8 to 16, so the notes at 9.0 and 13.5 are the
    // ones that repeat. Those at 0.0 and 20.0 belong to the intro and the outro.
    part.notes = { noteAt (0.0, 50), noteAt (9.0, 62), noteAt (13.5, 64), noteAt (20.0, 70) };
    song.parts = { part };

    const auto next =
        rearranged (song, arrangement (song.sections, { { 0, 2, "intro" }, { 1, 2, "verse" }, { 1, 2, "verse" }, { 2, 2, "outro" } }));
    ASSERT_EQ (next.parts.size(), 1u);
    // The second verse starts at bar 4, beat 16, eight beats after the first: 9.0 gives 17.0 and
    // 13.5 gives 21.5. The outro shifts by the same eight beats, from 20.0 to 28.0.
    const std::vector<Note> expected{ noteAt (0.0, 50),  noteAt (9.0, 62),  noteAt (13.5, 64),
                                      noteAt (17.0, 62), noteAt (21.5, 64), noteAt (28.0, 70) };
    EXPECT_EQ (next.parts[0].notes, expected);
    EXPECT_EQ (next.title, song.title);
    EXPECT_EQ (songBars (next.sections), 8);
}

TEST (Arrangement, ALengthenedSectionCyclesItsBarsButNotItsHitsOrEndEffects)
{
    Song song;
    song.sections = sectionsOf ({ { "verse", 4 } });
    Part part;
    part.notes = { noteAt (0.0), noteAt (3.9999995), noteAt (4.5) }; // a hair before bar 1 belongs to it
    part.fxHits = { { "riser.wav", 0.0, false, 0.0f }, { "hit.wav", 5.0, true, -3.0f } };
    part.gap = { 3, 1 };
    part.swell = { 3 };
    part.chop = { 0 };
    part.barFilter = { { 1, 0.5f } };
    // Keys count half bars, two to a bar: 1 is the second half of bar 0 and 2 the first half of
    // bar 1. Bars 4 and 5 repeat bars 0 and 1, so eight is added and the copies land on 9 and 10.
    part.slotShift = { { 1, 7 }, { 2, -5 } };
    part.splits = { 100, 1100, 4000 };
    // Crosses from bar 0 into bar 1, so the copy has to come out as one joined range and not stop
    // at the bar line.
    part.silent.add (200, 1300);
    song.parts = { part };

    const auto out = rearranged (song, arrangement (song.sections, { { 0, 6, "verse" } })).parts[0];
    // Six bars from a four-bar section play bars 0, 1, 2, 3, 0, 1, so each start reappears 16
    // beats later. The note just before beat 4 keeps its tiny offset: 3.9999995 becomes
    // 19.9999995.
    const std::vector<double> starts{ 0.0, 3.9999995, 4.5, 16.0, 19.9999995, 20.5 };
    ASSERT_EQ (out.notes.size(), starts.size());
    for (size_t i = 0; i < starts.size(); ++i)
        EXPECT_NEAR (out.notes[i].start, starts[i], 1e-9) << i;
    ASSERT_EQ (out.fxHits.size(), 2u); // the cycled bars carry no hits
    EXPECT_EQ (out.fxHits[1].at, 5.0);
    EXPECT_EQ (out.gap, (std::set<int>{ 5 })); // the new end plays bar 1, which had a gap; bar 3 is no end now
    // The swell sat on bar 3, which was the section's end. The new end plays bar 1, which had no
    // swell, so nothing is carried over.
    EXPECT_TRUE (out.swell.empty());
    EXPECT_EQ (out.chop, (std::set<int>{ 0, 4 }));
    EXPECT_EQ (out.barFilter, (std::map<int, float>{ { 1, 0.5f }, { 5, 0.5f } }));
    EXPECT_EQ (out.slotShift, (std::map<int, int>{ { 1, 7 }, { 2, -5 }, { 9, 7 }, { 10, -5 } }));
    // Tick 1100 lies 76 ticks into bar 1, so its copy is 76 ticks into bar 5. Tick 4000 is in bar
    // 3, which isn't played a second time.
    EXPECT_EQ (out.splits, (std::set<int>{ 100, 1100, 4000, 4 * bar + 100, 5 * bar + 76 }));
    Spans silent;
    silent.add (200, 1300);
    silent.add (4 * bar + 200, 5 * bar + 276);
    EXPECT_EQ (out.silent, silent);
}

TEST (Arrangement, BarSourcesFollowThePlayedBarsAndEndPastTheOldList)
{
    Song song;
    song.sections = sectionsOf ({ { "a", 8 }, { "b", 12 } });
    Part part;
    // Only 16 entries for a song of 20 bars, so the last four bars of b have no source of their
    // own.
    for (int i = 0; i < 16; ++i)
        part.barSrc.push_back (100 + i);
    Part empty;
    song.parts = { part, empty };

    // b's bars 8-19 lie partly past the 16 entries.
    const auto next = rearranged (song, arrangement (song.sections, { { 1, 12, "b" }, { 0, 8, "a" }, { 1, 4, "b" } }));
    const auto& src = next.parts[0].barSrc;
    ASSERT_EQ (src.size(), 24u);
    for (int d = 0; d < 24; ++d)
    {
        // The current bar that new bar d plays: b from bar 8, then a from bar 0 at d = 12, then b
        // again at d = 20. So d = 7 plays bar 15 and expects 115, d = 8 plays bar 16, past the
        // list, and expects -1, and d = 20 plays bar 8 and expects 108.
        const int e = next.sections[0].bars > d ? 8 + d : d < 20 ? d - 12 : 8 + (d - 20);
        EXPECT_EQ (src[(size_t) d], e < 16 ? 100 + e : -1) << "bar " << d;
    }
    // A part without bar sources must stay without them and not gain a list of -1 entries.
    EXPECT_TRUE (next.parts[1].barSrc.empty());
}

TEST (Arrangement, LoopStartsAreRebuiltAtTheLoopsLength)
{
    const auto sections = sectionsOf ({ { "A", 4 }, { "B", 4 }, { "C", 4 } });
    const std::vector<arrange::Item> order{ { 0, 4, "A" }, { 0, 4, "A" }, { 2, 4, "C" } };
    struct Case
    {
        int loopBars;
        std::vector<int> starts;
    };
    for (auto c : { Case{ 4, { 0, 4, 8 } }, Case{ 8, { 0, 8 } }, Case{ 0, { 0, 4, 8 } } })
    {
        Part part;
        part.loopBars = c.loopBars;
        // The same old starts in every case, so the differing results come from the loop length
        // alone. The new song has 12 bars: length 8 gives starts 0 and 8, while 4 and 0 both give
        // 0, 4 and 8.
        part.loopStartBars = { 0, 4, 8 };
        EXPECT_EQ (rearrangedPart (part, arrangement (sections, order)).loopStartBars, c.starts) << "loop bars " << c.loopBars;
    }
}

TEST (Arrangement, MovedClipsAndBarOriginsFollowTheFirstUseOfTheirBars)
{
    const auto sections = sectionsOf ({ { "A", 2 }, { "B", 2 }, { "C", 2 } });
    Part part;
    // Each entry is start, end, the tick its audio is taken from, and silent ranges measured where
    // the audio comes from. A clip survives only if both its place and its source are still
    // played, which leaves just the first.
    part.moved = {
        { 2.0 * bar + 10, 2.0 * bar + 500, 0.0 * bar + 20, { { 0.0 * bar + 30, 0.0 * bar + 40 } } }, // placed in B, audio from A
        { 4.0 * bar, 4.0 * bar + 100, 2.0 * bar },                                                   // placed in C, from B
        { 0.0 * bar, 0.0 * bar + 100, 5.0 * bar },                                                   // from C, which goes
        { 40.0 * bar, 41.0 * bar, 0.0 },                                                             // past the song
    };
    part.barFrom = { { 2, 0 }, { 3, 3 }, { 4, 2 }, { 1, 5 } };

    // B twice, then A; C is removed.
    const auto shape = arrangement (sections, { { 1, 2, "B" }, { 1, 2, "B" }, { 0, 2, "A" } });
    const auto out = rearrangedPart (part, shape);

    // B's bars are first played at 0-1, A's at 4-5.
    ASSERT_EQ (out.moved.size(), 1u);
    // Bar 2, the first bar of B, is first played at new bar 0, so 2 * bar + 10 becomes 10. B's
    // second copy gets no clip of its own.
    EXPECT_EQ (out.moved[0].start, 0.0 * bar + 10);
    EXPECT_EQ (out.moved[0].end, 0.0 * bar + 500);
    // The source moves separately from the place: bar 0 is first played at new bar 4, giving 4 *
    // bar + 20. The silent range shifts with the source, not with the clip.
    EXPECT_EQ (out.moved[0].from, 4.0 * bar + 20);
    EXPECT_EQ (out.moved[0].silent, (std::vector<std::pair<double, double>>{ { 4.0 * bar + 30, 4.0 * bar + 40 } }));

    // Bar 2 -> 0 appears in both copies of B and points at A's first use; bar 3 -> 3 would point at
    // its own new bar in the first copy and is dropped there; bar 1 -> 5 points into C, which is gone.
    EXPECT_EQ (out.barFrom, (std::map<int, int>{ { 0, 4 }, { 2, 4 }, { 3, 1 } }));
}

TEST (KeyShift, TakesTheShortWayAndKeepsRelativeKeys)
{
    struct Case
    {
        int fromKey;
        bool fromMinor;
        int toKey;
        bool toMinor;
        int shift;
    };
    // A minor key counts as its relative major, three semitones up, and the difference is folded
    // into -5 to 6. From C to G is +7, folded to -5, while the tie at six goes up. From E minor to
    // C minor compares G with E flat, 7 to 3, hence -4.
    const Case cases[]{
        { 0, false, 9, true, 0 }, { 0, false, 2, false, 2 }, { 0, false, 7, false, -5 }, { 0, false, 6, false, 6 },
        { 9, true, 0, false, 0 }, { 9, true, 2, true, 5 },   { 11, false, 0, false, 1 }, { 0, false, 11, false, -1 },
        { 4, true, 0, true, -4 }, { 0, true, 0, false, -3 },
    };
    for (auto& c : cases)
        EXPECT_EQ (keyShift (c.fromKey, c.fromMinor, c.toKey, c.toMinor), c.shift)
            << c.fromKey << (c.fromMinor ? "m" : "") << " -> " << c.toKey << (c.toMinor ? "m" : "");
}

TEST (TempoText, WholeTemposWithoutDecimalsOthersWithOne)
{
    // Whether decimals appear depends on the tempo before rounding: 127.96 isn't whole, so it
    // keeps its decimal and reads "128.0", where an exact 128 reads "128".
    const std::pair<double, const char*> cases[]{
        { 128.0, "128" }, { 127.5, "127.5" }, { 127.96, "128.0" }, { 120.04, "120.0" }, { 29.5, "29.5" }
    };
    for (auto [bpm, text] : cases)
        EXPECT_EQ (tempoText (bpm), juce::String (text)) << bpm;
}
