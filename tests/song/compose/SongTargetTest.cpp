/*
 * Checks how a song's tempo, key, mode and style are chosen, and the random generator those
 * choices draw from. The cases call chooseTarget with a reference profile, the weather and options
 * built by the small helpers at the top; passing {} as the profile means there is no reference.
 * Many cases loop over a range of seeds and check limits, since one seed could pass by luck. Where
 * an exact value is expected, the seed is replayed through Rng, so the order of the draws is
 * itself under test.
 */
#include "song/compose/SongTarget.h"
#include "song/compose/Rng.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace sv::song;

namespace
{
// The default busy of 0.3 falls in the plain rows of the style table further down, so a case that
// cares only about tempo or key can leave it out.
Profile reference (double bpm, int key = 5, bool minor = false, float busy = 0.3f)
{
    Profile p;
    p.valid = true;
    p.bpm = bpm;
    p.key = key;
    p.minor = minor;
    p.busy = busy;
    return p;
}

sv::Weather calm()
{
    sv::Weather w;
    w.wind = 0.0f;
    return w;
}

Options seeded (juce::uint32 seed, int style = -1)
{
    Options o;
    o.seed = seed;
    o.style = style;
    return o;
}

// The seed whose weather-only target tempo (no wind, automatic style) is the given one.
juce::uint32 seedForWeatherBpm (double bpm)
{
    // ADD_FAILURE records a failure without ending the test, so after a fruitless search the
    // caller goes on with seed 0, which does not have the tempo asked for.
    for (juce::uint32 seed = 0; seed < 10000; ++seed)
        if (chooseTarget ({}, calm(), seeded (seed)).bpm == bpm)
            return seed;
    ADD_FAILURE() << "no seed gives " << bpm;
    return 0;
}

// The modular inverse of an odd 64-bit number, by Newton's iteration.
std::uint64_t inverse (std::uint64_t a)
{
    // An odd number is its own inverse modulo 8, so the start value has 3 correct bits. Each round
    // doubles them: 6, 12, 24, 48, then past 64, so six rounds are enough.
    std::uint64_t x = a;
    for (int i = 0; i < 6; ++i)
        x *= 2 - a * x;
    return x;
}
} // namespace

TEST (Rng, DrawsFollowTheGeneratorAndStayInRange)
{
    Rng a (12345), b (12345);
    std::uint64_t state = 12345;
    for (int i = 0; i < 100; ++i)
    {
        // The state is not cut to 48 bits. The shift and the cast keep bits 16 to 47, and higher
        // bits cannot carry down into them.
        state = state * 25214903917ull + 11ull;
        EXPECT_EQ (a.next(), (std::uint32_t) (state >> 16));
    }
    for (int i = 0; i < 1000; ++i)
    {
        EXPECT_LT (b.below (7), 7);
        const auto u = b.uniform();
        EXPECT_GE (u, 0.0f);
        EXPECT_LT (u, 1.0f);
    }
    EXPECT_EQ (Rng (1).below (0), 0);

    // A state whose next value is all ones still gives a uniform draw below 1.
    const std::uint64_t wanted = 0x0000ffffffff0000ull;
    // Solves state x 25214903917 + 11 = wanted for the state before the draw, so the next value is
    // 0xffffffff. Turned into a float, that rounds up to 2^32, and a plain division by 2^32 would
    // give exactly 1.
    Rng top ((wanted - 11ull) * inverse (25214903917ull));
    EXPECT_EQ (top.uniform(), 0.9999999f);

    auto seededRng = Rng::forSong (3);
    // 3 x 7919 + 17 = 23774 is the start state expected for seed 3. Changing this formula changes
    // the song that a given seed produces.
    Rng manual (3ull * 7919ull + 17ull);
    EXPECT_EQ (seededRng.next(), manual.next());
}

TEST (SongTarget, WithoutReferenceFollowsTheWeather)
{
    for (juce::uint32 seed = 0; seed < 300; ++seed)
    {
        auto still = chooseTarget ({}, calm(), seeded (seed));
        EXPECT_GE (still.bpm, 70.0);
        EXPECT_LE (still.bpm, 80.0);
        EXPECT_EQ (still.bpm, std::round (still.bpm));
        EXPECT_EQ (still.style, still.bpm >= 104.0 ? (int) electronic : (int) dusty);

        auto w = calm();
        // Wind 80 lifts the whole range by 24, from 70-80 to 94-104. Only a draw that rounds to
        // 104 itself reaches the electronic side of the limit.
        w.wind = 80.0f;
        auto stormy = chooseTarget ({}, w, seeded (seed));
        EXPECT_GE (stormy.bpm, 94.0);
        EXPECT_LE (stormy.bpm, 104.0);
        EXPECT_EQ (stormy.style, stormy.bpm >= 104.0 ? (int) electronic : (int) dusty);

        // The first draw sets the tempo, the second the key.
        Rng replay = Rng::forSong (seed);
        // A uniform draw of 0.46 gives 74.6, rounded to 75. An extra draw before either of these
        // would shift both results for the same seed.
        EXPECT_EQ (still.bpm, std::round (70.0 + 10.0 * replay.uniform()));
        EXPECT_EQ (still.key, replay.below (12));
    }
}

TEST (SongTarget, ModeFromTheWeather)
{
    sv::Weather warmDay = calm();
    warmDay.temperature = 28.0f;
    warmDay.clouds = 0.0f;
    warmDay.rain = 0.0f;
    warmDay.daylight = true;
    EXPECT_FALSE (chooseTarget ({}, warmDay, seeded (1)).minor);

    sv::Weather coldNight = calm();
    coldNight.temperature = -5.0f;
    coldNight.clouds = 100.0f;
    coldNight.snow = 5.0f;
    coldNight.daylight = false;
    EXPECT_TRUE (chooseTarget ({}, coldNight, seeded (1)).minor);
}

TEST (SongTarget, WithReferenceStaysNearItsTempoAndKeepsItsKey)
{
    std::set<double> tempos;
    for (juce::uint32 seed = 0; seed < 300; ++seed)
    {
        auto t = chooseTarget (reference (120.0, 5, true), calm(), seeded (seed));
        EXPECT_GE (t.bpm, 118.0);
        EXPECT_LE (t.bpm, 122.0);
        EXPECT_EQ (t.key, 5);
        EXPECT_TRUE (t.minor);
        tempos.insert (t.bpm);

        auto o = seeded (seed);
        o.vary = true;
        auto varied = chooseTarget (reference (120.0, 5, true), calm(), o);
        EXPECT_GE (varied.bpm, 115.0);
        EXPECT_LE (varied.bpm, 125.0);
        EXPECT_NE (varied.key, 5);
        // Adding 12 keeps the remainder from going negative. Key 2 gives 9, three semitones down,
        // and key 8 gives 3, three up; the unchanged key would give 0.
        const auto shift = (varied.key - 5 + 12) % 12;
        EXPECT_TRUE (shift == 1 || shift == 2 || shift == 3 || shift == 9 || shift == 10 || shift == 11) << shift;
    }
    EXPECT_GE (tempos.size(), 4u);
}

TEST (SongTarget, AutomaticStyleFromTempoAndDensity)
{
    // Some rows differ in the mode alone: at 145 with busy 0.4 it separates trap from electronic,
    // at 95 with 0.2 brushes from dusty. The 20 seeds per row check that the seeded drift in tempo
    // does not tip the style.
    struct Case
    {
        const char* name;
        double bpm;
        float busy;
        bool minor;
        int style;
    } const cases[] = {
        { "busy and fast", 140.0, 0.6f, false, trap },          { "busy and slow", 75.0, 0.6f, false, trap },
        { "minor in the trap range", 145.0, 0.4f, true, trap }, { "major in the trap range", 145.0, 0.4f, false, electronic },
        { "four to the floor", 120.0, 0.4f, false, house },     { "head nod", 95.0, 0.4f, false, boomBap },
        { "sparse and minor", 95.0, 0.2f, true, brushes },      { "sparse and major", 95.0, 0.2f, false, dusty },
        { "plain and fast", 110.0, 0.3f, false, electronic },   { "plain and slow", 90.0, 0.3f, false, dusty },
    };
    for (auto& c : cases)
        for (juce::uint32 seed = 0; seed < 20; ++seed)
            EXPECT_EQ (chooseTarget (reference (c.bpm, 0, c.minor, c.busy), calm(), seeded (seed)).style, c.style) << c.name;

    for (juce::uint32 seed = 0; seed < 50; ++seed)
    {
        // The spread of two beats seen at 120 would reach 131 here, so this also checks that a
        // house tempo is held at 128.
        auto t = chooseTarget (reference (129.0, 0, false, 0.4f), calm(), seeded (seed));
        EXPECT_EQ (t.style, house);
        EXPECT_LE (t.bpm, 128.0);
    }
}

TEST (SongTarget, ExplicitStyleAndAskedTempo)
{
    // The seed is found with the automatic style, then reused with trap, which doubles 80 to 160
    // when there is no reference.
    const auto at80 = seedForWeatherBpm (80.0);
    EXPECT_EQ (chooseTarget ({}, calm(), seeded (at80, trap)).bpm, 160.0);

    // With a reference a trap is never doubled.
    for (juce::uint32 seed = 0; seed < 20; ++seed)
        EXPECT_LE (chooseTarget (reference (80.0), calm(), seeded (seed, trap)).bpm, 82.0);

    auto w = calm();
    bool tried = false;
    for (juce::uint32 seed = 0; seed < 5000 && !tried; ++seed)
    {
        // The wind steps through 0, 12.5, 25, 37.5 and 50 with the seed, because calm weather
        // stops at 80 and could not reach the 100 looked for.
        w.wind = 50.0f * (float) (seed % 5) / 4.0f;
        if (chooseTarget ({}, w, seeded (seed)).bpm != 100.0)
            continue;
        auto house100 = seeded (seed, house);
        EXPECT_EQ (chooseTarget ({}, w, house100).bpm, 116.0);
        // The same seed and wind gave 116 just before, so a tempo from the prompt is taken as it
        // is and not raised for house.
        house100.promptBpm = 100.0;
        EXPECT_EQ (chooseTarget ({}, w, house100).bpm, 100.0);
        tried = true;
    }
    EXPECT_TRUE (tried);

    EXPECT_EQ (chooseTarget ({}, calm(), seeded (1, 9)).style, electronic);
    EXPECT_EQ (chooseTarget ({}, calm(), seeded (1, house)).style, house);
}

TEST (SongTarget, GenreAndHostTempo)
{
    // A tempo of 0 means not given. A host at 70 counts as fitting 130-150 because 140 does, yet
    // the result stays 70, not 140. A host at 100 fits neither as 50, 100 nor 200, so the genre's
    // own 140 is used.
    struct Case
    {
        const char* name;
        double daw, low, high, genre, prompt, bpm;
    } const cases[] = {
        { "host tempo doubled lies in the genre range", 70.0, 130.0, 150.0, 140.0, 0.0, 70.0 },
        { "host tempo halved lies in the genre range", 280.0, 130.0, 150.0, 140.0, 0.0, 280.0 },
        { "host tempo within half a beat of the range", 150.4, 130.0, 150.0, 140.0, 0.0, 150.4 },
        { "host tempo outside the range", 100.0, 130.0, 150.0, 140.0, 0.0, 140.0 },
        { "genre without a host", 0.0, 130.0, 150.0, 140.0, 0.0, 140.0 },
        { "host without a genre", 97.0, 0.0, 0.0, 0.0, 0.0, 97.0 },
        { "the prompt's tempo wins", 70.0, 130.0, 150.0, 140.0, 133.0, 133.0 },
    };
    for (auto& c : cases)
    {
        auto o = seeded (4, house);
        o.dawBpm = c.daw;
        o.genreBpmLow = c.low;
        o.genreBpmHigh = c.high;
        o.genreBpm = c.genre;
        o.promptBpm = c.prompt;
        // The reference at 90 is there to be overruled: no row expects a tempo near it.
        EXPECT_EQ (chooseTarget (reference (90.0), calm(), o).bpm, c.bpm) << c.name;
    }
}

TEST (SongTarget, AskedKeyAndMood)
{
    auto o = seeded (8);
    // The bright mood pulls against the asked minor, and the second profile brings its own key 2
    // in major, so the asked values must beat both.
    o.key = 7;
    o.minor = true;
    o.mood = 1;
    for (auto& p : { Profile{}, reference (100.0, 2, false) })
    {
        auto t = chooseTarget (p, calm(), o);
        EXPECT_EQ (t.key, 7);
        EXPECT_TRUE (t.minor);
    }

    auto dark = seeded (8);
    dark.mood = -1;
    auto bright = seeded (8);
    bright.mood = 1;
    EXPECT_TRUE (chooseTarget ({}, calm(), dark).minor);
    EXPECT_FALSE (chooseTarget ({}, calm(), bright).minor);
    EXPECT_FALSE (chooseTarget (reference (100.0, 2, false), calm(), dark).minor); // a reference's mode wins
}

TEST (SongTarget, SameInputsSameTargetAndWordsPassThrough)
{
    auto o = seeded (77);
    o.genreWords = { "lofi", "jazz" };
    o.wish = { 1, 0, -1, 0, 1, 0 };
    const auto a = chooseTarget ({}, calm(), o);
    const auto b = chooseTarget ({}, calm(), o);
    EXPECT_EQ (a.bpm, b.bpm);
    EXPECT_EQ (a.key, b.key);
    EXPECT_EQ (a.style, b.style);
    EXPECT_EQ (a.genreWords, o.genreWords);
    EXPECT_EQ (a.wish, o.wish);

    // Calm weather allows 11 tempos and 12 keys, 132 pairs in all, so 40 seeds should give well
    // over 20 different ones.
    std::set<std::pair<double, int>> seen;
    for (juce::uint32 seed = 0; seed < 40; ++seed)
    {
        auto t = chooseTarget ({}, calm(), seeded (seed));
        seen.insert ({ t.bpm, t.key });
    }
    EXPECT_GT (seen.size(), 20u);
}

TEST (SongTarget, StyleNames)
{
    // Numbers outside the list go to its nearest end, while an unknown name gives -1, the same
    // value that asks for the automatic style.
    EXPECT_EQ (styleName (-3), "dusty");
    EXPECT_EQ (styleName (1), "boom bap");
    EXPECT_EQ (styleName (42), "electronic");
    EXPECT_EQ (styleFromName ("Boom Bap"), boomBap);
    EXPECT_EQ (styleFromName ("boombap"), boomBap);
    EXPECT_EQ (styleFromName ("polka"), -1);
}
