// The audio callback's song side: what the host reports, whether the song plays this block, the
// stems with their effect sends, the master chain and output stage, the new song position, and the
// transport the grains synth follows.

#include "plugin/ProcessorBlockParts.h"

#include "song/render/ChainParams.h"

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
                hostBpm = *bpm;
            }
            if (position->getIsPlaying())
                if (auto ppq = position->getPpqPosition())
                {
                    transport.hasPosition = true;
                    transport.ppq = *ppq;
                }
        }
    hostPlaying = transport.hasPosition;

    const bool chordMode = own (9) > 0.5f; // "keymode"
    if (!transport.hasPosition)
        transport.playing = own (1) > 0.5f || (chordMode && heldKeys.any()); // "play"

    if (!chordMode)
    {
        // Playing the keyboard silences the engine's own playing until a while after the last key.
        if (heldKeys.any() || !liveNotes.empty())
            keysIdle = 0;
        else
            keysIdle = std::min (keysIdle + n, keysIdleCap);
        if ((double) keysIdle < keysQuietSeconds * preparedRate())
            transport.playing = false;
    }

    if (loopTrack.load() >= 0 && !songPlaying.load())
    {
        loopTrack = -1;
        player.liveTrack = -1;
    }
    return transport;
}

SkyvendaleProcessor::Playback SkyvendaleProcessor::decidePlayback (sv::TransportInfo& transport) noexcept
{
    auto playback = Playback::none;
    if (songLength.load() > 0 && songPlaying.load())
    {
        playback = Playback::builtIn;
        hasHostPpq = false;
        ppqOffset = 0.0;
        lastHostPpq = -1.0;
        songRolling = true;
        midiTakeRunning = true;
        transport.playing = false;
    }
    // Following the host's transport ("songplay") is decided here too once it is built.
    else
    {
        hasHostPpq = false;
        ppqOffset = 0.0;
        lastHostPpq = -1.0;
        songRolling = false;
        if (recording.exchange (false))
            recordKeep = true;
        blockEventCount = 0; // notes gathered for a take are dropped
        if (midiTakeOn.load() && midiTakeRunning.load())
            midiTakeEnded = true;
        midiTakeRunning = false;
    }

    if (!soundPageShown.load())
        transport.playing = false;
    return playback;
}

void SkyvendaleProcessor::playSong (float* left, float* right, int n, Playback playback) noexcept
{
    const double bpm = songBpm.load();
    const double rate = preparedRate();
    if (playback != Playback::builtIn || !(bpm > 0.0) || !(rate > 0.0))
    {
        // A song without a tempo has no beat to play on: this block is silent and the position stays.
        std::fill_n (left, n, 0.0f);
        std::fill_n (right, n, 0.0f);
        blockEventCount = 0; // notes without a beat are dropped
        return;
    }

    const double start = playFrom.load();
    const double speed = stemRate / rate;
    const double end = start + n * speed;

    player.classGain[1] = own (22) / 0.75f; // "pad", "drops" and "bass", 1 at their defaults
    player.classGain[2] = own (23) / 0.7f;
    player.classGain[3] = own (24) / 0.45f;

    bool sends = true;
    for (int i = 0; i < 4; ++i)
        sends = sends && (int) blockBuffers[(size_t) i].size() >= n;
    float* send[4] = { nullptr, nullptr, nullptr, nullptr };
    if (sends)
        for (int i = 0; i < 4; ++i)
        {
            send[i] = blockBuffers[(size_t) i].data();
            std::fill_n (send[i], n, 0.0f);
        }

    // The audition loop joins here.

    stampTakeEvents (start, speed, bpm / 60.0 / stemRate);
    writeAudioTake (start, n);

    player.render (left, right, n, start, speed, rate, send[0], send[1], send[2], send[3], bpm);
    if (sends)
    {
        previewFx.process (send[0], send[1], send[2], send[3], n, soundPageFx (bpm));
        for (int i = 0; i < n; ++i)
        {
            left[i] += send[0][i];
            right[i] += send[1][i];
        }
    }
    player.liveLeft = nullptr;
    player.liveRight = nullptr;

    // The song-synced previews and the guide melody join here.

    runMasterStage (left, right, n, bpm);

    playPosition = end;
    if (end >= (double) songLength.load())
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

void SkyvendaleProcessor::runMasterStage (float* left, float* right, int n, double tempo) noexcept
{
    {
        const juce::SpinLock::ScopedTryLockType hold (masterChainLock);
        if (hold.isLocked() && masterChainChanges != masterAudioChanges)
        {
            masterAudioChain = sv::song::paramsFrom (masterChain);
            masterAudioChanges = masterChainChanges;
        }
    }
    if (!masterChainOff.load() && masterAudioChain.on)
    {
        masterProcessor.processChain (left, right, n, masterAudioChain, tempo > 0.0 ? tempo : 120.0);
        if (n > 0 && masterAudioChain.limitOn && masterProcessor.isPrepared())
            masterProcessor.limit (left, right, n, masterAudioChain);
        else
            masterProcessor.limitMeter = 0.0f;
    }

    const float g = gainOf (masterMix.gain.load());
    const float p = masterMix.pan.load();
    if (!(std::abs (g - 1.0f) < 0.0001f && std::abs (p) < 0.001f))
    {
        const float gl = g * (p > 0.0f ? 1.0f - p : 1.0f), gr = g * (p < 0.0f ? 1.0f + p : 1.0f);
        for (int i = 0; i < n; ++i)
        {
            left[i] *= gl;
            right[i] *= gr;
        }
    }

    // A preset whose stage was never prepared falls back to the output limiter.
    const int preset = masterPreset.load();
    if (preset >= 0 && preset < masterStagesReady && masterOn.load())
    {
        auto& stage = masters[(size_t) preset];
        stage.threshold = masterThresholdDb.load();
        stage.process (left, right, n, masterGainDb.load());
    }
    else
    {
        limiter.process (left, right, n, limiterGainDb.load());
    }
}

sv::grains::Transport SkyvendaleProcessor::grainsTransport (Playback playback, const sv::TransportInfo& transport) const noexcept
{
    const double song = songBpm.load();
    if (playback == Playback::builtIn)
    {
        const double tempo = song > 0.0 ? song : 120.0;
        return { true, playFrom.load() / stemRate * tempo / 60.0, tempo };
    }
    if (transport.hasPosition)
        return { true, transport.ppq, transport.bpm > 0.0 ? transport.bpm : 120.0 };
    return { false, 0.0, transport.bpm > 0.0 ? transport.bpm : song > 0.0 ? song : 120.0 };
}
