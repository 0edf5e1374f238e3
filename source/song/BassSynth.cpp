/*
 * Turns timed bass notes into audio in one of two sounds, a plain tone or a gliding 808 with a
 * falling pitch. noteOn and noteOff only mark voices as held or released; render moves the
 * envelopes, frees voices that have faded out and mixes the rest into two equal channels. Voices
 * and the smoothed output carry over between render calls, so a part must be rendered in time
 * order.
 */
#include "BassSynth.h"

#include "audio/FastMath.h"

#include <cmath>

namespace sv::song
{
namespace
{
    // Equal temperament with note 69 at 440 Hz; twelve notes lower halves it, so note 33 gives 55
    // Hz.
    double noteHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }
} // namespace

BassSynth::BassSynth (double rate, bool eightOhEight) : sampleRate (rate > 0.0 ? rate : 48000.0), is808 (eightOhEight) {}

void BassSynth::noteOn (int note, float velocity)
{
    if (is808)
    {
        for (auto& v : voices)
            if (v.active && v.held && v.note != note)
            {
                // legato: the sounding voice glides to the new note without a new attack
                v.note = note;
                // Only the target changes: phase, envelope and current frequency run on, and
                // render slides towards it. The old note's noteOff no longer matches this voice,
                // so it cannot cut the new note short.
                v.noteFrequency = noteHz (note);
                v.level = std::max (velocity, v.level);
                return;
            }
    }

    // Older notes fade under the new one, so at most one voice is held at a time.
    for (auto& v : voices)
        if (v.held)
            v.held = false;

    for (auto& v : voices)
        if (! v.active)
        {
            v = Voice { note, velocity, 0.0f, true, true, 0.0, noteHz (note), 0.0, noteHz (note) };
            return;
        }
}

void BassSynth::noteOff (int note)
{
    for (auto& v : voices)
        if (v.note == note)
            v.held = false;
}

void BassSynth::render (float* left, float* right, int n)
{
    if (n < 1)
        return;
    // One-pole steps derived from time constants, so the sound keeps its timing at any rate. At
    // 48000 Hz, 6 ms is 288 samples and attack is about 0.0035.
    const auto attack = (float) (1.0 - std::exp (-1.0 / (0.006 * sampleRate)));
    const auto release = (float) std::exp (-1.0 / ((is808 ? 0.25 : 0.07) * sampleRate));
    const double glide = 1.0 - std::exp (-1.0 / (0.07 * sampleRate));
    const double twoPiOverRate = 2.0 * juce::MathConstants<double>::pi / sampleRate;

    for (int i = 0; i < n; ++i)
    {
        float sum = 0.0f;
        for (auto& v : voices)
        {
            if (! v.active)
                continue;
            if (v.held)
                v.envelope += (1.0f - v.envelope) * attack;
            else
            {
                v.envelope *= release;
                // From full level this is reached after about 7.6 time constants: 0.53 s for the
                // plain tone and 1.9 s for the 808. Only then is the slot free for noteOn.
                if (v.envelope < 0.0005f)
                {
                    v.active = false;
                    continue;
                }
            }

            if (is808)
            {
                const double target = v.noteFrequency;
                v.frequency = v.frequency <= 0.0 ? target : v.frequency + (target - v.frequency) * glide;
                v.time += 1.0 / sampleRate;
                // the pitch starts 2.5 times higher and falls to the note within about 0.1 s
                v.phase += (1.0 + 1.5 * std::exp (-40.0 * v.time)) * v.frequency * twoPiOverRate;
                sum += (float) std::tanh (1.8 * std::sin (v.phase)) * v.envelope * v.level * 0.8f;
            }
            else
            {
                v.phase += v.noteFrequency * twoPiOverRate;
                sum += (float) (std::sin (v.phase) + 0.25 * std::sin (2.0 * v.phase) + 0.08 * std::sin (3.0 * v.phase)) * v.envelope * v.level;
            }
        }
        // smoothed is a member, so the filter runs on across blocks without a step at their edges.
        smoothed += (sum - smoothed) * 0.25f;
        const float out = sv::fastmath::tanh (0.9f * smoothed);
        left[i] = out;
        right[i] = out;
    }
}

void renderBassEvents (const std::vector<Event>& events, bool is808, double sampleRate, float* left, float* right, int length)
{
    BassSynth synth (sampleRate, is808);
    playEvents (
        events, length, 256,
        [&] (int from, int count) { synth.render (left + from, right + from, count); },
        [&] (const Event& e)
        {
            if (e.start)
                synth.noteOn (e.pitch, e.velocity);
            else
                synth.noteOff (e.pitch);
        });
}
} // namespace sv::song
