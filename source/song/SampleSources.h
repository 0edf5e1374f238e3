#pragma once

// The part renderer's sources that play audio files: a library loop fitted to the song, a vocal
// or layer recording, and effect hits placed on beats. Each adds into a silent stereo buffer of
// the render length; a missing or unreadable file leaves it silent. Song job thread (or any
// thread rendering a part); nothing is shared between calls.

#include "song/Song.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace sv::song
{
/** What the part renderer knows about the render when it runs a source. */
struct SourceContext
{
    double sampleRate = 48000.0;
    double samplesPerBeat = 24000.0;
    int length = 0; // render length in samples

    double samplesPerBar() const noexcept { return 4.0 * samplesPerBeat; }
};

/** Plays a library loop (kind 6): fits it to `loopBars` bars, cuts the region, reverses it and lays
    it at its placements or along its bar plan. `track` is the renderer's private copy: a region
    rewrites its placements and plan. Returns true when the loop was already pitched while it was
    fitted (the renderer then leaves its pitch alone). */
bool renderLoopSource (Part& track, const SourceContext& context, juce::AudioBuffer<float>& out);

/** Plays a vocal or layer recording from the song start, pitched by `pitchSemis`. */
void renderRecordingSource (const Part& track, const SourceContext& context, juce::AudioBuffer<float>& out);

/** Places the track's effect hits on their beats, each levelled to a common loudness and, for a
    lead-in hit, aligned on its loudest moment. */
void renderFxHitSource (const Part& track, const SourceContext& context, juce::AudioBuffer<float>& out);
} // namespace sv::song
