#include "plugin/TakeWriter.h"

namespace sv::plugin
{
namespace
{
    constexpr int idleWaitMs = 10; // at 48 kHz the FIFO holds 2.7 s: this leaves it nearly empty
}

TakeWriter::TakeWriter (std::unique_ptr<juce::AudioFormatWriter> w, juce::TimeSliceThread& t)
    : writer (std::move (w)), thread (t),
      flushInterval (juce::jmax ((juce::int64) 1, (juce::int64) (writer != nullptr ? writer->getSampleRate() : 48000.0)))
{
    thread.addTimeSliceClient (this);
}

TakeWriter::~TakeWriter()
{
    thread.removeTimeSliceClient (this); // waits while a slice of this writer runs
    while (drain() > 0)
    {
    }
    writer.reset(); // completes the header and closes the file
}

bool TakeWriter::write (const float* const* data, int numSamples) noexcept
{
    if (numSamples <= 0)
        return true;
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToWrite (numSamples, start1, size1, start2, size2);
    if (size1 + size2 < numSamples)
        return false; // the record thread fell behind: this block is lost
    for (int c = 0; c < 2; ++c)
    {
        if (size1 > 0)
            buffer.copyFrom (c, start1, data[c], size1);
        if (size2 > 0)
            buffer.copyFrom (c, start2, data[c] + size1, size2);
    }
    fifo.finishedWrite (size1 + size2);
    return true;
}

int TakeWriter::useTimeSlice()
{
    drain();
    return idleWaitMs;
}

int TakeWriter::drain()
{
    if (writer == nullptr)
        return 0;
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToRead (fifo.getNumReady(), start1, size1, start2, size2);
    const int moved = size1 + size2;
    if (size1 > 0)
        writer->writeFromAudioSampleBuffer (buffer, start1, size1);
    if (size2 > 0)
        writer->writeFromAudioSampleBuffer (buffer, start2, size2);
    fifo.finishedRead (moved);
    written += moved;
    sinceFlush += moved;
    if (sinceFlush >= flushInterval)
    {
        sinceFlush = 0;
        writer->flush(); // the header tells the length written so far
    }
    return moved;
}
} // namespace sv::plugin
