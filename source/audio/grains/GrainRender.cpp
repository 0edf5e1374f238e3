#include "audio/grains/GrainRender.h"

#include "audio/grains/GrainSynth.h"

#include <algorithm>
#include <cmath>

namespace sv::grains
{
namespace
{
    struct Event
    {
        juce::int64 position;
        int pitch;
        float velocity;
        bool start;
    };
} // namespace

juce::AudioBuffer<float> renderNotes (SourcePtr source, const Settings& settings, const std::vector<TimedNote>& notes, double bpm,
                                      double sampleRate)
{
    const double tempo = bpm > 1.0 ? bpm : 120.0;
    const double samplesPerBeat = 60.0 / tempo * sampleRate;

    std::vector<Event> events;
    juce::int64 lastEnd = 0;
    for (auto& n : notes)
    {
        if (!std::isfinite (n.start) || !std::isfinite (n.length))
            continue;
        const double startBeat = juce::jmax (0.0, n.start);
        const double endBeat = startBeat + juce::jmax (0.0, n.length);
        const auto on = (juce::int64) (startBeat * samplesPerBeat);
        const auto off = (juce::int64) (endBeat * samplesPerBeat);
        events.push_back ({ on, n.pitch, n.velocity, true });
        events.push_back ({ off, n.pitch, 0.0f, false });
        lastEnd = juce::jmax (lastEnd, off);
    }
    // A note that ends where the same pitch starts again is released first.
    std::stable_sort (events.begin(), events.end(),
                      [] (const Event& a, const Event& b)
                      { return a.position != b.position ? a.position < b.position : (!a.start && b.start); });

    const auto total = lastEnd + (juce::int64) (offlineTailSeconds * sampleRate);
    juce::AudioBuffer<float> out (2, (int) juce::jmin (total, (juce::int64) std::numeric_limits<int>::max()));
    out.clear();

    auto synth = std::make_unique<Synth>();
    synth->prepare (sampleRate, offlineBlockSize);
    synth->setSource (std::move (source));
    synth->setSettings (settings);
    Transport start;
    start.playing = true;
    start.bpm = tempo;
    synth->process (nullptr, nullptr, 0, start); // takes the source and settings over before the first note

    size_t next = 0;
    const juce::int64 length = out.getNumSamples();
    for (juce::int64 pos = 0; pos < length;)
    {
        for (; next < events.size() && events[next].position <= pos; ++next)
        {
            if (events[next].start)
                synth->noteOn (events[next].pitch, events[next].velocity);
            else
                synth->noteOff (events[next].pitch);
        }
        auto chunk = juce::jmin ((juce::int64) offlineBlockSize, length - pos);
        if (next < events.size())
            chunk = juce::jmin (chunk, events[next].position - pos);

        Transport transport;
        transport.playing = true;
        transport.bpm = tempo;
        transport.ppq = (double) pos / samplesPerBeat;
        synth->process (out.getWritePointer (0, (int) pos), out.getWritePointer (1, (int) pos), (int) chunk, transport);
        pos += chunk;
    }
    return out;
}
} // namespace sv::grains
