/*
 * Checks the plan of a song: its sections with bars and energies, title, scale and chord
 * progressions. Some tests read the finished song from generate; others call planned, which runs
 * planSong alone on a Composition and so shows the plan entries, scale and progressions. A
 * reference profile is either followed section by section or replaced by a fixed plan, and many
 * checks here settle which of the two happens. The plan entries keep pointers into the profile, so
 * a test that reads them holds the profile in a variable.
 */
#include "song/compose/SongPlan.h"
#include "song/compose/Generate.h"

#include <gtest/gtest.h>

#include <set>

using namespace sv::song;
using sv::song::Composition;

namespace
{
struct Expected
{
    std::string name;
    int startBar, bars;
    float energy;
};

// A failed size assertion leaves only this helper, which keeps the loop from running past the
// shorter list; the calling test goes on.
void expectSections (const Song& song, const std::vector<Expected>& expected)
{
    ASSERT_EQ (song.sections.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& s = song.sections[i];
        EXPECT_EQ (s.name, expected[i].name) << i;
        EXPECT_EQ (s.startBar, expected[i].startBar) << s.name;
        EXPECT_EQ (s.bars, expected[i].bars) << s.name;
        EXPECT_FLOAT_EQ (s.energy, expected[i].energy) << s.name;
    }
}

Options seeded (juce::uint32 seed)
{
    Options o;
    o.seed = seed;
    return o;
}

// Leaving out the roots gives a section without known chords, for which the planner falls back on
// a table progression.
RefSection refSection (const char* label, int bars, float energy, std::vector<int> roots = {})
{
    RefSection s;
    s.name = label;
    s.bars = bars;
    s.energy = energy;
    s.chordRoots = std::move (roots);
    return s;
}

Profile referenceWith (std::vector<RefSection> sections, double bpm = 90.0)
{
    Profile p;
    p.valid = true;
    p.bpm = bpm;
    p.sections = std::move (sections);
    return p;
}

// What the plan stage leaves for the later stages; plan entries point into the profile given.
struct Planned
{
    Song song;
    const sv::song::Scale* scale = nullptr;
    std::vector<sv::song::Plan> plan;
    std::map<std::string, std::vector<int>> progressions;
};

// The Composition is local, so its results are copied out. The refs inside the plan still point
// into p: after passing a temporary profile, read only the other members.
Planned planned (const Profile& p, const sv::Weather& w, const Options& o)
{
    Composition c (p, w, o);
    sv::song::planSong (c);
    return { c.song, c.scale, c.plan, c.progressions };
}
} // namespace

TEST (SongPlan, WithoutReferenceTheFixedFullAndSketchPlans)
{
    // The last section carries the final chord's extra bar.
    for (juce::uint32 seed : { 0u, 1u, 99u })
    {
        expectSections (generate ({}, {}, seeded (seed)), { { "intro", 0, 8, 0.25f },
                                                            { "verse 1", 8, 16, 0.5f },
                                                            { "pre-chorus 1", 24, 4, 0.62f },
                                                            { "chorus 1", 28, 16, 0.9f },
                                                            { "verse 2", 44, 8, 0.5f },
                                                            { "chorus 2", 52, 16, 0.9f },
                                                            { "bridge 1", 68, 8, 0.55f },
                                                            { "chorus 3", 76, 16, 0.9f },
                                                            { "outro", 92, 9, 0.3f } });

        auto sketch = seeded (seed);
        sketch.fullSong = false;
        expectSections (generate ({}, {}, sketch),
                        { { "intro", 0, 4, 0.25f }, { "verse 1", 4, 8, 0.5f }, { "chorus 1", 12, 8, 0.9f }, { "outro", 20, 5, 0.3f } });
    }
}

TEST (SongPlan, AReferenceThatDoesNotReadLikeASongGetsTheFixedPlanByTempo)
{
    // Three sections are too few to be followed, but they still supply the refs for the fixed
    // plan.
    const auto few = referenceWith ({ refSection ("intro", 8, 1.0f), refSection ("chorus", 8, 3.0f), refSection ("outro", 8, 1.0f) });

    auto fast = few;
    // The tempo alone separates the two runs: 130 gives the longer bar counts, 90 below the
    // shorter ones.
    fast.bpm = 130.0;
    auto c = planned (fast, {}, seeded (3));
    // Ten sections, one more than the full plan without a reference.
    ASSERT_EQ (c.plan.size(), 10u);
    const int fastBars[] = { 8, 16, 4, 16, 8, 4, 16, 8, 16, 8 };
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ (c.plan[i].bars, fastBars[i]);
    EXPECT_FLOAT_EQ (c.song.sections[8].energy, 1.0f); // the third chorus peaks
    EXPECT_FLOAT_EQ (c.song.sections[3].energy, 0.9f);
    // Compares addresses: the entry must point at the caller's section and not at a copy.
    EXPECT_EQ (c.plan[0].ref, &fast.sections[0]);
    EXPECT_EQ (c.plan[1].ref, &fast.sections[1]); // no verse in the reference: its loudest section

    auto slow = few;
    slow.bpm = 90.0;
    c = planned (slow, {}, seeded (3));
    const int slowBars[] = { 4, 8, 4, 8, 8, 4, 8, 8, 16, 4 };
    ASSERT_EQ (c.plan.size(), 10u);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ (c.plan[i].bars, slowBars[i]);

    // No sections at all: the fixed plan with nothing to follow.
    const auto empty = referenceWith ({});
    c = planned (empty, {}, seeded (3));
    ASSERT_EQ (c.plan.size(), 10u);
    for (auto& p : c.plan)
        EXPECT_EQ (p.ref, nullptr);
    // The later stages must cope with null refs and still write parts.
    EXPECT_FALSE (generate (empty, {}, seeded (3)).parts.empty());
}

TEST (SongPlan, AReferenceThatReadsLikeASongIsFollowed)
{
    const auto ref = referenceWith ({ refSection ("intro", 10, 0.1f), refSection ("verse", 1, 0.2f), refSection ("chorus", 40, 0.4f),
                                      refSection ("verse", 16, 0.2f), refSection ("chorus", 16, 0.4f), refSection ("bridge", 8, 0.3f),
                                      refSection ("verse", 8, 0.2f), refSection ("chorus", 8, 0.4f), refSection ("bridge", 8, 0.1f),
                                      refSection ("verse", 8, 0.2f), refSection ("pre-chorus", 4, 0.3f), refSection ("outro", 6, 0.0f) });
    auto c = planned (ref, {}, seeded (11));
    ASSERT_EQ (c.plan.size(), 12u);
    // Bars go to a multiple of 4 between 4 and 16, so 1 becomes 4 and 40 becomes 16.
    EXPECT_EQ (c.plan[0].bars, 12); // 10 / 4 = 2.5 rounds up
    EXPECT_EQ (c.plan[1].bars, 4);
    EXPECT_EQ (c.plan[2].bars, 16);
    EXPECT_EQ (c.plan[11].bars, 8); // 6 / 4 = 1.5 rounds up
    // Energies are scaled to the loudest section as 0.2 + 0.8 x energy / 0.4: the chorus at 0.4
    // gives 1, the verse at 0.2 gives 0.6, and the silent outro keeps 0.2.
    EXPECT_FLOAT_EQ (c.plan[2].energy, 1.0f);
    EXPECT_FLOAT_EQ (c.plan[1].energy, 0.6f);
    EXPECT_FLOAT_EQ (c.plan[11].energy, 0.2f);
    EXPECT_EQ (c.song.sections[0].name, "intro");
    EXPECT_EQ (c.song.sections[3].name, "verse 2");
    EXPECT_EQ (c.song.sections[10].name, "pre-chorus 1");
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ (c.plan[i].ref, &ref.sections[i]);

    // Two neighbours alike is allowed once, not twice.
    auto once = ref;
    once.sections[1].name = "intro";
    EXPECT_EQ (planned (once, {}, seeded (11)).plan.size(), 12u);
    auto twice = once;
    // Sections 8 and 9 are now both bridges, a second equal pair after the two intros. The size
    // tells the outcome: 12 when the reference is followed, 10 for the fixed plan.
    twice.sections[9].name = "bridge";
    EXPECT_EQ (planned (twice, {}, seeded (11)).plan.size(), 10u);
    auto fiveChoruses = ref;
    // Raises the choruses from three to five. Only sections 4 and 5 form an equal pair, which is
    // allowed, so it is the number of choruses that brings the fixed plan.
    fiveChoruses.sections[5].name = "chorus";
    fiveChoruses.sections[9].name = "chorus";
    EXPECT_EQ (planned (fiveChoruses, {}, seeded (11)).plan.size(), 10u);
}

TEST (SongPlan, TitlesComeFromTheWordListsOfTheMode)
{
    const std::set<juce::String> calm{ "quiet",  "golden", "paper", "slow", "soft",    "late",
                                       "silver", "little", "faded", "warm", "distant", "sleepy" };
    const std::set<juce::String> dusk{ "blue", "midnight", "hollow", "grey",   "lonely", "rain",
                                       "cold", "lost",     "dim",    "violet", "far",    "pale" };
    const std::set<juce::String> nouns{ "harbour", "window",   "orchard",    "lantern", "satellite", "porch",  "comet",   "meadow",
                                        "radio",   "postcard", "lighthouse", "garden",  "tide",      "summer", "station", "kite" };
    std::set<juce::String> titles;
    for (juce::uint32 seed = 0; seed < 60; ++seed)
    {
        auto o = seeded (seed);
        o.key = 0;
        // Mode is set by the seed's parity, so both word lists are used and the expected one is
        // known.
        o.minor = seed % 2 == 1;
        const auto song = generate ({}, {}, o);
        const auto adjective = song.title.upToFirstOccurrenceOf (" ", false, false);
        const auto noun = song.title.fromFirstOccurrenceOf (" ", false, false);
        EXPECT_EQ ((o.minor ? dusk : calm).count (adjective), 1u) << song.title;
        EXPECT_EQ (nouns.count (noun), 1u) << song.title;
        titles.insert (song.title);

        // The title takes the two draws after the three thrown away.
        auto replay = Rng::forSong (seed);
        for (int i = 0; i < 3; ++i)
            replay.next();
        EXPECT_EQ (song.title, sv::song::titleFor (replay, o.minor));
        EXPECT_EQ (generate ({}, {}, o).title, song.title);
    }
    // Each mode offers 12 x 16 = 192 titles, so 60 seeds may repeat some but must still spread
    // widely.
    EXPECT_GT (titles.size(), 30u);
}

TEST (SongPlan, ScaleFromBrightnessAndMode)
{
    struct Case
    {
        float temperature;
        bool minor;
        const char* scale;
    } const cases[] = {
        { 30.0f, false, "Lydian" },
        { 15.0f, false, "Major" },
        { 30.0f, true, "Dorian" },
        { 5.0f, true, "Minor" },
    };
    for (auto& k : cases)
    {
        sv::Weather w;
        w.temperature = k.temperature;
        auto o = seeded (2);
        // Key and mode are fixed so that only the temperature can move the scale: 30 degrees gives
        // Lydian in major but Dorian in minor.
        o.key = 3;
        o.minor = k.minor;
        EXPECT_STREQ (planned ({}, w, o).scale->name, k.scale) << k.temperature;
    }
}

TEST (SongPlan, ProgressionsStayInTheScaleAndAvoidDiminishedChords)
{
    for (juce::uint32 seed = 0; seed < 200; ++seed)
    {
        auto o = seeded (seed);
        o.vary = seed % 3 == 0;
        sv::Weather w;
        // Runs from -5 to 34 degrees, which brings scales of different brightness into the check.
        w.temperature = (float) (seed % 40) - 5.0f;
        const auto c = planned ({}, w, o);
        for (auto& p : c.plan)
            ASSERT_EQ (c.progressions.count (p.name), 1u);
        for (auto& [name, degrees] : c.progressions)
        {
            ASSERT_GE (degrees.size(), 2u) << name;
            for (auto d : degrees)
            {
                EXPECT_GE (d, 0);
                EXPECT_LT (d, 7);
                // Which degree is diminished depends on the scale, so the scale picked for this
                // seed is asked.
                EXPECT_FALSE (c.scale->diminishedFifth (d)) << c.scale->name << " " << d;
            }
        }
    }
}

TEST (SongPlan, ProgressionsFollowTheReferenceChords)
{
    // C major song; F, G, Am, C repeated: degrees IV V vi I, cut to four since both halves agree.
    const std::vector<int> roots{ 5, 7, 9, 0, 5, 7, 9, 0, 2, 2 };
    // Degrees count from 0 in C major: roots 5, 7, 9 and 0 are its fourth, fifth, sixth and first
    // notes, giving 3, 4, 5 and 0.
    const std::vector<int> wanted{ 3, 4, 5, 0 };
    const auto ref =
        referenceWith ({ refSection ("intro", 8, 0.1f, roots), refSection ("verse", 8, 0.3f, roots), refSection ("chorus", 8, 0.5f, roots),
                         refSection ("verse", 8, 0.3f, roots), refSection ("outro", 8, 0.1f) });
    int exact = 0;
    for (juce::uint32 seed = 0; seed < 50; ++seed)
    {
        auto o = seeded (seed);
        // Holds the song in C major for every seed; in another key the same roots would be other
        // degrees.
        o.fixedKey = 0;
        o.fixedMinor = false;
        auto c = planned (ref, {}, o);
        ASSERT_STREQ (c.scale->name, "Major");
        // Indexing a map with an unknown name adds an empty list, which the size assertion then
        // catches.
        const auto& verse = c.progressions["verse"];
        ASSERT_EQ (verse.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
        {
            // A chord may be swapped for its relative, and a diminished one moved.
            const auto relative = sv::song::relativeDegree (wanted[i]);
            // Degree 6 carries the diminished chord of the major scale, so a relative that lands
            // there is expected as 4.
            const auto moved = relative == 6 ? 4 : relative;
            EXPECT_TRUE (verse[i] == wanted[i] || verse[i] == moved) << seed << " " << i;
        }
        exact += verse == wanted ? 1 : 0;
        // No chords in the reference section: a table progression instead.
        EXPECT_EQ (c.progressions["outro"].size(), 4u);
    }
    // More than half of the seeds must keep the reference chords untouched, so swaps stay the
    // exception.
    EXPECT_GT (exact, 25);
}

TEST (SongPlan, SectionEnergies)
{
    EXPECT_FLOAT_EQ (sv::song::sectionEnergy ("intro"), 0.25f);
    EXPECT_FLOAT_EQ (sv::song::sectionEnergy ("pre-chorus"), 0.62f);
    // Names are matched with their case: "chorus" has 0.9 in the fixed plan, while the capital
    // letter here leads to 0.3.
    EXPECT_FLOAT_EQ (sv::song::sectionEnergy ("Chorus"), 0.3f);
    EXPECT_FLOAT_EQ (sv::song::sectionEnergy ("bridge"), 0.55f);
}
