// The audio callback's song side: what the host reports, whether the song plays this block, the
// stems with their effect sends, the master chain and output stage, the new song position, and the
// transport the grains synth follows.

#include "plugin/ProcessorBlockParts.h"

#include <algorithm>
#include <cmath>

using namespace sv::plugin::block;

namespace
{
constexpr double stemRate = sv::StudioPlayer::stemRate;
constexpr double keysQuietSeconds = 4.0;
} // namespace

sv::TransportInfo SkyvendaleProcessor::readHost (int n) noexcept
{
    sv::TransportInfo transport;
    transport.playing = true;
    if (auto* head = getPlayHead())
        if (auto position = head->getPosition())
        {
            if (auto bpm = position->getBpm(); bpm && *bpm > 0.0)
            {
                transport.bpm = *bpm;
            }
            if (position->getIsPlaying())
                if (auto ppq = position->getPpqPosition())
                {
                    transport.hasPosition = true;
                    transport.ppq = *ppq;
                }
        }
    songTransport.hostReported (transport.bpm, transport.hasPosition);

    const bool chordMode = own (9) > 0.5f; // "keymode"
    if (!transport.hasPosition)
        transport.playing = own (1) > 0.5f || (chordMode && pads.heldKeys().any()); // "play"

    if (!chordMode)
    {
        // Playing the keyboard silences the engine's own playing until a while after the last key.
        if (pads.keysPlayedWithin (n, keysQuietSeconds * preparedRate()))
            transport.playing = false;
    }

    if (songTransport.endAuditionLoopWhenStopped())
        player.liveTrack = -1;
    return transport;
}

SkyvendaleProcessor::Playback SkyvendaleProcessor::decidePlayback (sv::TransportInfo& transport) noexcept
{
    const auto playback = songTransport.decide (transport.hasPosition, own (6) > 0.5f); // "songplay"
    if (playback != Playback::none)
    {
        takes.songRolls();
        transport.playing = false;
    }
    else
    {
        takes.songStopped();
    }

    if (!pads.soundPageShown())
        transport.playing = false;
    return playback;
}

bool SkyvendaleProcessor::playSong (float* left, float* right, int n, Playback playback, const sv::TransportInfo& transport) noexcept
{
    const auto window = songTransport.window (playback, transport, n, preparedRate());
    if (!window.plays)
    {
        // A song without a tempo has no beat to play on: this block is silent and the position stays.
        std::fill_n (left, n, 0.0f);
        std::fill_n (right, n, 0.0f);
        takes.dropBlockEvents(); // notes without a beat are dropped
        return false;
    }

    const double bpm = songTransport.tempo();
    const double rate = preparedRate();
    const double start = window.start, speed = window.speed;
    const double end = start + n * speed;
    const double beatsPerSample = bpm / 60.0 / stemRate;

    player.classGain[1] = own (22) / 0.75f; // "pad", "drops" and "bass", 1 at their defaults
    player.classGain[2] = own (23) / 0.7f;
    player.classGain[3] = own (24) / 0.45f;

    // Library tracks play through the sound page's colouring. Without one the sends stay off, or that
    // chain's own hiss and crackle would lie under a song its mix-down has none of.
    bool sends = std::any_of (player.mixes.begin(), player.mixes.end(), [] (const auto& m) { return m.fromLibrary.load(); });
    for (int i = 0; i < 4; ++i)
        sends = sends && (int) blockBuffers[(size_t) i].size() >= n;
    float* send[4] = { nullptr, nullptr, nullptr, nullptr };
    if (sends)
        for (int i = 0; i < 4; ++i)
        {
            send[i] = blockBuffers[(size_t) i].data();
            std::fill_n (send[i], n, 0.0f);
        }

    // The track editor's audition loop plays with the built-in transport only.
    const int loop = playback == Playback::builtIn ? songTransport.auditionLoopTrack() : -1;
    const double fromBeat = beatsPerSample * start, toBeat = beatsPerSample * end;
    const bool loopInPlayer = loop >= 0 && startAuditionLoop (n, fromBeat, toBeat);

    takes.stampEvents (start, speed, beatsPerSample);
    takes.writeAudioTake (start, n, getTotalNumInputChannels() > 0);

    player.nonRealtime.store (isNonRealtime(), std::memory_order_relaxed); // a bounce waits for its stems
    player.render (left, right, n, start, speed, rate, send[0], send[1], send[2], send[3], window.tempo);
    if (sends)
    {
        previewFx.process (send[0], send[1], send[2], send[3], n, soundPageFx (window.tempo));
        for (int i = 0; i < n; ++i)
        {
            left[i] += send[0][i];
            right[i] += send[1][i];
        }
    }
    player.liveLeft = nullptr;
    player.liveRight = nullptr;

    previews.addSongPreview (left, right, n, start, speed);
    previews.addGuideMelody (left, right, n, start, speed, preparedRate());
    if (loop >= 0 && !loopInPlayer)
        playAuditionLoop (left, right, n, loop, fromBeat, toBeat);

    mastering.process (left, right, n, bpm);

    songTransport.blockPlayed (start, speed, end);
    if (playback == Playback::builtIn)
        songTransport.moveOn (start, end, loop >= 0); // the host is asked again next block
    return loop >= 0;
}

sv::grains::Transport SkyvendaleProcessor::grainsTransport (Playback playback, const sv::TransportInfo& transport) const noexcept
{
    const double song = songTransport.tempo();
    if (playback == Playback::builtIn)
    {
        const double tempo = song > 0.0 ? song : 120.0;
        return { true, songTransport.nextPosition() / stemRate * tempo / 60.0, tempo };
    }
    if (transport.hasPosition)
        return { true, transport.ppq, transport.bpm > 0.0 ? transport.bpm : 120.0 };
    return { false, 0.0, transport.bpm > 0.0 ? transport.bpm : song > 0.0 ? song : 120.0 };
}
