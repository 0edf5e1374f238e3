#pragma once

// The pieces of the song's other offline renders: the current mix's peak, the section render's span
// and level, and the printed track's key, hash and folder. Any thread but the audio thread.

#include "audio/chain/VocalParams.h"
#include "song/model/Song.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <optional>

namespace sv::song::inline render
{
inline constexpr float mixPeakLimit = 0.98f;
inline constexpr float sectionPeak = 0.89f;
inline constexpr float sectionMostBoost = 4.0f;

/** Scales a buffer whose peak is above mixPeakLimit down to it; the factor applied (1 when none). */
float limitMixPeak (juce::AudioBuffer<float>& buffer);

/** Scales a buffer with any sound to a peak of sectionPeak, raising it at most sectionMostBoost
    times; the factor applied (1 for silence). */
float normaliseSection (juce::AudioBuffer<float>& buffer);

/** A run of sections on the 48 kHz time line: one bar of pre-roll before it where the song has one. */
struct SectionSpan
{
    juce::String name; // the section names joined by " + "
    int bars = 0;      // from the first one's start to the last one's end
    double samplesPerBar = 0.0;
    std::int64_t start = 0, preRoll = 0, length = 0; // samples, each rounded half away from zero
};

/** The span of count sections from first; none for a bad range, a tempo that is not above 0 or a
    span that does not fit the time line. */
std::optional<SectionSpan> sectionSpanOf (const std::vector<Section>& sections, int first, int count, double tempoBpm);

/** The section render's file name: the names made safe, then " (bars bars).wav". */
juce::String sectionFileName (const SectionSpan& span);

/** Every switch and setting of a chain as text: the switches as digits, the settings with 3 decimals,
    then "|L" and the limiter's switch and numbers. */
juce::String chainText (const sv::chain::Params& chain);

/** The framework's 64-bit string hash (h = h x 101 + code point), wrapping instead of overflowing. */
std::int64_t textHash64 (const juce::String& text);

/** The print folder of a hash: its first 8 lower-case hex digits (no leading zeros). */
juce::String printFolderName (std::int64_t hash);

/** Whether name could be a print folder: 1 to 8 lower-case hex digits. */
bool isPrintFolderName (const juce::String& name);

/** Deletes the print folders directly under printed, other than keep, that hold a file named
    fileName; never printed itself. The number deleted. */
int deleteOldPrints (const juce::File& printed, const juce::String& fileName, const juce::File& keep);
} // namespace sv::song::render
