#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

/** The real-time one-shot sample player behind the drum pads, the step grid's looping previews, the
    chop pads and MIDI notes on pads: 32 voices, closed hat cuts open hat, released voices fade over
    12 ms, and a looping pattern of hits plays in song time. Samples are 48 kHz buffers by note. */
class LiveDrums
{
public:
    struct Hit
    {
        double time = 0.0; // beats of song time for a pattern hit; 0 for a queued hit
        int note = 0;
        float velocity = 1.0f;
        double length = 0.0; // beats (pattern) or seconds (queued); <= 0 plays to the end
    };

    struct Voice
    {
        const juce::AudioBuffer<float>* sample = nullptr; // owned by the sample set
        double position = 0.0;
        float gain = 1.0f;
        int offset = 0;
        int note = 0;
        bool active = false;
        int releaseAt = -1;
        int age = 0;
        float env = 1.0f;
    };

    static constexpr int numVoices = 32;
    static constexpr int maxPending = 16;
    static constexpr int maxReleases = 128;

    LiveDrums();

    /** Queues a hit for the next block; dropped when 16 are already waiting. Message thread. */
    void audition (int note, float velocity, double lengthSeconds);

    /** The same hit from the audio thread, which must not wait on the lock: it waits in a list of
        the audio thread's own until its next process (kept over while the lock is busy); dropped
        when 16 already wait. Audio thread, before process. */
    void auditionFromAudio (int note, float velocity, double lengthSeconds) noexcept;

    /** Adds the block's drums into left and right. Only try-locks: a busy lock skips the block.
        Audio thread. */
    void process (float* left, float* right, int numSamples, double sampleRate, bool playPattern, double fromBeat, double toBeat,
                  float patternGain) noexcept;

    /** Swaps in a new sample set and silences every voice; the old set is freed on the caller's
        thread, outside the lock. Message thread. */
    void setSamples (std::map<int, std::shared_ptr<juce::AudioBuffer<float>>> newSamples);

    /** Replaces the looping pattern and its loop. Message thread. */
    void setPattern (std::vector<Hit> newPattern, double newLoopStart, double newLoopLength);

    /** Asks the voices of a note to begin their release at the next block; dropped when the list is
        full. Message thread. */
    void release (int note);

    /** For tests and meters: a copy of the voice pool, taken under the lock. */
    std::array<Voice, numVoices> voicesSnapshot() const;

    /** For tests and tools: each note's sample length in samples, taken under the lock. Not the audio thread. */
    std::map<int, int> sampleLengths() const;

private:
    void start (int note, float velocity, int offset, float gain, int lengthSamples) noexcept;

    // Reserved at construction and only ever cleared, so the audio thread never grows them.
    std::vector<int> releases;
    mutable juce::SpinLock lock;
    std::map<int, std::shared_ptr<juce::AudioBuffer<float>>> samples;
    std::vector<Hit> pattern;
    std::vector<Hit> pending;
    double loopStart = 0.0;
    double loopLength = 4.0;
    std::array<Voice, numVoices> voices{};
    std::uint64_t stealCounter = 0;
    std::array<Hit, maxPending> audioPending{}; // the audio thread's own hits, taken by process
    int audioPendingCount = 0;
};
