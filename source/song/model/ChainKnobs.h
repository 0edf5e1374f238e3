#pragma once

// One vocabulary for a part's effect chain: its modules and knobs by id, and each knob as a normalised
// 0..1 value mapped to the natural unit the chain record stores.

#include "song/model/Song.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace sv::song::inline model
{
struct ChainFx
{
    juce::String id;
    juce::String name;
    juce::StringArray knobs;
};

struct MixFx
{
    juce::String id;
    juce::String name;
};

/** The eight chain modules in order: eq, comp, sat, deess, width, delay, reverb, limit. Any thread. */
const std::vector<ChainFx>& chainFx();

/** The six per-track mix effects outside the chain. Any thread. */
const std::vector<MixFx>& mixFx();

/** Knob k of module id as a normalised value; 0 for an unknown id. A k outside the module's knobs
    reads its last knob. */
float chainGet (const VocalChain& chain, const juce::String& id, int k);

/** Writes knob k of module id from a normalised value (clamped to 0..1); an unknown id changes nothing. */
void chainSet (VocalChain& chain, const juce::String& id, int k, float v);

/** The on/off flag of module id (the limiter's own flag for "limit"), or nullptr. */
bool* chainFlag (VocalChain& chain, const juce::String& id);
} // namespace sv::song::model
