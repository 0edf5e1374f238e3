#include "song/files/StemFile.h"

#include "base/SafeFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <memory>

namespace sv::song::inline files
{
bool writeStem (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    if (!(sampleRate > 0) || buffer.getNumChannels() < 1 || !file.getParentDirectory().createDirectory())
        return false;

    // Written beside the target and moved over it, so a failed write never leaves half a stem;
    // hidden, so a killed one leaves nothing in sight (the song's next opening removes it).
    sv::TemporarySibling temp (file);
    {
        std::unique_ptr<juce::FileOutputStream> stream (temp.getFile().createOutputStream (32768));
        if (stream == nullptr || stream->failedToOpen())
            return false;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, juce::AudioChannelSet::stereo(), 24, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release(); // the writer owns it now

        // A mono buffer plays on both sides.
        const float* channels[2] = { buffer.getReadPointer (0), buffer.getReadPointer (std::min (1, buffer.getNumChannels() - 1)) };
        if (!writer->writeFromFloatArrays (channels, 2, buffer.getNumSamples()))
            return false;
        writer.reset();
    }
    return temp.overwriteTarget();
}
} // namespace sv::song::files
