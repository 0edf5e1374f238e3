#pragma once

// Which note a single sample plays: the note written in its file name and the note heard in its
// audio, as two independent answers that callers weigh themselves. Every function here is pure:
// no state between calls; any thread.

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace sv::song::inline analysis::onenote
{
/** What `read` heard; all zero when nothing could be read. */
struct Reading
{
    double note = 0.0;      // median pitch as a MIDI note with fraction; 0 = no pitch
    float agreement = 0.0f; // share of the estimates within 0.75 semitone of `note`, octaves allowed
    float voiced = 0.0f;    // share of the loud enough frames that gave a pitch
    float tonal = 0.0f;     // share of the energy at the fundamental and its 2nd and 3rd harmonics
};

/** The pitch class (0 = C ... 11 = B) named in a file name or path, or -1. `octave` is set to -99
    and receives the octave only when the matched note carries one ("Kick_C3" gives 0 and 3). */
int noteInName (const juce::String& fileName, int& octave);

/** The mono analysis signal of at most the first `limit` samples, decimated by block means to
    about 12 kHz; `analysisRate` receives its rate. */
std::vector<float> prepare (const juce::AudioBuffer<float>& buffer, double sampleRate, int limit, double& analysisRate);

/** One YIN estimate (MIDI note with fraction) of the window of `window` samples at `start`, searching
    down to `lowestHz` and up to 2 kHz; 0 when the window does not fit or is unpitched. */
double yinAt (const std::vector<float>& signal, int start, int window, double analysisRate, double lowestHz);

/** Reads the pitch of the buffer's first 1.5 seconds, skipping the attack. */
Reading read (const juce::AudioBuffer<float>& buffer, double sampleRate);
} // namespace sv::song::analysis::onenote
