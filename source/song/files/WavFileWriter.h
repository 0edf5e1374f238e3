#pragma once

// A WAV file written block by block straight to disk, so that a long stem never needs an encoded
// copy in memory. Used through replaceFileAtomically: it writes the temporary file.

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace sv::song::inline files
{
/** Writes PCM WAV (16, 24 or 32 bits, the same bytes as the framework's writer gives) to `file`,
    which it empties first. Feed it blocks of any length, then call finish. One thread at a time. */
class WavFileWriter
{
public:
    WavFileWriter (const juce::File& file, double sampleRate, int numChannels, int bitsPerSample);
    ~WavFileWriter();

    WavFileWriter (const WavFileWriter&) = delete;
    WavFileWriter& operator= (const WavFileWriter&) = delete;

    bool isOpen() const noexcept { return isOpenInternal(); }

    /** Appends numSamples of each of the numChannels given at construction. */
    bool write (const float* const* channels, int numSamples);

    /** Completes the header and closes the file; false when any write failed. */
    bool finish();

private:
    bool writeHeader();

    bool isOpenInternal() const noexcept { return file != nullptr || writer != nullptr; }

    // Mono and stereo files (every file this program writes) are encoded here, several times
    // faster than the framework's generic converters, and written with large plain writes: the
    // framework's stream syncs the disk on every flush, which a file about to be renamed into
    // place doesn't need. Other layouts go through the framework's writer.
    std::FILE* file = nullptr;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::FileOutputStream* stream = nullptr; // owned by writer
    std::vector<char> encoded;
    double sampleRate = 0.0;
    int numChannels = 0, bitsPerSample = 0;
    std::uint64_t bytesWritten = 0;
    bool failed = false;
};
} // namespace sv::song::files
