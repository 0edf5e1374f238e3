#pragma once

// The part renderer's sources that play a track's notes on the track's own sample, resampled per
// note with linear interpolation: a bass line or hook on a one-shot (with glides between sliding
// notes), any note track re-sounded on a sample of the user's, and a chop track playing slices of
// a recording. Each adds into a silent stereo buffer of the render length; a missing or too short
// sample adds nothing. Song job thread (or any thread rendering a part); nothing is shared.

#include "song/render/SampleSources.h"
#include "song/model/Song.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace sv::song::inline render
{
/** The pitch the sample sounds at, as a MIDI note with fraction: a clean, tonal reading of the
    audio (refined against the note named in the file name when they agree), else the named note
    (octaves counted with C3 = 60, or nearest `defaultRoot`), else `defaultRoot`. */
double sampleRoot (const juce::String& path, const juce::AudioBuffer<float>& sample, double sampleRate, double defaultRoot);

/** Plays a bass line (PartKind::bass) or a hook (PartKind::lead) on a one-shot sample: each note cut where the next
    begins and released; a sliding note joined to the one before glides to its pitch in 70 ms. */
void renderOneShotSource (const Part& track, const SourceContext& context, juce::AudioBuffer<float>& out);

/** Plays every note, overlapping freely, on the user's sample in place of the track's own sound. */
void renderResoundSource (const Part& track, const SourceContext& context, juce::AudioBuffer<float>& out);

/** Plays one slice of the recording per note: the note's own slice, else one chosen by turns (among
    the pitched slices, spread by pitch), moved by at most 6 semitones to the note's pitch class. The
    slices are the track's chops, or those found in the recording when it has none. */
void renderChopSource (const Part& track, const SourceContext& context, juce::AudioBuffer<float>& out);
} // namespace sv::song::render
