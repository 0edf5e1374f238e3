// Effects switched on and off for a track or the master, and whether one is on. The chain is read
// and written only on the message thread; the audio side sees it through the stem player's or the
// master's spin-locked copy (it only tries those locks) and the mix rows' atomics.

#include "plugin/EffectChains.h"

#include "plugin/SkyvendaleProcessor.h"

#include "song/model/ChainKnobs.h"
#include "song/render/ChainParams.h"

#include <algorithm>
#include <cmath>

namespace sv::fx
{
namespace
{
    constexpr int masterTrack = 1000;
    constexpr float offBelow = 0.001f; // a mix amount at or under this counts as off

    // A mix effect's amount on a track's or the master's mix row; nullptr for any other id.
    std::atomic<float>* mixAmount (sv::StudioPlayer::Mix& mix, const juce::String& id)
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

    bool anyModuleOn (const sv::song::VocalChain& chain)
    {
        for (const bool on : chain.mods)
            if (on)
                return true;
        return chain.limitOn;
    }

    sv::song::VocalChain currentChain (SkyvendaleProcessor& processor, int track)
    {
        return track == masterTrack ? processor.mastering.chain() : processor.mastering.trackChain (track);
    }

    void applyChain (SkyvendaleProcessor& processor, int track, const sv::song::VocalChain& chain)
    {
        hearChain (processor, track, chain);
        if (track != masterTrack) // the master's chain is set once
            commitChain (processor, track, chain);
    }
} // namespace

bool isTarget (int track) noexcept
{
    return track == masterTrack || (track >= 0 && track < sv::StudioPlayer::numSlots);
}

bool switchOnInChain (sv::song::VocalChain& chain, const juce::String& id)
{
    if (sv::song::chainFlag (chain, id) == nullptr)
        return false;
    if (!chain.on)
    {
        chain.on = true;
        chain.mods.fill (false);
        chain.limitOn = false;
    }
    *sv::song::chainFlag (chain, id) = true;
    return true;
}

bool switchOffInChain (sv::song::VocalChain& chain, const juce::String& id)
{
    bool* flag = sv::song::chainFlag (chain, id);
    if (flag == nullptr)
        return false;
    *flag = false;
    if (!anyModuleOn (chain))
        chain.on = false;
    return true;
}

std::optional<float> startAmount (const juce::String& id)
{
    if (id == "tape")
        return 0.4f;
    if (id == "filter")
        return -0.3f;
    if (id == "warmth" || id == "chorus" || id == "room" || id == "echo")
        return 0.5f;
    return std::nullopt;
}

void add (SkyvendaleProcessor& processor, int track, const juce::String& id)
{
    if (!isTarget (track))
        return;
    auto chain = currentChain (processor, track);
    if (switchOnInChain (chain, id))
    {
        applyChain (processor, track, chain); // an effect already on is applied (and saved) again
        return;
    }
    if (track == masterTrack)
        return;
    const auto start = startAmount (id);
    auto* amount = mixAmount (processor.player.mixes[(size_t) track], id);
    if (start.has_value() && amount != nullptr && std::abs (amount->load()) <= offBelow)
        amount->store (*start);
}

void remove (SkyvendaleProcessor& processor, int track, const juce::String& id)
{
    if (!isTarget (track))
        return;
    auto chain = currentChain (processor, track);
    if (switchOffInChain (chain, id))
    {
        applyChain (processor, track, chain);
        return;
    }
    auto& mix = track == masterTrack ? processor.mastering.bus() : processor.player.mixes[(size_t) track];
    if (auto* amount = mixAmount (mix, id))
        amount->store (0.0f);
}

void hearChain (SkyvendaleProcessor& processor, int track, const sv::song::VocalChain& chain)
{
    if (track == masterTrack)
    {
        processor.mastering.setChain (chain);
        return;
    }
    if (track < 0 || track >= sv::StudioPlayer::numSlots)
        return;
    // Heard at once, even while the song has no such track; the slot stays until the song takes it.
    processor.mastering.holdTrackChain (track, chain);
    processor.player.setChainParams (track, sv::song::paramsFrom (chain));
    processor.player.mixes[(size_t) track].chainOn = chain.on;
}

bool commitChain (SkyvendaleProcessor& processor, int track, const sv::song::VocalChain& chain)
{
    if (track == masterTrack)
    {
        processor.mastering.setChain (chain);
        return true;
    }
    if (!processor.song.setVocalChain (track, chain))
        return false;
    if (track >= 0 && track < sv::StudioPlayer::numSlots)
        processor.mastering.dropTrackChain (track);
    return true;
}

void settlePendingChains (SkyvendaleProcessor& processor, int songTracks)
{
    for (int t = 0; t < std::min (songTracks, sv::StudioPlayer::numSlots); ++t)
    {
        const auto& held = processor.mastering.heldTrackChain (t);
        // A host change waiting for its commit is the automation's to write, a panel's the panel's.
        if (!held.has_value() || processor.automation.commitAt[(size_t) t] > 0.0 || processor.mastering.panelHoldsChain (t))
            continue;
        if (processor.song.setVocalChain (t, *held))
            processor.mastering.dropTrackChain (t);
    }
}

bool isOn (SkyvendaleProcessor& processor, int track, const juce::String& id)
{
    if (!isTarget (track))
        return false;
    const bool master = track == masterTrack;
    auto chain = currentChain (processor, track);
    if (const bool* module = sv::song::chainFlag (chain, id))
        return chain.on && *module;

    auto& mix = master ? processor.mastering.bus() : processor.player.mixes[(size_t) track];
    const auto* amount = mixAmount (mix, id);
    return amount != nullptr && std::abs (amount->load()) > offBelow;
}
} // namespace sv::fx
