// The built-in song playback in the audio callback: the stems through the master chain, master
// volume and output stage, the position moving on and stopping at the song's end.

#include "SongHost.h"
#include "audio/dsp/Limiter.h"
#include "plugin/ProcessorPeers.h"

#include <cmath>

namespace
{
TEST (SongPlayback, TheStemsPlayAndThePositionMovesAtTheStemRate)
{
    svtest::SongHost s (44100.0, 441, 3.0, "stems-move");
    svtest::transportOf (s.p).playFrom = 1000.0;
    svtest::transportOf (s.p).songPlaying = true;
    EXPECT_GT (s.play (10, 441), 0.05f);
    EXPECT_NEAR (svtest::transportOf (s.p).playFrom.load(), 1000.0 + 10 * 480.0, 1e-6);
    EXPECT_NEAR (svtest::transportOf (s.p).playPosition.load(), svtest::transportOf (s.p).playFrom.load(), 1e-6);
    EXPECT_TRUE (svtest::transportOf (s.p).songRolling.load());
    EXPECT_GT (s.p.player.peakLeft[0].load(), 0.0f);

    svtest::transportOf (s.p).songPlaying = false;
    s.play (1, 441);
    EXPECT_FALSE (svtest::transportOf (s.p).songRolling.load());
    EXPECT_NEAR (svtest::transportOf (s.p).playFrom.load(), 1000.0 + 10 * 480.0, 1e-6);
}

TEST (SongPlayback, ReachingTheEndStopsAtTheReturnPosition)
{
    svtest::SongHost s (48000.0, 512, 1.0, "stems-end");
    svtest::transportOf (s.p).returnPos = 1234.0;
    svtest::transportOf (s.p).playFrom = 48000.0 - 3 * 512 - 100;
    svtest::transportOf (s.p).songPlaying = true;
    s.play (3, 512);
    EXPECT_TRUE (svtest::transportOf (s.p).songPlaying.load());
    s.play (1, 512);
    EXPECT_FALSE (svtest::transportOf (s.p).songPlaying.load());
    EXPECT_EQ (svtest::transportOf (s.p).playFrom.load(), 1234.0);
    EXPECT_EQ (svtest::transportOf (s.p).playPosition.load(), 1234.0);
}

TEST (SongPlayback, ASongWithoutATempoIsSilentAndKeepsItsPlace)
{
    svtest::SongHost s (48000.0, 512, 2.0, "stems-tempo");
    s.p.pads.setSoundPageShown (true);
    s.p.parameters.getParameter ("play")->setValueNotifyingHost (1.0f);
    svtest::transportOf (s.p).songBpm = 0.0;
    svtest::transportOf (s.p).playFrom = 4800.0;
    svtest::transportOf (s.p).songPlaying = true;
    EXPECT_EQ (s.play (50, 512), 0.0f);
    EXPECT_EQ (svtest::transportOf (s.p).playFrom.load(), 4800.0);
    EXPECT_TRUE (svtest::transportOf (s.p).songPlaying.load());

    // No song loaded: nothing plays, whatever the transport says.
    svtest::transportOf (s.p).songLength = 0;
    svtest::transportOf (s.p).songBpm = 100.0;
    s.play (1, 512);
    EXPECT_FALSE (svtest::transportOf (s.p).songRolling.load());
    EXPECT_EQ (svtest::transportOf (s.p).playFrom.load(), 4800.0);
}

TEST (SongPlayback, TheMasterVolumeAndPanApplyOnlyWhileTheSongPlays)
{
    svtest::SongHost s (48000.0, 512, 3.0, "stems-master");
    svtest::transportOf (s.p).songPlaying = true;
    const float open = s.play (40, 512);
    ASSERT_GT (open, 0.05f);

    s.p.mastering.bus().gain = -100.0f;
    s.play (2, 512); // what the output limiter still holds
    EXPECT_EQ (s.play (5, 512), 0.0f);

    s.p.mastering.bus().gain = 0.0f;
    s.p.mastering.bus().pan = 1.0f; // hard right: the left side goes silent
    s.play (5, 512);
    const auto r = s.host.process (512);
    EXPECT_EQ (r.peakLeft, 0.0f);
    EXPECT_GT (r.peakRight, 0.05f);
}

TEST (SongPlayback, TheOutputStageIsTheChosenMasterOrTheLimiter)
{
    struct Case
    {
        int preset;
        bool on;
        float limiterDb, masterDb;
        bool silent;
    };
    const Case cases[] = {
        { -1, true, -100.0f, 0.0f, true }, // no preset: the limiter, here at -100 dB
        { 2, false, -100.0f, 0.0f, true }, // a preset that is off: the limiter
        { 2, true, -100.0f, 0.0f, false }, // the master stage instead of the limiter
        { 2, true, 0.0f, -100.0f, true },  // the master stage's own gain
        { 6, true, -100.0f, 0.0f, true },  // a stage never prepared falls back to the limiter
    };
    for (const auto& c : cases)
    {
        svtest::SongHost s (48000.0, 512, 2.0, "stems-stage");
        s.p.mastering.setPreset (c.preset);
        s.p.mastering.setOn (c.on);
        s.p.mastering.setPlaybackMakeupDb (c.limiterDb);
        svtest::masteringOf (s.p).masterGainDb = c.masterDb;
        svtest::transportOf (s.p).songPlaying = true;
        s.play (2, 512); // what the output limiter still holds
        const float peak = s.play (60, 512);
        if (c.silent)
            EXPECT_EQ (peak, 0.0f) << c.preset << " " << c.on;
        else
            EXPECT_GT (peak, 0.01f) << c.preset << " " << c.on;
    }
}

TEST (SongPlayback, TheMasterChainRunsFromItsLatestCopy)
{
    svtest::SongHost s (48000.0, 512, 3.0, "stems-chain");
    svtest::transportOf (s.p).songPlaying = true;
    auto chain = s.p.mastering.chain();
    chain.on = true;
    chain.mods = { false, true, false, false, false, false, false };
    chain.compAmount = 1.0f;
    s.p.mastering.setChain (chain);
    s.play (60, 512);
    EXPECT_TRUE (svtest::masteringOf (s.p).masterAudioChain.on);
    EXPECT_EQ (svtest::masteringOf (s.p).masterAudioChanges, svtest::masteringOf (s.p).masterChainChanges);
    EXPECT_LT (svtest::masteringOf (s.p).masterProcessor.compressionMeter.load(), 0.0f);

    // While the page holds the chain, the block keeps its copy.
    {
        const juce::SpinLock::ScopedLockType hold (svtest::masteringOf (s.p).masterChainLock);
        svtest::masteringOf (s.p).masterChainParams.on = false;
        ++svtest::masteringOf (s.p).masterChainChanges;
        s.play (1, 512);
        EXPECT_TRUE (svtest::masteringOf (s.p).masterAudioChain.on);
    }
    s.play (1, 512);
    EXPECT_FALSE (svtest::masteringOf (s.p).masterAudioChain.on);
}

TEST (SongPlayback, TheHostsTempoIsKeptAndItsTransportRead)
{
    svtest::SongHost s (48000.0, 480, 2.0, "stems-grains");
    auto& p = s.p;
    s.host.playHead.bpm = 90.0;
    s.play (1, 480);
    EXPECT_FALSE (svtest::transportOf (p).hostPlaying.load());
    EXPECT_EQ (svtest::transportOf (p).hostBpm.load(), 90.0);

    s.host.playHead.bpm.reset();
    s.play (1, 480);
    EXPECT_EQ (svtest::transportOf (p).hostBpm.load(), 90.0) << "kept when the host reports none";

    s.host.playHead.playing = true;
    s.host.playHead.ppq = 8.0;
    s.play (1, 480);
    EXPECT_TRUE (svtest::transportOf (p).hostPlaying.load());
    EXPECT_TRUE (svtest::transportOf (p).songRolling.load()) << "the song follows the host";
}

// A DAW's bounce: non-real-time on and blocks as fast as they are made, 16 stems loaded as the
// song's hand-over loads them (real-time reads never wait). Every block waits for its stem frames.
TEST (SongPlayback, AnOfflineBounceMissesNoStemFrame)
{
    sv::plugin::HeadlessHost host;
    auto& p = host.processor();
    host.prepare (48000.0, 256);
    p.setNonRealtime (true);
    p.player.load (svtest::writeStems (svtest::pluginTestFolder().getChildFile ("stems-offline"), 16, 10.0), 0);
    svtest::transportOf (p).songLength = p.player.getLengthFrames();
    svtest::transportOf (p).songBpm = 100.0;
    svtest::transportOf (p).playFrom = 0.0;
    svtest::transportOf (p).songPlaying = true;
    float quietest = 1.0f;
    for (int block = 0; block < 9 * 48000 / 256; ++block)
    {
        const auto r = host.process (256);
        quietest = std::min (quietest, std::max (r.peakLeft, r.peakRight));
    }
    EXPECT_EQ (p.player.underruns.load(), 0);
    EXPECT_GT (quietest, 0.01f) << "no block went silent";
}
} // namespace

namespace
{
// The same bounce from the song's middle set beside the song's own offline mix-down of those stems, run
// through the output stage's limiter as the callback runs it: what the host pulled is the mix-down,
// sample for sample (a block missing or misplaced, or anything the live path adds, shows).
TEST (SongPlayback, AnOfflineBounceIsTheSongsOwnMixDown)
{
    sv::plugin::HeadlessHost host;
    auto& p = host.processor();
    host.prepare (48000.0, 256);
    p.setNonRealtime (true);
    const auto stems = svtest::writeStems (svtest::pluginTestFolder().getChildFile ("stems-mixdown"), 16, 9.0);
    p.player.load (stems, 0);
    for (auto& mix : p.player.mixes)
        mix.gain = -20.0f; // 16 stems summed stay under the output limiter's ceiling
    auto master = p.mastering.chain();
    master.on = false;
    p.mastering.setChain (master);
    svtest::transportOf (p).songLength = p.player.getLengthFrames();
    svtest::transportOf (p).songBpm = 100.0;
    constexpr std::int64_t from = 5 * 48000 + 77; // past the openings held in memory: every frame is read
    svtest::transportOf (p).playFrom = (double) from;
    svtest::transportOf (p).songPlaying = true;

    constexpr int block = 256, blocks = 3 * 48000 / block, frames = blocks * block;
    juce::AudioBuffer<float> live (2, frames);
    for (int b = 0; b < blocks; ++b)
    {
        host.process (block);
        for (int c = 0; c < 2; ++c)
            live.copyFrom (c, b * block, host.output(), c, 0, block);
    }
    EXPECT_EQ (p.player.underruns.load(), 0);

    auto mix = sv::StudioPlayer::bounce (stems, p.player.mixes, 100.0, &p.player, from, frames);
    ASSERT_EQ (mix.getNumSamples(), frames);
    sv::Limiter output;
    output.prepare (48000.0, -1.0f);
    for (int b = 0; b < blocks; ++b)
        output.process (mix.getWritePointer (0, b * block), mix.getWritePointer (1, b * block), block, p.mastering.playbackMakeupDb());

    int differing = 0, firstDiffering = -1;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            if (live.getSample (c, i) != mix.getSample (c, i))
            {
                firstDiffering = firstDiffering < 0 ? i : std::min (firstDiffering, i);
                ++differing;
            }
    EXPECT_EQ (differing, 0) << "first at frame " << firstDiffering;

    constexpr int window = 4800;
    for (int start = output.getLookahead(); start + window <= frames; start += window)
        EXPECT_GT (mix.getMagnitude (start, window), 0.001f) << "the mix-down plays at frame " << start;
}
} // namespace
