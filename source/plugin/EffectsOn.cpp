// Whether an effect is active on a track or the master, for the effects rack and the automation.

#include "plugin/SkyvendaleProcessor.h"

#include "song/model/ChainKnobs.h"

#include <cmath>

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

    auto chain = master ? processor.mastering.chain() : processor.mastering.trackChain (track);

    if (const bool* module = sv::song::chainFlag (chain, id))
        return chain.on && *module;

    const auto& mix = master ? processor.mastering.bus() : processor.player.mixes[(size_t) track];
    const auto* amount = mixAmount (mix, id);
    return amount != nullptr && std::abs (amount->load()) > 0.001f;
}
} // namespace sv::fx
