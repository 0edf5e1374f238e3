/*
 * Renders grains to memory by driving a private Synth in blocks of at most 512 samples, each with
 * a playing transport whose beat position follows the sample position. One renderer plays a list
 * of timed notes, the other holds a single note over a range of bars and then scales the result
 * towards the loudness of its source. Both prepare the synth first, then hand it source and
 * settings, which it takes over at its next process call. The synth adds to what it is given, so
 * the buffers are cleared beforehand.
 */
#include "audio/grains/GrainRender.h"

#include "audio/grains/GrainSynth.h"

#include <algorithm>
#include <cmath>

namespace sv::grains
{
namespace
{
    // One edge of a note on the sample timeline; each note gives two, a start and a release.
    struct Event
    {
        juce::int64 position;
        int pitch;
        float velocity;
        bool start;
    };
} // namespace

// Notes become one sorted list of events, and the loop then alternates between firing the events
// that are due and rendering up to the next one.
juce::AudioBuffer<float> renderNotes (SourcePtr source, const Settings& settings, const std::vector<TimedNote>& notes, double bpm,
                                      double sampleRate)
{
    const double tempo = bpm > 1.0 ? bpm : 120.0;
    // At 120 bpm and 48000 Hz a beat is 24000 samples.
    const double samplesPerBeat = 60.0 / tempo * sampleRate;

    std::vector<Event> events;
    juce::int64 lastEnd = 0;
    for (auto& n : notes)
    {
        // A time that is not finite has no sample position, so the note is left out.
        if (!std::isfinite (n.start) || !std::isfinite (n.length))
            continue;
        // A negative start moves to beat 0 but the length is kept: start -1 with length 2 ends at
        // beat 2.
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
    // The buffer counts samples in int, so a longer total is cut to what int can hold.
    juce::AudioBuffer<float> out (2, (int) juce::jmin (total, (juce::int64) std::numeric_limits<int>::max()));
    out.clear();

    auto synth = std::make_unique<Synth>();
    synth->prepare (sampleRate, offlineBlockSize);
    synth->setSource (std::move (source));
    synth->setSettings (settings);
    Transport start;
    start.playing = true;
    start.bpm = tempo;
    // noteOn reads the choke setting, which is still the default until process has run. With 0
    // samples process returns before it touches the null pointers.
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
        // The chunk stops at the next event so that it lands on its exact sample. Events up to pos
        // are already consumed, so the chunk is at least 1 sample and the loop advances.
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

juce::int64 recordingLength (double tempo, int firstBar, int bars)
{
    const double bpm = tempo > 0.0 ? tempo : 120.0;
    // A bar is four beats of 60 / bpm seconds, so 2 seconds at 120 bpm.
    const double secondsPerBar = 240.0 / bpm;
    const double end = (double) juce::jmax (0, firstBar) + (double) juce::jmax (0, bars);
    // Tempo 120, first bar 2 and 4 bars end after 6 bars or 12 s; with the 2 s tail that is 14 s,
    // or 672000 samples.
    return (juce::int64) (end * secondsPerBar * recordingRate + recordingTailSeconds * recordingRate);
}

float sourceLevel (const Source& source, float trimStart, float trimEnd)
{
    const auto& audio = source.buffer;
    const int n = audio.getNumSamples();
    if (audio.getNumChannels() < 1 || n < 1)
        return 0.0f;
    // The start stays below n and the end at least one sample above it, so the measured range is
    // not empty even when the trims meet or cross.
    const int start = juce::jlimit (0, n - 1, (int) ((double) trimStart * n));
    const int end = juce::jlimit (start + 1, n, (int) ((double) trimEnd * n));
    const float left = audio.getRMSLevel (0, start, end - start);
    const float right = audio.getNumChannels() > 1 ? audio.getRMSLevel (1, start, end - start) : 0.0f;
    return 0.5f * (left + right);
}

float levelMatchGain (float source, float recorded)
{
    constexpr float audible = 0.000001f;
    // Written as negated comparisons so that NaN also gives a gain of 1.
    if (!(source > audible) || !(recorded > audible))
        return 1.0f;
    // A source at 0.2 and a recording at 0.1 give 2; a recording 100 times too quiet gets 6, not
    // 100.
    return juce::jlimit (0.25f, 6.0f, source / recorded);
}

juce::AudioBuffer<float> renderRecording (SourcePtr source, const Settings& settings, double tempo, int firstBar, int bars)
{
    const double bpm = tempo > 0.0 ? tempo : 120.0;
    const double samplesPerBar = 240.0 / bpm * recordingRate;
    const auto total = (int) juce::jmin (recordingLength (bpm, firstBar, bars), (juce::int64) std::numeric_limits<int>::max());
    juce::AudioBuffer<float> out (2, total);
    out.clear();
    if (source == nullptr)
        return out;

    const auto start = (juce::int64) ((double) juce::jmax (0, firstBar) * samplesPerBar);
    const auto end = (juce::int64) ((double) (juce::jmax (0, firstBar) + juce::jmax (0, bars)) * samplesPerBar);

    auto synth = std::make_unique<Synth>();
    synth->prepare (recordingRate, offlineBlockSize);
    synth->setSource (source);
    synth->setSettings (settings);

    bool held = false;
    // Rendering begins at the first held bar; the bars before it stay as cleared. No priming call
    // is needed here, since the one note finds no others to choke.
    for (juce::int64 pos = start; pos < total; pos += offlineBlockSize)
    {
        if (pos == start)
        {
            synth->noteOn (recordingNote, recordingVelocity);
            held = true;
        }
        // Checked once per block, so the release falls on the first block that starts at or after
        // the end, up to 511 samples late. With 0 bars it follows the start at once.
        if (held && pos >= end)
        {
            synth->noteOff (recordingNote);
            held = false;
        }
        Transport transport;
        transport.playing = true;
        transport.bpm = bpm;
        transport.ppq = (double) pos / recordingRate * bpm / 60.0;
        const int chunk = (int) juce::jmin ((juce::int64) offlineBlockSize, (juce::int64) total - pos);
        synth->process (out.getWritePointer (0, (int) pos), out.getWritePointer (1, (int) pos), chunk, transport);
    }

    // As loud as the trimmed source, over the range the note was held.
    const int from = (int) juce::jmin (start, (juce::int64) total);
    const int to = (int) juce::jmin (end, (juce::int64) total);
    // A range without samples has no level to match.
    if (to > from)
    {
        const float recorded = 0.5f * (out.getRMSLevel (0, from, to - from) + out.getRMSLevel (1, from, to - from));
        const float gain = levelMatchGain (sourceLevel (*source, settings.trimStart, settings.trimEnd), recorded);
        if (gain != 1.0f)
            out.applyGain (gain);
    }
    // Measured after level matching, as that gain can lift the peak above the limit. The whole
    // buffer is scaled, tail included.
    const float peak = out.getMagnitude (0, total);
    if (peak > recordingPeak)
        out.applyGain (recordingPeak / peak);
    return out;
}
} // namespace sv::grains
