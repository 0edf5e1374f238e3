#pragma once

// The drum edits' changes to a song: stepping one drum voice of the kit through the library's
// samples (drum swap), the song's groove amount (drum feel) and a drum part's per-voice effects.
// Pure functions over copies; any thread.

#include "song/library/LibraryEntry.h"
#include "song/model/Song.h"

#include <functional>
#include <map>
#include <vector>

namespace sv::song::inline edits
{
/** The sample kind that plays a General MIDI drum note: kick, snare, clap, hat, open hat, crash,
    else percussion. */
SampleKind drumSampleKind (int note);

/** The pack a drum swap of note walks first: the pack most of the kit's other voices come from
    (on a tie, that of the lowest of them), else the pack of the note's own sample. packOf gives a
    sample's pack, empty when the library doesn't know it. Taken from the other voices so that the
    walk's list stays the same while the voice moves into other packs. */
juce::String drumSwapHomePack (const std::map<int, juce::String>& kit, int note,
                               const std::function<juce::String (const juce::String&)>& packOf);

/** The samples a drum swap of note walks through: the entries of the note's sample kind from the
    current pack, sorted by path, then those of other packs, sorted by path and shuffled by the
    song's seed and the note, so the order is the same on every pass. Samples rated below 0 are
    left out. */
std::vector<juce::String> drumSwapCandidates (const std::vector<LibraryEntry>& usable, int note, const juce::String& currentPack,
                                              juce::uint32 seed, const std::function<int (const juce::String&)>& ratingOf);

/** Shuffles a list with the job's 64-bit generator started at state: for i from the length down
    to 2, state = state x 25214903917 + 11 and entry i - 1 changes place with entry j = the
    (state >> 16) low 32 bits x i >> 32. */
void shuffleForDrumSwap (std::vector<juce::String>& list, std::uint64_t state);

/** The index a swap moves to: one step from the last entry equal to current (back for a negative
    direction), wrapping; 0 when current isn't listed. list must not be empty. */
int drumSwapIndex (const std::vector<juce::String>& list, const juce::String& current, int direction);

/** Sets the groove amount; a song without a groove gets its style's swing, lateness, humanising
    and accents. */
void applyDrumFeel (Song& song, float feel);

/** Puts the voices' effects into the part: default effects remove the voice's entry. */
void applyVoiceFx (Part& part, const std::map<int, VoiceFx>& effects);
} // namespace sv::song::edits
