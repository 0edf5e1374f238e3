/*
 * Turns note events into a bass line, computed sample by sample, in one of two characters fixed at
 * construction. noteOn and noteOff only change voice state; render makes the sound by advancing
 * the envelope and phase of each active voice and passing their sum through one smoother and one
 * saturation stage shared by the voices. At most one voice is held at a time, while older ones
 * fade out beside it. Notes must change between render calls, because render works out the
 * rotation steps of the plain bass once per call.
 */
#include "song/render/BassSynth.h"

#include "audio/dsp/FastMath.h"

#include <array>
#include <cmath>

namespace sv::song::inline render
{
namespace
{
    double noteHz (int note)
    {
        return 440.0 * std::pow (2.0, (note - 69) / 12.0);
    }
} // namespace

BassSynth::BassSynth (double rate, bool eightOhEight) : sampleRate (rate > 0.0 ? rate : 48000.0), is808 (eightOhEight) {}

void BassSynth::noteOn (int note, float velocity)
{
    // Only a different note glides; a repeat of the held pitch falls through and gets a new
    // attack. The gliding voice keeps its envelope, phase and time, so the pitch drop does not
    // start again.
    if (is808)
    {
        for (auto& v : voices)
            if (v.active && v.held && v.note != note)
            {
                // legato: the sounding voice glides to the new note without a new attack
                v.note = note;
                v.noteFrequency = noteHz (note);
                v.level = std::max (velocity, v.level);
                return;
            }
    }

    // This comes before the search for a free voice, so the old note is released even when the new
    // one finds no room.
    for (auto& v : voices)
        if (v.held)
            v.held = false;

    for (auto& v : voices)
        if (!v.active)
        {
            v = Voice{ note, velocity, 0.0f, true, true, 0.0, noteHz (note), 0.0, noteHz (note) };
            return;
        }
}

void BassSynth::noteOff (int note)
{
    // After a glide the voice carries the new note, so a late note-off for the old pitch matches
    // nothing and the voice keeps sounding.
    for (auto& v : voices)
        if (v.note == note)
            v.held = false;
}

void BassSynth::render (float* left, float* right, int n)
{
    if (n < 1)
        return;
    // One-pole coefficients from time constants in seconds. From a full envelope, the release
    // needs about 7.6 time constants to reach the 0.0005 cut-off in the loop: roughly 0.53 s for
    // the plain bass and 1.9 s for the 808.
    const auto attack = (float) (1.0 - std::exp (-1.0 / (0.006 * sampleRate)));
    const auto release = (float) std::exp (-1.0 / ((is808 ? 0.25 : 0.07) * sampleRate));
    const double glide = 1.0 - std::exp (-1.0 / (0.07 * sampleRate));
    const double twoPiOverRate = 2.0 * juce::MathConstants<double>::pi / sampleRate;

    // A note's phase steps evenly: its sine and cosine turn by one rotation per sample, taken
    // afresh from the phase every 256 samples of the voice (not of the block, so block sizes
    // don't change the sound); its second and third harmonics follow from them.
    struct Step
    {
        double sin = 0.0, cos = 1.0;
    };
    std::array<Step, std::tuple_size_v<decltype (voices)>> steps;
    if (!is808)
        for (size_t k = 0; k < voices.size(); ++k)
            if (voices[k].active)
            {
                const double step = voices[k].noteFrequency * twoPiOverRate;
                steps[k] = { std::sin (step), std::cos (step) };
            }

    for (int i = 0; i < n; ++i)
    {
        float sum = 0.0f;
        for (size_t k = 0; k < voices.size(); ++k)
        {
            auto& v = voices[k];
            if (!v.active)
                continue;
            if (v.held)
                v.envelope += (1.0f - v.envelope) * attack;
            else
            {
                v.envelope *= release;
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
                sum += sv::fastmath::tanh ((float) (1.8 * std::sin (v.phase))) * v.envelope * v.level * 0.8f;
            }
            else
            {
                v.phase += v.noteFrequency * twoPiOverRate;
                // A new voice starts with exactIn at 0, so its first sample is exact. The counter
                // then allows 255 rotations before the next exact sample, which keeps rounding
                // errors from building up.
                if (v.exactIn-- <= 0)
                {
                    v.sin = std::sin (v.phase);
                    v.cos = std::cos (v.phase);
                    v.exactIn = 255;
                }
                else
                {
                    const double turned = v.sin * steps[k].cos + v.cos * steps[k].sin;
                    v.cos = v.cos * steps[k].cos - v.sin * steps[k].sin;
                    v.sin = turned;
                }
                const double s = v.sin;
                // sin p + 0.25 sin 2p + 0.08 sin 3p
                sum += (float) (s + 0.5 * s * v.cos + 0.08 * s * (3.0 - 4.0 * s * s)) * v.envelope * v.level;
            }
        }
        // This state lives across blocks and notes, so a block boundary leaves no step in the
        // output.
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
        events, length, 256, [&] (int from, int count) { synth.render (left + from, right + from, count); },
        [&] (const Event& e)
        {
            if (e.start)
                synth.noteOn (e.pitch, e.velocity);
            else
                synth.noteOff (e.pitch);
        });
}
} // namespace sv::song::render
