/*
 * Plays pitched samples from zones chosen by note and velocity. queueNote collects key events, and
 * renderBlock takes the lock, turns them into voices through startVoice or into releases, then
 * adds every sounding voice to the output. A voice holds a plain pointer into layers, so the zones
 * may change only under the lock and with all voices stopped, as setLayers does. The queue itself
 * is not covered by the lock, so queueNote and renderBlock belong on the same thread.
 */
#include "audio/instruments/Sampler.h"

#include <algorithm>
#include <cmath>

namespace sv
{
Sampler::Sampler()
{
    random.setSeedRandomly();
}

void Sampler::startVoice (int note, float velocity, int offset, float gain, bool octaveUp) noexcept
{
    // The loop runs on after a match, so the last of several overlapping zones wins. When no
    // velocity range fits, the note range alone decides; a note outside every zone stays silent.
    const Layer* zone = nullptr;
    for (auto& layer : layers)
        if (layer.velocityLow <= velocity && velocity <= layer.velocityHigh && layer.noteLow <= note && note <= layer.noteHigh)
            zone = &layer;
    if (zone == nullptr)
        for (auto& layer : layers)
            if (layer.noteLow <= note && note <= layer.noteHigh)
                zone = &layer;
    if (zone == nullptr)
        return;

    // The octave double is filed under the key that was played: key 60 starts a voice at pitch 72
    // with note 60, so one key-up releases both.
    const int key = octaveUp ? note - 12 : note;
    for (auto& v : voices)
        if (v.active && !v.releasing && v.octaveUp == octaveUp && v.note == key)
            v.releasing = true;

    Voice* voice = nullptr;
    for (auto& v : voices)
        if (!v.active)
        {
            voice = &v;
            break;
        }
    if (voice == nullptr)
    {
        // With all voices busy the one with the lowest envelope level is taken, where the cut is
        // least heard.
        voice = &voices[0];
        for (auto& v : voices)
            if (v.level < voice->level)
                voice = &v;
    }

    voice->active = true;
    voice->releasing = false;
    voice->octaveUp = octaveUp;
    voice->layer = zone;
    voice->note = key;
    voice->offset = offset;

    // Reads the random bits as unsigned to get 0 up to just under 1, so the detune runs from
    // -detuneCents to +detuneCents.
    const double r = (double) (juce::uint32) random.nextInt() / 4294967296.0;
    // Source frames per output frame. Note 72 on root 60, recorded at 44100 and played at 48000
    // without detune, gives 2 * 0.91875 = 1.8375. It relies on sampleRate being set before the
    // voice starts.
    voice->increment = std::pow (2.0, (note - zone->rootNote) / 12.0) * std::pow (2.0, detuneCents.load() * (2.0 * r - 1.0) / 1200.0) *
                       zone->sourceRate / sampleRate;
    const int frames = zone->sample != nullptr ? zone->sample->getNumSamples() : 0;
    voice->position = frames * (double) startAmount.load() * 0.8;

    const float v = std::clamp (velocity, 0.0f, 1.0f);
    // Velocity 0 still gives 0.225 and velocity 1 gives 0.9, before the caller's gain.
    voice->gain = (std::pow (v, 1.5f) * 0.75f + 0.25f) * 0.9f * gain;

    float x = velocity; // a single zone opens with the raw velocity
    if (layers.size() > 1)
    {
        // The floor of 0.05 prevents a division by zero for a zone with a single velocity. With
        // several zones x runs from 0.5 to 1, so the softest hit of a zone opens at about 7071 Hz
        // and the hardest at 20000.
        const float t = std::clamp ((velocity - zone->velocityLow) / std::max (zone->velocityHigh - zone->velocityLow, 0.05f), 0.0f, 1.0f);
        x = t * 0.5f + 0.5f;
    }
    const float cutoff = std::min (2500.0f * std::pow (2.0f, 3.0f * x), 20000.0f);
    voice->filterCoef = 1.0f - std::exp (-2.0f * juce::MathConstants<float>::pi * cutoff / (float) sampleRate);
    voice->level = 0.0f;
    voice->lowLeft = voice->lowRight = 0.0f;
}

void Sampler::queueNote (const NoteEvent& event) noexcept
{
    if (numQueued < maxQueuedNotes)
        queued[(size_t) numQueued++] = event;
}

void Sampler::renderBlock (float* left, float* right, int n, double rate) noexcept
{
    const juce::SpinLock::ScopedTryLockType hold (lock);
    if (!hold.isLocked())
        return; // the zones are being replaced: notes carry over to the next block

    sampleRate = rate;
    const float octave = octaveGain.load();
    for (int q = 0; q < numQueued; ++q)
    {
        auto& e = queued[(size_t) q];
        if (e.on)
        {
            startVoice (e.note, e.velocity, e.offset, 1.0f, false);
            if (octave > 0.01f)
                startVoice (e.note + 12, e.velocity, e.offset, octave, true);
        }
        else
        {
            for (auto& v : voices)
                if (v.active && v.note == e.note)
                    v.releasing = true;
        }
    }
    numQueued = 0;

    // The level falls to 1/e in releaseSeconds, and the voice ends below 0.0005, about 7.6 times
    // that long: some 1.4 s for 0.18.
    const float release = (float) std::exp (-1.0 / (rate * std::clamp ((double) releaseSeconds.load(), 0.02, 4.0)));
    // A linear attack of 2 ms, 96 frames at 48 kHz, which avoids a click at the start.
    const float attackStep = (float) (1.0 / (rate * 0.002));

    for (auto& v : voices)
    {
        if (!v.active || v.layer == nullptr || v.layer->sample == nullptr)
            continue;
        const auto& buffer = *v.layer->sample;
        const float* xl = buffer.getReadPointer (0);
        // A mono sample gives channel 0 here too, so both sides play it.
        const float* xr = buffer.getReadPointer (std::min (buffer.getNumChannels(), 2) - 1);
        const int length = buffer.getNumSamples();
        const int s = std::max (v.offset, 0);
        if (s >= n)
        {
            v.offset = 0;
            continue;
        }
        for (int i = s; i < n; ++i)
        {
            const int k = (int) v.position;
            // The interpolation reads up to two frames past k, so the voice ends before that would
            // leave the buffer.
            if (k + 2 >= length)
            {
                v.active = false;
                break;
            }
            const float t = (float) (v.position - k);
            auto catmullRom = [k, t] (const float* x)
            {
                // A cubic through four neighbours that meets p1 at t = 0 and p2 at t = 1; at the
                // very start the missing left neighbour is replaced by frame 0.
                const float p0 = x[std::max (k - 1, 0)], p1 = x[k], p2 = x[k + 1], p3 = x[k + 2];
                return p1 +
                       t * (0.5f * (p2 - p0) + t * ((p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3) + t * (0.5f * (p3 - p0) + 1.5f * (p1 - p2))));
            };
            v.lowLeft += (catmullRom (xl) - v.lowLeft) * v.filterCoef;
            v.lowRight += (catmullRom (xr) - v.lowRight) * v.filterCoef;

            if (v.releasing)
            {
                v.level *= release;
                if (v.level < 0.0005f)
                {
                    v.active = false;
                    break;
                }
            }
            else
            {
                v.level = std::min (v.level + attackStep, 1.0f);
            }
            left[i] += v.lowLeft * v.gain * v.level;
            right[i] += v.lowRight * v.gain * v.level;
            v.position += v.increment;
        }
        v.offset = 0;
    }
}

void Sampler::setLayers (std::vector<Layer> newLayers)
{
    {
        const juce::SpinLock::ScopedLockType hold (lock);
        std::swap (layers, newLayers);
        // The voices point into the old list, which is freed when newLayers goes out of scope,
        // after the lock is released.
        for (auto& v : voices)
            v.active = false;
    }
}

void Sampler::releaseAll() noexcept
{
    const juce::SpinLock::ScopedLockType hold (lock);
    for (auto& v : voices)
        v.releasing = true;
}

// The layer pointers in the copy stay valid only until the zones are next replaced.
std::array<Sampler::Voice, Sampler::numVoices> Sampler::voicesSnapshot() const
{
    const juce::SpinLock::ScopedLockType hold (lock);
    return voices;
}
} // namespace sv
