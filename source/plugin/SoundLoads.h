#pragma once

// The sound page's loaders in two steps, for callers that read and prepare a file on a worker and
// hand the result over on the message thread: SkyvendaleProcessor::loadSample, loadSamplerInstrument
// and loadVocalChops are these steps run one after the other.

#include "plugin/SkyvendaleProcessor.h"

#include "song/library/SamplerInstrumentLoad.h"
#include "song/library/UserSampleLoad.h"
#include "song/library/VocalChopLoad.h"

#include <optional>

namespace sv::plugin
{
/** Makes a prepared sample "Your Sample"; nothing changes when it holds no sound. Message thread. */
void publishSample (SkyvendaleProcessor& processor, const juce::File& file, sv::song::PreparedSample prepared);

/** Hands a prepared instrument to the sampler; false, with nothing changed, when it has no layers.
    Message thread. */
bool publishInstrument (SkyvendaleProcessor& processor, sv::song::PreparedInstrument prepared);

/** Hands prepared chops to the sampler; their number, and 0 changes nothing. Message thread. */
int publishChops (SkyvendaleProcessor& processor, sv::song::PreparedChops prepared);

/** The open song's key that a vocal is tuned to before chopping; none without a song. Any thread. */
std::optional<sv::song::ChopKey> chopKeyOf (SkyvendaleProcessor& processor);
} // namespace sv::plugin
