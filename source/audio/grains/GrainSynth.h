#pragma once

// The granular instrument: while notes are held it starts short windowed grains from one source,
// at a rate per second or on the beat, sums them into a stereo block and runs the sum through a
// high-pass and low-pass filter, a drive, a reverb and an output level.
//
// Threads: the thread that calls process (the audio thread, or an offline renderer's own thread
// for its private synth) also calls noteOn and noteOff and owns everything the sound is made
// from. Other threads hand in settings and sources under a short spin lock that the audio
// thread only tries, once per block; page notes arrive through a lock-free queue.

#include "audio/grains/GrainFilter.h"
#include "audio/grains/GrainSettings.h"
#include "audio/grains/GrainSource.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <vector>

namespace sv::grains
{
/** Where the music is, given to every process call. */
struct Transport
{
    bool playing = false; // ppq is valid and moving; otherwise the synth runs its own beat clock
    double ppq = 0.0;     // beat position (quarter notes) at the block's first sample
    double bpm = 120.0;   // 1 or less counts as 120
};

/** One entry of the note queue. */
struct NoteEvent
{
    int note = 60;
    float velocity = 0.0f;
    bool on = false; // false = note-off
};

class Synth
{
public:
    static constexpr int poolSize = 384;    // live grains at most
    static constexpr int numSlots = 16;     // held notes at most
    static constexpr int queueSize = 256;   // note queue slots (one stays free)
    static constexpr int displaySlots = 96; // grains shown by the page
    static constexpr int tableSize = 1024;  // window table length
    static constexpr int keptSourceCount = 3;

    struct Grain
    {
        bool active = false;
        double position = 0.0; // source samples, fractional
        double step = 1.0;     // source samples per output sample; negative when reversed
        int length = 0;        // output samples
        int age = 0;           // output samples played
        int startOffset = 0;   // sample of the current block at which it starts
        int shape = 1;         // window shape
        float leftGain = 0.0f, rightGain = 0.0f, amplitude = 0.0f;
        float edge = 0.0f; // share of the length used for trapezoid and square fades
    };

    struct Voice
    {
        bool active = false;
        int note = 60;
        float velocity = 1.0f;     // 0.05..1
        double countdown = 0.0;    // output samples to the next grain (free timing)
        juce::int64 count = 0;     // samples processed since the note started
        double previousBeat = 0.0; // beat of the slot's previous sample (sync timing)
    };

    // Display values: written by the audio thread, read by anyone.
    std::array<std::atomic<float>, displaySlots> grainPos;   // fraction of the source, -1 = empty
    std::array<std::atomic<float>, displaySlots> grainLevel; // window x pan sum, relative to the grain's level
    std::atomic<int> liveGrains{ 0 };
    std::atomic<int> currentStep{ -1 };
    std::atomic<float> peak{ 0.0f };
    std::atomic<int> lastNote{ -1 };
    std::atomic<int> noteOnCount{ 0 };
    std::atomic<int> heldNotes{ 0 };

    /** Builds the window tables. Not on the audio thread. */
    Synth();
    ~Synth();

    /** Sizes the work buffers, restarts the filters and frees all grains and notes. Before audio
        runs and whenever the rate or largest block changes; never at the same time as process. */
    void prepare (double sampleRate, int blockSize);

    /** Hands in new settings, taken over at the audio thread's next block. Any non-audio thread. */
    void setSettings (const Settings& settings);

    /** Hands in a new source (empty = silence), taken over at the audio thread's next block. The
        newest three sources, and the one the audio thread plays, are kept alive here; older ones
        are released on this thread. Any non-audio thread. */
    void setSource (SourcePtr source);

    /** Queues a note for the next block; false (dropped) when the queue is full. One producer thread. */
    bool queueNote (int note, float velocity, bool on);

    /** Starts a note. The thread that calls process. */
    void noteOn (int note, float velocity);

    /** Releases a note; its grains play to their end. The thread that calls process. */
    void noteOff (int note);

    /** The settings the synth plays, for edits made between blocks on the thread that calls process
        (host automation); a handed-in record replaces them at the next block. Audio thread. */
    Settings& liveSettings() noexcept { return settings; }

    /** Renders one block and adds it to left and right (never clears them). Audio thread. */
    void process (float* left, float* right, int numSamples, const Transport& transport);

private:
    struct Block; // values fixed for one chunk

    void takeOver();
    void drainQueue();
    float renderChunk (float* left, float* right, int n, double startBeat, double beatsPerSample, bool playing);
    void scheduleGrains (Voice& voice, const Block& block, int n);
    void startGrain (const Voice& voice, const Block& block, int cell, const KnobRow& knobs, double interval, int offset);
    void renderGrains (const Block& block, int n);
    float window (const Grain& grain, float t) const noexcept;
    void updateFilters();
    void runFilterStage (int n);
    float writeOutput (float* left, float* right, int n);
    int countHeld();
    int takeFreeGrain();

    double sampleRate = 44100.0;
    Settings settings;
    Settings pendingSettings;
    const Source* source = nullptr;
    const Source* pendingSource = nullptr;
    std::vector<SourcePtr> keptSources;
    SourcePtr sourceInUse; // keeps the played source alive once it has left keptSources
    bool settingsPending = false;
    bool sourcePending = false;
    juce::SpinLock lock;

    std::array<Grain, poolSize> grains;
    int firstFreeHint = 0; // no free grain below this index
    std::array<Voice, numSlots> voices;
    std::array<std::array<float, tableSize>, 3> tables; // gaussian, hann, triangle
    std::vector<float> workLeft, workRight;
    std::array<BiquadSection, 4> filters; // high-pass left, right; low-pass left, right
    float filterKey = -1.0f;
    juce::Reverb reverb;
    juce::Random random{ 1234 };
    float outputGain = 1.0f;
    int heldCount = 0;
    bool clockRunning = false;
    double clockBeats = 0.0;
    juce::AbstractFifo noteFifo{ queueSize };
    std::array<NoteEvent, queueSize> noteQueue;
    int noteStarts = 0;

    JUCE_DECLARE_NON_COPYABLE (Synth)
};
} // namespace sv::grains
