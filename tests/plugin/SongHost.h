#pragma once

// A processor on the headless host playing numbered stems as its song (100 BPM), for the tests of
// the callback's song playback and transport.

#include "PluginTestEnvironment.h"
#include "StemFiles.h"
#include "plugin/ProcessorPeers.h"

#include <algorithm>

namespace svtest
{
struct SongHost
{
    sv::plugin::HeadlessHost host;
    SkyvendaleProcessor& p = host.processor();

    SongHost (double rate, int block, double stemSeconds, const char* folder, int tracks = 2)
    {
        host.prepare (rate, block);
        p.player.load (writeStems (pluginTestFolder().getChildFile (folder), tracks, stemSeconds), 5000);
        svtest::transportOf (p).songLength = p.player.getLengthFrames();
        svtest::transportOf (p).songBpm = 100.0;
    }

    /** The fake play head reports playing at bpm from the quarter-note position quarters. */
    void hostPlays (double bpm, double quarters)
    {
        host.playHead.playing = true;
        host.playHead.bpm = bpm;
        host.playHead.ppq = quarters;
    }

    /** Runs blocks of n samples, each finite; returns the loudest sample. */
    float play (int blocks, int n)
    {
        float peak = 0.0f;
        for (int i = 0; i < blocks; ++i)
        {
            const auto r = host.process (n);
            EXPECT_TRUE (r.finite);
            peak = std::max ({ peak, r.peakLeft, r.peakRight });
        }
        return peak;
    }
};
} // namespace svtest
