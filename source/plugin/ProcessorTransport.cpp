// The song stage's take steps: the armed MIDI track's notes stamped with their beat, and the
// microphone written into the audio take. Audio thread; neither allocates nor waits.

#include "plugin/ProcessorBlockParts.h"

void SkyvendaleProcessor::stampTakeEvents (double start, double speed, double beatsPerSample) noexcept
{
    // What the ring cannot hold is lost: the message thread's drain makes room again.
    for (int i = 0; i < blockEventCount; ++i)
    {
        auto event = blockEvents[(size_t) i];
        event.time = beatsPerSample * (start + event.time * speed);
        if (!takeEventRing.push (event))
            break;
    }
    blockEventCount = 0;
}

void SkyvendaleProcessor::writeAudioTake (double start, int n) noexcept
{
    if (!midiTakeOn.load() || recordTrack.load() < 0 || getTotalNumInputChannels() <= 0 || n <= 0 || (int) recordBuffers[0].size() < n ||
        (int) recordBuffers[1].size() < n)
        return;

    if (!recording.load())
    {
        takeStart = start; // before the flag, so whoever sees the flag sees where the take began
        recording = true;
    }

    // A busy lock, or a writer whose queue is full, loses this block of the take.
    const juce::SpinLock::ScopedTryLockType hold (recordLock);
    if (hold.isLocked() && recordWriter != nullptr)
    {
        const float* channels[] = { recordBuffers[0].data(), recordBuffers[1].data() };
        recordWriter->write (channels, n);
    }
}
