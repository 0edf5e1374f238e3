/*
 * Builds small libraries in memory and checks what pickFromLibrary takes from them for a given
 * target and seed: an anchor loop that sets the tempo, loop choices grouped by role, and a ranking
 * of drum packs with one sample per drum note. The paths need no files behind them, since bars,
 * tuning and likeness come from callbacks that the tests supply and often count. ExpectedDraws
 * repeats the random draws of the code under test, so a test using it must consume them in the
 * same order.
 */
#include "song/library/LoopPicking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace sv::song;

namespace
{
// The path is built from pack, kind number and n, as in "/lib/Kit B/0_0.wav" for the first kick,
// so tests can read the pack back out of a picked path.
LibraryEntry shot (const juce::String& pack, SampleKind kind, int n, int styles = 0)
{
    LibraryEntry e;
    e.path = "/lib/" + pack + "/" + juce::String ((int) kind) + "_" + juce::String (n) + ".wav";
    e.pack = pack;
    e.kind = kind;
    e.styles = styles;
    return e;
}

LibraryEntry loop (const juce::String& name, LoopKind role, double bpm, int key = -1, bool minor = false,
                   const juce::String& pack = "Loops", int styles = 0)
{
    LibraryEntry e;
    e.path = "/lib/" + pack + "/" + name + ".wav";
    e.pack = pack;
    e.kind = SampleKind::loop;
    e.loopKind = role;
    e.bpm = bpm;
    e.key = key;
    e.minor = minor;
    e.styles = styles;
    return e;
}

// Numbering restarts at 0 on each call, so a second call with the same pack and kind would repeat
// the paths of the first.
void addShots (Library& lib, const juce::String& pack, SampleKind kind, int count, int styles = 0)
{
    for (int i = 0; i < count; ++i)
        lib.entries.push_back (shot (pack, kind, i, styles));
}

// The default is 90 BPM in A minor. style is an index, whereas an entry's styles is a bit mask:
// style 2 matches entries whose mask contains 4, the third bit.
Target target (double bpm = 90, int key = 9, bool minor = true, int style = 2)
{
    Target t;
    t.bpm = bpm;
    t.key = key;
    t.minor = minor;
    t.style = style;
    return t;
}

/** Counts every callback call, per path. */
struct Calls
{
    std::map<juce::String, int> bars, tune, like;
    int barsTotal() const { return total (bars); }
    int tuneTotal() const { return total (tune); }
    static int total (const std::map<juce::String, int>& m)
    {
        int n = 0;
        for (auto& [k, v] : m)
            n += v;
        return n;
    }
};

// The returned function keeps a reference to calls, which must outlive it. It accepts every loop
// with the same bar count; a callback that returns 0 refuses the loop.
LoopBarsFn countingBars (Calls& calls, int bars = 4)
{
    return [&calls, bars] (const juce::String& path, double)
    {
        ++calls.bars[path];
        return bars;
    };
}

// Turns the picks into text so that two runs can be compared in one step. It writes paths instead
// of pointers, which would differ between libraries, and keeps the order of choices and options,
// so a mere reordering shows up too.
juce::String describe (const LibraryPicks& p)
{
    juce::String s;
    s << "bpm " << p.bpm << " anchor " << (p.anchor ? p.anchor->path : "-") << " bars " << p.anchorBars << " pack " << p.drumPack
      << " packs " << p.drumPacks.joinIntoString (",") << "\n";
    for (auto& [note, path] : p.drumSamples)
        s << note << " " << path << "\n";
    for (auto& c : p.choices)
    {
        s << "kind " << (int) c.kind << ":";
        for (auto& o : c.options)
            s << " " << o.entry->path << "/" << o.bars << "/" << o.tune << "/" << o.likeness;
        s << "\n";
    }
    return s;
}

// The draws as the pick makes them, recomputed here: seed x 31 + 7, scores below 1.
struct ExpectedDraws
{
    // The product is formed in 64 bits. For the seed 4000000000 it gives 124000000007, which would
    // wrap in 32 bits and start a different sequence.
    explicit ExpectedDraws (juce::uint32 seed) : rng ((juce::int64) ((juce::uint64) seed * 31 + 7)) {}
    // Maps a 32-bit draw onto 0 up to just under 1. The cap is needed because the largest draw,
    // 4294967295, rounds up to 4294967296 as a float and would give exactly 1. Each call uses up
    // one draw.
    float score() { return std::min ((float) (juce::uint32) rng.nextInt() / 4294967296.0f, 0.9999999f); }
    juce::Random rng;
};

Library richLibrary()
{
    Library lib;
    addShots (lib, "Kit A", SampleKind::kick, 4);
    addShots (lib, "Kit A", SampleKind::snare, 3);
    addShots (lib, "Kit A", SampleKind::hat, 5);
    addShots (lib, "Kit A", SampleKind::openHat, 2);
    addShots (lib, "Kit A", SampleKind::perc, 2);
    addShots (lib, "Kit B", SampleKind::kick, 4, 4);
    addShots (lib, "Kit B", SampleKind::clap, 3, 4);
    addShots (lib, "Kit B", SampleKind::hat, 5);
    // Twelve loops per role, with tempos that fit 90 BPM in different ways: keys at 88 to 91
    // directly, bass at 180 by halving, pads at 45 by doubling. Every third keys loop is in A
    // minor and the others are in D major, so the key filter has something to reject.
    for (int i = 0; i < 12; ++i)
    {
        lib.entries.push_back (loop ("keys" + juce::String (i), LoopKind::keys, 88 + i % 4, i % 3 == 0 ? 9 : 2, i % 3 == 0));
        lib.entries.push_back (loop ("drums" + juce::String (i), LoopKind::drums, 90, -1, false, "Drums", i % 2 ? 4 : 0));
        lib.entries.push_back (loop ("bass" + juce::String (i), LoopKind::bass, 180, 9, true));
        lib.entries.push_back (loop ("pad" + juce::String (i), LoopKind::pad, 45, 0, false));
        lib.entries.push_back (loop ("perc" + juce::String (i), LoopKind::percussion, 91));
    }
    return lib;
}
} // namespace

TEST (LoopPicking, EmptyLibraryGivesEmptyPicks)
{
    Library empty;
    Calls calls;
    // The first pass has no bars callback and the second a counting one. The loop owns the
    // allocated function and deletes it below, where deleting null does nothing.
    for (auto* bars : { static_cast<LoopBarsFn*> (nullptr), new LoopBarsFn (countingBars (calls)) })
    {
        auto p = pickFromLibrary (empty, target(), 1, bars ? *bars : LoopBarsFn(), {}, {}, {});
        EXPECT_TRUE (p.choices.empty());
        EXPECT_EQ (p.bpm, 0);
        EXPECT_TRUE (p.drumPacks.isEmpty());
        EXPECT_TRUE (p.drumSamples.empty());
        EXPECT_EQ (p.anchor, nullptr);
        EXPECT_EQ (p.anchorBars, 0);
        EXPECT_TRUE (p.drumPack.isEmpty());
        delete bars;
    }
    EXPECT_EQ (calls.barsTotal(), 0);
}

TEST (LoopPicking, SameSeedSamePicksOtherSeedsReorder)
{
    auto lib = richLibrary();
    auto run = [&] (juce::uint32 seed)
    {
        // Each callback answers from the path alone, so the seed is the only thing that can make
        // two runs differ.
        return describe (pickFromLibrary (
            lib, target(), seed, [] (const juce::String&, double) { return 4; }, {}, [] (const juce::String& p) { return p.length() % 3; },
            [] (const juce::String& p) { return (float) (p.hashCode() & 7) / 8.0f; }));
    };
    const auto first = run (12345);
    EXPECT_EQ (first, run (12345));
    std::set<juce::String> seen;
    for (juce::uint32 seed = 0; seed < 8; ++seed)
        seen.insert (run (seed));
    EXPECT_GT (seen.size(), 1u);

    // Pinned result: the draws and sorts are part of the promise, on every platform.
    EXPECT_TRUE (first.startsWith ("bpm 90 anchor /lib/Loops/pad3.wav bars 4 pack Kit B packs Kit B,Kit A\n36 /lib/Kit B/0_0.wav\n"));
    // The hash covers the whole text, so a change to the layout in describe or to richLibrary
    // alters it just as a change in the picks does.
    EXPECT_EQ (first.hashCode64(), (juce::int64) -6510102633962318433LL);
}

TEST (LoopPicking, DrumPackCensusGenreWordsAndDraws)
{
    struct Pack
    {
        const char* name;
        int kicks, snares, claps, hats, openHats, percs;
        int styles;
        float base; // census plus genre bonus, worked out by hand; -1 never qualifies
    };
    // base adds up the samples and then 12 for each different genre word in the name. A Big Kicks
    // has 50 kicks that count as 6, plus a clap and a hat, which makes 8. D Trap Dark has 3
    // samples and two words: 3 + 24 = 27.
    const Pack packs[] = {
        { "", 1, 0, 1, 1, 0, 0, 0, 3 },
        { "A Big Kicks", 50, 0, 1, 1, 0, 0, 0, 8 },     // kicks capped at 6
        { "B No Hats", 10, 10, 10, 0, 10, 10, 0, -1 },  // no hats: never a kit
        { "C Styled", 2, 2, 0, 1, 0, 0, 4, 6 + 6 + 3 }, // style-matching samples count 3
        { "D Trap Dark", 1, 1, 0, 1, 0, 0, 0, 3 + 24 }, // two genre words
        { "E dark dark", 1, 0, 1, 1, 1, 0, 0, 4 + 12 }, // one word, however often it appears
        { "F Snareless", 1, 0, 0, 1, 0, 0, 0, -1 },
    };
    Library lib;
    for (auto& p : packs)
    {
        addShots (lib, p.name, SampleKind::kick, p.kicks, p.styles);
        addShots (lib, p.name, SampleKind::snare, p.snares, p.styles);
        addShots (lib, p.name, SampleKind::clap, p.claps, p.styles);
        addShots (lib, p.name, SampleKind::hat, p.hats);
        addShots (lib, p.name, SampleKind::openHat, p.openHats);
        addShots (lib, p.name, SampleKind::perc, p.percs);
    }
    auto t = target();
    t.genreWords = { "trap", "DARK" };

    for (juce::uint32 seed : { 0u, 1u, 7u, 99u, 4000000000u })
    {
        SCOPED_TRACE (seed);
        ExpectedDraws draws (seed);
        std::vector<std::pair<float, juce::String>> expected;
        // One draw belongs to each qualifying pack, in name order. B No Hats and F Snareless take
        // none; drawing for them would shift the scores of the packs that follow.
        for (auto& p : packs) // already in name order
            if (p.base >= 0)
                expected.emplace_back (p.base + 14.0f * draws.score(), p.name);
        std::stable_sort (expected.begin(), expected.end(), [] (auto& a, auto& b) { return a.first > b.first; });

        auto picks = pickFromLibrary (lib, t, seed, {}, {}, {}, {});
        juce::StringArray want;
        for (auto& e : expected)
            want.add (e.second);
        EXPECT_EQ (picks.drumPacks, want);
        if (want[0].isEmpty())
            EXPECT_TRUE (picks.drumPack.isEmpty() && picks.drumSamples.empty()); // an unnamed best pack gives no kit
        else
            EXPECT_EQ (picks.drumPack, want[0]);
        EXPECT_TRUE (picks.choices.empty());
    }
}

TEST (LoopPicking, MoreThanEightPacksListsEight)
{
    Library lib;
    for (int i = 0; i < 12; ++i)
    {
        auto name = "Pack " + juce::String (i);
        addShots (lib, name, SampleKind::kick, 1);
        addShots (lib, name, SampleKind::snare, 1);
        addShots (lib, name, SampleKind::hat, 1);
    }
    EXPECT_EQ (pickFromLibrary (lib, target(), 3, {}, {}, {}, {}).drumPacks.size(), 8);
}

TEST (LoopPicking, DrumKitRowsComeFromThePackThenStyleThenAnywhere)
{
    Library lib;
    addShots (lib, "Kit", SampleKind::kick, 3);
    addShots (lib, "Kit", SampleKind::clap, 2);
    addShots (lib, "Kit", SampleKind::hat, 2);
    addShots (lib, "Other", SampleKind::snare, 1); // the only snare: note 38 takes it, not the kit's clap
    addShots (lib, "Styled", SampleKind::perc, 2, 4);
    addShots (lib, "Plain", SampleKind::perc, 2);

    auto p = pickFromLibrary (lib, target(), 5, {}, {}, {}, {});
    ASSERT_EQ (p.drumPack, "Kit");
    // Cuts the pack out of a path, so "/lib/Kit/0_1.wav" gives "Kit", and returns "-" for a
    // missing row. It asks count first because operator[] would insert the note and spoil the size
    // check further down.
    auto packOf = [&] (int note)
    {
        return p.drumSamples.count (note)
                   ? p.drumSamples[note].fromFirstOccurrenceOf ("/lib/", false, false).upToFirstOccurrenceOf ("/", false, false)
                   : juce::String ("-");
    };
    EXPECT_EQ (packOf (36), "Kit");
    EXPECT_EQ (packOf (38), "Other");
    EXPECT_EQ (packOf (39), "Kit");
    EXPECT_EQ (packOf (42), "Kit");
    EXPECT_EQ (packOf (46), "Kit");    // no open hats anywhere: a closed one
    EXPECT_EQ (packOf (70), "Styled"); // no perc in the kit: a style-matching one
    EXPECT_EQ (packOf (37), "Styled");
    EXPECT_EQ (packOf (45), "Styled");
    EXPECT_EQ (p.drumSamples.size(), 8u);

    // No snare anywhere: 38 falls back to a clap.
    Library noSnares;
    addShots (noSnares, "Kit", SampleKind::kick, 1);
    addShots (noSnares, "Kit", SampleKind::clap, 1);
    addShots (noSnares, "Kit", SampleKind::hat, 1);
    auto q = pickFromLibrary (noSnares, target(), 5, {}, {}, {}, {});
    EXPECT_EQ (q.drumSamples[38], q.drumSamples[39]);
    EXPECT_EQ (q.drumSamples[37], ""); // no perc, no snare: the row stays out
    // Row 70 is still present although this library holds no perc either, unlike row 37.
    EXPECT_EQ (q.drumSamples.count (70), 1u);
}

TEST (LoopPicking, PreferredPackIsUsedEvenWhenItHoldsNothing)
{
    auto lib = richLibrary();
    auto p = pickFromLibrary (lib, target(), 9, {}, "Kit B", {}, {});
    EXPECT_EQ (p.drumPack, "Kit B");
    EXPECT_TRUE (p.drumSamples[36].contains ("/Kit B/"));
    EXPECT_TRUE (p.drumSamples[39].contains ("/Kit B/"));

    auto gone = pickFromLibrary (lib, target(), 9, {}, "Not Here", {}, {});
    // A preferred pack is reported as asked for even though no sample carries its name. The
    // ranking still lists the two real kits, and the rows are filled from them.
    EXPECT_EQ (gone.drumPack, "Not Here");
    EXPECT_EQ (gone.drumPacks.size(), 2);
    // Kicks: Kit B's match the style (trap), so they are taken before Kit A's.
    EXPECT_TRUE (gone.drumSamples[36].contains ("/Kit B/"));
    EXPECT_TRUE (gone.drumSamples[38].contains ("/Kit A/")); // the only snares
    EXPECT_EQ (gone.drumSamples.size(), 8u);
}

TEST (LoopPicking, AnchorAndChoicesFollowTheKindRules)
{
    auto lib = richLibrary();
    Calls calls;
    auto p = pickFromLibrary (lib, target(), 77, countingBars (calls, 8), {}, {}, {});
    ASSERT_NE (p.anchor, nullptr);
    // Drums and bass never anchor; pads at 45 and keys near 90 may.
    EXPECT_TRUE (p.anchor->loopKind == LoopKind::keys || p.anchor->loopKind == LoopKind::pad || p.anchor->loopKind == LoopKind::percussion);
    EXPECT_EQ (p.anchorBars, 8);

    ASSERT_FALSE (p.choices.empty());
    EXPECT_EQ (p.choices[0].kind, p.anchor->loopKind);
    EXPECT_EQ (p.choices[0].options[0].entry, p.anchor);
    // Starts at 2 because the anchor's kind is moved to the front whatever its number; only the
    // kinds behind it follow the order of the enum.
    for (size_t i = 2; i < p.choices.size(); ++i)
        EXPECT_LT ((int) p.choices[i - 1].kind, (int) p.choices[i].kind);

    std::set<LoopKind> kinds;
    for (auto& c : p.choices)
    {
        kinds.insert (c.kind);
        EXPECT_GE (c.options.size(), 1u);
        EXPECT_LE (c.options.size(), 5u);
        std::set<const LibraryEntry*> distinct;
        for (auto& o : c.options)
        {
            distinct.insert (o.entry);
            EXPECT_EQ (o.entry->loopKind, c.kind);
            EXPECT_EQ (o.bars, 8);
            // Without callbacks an option gets neutral values: no transposition, and a likeness
            // halfway between 0 and 1.
            EXPECT_EQ (o.tune, 0);
            EXPECT_EQ (o.likeness, 0.5f);
        }
        EXPECT_EQ (distinct.size(), c.options.size());
    }
    EXPECT_TRUE (kinds.count (LoopKind::drums));
    EXPECT_TRUE (kinds.count (LoopKind::bass)); // bass at 180 fits 90 at half speed
    EXPECT_TRUE (kinds.count (LoopKind::percussion));
    // Without a key callback only keyed loops in the key or its relative take part: keys in A minor
    // yes (i % 3 == 0), keys in D major no (pads in C major would be: the relative major).
    for (auto& c : p.choices)
        if (c.kind == LoopKind::keys)
            for (auto& o : c.options)
                EXPECT_EQ (o.entry->key, 9);
}

TEST (LoopPicking, CallbacksAreCalledWithinTheirCaps)
{
    Library lib;
    for (int i = 0; i < 100; ++i)
        lib.entries.push_back (loop ("keys" + juce::String (i), LoopKind::keys, 90, 9, true));
    for (int i = 0; i < 100; ++i)
        lib.entries.push_back (loop ("drums" + juce::String (i), LoopKind::drums, 90));

    Calls refuse;
    auto none = pickFromLibrary (
        lib, target(), 1,
        [&] (const juce::String& path, double)
        {
            ++refuse.bars[path];
            return 0;
        },
        {},
        [&] (const juce::String& path)
        {
            ++refuse.tune[path];
            return 0;
        },
        {});
    EXPECT_EQ (none.anchor, nullptr);
    EXPECT_TRUE (none.choices.empty());
    // The search for an anchor gives up after 16 refusals. Bars are asked before tuning, so a loop
    // refused for its bars never reaches the tune callback, and the count for tuning stays at
    // zero.
    EXPECT_EQ (refuse.barsTotal(), 16); // anchor candidates only: no anchor, no choices
    EXPECT_EQ (refuse.tuneTotal(), 0);

    Calls accept;
    auto p = pickFromLibrary (
        lib, target(), 1, countingBars (accept), {},
        [&] (const juce::String& path)
        {
            ++accept.tune[path];
            return 1;
        },
        [&] (const juce::String& path)
        {
            ++accept.like[path];
            return 0.5f;
        });
    ASSERT_NE (p.anchor, nullptr);
    // That is 44 calls for 200 loops. The 16 anchor candidates are all keys, since drum loops
    // can't anchor, and that is why the tuning count below has the same 16 but only one further
    // 14, for the keys choices.
    EXPECT_EQ (accept.barsTotal(), 16 + 14 + 14); // anchor, then 14 accepted per kind
    EXPECT_EQ (accept.tuneTotal(), 16 + 14);      // drum loops are never asked for a key
    for (auto& [path, n] : accept.tune)
        EXPECT_FALSE (path.contains ("drums"));
    EXPECT_EQ (Calls::total (accept.like), 16 + 14 + 14);

    // Refusing the bars of every loop in a kind: up to 40 asked, no choice for it.
    Calls keysOnly;
    auto q = pickFromLibrary (lib, target(), 1,
                              [&] (const juce::String& path, double)
                              {
                                  ++keysOnly.bars[path];
                                  return path.contains ("drums") ? 0 : 4;
                              },
                              {}, {}, {});
    // The 14 are the accepted keys loops and the 40 are drum loops refused one after another until
    // the cap ends the search.
    EXPECT_EQ (keysOnly.barsTotal(), 16 + 14 + 40);
    ASSERT_EQ (q.choices.size(), 1u);
    EXPECT_EQ (q.choices[0].kind, LoopKind::keys);
}

TEST (LoopPicking, KeyCallbackRejectsAndReplacesTheKeyFilter)
{
    Library lib;
    lib.entries.push_back (loop ("keyless", LoopKind::keys, 90)); // anchor without tuneOf, never a choice
    lib.entries.push_back (loop ("wrong key", LoopKind::keys, 90, 2));
    lib.entries.push_back (loop ("rejected", LoopKind::synth, 90, 9, true));
    lib.entries.push_back (loop ("fx", LoopKind::fx, 90, 2));

    auto plain = pickFromLibrary (lib, target(), 3, [] (const juce::String&, double) { return 2; }, {}, {}, {});
    ASSERT_NE (plain.anchor, nullptr);
    for (auto& c : plain.choices)
        for (auto& o : c.options)
            EXPECT_NE (o.entry->path, lib.entries[0].path);

    // With a tune callback the key stored in the entry no longer decides: the keyless loop and the
    // one in the wrong key both take part, shifted by -3. The fx loop keeps 0, and rejectTune
    // shuts the synth loop out as anchor and as choice.
    auto tuned = pickFromLibrary (
        lib, target(), 3, [] (const juce::String&, double) { return 2; }, {},
        [] (const juce::String& p) { return p.contains ("rejected") ? rejectTune : -3; }, {});
    ASSERT_NE (tuned.anchor, nullptr);
    EXPECT_FALSE (tuned.anchor->path.contains ("rejected"));
    std::map<LoopKind, int> options;
    for (auto& c : tuned.choices)
        for (auto& o : c.options)
        {
            ++options[c.kind];
            EXPECT_FALSE (o.entry->path.contains ("rejected"));
            EXPECT_EQ (o.tune, c.kind == LoopKind::fx ? 0 : -3);
        }
    EXPECT_EQ (options[LoopKind::keys], 2);
    EXPECT_EQ (options[LoopKind::synth], 0);
    EXPECT_EQ (options[LoopKind::fx], 1);
}

TEST (LoopPicking, AnchorLeadsItsKindBySwapOrDropsOut)
{
    // The likeness callback changes its mind after the anchor is chosen: the anchor is then the
    // weakest of its kind. With few rivals it is swapped to the front; with many it drops out.
    for (int rivals : { 4, 7 })
    {
        SCOPED_TRACE (rivals);
        Library lib;
        lib.entries.push_back (loop ("star", LoopKind::keys, 90, 9, true));
        for (int i = 0; i < rivals; ++i)
            lib.entries.push_back (loop ("rival" + juce::String (i), LoopKind::keys, 90, 9, true));
        // Counts how often star has been rated. The first rating, 1.0, makes it the anchor; any
        // later one is 0.0, below every rival, as those run from 0.9 for rival0 down to 0.3 for
        // rival6.
        int starCalls = 0;
        auto likeness = [&] (const juce::String& p) -> float
        {
            if (p.contains ("star"))
                return ++starCalls == 1 ? 1.0f : 0.0f;
            return 0.9f - 0.1f * (float) juce::File (p).getFileNameWithoutExtension().getTrailingIntValue();
        };
        auto picks = pickFromLibrary (
            lib, target(), 4, [] (const juce::String&, double) { return 1; }, {}, {}, likeness);
        ASSERT_NE (picks.anchor, nullptr);
        EXPECT_TRUE (picks.anchor->path.contains ("star"));
        ASSERT_EQ (picks.choices.size(), 1u);
        juce::StringArray order;
        for (auto& o : picks.choices[0].options)
            order.add (juce::File (o.entry->path).getFileNameWithoutExtension());
        // With four rivals star sorts last of five and trades places with rival0, which lands at
        // the end. With seven it would be eighth, so the five options are full without it and the
        // anchor is missing from its own kind.
        if (rivals == 4)
            EXPECT_EQ (order.joinIntoString (","), "star,rival1,rival2,rival3,rival0"); // a swap, not a shift
        else
            EXPECT_EQ (order.joinIntoString (","), "rival0,rival1,rival2,rival3,rival4");
    }
}

TEST (LoopPicking, TempoFollowsTheAnchorTowardsTheTarget)
{
    struct Case
    {
        double loopBpm, targetBpm, bpm;
    };
    // The anchor's tempo is halved or doubled when that brings it closer to the target, and is
    // otherwise kept as it is: 176 becomes 88 and 46 becomes 92 for a target of 90, while 95 stays
    // 95 for a target of 100.
    for (auto c : { Case{ 90, 90, 90 }, Case{ 176, 90, 88 }, Case{ 46, 90, 92 }, Case{ 95, 100, 95 }, Case{ 200, 105, 100 } })
    {
        Library lib;
        lib.entries.push_back (loop ("pad", LoopKind::pad, c.loopBpm));
        auto p = pickFromLibrary (lib, target (c.targetBpm), 1, [] (const juce::String&, double) { return 4; }, {}, {}, {});
        ASSERT_NE (p.anchor, nullptr);
        EXPECT_EQ (p.bpm, c.bpm);
        EXPECT_TRUE (p.choices.empty()); // keyless tonal loops are no choices without a key callback
    }
}

TEST (LoopPicking, GenreWordsInLoopPathsLiftThemOnce)
{
    // Two loops alike but for the path; the one holding genre words wins the anchor for every seed.
    Library lib;
    lib.entries.push_back (loop ("plain", LoopKind::keys, 90, 9, true));
    lib.entries.push_back (loop ("dark trap dark", LoopKind::keys, 90, 9, true));
    auto t = target();
    // The capital in "Dark" has to match the lower-case path, and the second "dark" in the file
    // name earns nothing extra.
    t.genreWords = { "Dark", "trap" };
    int wins = 0;
    for (juce::uint32 seed = 0; seed < 20; ++seed)
    {
        // Likeness ties, so the anchor is the first candidate in score order.
        auto p = pickFromLibrary (lib, t, seed, [] (const juce::String&, double) { return 4; }, {}, {}, {});
        // A run without an anchor counts as a loss, so 20 wins also show that each seed found one.
        wins += p.anchor != nullptr && p.anchor->path.contains ("trap") ? 1 : 0;
    }
    EXPECT_EQ (wins, 20);
}
