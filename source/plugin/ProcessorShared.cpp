// Small operations the audio callback and the pages share: pad hits for the pad editors, a track's
// note from the note grid, switching the sampler off, and whether an effect is active.

#include "plugin/SkyvendaleProcessor.h"

#include "song/model/ChainKnobs.h"

#include <cmath>

void SkyvendaleProcessor::notePadHit (int pad, float velocity, int sampleOffset)
{
    const double tempo = songBpm.load();
    const double rate = preparedRate() > 0.0 ? preparedRate() : 48000.0;
    const double beat = playPosition.load() / sv::StudioPlayer::stemRate * tempo / 60.0 + sampleOffset / rate * tempo / 60.0;
    const bool playing = songRolling.load();

    // Also entered on the audio thread: the pad editors hold it only to swap the list out, and the
    // list never grows past what prepareToPlay reserved.
    const juce::SpinLock::ScopedLockType hold (padHitLock);
    if ((int) padHits.size() >= maxPadHits)
        return;
    padHits.push_back ({ pad, velocity, beat, playing });
}

std::vector<SkyvendaleProcessor::PadHit> SkyvendaleProcessor::takePadHits()
{
    std::vector<PadHit> taken;
    taken.reserve ((size_t) maxPadHits);
    {
        const juce::SpinLock::ScopedLockType hold (padHitLock);
        std::swap (taken, padHits);
    }
    return taken;
}

void SkyvendaleProcessor::trackNote (int track, int note, float velocity, double seconds)
{
    if (!liveTrackLoaded.load() || liveTrack.load() != track)
    {
        drumPads.audition (note, velocity, seconds);
        return;
    }
    trackGrains.queueNote (note, velocity, true);
    if (seconds > 0.0)
    {
        std::weak_ptr<bool> life = alive;
        auto* synth = &trackGrains;
        juce::Timer::callAfterDelay ((int) std::trunc (seconds * 1000.0),
                                     [life, synth, note]
                                     {
                                         if (life.lock() != nullptr)
                                             synth->queueNote (note, 0.0f, false);
                                     });
    }
}

void SkyvendaleProcessor::samplerOff()
{
    samplerOn = false;
    sampler.releaseAll();
    const juce::SpinLock::ScopedLockType hold (samplerLock);
    samplerName.clear();
    samplerInfo.clear();
    samplerFiles.clear();
}

namespace sv::fx
{
namespace
{
    constexpr int masterTrack = 1000;

    // A mix effect's amount on a track's or the master's mix row; nullptr for any other id.
    const std::atomic<float>* mixAmount (const sv::StudioPlayer::Mix& mix, const juce::String& id)
    {
        if (id == "warmth")
            return &mix.warmth;
        if (id == "tape")
            return &mix.nostalgia;
        if (id == "chorus")
            return &mix.chorus;
        if (id == "filter")
            return &mix.tone;
        if (id == "room")
            return &mix.space;
        if (id == "echo")
            return &mix.echo;
        return nullptr;
    }
} // namespace

bool isOn (SkyvendaleProcessor& processor, int track, const juce::String& id)
{
    const bool master = track == masterTrack;
    if (!master && (track < 0 || track >= sv::StudioPlayer::numSlots))
        return false;

    sv::song::VocalChain chain;
    if (master)
    {
        const juce::SpinLock::ScopedLockType hold (processor.masterChainLock);
        chain = processor.masterChain;
    }
    else if (const auto& copy = processor.trackChains[(size_t) track])
    {
        chain = *copy;
    }
    else
    {
        chain = processor.song.vocalChainOf (track);
    }

    if (const bool* module = sv::song::chainFlag (chain, id))
        return chain.on && *module;

    const auto& mix = master ? processor.masterMix : processor.player.mixes[(size_t) track];
    const auto* amount = mixAmount (mix, id);
    return amount != nullptr && std::abs (amount->load()) > 0.001f;
}
} // namespace sv::fx
