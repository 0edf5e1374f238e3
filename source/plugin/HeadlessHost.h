#pragma once

// Runs the processor without a host or a sound card: picks the build kind it believes it runs in,
// prepares it, feeds it blocks with MIDI and a host transport, and turns the message loop so its
// timers tick. The tests, the benchmarks and svhost drive the processor through it.
//
// The caller owns the message loop: construct a juce::ScopedJuceInitialiser_GUI on the thread that
// makes the host first, and call everything here on that thread (it plays the audio thread too).

#include "plugin/SkyvendaleProcessor.h"

#include <memory>
#include <optional>

namespace sv::plugin
{
/** A host transport that the caller sets between blocks and that follows the blocks it sees. */
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override;

    std::optional<double> bpm; // none: the host reports no tempo
    double ppq = 0.0;
    bool playing = false;
    bool reportsPosition = true; // false: the host gives no position at all

    /** Moves the position on by a block when playing. */
    void advance (int numSamples, double sampleRate) noexcept;
};

/** What one block produced. */
struct BlockResult
{
    float peakLeft = 0.0f, peakRight = 0.0f;
    int noteOns = 0, noteOffs = 0, otherMidi = 0;
    double milliseconds = 0.0;
    bool finite = true; // no NaN or infinity in the output
};

class HeadlessHost
{
public:
    /** Makes the framework report kind as the wrapper that loaded the plug-in; processors made
        afterwards read it when they are built. */
    static void setBuildKind (juce::AudioProcessor::WrapperType kind);

    /** Sets the build kind, then makes the processor (its threads and timers start). */
    explicit HeadlessHost (juce::AudioProcessor::WrapperType kind = juce::AudioProcessor::wrapperType_VST3);
    ~HeadlessHost();

    SkyvendaleProcessor& processor() { return *instance; }
    FakePlayHead playHead;

    /** Enables the buses, tells the processor the rate and block size and calls prepareToPlay. */
    void prepare (double sampleRate, int blockSize);

    /** Runs one block of numSamples (at most the prepared block size) with incoming MIDI; input
        channels carry input when given, else silence. The output stays in output(). */
    BlockResult process (int numSamples, const juce::MidiBuffer& midiIn = {}, const juce::AudioBuffer<float>* input = nullptr);

    const juce::AudioBuffer<float>& output() const { return buffer; }
    const juce::MidiBuffer& midiOut() const { return midi; }

    /** Deletes the processor now (the destructor's waits included). */
    void destroy();

    /** Dispatches waiting messages (timer callbacks, posted calls) for about milliseconds. */
    static void pumpMessages (int milliseconds);

private:
    std::unique_ptr<SkyvendaleProcessor> instance;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    double rate = 48000.0;
    int maxBlock = 0;
};
} // namespace sv::plugin
