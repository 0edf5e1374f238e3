/*
 * Checks the two hook writers: write makes a melody and writeChops plays numbered slices of a
 * sample. Both pick the sections that hold the hook, name them in `where`, and follow the chord
 * list inside those sections. The helpers build small songs and chord lists with times in beats,
 * four to a bar, so a test can work out which chord covers a note. The tests then check section
 * bounds, pitch range, cadences and lengths, that a seed repeats its result, and what happens when
 * sections, chords or slices are absent.
 */
#include "song/compose/HookWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace sv::song;
using sv::song::chords::Chord;

namespace
{
// Each entry is a name with its bars and energy. Start bars are summed up here, so sections always
// follow each other without gaps.
Song songWith (std::vector<std::pair<std::string, std::pair<int, float>>> sections, int key = 0, bool minor = false)
{
    Song s;
    s.key = key;
    s.minor = minor;
    int bar = 0;
    for (auto& [name, shape] : sections)
    {
        s.sections.push_back ({ name, bar, shape.first, shape.second });
        bar += shape.first;
    }
    return s;
}

Chord chord (int root, bool minor, double start, double length)
{
    Chord c;
    c.valid = true;
    c.root = root;
    c.bass = root;
    c.minor = minor;
    c.start = start;
    c.length = length;
    return c;
}

// One chord per bar over the whole song: C, Am, F, G.
std::vector<Chord> popChords (int bars)
{
    // The second chord of each four is minor, which matches root 9. Four bars make one round, and
    // the chords cover the beats from 0 to 4 * bars without a gap.
    const int roots[4] = { 0, 9, 5, 7 };
    std::vector<Chord> list;
    for (int b = 0; b < bars; ++b)
        list.push_back (chord (roots[b % 4], b % 4 == 1, 4.0 * b, 4.0));
    return list;
}

bool isTone (const Chord& c, int pitch)
{
    // Tones wrap at twelve: A minor is 9, (9 + 3) % 12 = 0 and (9 + 7) % 12 = 4. Sevenths do not
    // count as tones here.
    const auto pc = ((pitch % 12) + 12) % 12;
    return pc == c.root || pc == (c.root + (c.minor ? 3 : 4)) % 12 || pc == (c.root + 7) % 12;
}

// Looks 0.01 beat ahead, so a note just before a change belongs to the coming chord: 3.995 falls
// into the one that starts at 4. The result points into the list, or is null when no chord covers
// the time.
const Chord* covering (const std::vector<Chord>& list, double t)
{
    for (auto& c : list)
        if (c.start <= t + 0.01 && t + 0.01 < c.start + c.length)
            return &c;
    return nullptr;
}

// Slices follow each other at 0.25 each. A pitch of 0 or below stands for a slice without a pitch.
std::vector<ChopSlice> slices (std::vector<double> pitches)
{
    std::vector<ChopSlice> list;
    for (size_t i = 0; i < pitches.size(); ++i)
        list.push_back ({ 0.25 * (double) i, 0.25, pitches[i] });
    return list;
}
} // namespace

TEST (HookWriter, HookSectionsAndTheirNames)
{
    // Without a chorus, drop or hook the loudest sections are taken, and near ones count too: 0.87
    // goes with 0.9, but 0.5 does not. In the names a trailing number is dropped and equal names
    // are merged, so "verse 1" and "verse 2" give "verses".
    struct Case
    {
        const char* name;
        Song song;
        std::vector<size_t> sections;
        const char* where;
    } const cases[] = {
        { "both choruses",
          songWith ({ { "intro", { 4, 0.2f } }, { "verse 1", { 8, 0.5f } }, { "chorus 1", { 8, 0.9f } }, { "chorus 2", { 8, 0.9f } } }),
          { 2, 3 },
          "choruses" },
        { "drop in any case",
          songWith ({ { "intro", { 4, 0.2f } }, { "Drop", { 8, 0.9f } }, { "hook 2", { 4, 0.5f } } }),
          { 1, 2 },
          "Drops, hooks" },
        { "loudest without a chorus",
          songWith ({ { "a", { 4, 0.5f } }, { "b", { 4, 0.9f } }, { "c", { 4, 0.87f } } }),
          { 1, 2 },
          "bs, cs" },
        { "loudest verses",
          songWith ({ { "verse 1", { 4, 0.8f } }, { "bridge", { 4, 0.2f } }, { "verse 2", { 4, 0.8f } } }),
          { 0, 2 },
          "verses" },
        { "no sections", Song{}, {}, "" },
    };
    for (auto& c : cases)
    {
        EXPECT_EQ (hook::hookSections (c.song), c.sections) << c.name;
        // Starts with other text, so the case without sections shows that write clears the name.
        juce::String where = "unchanged";
        hook::write (c.song, {}, 1, where);
        EXPECT_EQ (where, c.where) << c.name;
    }
}

TEST (HookWriter, MelodyHookFollowsTheChordsInsideItsSections)
{
    const auto song = songWith ({ { "intro", { 4, 0.2f } },
                                  { "verse 1", { 8, 0.5f } },
                                  { "chorus 1", { 8, 0.9f } },
                                  { "verse 2", { 8, 0.5f } },
                                  { "chorus 2", { 16, 0.9f } },
                                  { "outro", { 4, 0.3f } } });
    const auto list = popChords (48);
    std::set<std::vector<double>> rhythms;
    for (std::uint32_t seed = 0; seed < 60; ++seed)
    {
        juce::String where;
        const auto notes = hook::write (song, list, seed, where);
        ASSERT_FALSE (notes.empty());
        EXPECT_EQ (where, "choruses");
        std::vector<double> starts;
        for (size_t i = 0; i < notes.size(); ++i)
        {
            const auto& n = notes[i];
            // Chorus 1 starts at bar 4 + 8 = 12, beat 48, and lasts 32 beats. Chorus 2 starts at
            // bar 28, beat 112, and lasts 64.
            const bool inChorus1 = n.start >= 48.0 && n.start < 80.0;
            const bool inChorus2 = n.start >= 112.0 && n.start < 176.0;
            EXPECT_TRUE (inChorus1 || inChorus2) << n.start;
            EXPECT_GE (n.length, 0.2 - 1e-12);
            EXPECT_EQ (n.slice, -1);
            EXPECT_FALSE (n.slide);
            // Degrees -3..10 around a tonic of 60 in C major: 55 to 77.
            EXPECT_GE (n.pitch, 55);
            EXPECT_LE (n.pitch, 77);
            const bool onBeat = std::abs (n.start - std::round (n.start)) <= 0.01;
            EXPECT_FLOAT_EQ (n.velocity, onBeat ? 0.85f : 0.68f);
            if (i > 0)
                EXPECT_GE (n.start, notes[i - 1].start);
            // The starts in the first two bars of chorus 1, beats 48 to 56, serve as the
            // fingerprint of the rhythm this seed chose.
            if (n.start < 56.0)
                starts.push_back (n.start);
        }
        rhythms.insert (starts);

        // Phrases end on the tonic at each cadence: the last note of the chorus is a C, or the
        // lowest degree allowed when the nearest tonic lies below it.
        const auto& lastNote = notes.back();
        EXPECT_TRUE (lastNote.pitch % 12 == 0 || lastNote.pitch == 55 || lastNote.pitch == 77) << lastNote.pitch;
        EXPECT_LE (lastNote.start + lastNote.length, 176.0 + 1e-9);

        const auto again = hook::write (song, list, seed, where);
        EXPECT_EQ (again, notes);
    }
    // Sixty seeds must bring up five different rhythms, no more and no fewer.
    EXPECT_EQ (rhythms.size(), 5u); // every rhythm row turns up
}

TEST (HookWriter, OnBeatNotesAreChordTones)
{
    const auto song = songWith ({ { "chorus", { 16, 0.9f } } }, 0, false);
    const auto list = popChords (16);
    for (std::uint32_t seed = 0; seed < 40; ++seed)
    {
        juce::String where;
        const auto notes = hook::write (song, list, seed, where);
        int checked = 0;
        for (auto& n : notes)
        {
            // Off-beat notes may leave the chord. Pitches 55 and 77 are the ends of the range,
            // where a note can be held at the limit instead of landing on a tone.
            if (std::abs (n.start - std::round (n.start)) > 0.01 || n.pitch == 55 || n.pitch == 77)
                continue; // clamped at the edge of the range
            const auto* c = covering (list, n.start);
            ASSERT_NE (c, nullptr);
            if (isTone (*c, n.pitch))
                ++checked;
            else
                EXPECT_EQ (n.pitch % 12, 0) << "only a cadence's tonic may leave the chord, at " << n.start;
        }
        // Guards against a run in which nearly every note was skipped or excused as a tonic.
        EXPECT_GT (checked, 5);
    }
}

TEST (HookWriter, ShortAndEmptySectionsAndMissingChords)
{
    juce::String where;
    // One bar: one phrase, cut at the section end.
    const auto oneBar = songWith ({ { "chorus", { 1, 0.9f } } }, 7, true);
    for (std::uint32_t seed = 0; seed < 20; ++seed)
    {
        const auto notes = hook::write (oneBar, {}, seed, where);
        ASSERT_FALSE (notes.empty());
        for (auto& n : notes)
            EXPECT_LT (n.start, 4.0);
        EXPECT_LE (notes.back().start + notes.back().length, 4.0 + 1e-9);
        // No chords: G minor stands in; a cadence lands on G, or on degree -3 or 10 (D 50, C 72)
        // when the nearest G lies outside the range.
        const auto lastPitch = notes.back().pitch;
        // The tonic is G at 55 here. Degree -3 goes down to D at 50, and degree 10 is an octave
        // and a fourth up: 55 + 12 + 5 = 72.
        EXPECT_TRUE (lastPitch % 12 == 7 || lastPitch == 50 || lastPitch == 72) << lastPitch;
    }
    const auto empty = songWith ({ { "chorus", { 0, 0.9f } } });
    // A section of zero bars still counts as a chorus but has no room for a note, so both writers
    // return an empty list.
    EXPECT_TRUE (hook::write (empty, {}, 3, where).empty());
    EXPECT_TRUE (hook::writeChops (empty, {}, slices ({ 60 }), 3, where).empty());

    // Invalid chords are skipped.
    auto bogus = popChords (4);
    for (auto& c : bogus)
        c.valid = false;
    const auto song = songWith ({ { "chorus", { 4, 0.9f } } });
    // The same seed must give the same melody with invalid chords as with none, so they may not
    // influence the choice of notes.
    EXPECT_EQ (hook::write (song, bogus, 5, where), hook::write (song, {}, 5, where));
}

TEST (HookWriter, ChopHookPlaysSlicesOverTheChords)
{
    const auto song = songWith ({ { "verse", { 8, 0.5f } }, { "chorus 1", { 8, 0.9f } } }, 2, true);
    const auto list = popChords (16);

    juce::String where = "unchanged";
    // Without slices the call returns before it names the sections, and `where` keeps its old
    // text.
    EXPECT_TRUE (hook::writeChops (song, list, {}, 1, where).empty());
    EXPECT_EQ (where, "unchanged");

    for (std::uint32_t seed = 0; seed < 40; ++seed)
    {
        // Slices 1 and 3 have no pitch: only 0, 2 and 4 are played.
        const auto notes = hook::writeChops (song, list, slices ({ 60, 0, 62, -1, 65 }), seed, where);
        EXPECT_EQ (where, "choruses");
        ASSERT_FALSE (notes.empty());
        std::set<int> used;
        for (auto& n : notes)
        {
            // The verse fills bars 0 to 7, so the chorus covers beats 32 to 64.
            EXPECT_GE (n.start, 32.0);
            EXPECT_LT (n.start, 64.0);
            EXPECT_TRUE (n.slice == 0 || n.slice == 2 || n.slice == 4) << n.slice;
            used.insert (n.slice);
            EXPECT_GE (n.length, 0.15 - 1e-12);
            EXPECT_TRUE (n.velocity == 0.9f || n.velocity == 0.74f);
            EXPECT_GE (n.pitch, 61); // base 65 - 4 .. base + 14, or the tonic 62
            EXPECT_LE (n.pitch, 79);
            const auto* c = covering (list, n.start);
            ASSERT_NE (c, nullptr);
            // The tonic D is allowed over any chord because cadences end on it; other pitches have
            // to be tones of the chord that covers the note.
            EXPECT_TRUE (n.pitch == 62 || isTone (*c, n.pitch)) << n.start << " " << n.pitch;
        }
        EXPECT_LE (used.size(), 3u);
        // The section's last note is the tonic D.
        EXPECT_EQ (notes.back().pitch, 62);
        EXPECT_EQ (hook::writeChops (song, list, slices ({ 60, 0, 62, -1, 65 }), seed, where), notes);

        // None pitched: every slice may play; one usable slice plays every note.
        for (auto& n : hook::writeChops (song, list, slices ({ 0, 0, 0 }), seed, where))
            EXPECT_LT (n.slice, 3);
        // Slice 1 alone has a pitch, so the slices without one must not be chosen even though that
        // leaves a single slice for the whole hook.
        for (auto& n : hook::writeChops (song, list, slices ({ 0, 61, 0 }), seed, where))
            EXPECT_EQ (n.slice, 1);
    }
}
