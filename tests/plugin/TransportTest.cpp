// The song's transport in the audio callback: following the host (at its tempo, across FL Studio's
// pattern loops), the studio loop region and the track editor's audition loop.

#include "SongHost.h"
#include "plugin/ProcessorPeers.h"

namespace
{
TEST (Transport, TheSongFollowsTheHostAtItsTempo)
{
    svtest::SongHost s (48000.0, 480, 10.0, "follow", 2);
    auto& p = s.p;
    svtest::transportOf (p).playFrom = 1234.0;
    s.hostPlays (120.0, 8.0);
    s.play (1, 480);
    EXPECT_TRUE (svtest::transportOf (p).songRolling.load());
    EXPECT_TRUE (svtest::takesOf (p).midiTakeRunning.load());
    EXPECT_DOUBLE_EQ (svtest::transportOf (p).songBlockStart.load(), 8.0 * 0.6 * 48000.0) << "a quarter note of a 100 BPM song is 0.6 s";
    EXPECT_DOUBLE_EQ (svtest::transportOf (p).songBlockSpeed.load(), 1.2);
    EXPECT_DOUBLE_EQ (svtest::transportOf (p).playPosition.load(), 8.0 * 0.6 * 48000.0 + 480 * 1.2);

    // A second of the host moves the song on 1.2 seconds; the built-in position is left alone.
    EXPECT_GT (s.play (100, 480), 0.05f);
    EXPECT_NEAR (svtest::transportOf (p).songBlockStart.load(), (8.0 * 0.6 + 1.2) * 48000.0, 1e-6);
    EXPECT_EQ (svtest::transportOf (p).playFrom.load(), 1234.0);

    // No tempo from the host: the song's own.
    s.host.playHead.bpm.reset();
    s.play (1, 480);
    EXPECT_DOUBLE_EQ (svtest::transportOf (p).songBlockSpeed.load(), 1.0);

    // A position before the song's start reads its start.
    s.hostPlays (120.0, -2.0);
    s.play (1, 480);
    EXPECT_EQ (svtest::transportOf (p).songBlockStart.load(), 0.0);

    // "Play Song With DAW" off, or no tempo in the song: nothing plays.
    p.parameters.getParameter ("songplay")->setValueNotifyingHost (0.0f);
    s.play (1, 480);
    EXPECT_FALSE (svtest::transportOf (p).songRolling.load());
    p.parameters.getParameter ("songplay")->setValueNotifyingHost (1.0f);
    svtest::transportOf (p).songBpm = 0.0;
    const double before = svtest::transportOf (p).playPosition.load();
    EXPECT_EQ (s.play (20, 480), 0.0f);
    EXPECT_EQ (svtest::transportOf (p).playPosition.load(), before);
}

// The host's position per block: the fake host moves on by a block, except where the script jumps.
TEST (Transport, FlStudiosPatternLoopIsBridgedAndRealJumpsAreFollowed)
{
    struct Case
    {
        const char* what;
        bool flStudio;
        double from, to; // the host jumps from one quarter-note position to the other
        bool bridged;    // the song runs on as if no jump happened
    };
    const Case cases[] = {
        { "a four-bar pattern loop", true, 16.0, 0.0, true },    { "an eight-bar loop, the longest bridged", true, 32.0, 0.0, true },
        { "a jump back of 40", true, 44.0, 4.0, false },         { "a jump forward", true, 8.0, 8.5, false },
        { "a loop outside FL Studio", false, 16.0, 0.0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        svtest::SongHost s (48000.0, 500, 1.0, "bridge", 1);
        svtest::transportOf (s.p).hostIsFlStudio = c.flStudio;
        const double step = 120.0 / 60.0 * 500.0 / 48000.0; // quarter notes per block
        s.hostPlays (120.0, c.from - 10 * step);
        s.play (10, 500);
        const double before = svtest::transportOf (s.p).songBlockStart.load();
        s.host.playHead.ppq = c.to; // where the host is now, instead of c.from
        s.play (1, 500);
        const double expected = c.bridged ? before + 500 * 1.2 : c.to * 0.6 * 48000.0;
        EXPECT_NEAR (svtest::transportOf (s.p).songBlockStart.load(), expected, 1e-6);
        s.play (1, 500);
        EXPECT_NEAR (svtest::transportOf (s.p).songBlockStart.load(), expected + 500 * 1.2, 1e-6) << "the next block goes on from there";
    }

    // The bridge starts afresh whenever the song stops following the host.
    svtest::SongHost s (48000.0, 500, 1.0, "bridge-reset", 1);
    svtest::transportOf (s.p).hostIsFlStudio = true;
    s.hostPlays (120.0, 15.0);
    s.play (30, 500);
    s.host.playHead.ppq = 0.0;
    s.play (1, 500);
    EXPECT_GT (svtest::transportOf (s.p).ppqOffset, 15.0);
    s.host.playHead.playing = false;
    s.play (1, 500);
    EXPECT_EQ (svtest::transportOf (s.p).ppqOffset, 0.0);
    EXPECT_FALSE (svtest::transportOf (s.p).hasHostPpq);
}

TEST (Transport, TheStudioLoopWrapsTheBuiltInPosition)
{
    struct Case
    {
        double loopStart, loopEnd, from;
        double expected; // playFrom after one block of 512 samples
    };
    const Case cases[] = {
        { 48000.0, 96000.0, 95800.0, 48000.0 + 312.0 }, // wraps by what ran past the end
        { 48000.0, 96000.0, 47000.0, 47512.0 },         // not at the end yet
        { 48000.0, 48900.0, 48600.0, 49112.0 },         // under 1000 samples: ignored
        { 48000.0, 96000.0, 97000.0, 97512.0 },         // already past the loop: it plays on
    };
    for (const auto& c : cases)
    {
        svtest::SongHost s (48000.0, 512, 3.0, "studio-loop", 1);
        svtest::transportOf (s.p).songLoopStart = c.loopStart;
        svtest::transportOf (s.p).songLoopEnd = c.loopEnd;
        svtest::transportOf (s.p).songLoopOn = true;
        svtest::transportOf (s.p).playFrom = c.from;
        svtest::transportOf (s.p).songPlaying = true;
        s.play (1, 512);
        EXPECT_DOUBLE_EQ (svtest::transportOf (s.p).playFrom.load(), c.expected) << c.loopStart << " " << c.loopEnd << " " << c.from;
        EXPECT_TRUE (svtest::transportOf (s.p).songPlaying.load());
    }

    // The loop is checked before the song's end: a loop to the end never stops the song.
    svtest::SongHost s (48000.0, 512, 1.0, "studio-loop-end", 1);
    svtest::transportOf (s.p).songLoopStart = 0.0;
    svtest::transportOf (s.p).songLoopEnd = (double) svtest::transportOf (s.p).songLength.load();
    svtest::transportOf (s.p).songLoopOn = true;
    svtest::transportOf (s.p).songPlaying = true;
    s.play (200, 512);
    EXPECT_TRUE (svtest::transportOf (s.p).songPlaying.load());
}

TEST (Transport, TheAuditionLoopWrapsItsBeats)
{
    struct Case
    {
        double from, expected;
    };
    // 120 BPM: a beat is 24000 samples; the loop covers beats 1 to 3, samples 24000 to 72000.
    const Case cases[] = {
        { 70000.0, 70512.0 },
        { 71600.0, 24112.0 }, // past the end by 112
        { 0.0, 24000.0 },     // before the loop: its start
        { 400000.0, 24000.0 + std::fmod (400512.0 - 24000.0, 48000.0) },
    };
    for (const auto& c : cases)
    {
        svtest::SongHost s (48000.0, 512, 1.0, "audition-loop", 3);
        svtest::transportOf (s.p).songBpm = 120.0;
        svtest::transportOf (s.p).loopStart = 1.0;
        svtest::transportOf (s.p).loopLength = 2.0;
        svtest::transportOf (s.p).loopTrack = 2;
        svtest::transportOf (s.p).songLoopOn = true; // the audition loop holds over the studio's
        svtest::transportOf (s.p).songLoopStart = 0.0;
        svtest::transportOf (s.p).songLoopEnd = 30000.0;
        svtest::transportOf (s.p).playFrom = c.from;
        svtest::transportOf (s.p).songPlaying = true;
        s.play (1, 512);
        EXPECT_DOUBLE_EQ (svtest::transportOf (s.p).playFrom.load(), c.expected) << c.from;
        EXPECT_TRUE (svtest::transportOf (s.p).songPlaying.load()) << "no song end while it loops";
    }
}

// The loop's pads play through the audition track's mix, in the stem player or, when the pad
// buffers are too short, straight into the output at that track's gain; either way the pads' own
// stage stays out of that block.
TEST (Transport, TheAuditionLoopSoundsThroughItsTracksMixOnly)
{
    struct Case
    {
        bool buffered, muted;
    };
    for (const auto c : { Case{ true, false }, Case{ true, true }, Case{ false, false }, Case{ false, true } })
    {
        svtest::SongHost s (48000.0, 512, 4.0, "audition-sound", 3);
        auto& p = s.p;
        auto hit = std::make_shared<juce::AudioBuffer<float>> (2, 12000);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (hit->getWritePointer (ch), 0.3f, 12000);
        p.pads.drums().setSamples ({ { 36, hit } });
        p.pads.drums().setPattern ({ { 1.25, 36, 1.0f, 0.0 } }, 1.0, 2.0);
        if (!c.buffered)
            for (auto i : { 4, 5 })
                svtest::processorOf (p).blockBuffers[(size_t) i].clear();
        for (auto id : { "atmos", "nostalgia" }) // the sound page's ambience and crackle on the sends
            p.parameters.getParameter (id)->setValueNotifyingHost (0.0f);
        p.player.mixes[0].mute = true; // the other stems stay out of the way
        p.player.mixes[1].mute = true;
        p.player.mixes[2].mute = c.muted;
        svtest::transportOf (p).songBpm = 120.0;
        svtest::transportOf (p).loopStart = 1.0;
        svtest::transportOf (p).loopLength = 2.0;
        p.player.liveTrack = 2;
        svtest::transportOf (p).loopTrack = 2;
        svtest::transportOf (p).playFrom = 24000.0;
        svtest::transportOf (p).songPlaying = true;
        const float peak = s.play (40, 512);
        if (c.muted)
            EXPECT_EQ (peak, 0.0f) << "buffered " << c.buffered;
        else
            EXPECT_GT (peak, 0.1f) << "buffered " << c.buffered;
        EXPECT_EQ (p.player.liveLeft, nullptr) << "the pointers last one block";

        // Stopping the song ends the loop.
        svtest::transportOf (p).songPlaying = false;
        s.play (1, 512);
        EXPECT_EQ (svtest::transportOf (p).loopTrack.load(), -1);
        EXPECT_EQ (p.player.liveTrack.load(), -1);
    }
}
} // namespace
