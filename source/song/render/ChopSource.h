#pragma once

// The part renderer's chop track: one slice of a recording per note.

#include "song/model/Song.h"
#include "song/render/SourceContext.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace sv::song::inline render
{
/** Plays one slice of the recording per note: the note's own slice, else one chosen by turns (among
    the pitched slices, spread by pitch), moved by at most 6 semitones to the note's pitch class. The
    slices are the track's chops, or those found in the recording when it has none. */
void renderChopSource (const Part& track, const SourceContext& context, juce::AudioBuffer<float>& out);
} // namespace sv::song::render
