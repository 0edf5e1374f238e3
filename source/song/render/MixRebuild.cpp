/*
 * Sums stem files into one stereo buffer, limits it and writes it as a WAV. mixFromStems opens
 * each stem in turn and lets the buffer grow to the longest one; rebuildMix adds the checks on
 * folder and rate, the file name and the write. The WAV is first built complete in memory, so the
 * old mix is replaced only once the new one exists in full. Samples are added one to one with no
 * rate conversion here, so the stems have to share the rate passed in.
 */
#include "song/render/MixRebuild.h"

#include "audio/dsp/Limiter.h"
#include "base/AudioIn.h"
#include "base/SafeFile.h"
#include "song/render/SongRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <memory>

namespace sv::song::inline render
{
namespace
{
    constexpr int readChunk = 1 << 16;
    constexpr float ceilingDb = -1.0f;

    /** Adds the file's two channels into mix, growing it to the file's length. */
    bool addStem (const juce::File& file, juce::AudioBuffer<float>& mix, int& length)
    {
        const auto reader = audioin::open (file);
        if (reader == nullptr || reader->lengthInSamples <= 0)
            return false;
        // Half the int range leaves room for the loop below to step a whole chunk past the end
        // without overflowing.
        if (reader->lengthInSamples > std::numeric_limits<int>::max() / 2)
            return false;
        const int fileLength = (int) reader->lengthInSamples;
        if (fileLength > length)
        {
            mix.setSize (2, fileLength, true, true, false);
            for (int ch = 0; ch < 2; ++ch)
                mix.clear (ch, length, fileLength - length);
            length = fileLength;
        }
        juce::AudioBuffer<float> chunk (2, readChunk);
        for (int at = 0; at < fileLength; at += readChunk)
        {
            // The last chunk is shorter: 150000 samples are read as 65536, 65536 and 18928.
            const int n = std::min (readChunk, fileLength - at);
            // A failed read ends this stem but keeps what was already added, and the mix keeps its
            // grown length.
            if (!reader->read (&chunk, 0, n, at, true, true))
                break;
            // A mono stem plays on both sides.
            mix.addFrom (0, at, chunk, 0, 0, n);
            mix.addFrom (1, at, chunk, reader->numChannels > 1 ? 1 : 0, 0, n);
        }
        return true;
    }

    bool writeWavAtomically (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
    {
        juce::MemoryBlock bytes;
        {
            auto* stream = new juce::MemoryOutputStream (bytes, false);
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (stream, sampleRate, juce::AudioChannelSet::stereo(), 24, {}, 0));
            // The writer owns the stream only once it has been created, so on failure the stream
            // is freed by hand.
            if (writer == nullptr)
            {
                delete stream;
                return false;
            }
            if (!writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
                return false;
        } // the writer finishes the header and frees the stream here
        return sv::replaceFileAtomically (file, bytes.getData(), bytes.getSize());
    }
} // namespace

juce::AudioBuffer<float> mixFromStems (const Song& song, const std::vector<TrackInfo>& tracks, double sampleRate)
{
    juce::AudioBuffer<float> mix (2, 0);
    int length = 0;
    for (auto& track : tracks)
        if (track.file.isNotEmpty() && juce::File::isAbsolutePath (track.file))
            addStem (juce::File (track.file), mix, length);
    // Any stem that was opened has raised the length above 0, so 0 means that none could be used.
    if (length == 0)
        return {};

    // Lined up with the stems, as the song render's mix is.
    sv::limitInPlace (mix.getWritePointer (0), mix.getWritePointer (1), length, sampleRate > 0.0 ? sampleRate : 48000.0, ceilingDb,
                      song.playbackMakeupDb);
    return mix;
}

juce::File rebuildMix (const Song& song, const std::vector<TrackInfo>& tracks, const juce::File& folder, double sampleRate)
{
    // Written as a negated comparison so that a NaN rate is refused too.
    if (folder == juce::File() || !folder.isDirectory() || !(sampleRate > 0.0))
        return {};
    const auto mix = mixFromStems (song, tracks, sampleRate);
    if (mix.getNumSamples() == 0)
        return {};
    const auto file = folder.getChildFile (songFileName (song.title, "untitled") + " - full mix.wav");
    return writeWavAtomically (file, mix, sampleRate) ? file : juce::File();
}
} // namespace sv::song::render
