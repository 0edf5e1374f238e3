#pragma once

// The part renderer's sources that play a track's notes on an instrument built inside the call:
// the built-in weather engine (chords, melody, sparkle, pad), the bass synth, the drum kit and the
// granular instrument. Each writes into a silent stereo buffer of the render length from the song
// start. Any thread rendering a part; nothing is shared with the live instruments.

#include "song/model/Song.h"
#include "song/render/NoteEvents.h"
#include "song/render/Rendered.h"
#include "song/render/SourceContext.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

namespace sv::song::inline render
{
/** Plays the events on a new built-in engine with the track's sound, a fixed weather and the
    render's colour amounts, in blocks of 256. Asks `cancel` (when set) after the first block and
    every 65,536 samples; returns false when it answered true, leaving the audio unfinished. */
bool renderEngineSource (const Part& track, const std::vector<Event>& events, const RenderSettings& settings, const SourceContext& context,
                         juce::AudioBuffer<float>& out, const std::function<bool()>& cancel);

/** Plays the events on a new bass synth (an 808 when the track's variant is 1). */
void renderBassSource (const Part& track, const std::vector<Event>& events, const SourceContext& context, juce::AudioBuffer<float>& out);

/** Plays the track's notes on a granular instrument reading `samplePath` with the track's grain
    settings, until 4 s after the last event. A file that is not a usable source adds nothing. */
void renderGrainSource (const Part& track, const std::vector<Event>& events, double bpm, const SourceContext& context,
                        juce::AudioBuffer<float>& out);
} // namespace sv::song::render
