/*
 * Builds a silent mono WAV whose markers travel as metadata: writeCueWav hands the pairs from
 * cueMetadata to the framework's WAV writer when it is created, then streams zeros through it
 * block by block.
 */
#include "song/files/CueWav.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace sv::song::inline files
{
juce::StringPairArray cueMetadata (const std::vector<CueMarker>& markers)
{
    juce::StringPairArray values;
    if (markers.empty())
        return values;
    for (size_t i = 0; i < markers.size(); ++i)
    {
        // Key numbers count from 0 but identifiers from 1, so the first marker is "Cue0Identifier"
        // = "1"; its label repeats that identifier, which ties the text to the cue point.
        const juce::String cue = "Cue" + juce::String ((int) i), label = "CueLabel" + juce::String ((int) i);
        const juce::String identifier ((int) i + 1), position (markers[i].position);
        values.set (cue + "Identifier", identifier);
        values.set (cue + "Order", position);
        values.set (cue + "Offset", position);
        values.set (cue + "BlockStart", "0");
        values.set (cue + "ChunkStart", "0");
        values.set (label + "Identifier", identifier);
        values.set (label + "Text", markers[i].label);
    }
    values.set ("NumCuePoints", juce::String ((int) markers.size()));
    values.set ("NumCueLabels", juce::String ((int) markers.size()));
    return values;
}

bool writeCueWav (std::unique_ptr<juce::OutputStream> out, double sampleRate, std::int64_t samples, const std::vector<CueMarker>& markers)
{
    if (out == nullptr || !std::isfinite (sampleRate) || sampleRate <= 0.0 || samples < 0 || samples > maxCueWavSamples)
        return false;
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (out.get(), sampleRate, juce::AudioChannelSet::mono(), 16, cueMetadata (markers), 0));
    // The writer was given only the raw pointer, so on this failure `out` still owns the stream
    // and deletes it.
    if (writer == nullptr)
        return false;
    out.release(); // the writer owns the stream now

    // The silence goes out from one zeroed block.
    constexpr int blockSamples = 8192;
    juce::AudioBuffer<float> zeros (1, blockSamples);
    zeros.clear();
    for (std::int64_t done = 0; done < samples;)
    {
        // The minimum is taken in 64 bits before narrowing, and shortens the last block: 20000
        // samples go out as 8192, 8192 and 3616.
        const int n = (int) std::min<std::int64_t> (blockSamples, samples - done);
        if (!writer->writeFromAudioSampleBuffer (zeros, 0, n))
            return false;
        done += n;
    }
    writer.reset(); // finishes the header and the cue chunks
    return true;
}
} // namespace sv::song::files
