#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>

namespace sv::demo
{
/** A process-wide stereo ring through which the scripted demo records what the program plays.
    One writer (the audio callback) and one reader (the demo driver's timer); neither side locks. */
class AudioTap
{
public:
    static constexpr int capacity = 1440000; // 30 s at 48 kHz

    AudioTap();

    std::atomic<bool> on{ false };
    std::atomic<double> sampleRate{ 48000.0 };

    /** Copies as much of the block as fits; the rest is dropped (the newest frames). Audio thread. */
    void write (const float* left, const float* right, int numFrames) noexcept;

    /** Writes every waiting frame to writer and frees their space. Returns the frames written.
        Message thread. */
    int drainInto (juce::AudioFormatWriter& writer);

    /** Drops every waiting frame from the reader's side: safe while a block is still being written.
        Message thread. */
    void discardWaiting() noexcept { fifo.finishedRead (fifo.getNumReady()); }

    /** Empties the ring (a new capture). Only while nothing writes. */
    void reset() noexcept { fifo.reset(); }

    int framesWaiting() const noexcept { return fifo.getNumReady(); }

private:
    juce::AbstractFifo fifo{ capacity };
    juce::AudioBuffer<float> buffer{ 2, capacity };
};

/** The one tap, built on first use (11.5 MB, so only a demo builds it). Call it first from the demo
    driver, never from the audio thread. Any thread but audio. */
AudioTap& tap();

/** The rate the processor prepared for: the tap's now if built, and the one it is built with. Any thread but audio. */
void setSampleRate (double rate) noexcept;

/** The tap when it has been built, else nullptr; never builds it. Audio thread. */
AudioTap* tapIfBuilt() noexcept;
} // namespace sv::demo
