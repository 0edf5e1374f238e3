// The song's transport: the play button's start and stop, the loops, and the audio callback's window
// on the song (the built-in position, or the host's with FL Studio's pattern loops bridged) and its
// next built-in position. The audio side's steps allocate nothing and never wait.

#include "plugin/SongTransport.h"

#include "audio/studio/StudioPlayer.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double stemRate = sv::StudioPlayer::stemRate;
constexpr double bridgeSlack = 0.25;          // quarter notes the host may drift before a jump counts
constexpr double longestBridgedJump = 32.5;   // quarter notes: a pattern loop of up to eight bars
constexpr double shortestStudioLoop = 1000.0; // samples: a shorter loop region is ignored
} // namespace

namespace sv::plugin
{
void SongTransport::togglePlay() noexcept
{
    if (songLength.load() <= 0)
        return;
    if (songPlaying.load())
    {
        // stop, and the play head goes back to where it started
        songPlaying.exchange (false);
        const double back = returnPos.load();
        playFromPos.exchange (back);
        playPositionPos.exchange (back);
        return;
    }
    double from = returnPos.load();
    const double start = songLoopStart.load(), end = songLoopEnd.load();
    if (songLoopOn.load() && end > start && (from < start || from >= end))
        from = start;
    // the audio thread sees the positions before the flag
    playFromPos.exchange (from);
    playPositionPos.exchange (from);
    songPlaying.exchange (true);
}

void SongTransport::playFrom (double from) noexcept
{
    playFromPos = from;
    songPlaying = true;
}

void SongTransport::loopSong (double start, double end) noexcept
{
    songLoopStart = start;
    songLoopEnd = end;
    songLoopOn = true;
}

void SongTransport::seekTo (double at) noexcept
{
    returnPos = at;
    playFromPos = at;
    playPositionPos = at;
}

void SongTransport::setLoopRegion (double start, double end, bool on) noexcept
{
    songLoopStart = start;
    songLoopEnd = end;
    songLoopOn = on;
}

void SongTransport::auditionLoop (int track, double start, double length) noexcept
{
    loopStart = start;
    loopLength = length;
    loopTrack = track;
}

void SongTransport::setAuditionRange (double start, double length) noexcept
{
    loopStart = start;
    loopLength = length;
}

void SongTransport::hostReported (double bpm, bool playing) noexcept
{
    if (bpm > 0.0)
        hostBpm = bpm;
    hostPlaying = playing;
}

bool SongTransport::endAuditionLoopWhenStopped() noexcept
{
    if (loopTrack.load() < 0 || songPlaying.load())
        return false;
    loopTrack = -1;
    return true;
}

SongTransport::Playback SongTransport::decide (bool hostHasPosition, bool songPlay) noexcept
{
    if (songLength.load() > 0 && songPlaying.load())
    {
        resetHostBridge();
        songRolling = true;
        return Playback::builtIn;
    }
    if (songLength.load() > 0 && hostHasPosition && songPlay)
    {
        songRolling = true;
        return Playback::host;
    }
    resetHostBridge();
    songRolling = false;
    return Playback::none;
}

SongTransport::Window SongTransport::window (Playback playback, const sv::TransportInfo& host, int n, double rate) noexcept
{
    Window window;
    const double bpm = songBpm.load();
    // A song without a tempo has no beat to play on, with the host or without.
    if (playback == Playback::none || !(bpm > 0.0) || !(rate > 0.0))
    {
        resetHostBridge();
        return window;
    }

    if (playback == Playback::builtIn)
    {
        window.start = playFromPos.load();
        window.speed = stemRate / rate;
        window.tempo = bpm;
    }
    else
    {
        const double hostTempo = host.bpm > 0.0 ? host.bpm : bpm;
        const double quarters = hostIsFlStudio ? bridgeHostPosition (host.ppq, hostTempo, n, rate) : host.ppq;
        window.start = std::max (quarters, 0.0) * 60.0 / bpm * stemRate;
        window.speed = stemRate / rate * (hostTempo / bpm); // the stems run at the host's tempo
        window.tempo = hostTempo;
    }
    window.plays = true;
    return window;
}

double SongTransport::bridgeHostPosition (double quarters, double tempo, int n, double rate) noexcept
{
    // FL Studio's pattern loop jumps the position back; the song goes on across it. A longer jump
    // back, or any jump forward, is the user moving the playhead: it is followed.
    const double expected = lastHostPpq + hostPpqStep;
    const bool known = hasHostPpq && lastHostPpq >= 0.0;
    if (known && expected - bridgeSlack > quarters && expected - quarters <= longestBridgedJump)
        ppqOffset += expected - quarters;
    else if (known && std::abs (quarters - expected) > bridgeSlack)
        ppqOffset = 0.0;
    lastHostPpq = quarters;
    hasHostPpq = true;
    hostPpqStep = tempo * (n / rate) / 60.0;
    return quarters + ppqOffset;
}

void SongTransport::resetHostBridge() noexcept
{
    hasHostPpq = false;
    ppqOffset = 0.0;
    lastHostPpq = -1.0;
}

void SongTransport::blockPlayed (double start, double speed, double end) noexcept
{
    songBlockStart = start;
    songBlockSpeed = speed;
    playPositionPos = end;
}

void SongTransport::moveOn (double start, double end, bool auditionLoopPlays) noexcept
{
    const double bpm = songBpm.load();
    if (auditionLoopPlays)
    {
        const double samplesPerBeat = 60.0 / bpm * stemRate, from = loopStart.load();
        const double a = from * samplesPerBeat, b = (from + loopLength.load()) * samplesPerBeat;
        playFromPos = end >= b || end < a ? a + std::fmod (std::max (end - a, 0.0), std::max (b - a, 1.0)) : end;
        return;
    }

    const double loopFrom = songLoopStart.load(), loopTo = songLoopEnd.load();
    if (songLoopOn.load() && loopTo > loopFrom + shortestStudioLoop && loopTo > start && end >= loopTo)
    {
        playFromPos = loopFrom + std::fmod (end - loopTo, loopTo - loopFrom);
    }
    else if (end >= (double) songLength.load())
    {
        songPlaying = false;
        const double back = returnPos.load();
        playFromPos = back;
        playPositionPos = back;
    }
    else
    {
        playFromPos = end;
    }
}
} // namespace sv::plugin
