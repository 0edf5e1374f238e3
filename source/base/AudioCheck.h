#pragma once

// The checks an audio file's container passes before any framework reader sees it. WAV and AIFF files
// are walked chunk by chunk and handed on as a clean copy of their header (the format and the sample
// data, no metadata) over the original sample bytes; FLAC, Ogg and MP3 files get their stream headers
// checked. Nothing here allocates more than a header's worth of memory.

#include "base/AudioIn.h"

#include <memory>

namespace sv::inline base::audioin
{
struct Container
{
    enum class Kind
    {
        unknown, // left to the framework's readers to recognise
        wav,
        aiff,
        flac,
        ogg,
        mp3
    };

    Kind kind = Kind::unknown;
    Refusal refusal = Refusal::unreadable;
    double sampleRate = 0.0;
    int channels = 0;
    int bits = 0;
    /** The frames the file can hold: its header's claim cut to what its bytes allow (-1: unknown). */
    juce::int64 frames = -1;

    /** WAV and AIFF: a header of the format and the data chunk alone, then where the samples are. */
    juce::MemoryBlock cleanHeader;
    juce::int64 dataStart = 0, dataBytes = 0;
};

/** Checks a stream's container from its current position (left wherever the walk stopped). Any thread. */
Container checkContainer (juce::InputStream& in);

/** For WAV and AIFF, a stream of the clean header followed by the sample bytes; the stream itself
    for other kinds. */
std::unique_ptr<juce::InputStream> cleanStream (std::unique_ptr<juce::InputStream> in, const Container& container);
} // namespace sv::base::audioin
