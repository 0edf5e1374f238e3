// The song stage's transport: where the block reads the song (the built-in position, or the host's
// with FL Studio's pattern loops bridged), the audition loop, the take steps (the armed MIDI track's
// notes stamped with their beat, the microphone written into the audio take) and the next
// built-in position with the loops. Audio thread; nothing here allocates or waits.

#include "plugin/ProcessorBlockParts.h"

#include <algorithm>
#include <cmath>

using namespace sv::plugin::block;

namespace
{
constexpr double stemRate = sv::StudioPlayer::stemRate;
constexpr double bridgeSlack = 0.25;          // quarter notes the host may drift before a jump counts
constexpr double longestBridgedJump = 32.5;   // quarter notes: a pattern loop of up to eight bars
constexpr double shortestStudioLoop = 1000.0; // samples: a shorter loop region is ignored
} // namespace

SkyvendaleProcessor::SongWindow SkyvendaleProcessor::songWindow (Playback playback, const sv::TransportInfo& transport, int n) noexcept
{
    SongWindow window;
    const double bpm = songBpm.load();
    const double rate = preparedRate();
    // A song without a tempo has no beat to play on, with the host or without.
    if (playback == Playback::none || !(bpm > 0.0) || !(rate > 0.0))
    {
        resetHostBridge();
        return window;
    }

    if (playback == Playback::builtIn)
    {
        window.start = playFrom.load();
        window.speed = stemRate / rate;
        window.tempo = bpm;
    }
    else
    {
        const double hostTempo = transport.bpm > 0.0 ? transport.bpm : bpm;
        const double quarters = hostIsFlStudio ? bridgeHostPosition (transport.ppq, hostTempo, n, rate) : transport.ppq;
        window.start = std::max (quarters, 0.0) * 60.0 / bpm * stemRate;
        window.speed = stemRate / rate * (hostTempo / bpm); // the stems run at the host's tempo
        window.tempo = hostTempo;
    }
    window.plays = true;
    return window;
}

double SkyvendaleProcessor::bridgeHostPosition (double quarters, double tempo, int n, double rate) noexcept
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

void SkyvendaleProcessor::resetHostBridge() noexcept
{
    hasHostPpq = false;
    ppqOffset = 0.0;
    lastHostPpq = -1.0;
}

bool SkyvendaleProcessor::startAuditionLoop (int n, double fromBeat, double toBeat) noexcept
{
    auto& padLeft = blockBuffers[4];
    auto& padRight = blockBuffers[5];
    if ((int) padLeft.size() < n || (int) padRight.size() < n)
        return false;
    std::fill_n (padLeft.data(), n, 0.0f);
    std::fill_n (padRight.data(), n, 0.0f);
    drumPads.process (padLeft.data(), padRight.data(), n, preparedRate(), true, fromBeat, toBeat, 1.0f);
    // The stem player plays them in place of its audition track, through that track's mix.
    player.liveLeft = padLeft.data();
    player.liveRight = padRight.data();
    return true;
}

void SkyvendaleProcessor::playAuditionLoop (float* left, float* right, int n, int track, double fromBeat, double toBeat) noexcept
{
    const auto& mix = player.mixes[(size_t) std::clamp (track, 0, sv::StudioPlayer::numSlots - 1)];
    const float gain = mix.mute.load() ? 0.0f : gainOf (mix.gain.load());
    drumPads.process (left, right, n, preparedRate(), true, fromBeat, toBeat, gain);
}

void SkyvendaleProcessor::moveBuiltInPosition (double start, double end, bool auditionLoop) noexcept
{
    const double bpm = songBpm.load();
    if (auditionLoop)
    {
        const double samplesPerBeat = 60.0 / bpm * stemRate, from = loopStart.load();
        const double a = from * samplesPerBeat, b = (from + loopLength.load()) * samplesPerBeat;
        playFrom = end >= b || end < a ? a + std::fmod (std::max (end - a, 0.0), std::max (b - a, 1.0)) : end;
        return;
    }

    const double loopFrom = songLoopStart.load(), loopTo = songLoopEnd.load();
    if (songLoopOn.load() && loopTo > loopFrom + shortestStudioLoop && loopTo > start && end >= loopTo)
    {
        playFrom = loopFrom + std::fmod (end - loopTo, loopTo - loopFrom);
    }
    else if (end >= (double) songLength.load())
    {
        songPlaying = false;
        const double back = returnPos.load();
        playFrom = back;
        playPosition = back;
    }
    else
    {
        playFrom = end;
    }
}

void SkyvendaleProcessor::stampTakeEvents (double start, double speed, double beatsPerSample) noexcept
{
    // What the ring cannot hold is lost: the message thread's drain makes room again.
    for (int i = 0; i < blockEventCount; ++i)
    {
        auto event = blockEvents[(size_t) i];
        event.time = beatsPerSample * (start + event.time * speed);
        if (!takeEventRing.push (event))
            break;
    }
    blockEventCount = 0;
}

void SkyvendaleProcessor::writeAudioTake (double start, int n) noexcept
{
    if (!midiTakeOn.load() || recordTrack.load() < 0 || getTotalNumInputChannels() <= 0 || n <= 0 || (int) recordBuffers[0].size() < n ||
        (int) recordBuffers[1].size() < n)
        return;

    if (!recording.load())
    {
        takeStart = start; // before the flag, so whoever sees the flag sees where the take began
        recording = true;
    }

    // A busy lock, or a writer whose queue is full, loses this block of the take.
    const juce::SpinLock::ScopedTryLockType hold (recordLock);
    if (hold.isLocked() && recordWriter != nullptr)
    {
        const float* channels[] = { recordBuffers[0].data(), recordBuffers[1].data() };
        recordWriter->write (channels, n);
    }
}
