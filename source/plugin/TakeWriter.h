#pragma once

// The audio take's writer. The audio callback copies each block into a fixed lock-free FIFO and
// returns; the record thread drains the FIFO into the WAV file on its own schedule, every few
// milliseconds, and completes the file's header about once a second, so a take cut off by a crash
// still reads up to its last second. Unlike the framework's threaded writer, write() never wakes
// the record thread (waking it takes a mutex), so the audio side takes no lock at all.

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

namespace sv::plugin
{
class TakeWriter : private juce::TimeSliceClient
{
public:
    static constexpr int fifoSamples = 131072;

    /** Takes writer over (two channels) and registers with thread, which must be running. Any thread but the audio and record threads. */
    TakeWriter (std::unique_ptr<juce::AudioFormatWriter> writer, juce::TimeSliceThread& thread);

    /** Leaves the thread, writes out what the FIFO still holds and completes the file; waits for the disk, so a finished take's writer goes
     * on a worker. Any thread but the audio and record threads. */
    ~TakeWriter() override;

    /** Copies numSamples of two channels into the FIFO; false (and nothing kept) when it lacks the
        room. Never allocates, locks or waits. Audio thread. */
    bool write (const float* const* data, int numSamples) noexcept;

    /** Samples waiting in the FIFO. Any thread. */
    int waiting() const noexcept { return fifo.getNumReady(); }

    /** Samples written to the file so far. Any thread. */
    juce::int64 samplesWritten() const noexcept { return written.load(); }

private:
    int useTimeSlice() override;
    /** Moves what waits in the FIFO to the file; the samples moved. */
    int drain();

    juce::AbstractFifo fifo{ fifoSamples };
    juce::AudioBuffer<float> buffer{ 2, fifoSamples };
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::TimeSliceThread& thread;
    std::atomic<juce::int64> written{ 0 };
    juce::int64 sinceFlush = 0;
    const juce::int64 flushInterval; // about a second of samples
};
} // namespace sv::plugin
