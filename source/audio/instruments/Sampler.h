#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace sv
{
/** The multi-sampled instrument of the sound page: zones by velocity and note range, 32 voices.
    Notes reach it through a small fixed queue that is handled, with the voices' rendering, under one
    try-lock per block, so a zone swap on another thread can never race a voice start. */
class Sampler
{
public:
    struct Layer
    {
        std::shared_ptr<juce::AudioBuffer<float>> sample;
        double sourceRate = 48000.0;
        double rootNote = 60.0;
        float velocityLow = 0.0f, velocityHigh = 1.0f;
        int noteLow = 0, noteHigh = 127;
        bool choke = false; // a new hit stops the voices already playing this layer
        juce::String name;  // a chop's label ("1", "2", ...)
    };

    struct Voice
    {
        bool active = false;
        bool releasing = false;
        bool octaveUp = false;
        const Layer* layer = nullptr;
        int note = 0;
        int offset = 0;
        double position = 0.0;
        double increment = 1.0;
        float gain = 1.0f;
        float level = 0.0f;
        float filterCoef = 1.0f;
        float lowLeft = 0.0f, lowRight = 0.0f;
    };

    /** A key event for the next rendered block. */
    struct NoteEvent
    {
        int note = 0;
        float velocity = 0.0f;
        int offset = 0;
        bool on = true;
    };

    static constexpr int numVoices = 32;
    static constexpr int maxQueuedNotes = 1024; // a full block of key events, offs included

    Sampler();

    std::atomic<float> startAmount{ 0.0f }; // a note starts at startAmount x 0.8 of its zone
    std::atomic<float> detuneCents{ 0.0f }; // random detune within +- this many cents
    std::atomic<float> octaveGain{ 0.0f };  // the octave-up double plays above 0.01
    std::atomic<float> releaseSeconds{ 0.18f };

    /** Picks the zone, takes a voice and sets it up. Called by renderBlock under the lock, or
        directly by a caller that otherwise keeps the zones from changing. Audio thread. */
    void startVoice (int note, float velocity, int offset, float gain, bool octaveUp) noexcept;

    /** Queues a key event for the next block; when the queue is full the event is dropped.
        Audio thread. */
    void queueNote (const NoteEvent& event) noexcept;

    /** Handles the queued notes (with their octave-up doubles) and adds the voices' output into left
        and right. When another thread holds the zones, nothing plays and the notes wait for the
        next block. Audio thread. */
    void renderBlock (float* left, float* right, int numSamples, double sampleRate) noexcept;

    /** Replaces the zones and silences every voice; the old zones are freed on this thread.
        Message thread. */
    void setLayers (std::vector<Layer> newLayers);

    /** Marks every voice releasing. Any thread. */
    void releaseAll() noexcept;

    /** A copy of the voices, under the lock (tests and meters). */
    std::array<Voice, numVoices> voicesSnapshot() const;

    void setSampleRate (double rate) noexcept { sampleRate = rate; }

private:
    mutable juce::SpinLock lock;
    std::vector<Layer> layers;
    std::array<Voice, numVoices> voices{};
    double sampleRate = 48000.0;
    juce::Random random;

    std::array<NoteEvent, maxQueuedNotes> queued{};
    int numQueued = 0;
};
} // namespace sv
