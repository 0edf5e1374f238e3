/*
 * Fills one pair of buffers with a new sine for each track and closes that track's file before the
 * next begins; a file that can't be opened, written or finished throws, so a test never goes on
 * with a broken stem.
 */
#include "StemFiles.h"

#include "song/files/WavFileWriter.h"

#include <cmath>
#include <stdexcept>
#include <vector>

namespace svtest
{
juce::Array<juce::File> writeStems (const juce::File& folder, int count, double seconds, float level)
{
    folder.createDirectory();
    juce::Array<juce::File> files;
    const int frames = (int) (seconds * 48000.0);
    std::vector<float> left ((size_t) frames), right ((size_t) frames);
    for (int t = 0; t < count; ++t)
    {
        const double hz = 110.0 * (t + 1);
        for (int i = 0; i < frames; ++i)
        {
            left[(size_t) i] = level * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / 48000.0);
            right[(size_t) i] = left[(size_t) i] * 0.8f;
        }
        // The padded number keeps name order equal to track order up to 99: t = 0 gives "01
        // track.wav", t = 9 "10 track.wav".
        const auto file = folder.getChildFile (juce::String (t + 1).paddedLeft ('0', 2) + " track.wav");
        sv::song::WavFileWriter writer (file, 48000.0, 2, 24);
        const float* channels[] = { left.data(), right.data() };
        if (!writer.isOpen() || !writer.write (channels, frames) || !writer.finish())
            throw std::runtime_error ("can't write a test stem");
        files.add (file);
    }
    return files;
}
} // namespace svtest
