#pragma once

// Preparing an audio file as the live instrument's own sound ("Your Sample"): a mono, normalised,
// click-free recording with the pitch it plays, the text the sound page shows and its waveform
// overview. The processor publishes the result. Any thread.

#include "audio/engine/SourceSound.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace sv::song::inline library
{
struct PreparedSample
{
    std::shared_ptr<SourceSound> sound; // null: the file can't be used and nothing should change
    juce::String info;                  // "pitch A4" or "texture (no clear pitch)"
    std::vector<float> peaks;           // userSamplePeakBins largest absolute values, in order
    int fadeLength = 0;                 // samples faded in at the start and out at the end
    int channels = 0;                   // of the file
};

inline constexpr double userSampleSeconds = 30.0; // longer files are cut
inline constexpr int shortestUserSample = 4096;   // shorter files change nothing
inline constexpr int userSamplePeakBins = 400;
inline constexpr double middleCHz = 261.6256;

/** Reads at most the file's first 30 seconds as a mono mix peaking at 0.9, without its mean, with
    fades of 10 ms (at most a quarter of its length) at both ends, and finds its pitch: a pitched
    sound folds within 8 semitones below its root, a texture plays from middle C and folds within
    6. No sound for an unreadable file, one shorter than 4096 samples or one too large to hold. */
PreparedSample prepareUserSample (const juce::File& file);

/** Shapes mono samples as prepareUserSample does (normalise, remove the mean, fade); returns the
    fade length. */
int shapeUserSample (std::vector<float>& samples, double rate);
} // namespace sv::song::library
