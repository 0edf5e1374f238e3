#pragma once

// A WAV file written block by block straight to disk, so that a long stem never needs an encoded
// copy in memory. Used through replaceFileAtomically: it writes the temporary file.

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace sv::song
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

    bool isOpen() const noexcept { return writer != nullptr; }

    /** Appends numSamples of each of the numChannels given at construction. */
    bool write (const float* const* channels, int numSamples);

    /** Completes the header and closes the file; false when any write failed. */
    bool finish();

private:
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::FileOutputStream* stream = nullptr; // owned by writer
    bool failed = false;
};
} // namespace sv::song
