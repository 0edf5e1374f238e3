// The small operations the callback and the pages share: pad hits, a track's note from the note
// grid, switching the sampler off, the manual weather and whether an effect is on.

#include "PluginTestEnvironment.h"
#include "plugin/ProcessorPeers.h"

#include <memory>

namespace
{
using sv::plugin::HeadlessHost;

// Each test builds its own processor on a HeadlessHost, puts state in place through the svtest
// accessors or the processor's members, then runs the operation under test and checks what it left
// behind. Pad hits and track notes go in through p.pads; hits come back out with takePadHits,
// while an auditioned note is judged by the peaks of the blocks the host processes afterwards. The
// weather and effect tests are tables whose rows sit on either side of a limit, so a changed
// threshold or order of rules shows up as a failing row.
TEST (SharedOps, PadHitsCarryTheirBeatAndStopAt512)
{
    HeadlessHost host;
    host.prepare (48000.0, 512);
    auto& p = host.processor();
    svtest::transportOf (p).songBpm = 120.0;
    svtest::transportOf (p).playPosition = 0.0;
    // The last argument is an offset in frames: 24000 at 48 kHz is 0.5 s, which at 120 BPM is beat
    // 1 from position 0.
    p.pads.notePadHit (36, 0.8f, 24000);
    // Set between the two hits, because a hit keeps the rolling state of the moment it was noted.
    svtest::transportOf (p).songRolling = true;
    svtest::transportOf (p).playPosition = 96000.0; // 2 s: beat 4
    p.pads.notePadHit (3, 0.5f, 0);

    auto hits = p.pads.takePadHits();
    ASSERT_EQ (hits.size(), 2u);
    EXPECT_DOUBLE_EQ (hits[0].beat, 1.0);
    EXPECT_EQ (hits[0].pad, 36);
    EXPECT_FALSE (hits[0].playing);
    EXPECT_DOUBLE_EQ (hits[1].beat, 4.0);
    EXPECT_TRUE (hits[1].playing);
    EXPECT_EQ (svtest::padsOf (p).padHits.size(), 0) << "taken out of the ring, which never grows";

    // One hit more than the ring holds; the modulo keeps the pad number within 0 to 127.
    for (int i = 0; i < 513; ++i)
        p.pads.notePadHit (i % 128, 1.0f, 0);
    EXPECT_EQ (p.pads.takePadHits().size(), 512u);
}

// The drum pads hold one long sample; the grid's note on an unloaded track auditions it.
TEST (SharedOps, ATrackNoteWithoutItsSynthIsADrumAuditionCutAtItsLength)
{
    HeadlessHost host;
    host.prepare (48000.0, 480);
    auto& p = host.processor();
    // Two seconds of constant level, so silence after 0.5 s can come from the cut alone and not
    // from the sample running out.
    auto sample = std::make_shared<juce::AudioBuffer<float>> (2, 96000);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (sample->getWritePointer (c), 0.5f, 96000);
    p.pads.drums().setSamples ({ { 40, sample } });

    // Track 5 has no synth loaded, so note 40 falls through to the drum sample set under the same
    // number.
    p.pads.trackNote (5, 40, 1.0f, 0.5);
    std::vector<float> peaks;
    for (int i = 0; i < 100; ++i) // one second in 10 ms blocks
        peaks.push_back (host.process (480).peakLeft);
    EXPECT_GT (peaks[10], 0.4f);
    // Block 48 starts at 0.48 s, just before the cut; block 52 starts at 0.52 s, which leaves 20
    // ms for the fade.
    EXPECT_GT (peaks[48], 0.4f);
    EXPECT_LT (peaks[52], 0.001f) << "cut at 0.5 s after a short fade";
    EXPECT_LT (peaks[99], 0.001f);
}

TEST (SharedOps, ANoteOffDueAfterTheProcessorIsGoneDoesNothing)
{
    HeadlessHost host;
    host.prepare (48000.0, 512);
    auto& p = host.processor();
    // Marks track 2 as loaded, so the note goes to the live synth and leaves a note-off pending
    // for 0.02 s later.
    svtest::soundsOf (p).liveTrackLoaded = true;
    svtest::soundsOf (p).liveTrack = 2;
    p.pads.trackNote (2, 60, 0.9f, 0.02);
    // Taken before destroy, since p dangles afterwards; a weak pointer watches the token without
    // keeping it alive.
    std::weak_ptr<bool> life = p.alive;
    host.destroy();
    EXPECT_TRUE (life.expired());
    HeadlessHost::pumpMessages (80); // the off falls due now; the sanitizer sees any use of the dead synth
}

TEST (SharedOps, SamplerOffReleasesAndForgetsTheSound)
{
    HeadlessHost host;
    auto& p = host.processor();
    svtest::soundsOf (p).samplerOn = true;
    svtest::soundsOf (p).samplerName = "kalimba";
    svtest::soundsOf (p).samplerInfo = "3 files";
    svtest::soundsOf (p).samplerFiles.add ("/tmp/a.wav");
    p.sounds.samplerOff();
    EXPECT_FALSE (p.sounds.samplerIsOn());
    EXPECT_TRUE (svtest::soundsOf (p).samplerName.isEmpty());
    EXPECT_TRUE (svtest::soundsOf (p).samplerInfo.isEmpty());
    EXPECT_TRUE (svtest::soundsOf (p).samplerFiles.isEmpty());
}

TEST (SharedOps, ManualWeatherCodeAndFog)
{
    struct Case
    {
        float rain, snow, clouds, humidity;
        bool thunder;
        int code;
        bool fog;
    };
    // Thunder decides first, then snow, then rain, then clouds: 90 gives 3 and 81 gives 1. Fog is
    // separate from the code and needs high humidity and almost no rain, as the rows with humidity
    // 96 show.
    const Case cases[] = {
        { 3.0f, 2.0f, 50.0f, 70.0f, true, 95, false }, // thunder beats snow
        { 0.0f, 2.0f, 50.0f, 70.0f, false, 73, false }, { 0.06f, 0.0f, 50.0f, 70.0f, false, 61, false },
        { 0.05f, 0.0f, 50.0f, 70.0f, false, 1, false }, // rain must be above 0.05
        { 0.05f, 0.0f, 90.0f, 70.0f, false, 3, false }, { 0.0f, 0.0f, 81.0f, 96.0f, false, 1, true },
        { 0.0f, 0.0f, 81.0f, 95.0f, false, 1, false },  // humidity must be above 95
        { 0.1f, 0.0f, 81.0f, 96.0f, false, 61, false }, // rain must be below 0.1
    };
    HeadlessHost host;
    auto& p = host.processor();
    for (const auto& c : cases)
    {
        // Stores the plain value past the parameter's normalised range, so the table can use real
        // units such as 0.05 or 96.
        p.parameters.getRawParameterValue ("rain")->store (c.rain);
        p.parameters.getRawParameterValue ("snow")->store (c.snow);
        p.parameters.getRawParameterValue ("clouds")->store (c.clouds);
        p.parameters.getRawParameterValue ("humidity")->store (c.humidity);
        p.parameters.getRawParameterValue ("thunder")->store (c.thunder ? 1.0f : 0.0f);
        const auto w = p.getManualWeather();
        EXPECT_EQ (w.code, c.code) << c.rain << " " << c.snow << " " << c.clouds;
        EXPECT_EQ (w.fog, c.fog) << c.rain << " " << c.humidity << " " << c.clouds;
        EXPECT_EQ (w.thunder, c.thunder);
        EXPECT_EQ (w.windDirection, 250.0f);
    }
}

TEST (SharedOps, EffectQueries)
{
    HeadlessHost host;
    auto& p = host.processor();
    // Size counts, not sign: -0.002 reads as on, while 0.0005 on the next track is too small.
    p.player.mixes[0].echo = -0.002f;
    p.player.mixes[1].echo = 0.0005f;
    p.player.mixes[15].nostalgia = 0.5f;
    // Track number 1000 addresses the master, where this value answers for "room".
    p.mastering.bus().space = 0.3f;
    sv::song::VocalChain chain;
    chain.on = true;
    chain.mods = { true, false, false, false, false, false, false };
    p.mastering.holdTrackChain (4, chain);
    // The modules stay set while the chain is switched off, so track 5 shows that "eq" needs both
    // switches.
    chain.on = false;
    p.mastering.holdTrackChain (5, chain);
    {
        // The inner scope frees the lock before the queries below; a juce::SpinLock is not
        // re-entrant.
        const juce::SpinLock::ScopedLockType hold (svtest::masteringOf (p).masterChainLock);
        svtest::masteringOf (p).masterChain.on = true;
        svtest::masteringOf (p).masterChain.limitOn = true;
    }

    struct Case
    {
        int track;
        const char* id;
        bool on;
    };
    const Case cases[] = {
        { 0, "echo", true },     { 1, "echo", false },    { 15, "tape", true },   { 16, "echo", false },
        { -1, "echo", false },   { 0, "sparkle", false }, { 1000, "room", true }, { 1000, "echo", false },
        { 4, "eq", true },       { 4, "comp", false },    { 5, "eq", false },     { 6, "eq", false }, // no song open: off
        { 1000, "limit", true }, { 1000, "sat", false },  { 999, "eq", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sv::fx::isOn (p, c.track, c.id), c.on) << c.track << " " << c.id;
}
} // namespace
