/*
 * Writes a take so that it lines up with the song when played from the start. The lambda fills a
 * temporary file, and any failed step returns false to replaceFileAtomically.
 */
#include "ui/pages/drawsing/DrawSingTakeFile.h"

#include "base/SafeFile.h"
#include "song/files/WavFileWriter.h"

#include <algorithm>

namespace sv::ui::drawsing
{
namespace
{
    constexpr double rate = 48000.0;
    constexpr int writeBlock = 16384;
} // namespace

bool writeTakeFile (const juce::File& file, const juce::AudioBuffer<float>& audio, juce::int64 silence)
{
    if (audio.getNumChannels() < 1)
        return false;
    return sv::base::replaceFileAtomically (
        file,
        [&] (const juce::File& temporary)
        {
            sv::song::files::WavFileWriter writer (temporary, rate, 2, 24);
            if (!writer.isOpen())
                return false;
            juce::AudioBuffer<float> quiet (2, writeBlock);
            quiet.clear();
            // Goes out in blocks, so memory use doesn't grow with the section's start: 40000
            // samples are written as 16384, 16384 and 7232. Zero or less writes none.
            for (juce::int64 left = silence; left > 0; left -= writeBlock)
                if (!writer.write (quiet.getArrayOfReadPointers(), (int) std::min<juce::int64> (left, writeBlock)))
                    return false;
            // With one channel the second index is 0 as well.
            const float* channels[] = { audio.getReadPointer (0), audio.getReadPointer (std::min (1, audio.getNumChannels() - 1)) };
            return writer.write (channels, audio.getNumSamples()) && writer.finish();
        });
}
} // namespace sv::ui::drawsing
