// The stem player's offline half: the mix, a section or one printed track rendered outside the
// audio callback by a temporary player, with the same mixing as live playback.

#include "audio/studio/StudioPlayer.h"

#include "base/SafeFile.h"

#include <algorithm>
#include <cmath>

namespace sv
{
namespace
{
    constexpr int offlineBlock = 1024;
    constexpr int offlineTimeoutMs = 5000;
    constexpr std::int64_t bounceTail = 144000; // 3 s at 48 kHz
    constexpr std::int64_t printTail = 288000;  // 6 s at 48 kHz
    constexpr float loudFloor = 0.0001f;        // -80 dB

    // The controls are atomics, so they are loaded one by one and the copy is not one joint
    // snapshot of the mix. A control added to Mix has to be added here too, and in printTrack,
    // which keeps its own list.
    void copyMixForBounce (StudioPlayer::Mix& to, const StudioPlayer::Mix& from) noexcept
    {
        to.gain = from.gain.load();
        to.pan = from.pan.load();
        to.tone = from.tone.load();
        to.mute = from.mute.load();
        to.solo = from.solo.load();
        to.mixClass = from.mixClass.load();
        to.space = from.space.load();
        to.echo = from.echo.load();
        to.warmth = from.warmth.load();
        to.nostalgia = from.nostalgia.load();
        to.chorus = from.chorus.load();
        to.fxBypass = from.fxBypass.load();
        to.isVocal = from.isVocal.load();
    }
} // namespace

// Takes over what the live player holds besides files and mixes: kick beats, chain settings, feel,
// auto mix and bar masks. Set sourceSlot before the call, because the chain settings and the masks
// are both picked by it.
void StudioPlayer::copyPump (const StudioPlayer& source)
{
    SongState state;
    {
        const juce::SpinLock::ScopedLockType hold (source.lock);
        state.kickBeats = source.kickBeats;
        state.kickBpm = source.kickBpm;
    }
    // Sorted on the local copy, between the two locks, so neither player waits for the sort.
    std::sort (state.kickBeats.begin(), state.kickBeats.end());
    {
        const juce::SpinLock::ScopedLockType hold (lock);
        // The swap only exchanges the vectors' storage. The old beats end up in state and are
        // freed when the function returns, after the lock is released.
        std::swap (kickBeats, state.kickBeats);
        kickBpm = state.kickBpm;
    }

    pump = source.pump.load();

    std::array<sv::chain::Params, numSlots> params;
    {
        const juce::SpinLock::ScopedLockType hold (source.paramsLock);
        params = source.pendingParams;
    }
    // A printed track sits alone in slot 0, whatever its slot in the live player. With sourceSlot
    // 3, params[3] moves to params[0] and the other slots get defaults. It is copied out first
    // because fill overwrites the whole array, and a slot past the end gets defaults as well.
    if (sourceSlot >= 0)
    {
        const auto first = sourceSlot < numSlots ? params[(size_t) sourceSlot] : sv::chain::Params{};
        params.fill (sv::chain::Params{});
        params[0] = first;
    }
    setAllChainParams (params);

    feelBright = source.feelBright.load();
    feelSparse = source.feelSparse.load();
    feelPunch = source.feelPunch.load();
    autoMix = source.autoMix.load();

    std::vector<std::vector<std::uint8_t>> masks;
    double maskBpm = 120.0;
    bool lead = false;
    {
        const juce::SpinLock::ScopedLockType hold (source.lock);
        // The masks follow the same rule: a print gets a list of one, empty when the source has no
        // mask for that slot, while a full mix takes the whole list.
        if (sourceSlot >= 0)
            masks.push_back ((size_t) sourceSlot < source.barMasks.size() ? source.barMasks[(size_t) sourceSlot]
                                                                          : std::vector<std::uint8_t>{});
        else
            masks = source.barMasks;
        maskBpm = source.barMaskBpm;
        lead = source.leadVocal;
    }
    {
        const juce::SpinLock::ScopedLockType hold (lock);
        std::swap (barMasks, masks);
        barMaskBpm = maskBpm;
        leadVocal = lead;
    }
}

// A count of zero or more is cut at the song's end and gets no tail; a negative count renders the
// whole length plus the tail. With 480000 frames, start 432000 and count 96000 give 48000 frames,
// while start 0 and count -1 give 624000. The result is an empty buffer when nothing loaded, start
// is negative, no frames remain or the total exceeds an int.
juce::AudioBuffer<float> StudioPlayer::bounce (const juce::Array<juce::File>& stems, const std::array<Mix, numSlots>& mixes,
                                               double tempoBpm, const StudioPlayer* live, std::int64_t start, std::int64_t count)
{
    juce::ScopedNoDenormals noDenormals;

    StudioPlayer player;
    player.load (stems, offlineTimeoutMs);
    if (live != nullptr)
        player.copyPump (*live);

    const auto length = player.getLengthFrames();
    if (length <= 0 || start < 0)
        return {};

    for (size_t i = 0; i < (size_t) numSlots; ++i)
        copyMixForBounce (player.mixes[i], mixes[i]);
    player.prepare (offlineBlock, stemRate);

    const std::int64_t total = count >= 0 ? std::min (length - start, count) : length + bounceTail;
    if (total <= 0 || total > (std::int64_t) std::numeric_limits<int>::max())
        return {};

    juce::AudioBuffer<float> result (2, (int) total);
    // A new AudioBuffer holds undefined samples, so it is zeroed before render gets its pointers.
    result.clear();
    for (std::int64_t offset = 0; offset < total; offset += offlineBlock)
    {
        // The last block takes what is left: 2500 frames run as 1024, 1024 and 452, so no call
        // exceeds the size given to prepare.
        const auto n = (int) std::min<std::int64_t> (offlineBlock, total - offset);
        player.render (result.getWritePointer (0, (int) offset), result.getWritePointer (1, (int) offset), n, (double) (start + offset),
                       1.0, stemRate, nullptr, nullptr, nullptr, nullptr, tempoBpm);
    }
    return result;
}

// Here track is the slot in the live player, while the stem itself plays from slot 0. Every false
// return before the last line leaves out untouched.
bool StudioPlayer::printTrack (const juce::File& stem, const Mix& mix, double tempoBpm, const juce::File& out, const StudioPlayer* live,
                               int track)
{
    juce::ScopedNoDenormals noDenormals;

    StudioPlayer player;
    player.load (juce::Array<juce::File>{ stem }, offlineTimeoutMs);
    player.sourceSlot = track;
    if (live != nullptr)
        player.copyPump (*live);

    const auto length = player.getLengthFrames();
    if (length <= 0 || length + printTail > (std::int64_t) std::numeric_limits<int>::max())
        return false;

    // Mute and solo are left out, so a track muted in the live mix is not muted in its print on
    // that account.
    auto& slot = player.mixes[0];
    slot.gain = mix.gain.load();
    slot.pan = mix.pan.load();
    slot.tone = mix.tone.load();
    slot.space = mix.space.load();
    slot.echo = mix.echo.load();
    slot.warmth = mix.warmth.load();
    slot.nostalgia = mix.nostalgia.load();
    slot.chorus = mix.chorus.load();
    slot.mixClass = mix.mixClass.load();
    slot.fxBypass = mix.fxBypass.load();
    slot.isVocal = mix.isVocal.load();
    player.prepare (offlineBlock, stemRate);

    const std::int64_t total = length + printTail;
    juce::AudioBuffer<float> rendered (2, (int) total);
    rendered.clear();
    std::int64_t lastLoud = 0;
    for (std::int64_t offset = 0; offset < total; offset += offlineBlock)
    {
        const auto n = (int) std::min<std::int64_t> (offlineBlock, total - offset);
        player.render (rendered.getWritePointer (0, (int) offset), rendered.getWritePointer (1, (int) offset), n, (double) offset, 1.0,
                       stemRate, nullptr, nullptr, nullptr, nullptr, tempoBpm);
        // The tail is cut after its last sample above -80 dB, so a dry stem prints at its own length.
        for (int j = n; --j >= 0;)
        {
            // Scanning back from the block's end makes the first hit the block's last loud frame.
            // Later blocks overwrite lastLoud, which counts frames and so is one past the index.
            const auto frame = (int) offset + j;
            if (std::abs (rendered.getSample (0, frame)) > loudFloor || std::abs (rendered.getSample (1, frame)) > loudFloor)
            {
                lastLoud = frame + 1;
                break;
            }
        }
    }
    // The print is never shorter than the stem. With 480000 frames and the last loud one at index
    // 500000, 500001 are written; with a silent tail, 480000.
    const auto frames = (int) std::max (length, std::min (total, lastLoud));

    // The file is written in memory first and replaces out only when complete.
    juce::MemoryBlock data;
    {
        // The writer owns the stream, and both end with this scope. That completes the WAV header
        // and flushes the bytes into data, so data must not be read before the closing brace.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (data, false), stemRate, 2, 24, {}, 0));
        if (writer == nullptr || !writer->writeFromAudioSampleBuffer (rendered, 0, frames))
            return false;
    }
    return sv::replaceFileAtomically (out, data.getData(), data.getSize());
}
} // namespace sv
