#pragma once

// Adding a track made from a library loop: a plain add that plays in the sections suiting its
// kind, a flip chopped and re-ordered over a run of sections, or a layer described in words that
// follows the song's chords. Job thread; the placement and naming pieces are pure.

#include "song/job/EditContext.h"
#include "song/library/LibraryEntry.h"
#include "song/model/Chords.h"

#include <optional>

namespace sv::song::inline edits
{
/** What one add asks for: the loop kind, the run of sections (a count below 1: the kind's own
    sections), the flip amount and the words (empty for a plain add or a flip). */
struct InstrumentRequest
{
    int kind = 0;
    int firstSection = 0;
    int sectionCount = 0;
    int flipAmount = 2;
    juce::String words;
};

/** The request a queued add instrument (4), flip (32) or layer (34) carries, the last two from
    the stored arguments. Takes the job lock. */
InstrumentRequest instrumentRequestOf (EditContext& context, const QueuedEdit& edit);

/** Adds the track. seed fixes the pool's random draws and the flip's seed (tests); without it
    they are random. Nothing happens for an empty song, a full one, or a flip or layer on a song
    without sections; no fitting loop says so. */
void addInstrument (EditContext& context, const InstrumentRequest& request, std::optional<juce::int64> seed = {});

/** The kind, clamped to the table of loop kinds. */
LoopKind clampedKind (int kind);

/** The section names a plain add of the kind plays in (matched at the start of a section's name). */
juce::StringArray plainSections (LoopKind kind);

/** Where a loop of loopBars plays when added plainly: whole loops in the kind's sections, else
    through the whole song. */
std::vector<int> plainStarts (const Song& song, LoopKind kind, int loopBars);

/** A loop over a run of sections: its starts and, per song bar, the loop bar that plays there or -1. */
struct LoopSpan
{
    std::vector<int> loopStarts;
    std::vector<int> barSrc;
    int startBar = 0;
    int endBar = 0;
};

/** The span of a flip or layer over count sections from first (clamped to the song); empty for
    a song without sections. */
LoopSpan spanOver (const Song& song, int first, int count, int loopBars);

/** Per half-bar slot from 2 x startBar to 2 x endBar, the shift (-5..+6) that brings the key to
    the slot's chord root; slots without harmony or without a shift have no entry. */
std::map<int, int> layerShifts (const std::vector<chords::Chord>& perHalfBar, int key, int startBar, int endBar);

/** A layer's name from its words: trimmed, a leading "create ", "make ", "a ", "an " each cut once
    in that order, long names shortened with "..", "layer" when nothing is left. */
juce::String layerName (const juce::String& words);

/** A loop that passed the judging, and how it fits. */
struct FoundLoop
{
    juce::String path;
    int bars = 0;
    int tune = 0;
    float match = 0.0f;
};

/** Without words, the best sound match and the smallest tune first (a stable order); with words
    the pool's order stays. */
void orderFound (std::vector<FoundLoop>& found, bool words);
} // namespace sv::song::edits
