#pragma once

// Ending a "Chop my vocal" capture: whether the take is long and loud enough, the sentence the sound
// page shows, the gain that brings its peak to 0.9, and the take saved as a 24-bit stereo WAV in the
// app folder's "Recordings". Any thread.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace sv::ui
{
inline constexpr double shortestCaptureSeconds = 0.3;
inline constexpr float silentCapturePeak = 0.003f; // a peak below this means no input came in
inline constexpr float capturePeakTarget = 0.9f;
inline constexpr juce::uint32 soundNoteMilliseconds = 8000;

/** The fewest samples a capture at rate must hold (the fraction dropped). */
int shortestCapture (double rate);

/** The verdict on a capture: a sentence that ends it, or the gain its take is saved with. */
struct CaptureVerdict
{
    juce::String sentence; // empty: save the take with gain
    float gain = 0.0f;
};

/** count samples at rate with peak, in the standalone application or a plug-in. */
CaptureVerdict judgeCapture (int count, double rate, float peak, bool standalone);

/** The largest absolute sample over the first count samples of every channel. */
float capturePeak (const juce::AudioBuffer<float>& take, int count);

/** The sentence after chopping a saved take into chops. */
juce::String chopsSentence (int chops);

/** "vocal 2026-01-31 14.05.09.wav" for when. */
juce::String recordingName (juce::Time when);

/** Writes take at rate as a 24-bit WAV of its channels (no metadata) into folder (created), named
    for when; a name already taken gets a free sibling's. Returns the file, or none when nothing
    could be written (nothing damaged is left). */
juce::File saveRecording (const juce::File& folder, const juce::AudioBuffer<float>& take, double rate, juce::Time when);
} // namespace sv::ui
