/*
 * A test either renders a whole stretch at once with a fresh engine, or keeps a Rig that holds one
 * engine across blocks. Rig::play repeats Rig::run, which clears the buffers, fills in a transport
 * and calls the engine, so left, right and out describe the last block only. levelsOf then
 * measures the samples, and inScale checks a pitch class against a scale.
 */
#pragma once

// Shared fixtures of the live-instrument tests: weathers, levels and a block-by-block driver.

#include "audio/engine/EngineRender.h"
#include "audio/engine/SoundBank.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace enginetest
{
using sv::Engine;
using sv::EngineParams;
using sv::EngineRenderSettings;
using sv::Weather;

inline Weather stillDay()
{
    Weather w;
    w.wind = 0.0f;
    w.snow = 0.0f;
    w.rain = 0.0f;
    w.clouds = 20.0f;
    return w;
}

inline Weather storm()
{
    Weather w;
    w.rain = 30.0f;
    w.wind = 90.0f;
    w.thunder = true;
    w.pressure = 990.0f;
    w.clouds = 100.0f;
    return w;
}

inline Weather blizzard()
{
    Weather w;
    w.temperature = -20.0f;
    w.snow = 40.0f;
    w.wind = 30.0f;
    w.daylight = false;
    w.fog = true;
    return w;
}

struct Levels
{
    float peak = 0.0f;
    double rms = 0.0;
    bool finite = true;
};

// Pools both channels from index from onwards: a lone 1 on the left and 0 on the right give an rms
// of sqrt(1/2), about 0.707. A NaN clears finite but leaves peak alone, because std::max keeps its
// first argument then. With no samples left, rms is 0.
inline Levels levelsOf (const std::vector<float>& l, const std::vector<float>& r, size_t from = 0)
{
    Levels v;
    double sum = 0.0;
    size_t n = 0;
    for (auto* ch : { &l, &r })
        for (size_t i = from; i < ch->size(); ++i)
        {
            const float x = (*ch)[i];
            v.finite = v.finite && std::isfinite (x);
            v.peak = std::max (v.peak, std::abs (x));
            sum += (double) x * x;
            ++n;
        }
    v.rms = n > 0 ? std::sqrt (sum / (double) n) : 0.0;
    return v;
}

inline sv::EngineRender render (const EngineRenderSettings& settings)
{
    Engine engine;
    return sv::renderEngine (engine, settings);
}

/** Runs an engine block by block outside a render, as the processor does. */
struct Rig
{
    Engine engine;
    sv::MidiOut out;
    std::vector<float> left, right;
    EngineParams params;
    sv::HeldKeys held;

    explicit Rig (double rate = 48000.0)
    {
        sv::sources::waitForLibrary(); // blocks after this one play the bank's sounds
        engine.prepare (rate);
    }

    void run (int numSamples, bool playing, const std::vector<sv::KeyEvent>& keys = {}, double bpm = 0.0, double ppq = 0.0,
              bool hasPosition = false)
    {
        left.assign ((size_t) std::max (0, numSamples), 0.0f);
        right.assign ((size_t) std::max (0, numSamples), 0.0f);
        sv::TransportInfo t;
        t.playing = playing;
        t.bpm = bpm;
        t.ppq = ppq;
        t.hasPosition = hasPosition;
        // The transport borrows the caller's key events, so keys must outlive this call.
        t.keyEvents = keys.data();
        t.numKeyEvents = (int) keys.size();
        out.count = 0;
        engine.process (left.data(), right.data(), numSamples, params, t, held, out);
    }

    /** Plays for a while in blocks and returns every event. */
    std::vector<sv::MidiEvent> play (double seconds, bool playing = true, int block = 512)
    {
        std::vector<sv::MidiEvent> events;
        // Whole blocks only: one second in blocks of 512 is 48000 / 512 = 93.75, so 94 blocks run.
        for (int done = 0; done < (int) (seconds * 48000.0); done += block)
        {
            run (block, playing);
            events.insert (events.end(), out.events, out.events + out.count);
        }
        return events;
    }
};

// Expects pitchClass in 0 to 11. With root 9, a step of 3 wraps to (9 + 3) % 12 = 0.
inline bool inScale (int pitchClass, int root, int mode)
{
    const auto& scale = sv::getScale (mode);
    for (int step : scale.steps)
        if ((root + step) % 12 == pitchClass)
            return true;
    return false;
}
} // namespace enginetest
