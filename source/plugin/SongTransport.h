#pragma once

// The song's transport: whether the song plays on the built-in transport, where it plays from and
// where it got to, its tempo and length, the studio's loop region, the track editor's audition loop,
// what the host reported last block and the bridge over FL Studio's pattern loops. The message
// thread asks with the calls below; the audio callback moves it on with its own steps. Values cross
// as atomics; the bridge belongs to the audio thread alone.

#include "audio/engine/EngineTypes.h"

#include <atomic>
#include <cstdint>

namespace sv::plugin
{
class SongTransport
{
public:
    /** What plays the song this block. */
    enum class Playback
    {
        none,
        builtIn, // the play button and the pages' play controls
        host     // following the host's transport ("songplay")
    };

    /** Where a block reads the song. */
    struct Window
    {
        bool plays = false;
        double start = 0.0, speed = 0.0; // song samples at 48 kHz, per output sample
        double tempo = 0.0;              // the stems' tempo
    };

    /** followFlStudio: the host is FL Studio, whose pattern loops jump the position back. */
    explicit SongTransport (bool followFlStudio) : hostIsFlStudio (followFlStudio) {}

    //==============================================================================================
    // The message thread's calls (a tool standing in for the host may make them between blocks).

    /** Whether the song plays on the built-in transport. Any thread. */
    bool isPlaying() const noexcept { return songPlaying.load(); }

    /** The play button: with a song loaded, stops it (the play head back where it started) or
        starts it there (at the loop region's start when that lies outside it). Message thread. */
    void togglePlay() noexcept;

    /** Plays the song from song sample from (48 kHz). Message thread. */
    void playFrom (double from) noexcept;

    /** Stops the built-in transport where it is. Message thread. */
    void stopHere() noexcept { songPlaying = false; }

    /** Plays the song, the play head where it is. Message thread. */
    void playOn() noexcept { songPlaying = true; }

    /** Where the built-in transport plays next and where the last block ended (song samples). Any thread. */
    double nextPosition() const noexcept { return playFromPos.load(); }
    double playPosition() const noexcept { return playPositionPos.load(); }

    /** Whether the song rolled in the last block (built in or with the host). Any thread. */
    bool isRolling() const noexcept { return songRolling.load(); }

    /** The stems' tempo and length in song samples (0: no song). Any thread. */
    double tempo() const noexcept { return songBpm.load(); }
    std::int64_t length() const noexcept { return songLength.load(); }

    /** Set by the new song's hand-over (and tools that load stems themselves). Message thread. */
    void setTempo (double bpm) noexcept { songBpm = bpm; }
    void setLength (std::int64_t samples) noexcept { songLength = samples; }

    /** Loops the song between song samples start and end while it plays. Message thread. */
    void loopSong (double start, double end) noexcept;
    /** The studio's ruler: the play head goes to song sample at, playing or not, and a stop returns
        there. Message thread. */
    void seekTo (double at) noexcept;
    /** The studio's loop strip: the region and whether it loops. Message thread. */
    void setLoopRegion (double start, double end, bool on) noexcept;
    /** The loop region (song samples) and whether it loops. Any thread. */
    double loopRegionStart() const noexcept { return songLoopStart.load(); }
    double loopRegionEnd() const noexcept { return songLoopEnd.load(); }
    bool loopRegionOn() const noexcept { return songLoopOn.load(); }

    /** Plays the track editor's audition loop of track from beat start for length beats on the
        built-in transport; it ends when the song stops. Message thread. */
    void auditionLoop (int track, double start, double length) noexcept;
    int auditionLoopTrack() const noexcept { return loopTrack.load(); }
    /** Moves the audition loop's beats, its track kept. Message thread. */
    void setAuditionRange (double start, double length) noexcept;
    /** Ends the audition loop (no track). Message thread. */
    void endAuditionLoop() noexcept { loopTrack = -1; }
    double auditionStart() const noexcept { return loopStart.load(); }
    double auditionLength() const noexcept { return loopLength.load(); }

    /** The host's tempo and whether it played in the last block (0 and false: none reported). Any thread. */
    double hostTempo() const noexcept { return hostBpm.load(); }

    /** The host's tempo as a stand-in host reports it (SV_DAW_BPM, tools). Message thread. */
    void setHostTempo (double bpm) noexcept { hostBpm = bpm; }
    bool hostIsPlaying() const noexcept { return hostPlaying.load(); }

    /** Whether the FL Studio bridge runs; turns it on. Message thread. */
    bool followsFlStudio() const noexcept { return hostIsFlStudio; }
    void followFlStudio() noexcept { hostIsFlStudio = true; }

    /** Quarter notes the bridge adds to the host's position; the last song block's window. Message
        thread while no block runs (tools). */
    double bridgeOffset() const noexcept { return ppqOffset; }
    double blockStart() const noexcept { return songBlockStart.load(); }
    double blockSpeed() const noexcept { return songBlockSpeed.load(); }

    //==============================================================================================
    // The audio callback's steps. Audio thread; none allocates or waits.

    /** What the host reported: its tempo when it has one, and whether it plays. */
    void hostReported (double bpm, bool playing) noexcept;

    /** Ends the audition loop when the song does not play; true when it ended it. */
    bool endAuditionLoopWhenStopped() noexcept;

    /** Decides what plays the song this block: the built-in transport, the host when songPlay
        follows it and it has a position, or nothing; the song's rolling flag follows. */
    Playback decide (bool hostHasPosition, bool songPlay) noexcept;

    /** Where this block of n samples at rate reads the song. */
    Window window (Playback playback, const sv::TransportInfo& host, int n, double rate) noexcept;

    /** Keeps the block's window for tools and where it ended. */
    void blockPlayed (double start, double speed, double end) noexcept;

    /** The built-in transport's next position after a block from start to end: around the audition
        loop or the loop region, or back to where it started at the song's end. */
    void moveOn (double start, double end, bool auditionLoopPlays) noexcept;

    /** The audition loop's beats when it plays; -1 for the track when none does. */
    int auditionTrack() const noexcept { return loopTrack.load(); }

private:
    friend struct SongTransportTestPeer;

    double bridgeHostPosition (double quarters, double tempo, int n, double rate) noexcept;
    void resetHostBridge() noexcept;

    std::atomic<double> songBpm{ 90.0 };
    std::atomic<bool> songRolling{ false };
    std::atomic<std::int64_t> songLength{ 0 }; // the hand-over writes it, every block reads it
    std::atomic<double> returnPos{ 0.0 };
    std::atomic<double> songLoopStart{ 0.0 }, songLoopEnd{ 0.0 };
    std::atomic<bool> songLoopOn{ false };
    std::atomic<bool> songPlaying{ false };
    std::atomic<double> playFromPos{ 0.0 };
    std::atomic<double> playPositionPos{ 0.0 };
    std::atomic<double> songBlockStart{ 0.0 }, songBlockSpeed{ 0.0 }; // the last song block's window, for tools
    std::atomic<int> loopTrack{ -1 };
    std::atomic<double> loopStart{ 0.0 }, loopLength{ 0.0 };

    std::atomic<double> hostBpm{ 0.0 };
    std::atomic<bool> hostPlaying{ false };
    bool hostIsFlStudio = false;
    bool hasHostPpq = false;
    double lastHostPpq = -1.0, hostPpqStep = 0.0, ppqOffset = 0.0;
};
} // namespace sv::plugin
