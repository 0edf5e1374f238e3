// Loop layers of a new song: section names, reference presence, where each role plays, ranking
// by chord agreement, and the track a loop choice becomes.

#include "support/AudioFixtures.h"

#include "song/compose/LoopLayers.h"
#include "song/render/PartRenderer.h"

#include <gtest/gtest.h>

#include <deque>

using namespace sv::song;
using namespace sv::song;

namespace
{
// Stands in for the sample library and its analysis: option() registers a loop and records its bar
// count, and barsOf() and chromaOf() answer look-ups from these maps by path, so most tests need
// no audio files. The look-up functions capture this, so the fixture must outlive any LoopLayers
// built with them and must not be moved meanwhile.
struct Fixture
{
    // A deque keeps references to its elements valid on push_back. With a vector, a later option()
    // call could reallocate and leave the entry pointers of earlier options dangling.
    std::deque<LibraryEntry> entries; // stable addresses for the options
    std::map<juce::String, int> barsByPath;
    std::map<juce::String, std::vector<Chroma>> chromaByPath;

    // Registers one loop and returns an option that points at its entry. The bar count is keyed by
    // the path built from name, so two options with the same name share the count given last.
    LoopOption option (const juce::String& name, double bpm, int bars, int tune = 0, float likeness = 0.5f)
    {
        LibraryEntry e;
        e.path = "/lib/Pack/" + name + ".wav";
        e.pack = "Pack";
        e.kind = SampleKind::loop;
        e.bpm = bpm;
        entries.push_back (e);
        barsByPath[e.path] = bars;
        LoopOption o;
        // Points at the stored copy, not the local e. Tests that change entries.back().path right
        // after this call therefore change what the option sees too.
        o.entry = &entries.back();
        o.bars = bars;
        o.tune = tune;
        o.likeness = likeness;
        return o;
    }

    // Ignores the tempo argument and answers from the recorded counts. A path that was never
    // registered gives 0, which the code under test reads as no whole bar count.
    LoopBarsFn barsOf()
    {
        return [this] (const juce::String& path, double)
        {
            auto it = barsByPath.find (path);
            return it == barsByPath.end() ? 0 : it->second;
        };
    }

    // A path without recorded chroma gives an empty list, which is how a test presents a loop
    // whose chords are unknown.
    ChromaFn chromaOf()
    {
        return [this] (const juce::String& path)
        {
            auto it = chromaByPath.find (path);
            return it == chromaByPath.end() ? std::vector<Chroma>() : it->second;
        };
    }
};

LoopChoice choiceOf (std::vector<LoopOption> options, LoopKind kind = LoopKind::keys)
{
    LoopChoice c;
    c.kind = kind;
    c.options = std::move (options);
    return c;
}

// intro 4, verse 8, pre-chorus 4, chorus 8, verse 2 8, chorus 2 8, bridge 8, chorus 3 16, outro 4: 68 bars.
Song makeSong (double bpm = 140.0)
{
    Song song;
    song.bpm = bpm;
    // Running start bar: each section begins where the one before ended. The starts are 0, 4, 12,
    // 16, 24, 32, 40, 48 and 64, and the bar numbers expected in the tests below rest on them, so
    // changing a length here shifts those expectations.
    int bar = 0;
    for (auto [name, bars] : std::vector<std::pair<std::string, int>>{ { "intro", 4 },
                                                                       { "verse", 8 },
                                                                       { "pre-chorus", 4 },
                                                                       { "chorus", 8 },
                                                                       { "verse 2", 8 },
                                                                       { "chorus 2", 8 },
                                                                       { "bridge", 8 },
                                                                       { "chorus 3", 16 },
                                                                       { "outro", 4 } })
    {
        song.sections.push_back ({ name, bar, bars, 0.5f });
        bar += bars;
    }
    return song;
}

// The flags go in stem order: drums, bass, vocal, music. The same order indexes the levels in
// stemProfile() and the bytes of the mask from refPresence().
RefSection refSection (const char* name, bool drums, bool bass, bool vocal, bool music)
{
    RefSection s;
    s.name = name;
    s.present = { drums, bass, vocal, music };
    return s;
}

// A profile that passes both validity flags but has no sections yet, so callers add the sections
// they want to match against.
Profile stemProfile()
{
    Profile p;
    p.valid = true;
    p.hasLevels = true;
    p.levels = { -10.0f, -12.0f, -100.0f, -9.0f }; // drums, bass, vocal (not measured), music
    return p;
}

// A major chord as a chroma: root, third and fifth at 1, the other pitch classes at a low floor of
// 0.05. The modulo wraps past the octave, so root 8 sets classes 8, 0 and 3.
Chroma triad (int root)
{
    Chroma c;
    c.fill (0.05f);
    for (int i : { 0, 4, 7 })
        c[(size_t) ((root + i) % 12)] = 1.0f;
    return c;
}

// Copies the source bars for song bars from (included) to to (excluded). An entry is a bar index
// inside the loop, or -1 where the layer rests. There is no range check, so barSrc must hold at
// least to entries.
std::vector<int> bars (const Part& p, int from, int to)
{
    return std::vector<int> (p.barSrc.begin() + from, p.barSrc.begin() + to);
}
} // namespace

TEST (LoopLayers, SectionNamesSplitIntoBaseAndNumber)
{
    // A missing or unreadable number counts as 1, leading digits are enough ("3b" gives 3), and
    // the base keeps its letter case. The last point matters because reference labels are compared
    // exactly.
    const struct
    {
        const char* name;
        const char* base;
        int number;
    } cases[] = { { "verse 2", "verse", 2 }, { "verse", "verse", 1 }, { "pre-chorus 1", "pre-chorus", 1 }, { "chorus 12", "chorus", 12 },
                  { "verse x", "verse", 1 }, { "", "", 1 },           { "Chorus 3b", "Chorus", 3 } };
    for (auto& c : cases)
    {
        EXPECT_EQ (baseName (c.name), c.base) << c.name;
        EXPECT_EQ (sectionNumber (c.name), c.number) << c.name;
    }
}

TEST (LoopLayers, ReferencePresencePicksTheNumberedSectionAndFillsBassOnlySections)
{
    auto p = stemProfile();
    // The order matters: the two choruses are told apart by position alone, drums in the first and
    // music in the second, so each mask below shows which of them was picked.
    p.sections = { refSection ("chorus", true, false, false, false), refSection ("verse", false, true, false, false),
                   refSection ("chorus", false, false, false, true) };
    // One byte per stem, lowest byte first: drums in bits 0 to 7, bass, vocal, then music in the
    // top byte. A full section has 1 in all four.
    const std::uint32_t all = 0x01010101u, drumsOnly = 0x1u, musicOnly = 0x01000000u;
    EXPECT_EQ (refPresence (p, "chorus"), drumsOnly);
    EXPECT_EQ (refPresence (p, "chorus 2"), musicOnly);
    // Number 3 is index 2, and 2 modulo the two reference choruses is 0. Number 0 is index -1,
    // which must not reach the list as it is; it ends up at index 1.
    EXPECT_EQ (refPresence (p, "chorus 3"), drumsOnly) << "wraps to the first reference chorus";
    EXPECT_EQ (refPresence (p, "chorus 0"), musicOnly) << "the index is taken non-negative";
    EXPECT_EQ (refPresence (p, "verse"), all) << "bass alone counts as full";
    EXPECT_EQ (refPresence (p, "bridge"), all) << "no reference bridge";
    EXPECT_EQ (refPresence (p, "Chorus"), all) << "labels compare exactly";

    // A profile without stem levels, or one not marked valid, says nothing about presence, so the
    // section counts as full instead of silencing layers.
    auto noStems = p;
    noStems.hasLevels = false;
    EXPECT_EQ (refPresence (noStems, "chorus"), all);
    auto invalid = p;
    invalid.valid = false;
    EXPECT_EQ (refPresence (invalid, "chorus"), all);
    EXPECT_TRUE (presenceOf (musicOnly, 3));
    EXPECT_FALSE (presenceOf (musicOnly, 0));
}

TEST (LoopLayers, WhereEachRolePlays)
{
    const struct
    {
        Role role;
        const char* base;
        int number;
        // lastChorus matters to the pad, which joins a chorus when it is the last one. kit matters
        // to drum loops, which leave verses and pre-chorus to a kit when there is one. plays is
        // the expected answer.
        bool lastChorus, kit, plays;
    } cases[] = {
        { Role::main, "intro", 1, false, true, true },        { Role::main, "bridge", 1, false, true, false },
        { Role::main, "outro", 1, false, true, true },        { Role::main, "drop", 1, false, true, false },
        { Role::second, "verse", 1, false, true, false },     { Role::second, "verse", 2, false, true, true },
        { Role::second, "bridge", 1, false, true, true },     { Role::third, "chorus", 1, false, true, false },
        { Role::third, "chorus", 2, false, true, true },      { Role::third, "pre-chorus", 3, false, true, true },
        { Role::third, "verse", 2, false, true, false },      { Role::fourth, "verse", 1, false, true, true },
        { Role::fourth, "chorus", 2, false, true, false },    { Role::bass, "pre-chorus", 1, false, true, true },
        { Role::bass, "intro", 1, false, true, false },       { Role::drums, "verse", 1, false, true, false },
        { Role::drums, "verse", 1, false, false, true },      { Role::drums, "pre-chorus", 1, false, true, false },
        { Role::drums, "pre-chorus", 1, false, false, true }, { Role::drums, "chorus", 1, false, true, true },
        { Role::percussion, "verse", 2, false, true, false }, { Role::percussion, "chorus", 1, false, true, true },
        { Role::pad, "chorus", 2, false, true, false },       { Role::pad, "chorus", 2, true, true, true },
        { Role::pad, "intro", 1, false, true, true },         { Role::vocal, "bridge", 1, false, true, true },
        { Role::vocal, "verse", 2, false, true, false },      { Role::fx, "chorus", 1, true, true, false },
    };
    for (auto& c : cases)
        EXPECT_EQ (plays (c.role, c.base, c.number, c.lastChorus, c.kit), c.plays)
            << "role " << (int) c.role << " in " << c.base << " " << c.number;
}

TEST (LoopLayers, LoopLengthInSongBars)
{
    Fixture f;
    // The tempo ratio counts as a doubling, a halving or no change. At 96 in 90 a plain ratio
    // would give 16 * 90 / 96 = 15 bars, but the expected length stays 16.
    const struct
    {
        double loopBpm, songBpm;
        int fileBars, songBars;
    } cases[] = {
        { 70, 140, 4, 8 },  // played at half speed: twice as long
        { 180, 90, 2, 1 },  // played at double speed
        { 180, 90, 1, 0 },  // half a bar is no layer
        { 140, 140, 0, 0 }, // the file fits no whole bar count
        { 0, 140, 4, 0 },   // no tempo
        { 96, 90, 16, 16 },
    };
    for (auto& c : cases)
    {
        const auto o = f.option ("loop " + juce::String (c.loopBpm) + " " + juce::String (c.fileBars), c.loopBpm, c.fileBars);
        EXPECT_EQ (songBarsOf (o, c.songBpm, f.barsOf()), c.songBars) << c.loopBpm << " in " << c.songBpm;
    }
    // An option without a library entry has no file to measure and gives 0 rather than failing.
    EXPECT_EQ (songBarsOf (LoopOption{}, 120, f.barsOf()), 0);
}

TEST (LoopLayers, AFourBarFileAtSeventyIsAnEightBarLayerAtOneForty)
{
    sv::test::TempFolder dir;
    const auto file = dir.file ("keys 70bpm.wav");
    // Four bars of four beats at 70 BPM last 16 * 60 / 70 = 13.71 seconds, which is 109714 frames
    // at 8000 Hz. The length has to match, since the bar count is worked out from the file here.
    const int frames = (int) std::round (4 * 4 * 60.0 / 70.0 * 8000.0);
    ASSERT_TRUE (sv::test::writeTestWav (file, sv::test::sine (220.0, 8000.0, frames, 1), 8000.0, 16));
    const auto broken = dir.file ("broken 70bpm.wav");
    ASSERT_TRUE (broken.replaceWithText ("RIFF not really a wave"));

    Fixture f;
    auto o = f.option ("x", 70, 4);
    // Replaces the made-up path with the real file. The pointer in o refers to this same entry, so
    // the option follows the change.
    f.entries.back().path = file.getFullPathName();
    auto bad = f.option ("y", 70, 4);
    f.entries.back().path = broken.getFullPathName();

    auto song = makeSong (140.0);
    LoopLayers layers (song, {}); // bars read from the files themselves
    const auto part = layers.makeLoopLayer (choiceOf ({ o }), "keys", Role::main);
    ASSERT_TRUE (part.has_value());
    EXPECT_EQ (part->loopBars, 8);
    EXPECT_EQ (bars (*part, 4, 12), (std::vector<int>{ 0, 1, 2, 3, 4, 5, 6, 7 }));

    EXPECT_FALSE (layers.addLoopLayer (choiceOf ({ bad, o }), "keys", Role::main)) << "the first option's file decides";
    // The list is still empty after both calls: makeLoopLayer() just returns its part, while
    // addLoopLayer() puts one in the song when it succeeds.
    EXPECT_TRUE (song.parts.empty());
}

TEST (LoopLayers, MainLayerFollowsTheSongShape)
{
    Fixture f;
    auto song = makeSong();
    // The settings are the reference profile, whether the song has a drum kit, and the bar count
    // look-up. With no reference, each section counts as full and the mix level gets no offset.
    LoopLayers layers (song, { nullptr, true, f.barsOf() });
    // The first option sets the part's file, tune and length: 4 bars at 70 BPM become 8 bars at
    // 140. The second one shows up just as a candidate with its own tune.
    const auto choice = choiceOf ({ f.option ("keys", 70, 4, 2), f.option ("keys b", 140, 4, -1) });
    ASSERT_TRUE (layers.addLoopLayer (choice, "keys", Role::main));
    ASSERT_EQ (song.parts.size(), 1u);
    const auto& p = song.parts[0];

    EXPECT_EQ (p.name, "keys");
    EXPECT_EQ (p.kind, PartKind::libraryLoop);
    EXPECT_EQ (p.samplePath, "/lib/Pack/keys.wav");
    EXPECT_EQ (p.candidates, (juce::StringArray{ "/lib/Pack/keys.wav", "/lib/Pack/keys b.wav" }));
    EXPECT_EQ (p.candidateTunes, (juce::Array<int>{ 2, -1 }));
    EXPECT_EQ (p.autoTune, 2);
    EXPECT_EQ (p.loopBars, 8);
    ASSERT_EQ (p.barSrc.size(), 68u);

    // The intro is shorter than the 8-bar loop, so the loop is cut after its fourth bar. In the
    // 16-bar last chorus, checked below, it runs through twice.
    EXPECT_EQ (bars (p, 0, 4), (std::vector<int>{ 0, 1, 2, 3 }));
    EXPECT_EQ (bars (p, 12, 16), (std::vector<int>{ 0, 1, 2, 3 })) << "restarts at each section";
    EXPECT_EQ (bars (p, 40, 48), std::vector<int> (8, -1)) << "the main loop rests in the bridge";
    EXPECT_EQ (bars (p, 48, 64), (std::vector<int>{ 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7 }));

    // Bars 15 and 31 are the last ones before the choruses at 16 and 32. Bar 47 also comes before
    // a chorus but lies in the bridge, where this layer already rests.
    EXPECT_EQ (p.gap, (std::set<int>{ 15, 31 })) << "no drop-out where it doesn't play";
    // Bar 11 closes the first verse. The chopped bars are the seventh of verse 2 and the eighth of
    // the last chorus; bar 31, the end of verse 2, is taken by the drop-out.
    EXPECT_EQ (p.stutter, (std::set<int>{ 11 }));
    EXPECT_EQ (p.chop, (std::set<int>{ 30, 55 }));
    EXPECT_TRUE (p.swell.empty());
    // The filter opens over the intro in a straight line, so bar 2 has (0.12 + 1) / 2 = 0.56. It
    // closes again over the outro.
    EXPECT_NEAR (p.barFilter.at (0), 0.12f, 1e-6);
    EXPECT_NEAR (p.barFilter.at (2), 0.56f, 1e-6);
    EXPECT_NEAR (p.barFilter.at (4), 1.0f, 1e-6);
    EXPECT_NEAR (p.barFilter.at (64), 1.0f, 1e-6);
    EXPECT_NEAR (p.barFilter.at (68), 0.15f, 1e-6);
    // Five points for bars 0 to 4 and five for bars 64 to 68. Bar 68 is one past the end of the
    // song, which gives the closing sweep its end point.
    EXPECT_EQ (p.barFilter.size(), 10u);

    EXPECT_FLOAT_EQ (p.mixDb, 5.5f);
    EXPECT_FLOAT_EQ (p.pan, 0.0f);
    EXPECT_EQ (p.source, "folder: keys");
    EXPECT_TRUE (p.remix.contains ("arranged into this song's sections")) << p.remix;
    EXPECT_TRUE (p.remix.endsWith (". produced: filter sweeps, chopped variations, stutters, drop-outs before the chorus")) << p.remix;
}

TEST (LoopLayers, SupportingRolesDropOutAndSwellIntoChoruses)
{
    Fixture f;
    auto song = makeSong();
    LoopLayers layers (song, { nullptr, false, f.barsOf() });

    const auto second = layers.makeLoopLayer (choiceOf ({ f.option ("second", 140, 4) }), "guitar", Role::second);
    ASSERT_TRUE (second.has_value());
    EXPECT_EQ (bars (*second, 4, 12), std::vector<int> (8, -1)) << "not in the first verse";
    EXPECT_EQ (bars (*second, 24, 32), (std::vector<int>{ 0, 1, 2, 3, 0, 1, 2, 3 }));
    // The layer rests in the pre-chorus, so bar 15 swells into the chorus. It plays in verse 2 and
    // the bridge, so the bars before those choruses, 31 and 47, drop out instead.
    EXPECT_EQ (second->swell, (std::set<int>{ 15 }));
    EXPECT_EQ (second->gap, (std::set<int>{ 31, 47 }));
    // The bridge is held darker at 0.4 up to its last bar, and bar 48 opens the filter fully for
    // the last chorus.
    EXPECT_FLOAT_EQ (second->barFilter.at (40), 0.4f);
    EXPECT_FLOAT_EQ (second->barFilter.at (47), 0.4f);
    EXPECT_FLOAT_EQ (second->barFilter.at (48), 1.0f);
    EXPECT_FLOAT_EQ (second->mixDb, -2.0f);
    EXPECT_FLOAT_EQ (second->pan, -0.3f);

    const auto pad = layers.makeLoopLayer (choiceOf ({ f.option ("pad", 140, 2) }, LoopKind::pad), "pad", Role::pad);
    ASSERT_TRUE (pad.has_value());
    EXPECT_EQ (bars (*pad, 16, 24), std::vector<int> (8, -1)) << "only the last chorus";
    EXPECT_EQ (bars (*pad, 48, 52), (std::vector<int>{ 0, 1, 0, 1 }));
    // Bar 31 leads into chorus 2, where the pad itself rests: a swell does not need the layer to
    // play in the section that follows.
    EXPECT_EQ (pad->swell, (std::set<int>{ 31 }));
    EXPECT_NEAR (pad->barFilter.at (66), 0.6f, 1e-6);
    EXPECT_FLOAT_EQ (pad->mixDb, -7.0f);

    const auto drums = layers.makeLoopLayer (choiceOf ({ f.option ("drums", 140, 1) }, LoopKind::drums), "drum loop", Role::drums);
    ASSERT_TRUE (drums.has_value());
    EXPECT_EQ (drums->barSrc[4], 0) << "without a kit the drum loop plays the first verse";
    // Without a kit the loop carries the beat and sits at 3 dB. With a kit,
    // ReferenceDecidesPresenceAndLevels expects -4 dB.
    EXPECT_FLOAT_EQ (drums->mixDb, 3.0f);

    const auto fx = layers.makeLoopLayer (choiceOf ({ f.option ("fx", 140, 2) }, LoopKind::fx), "fx", Role::fx);
    ASSERT_TRUE (fx.has_value());
    // An effect loop follows the chorus starts, not the section table: its two bars fill the two
    // bars before each chorus, for example 14 and 15 before bar 16. It also gets no drop-out
    // there, as that would cut the effect itself.
    std::vector<int> expected (68, -1);
    for (int chorusStart : { 16, 32, 48 })
    {
        expected[(size_t) chorusStart - 2] = 0;
        expected[(size_t) chorusStart - 1] = 1;
    }
    EXPECT_EQ (fx->barSrc, expected);
    EXPECT_TRUE (fx->gap.empty());
    EXPECT_FLOAT_EQ (fx->mixDb, -3.0f);
}

TEST (LoopLayers, LayersThatPlayNowhereOrHaveNoWholeLengthAreNotAdded)
{
    Fixture f;
    auto song = makeSong();
    // With a single chorus there is no place for the third role, which joins from the second
    // chorus on.
    song.sections = { { "intro", 0, 4, 0.5f }, { "verse", 4, 8, 0.5f }, { "chorus", 12, 8, 0.5f } };
    LoopLayers layers (song, { nullptr, true, f.barsOf() });
    EXPECT_FALSE (layers.addLoopLayer (choiceOf ({ f.option ("third", 140, 4) }), "synth", Role::third)) << "no later chorus";
    EXPECT_FALSE (layers.addLoopLayer (choiceOf ({ f.option ("half", 280, 1) }), "synth", Role::main)) << "half a bar";
    EXPECT_FALSE (layers.addLoopLayer (choiceOf ({ f.option ("three", 140, 0) }), "synth", Role::main)) << "no whole length";
    EXPECT_FALSE (layers.addLoopLayer (choiceOf ({}), "synth", Role::main));
    EXPECT_TRUE (song.parts.empty());

    // The second layer is silent here but swells into the chorus: it stays.
    song.sections = { { "verse", 0, 4, 0.5f }, { "chorus", 4, 4, 0.5f } };
    // The reference chorus has drums and no music, so a music layer must rest there. The second
    // role skips the first verse anyway, which leaves the swell in bar 3 as its sole content. The
    // profile is passed by address and has to outlive withReference.
    const auto reference = []
    {
        auto p = stemProfile();
        p.sections = { refSection ("chorus", true, false, false, false) };
        return p;
    }();
    LoopLayers withReference (song, { &reference, true, f.barsOf() });
    const auto swellOnly = withReference.makeLoopLayer (choiceOf ({ f.option ("s", 140, 4) }), "keys", Role::second);
    ASSERT_TRUE (swellOnly.has_value());
    EXPECT_EQ (swellOnly->barSrc, std::vector<int> (8, -1));
    EXPECT_EQ (swellOnly->swell, (std::set<int>{ 3 }));
}

TEST (LoopLayers, ReferenceDecidesPresenceAndLevels)
{
    Fixture f;
    auto song = makeSong();
    auto reference = stemProfile();
    // The first reference verse has voice and no music, the second has music and no voice, and
    // neither has bass. That lets the checks below tell which verse was read and which stem
    // counted.
    reference.sections = { refSection ("verse", true, false, true, false), refSection ("verse", true, false, false, true),
                           refSection ("chorus", true, true, true, true) };
    LoopLayers layers (song, { &reference, true, f.barsOf() });

    const auto main = layers.makeLoopLayer (choiceOf ({ f.option ("m", 140, 4) }), "keys", Role::main);
    ASSERT_TRUE (main.has_value());
    EXPECT_EQ (main->barSrc[4], 0) << "a verse of voice without music still carries the main loop";
    // The offset compares the stem with the drums: -9 - (-10) - 2 = -1 dB. The reference drums are
    // the base of this comparison, so a drum loop gets no offset.
    EXPECT_FLOAT_EQ (main->mixDb, 5.5f - 1.0f); // music - drums - 2 = -1

    const auto bass = layers.makeLoopLayer (choiceOf ({ f.option ("b", 140, 4) }, LoopKind::bass), "bass loop", Role::bass);
    ASSERT_TRUE (bass.has_value());
    EXPECT_EQ (bars (*bass, 4, 12), std::vector<int> (8, -1)) << "the reference verses have no bass";
    EXPECT_EQ (bass->barSrc[12], 0) << "a pre-chorus the reference lacks is full";
    EXPECT_FLOAT_EQ (bass->mixDb, 1.0f - 5.0f); // -12 - -10 - 3 = -5, at the limit

    const auto second = layers.makeLoopLayer (choiceOf ({ f.option ("s", 140, 4) }), "guitar", Role::second);
    ASSERT_TRUE (second.has_value());
    EXPECT_EQ (second->barSrc[24], 0) << "verse 2 reads the second reference verse, which has music";

    const auto vocal = layers.makeLoopLayer (choiceOf ({ f.option ("v", 140, 4) }, LoopKind::vocal), "vocal", Role::vocal);
    ASSERT_TRUE (vocal.has_value());
    // The level of -100 in stemProfile() stands for a stem that was not measured. Taken as a real
    // level it would push the vocal down to the limit of the offset.
    EXPECT_FLOAT_EQ (vocal->mixDb, 7.0f) << "no vocal stem measured: no offset";

    const auto drums = layers.makeLoopLayer (choiceOf ({ f.option ("d", 140, 4) }, LoopKind::drums), "drum loop", Role::drums);
    ASSERT_TRUE (drums.has_value());
    EXPECT_FLOAT_EQ (drums->mixDb, -4.0f) << "drums take no offset";
}

TEST (LoopLayers, AvoidedOptionsGoLastInTheirOrder)
{
    Fixture f;
    std::vector<LoopChoice> choices{ choiceOf (
                                         { f.option ("a", 90, 1), f.option ("b", 90, 1), f.option ("c", 90, 1), f.option ("d", 90, 1) }),
                                     choiceOf ({ f.option ("e", 90, 1) }) };
    // The reordering must be stable: kept options stay in order at the front and avoided ones stay
    // in order at the back, so a, b, c, d with a and c avoided becomes b, d, a, c.
    putAvoidedLast (choices, { "/lib/Pack/a.wav", "/lib/Pack/c.wav", "/lib/Pack/e.wav" });
    juce::StringArray order;
    for (auto& o : choices[0].options)
        order.add (o.entry->path.fromLastOccurrenceOf ("/", false, false));
    EXPECT_EQ (order, (juce::StringArray{ "b.wav", "d.wav", "a.wav", "c.wav" }));
    EXPECT_EQ (choices[1].options.size(), 1u) << "an avoided option is kept, only moved";
}

TEST (LoopLayers, ChordAgreementComparesTunedBars)
{
    const std::vector<Chroma> c{ triad (0) }, d{ triad (2) }, fSharp{ triad (6) };
    EXPECT_FLOAT_EQ (chordAgreement (c, 4, 0, c, 4, 0), 1.0f);
    EXPECT_FLOAT_EQ (chordAgreement (c, 4, 2, d, 4, 0), 1.0f) << "tuned up two semitones, C meets D";
    EXPECT_FLOAT_EQ (chordAgreement (c, 4, 0, d, 4, -2), 1.0f);
    // C and F sharp major share no notes, so what they still have in common comes from the low
    // floor in triad().
    EXPECT_LT (chordAgreement (c, 4, 0, fSharp, 4, 0), 0.5f);

    // A chroma with equal values has no shape to compare. This case, an empty list and a zero bar
    // count give the neutral 0.6, so missing data counts as neither a match nor a clash.
    Chroma flat;
    flat.fill (0.3f);
    EXPECT_FLOAT_EQ (chordAgreement (c, 4, 0, { flat }, 4, 0), 0.6f) << "no pair could be compared";
    EXPECT_FLOAT_EQ (chordAgreement ({}, 4, 0, c, 4, 0), 0.6f);
    EXPECT_FLOAT_EQ (chordAgreement (c, 0, 0, c, 4, 0), 0.6f);

    // Two-bar main loop C, F# against a one-bar C loop: half the pairs agree.
    const std::vector<Chroma> twoBars{ triad (0), triad (6) };
    const float half = chordAgreement (twoBars, 2, 0, c, 1, 0);
    // The one-bar loop repeats under the two-bar one. The pairs are C with C, scoring 1, and F
    // sharp with C, scoring the clash value, and the result is their mean.
    EXPECT_NEAR (half, (1.0f + chordAgreement (c, 1, 0, fSharp, 1, 0)) / 2.0f, 1e-5);
}

TEST (LoopLayers, RankingByChordsMarksLayersThatPlayAlone)
{
    Fixture f;
    auto song = makeSong();
    LoopLayers layers (song, { nullptr, true, f.barsOf() });

    const auto mainOption = f.option ("main", 140, 4);
    f.chromaByPath[mainOption.entry->path] = { triad (0) };
    // The clash has by far the highest likeness, 0.9 against 0.1 for "fits", so finding it behind
    // "fits" shows that chord agreement outweighs likeness.
    auto clash = f.option ("clash", 140, 4, 0, 0.9f);
    f.chromaByPath[clash.entry->path] = { triad (6) };
    auto fits = f.option ("fits", 140, 4, 0, 0.1f);
    f.chromaByPath[fits.entry->path] = { triad (0) };
    auto fitsAvoided = f.option ("fits avoided", 140, 4, 0, 0.1f);
    f.chromaByPath[fitsAvoided.entry->path] = { triad (0) };
    // Its lead in likeness over "fits" is 0.35 - 0.1 = 0.25, more than the tuning costs, so it
    // must come first.
    auto fitsFar = f.option ("fits far", 140, 4, 4, 0.35f); // an Ab chord tuned up 4: C again; the tune costs 0.2
    f.chromaByPath[fitsFar.entry->path] = { triad (8) };
    auto same = f.option ("same", 140, 4, 0, 0.1f); // ties with "fits": stays behind it
    f.chromaByPath[same.entry->path] = { triad (0) };

    const auto mainChoice = choiceOf ({ mainOption });
    auto mixed = choiceOf ({ clash, fitsAvoided, fits, fitsFar, same });
    auto lonely = choiceOf ({ clash }, LoopKind::guitar);
    auto unread = choiceOf ({ f.option ("no chroma", 140, 4) }, LoopKind::strings);
    auto empty = choiceOf ({}, LoopKind::bells);
    // The choices are passed by address because their options are reordered in place, while the
    // layers object remembers which of them play alone. The avoided option matches the main loop
    // perfectly and still has to end up behind the clash.
    layers.agreeWithMain (mainChoice, { &mixed, &lonely, &unread, &empty }, { fitsAvoided.entry->path }, f.chromaOf());

    juce::StringArray order;
    for (auto& o : mixed.options)
        order.add (o.entry->path.fromLastOccurrenceOf ("/", false, false));
    EXPECT_EQ (order, (juce::StringArray{ "fits far.wav", "fits.wav", "same.wav", "clash.wav", "fits avoided.wav" }));
    EXPECT_FALSE (layers.playsAlone (mixed));
    EXPECT_TRUE (layers.playsAlone (lonely));
    EXPECT_TRUE (layers.playsAlone (unread)) << "unknown chords score 0.6: kept apart from the main loop";
    // A choice without options has nothing that could clash, so it is not marked.
    EXPECT_FALSE (layers.playsAlone (empty));
    // One flag per choice, in the order given. A null choice keeps its place with false, so the
    // flags still line up with the caller's list.
    EXPECT_EQ (rankByChords (song.bpm, mainChoice, { nullptr, &lonely, &mixed }, {}, f.chromaOf(), f.barsOf()),
               (std::vector<bool>{ false, true, false }));

    // The lone layer plays as the fourth, only where the main loop doesn't.
    const auto part = layers.makeLoopLayer (lonely, "guitar", Role::second);
    ASSERT_TRUE (part.has_value());
    // The second role was asked for, but the mark replaces it. The fourth role would normally play
    // in the first verse; a lone layer also gives way wherever the main loop plays, which leaves
    // the bridge. Level and pan are those of the replaced role.
    EXPECT_EQ (layers.effectiveRole (lonely, Role::second), Role::fourth);
    EXPECT_EQ (bars (*part, 4, 12), std::vector<int> (8, -1)) << "the main loop plays the verse";
    EXPECT_EQ (bars (*part, 40, 44), (std::vector<int>{ 0, 1, 2, 3 }));
    EXPECT_FLOAT_EQ (part->mixDb, -6.0f);
    EXPECT_FLOAT_EQ (part->pan, -0.45f);
    EXPECT_TRUE (part->remix.endsWith (". plays on its own (its chords don't match the main loop's)")) << part->remix;

    // A bass loop that clashes keeps its role.
    auto bassChoice = choiceOf ({ clash }, LoopKind::bass);
    // The mark is set by hand here, so the test does not depend on the ranking. The bass must
    // still play from bar 4, the start of the first verse.
    layers.setPlaysAlone (bassChoice, true);
    const auto bass = layers.makeLoopLayer (bassChoice, "bass loop", Role::bass);
    ASSERT_TRUE (bass.has_value());
    EXPECT_EQ (bass->barSrc[4], 0);
    EXPECT_FALSE (bass->remix.contains ("plays on its own"));
}

TEST (LoopLayers, ASongHoldsAtMostSixteenTracks)
{
    Fixture f;
    auto song = makeSong();
    // Leaves exactly one free place, so the first add fills it and the second, with the same valid
    // choice, can fail for no other reason than the limit.
    song.parts.resize ((size_t) maxTracks - 1);
    LoopLayers layers (song, { nullptr, true, f.barsOf() });
    const auto choice = choiceOf ({ f.option ("keys", 140, 4) });
    EXPECT_TRUE (layers.addLoopLayer (choice, "keys", Role::main));
    EXPECT_FALSE (layers.addLoopLayer (choice, "keys", Role::main));
    EXPECT_EQ (song.parts.size(), (size_t) maxTracks);
}

TEST (LoopLayers, RealBeatRendersWhereItsRolePlays)
{
    const auto root = sv::test::testLibrary();
    SV_NEED_TEST_LIBRARY (root, "lmms/beats/electro_beat01.wav");
    const auto file = root.getChildFile ("lmms/beats/electro_beat01.wav");

    // One bar at 60 BPM is two song bars at 120.
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    const double seconds = (double) reader->lengthInSamples / reader->sampleRate;
    // One bar of four beats lasts 240 / BPM seconds, so a one-bar file of 4 seconds is at 60 BPM.
    // Deriving the tempo from the file keeps the one-bar length exact.
    const double loopBpm = 240.0 / seconds;

    Fixture f;
    auto o = f.option ("beat", loopBpm, 1);
    f.entries.back().path = file.getFullPathName();
    f.entries.back().loopKind = LoopKind::drums;

    Song song;
    song.bpm = 2 * loopBpm;
    song.sections = { { "intro", 0, 2, 0.3f }, { "verse", 2, 4, 0.5f }, { "chorus", 6, 4, 0.8f } };
    // No bar count look-up is given, so the count comes from the real file. There is no kit
    // either, so the drum loop plays in the verse as well as the chorus.
    LoopLayers layers (song, { nullptr, false, {} });
    ASSERT_TRUE (layers.addLoopLayer (choiceOf ({ o }, LoopKind::drums), "drum loop", Role::drums));
    const auto& part = song.parts.back();
    EXPECT_EQ (part.loopBars, 2);
    EXPECT_EQ (part.barSrc, (std::vector<int>{ -1, -1, 0, 1, 0, 1, 0, 1, 0, 1 }));
    // Bar 5 is the last one before the chorus at bar 6. barSrc still has a source bar there: the
    // drop-out is stored apart from the arrangement and applied when rendering.
    EXPECT_EQ (part.gap, (std::set<int>{ 5 }));

    RenderSettings settings;
    settings.sampleRate = 24000.0;
    juce::AudioBuffer<float> out;
    ASSERT_TRUE (renderPart (song, part, settings, out, [] { return false; }));
    ASSERT_TRUE (sv::test::allFinite (out));
    // Frames in one song bar at the render rate. It is rounded once and then multiplied, so a bar
    // edge is off by at most half a frame per bar counted.
    const int bar = (int) std::round (4 * 60.0 / song.bpm * settings.sampleRate);
    auto barRms = [&] (int b) { return sv::test::rms (out, 0, b * bar, (b + 1) * bar); };
    EXPECT_LT (barRms (0), 1e-4) << "silent in the intro";
    // Bars from the verse and the chorus are checked. Bar 5 is left out because it is the drop-out
    // and may be quiet.
    for (int b : { 2, 3, 6, 7, 8 })
        EXPECT_GT (barRms (b), 0.01) << "bar " << b;
}
