#pragma once

// Small synthetic signals for the analysis tests: sines, chords, seeded noise, drum-like clicks.

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace fixtures
{
inline double midiHz (double note)
{
    return 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
}

/** Adds a sine to a buffer from sample `from` for `length` samples, with a short fade at both ends. */
inline void addSine (std::vector<float>& x, double rate, double hz, float amplitude, size_t from = 0, size_t length = SIZE_MAX)
{
    const size_t to = std::min (x.size(), length == SIZE_MAX ? x.size() : from + length);
    const size_t fade = std::min<size_t> ((size_t) (0.005 * rate), (to - from) / 2);
    for (size_t i = from; i < to; ++i)
    {
        float g = amplitude;
        if (i - from < fade)
            g *= (float) (i - from) / (float) fade;
        if (to - i <= fade)
            g *= (float) (to - i) / (float) fade;
        x[i] += g * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) (i - from) / rate);
    }
}

inline std::vector<float> sine (double rate, double seconds, double hz, float amplitude = 1.0f)
{
    std::vector<float> x ((size_t) (seconds * rate), 0.0f);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) i / rate);
    return x;
}

/** A chord of MIDI notes, each with a few harmonics, shifted by `cents`. */
inline std::vector<float> chord (double rate, double seconds, const std::vector<double>& notes, double cents = 0.0)
{
    std::vector<float> x ((size_t) (seconds * rate), 0.0f);
    for (double note : notes)
        for (int h = 1; h <= 3; ++h)
            addSine (x, rate, h * midiHz (note + cents / 100.0), 0.2f / (float) h);
    return x;
}

inline std::vector<float> noise (size_t count, float amplitude, juce::int64 seed = 1)
{
    juce::Random random (seed);
    std::vector<float> x (count);
    for (auto& v : x)
        v = amplitude * (2.0f * random.nextFloat() - 1.0f);
    return x;
}

/** A decaying low sine burst (kick) at a time. */
inline void addKick (std::vector<float>& x, double rate, double at, float amplitude = 0.9f)
{
    const auto start = (size_t) (at * rate);
    for (size_t i = 0; i < (size_t) (0.15 * rate) && start + i < x.size(); ++i)
    {
        const double t = (double) i / rate;
        x[start + i] += amplitude * (float) (std::exp (-t * 30.0) *
                                             std::sin (2.0 * juce::MathConstants<double>::pi * (50.0 + 80.0 * std::exp (-t * 40.0)) * t));
    }
}

/** A short burst of seeded noise (snare or hat), high-passed by differencing for hats. */
inline void addNoiseHit (std::vector<float>& x, double rate, double at, double seconds, float amplitude, bool bright, juce::int64 seed)
{
    juce::Random random (seed);
    const auto start = (size_t) (at * rate);
    float previous = 0.0f, previousDiff = 0.0f;
    for (size_t i = 0; i < (size_t) (seconds * rate) && start + i < x.size(); ++i)
    {
        // Differencing twice leaves mostly the top octaves, as a hi-hat has.
        const float n = 2.0f * random.nextFloat() - 1.0f;
        const float diff = n - previous;
        const float v = bright ? 0.5f * (diff - previousDiff) : n;
        previous = n;
        previousDiff = diff;
        x[start + i] += amplitude * v * (float) std::exp (-(double) i / (seconds * rate) * 5.0);
    }
}

/** A small band on a bar grid: kick on 1 and 3, snare on 2 and 4, hats on eighths (or sixteenths),
    a triad pad and a bass note per bar from a chord progression, optionally a centred "voice".
    The pad sits on the left only, so the side signal carries it; drums, bass and voice are centred. */
struct Band
{
    double rate = 44100.0;
    double bpm = 120.0;
    int bars = 16;
    double leadIn = 0.0; // seconds of silence before the first downbeat
    std::vector<std::vector<int>> chords{ { 60, 64, 67 }, { 65, 69, 72 }, { 67, 71, 74 }, { 60, 64, 67 } };
    bool drums = true;
    bool sixteenthHats = false;
    double hatSwing = 0.0; // delay of the off-beat sixteenth hats, in sixteenths
    bool pad = true;
    bool bass = true;
    bool voice = false;
    std::vector<int> bassSilentBars; // bars where the bass rests

    struct Stereo
    {
        std::vector<float> left, right;

        std::vector<float> mono() const
        {
            std::vector<float> m (left.size());
            for (size_t i = 0; i < m.size(); ++i)
                m[i] = 0.5f * (left[i] + right[i]);
            return m;
        }

        std::vector<float> side() const
        {
            std::vector<float> d (left.size());
            for (size_t i = 0; i < d.size(); ++i)
                d[i] = 0.5f * (left[i] - right[i]);
            return d;
        }
    };

    Stereo render (double seconds = 0.0) const
    {
        const double beat = 60.0 / bpm;
        const double barSeconds = 4.0 * beat;
        const double total = seconds > 0.0 ? seconds : leadIn + bars * barSeconds + 1.0;
        std::vector<float> centre ((size_t) (total * rate), 0.0f), left (centre.size(), 0.0f);
        juce::int64 seed = 1;
        for (int b = 0; b < bars; ++b)
        {
            const double t0 = leadIn + b * barSeconds;
            const auto& c = chords[(size_t) b % chords.size()];
            if (drums)
            {
                addKick (centre, rate, t0);
                addKick (centre, rate, t0 + 2.0 * beat);
                addNoiseHit (centre, rate, t0 + beat, 0.12, 0.5f, false, seed++);
                addNoiseHit (centre, rate, t0 + 3.0 * beat, 0.12, 0.5f, false, seed++);
                for (int k = 0; k < 16; k += sixteenthHats ? 1 : 2)
                {
                    const double late = (k % 2 == 1) ? hatSwing : 0.0;
                    addNoiseHit (centre, rate, t0 + (k + late) * beat / 4.0, 0.03, 0.12f, true, seed++);
                }
            }
            const auto from = (size_t) (t0 * rate), length = (size_t) (barSeconds * rate);
            if (pad)
                for (int note : c)
                    addSine (left, rate, midiHz (note), 0.08f, from, length);
            if (bass && std::find (bassSilentBars.begin(), bassSilentBars.end(), b) == bassSilentBars.end())
                addSine (centre, rate, midiHz (c[0] - 24), 0.3f, from, length);
            if (voice)
                for (int q = 0; q < 4; ++q)
                    addSine (centre, rate, midiHz (c[(size_t) q % c.size()] + 12), 0.12f, from + (size_t) (q * beat * rate),
                             (size_t) (beat * rate * 0.9));
        }
        Stereo out{ centre, centre };
        for (size_t i = 0; i < left.size(); ++i)
            out.left[i] += left[i];
        return out;
    }
};
} // namespace fixtures
