/*
 * Checks the parts of whole songs made by generate: which parts exist, the sound they carry, and
 * where their notes start, how long they last and how loud they are. The tests set a seed, and
 * where needed a style, a sound or a reference profile, then pick a part by kind and a section by
 * name and cut the part's notes to that section. Notes count in beats from the start of the song
 * while sections count in bars, so firstBeat and endBeat join the two. Several rules run over a
 * range of seeds, since they must hold whatever the random draws give.
 */
#include "song/compose/PartWriter.h"
#include "song/compose/Generate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace sv::song;

namespace
{
// The pointer leads into the given song. A call on a temporary song is good only within the same
// statement, which is why such callers read the sound at once.
const Part* partOf (const Song& song, PartKind kind)
{
    for (auto& p : song.parts)
        if (p.kind == kind)
            return &p;
    // A part that does not play is missing from the song rather than present without notes, so
    // null is a result that tests compare against.
    return nullptr;
}

// Names carry their number, as in "verse 1". A missing name throws, which fails the test at once,
// so callers can use the reference without a check.
const Section& sectionNamed (const Song& song, const std::string& name)
{
    for (auto& s : song.sections)
        if (s.name == name)
            return s;
    throw std::runtime_error ("no section " + name);
}

// Selects by start alone and excludes the end beat, so neighbouring windows never share a note. A
// note that starts earlier and still sounds at the first beat is left out.
std::vector<Note> notesIn (const Part& part, double from, double to)
{
    std::vector<Note> notes;
    for (auto& n : part.notes)
        if (n.start >= from && n.start < to)
            notes.push_back (n);
    return notes;
}

double firstBeat (const Section& s)
{
    // Four beats to the bar: a section at bar 28 starts at beat 112.
    return 4.0 * s.startBar;
}
double endBeat (const Section& s)
{
    return 4.0 * (s.startBar + s.bars);
}

Options seeded (juce::uint32 seed)
{
    Options o;
    o.seed = seed;
    return o;
}
} // namespace

// With all six parts playing, the index of a part equals the number of its kind, which the loop
// relies on.
TEST (PartWriter, PartsInTableOrderWithTheirSounds)
{
    auto o = seeded (3);
    o.fullSong = false;
    o.style = trap;
    const auto song = generate ({}, {}, o);
    // Stops the test here on a wrong count, because the lines below index up to part 5.
    ASSERT_EQ (song.parts.size(), 6u); // a sketch without reference has a chorus of 0.9: pad and sparkle play
    const char* names[] = { "chords", "melody", "sparkle", "pad", "808", "drums" };
    const float gains[] = { -2.0f, 0.0f, -7.0f, -9.0f, -3.0f, -4.0f };
    for (int k = 0; k < 6; ++k)
    {
        EXPECT_EQ (song.parts[(size_t) k].name, names[k]);
        EXPECT_EQ ((int) song.parts[(size_t) k].kind, k);
        EXPECT_EQ (song.parts[(size_t) k].gainDb, gains[k]);
    }
    // The style reaches the parts as a variant: 1 for the bass under trap, and the style's own
    // number for the drums.
    EXPECT_EQ (song.parts[4].variant, 1);
    EXPECT_EQ (song.parts[5].variant, (int) trap);

    // Only the style changes, so the new name of part 4 comes from it and not from the seed.
    o.style = house;
    EXPECT_EQ (generate ({}, {}, o).parts[4].name, "bass");
}

TEST (PartWriter, ChordSoundFromOptionOrWeatherAndTheMelodyFollows)
{
    struct Case
    {
        const char* name;
        int sound;
        bool minor;
        int melody;
    } const cases[] = {
        { "felt piano in minor gets an ocarina", 2, true, 10 },
        { "felt piano in major gets glass", 2, false, 0 },
        { "struck harp in minor", 12, true, 10 },
    };
    for (auto& c : cases)
    {
        // Seed and key are the same for the three cases, so differences in melody and pad come
        // from the chord sound and the mode alone.
        auto o = seeded (21);
        o.sound = c.sound;
        o.key = 4;
        o.minor = c.minor;
        const auto song = generate ({}, {}, o);
        EXPECT_EQ (partOf (song, PartKind::chords)->sound, c.sound) << c.name;
        EXPECT_EQ (partOf (song, PartKind::lead)->sound, c.melody) << c.name;
        // The pad follows the mode and not the chord sound: 1 in both minor cases, 5 in the major
        // one.
        EXPECT_EQ (partOf (song, PartKind::pad)->sound, c.minor ? 1 : 5) << c.name;
        EXPECT_EQ (partOf (song, PartKind::sparkle)->sound, 8) << c.name;
    }

    // The melody sound is random here, so twenty seeds are tried against the set of four allowed
    // sounds.
    for (juce::uint32 seed = 0; seed < 20; ++seed)
    {
        auto o = seeded (seed);
        o.sound = 15; // organ: sustained, so the melody is drawn
        const auto melody = partOf (generate ({}, {}, o), PartKind::lead)->sound;
        EXPECT_TRUE (melody == 7 || melody == 8 || melody == 9 || melody == 3) << melody;
    }

    struct WeatherCase
    {
        const char* name;
        sv::Weather weather;
        int sound;
    };
    // Arguments left out mean no thunder and no fog, so each row below names only what sets its
    // weather apart.
    auto w = [] (float temp, float rain, float snow, float wind, float clouds, bool day, bool thunder = false, bool fog = false)
    {
        sv::Weather x;
        x.temperature = temp;
        x.rain = rain;
        x.snow = snow;
        x.wind = wind;
        x.clouds = clouds;
        x.daylight = day;
        x.thunder = thunder;
        x.fog = fog;
        return x;
    };
    // Rows differ by steps that cross a limit: rain of 3, 1.5 and 0.5 at the same temperature
    // gives sounds 2, 0 and 7, and clouds of 80 by day give 16 at 5 degrees but 2 at 12.
    const WeatherCase weathers[] = {
        { "thunder", w (20, 0, 0, 0, 0, true, true), 5 },     { "gale", w (20, 0, 0, 45, 0, true), 5 },
        { "snow by day", w (-2, 0, 1, 0, 0, true), 3 },       { "snow by night", w (-2, 0, 1, 0, 0, false), 1 },
        { "fog", w (10, 0, 0, 0, 0, true, false, true), 1 },  { "downpour", w (10, 3, 0, 0, 0, true), 2 },
        { "rain", w (10, 1.5f, 0, 0, 0, true), 0 },           { "drizzle", w (10, 0.5f, 0, 0, 0, true), 7 },
        { "hot day", w (30, 0, 0, 0, 0, true), 6 },           { "cold grey day", w (5, 0, 0, 0, 80, true), 16 },
        { "mild grey day", w (12, 0, 0, 0, 80, true), 2 },    { "cold clear day", w (5, 0, 0, 0, 10, true), 10 },
        { "warm cloudy day", w (20, 0, 0, 0, 50, true), 13 }, { "cool cloudy day", w (14, 0, 0, 0, 50, true), 9 },
        { "fair day", w (14, 0, 0, 0, 10, true), 4 },         { "warm night", w (20, 0, 0, 0, 50, false), 8 },
        { "clear night", w (10, 0, 0, 0, 10, false), 11 },    { "cloudy night", w (10, 0, 0, 0, 50, false), 3 },
    };
    for (auto& c : weathers)
    {
        EXPECT_EQ (sv::song::soundForWeather (c.weather), c.sound) << c.name;
        // The same sound must also reach the finished song when neither the options nor a
        // reference choose one.
        EXPECT_EQ (partOf (generate ({}, c.weather, seeded (1)), PartKind::chords)->sound, c.sound) << c.name;
    }
}

TEST (PartWriter, IntroAndOutroHoldChordsWithoutMelody)
{
    for (juce::uint32 seed = 0; seed < 30; ++seed)
    {
        const auto song = generate ({}, {}, seeded (seed));
        const auto& intro = sectionNamed (song, "intro");
        const auto& outro = sectionNamed (song, "outro");
        const auto* melody = partOf (song, PartKind::lead);
        ASSERT_NE (melody, nullptr);
        EXPECT_TRUE (notesIn (*melody, firstBeat (intro), endBeat (intro)).empty());
        EXPECT_TRUE (notesIn (*melody, firstBeat (outro), endBeat (outro)).empty());

        // Held chords, one per bar; the outro's fade down to 1 - 0.6 x (bars - 1) / bars. The
        // final chord sits in the extra bar at velocity 0.4.
        const auto* chords = partOf (song, PartKind::chords);
        // The last section is one bar longer to hold the final chord, so the fade covers the bars
        // before it: 8 of the 9 in the full plan.
        const auto outroBars = outro.bars - 1;
        float firstVelocity = 0.0f;
        for (int b = 0; b < outroBars; ++b)
        {
            const auto bar = notesIn (*chords, firstBeat (outro) + 4.0 * b, firstBeat (outro) + 4.0 * (b + 1));
            // Three notes make the smallest chord; the assertion also protects bar[0] below.
            ASSERT_GE (bar.size(), 3u);
            for (auto& n : bar)
            {
                EXPECT_DOUBLE_EQ (n.start, firstBeat (outro) + 4.0 * b);
                EXPECT_DOUBLE_EQ (n.length, 3.95);
            }
            // Undoes the fade to leave the random part around 0.5. With 8 bars, the bar at b = 7
            // has a factor of 1 - 0.6 x 7 / 8 = 0.475, so a velocity near 0.2375 is expected
            // there.
            const auto j = bar[0].velocity / (1.0f - 0.6f * (float) b / (float) outroBars) - 0.5f;
            EXPECT_LE (std::abs (j), 0.0401f) << b;
            if (b == 0)
                firstVelocity = bar[0].velocity;
        }
        // The first bar has a fade factor of 1, so its velocity is at least 0.5 - 0.04.
        EXPECT_GE (firstVelocity, 0.46f - 1e-6f);
        // This loop checks only the length and velocity of the final chord; that it has at least
        // three notes is asserted in FinalChordAndBreaksBeforeChoruses.
        for (auto& n : notesIn (*chords, endBeat (outro) - 4.0, endBeat (outro)))
        {
            EXPECT_DOUBLE_EQ (n.length, 4.0);
            EXPECT_FLOAT_EQ (n.velocity, 0.4f);
        }

        // The whole-bar bass of a quiet song fades the same way.
        const auto* bass = partOf (song, PartKind::bass);
        // Trap and house are left out because the single whole-bar note expected below holds for
        // the other styles.
        if (song.style != trap && song.style != house)
        {
            // The window is the bar before the extra one, which is the last bar of the fade. With
            // 8 fading bars its velocity is 0.75 x 0.475 = 0.35625.
            const auto lastBar = notesIn (*bass, endBeat (outro) - 8.0, endBeat (outro) - 4.0);
            ASSERT_EQ (lastBar.size(), 1u);
            EXPECT_NEAR (lastBar[0].velocity, 0.75f * (1.0f - 0.6f * (float) (outroBars - 1) / (float) outroBars), 1e-5);
        }
    }
}

TEST (PartWriter, SecondVerseRepeatsTheFirst)
{
    for (juce::uint32 seed = 0; seed < 20; ++seed)
    {
        const auto song = generate ({}, {}, seeded (seed));
        const auto* melody = partOf (song, PartKind::lead);
        const auto& v1 = sectionNamed (song, "verse 1");
        const auto& v2 = sectionNamed (song, "verse 2");
        // Seven bars, clear of the break before chorus 2.
        auto a = notesIn (*melody, firstBeat (v1), firstBeat (v1) + 28.0);
        // In the full plan verse 2 starts at bar 44, so this window covers beats 176 to 204, while
        // the break before chorus 2 starts at 207.5.
        auto b = notesIn (*melody, firstBeat (v2), firstBeat (v2) + 28.0);
        // Equal sizes must be certain before the loop indexes both lists with one counter.
        ASSERT_EQ (a.size(), b.size()) << seed;
        ASSERT_FALSE (a.empty());
        for (size_t i = 0; i < a.size(); ++i)
        {
            EXPECT_DOUBLE_EQ (a[i].start - firstBeat (v1), b[i].start - firstBeat (v2));
            EXPECT_DOUBLE_EQ (a[i].length, b[i].length);
            EXPECT_EQ (a[i].pitch, b[i].pitch);
        }
    }
}

TEST (PartWriter, FinalChordAndBreaksBeforeChoruses)
{
    for (juce::uint32 seed = 0; seed < 30; ++seed)
    {
        auto o = seeded (seed);
        // Even seeds make the full song and odd ones the sketch, so both plans are covered.
        o.fullSong = seed % 2 == 0;
        const auto song = generate ({}, {}, o);
        const auto& last = song.sections.back();
        // The end of the song before the extra bar. In the sketch the outro runs from bar 20 for 5
        // bars, so it ends at beat 100 and the final chord starts at 96.
        const auto oldEnd = endBeat (last) - 4.0;
        const auto finalChord = notesIn (*partOf (song, PartKind::chords), oldEnd, oldEnd + 4.0);
        EXPECT_GE (finalChord.size(), 3u);
        for (auto& n : finalChord)
            EXPECT_DOUBLE_EQ (n.start, oldEnd);

        // Starts at 1 because a first section has nothing before it to break off.
        for (size_t i = 1; i < song.sections.size(); ++i)
        {
            // rfind with position 0 is a prefix test: "chorus 1" passes, while "pre-chorus 1" does
            // not.
            if (song.sections[i].name.rfind ("chorus", 0) != 0)
                continue;
            const auto cs = firstBeat (song.sections[i]);
            for (auto& p : song.parts)
            {
                // The break applies to the pitched parts; the drums may play through it.
                if (p.kind == PartKind::drums)
                    continue;
                for (auto& n : p.notes)
                {
                    // The half beat before a chorus stays empty: for a chorus at beat 112 no note
                    // starts from 111.5 on, and earlier notes must have ended by 111.5.
                    EXPECT_FALSE (n.start >= cs - 0.5 && n.start < cs) << p.name << " " << n.start;
                    if (n.start < cs - 0.5)
                        EXPECT_LE (n.start + n.length, cs - 0.5 + 1e-9) << p.name << " " << n.start;
                }
            }
        }
    }
}

TEST (PartWriter, PadAndSparkleOnlyInLoudChoruses)
{
    // The verse is the loudest part of this reference; the chorus stays at 0.2 + 0.8 x 0.3.
    Profile quiet;
    quiet.valid = true;
    quiet.bpm = 92.0;
    // The first entry spells out std::pair so that the type of the list can be deduced; the braces
    // after it are then converted to that type.
    for (auto [label, energy] : { std::pair{ "intro", 0.1f }, { "verse", 1.0f }, { "chorus", 0.3f }, { "verse", 1.0f }, { "outro", 0.1f } })
    {
        RefSection s;
        s.name = label;
        s.bars = 8;
        s.energy = energy;
        quiet.sections.push_back (s);
    }
    for (juce::uint32 seed = 0; seed < 10; ++seed)
    {
        const auto song = generate (quiet, {}, seeded (seed));
        // Null, not an empty part: without a chorus loud enough the part is not added at all. In
        // the reference-free plans the chorus has 0.9 and both parts play.
        EXPECT_EQ (partOf (song, PartKind::pad), nullptr);
        EXPECT_EQ (partOf (song, PartKind::sparkle), nullptr);
        EXPECT_NE (partOf (song, PartKind::lead), nullptr);
    }
}

TEST (PartWriter, SustainedReferenceMakesTheMelodyLegato)
{
    Profile held;
    held.valid = true;
    held.bpm = 100.0;
    held.tonalHold = 0.9f;
    for (juce::uint32 seed = 0; seed < 10; ++seed)
    {
        auto o = seeded (seed);
        o.style = dusty;
        const auto song = generate (held, {}, o);
        const auto melodySound = partOf (song, PartKind::lead)->sound;
        EXPECT_TRUE (melodySound == 10 || melodySound == 14 || melodySound == 0);
        const auto chordSound = partOf (song, PartKind::chords)->sound;
        EXPECT_TRUE (chordSound == 5 || chordSound == 15);
        EXPECT_EQ (partOf (song, PartKind::sparkle)->sound, 9);
        // The line above allows only 5 and 15 for the chords, so the pad is expected to be 1
        // whatever the mode.
        EXPECT_EQ (partOf (song, PartKind::pad)->sound, chordSound == 1 ? 5 : 1);

        // Every chord is held for the bar.
        for (auto& n : partOf (song, PartKind::chords)->notes)
            EXPECT_TRUE (n.length == 3.95 || n.length == 4.0 || std::fmod (n.start, 4.0) == 0.0);

        // Each melody note reaches on towards the next (up to two beats), unless a break cut it.
        const auto& notes = partOf (song, PartKind::lead)->notes;
        for (size_t i = 0; i + 1 < notes.size(); ++i)
        {
            const auto gap = notes[i + 1].start - notes[i].start;
            // A gap of 0.5 asks for a length of 0.48; a gap of 3 asks for 2.
            const auto wanted = std::min (gap - 0.02, 2.0);
            if (notes[i].length < wanted - 1e-9)
            {
                // Only the break before a chorus (which also takes the notes inside it) stands between.
                bool cut = false;
                // With a chorus at beat 112, a note at 111 followed by one at 112 wants 0.98
                // beats, but the break ends it after 0.5. That counts as a cut only if the next
                // note is at or past the chorus start.
                for (auto& s : song.sections)
                    if (s.name.rfind ("chorus", 0) == 0 && notes[i].start < firstBeat (s) - 0.5 && notes[i + 1].start >= firstBeat (s))
                        cut = true;
                EXPECT_TRUE (cut) << notes[i].start;
            }
        }
    }
}

TEST (PartWriter, MelodyLandsOnChordTonesOnBeatsOneAndThree)
{
    for (juce::uint32 seed = 0; seed < 40; ++seed)
    {
        const auto song = generate ({}, {}, seeded (seed));
        const auto* melody = partOf (song, PartKind::lead);
        const auto* chords = partOf (song, PartKind::chords);
        int checked = 0;
        for (auto& n : melody->notes)
        {
            const auto inBar = std::fmod (n.start, 4.0);
            // Exact comparison with 0 and 2 keeps only notes right on the beat. Pitches 55 and 91
            // are exempt from the chord tone rule.
            if ((inBar != 0.0 && inBar != 2.0) || n.pitch == 55 || n.pitch == 91)
                continue;
            const auto barStart = n.start - inBar;
            // Pitch classes in a set drop octave doublings: 48 and 60 both become 0. A full triad
            // therefore still needs three different entries.
            std::set<int> classes;
            // The narrow window takes just the notes struck with the bar line, so the chord is
            // read from there for beat three as well.
            for (auto& c : notesIn (*chords, barStart, barStart + 0.01))
                classes.insert (c.pitch % 12);
            ASSERT_GE (classes.size(), 3u);
            EXPECT_EQ (classes.count (n.pitch % 12), 1u) << "seed " << seed << " beat " << n.start;
            ++checked;
        }
        // Keeps the test from passing on a song where the filter above skipped nearly every note.
        EXPECT_GT (checked, 10);
    }
}
