#pragma once

// Splicing a clip of audio (a recorded take or a dropped file) into a track's audio at a position:
// the clip is brought to 48 kHz, replaces the track's audio there with short linear cross-fades at
// both ends, and the result is written as a 24-bit stereo 48 kHz WAV file. The take recorder and
// the file drop share it. Stateless; any thread.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace sv::song::inline render
{
inline constexpr double spliceRate = 48000.0;
inline constexpr int longestSpliceFade = 240;          // samples at 48 kHz
inline constexpr double longestSpliceSeconds = 3600.0; // a spliced file never grows past an hour

/** The cross-fade length of a clip of n samples: a quarter of it, at most 240; 0 below 4 samples,
    where the clip goes in without fades. */
int spliceFadeLength (juce::int64 clipLength) noexcept;

/** Whether a clip recorded at rate is resampled: its rate differs from 48 kHz by more than 0.5 Hz. */
bool needsResampling (double rate) noexcept;

/** The clip's length at 48 kHz: int(n / (rate / 48000)) when resampled, else n. */
juce::int64 resampledLength (juce::int64 length, double rate) noexcept;

/** Mixes samples [from, from + count) of a clip of clipLength samples (already at 48 kHz, one pointer
    per channel of out) into out at start + from: out = (1 - e) * out + e * clip with
    e = min(i / fade, (clipLength - 1 - i) / fade, 1), or e = 1 everywhere when fade is 0. Samples
    that fall outside out are skipped. */
void spliceBlock (juce::AudioBuffer<float>& out, const float* const* clip, juce::int64 from, int count, juce::int64 clipLength,
                  juce::int64 start, int fade) noexcept;

/** What a splice wrote. */
struct SpliceResult
{
    bool written = false;
    bool resampled = false;
    juce::int64 baseLength = 0;   // samples of the base file read (0 when missing or unreadable)
    juce::int64 clipLength = 0;   // the clip's length at 48 kHz
    int fade = 0;                 // cross-fade length in samples
    juce::int64 outputLength = 0; // max(base length, start + clip length)
};

/** Splices clip (its channels, one or two, at rate) into the audio of base at start (samples at
    48 kHz, negative counts as 0) and writes the result to out through the crash-safe file write:
    two channels of max(base length, start + clip length) samples, 24 bits at 48 kHz. The clip is
    resampled with the framework's windowed-sinc interpolator (a fresh state per channel); base is
    read as it is, a mono base on both sides; a missing or unreadable base leaves silence before
    the clip. The work runs in blocks, so beyond the clip itself only a few blocks are held. Not
    written (and out left as it was) when the clip is empty, the result would pass an hour or any
    write fails. Any thread. */
SpliceResult spliceIntoFile (const juce::AudioBuffer<float>& clip, double rate, const juce::File& base, juce::int64 start,
                             const juce::File& out);

/** The name a track shown as displayName gives a take: the text between its first "(" and its last
    ")" ("vocal (lead)" gives "lead"); the whole name when it has no "(" or nothing between. */
juce::String takeNameOf (const juce::String& displayName);

/** Whether a track shown as displayName holds a vocal: the name begins with "vocal (". */
bool isVocalName (const juce::String& displayName);
} // namespace sv::song::render
