// Invariants of the live instrument: silence, finite output, determinism, block size, tempo, bad input.

#include "support/EngineTestRig.h"

#include <gtest/gtest.h>

namespace
{
using namespace enginetest;
using sv::Engine;
using sv::EngineParams;
using sv::EngineRenderSettings;
using sv::Weather;

TEST (Engine, IsSilentWhenNothingPlays)
{
    Rig rig;
    float peak = 0.0f;
    // 200 blocks of 480 samples make 2 s of stopped transport.
    for (int b = 0; b < 200; ++b)
    {
        rig.run (480, false);
        for (size_t i = 0; i < rig.left.size(); ++i)
            peak = std::max ({ peak, std::abs (rig.left[i]), std::abs (rig.right[i]) });
    }
    EXPECT_EQ (peak, 0.0f);
    EXPECT_EQ (rig.out.count, 0);
}

TEST (Engine, StaysFiniteAndBoundedForAnyWeatherAndParameters)
{
    // Mixes NaN, infinity, a negative wind and an absurd pressure, none of which may reach the
    // output as a non-finite sample.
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
    EngineParams broke;
    broke.grain = std::numeric_limits<float>::quiet_NaN();
    broke.pad = 1.0e9f;
    broke.gain = std::numeric_limits<float>::infinity();
    // Key, scale and sound are integers chosen here to be out of range, so using them unchecked as
    // an index would go astray.
    broke.key = 99;
    broke.scale = 42;
    broke.sound = -7;
    broke.smpTune = -1.0e6f;
    // Pad, drops and bass keep their defaults, so even this case must remain audible.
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
        { "defaults", Weather{}, EngineParams{}, 0.0 },     { "storm, everything up", storm(), loud, 0.0 },
        { "blizzard at 180 bpm", blizzard(), loud, 180.0 }, { "broken weather", broken, EngineParams{}, 0.0 },
        { "broken parameters", storm(), broke, 0.0 },       { "everything down", stillDay(), quiet, 30.0 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineRenderSettings s;
        s.seconds = 6.0;
        s.weather = c.weather;
        s.params = c.params;
        s.hostBpm = c.hostBpm;
        const auto r = render (s);
        const auto v = levelsOf (r.left, r.right);
        EXPECT_TRUE (v.finite);
        EXPECT_LE (v.peak, 1.0f);
        // The lower bound matters for the broken cases: falling silent on bad input would satisfy
        // the finite and peak checks but is not accepted.
        EXPECT_GT (v.rms, 1.0e-4) << "it plays";
    }
}

TEST (Engine, TheSameSettingsGiveTheSameRender)
{
    EngineRenderSettings s;
    s.seconds = 5.0;
    s.weather = storm();
    // Nostalgia adds hiss and crackle, so equal renders also require the noise to start from the
    // same state each time.
    s.params.nostalgia = 1.0f;
    const auto a = render (s), b = render (s);
    // The comparison is exact, with no tolerance, and covers every sample.
    EXPECT_TRUE (a.left == b.left);
    EXPECT_TRUE (a.right == b.right);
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
    s.blockSize = 512;
    // 512 is 16 whole chunks, so the reference makes its decisions on chunk boundaries.
    const auto reference = render (s);

    // Blocks that are whole 32-sample chunks give the same samples.
    for (int block : { 32, 64, 96, 4096 })
    {
        SCOPED_TRACE (block);
        s.blockSize = block;
        const auto r = render (s);
        double diff = 0.0;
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
        // This must stop the test on a mismatch, because the loop below uses one index for both
        // event lists.
        ASSERT_EQ (r.events.size(), reference.events.size());
        for (size_t i = 0; i < r.events.size(); ++i)
        {
            EXPECT_EQ (r.events[i].event.note, reference.events[i].event.note);
            EXPECT_EQ (r.events[i].event.channel, reference.events[i].event.channel);
            // 64 samples are two chunks, which bounds how far a block size such as 100 may shift
            // an event.
            EXPECT_NEAR ((double) r.events[i].sample, (double) reference.events[i].sample, 64.0);
        }
        const double a = levelsOf (r.left, r.right).rms, b = levelsOf (reference.left, reference.right).rms;
        // Samples are not compared here, since shifted events change the waveform; the overall
        // level may differ by at most 0.5 dB.
        EXPECT_NEAR (20.0 * std::log10 (a / b), 0.0, 0.5);
    }
}

TEST (Engine, TempoFollowsTheSettledWeather)
{
    const struct
    {
        const char* name;
        float wind, snow;
        double bpm;
    } cases[] = { { "still day", 0.0f, 0.0f, 70.0 }, { "wind 50", 50.0f, 0.0f, 90.0 }, { "heavy snow, no wind", 0.0f, 50.0f, 62.0 } };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        rig.engine.weather.wind = c.wind;
        rig.engine.weather.snow = c.snow;
        // The transport is stopped throughout, so the tempo must follow the weather even when
        // nothing plays. Ten time constants shrink a 20 BPM glide to about 0.001 BPM, well inside
        // the 0.01 allowed.
        for (int b = 0; b < 48000 * 50 / 4800; ++b) // 50 s: more than ten time constants
            rig.run (4800, false);
        EXPECT_NEAR (rig.engine.currentTempo(), c.bpm, 0.01);
        EXPECT_NEAR (rig.engine.shownState.bpm.load(), c.bpm, 0.01);
    }
}

TEST (Engine, TheEventLogKeepsTheSettledTempo)
{
    // Wind 50 km/h: 90 BPM, a sixteenth every 8000 samples. Drops fall on sixteenths.
    EngineRenderSettings s;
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
        // Drops from the first 26 s are skipped, because the tempo is still gliding towards 90 BPM
        // and would not fit a fixed grid.
        if (e.event.channel != 2 || !e.event.on || e.sample < 48000 * 26)
            continue;
        // The first drop kept becomes the origin, so just the spacing is tested and not where the
        // grid begins.
        if (first < 0)
            first = e.sample;
        // A drop 16040 samples after the first gives 2.005 sixteenths. That is 0.005 from the
        // nearest whole step, within the 0.009 that 72 samples allow.
        const double sixteenths = (double) (e.sample - first) / 8000.0;
        // events sit on 32-sample chunk starts; the glide still moves the tempo by a few thousandths
        EXPECT_NEAR (sixteenths, std::round (sixteenths), 72.0 / 8000.0) << e.sample;
        ++drops;
    }
    // Makes sure that enough drops were measured for the spacing check to mean something.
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
    EXPECT_DOUBLE_EQ (r.tempos.back(), 120.0);
    int bassNotes = 0;
    for (auto& e : r.events)
    {
        if (e.event.channel == 3 && e.event.on)
        {
            // a bar of 4 beats at 120 BPM lasts 96000 samples; chords change on bar lines
            const double barPhase = std::fmod ((double) e.sample, 96000.0);
            // Both ends of the bar are accepted because an event may fall up to a chunk either
            // side of the line: a phase of 95990 is 10 samples early, not almost a bar late.
            EXPECT_TRUE (barPhase < 32.0 || barPhase > 96000.0 - 32.0) << e.sample;
            ++bassNotes;
        }
        if (e.event.channel == 2 && e.event.on)
        {
            // A beat at 120 BPM is 24000 samples, so a sixteenth is 6000.
            const double sixteenthPhase = std::fmod ((double) e.sample, 6000.0);
            EXPECT_TRUE (sixteenthPhase < 32.0 || sixteenthPhase > 6000.0 - 32.0) << e.sample;
        }
    }
    EXPECT_GE (bassNotes, 2);

    // A host tempo that is zero, negative or not a number must be ignored even though the host
    // reports a position.
    for (double bad : { 0.0, -120.0, std::numeric_limits<double>::quiet_NaN() })
    {
        Rig rig;
        rig.run (512, true, {}, bad, 0.0, true);
        EXPECT_TRUE (std::isfinite (rig.engine.currentTempo()));
        EXPECT_GE (rig.engine.currentTempo(), 62.0) << "the weather's own tempo";
        EXPECT_LE (rig.engine.currentTempo(), 90.0);
    }
}

TEST (Engine, SurvivesRateChangesAndJumpingHostPositions)
{
    Rig rig;
    rig.engine.weather = storm();
    // The position is kept in step with the audio: seconds elapsed times 100 / 60 gives beats at
    // 100 BPM.
    for (int b = 0; b < 100; ++b)
        rig.run (512, true, {}, 100.0, b * 512 / 48000.0 * 100.0 / 60.0, true);
    // Prepared again without stopping first, so the rate changes under whatever is still sounding.
    rig.engine.prepare (44100.0);
    for (int b = 0; b < 100; ++b)
    {
        // the host loops back every 20 blocks
        rig.run (441, true, {}, 100.0, (b % 20) * 441 / 44100.0 * 100.0 / 60.0, true);
        ASSERT_TRUE (levelsOf (rig.left, rig.right).finite);
        // Repeated jumps may trigger many notes, but the count must stay within the fixed event
        // buffer.
        ASSERT_LE (rig.out.count, sv::MidiOut::capacity);
    }
    // Each unusable sample rate is paired with an infinite host position, and the engine must
    // still produce finite samples.
    for (double bad : { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 1.0e12 })
    {
        rig.engine.prepare (bad);
        rig.run (256, true, {}, 0.0, std::numeric_limits<double>::infinity(), true);
        EXPECT_TRUE (levelsOf (rig.left, rig.right).finite);
    }
    // A negative length must yield no events, and those of the previous block must not remain in
    // the output either.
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
    // The peak has to be exactly zero while events are still reported, so gain affects the audio
    // and not the notes.
    EXPECT_EQ (levelsOf (r.left, r.right).peak, 0.0f);
    EXPECT_FALSE (r.events.empty()) << "the notes still play";
}

TEST (Engine, TheTailDiesAwayAfterStopping)
{
    Rig rig;
    rig.engine.weather = storm();
    rig.params.nostalgia = 1.0f;
    rig.play (4.0);
    // Forty seconds give the echo, reverb and weather noise time to fade. The peak is then taken
    // from what the rig's buffers hold at the end, not from the whole fade.
    rig.play (40.0, false, 4800);
    EXPECT_LT (levelsOf (rig.left, rig.right).peak, 1.0e-3f);
}
} // namespace
