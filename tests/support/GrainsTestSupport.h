#pragma once

// Small fixtures for the granular synth tests: sources made in memory and block-wise rendering.

#include "audio/grains/GrainSynth.h"

#include <cmath>
#include <functional>

namespace grainstest
{
constexpr double rate = 48000.0;

/** A source of the given length whose samples come from value(channel, index). */
inline sv::grains::SourcePtr makeSource (double seconds, const std::function<float (int, int)>& value, double sourceRate = rate)
{
    auto s = std::make_shared<sv::grains::Source>();
    const int n = (int) (seconds * sourceRate);
    s->buffer.setSize (2, n);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            s->buffer.setSample (c, i, value (c, i));
    s->rate = sourceRate;
    s->peaks = sv::grains::makePeaks (s->buffer);
    return s;
}

inline sv::grains::SourcePtr sineSource (double hz = 440.0, double seconds = 8.0)
{
    return makeSource (seconds,
                       [hz] (int, int i) { return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate); });
}

/** A synth prepared at 48 kHz with the source and settings already taken over. */
inline std::unique_ptr<sv::grains::Synth> makeSynth (sv::grains::SourcePtr source, const sv::grains::Settings& settings,
                                                     int blockSize = 512)
{
    auto synth = std::make_unique<sv::grains::Synth>();
    synth->prepare (rate, blockSize);
    synth->setSource (std::move (source));
    synth->setSettings (settings);
    sv::grains::Transport t;
    synth->process (nullptr, nullptr, 0, t);
    return synth;
}

/** Renders samples in blocks of blockSize into a new buffer; the transport moves on by itself when
    playing. startSample is where the render begins on the transport. */
inline juce::AudioBuffer<float> render (sv::grains::Synth& synth, int samples, int blockSize, bool playing = true, double bpm = 120.0,
                                        juce::int64 startSample = 0)
{
    juce::AudioBuffer<float> out (2, samples);
    out.clear();
    const double beatsPerSample = (bpm / 60.0) / rate;
    for (int done = 0; done < samples; done += blockSize)
    {
        sv::grains::Transport t;
        t.playing = playing;
        t.bpm = bpm;
        t.ppq = (double) (startSample + done) * beatsPerSample;
        const int n = juce::jmin (blockSize, samples - done);
        synth.process (out.getWritePointer (0, done), out.getWritePointer (1, done), n, t);
    }
    return out;
}

inline bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (!std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}

inline float level (const juce::AudioBuffer<float>& b, int start = 0, int length = -1)
{
    if (length < 0)
        length = b.getNumSamples() - start;
    return juce::jmax (b.getMagnitude (0, start, length), b.getMagnitude (1, start, length));
}

inline bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < 2; ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}
} // namespace grainstest
