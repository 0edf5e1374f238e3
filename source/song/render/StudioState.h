#pragma once

// What the stem player needs to know about a song, worked out from the song alone: per track its
// vocal flag, mix class, library flag and chain settings, and the song-wide kicks, bar masks and
// lead-vocal flag. The owner of a player publishes it whenever the song changes.

#include "audio/chain/VocalParams.h"
#include "audio/studio/StudioPlayer.h"
#include "song/model/Song.h"

#include <array>

namespace sv::song::inline render
{
struct StudioTrackState
{
    bool isVocal = false;
    int mixClass = 0;
    bool fromLibrary = false;
    bool chainOn = false;
    sv::chain::Params chain; // a new chain's settings for tracks without one
};

struct StudioState
{
    std::array<StudioTrackState, StudioPlayer::numSlots> tracks;
    StudioPlayer::SongState songWide;
};

/** True when the lower-cased name holds "vocal", "vox", "voice", "chops" or "choir". Any thread. */
bool isVocalTrackName (const juce::String& name);

/** The track's class for the live mix: 4 drums and percussion, 3 bass, 1 harmony layers, 2 other
    melodic layers, 0 anything else (effects). Any thread. */
int studioMixClass (const Part& part);

/** The beats that drive the pump: the drum parts' kick starts, or without any, every beat of the
    sections loud enough to pump. Sorted. Any thread. */
std::vector<double> kickBeatsOf (const Song& song);

/** The player's view of a song. Any thread. */
StudioState studioStateFor (const Song& song);

/** A track's mix as a mix file or the plug-in state's "studioMix" row holds it ("gain", "pan", "tone",
    "mute", "solo", "space", "echo", "warmth", "nostalgia", "chorus", "printFx", "dragDry", "fxBypass"):
    a missing or damaged value gives the neutral one, numbers are clamped to their ranges. The other
    fields of mix are left alone. Message thread (it stores into a live player's slot). */
void readMixRow (const juce::var& row, StudioPlayer::Mix& mix);

/** Stores the per-track flags into the player's slots, hands over the chain settings and installs
    the song-wide state. Message thread. */
void publishStudioState (StudioPlayer& player, const StudioState& state);
} // namespace sv::song::render
