#pragma once

// The collector's fitting worker: a downloaded drawn melody read, bent by its notes' slides and
// vibrato, placed at its section's start on the song's 48 kHz time line and, for a partly re-sung
// section, spliced into the earlier take; written as a 24-bit stereo WAV.

#include "song/render/VocalStack.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

namespace sv::ai::collect
{
/** Everything one fitting needs, copied on the message thread. */
struct FitJob
{
    juce::File download, result;
    double start = 0.0; // the section's start, seconds of song time
    juce::String description, text, token;
    std::vector<sv::song::stack::Bend> bends;
    std::optional<sv::song::stack::DrawnMerge> merge;
};

/** The readable limits of a download: 192 kHz at most, and 600 s. */
inline constexpr double highestRate = 192000.0;
inline constexpr double longestSeconds = 600.0;

/** The take resampled to 48 kHz: a fresh 5-point Lagrange interpolator per channel, even at 48 kHz. */
juce::AudioBuffer<float> resampled (const juce::AudioBuffer<float>& take, double rate);

/** The placed take (leadIn silent samples, then take) with the earlier take of merge laid under it
    and the new singing faded in only over merge's spans. Rate 48 kHz. */
juce::AudioBuffer<float> merged (const juce::AudioBuffer<float>& take, juce::int64 leadIn, const sv::song::stack::DrawnMerge& merge);

/** Fits job's download into its result file; false, writing nothing, when the download can't be read
    or is too long and when the result can't be written. Throws only std::bad_alloc. Worker thread. */
bool fit (const FitJob& job);
} // namespace sv::ai::collect
