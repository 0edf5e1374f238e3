#pragma once

// The part renderer's library loop: fitted to whole bars of the song, then cut, reversed and laid out.

#include "song/model/Song.h"
#include "song/render/SourceContext.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace sv::song::inline render
{
/** A library loop fitted to a whole number of bars, and how it got there. */
struct FittedLoop
{
    enum class Method
    {
        none,      // nothing to fit: the file gave no audio or the loop has no bars
        resampled, // within 1.2 % of the target: read again at a length factor
        sliced,    // a drum loop cut at its hits and fitted slice by slice
        stretched  // stretched (and pitched) as a whole
    };

    juce::AudioBuffer<float> audio;
    Method method = Method::none;
    bool pitched = false; // the shift is already in the audio
};

/** Reads the loop at `path` and fits it to exactly round(bars x samplesPerBar) samples: a drum loop
    is sliced on its hits and never pitched here; another loop is stretched and shifted by
    `semitones`, keeping formants for a voice; a loop within 1.2 % of the target (and, unless it is
    a drum loop, not shifted) is just read again a little faster or slower. */
FittedLoop fitLoop (const juce::String& path, int bars, double samplesPerBar, int semitones, double sampleRate, bool drum, bool voice);

/** Plays a library loop (PartKind::libraryLoop): fits it to `loopBars` bars, cuts the region, reverses it and lays
    it at its placements or along its bar plan. `track` is the renderer's private copy: a region
    rewrites its placements and plan. Returns true when the loop was already pitched while it was
    fitted (the renderer then leaves its pitch alone). */
bool renderLoopSource (Part& track, const SourceContext& context, juce::AudioBuffer<float>& out);
} // namespace sv::song::render
