#pragma once

// The edit operation codes of the song job's queue, with their undo labels and command-line names.
// The codes are stored and sent as numbers, so their values never change; nor do the names, which
// scripts use.

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace sv::song::inline job
{
enum class EditOp : int
{
    swap = 0,
    reverse = 1,
    pitchUp = 2,
    pitchDown = 3,
    addInstrument = 4, // track field = LoopKind
    region = 5,
    grains = 6,
    keyChange = 7, // track field = key, + 12 when minor
    rateUp = 8,
    rateDown = 9,
    notes = 10,
    drumSwap = 11,
    drumFeel = 12,
    addHook = 13,
    addVocalChops = 14,
    trackFromTake = 15,
    arrangement = 16,
    add808 = 17,
    slice = 18,
    addTunedVocal = 19,
    deleteTrack = 20,
    undo = 21,
    sectionChange = 22, // track field = section index
    writeRestAgain = 23,
    drumEffects = 24,
    change = 25,
    vocalAnalysis = 26,
    chops = 27,
    tuning = 28,
    tempoChange = 29,
    addTrack = 30,
    silence = 31,
    flipSample = 32, // track field = LoopKind
    clipCopy = 33,
    createLayer = 34, // track field = LoopKind
    resound = 35,     // track field = source track, -1 for a new part on the song's chords
    duplicate = 36,
    addMidiTrack = 37,
    clipMove = 38,
};

inline constexpr int numEditOps = 39;

/** The command-line name of an operation ("swap", "pitch-up", ...); "" for codes outside the table. */
const char* editOpName (EditOp op);

/** The operation a command-line name stands for (exact, lower case); none for an unknown name. */
std::optional<EditOp> editOpNamed (const juce::String& name);

/** The fixed text of an operation's undo label; "change" for codes outside the table. */
juce::String editLabelBase (EditOp op);

/** Whether the label of this operation names its track (when the track has a display name). */
bool editLabelNamesTrack (EditOp op);

/** The undo label of a queued pair: the base text, then one space and the track's display name
    when the operation names tracks and trackNames holds a non-empty name at that index. */
juce::String editLabel (int track, EditOp op, const std::vector<juce::String>& trackNames);

/** Likes and dislikes never keep an undo snapshot. */
inline bool editKeepsSnapshot (EditOp op)
{
    return op != EditOp::rateUp && op != EditOp::rateDown && op != EditOp::undo;
}
} // namespace sv::song::job
