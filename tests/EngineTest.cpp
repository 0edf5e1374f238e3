/*
 * Tests the engine in two ways. render() takes settings and returns the whole result: samples,
 * events, chords and tempos. Rig feeds the engine block by block, so a test can change weather,
 * parameters, held keys or the sample in between and look at the engine's state. In the MIDI
 * events channel 1 is the chord, 2 the drops and 3 the bass. No two tests share an engine, so
 * their order doesn't matter.
 */
#include "audio/EngineRender.h"
#include "audio/SoundBank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <set>

namespace
{
using sv::Engine;
using sv::EngineParams;
using sv::EngineRenderSettings;
using sv::Weather;

// Fields not set here keep Weather's defaults. With no wind and no snow the tempo settles at 70
// BPM, as the tempo test below checks.
Weather stillDay()
{
    Weather w;
    w.wind = 0.0f;
    w.snow = 0.0f;
    w.rain = 0.0f;
    w.clouds = 20.0f;
    return w;
}

Weather storm()
{
    Weather w;
    w.rain = 30.0f;
    w.wind = 90.0f;
    w.thunder = true;
    w.pressure = 990.0f;
    w.clouds = 100.0f;
    return w;
}

Weather blizzard()
{
    Weather w;
    w.temperature = -20.0f;
    w.snow = 40.0f;
    w.wind = 30.0f;
    w.daylight = false;
    w.fog = true;
    return w;
}

struct Levels
{
    float peak = 0.0f;
    double rms = 0.0;
    bool finite = true;
};

// Measures both channels as one signal: the rms is taken over the left and right samples together.
// from skips that many samples at the start of each channel. Empty input gives zero levels and
// counts as finite.
Levels levelsOf (const std::vector<float>& l, const std::vector<float>& r, size_t from = 0)
{
    Levels v;
    double sum = 0.0;
    size_t n = 0;
    for (auto* ch : { &l, &r })
        for (size_t i = from; i < ch->size(); ++i)
        {
            const float x = (*ch)[i];
            // Tests must look at this flag as well as the peak: std::max keeps its first argument
            // when the second is NaN, so a NaN would leave the peak as it was.
            v.finite = v.finite && std::isfinite (x);
            v.peak = std::max (v.peak, std::abs (x));
            sum += (double) x * x;
            ++n;
        }
    v.rms = n > 0 ? std::sqrt (sum / (double) n) : 0.0;
    return v;
}

sv::EngineRender render (const EngineRenderSettings& settings)
{
    // A new engine for each call, so no voices, tempo or weather carry over from an earlier
    // render.
    Engine engine;
    return sv::renderEngine (engine, settings);
}

/** Runs an engine block by block outside a render, as the processor does. */
struct Rig
{
    Engine engine;
    sv::MidiOut out;
    std::vector<float> left, right;
    // params and held stay as the test leaves them from block to block, while key events go to
    // run() and count for one block.
    EngineParams params;
    sv::HeldKeys held;

    explicit Rig (double rate = 48000.0) { engine.prepare (rate); }

    // Plays one block into cleared buffers. The event count is reset first, so afterwards out
    // holds this block's events alone. A negative size gives empty buffers but reaches process()
    // unchanged, which the rate-change test uses.
    void run (int numSamples, bool playing, const std::vector<sv::KeyEvent>& keys = {}, double bpm = 0.0, double ppq = 0.0, bool hasPosition = false)
    {
        left.assign ((size_t) std::max (0, numSamples), 0.0f);
        right.assign ((size_t) std::max (0, numSamples), 0.0f);
        sv::TransportInfo t;
        t.playing = playing;
        t.bpm = bpm;
        t.ppq = ppq;
        t.hasPosition = hasPosition;
        t.keyEvents = keys.data();
        t.numKeyEvents = (int) keys.size();
        out.count = 0;
        engine.process (left.data(), right.data(), numSamples, params, t, held, out);
    }

    /** Plays for a while in blocks and returns every event. */
    std::vector<sv::MidiEvent> play (double seconds, bool playing = true, int block = 512)
    {
        std::vector<sv::MidiEvent> events;
        // Counts at 48 kHz whatever rate the rig was made with, and rounds up to whole blocks: 0.2
        // s is 9600 samples, so 19 blocks of 512.
        for (int done = 0; done < (int) (seconds * 48000.0); done += block)
        {
            run (block, playing);
            // Copied out now, because the next run() starts the list again.
            events.insert (events.end(), out.events, out.events + out.count);
        }
        return events;
    }
};

bool inScale (int pitchClass, int root, int mode)
{
    const auto& scale = sv::getScale (mode);
    // The sum wraps at the octave: root 9 with step 4 gives 13, so pitch class 1. pitchClass
    // itself must be 0 to 11.
    for (int step : scale.steps)
        if ((root + step) % 12 == pitchClass)
            return true;
    return false;
}

TEST (Engine, IsSilentWhenNothingPlays)
{
    Rig rig;
    float peak = 0.0f;
    // 200 blocks of 480 samples are 2 s at 48 kHz.
    for (int b = 0; b < 200; ++b)
    {
        rig.run (480, false);
        for (size_t i = 0; i < rig.left.size(); ++i)
            peak = std::max ({ peak, std::abs (rig.left[i]), std::abs (rig.right[i]) });
    }
    // Exactly 0, not just quiet: a noise floor or a denormal left in a filter would fail here.
    EXPECT_EQ (peak, 0.0f);
    EXPECT_EQ (rig.out.count, 0);
}

TEST (Engine, StaysFiniteAndBoundedForAnyWeatherAndParameters)
{
    // Covers the kinds of bad number a weather field can hold: NaN, infinity, a negative speed and
    // a huge value.
    Weather broken;
    broken.temperature = std::numeric_limits<float>::quiet_NaN();
    broken.rain = std::numeric_limits<float>::infinity();
    broken.wind = -50.0f;
    broken.pressure = 1.0e9f;
    broken.windDirection = std::numeric_limits<float>::quiet_NaN();

    EngineParams loud;
    loud.nostalgia = 1.0f;
    loud.gain = 6.0f;
    loud.texture = loud.sparkle = loud.shimmer = loud.space = loud.echo = loud.atmos = loud.pad = loud.drops = loud.bass = 1.0f;
    loud.grain = 20.0f;
    // The same for the parameters, with a key, scale and sound that lie outside their lists, so an
    // unchecked index would show up here.
    EngineParams broke;
    broke.grain = std::numeric_limits<float>::quiet_NaN();
    broke.pad = 1.0e9f;
    broke.gain = std::numeric_limits<float>::infinity();
    broke.key = 99;
    broke.scale = 42;
    broke.sound = -7;
    broke.smpTune = -1.0e6f;
    EngineParams quiet;
    quiet.texture = quiet.sparkle = quiet.shimmer = quiet.space = quiet.echo = quiet.atmos = quiet.nostalgia = quiet.warmth = 0.0f;
    quiet.grain = 400.0f;

    const struct
    {
        const char* name;
        Weather weather;
        EngineParams params;
        double hostBpm;
    } cases[] = {
        { "defaults", Weather {}, EngineParams {}, 0.0 },        { "storm, everything up", storm(), loud, 0.0 },
        { "blizzard at 180 bpm", blizzard(), loud, 180.0 },      { "broken weather", broken, EngineParams {}, 0.0 },
        { "broken parameters", storm(), broke, 0.0 },            { "everything down", stillDay(), quiet, 30.0 },
    };
    for (auto& c : cases)
    {
        // Puts the case's name into a failure message, since all cases fail on the same lines.
        SCOPED_TRACE (c.name);
        EngineRenderSettings s;
        s.seconds = 6.0;
        s.weather = c.weather;
        s.params = c.params;
        s.hostBpm = c.hostBpm;
        const auto r = render (s);
        const auto v = levelsOf (r.left, r.right);
        EXPECT_TRUE (v.finite);
        // Full scale is the limit even where the gain is 6 or infinite.
        EXPECT_LE (v.peak, 1.0f);
        // Silence would pass the two checks above, so this one makes sure that a bad value doesn't
        // simply mute the engine.
        EXPECT_GT (v.rms, 1.0e-4) << "it plays";
    }
}

TEST (Engine, TheSameSettingsGiveTheSameRender)
{
    EngineRenderSettings s;
    s.seconds = 5.0;
    s.weather = storm();
    s.params.nostalgia = 1.0f;
    const auto a = render (s), b = render (s);
    // Compared bit for bit, with no tolerance. Random choices must therefore start from the same
    // seed in each engine; a seed from the clock, or a generator shared between engines, would
    // fail.
    EXPECT_TRUE (a.left == b.left);
    EXPECT_TRUE (a.right == b.right);
    // ASSERT rather than EXPECT, because the loop indexes b's events by the size of a's.
    ASSERT_EQ (a.events.size(), b.events.size());
    for (size_t i = 0; i < a.events.size(); ++i)
    {
        EXPECT_EQ (a.events[i].sample, b.events[i].sample);
        EXPECT_EQ (a.events[i].event.note, b.events[i].event.note);
    }
}

TEST (Engine, BlockSizeDoesNotChangeTheMusic)
{
    EngineRenderSettings s;
    s.seconds = 6.0;
    // The reference block of 512 is 16 whole chunks.
    s.blockSize = 512;
    const auto reference = render (s);

    // Blocks that are whole 32-sample chunks give the same samples.
    for (int block : { 32, 64, 96, 4096 })
    {
        SCOPED_TRACE (block);
        s.blockSize = block;
        const auto r = render (s);
        double diff = 0.0;
        // The largest difference of any left sample from the reference. It may be up to 1e-4
        // rather than 0, so rounding may differ but no note may move.
        for (size_t i = 0; i < r.left.size(); ++i)
            diff = std::max (diff, (double) std::abs (r.left[i] - reference.left[i]));
        EXPECT_LT (diff, 1.0e-4);
        EXPECT_EQ (r.events.size(), reference.events.size());
    }

    // Other sizes move decisions by less than a chunk: same notes, same loudness.
    for (int block : { 1, 100, 441 })
    {
        SCOPED_TRACE (block);
        s.blockSize = block;
        const auto r = render (s);
        // Must stop the test on a mismatch: the loop reads both lists with one index.
        ASSERT_EQ (r.events.size(), reference.events.size());
        for (size_t i = 0; i < r.events.size(); ++i)
        {
            EXPECT_EQ (r.events[i].event.note, reference.events[i].event.note);
            EXPECT_EQ (r.events[i].event.channel, reference.events[i].event.channel);
            // Two chunks of slack, about 1.3 ms at 48 kHz.
            EXPECT_NEAR ((double) r.events[i].sample, (double) reference.events[i].sample, 64.0);
        }
        const double a = levelsOf (r.left, r.right).rms, b = levelsOf (reference.left, reference.right).rms;
        // Notes that start a few samples apart can't be compared sample by sample, so the loudness
        // is compared in decibels. Half a decibel is about 6 % in rms.
        EXPECT_NEAR (20.0 * std::log10 (a / b), 0.0, 0.5);
    }
}

TEST (Engine, TempoFollowsTheSettledWeather)
{
    // Against the 70 BPM of a still day, wind 50 adds 20 and snow 50 takes off 8.
    const struct
    {
        const char* name;
        float wind, snow;
        double bpm;
    } cases[] = { { "still day", 0.0f, 0.0f, 70.0 }, { "wind 50", 50.0f, 0.0f, 90.0 }, { "heavy snow, no wind", 0.0f, 50.0f, 62.0 } };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new rig for each case, so the tempo doesn't start from where the last case left it.
        Rig rig;
        rig.engine.weather.wind = c.wind;
        rig.engine.weather.snow = c.snow;
        // 500 blocks, all with the transport stopped: the weather has to settle without anything
        // playing.
        for (int b = 0; b < 48000 * 50 / 4800; ++b) // 50 s: more than ten time constants
            rig.run (4800, false);
        EXPECT_NEAR (rig.engine.currentTempo(), c.bpm, 0.01);
        // The shown value is held apart from the engine's own and has to agree with it.
        EXPECT_NEAR (rig.engine.shownState.bpm.load(), c.bpm, 0.01);
    }
}

TEST (Engine, TheEventLogKeepsTheSettledTempo)
{
    // Wind 50 km/h: 90 BPM, a sixteenth every 8000 samples. Drops fall on sixteenths.
    EngineRenderSettings s;
    // Long enough to throw away the first 26 s, while the tempo still glides towards 90, and keep
    // 6 s to measure.
    s.seconds = 32.0;
    s.weather = stillDay();
    s.weather.wind = 50.0f;
    s.weather.rain = 2.0f;
    s.params.atmos = 0.0f;
    const auto r = render (s);
    long long first = -1;
    int drops = 0;
    for (auto& e : r.events)
    {
        if (e.event.channel != 2 || ! e.event.on || e.sample < 48000 * 26)
            continue;
        // The first drop kept is the zero point, so the test checks the spacing of the drops and
        // not where the grid itself lies.
        if (first < 0)
            first = e.sample;
        // A drop 24010 samples after the first is at 3.00125 sixteenths. That is 0.00125 off a
        // whole number, within the 0.009 (72 samples) allowed below.
        const double sixteenths = (double) (e.sample - first) / 8000.0;
        // events sit on 32-sample chunk starts; the glide still moves the tempo by a few thousandths
        EXPECT_NEAR (sixteenths, std::round (sixteenths), 72.0 / 8000.0) << e.sample;
        ++drops;
    }
    // Without enough drops the loop above would have checked little or nothing.
    EXPECT_GT (drops, 8);
}

TEST (Engine, FollowsTheHostTempoAndGrid)
{
    EngineRenderSettings s;
    s.seconds = 12.0;
    s.hostBpm = 120.0;
    s.weather = stillDay();
    s.weather.wind = 40.0f; // a chord every bar
    const auto r = render (s);
    // Exact, because the host's tempo is taken as it is and not glided to or worked out from the
    // weather.
    EXPECT_DOUBLE_EQ (r.tempos.back(), 120.0);
    int bassNotes = 0;
    for (auto& e : r.events)
    {
        if (e.event.channel == 3 && e.event.on)
        {
            // a bar of 4 beats at 120 BPM lasts 96000 samples; chords change on bar lines
            const double barPhase = std::fmod ((double) e.sample, 96000.0);
            // An event may come just before or after the bar line: sample 191990 has phase 95990,
            // which is 10 samples early and passes.
            EXPECT_TRUE (barPhase < 32.0 || barPhase > 96000.0 - 32.0) << e.sample;
            ++bassNotes;
        }
        if (e.event.channel == 2 && e.event.on)
        {
            // At 120 BPM a beat is 24000 samples, so a sixteenth is 6000.
            const double sixteenthPhase = std::fmod ((double) e.sample, 6000.0);
            EXPECT_TRUE (sixteenthPhase < 32.0 || sixteenthPhase > 6000.0 - 32.0) << e.sample;
        }
    }
    // 12 s hold six bars at this tempo; two bass notes show that the bar-line check really ran.
    EXPECT_GE (bassNotes, 2);

    for (double bad : { 0.0, -120.0, std::numeric_limits<double>::quiet_NaN() })
    {
        Rig rig;
        // The position is marked valid but the tempo is unusable, so the engine must ignore the
        // tempo without dividing by it.
        rig.run (512, true, {}, bad, 0.0, true);
        EXPECT_TRUE (std::isfinite (rig.engine.currentTempo()));
        EXPECT_GE (rig.engine.currentTempo(), 62.0) << "the weather's own tempo";
        EXPECT_LE (rig.engine.currentTempo(), 90.0);
    }
}

TEST (Engine, StoppingReleasesTheChordAndBassAndStartingStrikesAgain)
{
    Rig rig;
    rig.engine.weather = storm(); // busy drops
    auto events = rig.play (3.0, true, 4800);
    // Read before the stop, which empties the chord.
    const auto chord = rig.engine.currentChord();
    const int bassNote = rig.engine.currentBassNote();
    ASSERT_FALSE (chord.empty());
    // 33 is A1, the lowest note the bass plays.
    ASSERT_GE (bassNote, 33);

    // The block that stops may hold nothing but note-offs, all at its first sample.
    rig.run (512, false);
    std::multiset<int> chordOffs;
    bool bassOff = false;
    for (int i = 0; i < rig.out.count; ++i)
    {
        const auto& e = rig.out.events[i];
        EXPECT_FALSE (e.on);
        EXPECT_EQ (e.time, 0);
        if (e.channel == 1)
            chordOffs.insert (e.note);
        bassOff = bassOff || (e.channel == 3 && e.note == bassNote);
    }
    // Multisets count repeats: a note released twice, or one of two equal notes left on, fails
    // here, where plain sets would still match.
    EXPECT_EQ (chordOffs, std::multiset<int> (chord.begin(), chord.end()));
    EXPECT_TRUE (bassOff);
    EXPECT_TRUE (rig.engine.currentChord().empty());

    // no melody note is left hanging
    events.insert (events.end(), rig.out.events, rig.out.events + rig.out.count);
    // An on adds 1 and an off takes 1 away, so a note that was struck twice needs two offs to come
    // back to 0.
    std::map<int, int> dropsSounding;
    for (auto& e : events)
        if (e.channel == 2)
            dropsSounding[e.note] += e.on ? 1 : -1;
    for (auto& [note, count] : dropsSounding)
        EXPECT_EQ (count, 0) << note;

    // Starting again must strike at sample 0 of the first block, not at some later bar line.
    rig.run (512, true);
    bool bassOn = false, chordOn = false;
    for (int i = 0; i < rig.out.count; ++i)
    {
        bassOn = bassOn || (rig.out.events[i].channel == 3 && rig.out.events[i].on && rig.out.events[i].time == 0);
        chordOn = chordOn || (rig.out.events[i].channel == 1 && rig.out.events[i].on && rig.out.events[i].time == 0);
    }
    EXPECT_TRUE (bassOn);
    EXPECT_TRUE (chordOn);
}

TEST (Engine, HeldKeysMakeTheChordAndTheBass)
{
    Rig rig;
    // Set out of pitch order on purpose: the chord and the bass depend on which keys are held, not
    // on the order they were pressed in.
    rig.held.set (64);
    rig.held.set (60);
    rig.held.set (67);
    rig.play (1.0);
    std::set<int> classes;
    for (int n : rig.engine.currentChord())
        classes.insert (n % 12);
    // Compared as pitch classes, because the engine may place the notes in other octaves than the
    // keys.
    EXPECT_EQ (classes, (std::set<int> { 0, 4, 7 }));
    EXPECT_EQ (rig.engine.currentBassNote(), 36); // C2: the lowest held class, in A1 to G#2
    // -1 stands for a chord made by held keys rather than chosen by the engine.
    EXPECT_EQ (rig.engine.shownState.chordKind.load(), -1);

    rig.held.reset();
    rig.held.set (57); // A minor, A lowest
    rig.held.set (60);
    rig.held.set (64);
    // A change of held keys must show within 0.2 s.
    rig.play (0.2);
    EXPECT_EQ (rig.engine.currentBassNote(), 33);
}

TEST (Engine, CommonTonesKeepSoundingAcrossAChordChangeInAnotherOctave)
{
    // "Cello" plays its chord clouds an octave below the chord notes.
    Rig rig;
    // Engine ids start at 0 for the first sound, one below the numbers of the sound keys, where 0
    // means automatic: the cello is key 17 there.
    rig.params.sound = 16;
    for (int n : { 60, 64, 67 })
        rig.held.set ((size_t) n);
    rig.play (2.0);
    const auto before = rig.engine.currentChord();
    // G gives way to A while C and E stay held, so those two are the common tones.
    rig.held.reset (67);
    rig.held.set (69);
    rig.play (0.5);
    const auto after = rig.engine.currentChord();
    // If the chord had not changed, the loop below would prove nothing.
    ASSERT_NE (before, after);
    int common = 0;
    for (int n : after)
    {
        if (std::find (before.begin(), before.end(), n) == before.end())
            continue;
        ++common;
        // The voice lies an octave under the chord note: chord note 72 is looked for as voice note
        // 60. Voices started by a key don't count, nor do those in stage 2.
        bool sounding = false;
        for (auto& v : rig.engine.padVoicePool())
            sounding = sounding || (v.active && ! v.fromKey && v.note == n - 12 && v.stage != 2);
        EXPECT_TRUE (sounding) << n;
    }
    // Makes sure that the two chords did share a note and that the check above ran.
    EXPECT_GT (common, 0);
}

TEST (Engine, ChordsStayInThePublishedScale)
{
    for (auto weather : { stillDay(), storm(), blizzard() })
    {
        for (int clouds : { 0, 100 })
        {
            // Each of the three weathers is rendered with a clear and a full sky, so six renders
            // in all.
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
                    // Each chord carries its own root and mode, so it is judged by the scale that
                    // held when it was struck, even if the weather has changed the key since.
                    EXPECT_TRUE (inScale (n % 12, c.keyRoot, c.mode)) << n << " in key " << c.keyRoot << " mode " << c.mode;
                    EXPECT_GE (n, 50);
                    EXPECT_LE (n, 88);
                }
                // The chord's root must be among its notes, except for kind 2, which may leave it
                // out.
                EXPECT_TRUE (classes.count (c.chordRoot) == 1 || c.chordKind == 2);
                mostClasses = std::max (mostClasses, classes.size());
                // Earlier chords are left out because the clouds glide to 0 from another value and
                // may still add tones on the way.
                if (clouds == 0 && c.sample > 48000 * 20) // once the weather has settled
                    EXPECT_EQ (classes.size(), 3u) << "clouds 0% give triads";
            }
            // One chord with four different pitch classes in the whole render is enough.
            if (clouds == 100)
                EXPECT_GT (mostClasses, 3u) << "clouds add tones";
        }
    }
}

TEST (Engine, TheWeatherPicksTheSound)
{
    // Rain is turned off here, so a case has just the rain its own change adds.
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
    // Takes the weather by value, so a change works on a copy and the cases stay independent.
    auto with = [] (Weather w, auto change)
    {
        change (w);
        return w;
    };
    // The expected ids are the engine's, from 0. Steps within one kind of weather count too: rain
    // at 3, 1.5 and 0.5 gives sounds 2, 0 and 7.
    const struct
    {
        const char* name;
        Weather weather;
        int sound;
    } cases[] = {
        { "thunder", with (Weather {}, [] (Weather& w) { w.thunder = true; }), 5 },
        { "gale", with (Weather {}, [] (Weather& w) { w.wind = 41.0f; }), 5 },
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
        // Needs a new rig each time: a choice is kept for its period, so with one rig for all
        // cases the first answer would come back for the rest.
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
    // Bar 7 is the last of the period that began at bar 0, so the hot day's sound 6 stays although
    // the weather is now grey and cold. Bar 8 opens the next period and gives 16.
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
    // Ends with the block in which the sound changes, so offs holds the releases up to and
    // including that block and none from later chords.
    for (int block = 0; block < 20 && rig.engine.currentSoundId() != 9; ++block) // takes effect at the next sixteenth
    {
        rig.run (512, true);
        for (int i = 0; i < rig.out.count; ++i)
            if (rig.out.events[i].channel == 1 && ! rig.out.events[i].on)
                offs.insert (rig.out.events[i].note);
    }
    EXPECT_EQ (rig.engine.currentSoundId(), 9);
    // The old chord's notes are released exactly once each, and nothing else on that channel is.
    EXPECT_EQ (offs, std::multiset<int> (chord.begin(), chord.end()));
    EXPECT_FALSE (rig.engine.currentChord().empty()) << "struck again with the new sound";
}

TEST (Engine, YourSampleFallsBackToGlassUntilOneIsLoaded)
{
    Rig rig;
    const auto& glass = sv::sources::library()[0];
    // Compares addresses: the fallback is the library's own glass sound, not a copy of it.
    EXPECT_EQ (&rig.engine.sourceFor (sv::userSoundId), &glass);

    auto tooShort = std::make_shared<sv::SourceSound>();
    // Published, but too short to be used, so glass stays.
    tooShort->samples.assign (2048, 0.1f);
    rig.engine.userSample.publish (tooShort);
    // publish() alone isn't relied on here; a block runs first, so the engine can take up the new
    // sample.
    rig.run (32, false);
    EXPECT_EQ (&rig.engine.sourceFor (sv::userSoundId), &glass);

    auto loaded = std::make_shared<sv::SourceSound>();
    loaded->samples.assign (48000, 0.1f);
    rig.engine.userSample.publish (loaded);
    rig.run (32, false);
    EXPECT_EQ (&rig.engine.sourceFor (sv::userSoundId), loaded.get());
    // An unknown id above the list gives the last built-in sound, and a negative one gives the
    // first.
    EXPECT_EQ (&rig.engine.sourceFor (99), &sv::sources::library()[16]);
    EXPECT_EQ (&rig.engine.sourceFor (-3), &glass);
}

TEST (Engine, AReplacedSampleLivesWhileVoicesReadIt)
{
    auto sine = [] (double hz)
    {
        auto s = std::make_shared<sv::SourceSound>();
        for (int i = 0; i < 96000; ++i)
            s->samples.push_back ((float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / 48000.0));
        return s;
    };
    Rig rig;
    rig.params.sound = sv::userSoundId;
    // Watches the first sample without keeping it alive.
    std::weak_ptr<const sv::SourceSound> first;
    {
        // The shared pointer is moved away inside this block, so the test itself owns nothing of
        // the first sample afterwards.
        auto a = sine (261.6256);
        first = a;
        rig.engine.userSample.publish (std::move (a));
    }
    // The transport is stopped and one key goes down, so what sounds comes from that key.
    rig.run (512, false, { { 0, 60, 1.0f, true } });
    rig.run (512, false);

    // Replaces the sample under the sounding voice. Collecting garbage after each of the next
    // blocks must not free it yet.
    rig.engine.userSample.publish (sine (440.0));
    for (int b = 0; b < 4; ++b)
    {
        rig.run (512, false);
        rig.engine.userSample.collectGarbage();
    }
    EXPECT_FALSE (first.expired()) << "a held key still plays the first sample";

    // Releases the key; the 375 blocks that follow are 4 s, time for the voice to fade out and let
    // go of the sample.
    rig.run (512, false, { { 0, 60, 0.0f, false } });
    for (int b = 0; b < 48000 * 4 / 512; ++b)
    {
        rig.run (512, false);
        rig.engine.userSample.collectGarbage();
    }
    EXPECT_TRUE (first.expired()) << "freed once no voice can reach it";
}

TEST (Engine, SamplesSwappedWhileTheAudioThreadPlaysAreNeverReadAfterBeingFreed)
{
    // Run under the address sanitizer this catches any read of a freed sample.
    Rig rig;
    rig.params.sound = sv::userSoundId;
    rig.params.grain = 20.0f;
    auto makeSample = [] (int seed)
    {
        auto s = std::make_shared<sv::SourceSound>();
        // Each seed gives another length, up to 25513 samples for seed 149. A voice that used one
        // sample's length with another's data could then read out of bounds.
        s->samples.resize (20000 + (size_t) seed * 37);
        for (size_t i = 0; i < s->samples.size(); ++i)
            s->samples[i] = (float) std::sin ((double) i * 0.01 * (1 + seed % 5));
        return s;
    };
    rig.engine.userSample.publish (makeSample (0));
    std::atomic<bool> done { false };
    std::thread loader ([&]
    {
        // Publishing and freeing both happen on this thread while the test's own thread plays the
        // audio part.
        for (int n = 1; n < 150 && ! done; ++n)
        {
            rig.engine.userSample.publish (makeSample (n));
            rig.engine.userSample.collectGarbage();
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });
    std::vector<sv::KeyEvent> keys;
    for (int block = 0; block < 600; ++block)
    {
        keys.clear();
        // A key goes down in the first block of three and up in the third. Block 3 presses note
        // 51, and block 5 works out 48 + (5 - 2) % 30, so 51 again.
        if (block % 3 == 0)
            keys.push_back ({ 0, 48 + block % 30, 1.0f, true });
        if (block % 3 == 2)
            keys.push_back ({ 0, 48 + (block - 2) % 30, 0.0f, false });
        // Plays for 80 blocks of every 100, so the samples are also swapped across stops and
        // starts.
        rig.run (256, block % 100 < 80, keys);
        ASSERT_TRUE (levelsOf (rig.left, rig.right).finite);
    }
    // Lets the loader leave its loop early instead of working through all its samples.
    done = true;
    loader.join();
}

TEST (Engine, TheFlashQueueDropsWhenFull)
{
    sv::FlashQueue queue;
    // More than the queue holds. The newest are dropped and the oldest kept, so the notes come out
    // as 0 to 254 in order.
    for (int i = 0; i < 300; ++i)
        queue.push ({ i, 1.0f, 1 });
    sv::Flash f;
    int popped = 0;
    while (queue.pop (f))
        EXPECT_EQ (f.note, popped++);
    EXPECT_EQ (popped, 255) << "one slot always stays free";
    // A queue that was full and has been emptied must take new entries again.
    queue.push ({ 7, 0.5f, 2 });
    ASSERT_TRUE (queue.pop (f));
    EXPECT_EQ (f.kind, 2);
}

TEST (Engine, KeysPlayFromTheStartOfTheirChunkAndEvenInAnEmptyBlock)
{
    Rig rig;
    rig.params.sound = 2; // plucked: a key is a sample shot
    rig.run (32, false);
    // A block of no samples still has to handle its keys. The velocities lie outside the allowed
    // range on purpose, one below and one above.
    rig.run (0, false, { { 0, 62, 0.01f, true }, { 0, 64, 3.0f, true } });
    const sv::Engine::Shot* quiet = nullptr;
    const sv::Engine::Shot* loud = nullptr;
    // Pointers into the pool, not copies: loud is read again further down to see what the key-up
    // did to the same shot.
    for (auto& s : rig.engine.shotPool())
    {
        if (s.active && s.kind == 3 && s.note == 62)
            quiet = &s;
        if (s.active && s.kind == 3 && s.note == 64)
            loud = &s;
    }
    ASSERT_NE (quiet, nullptr);
    ASSERT_NE (loud, nullptr);
    // velocity clamped to 0.05 and 1; the sound's chord gain is 1, centre pan splits it equally
    EXPECT_NEAR (quiet->gainL, 0.05f * 0.9f * std::cos (juce::MathConstants<float>::pi / 4.0f), 1.0e-6f);
    // cos (pi / 4) is 0.7071, so this gain is about 0.636 and the quiet one about 0.032.
    EXPECT_NEAR (loud->gainL, 1.0f * 0.9f * std::cos (juce::MathConstants<float>::pi / 4.0f), 1.0e-6f);
    EXPECT_EQ (quiet->pos, 0.0) << "keys start at the sample start";

    rig.run (512, false);
    EXPECT_GT (levelsOf (rig.left, rig.right).peak, 0.0f);

    rig.run (0, false, { { 0, 64, 0.0f, false } });
    EXPECT_LT (loud->decay, 1.0f) << "key up releases";

    // a key in the second chunk starts there, not before
    Rig later;
    later.params.sound = 2;
    later.run (32, false);
    // Sample 40 lies in the second chunk, samples 32 to 63, so the first 32 samples must stay
    // silent.
    later.run (64, false, { { 40, 64, 1.0f, true } });
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (later.left[(size_t) i], 0.0f);
}

TEST (Engine, TheQuietestShotMakesRoomAndFullQueuesDrop)
{
    Rig rig;
    const auto& sound = sv::sources::library()[2];
    // Fills the pool with shots of equal gain, so the next one has to replace one of them.
    for (int i = 0; i < 96; ++i)
        rig.engine.spawnShot (sound, 40 + i % 40, 0.1f, 0.0f, 1, 0.0f);
    rig.engine.spawnShot (sound, 100, 0.1f, 0.0f, 1, 0.0f);
    EXPECT_EQ (rig.engine.shotPool()[0].note, 100) << "all equal: the first is replaced";

    sv::SourceSound tiny;
    tiny.samples.assign (1000, 0.5f);
    rig.engine.spawnShot (tiny, 60, 1.0f, 0.0f, 1, 0.0f);
    int tinyShots = 0;
    // Shots are told apart by the sample data they point to, as the note alone could belong to
    // another sound.
    for (auto& s : rig.engine.shotPool())
        tinyShots += s.data == tiny.samples.data() ? 1 : 0;
    EXPECT_EQ (tinyShots, 0) << "sounds under 1024 samples start no shot";

    sv::MidiOut out;
    for (int i = 0; i < 600; ++i)
        out.add (0, 1, 60, 1.0f, true);
    // Events past the capacity are dropped: the count stops there, so readers never run past the
    // array.
    EXPECT_EQ (out.count, sv::MidiOut::capacity);
}

TEST (Engine, SurvivesRateChangesAndJumpingHostPositions)
{
    Rig rig;
    rig.engine.weather = storm();
    // A steady host at 100 BPM: the position is the time in seconds times 100 / 60. Block 75
    // starts at 0.8 s, so at beat 1.33.
    for (int b = 0; b < 100; ++b)
        rig.run (512, true, {}, 100.0, b * 512 / 48000.0 * 100.0 / 60.0, true);
    // Prepared again in the middle of the music, at a new rate and with voices still sounding.
    rig.engine.prepare (44100.0);
    for (int b = 0; b < 100; ++b)
    {
        // the host loops back every 20 blocks
        rig.run (441, true, {}, 100.0, (b % 20) * 441 / 44100.0 * 100.0 / 60.0, true);
        ASSERT_TRUE (levelsOf (rig.left, rig.right).finite);
        ASSERT_LE (rig.out.count, sv::MidiOut::capacity);
    }
    // Rates that can't be used, each with an infinite position and no tempo; the output must stay
    // finite all the same.
    for (double bad : { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 1.0e12 })
    {
        rig.engine.prepare (bad);
        rig.run (256, true, {}, 0.0, std::numeric_limits<double>::infinity(), true);
        EXPECT_TRUE (levelsOf (rig.left, rig.right).finite);
    }
    // A negative length must do nothing, not even write an event.
    rig.run (-5, true);
    EXPECT_EQ (rig.out.count, 0);
}

TEST (Engine, VeryLowGainIsSilence)
{
    EngineRenderSettings s;
    s.seconds = 3.0;
    s.weather = storm();
    s.params.gain = -100.0f;
    const auto r = render (s);
    // Exactly 0: at this gain the output is muted altogether instead of being scaled to something
    // tiny.
    EXPECT_EQ (levelsOf (r.left, r.right).peak, 0.0f);
    EXPECT_FALSE (r.events.empty()) << "the notes still play";
}

TEST (Engine, TheTailDiesAwayAfterStopping)
{
    Rig rig;
    rig.engine.weather = storm();
    rig.params.nostalgia = 1.0f;
    rig.play (4.0);
    // The buffers hold only the last block, so the check below looks at the final 0.1 s of the 40
    // s after the stop.
    rig.play (40.0, false, 4800);
    // 0.001 of full scale is -60 dB.
    EXPECT_LT (levelsOf (rig.left, rig.right).peak, 1.0e-3f);
}
} // namespace
