#pragma once

// Switching one effect on or off for a song track (0-15) or the master (1000): the chain effects are
// modules of the track's or the master's chain, the mix effects amounts in the track's mix row. A
// changed chain is converted here, on the message thread, and handed to the audio side as one short
// copy under the spin lock the audio callback only tries; then to the song, which saves it. Pure
// rules first, then the two operations on the processor.

#include "song/model/Song.h"

#include <juce_core/juce_core.h>

#include <optional>

class SkyvendaleProcessor;

namespace sv::fx
{
/** Whether track names something effects go on: 0 to 15 or the master (1000). Any thread. */
bool isTarget (int track) noexcept;

/** Chain effect id switched on: a chain that was off comes on with only that module (knob values
    stay). False, with chain unchanged, for an id that is no chain module. Any thread. */
bool switchOnInChain (sv::song::VocalChain& chain, const juce::String& id);

/** Chain effect id switched off; the chain goes off with its last module. False, with chain unchanged,
    for an id that is no chain module. Any thread. */
bool switchOffInChain (sv::song::VocalChain& chain, const juce::String& id);

/** The amount a mix effect starts at when added (filter: a little darker); none for other ids. Any thread. */
std::optional<float> startAmount (const juce::String& id);

/** Switches effect id on for track (0-15) or the master (1000); other tracks and ids change nothing,
    and mix effects never go on the master. Message thread. */
void add (SkyvendaleProcessor& processor, int track, const juce::String& id);

/** Switches effect id off for track (0-15) or the master (1000): a mix effect's amount becomes 0.
    Message thread. */
void remove (SkyvendaleProcessor& processor, int track, const juce::String& id);

/** Chain heard at once on track (0-15) or the master (1000), the song untouched: the master's chain
    set, or the track's pending slot filled, its audio-side chain copied under the player's spin lock
    and its chain-on flag stored. Other tracks change nothing. Message thread. */
void hearChain (SkyvendaleProcessor& processor, int track, const sv::song::VocalChain& chain);

/** Chain taken for good: the master's set, or saved into the song's track, whose pending slot is then
    cleared. False when the song has no such track (a pending chain stays pending). Message thread. */
bool commitChain (SkyvendaleProcessor& processor, int track, const sv::song::VocalChain& chain);

/** Hands the chains that wait in the pending slots to the song when it has their tracks and no host
    commit waits for them, so what plays is what is saved; songTracks is the open song's track count.
    Message thread (the housekeeping tick). */
void settlePendingChains (SkyvendaleProcessor& processor, int songTracks);
} // namespace sv::fx
