/*
 * Runs generate over many seeds, styles, references and weathers and checks rules that hold for
 * any song: sections without gaps, values in range, one part of each kind, and notes that end
 * before the song does. The inputs come from the seed by remainders, so a failing case can be
 * rebuilt from the seed in its message. Further tests check that equal inputs give equal songs,
 * that another seed gives another one, and that fixed tempo, key and mode are taken over.
 */
#include "song/compose/Generate.h"

#include <gtest/gtest.h>

#include <set>

using namespace sv::song;

namespace
{
// The remainders have different periods, so fields change out of step and neighbouring seeds give
// quite different profiles. Tempo, for example, runs from 80 to 160 in steps of 10.
Profile grooveReference (juce::uint32 seed)
{
    Profile p;
    p.valid = true;
    p.bpm = 80.0 + (seed % 9) * 10.0;
    p.key = (int) (seed % 12);
    p.minor = seed % 2 == 0;
    p.busy = (float) (seed % 10) / 10.0f;
    p.brightness = (float) (seed % 7) / 6.0f;
    p.tonalHold = seed % 4 == 0 ? 0.9f : 0.4f;
    p.subShare = seed % 3 == 0 ? 0.8f : 0.3f;
    p.hasPattern = seed % 2 == 1;
    for (int m = 0; m < 16; ++m)
    {
        // Steps 0 and 8 are full kicks and the others take 0 to 0.8: for seed 3, step 2 gives (14
        // + 3) % 5 = 2, so 0.4.
        p.kickPattern[(size_t) m] = m % 8 == 0 ? 1.0f : (m * 7 + (int) seed) % 5 / 5.0f;
        p.snarePattern[(size_t) m] = m % 8 == 4 ? 1.0f : 0.1f;
        p.hatPattern[(size_t) m] = m % 2 == 0 ? 0.7f : 0.2f;
    }
    const char* labels[] = { "intro", "verse", "chorus", "verse", "chorus", "bridge", "chorus", "outro" };
    const auto count = seed % 3 == 0 ? 3 : 8;
    for (size_t i = 0; i < count; ++i)
    {
        RefSection s;
        s.name = labels[i];
        s.bars = (int) (2 + (seed + i * 5) % 20);
        // Energies run from 0 to 6, while expectWellFormed demands 0 to 1 of the song, so generate
        // has to bring them into range.
        s.energy = (float) ((seed + i * 3) % 7);
        for (int b = 0; b < 8; ++b)
            s.chordRoots.push_back ((int) ((seed + i + (size_t) b * 5) % 13) - 1);
        p.sections.push_back (s);
    }
    return p;
}

sv::Weather weatherFor (juce::uint32 seed)
{
    sv::Weather w;
    w.temperature = (float) (seed % 45) - 10.0f;
    w.wind = (float) (seed * 7 % 70);
    w.rain = seed % 5 == 0 ? 3.0f : 0.0f;
    w.snow = seed % 11 == 0 ? 1.0f : 0.0f;
    w.clouds = (float) (seed * 13 % 100);
    w.daylight = seed % 2 == 0;
    w.thunder = seed % 17 == 0;
    w.fog = seed % 19 == 0;
    return w;
}

void expectWellFormed (const Song& song, const std::string& what)
{
    SCOPED_TRACE (what);
    ASSERT_FALSE (song.sections.empty());
    int bar = 0;
    for (auto& s : song.sections)
    {
        // Each section must start at the bar where the one before it ended, and the first at bar
        // 0. The running sum is also the length of the song.
        EXPECT_EQ (s.startBar, bar) << s.name;
        EXPECT_GT (s.bars, 0) << s.name;
        EXPECT_GE (s.energy, 0.0f);
        EXPECT_LE (s.energy, 1.0f);
        bar += s.bars;
    }
    const auto endBeat = 4.0 * bar;
    EXPECT_GT (song.bpm, 0.0);
    EXPECT_GE (song.key, 0);
    EXPECT_LT (song.key, 12);
    EXPECT_GE (song.style, 0);
    EXPECT_LE (song.style, 5);
    EXPECT_FALSE (song.title.isEmpty());
    EXPECT_LE ((int) song.parts.size(), maxTracks);

    const std::set<int> drumVoices{ 36, 37, 38, 39, 42, 45, 46, 70 };
    std::set<PartKind> kinds;
    for (auto& p : song.parts)
    {
        // insert reports false for a kind already in the set, so a second part of the same kind
        // fails here.
        EXPECT_TRUE (kinds.insert (p.kind).second) << p.name;
        EXPECT_GE (p.kind, PartKind::chords);
        EXPECT_LE (p.kind, PartKind::drums);
        EXPECT_FALSE (p.notes.empty()) << p.name;
        for (auto& n : p.notes)
        {
            EXPECT_GE (n.start, 0.0) << p.name;
            EXPECT_GT (n.length, 0.0) << p.name;
            // A note may end exactly on the last beat; the 1e-9 allows for rounding in start +
            // length.
            EXPECT_LE (n.start + n.length, endBeat + 1e-9) << p.name << " at " << n.start;
            EXPECT_GE (n.velocity, 0.0f) << p.name;
            EXPECT_LE (n.velocity, 1.0f) << p.name;
            EXPECT_FALSE (n.slide);
            EXPECT_EQ (n.slice, -1);
            if (p.kind == PartKind::drums)
                EXPECT_EQ (drumVoices.count (n.pitch), 1u) << n.pitch;
            else
                EXPECT_TRUE (n.pitch >= 24 && n.pitch <= 108) << p.name << " " << n.pitch;
            // The lead has to keep to a narrower range than the 24 to 108 of the other pitched
            // parts.
            if (p.kind == PartKind::lead)
                EXPECT_TRUE (n.pitch >= 55 && n.pitch <= 91) << n.pitch;
        }
    }
}
} // namespace

TEST (Generate, SongsAreWellFormedOverSeedsStylesAndInputs)
{
    for (juce::uint32 seed = 0; seed < 240; ++seed)
    {
        Options o;
        // The unsigned product wraps at 32 bits and spreads neighbouring seeds over the whole
        // range.
        o.seed = seed * 2654435761u;
        // Styles run from -1 to 5. With -1 no particular style is demanded below, just one between
        // 0 and 5.
        o.style = (int) (seed % 7) - 1;
        o.fullSong = seed % 5 != 0;
        o.vary = seed % 4 == 0;
        o.sound = seed % 3 == 0 ? 18 : (int) (seed % 17);
        if (seed % 6 == 0)
        {
            o.key = (int) (seed % 12);
            o.minor = seed % 12 < 6;
        }
        const auto withReference = seed % 2 == 0;
        const auto song = generate (withReference ? grooveReference (seed) : Profile{}, weatherFor (seed), o);
        expectWellFormed (song, "seed " + std::to_string (seed) + (withReference ? " with reference" : ""));
        if (o.style >= 0)
            EXPECT_EQ (song.style, std::min (o.style, 5));
    }
}

TEST (Generate, SameInputsSameSongAndTheSeedChangesIt)
{
    for (juce::uint32 seed : { 0u, 7u, 123456u, 4294967295u })
    {
        Options o;
        o.seed = seed;
        const auto profile = grooveReference (seed % 100);
        const auto a = generate (profile, weatherFor (seed % 100), o);
        const auto b = generate (profile, weatherFor (seed % 100), o);
        EXPECT_TRUE (a == b) << seed;

        // Profile and weather stay the same, so a difference can come from the seed alone. For
        // 4294967295 the sum wraps to 0.
        o.seed = seed + 1;
        const auto c = generate (profile, weatherFor (seed % 100), o);
        EXPECT_FALSE (a == c) << seed;
    }

    std::set<juce::String> titles;
    for (juce::uint32 seed = 0; seed < 20; ++seed)
    {
        Options o;
        o.seed = seed;
        const auto song = generate ({}, {}, o);
        titles.insert (song.title + " " + juce::String (song.bpm) + " " + juce::String (song.key));
    }
    // Twenty seeds must give at least 16 different combinations of title, tempo and key, so a few
    // may coincide.
    EXPECT_GT (titles.size(), 15u);
}

TEST (Generate, HeaderTakesTheFixedValues)
{
    Options o;
    o.seed = 5;
    o.fixedBpm = 87.5;
    o.fixedKey = 9;
    o.fixedMinor = true;
    o.style = 2;
    const auto song = generate ({}, {}, o);
    // The comparison is exact: a fixed tempo must come through without rounding.
    EXPECT_EQ (song.bpm, 87.5);
    EXPECT_EQ (song.key, 9);
    EXPECT_TRUE (song.minor);
    EXPECT_EQ (song.style, 2);
    // Nothing beyond the header, sections and parts is set.
    Song fresh;
    EXPECT_TRUE (song.drumSamples.empty());
    EXPECT_FALSE (song.refTone.valid);
    EXPECT_TRUE (song.groove == fresh.groove);
}
