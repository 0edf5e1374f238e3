#pragma once

// A silent mono WAV that carries markers as RIFF cue points with labels: DAWs that read a file's
// cues as markers (Logic, REAPER) take the song's sections from it.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace sv::song::inline files
{
/** One marker: a sample position and its label. */
struct CueMarker
{
    std::int64_t position = 0; // samples from the start
    juce::String label;
};

/** The most samples a cue WAV holds: its 16-bit data must fit the RIFF size field. */
inline constexpr std::int64_t maxCueWavSamples = 0x7FFFFF00;

/** The writer's metadata pairs for the markers: per marker i "Cue<i>Identifier" (i + 1), "Order"
    and "Offset" (the position), "BlockStart" and "ChunkStart" ("0"), "CueLabel<i>Identifier" and
    "Text"; then "NumCuePoints" and "NumCueLabels". Empty when there are no markers. Any thread. */
juce::StringPairArray cueMetadata (const std::vector<CueMarker>& markers);

/** Writes a 16-bit mono WAV of `samples` zero samples at `sampleRate` with the markers to `out`,
    which it takes over. False when the rate or length is not usable, no writer could be made or a
    write failed. Any thread. */
bool writeCueWav (std::unique_ptr<juce::OutputStream> out, double sampleRate, std::int64_t samples, const std::vector<CueMarker>& markers);
} // namespace sv::song::files
