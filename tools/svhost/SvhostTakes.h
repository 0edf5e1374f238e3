#pragma once

// svhost run's takes and drops: --input FILE.wav feeds the microphone, --record TRACK arms an audio
// take, --midi-take TRACK records the MIDI file's notes into a MIDI track and --drop FILE@TRACK:BAR
// places audio, while the opened song plays. The steps the editor's record button and timer take
// (start, drain, stop, finish) are taken here around the blocks, and --realtime keeps the run at the
// sound card's pace; the report lists the messages,
// the edit pairs the workers queued and the files in the song's "voice" folder.

#include "plugin/SkyvendaleProcessor.h"

#include <stdexcept>
#include <utility>
#include <vector>

namespace svhost
{
/** A usage mistake in the take options (svhost exits 2). */
struct TakeUsageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

class Takes
{
public:
    using Options = std::vector<std::pair<juce::String, juce::String>>;

    /** Reads the options; throws TakeUsageError for a malformed one and std::runtime_error for an
        unreadable input file. */
    explicit Takes (const Options& options);

    /** Whether any take or drop option was given. */
    bool any() const { return input.getNumChannels() > 0 || recordTrack >= 0 || midiTrack >= 0 || !drops.empty(); }

    /** Whether the processor must be built as the standalone application (it alone has a microphone). */
    bool needsStandalone() const { return input.getNumChannels() > 0 || recordTrack >= 0; }

    /** Arms the tracks and starts recording mode as the record button does (the song plays). */
    void start (SkyvendaleProcessor& p);

    /** The microphone's block [start, start + n): the input file, silence past its end; null without one. */
    const juce::AudioBuffer<float>* inputFor (juce::int64 start, int n);

    /** After the block that ends at sample end: the editor timer's take steps (drain the MIDI take,
        stop when the song ended, finish a kept take), a wait while the take's writer is behind
        (svhost runs faster than real time), and with --realtime a wait for the sound card's pace. */
    void afterBlock (SkyvendaleProcessor& p, juce::int64 end, double rate);

    /** Stops recording, finishes the take, places the drops, waits for the workers and reports. */
    juce::var finish (SkyvendaleProcessor& p);

private:
    struct DropRequest
    {
        juce::File file;
        int track = -1, bar = 0;
    };

    juce::AudioBuffer<float> input, block;
    int recordTrack = -1, midiTrack = -1;
    std::vector<DropRequest> drops;
    bool armed = false, realtime = false;
    double startedMs = 0.0;
    juce::String armMessage, takeFile;
    juce::StringArray messages;
};
} // namespace svhost
