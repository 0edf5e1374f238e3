#pragma once

// Cutting a drum loop's hits into one-shots: per drum sound the hit to cut, the cut itself (up to
// the next hit, faded out at its end) and each hit as a note on the beat grid. The kit cuts and
// the slicing edit share these steps. Pure; any thread.

#include "song/analysis/DrumHits.h"
#include "song/model/Song.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <map>
#include <vector>

namespace sv::song::inline library::hitcuts
{
/** Per drum sound (the hits' notes) the largest peak among its hits. */
std::map<int, float> strongestPerSound (const std::vector<slice::Hit>& hits);

/** The index of the hit to cut for a sound: among its hits at least 0.999 of its strongest, the
    first or (with last) the last; hits.size() when the sound has none. */
size_t hitToCut (const std::vector<slice::Hit>& hits, int sound, float strongest, bool last);

/** The frames a cut of hit index runs for: up to the next hit (the audio's end for the last) and
    at most longestFrames. */
int cutLength (const std::vector<slice::Hit>& hits, size_t index, int totalFrames, int longestFrames);

/** Two channels of audio from start for length frames, the first min(length / 3, 1 ms) of them
    faded in and the last min(length / 3, 20 ms) faded out, in straight lines. */
juce::AudioBuffer<float> fadedCut (const juce::AudioBuffer<float>& audio, int start, int length, double rate);

/** A hit as a quarter-beat note at its position in beats (a position within 0.08 beat of a
    sixteenth sits on it), its velocity from its peak against its sound's strongest. */
Note hitNote (const slice::Hit& hit, double rate, double bpm, float strongest);
} // namespace sv::song::library::hitcuts
