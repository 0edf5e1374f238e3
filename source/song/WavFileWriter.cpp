#include "song/WavFileWriter.h"

namespace sv::song
{
namespace
{
    constexpr int streamBuffer = 1 << 20; // large writes: the kernel copy is the cost, not the calls
}

WavFileWriter::WavFileWriter (const juce::File& file, double sampleRate, int numChannels, int bitsPerSample)
{
    auto out = std::make_unique<juce::FileOutputStream> (file, streamBuffer);
    if (! out->openedOk() || ! out->setPosition (0) || out->truncate().failed())
        return;
    auto* raw = out.get();
    juce::WavAudioFormat wav;
    writer.reset (wav.createWriterFor (raw, sampleRate, (unsigned) numChannels, bitsPerSample, {}, 0));
    if (writer != nullptr)
    {
        out.release(); // the writer owns the stream now
        stream = raw;
    }
}

WavFileWriter::~WavFileWriter() = default;

bool WavFileWriter::write (const float* const* channels, int numSamples)
{
    if (writer == nullptr || failed)
        return false;
    if (numSamples > 0 && ! writer->writeFromFloatArrays (channels, (int) writer->getNumChannels(), numSamples))
        failed = true;
    return ! failed;
}

bool WavFileWriter::finish()
{
    if (writer == nullptr)
        return false;
    bool ok = ! failed && writer->flush(); // the header for the length written
    stream->flush();
    ok = ok && stream->getStatus().wasOk();
    writer.reset(); // writes the same header again and closes the file
    stream = nullptr;
    return ok;
}
} // namespace sv::song
