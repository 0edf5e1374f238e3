// The live instrument's musical decisions: chords, bass, scale, sound choice.

#include "support/EngineTestRig.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
using namespace enginetest;
using sv::Engine;
using sv::EngineParams;
using sv::EngineRenderSettings;
using sv::Weather;

// Channel 1 carries the chord, 2 the drops and 3 the bass. The chord and bass are noted while
// playing, then compared with the note-offs of the first stopped block.
TEST (Engine, StoppingReleasesTheChordAndBassAndStartingStrikesAgain)
{
    Rig rig;
    rig.engine.weather = storm(); // busy drops
    auto events = rig.play (3.0, true, 4800);
    const auto chord = rig.engine.currentChord();
    const int bassNote = rig.engine.currentBassNote();
    ASSERT_FALSE (chord.empty());
    // 33 is A1, the bottom of the bass range, so this confirms that a real bass note is held
    // before its release is looked for.
    ASSERT_GE (bassNote, 33);

    rig.run (512, false);
    // A multiset also compares how often each note is released, so a doubled or missing note-off
    // fails.
    std::multiset<int> chordOffs;
    bool bassOff = false;
    for (int i = 0; i < rig.out.count; ++i)
    {
        const auto& e = rig.out.events[i];
        EXPECT_FALSE (e.on);
        // Everything must be released at the very start of the block in which playing stops.
        EXPECT_EQ (e.time, 0);
        if (e.channel == 1)
            chordOffs.insert (e.note);
        bassOff = bassOff || (e.channel == 3 && e.note == bassNote);
    }
    EXPECT_EQ (chordOffs, std::multiset<int> (chord.begin(), chord.end()));
    EXPECT_TRUE (bassOff);
    EXPECT_TRUE (rig.engine.currentChord().empty());

    // no melody note is left hanging
    events.insert (events.end(), rig.out.events, rig.out.events + rig.out.count);
    // Each note-on adds one and each note-off takes one away. The log runs from the first block
    // through the stopping one, so every note has to end at zero.
    std::map<int, int> dropsSounding;
    for (auto& e : events)
        if (e.channel == 2)
            dropsSounding[e.note] += e.on ? 1 : -1;
    for (auto& [note, count] : dropsSounding)
        EXPECT_EQ (count, 0) << note;

    rig.run (512, true);
    bool bassOn = false, chordOn = false;
    for (int i = 0; i < rig.out.count; ++i)
    {
        // The strike has to fall on the first sample of the restarted block, without waiting for a
        // later grid step.
        bassOn = bassOn || (rig.out.events[i].channel == 3 && rig.out.events[i].on && rig.out.events[i].time == 0);
        chordOn = chordOn || (rig.out.events[i].channel == 1 && rig.out.events[i].on && rig.out.events[i].time == 0);
    }
    EXPECT_TRUE (bassOn);
    EXPECT_TRUE (chordOn);
}

TEST (Engine, HeldKeysMakeTheChordAndTheBass)
{
    Rig rig;
    rig.held.set (64);
    rig.held.set (60);
    rig.held.set (67);
    rig.play (1.0);
    std::set<int> classes;
    // Chord notes may be voiced in other octaves than the keys, so only pitch classes are
    // compared: 60, 64 and 67 give 0, 4 and 7.
    for (int n : rig.engine.currentChord())
        classes.insert (n % 12);
    EXPECT_EQ (classes, (std::set<int>{ 0, 4, 7 }));
    EXPECT_EQ (rig.engine.currentBassNote(), 36); // C2: the lowest held class, in A1 to G#2
    // While held keys make the chord, the displayed chord kind reads -1.
    EXPECT_EQ (rig.engine.shownState.chordKind.load(), -1);

    rig.held.reset();
    rig.held.set (57); // A minor, A lowest
    rig.held.set (60);
    rig.held.set (64);
    rig.play (0.2);
    // The lowest key is now 57, and 57 % 12 = 9 is an A, which lies at 33 in the bass range. The C
    // at 60 would have given 36.
    EXPECT_EQ (rig.engine.currentBassNote(), 33);
}

TEST (Engine, CommonTonesKeepSoundingAcrossAChordChangeInAnotherOctave)
{
    // "Cello" plays its chord clouds an octave below the chord notes.
    Rig rig;
    rig.params.sound = 16;
    for (int n : { 60, 64, 67 })
        rig.held.set ((size_t) n);
    rig.play (2.0);
    const auto before = rig.engine.currentChord();
    // Swapping 67 for 69 leaves 60 and 64 held, so the two chords have tones in common.
    rig.held.reset (67);
    rig.held.set (69);
    rig.play (0.5);
    const auto after = rig.engine.currentChord();
    ASSERT_NE (before, after);
    int common = 0;
    for (int n : after)
    {
        if (std::find (before.begin(), before.end(), n) == before.end())
            continue;
        ++common;
        bool sounding = false;
        // The pad voice sits at n - 12 because of this sound's octave shift; a lookup by the chord
        // note itself would miss it. Voices started by keys and voices in stage 2 do not count as
        // sounding.
        for (auto& v : rig.engine.padVoicePool())
            sounding = sounding || (v.active && !v.fromKey && v.note == n - 12 && v.stage != 2);
        EXPECT_TRUE (sounding) << n;
    }
    // Without a shared note the loop above would check nothing and pass.
    EXPECT_GT (common, 0);
}

TEST (Engine, ChordsStayInThePublishedScale)
{
    for (auto weather : { stillDay(), storm(), blizzard() })
    {
        for (int clouds : { 0, 100 })
        {
            EngineRenderSettings s;
            s.seconds = 24.0;
            s.weather = weather;
            s.weather.clouds = (float) clouds;
            s.params.sound = 2;
            s.params.atmos = 0.0f;
            const auto r = render (s);
            ASSERT_FALSE (r.chords.empty());
            size_t mostClasses = 0;
            for (auto& c : r.chords)
            {
                std::set<int> classes;
                for (int n : c.notes)
                {
                    classes.insert (n % 12);
                    // Every chord is checked against the key and mode recorded with it, so a key
                    // change during the render does not upset the test.
                    EXPECT_TRUE (inScale (n % 12, c.keyRoot, c.mode)) << n << " in key " << c.keyRoot << " mode " << c.mode;
                    EXPECT_GE (n, 50);
                    EXPECT_LE (n, 88);
                }
                // The root has to be among the notes, except in chords of kind 2, which may leave
                // it out.
                EXPECT_TRUE (classes.count (c.chordRoot) == 1 || c.chordKind == 2);
                // Extra tones need not be in every chord, so the cloudy case looks at the richest
                // chord of the render.
                mostClasses = std::max (mostClasses, classes.size());
                if (clouds == 0 && c.sample > 48000 * 20) // once the weather has settled
                    EXPECT_EQ (classes.size(), 3u) << "clouds 0% give triads";
            }
            if (clouds == 100)
                EXPECT_GT (mostClasses, 3u) << "clouds add tones";
        }
    }
}

TEST (Engine, TheWeatherPicksTheSound)
{
    // Rain is cleared explicitly, so that it decides the sound just in the cases that set it.
    auto day = [] (float temperature, float clouds)
    {
        Weather w;
        w.rain = 0.0f;
        w.temperature = temperature;
        w.clouds = clouds;
        return w;
    };
    auto night = [&] (float temperature, float clouds)
    {
        auto w = day (temperature, clouds);
        w.daylight = false;
        return w;
    };
    // Takes the weather by value, so the change applies to a copy and the result can be used
    // directly in the table.
    auto with = [] (Weather w, auto change)
    {
        change (w);
        return w;
    };
    // Neighbouring cases differ in one value to isolate its effect. On the same day (12, 50), rain
    // of 3, 1.5 and 0.5 gives sounds 2, 0 and 7; at 5 degrees, clouds of 80 and 50 give 16 and 10.
    const struct
    {
        const char* name;
        Weather weather;
        int sound;
    } cases[] = {
        { "thunder", with (Weather{}, [] (Weather& w) { w.thunder = true; }), 5 },
        { "gale", with (Weather{}, [] (Weather& w) { w.wind = 41.0f; }), 5 },
        { "snow by day", with (day (0, 50), [] (Weather& w) { w.snow = 1.0f; }), 3 },
        { "snow by night", with (night (0, 50), [] (Weather& w) { w.snow = 1.0f; }), 1 },
        { "fog", with (day (12, 50), [] (Weather& w) { w.fog = true; }), 1 },
        { "downpour", with (day (12, 50), [] (Weather& w) { w.rain = 3.0f; }), 2 },
        { "rain", with (day (12, 50), [] (Weather& w) { w.rain = 1.5f; }), 0 },
        { "drizzle", with (day (12, 50), [] (Weather& w) { w.rain = 0.5f; }), 7 },
        { "hot day", day (30, 50), 6 },
        { "grey cold day", day (5, 80), 16 },
        { "grey mild day", day (12, 80), 2 },
        { "cold day", day (5, 50), 10 },
        { "clear day", day (15, 20), 4 },
        { "warm day", day (20, 50), 13 },
        { "mild day", day (15, 50), 9 },
        { "warm night", night (20, 50), 8 },
        { "clear night", night (10, 20), 11 },
        { "cloudy night", night (10, 50), 3 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case needs a new engine: all of them ask at bar 0, and a choice once made is kept
        // for the period.
        Rig rig;
        rig.engine.weather = c.weather;
        rig.engine.resolveSound (0, sv::autoSoundId, 0, rig.out);
        EXPECT_EQ (rig.engine.currentSoundId(), c.sound);
        EXPECT_EQ (rig.engine.shownState.sound.load(), c.sound);
    }

    // The choice is kept for the 8-bar period, and made anew in the next one.
    Rig rig;
    rig.engine.weather = day (30, 50);
    rig.engine.resolveSound (0, sv::autoSoundId, 0, rig.out);
    rig.engine.weather = day (5, 80);
    // Bar 7 is still in the first period, so the hot day's sound 6 stays although the weather now
    // calls for 16. Bar 8 opens the next period and picks it up.
    rig.engine.resolveSound (7, sv::autoSoundId, 0, rig.out);
    EXPECT_EQ (rig.engine.currentSoundId(), 6);
    rig.engine.resolveSound (8, sv::autoSoundId, 0, rig.out);
    EXPECT_EQ (rig.engine.currentSoundId(), 16);
}

TEST (Engine, ASoundChangeReleasesTheChord)
{
    Rig rig;
    rig.params.sound = 0;
    rig.play (2.0);
    const auto chord = rig.engine.currentChord();
    ASSERT_FALSE (chord.empty());
    rig.params.sound = 9;
    std::multiset<int> offs;
    // Note-offs are gathered from each block because the release can fall in whichever one
    // contains the next sixteenth. The loop ends with the block that switches the sound, or after
    // 20 blocks.
    for (int block = 0; block < 20 && rig.engine.currentSoundId() != 9; ++block) // takes effect at the next sixteenth
    {
        rig.run (512, true);
        for (int i = 0; i < rig.out.count; ++i)
            if (rig.out.events[i].channel == 1 && !rig.out.events[i].on)
                offs.insert (rig.out.events[i].note);
    }
    EXPECT_EQ (rig.engine.currentSoundId(), 9);
    // An exact match means the old chord is released once in full, and nothing of the newly struck
    // chord is released with it.
    EXPECT_EQ (offs, std::multiset<int> (chord.begin(), chord.end()));
    EXPECT_FALSE (rig.engine.currentChord().empty()) << "struck again with the new sound";
}
} // namespace
