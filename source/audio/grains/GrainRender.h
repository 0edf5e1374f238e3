#pragma once

// Offline rendering of notes on a private granular synth, the way a song track is rendered:
// 512-sample chunks split at note events, a playing transport, and a 4 s tail after the last note.

#include "audio/grains/GrainSettings.h"
#include "audio/grains/GrainSource.h"

#include <vector>

namespace sv::grains
{
/** One note in beats from the start. */
struct TimedNote
{
    double start = 0.0;
    double length = 1.0;
    int pitch = 60;
    float velocity = 1.0f;
};

constexpr int offlineBlockSize = 512;
constexpr double offlineTailSeconds = 4.0;

/** Renders the notes at the tempo into a new stereo buffer, from beat 0 until the tail after the
    last note end has passed (just the tail when there are no notes). The calling thread. */
juce::AudioBuffer<float> renderNotes (SourcePtr source, const Settings& settings, const std::vector<TimedNote>& notes, double bpm,
                                      double sampleRate);

// Recording the grains into a song: one held note over a range of bars, at its place in the song.
constexpr double recordingRate = 48000.0;
constexpr int recordingNote = 60;
constexpr float recordingVelocity = 0.85f;
constexpr double recordingTailSeconds = 2.0;
constexpr float recordingPeak = 0.97f;

/** The recording's length in samples at 48 kHz: from the song's start to the range's end plus the
    tail (tempo 0 or below counts as 120). Any thread. */
juce::int64 recordingLength (double tempo, int firstBar, int bars);

/** The trimmed part's level: the mean of the channels' RMS (a missing second channel counts 0); 0
    for an empty source. Any thread. */
float sourceLevel (const Source& source, float trimStart, float trimEnd);

/** What the recording is scaled by to sound as loud as its source: the ratio within 0.25..6, or 1
    when either level is 1e-6 or below. Any thread. */
float levelMatchGain (float source, float recorded);

/** Holds the note from firstBar for bars bars on a private synth in 512-sample blocks at 48 kHz
    (silence before), lets it ring for the tail, matches the source's level and keeps the peak at
    0.97. Allocates the whole stereo buffer: a worker thread (it may throw std::bad_alloc). */
juce::AudioBuffer<float> renderRecording (SourcePtr source, const Settings& settings, double tempo, int firstBar, int bars);
} // namespace sv::grains
