#pragma once

// The studio's edits of a rendered track in time, applied as the last steps of every part render
// in this order: pitch slots, bar sources, silent spans, moved clips. Each works in place and reads
// only a copy of the buffer taken when it starts, so an edit never reads its own output. Entries
// that point outside the buffer are cut to it or skipped. Stateless; any thread.

#include "song/model/Song.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace sv::song::inline render
{
/** Shifts runs of equal `slotShift` entries (a slot is two beats) by their semitones, with 60 ms of
    context either side for the stretcher and 12 ms crossfades at the run's edges. */
void applySlotShifts (const Part& track, juce::AudioBuffer<float>& buffer, double sampleRate, double samplesPerBeat);

/** Replaces each bar of `barFrom` by its source bar, with 4 ms fades except between bars taken
    from consecutive source bars. */
void applyBarSources (const Part& track, juce::AudioBuffer<float>& buffer, double sampleRate, double samplesPerBeat);

/** Silences the track's silent spans (ticks), with a 6 ms fade-out before and fade-in after. */
void applySilentSpans (const Part& track, juce::AudioBuffer<float>& buffer, double sampleRate, double samplesPerBeat);

/** Replaces each moved clip's destination by its source, read from `source` (the buffer as it was
    before the silent spans), with 4 ms edges and its own silenced source ranges. */
void applyMovedClips (const Part& track, juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& source, double sampleRate,
                      double samplesPerBeat);

/** All four in order. With no edits stored (or a tempo that is not positive) the buffer is left
    exactly as it is. */
void applyTimeEdits (const Part& track, juce::AudioBuffer<float>& buffer, double sampleRate, double samplesPerBeat);
} // namespace sv::song::render
