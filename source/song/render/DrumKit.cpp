/*
 * Synthesises drum hits from a preset, mixing the sounding hits into a stereo block. hit puts a
 * voice into a free slot, and render computes each slot from its age, with decaying sines for
 * pitched drums and one shared noise source through five fixed filters for the others. The mix
 * then gets a little smoothed mono signal as room and is saturated. prepare must run before the
 * first render, because the constructor picks a preset but leaves the filter coefficients at zero,
 * which would mute the band-passed noise.
 */
#include "song/render/DrumKit.h"

#include "audio/dsp/FastMath.h"
#include "base/DrumNotes.h"

#include <algorithm>
#include <cmath>

namespace sv::song::inline render
{
namespace
{
    // Each row fills KitSound in the order of its fields, so a field added or moved there shifts
    // the meaning of the numbers here. Decay and fall values are rates per second: a kick decay of
    // 6.5 means exp(-6.5 t).
    constexpr std::array<KitSound, 6> kits{ {
        { 120, 46, 26, 6.5f, 0.1f, 1.2f, 170, 1300, 14, 1.3f, 0.5f, 6000, 60, 6, 0.45f, 1100, 0, 0.6f },
        { 150, 50, 32, 8, 0.25f, 1.6f, 190, 2200, 18, 1.8f, 0.45f, 8000, 65, 7, 0.55f, 1300, 0, 0.3f },
        { 180, 40, 40, 9.5f, 0.35f, 1.4f, 210, 2600, 22, 1.6f, 0.3f, 9500, 90, 8, 0.6f, 1700, 0, 0 },
        { 130, 48, 28, 9, 0.2f, 1.3f, 200, 2400, 20, 1.5f, 0.35f, 9000, 70, 9, 0.55f, 1500, 0, 0.15f },
        { 100, 44, 20, 9, 0.02f, 1, 180, 3500, 5, 0.9f, 0.1f, 5200, 30, 3, 0.4f, 1200, 0.02f, 0.5f },
        { 160, 45, 45, 10, 0.4f, 2.2f, 240, 3000, 26, 2, 0.4f, 10500, 95, 10, 0.5f, 2000, 0, 0 },
    } };

    // per voice (kick, snare, closed, open, clap, tom, rim, shaker): length in seconds and pan
    constexpr std::array<float, 8> voiceLength{ 0.9f, 0.6f, 0.15f, 0.8f, 0.4f, 0.5f, 0.1f, 0.15f };
    // Both arrays are indexed by the Voice enum and must keep its order. Negative values lean
    // left: a hat at 0.3 gets a gain of 0.7 on the left and 1.3 on the right.
    constexpr std::array<float, 8> voicePan{ 0.0f, 0.0f, 0.3f, 0.3f, -0.1f, -0.25f, -0.3f, 0.45f };
} // namespace

const KitSound& kitFor (int variant)
{
    return kits[(size_t) std::clamp (variant, 0, 5)];
}

DrumKit::Voice DrumKit::voiceFor (int note) noexcept
{
    switch (note)
    {
        case drum::kick:
            return kick;
        case drum::sideStick:
            return rim;
        case drum::snare:
            return snare;
        case drum::clap:
            return clap;
        case drum::closedHat:
            return closedHat;
        case drum::openHat:
            return openHat;
        case drum::maracas:
            return shaker;
        default:
            return tom;
    }
}

DrumKit::DrumKit() : sound (kitFor (0)) {}

void DrumKit::Filter::configure (double centre, double q, double rate)
{
    // The tangent below grows without bound towards half the sample rate, so the centre stops at
    // 0.45 of the rate, which is 21600 Hz at 48 kHz.
    const double fc = centre < 10.0 ? 10.0 : std::min (centre, 0.45 * rate);
    const double g = std::tan (3.14159265358979323846 * fc / rate);
    k = (float) (1.0 / q);
    const double d1 = 1.0 / (1.0 + g * (g + 1.0 / q));
    a1 = (float) d1;
    a2 = (float) (g * d1);
    a3 = (float) (g * g * d1);
}

void DrumKit::Filter::process (float u) noexcept
{
    // A state-variable filter step: s1 and s2 carry the memory between samples, and low, band and
    // high all come from the same input. Both outputs must be computed before the states are
    // updated.
    const float d = u - s2;
    band = a1 * s1 + a2 * d;
    low = s2 + a2 * s1 + a3 * d;
    s1 = 2.0f * band - s1;
    s2 = 2.0f * low - s2;
    high = u - k * band - low;
}

void DrumKit::prepare (double rate, int variant)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    sound = kitFor (variant);
    // render relies on these positions: 0 snare, 1 hats, 2 clap, 3 shaker, 4 rim. Sounding hits
    // and filter memory are left as they are.
    filters[0].configure (sound.snareNoise, 0.8, sampleRate);
    filters[1].configure (sound.hatCutoff, 0.7, sampleRate);
    filters[2].configure (sound.clapCentre, 1.2, sampleRate);
    filters[3].configure (6500.0, 1.5, sampleRate);
    filters[4].configure (1700.0, 6.0, sampleRate);
}

void DrumKit::hit (int note, float velocity)
{
    const Voice voice = voiceFor (note);
    // An open hat stops at once, without a fade. Doing this before the search lets the new hat
    // reuse the freed slot.
    if (voice == closedHat || voice == openHat)
        for (auto& slot : slots)
            if (slot.active && slot.voice == openHat)
                slot.active = false;

    for (auto& slot : slots)
        if (!slot.active)
        {
            slot = Slot{ voice, 0, velocity, 0.0f, true };
            return;
        }
}

void DrumKit::render (float* left, float* right, int n)
{
    const double twoPi = 2.0 * 3.14159265358979323846;
    const auto rate = (float) sampleRate;
    // Hits take the first free slot, so the sounding ones sit below the last active slot.
    size_t used = slots.size();
    while (used > 0 && !slots[used - 1].active)
        --used;
    for (int i = 0; i < n; ++i)
    {
        // A xorshift generator, whose state must never be zero or it would stay there. Each new
        // kit starts from the same seed, so equal hits rendered in equal order give equal sound.
        noiseState ^= noiseState << 13;
        noiseState ^= noiseState >> 17;
        noiseState ^= noiseState << 5;
        const float noise = (float) (std::int32_t) noiseState * (1.0f / 2147483648.0f);
        // The filters run on every sample, even with no hit sounding, so a new hit meets filters
        // already in motion and the noise does not depend on which drums play.
        for (auto& f : filters)
            f.process (noise);

        float leftSum = 0.0f, rightSum = 0.0f;
        for (size_t k = 0; k < used; ++k)
        {
            auto& slot = slots[k];
            if (!slot.active)
                continue;
            const float t = (float) slot.age / rate;
            float value = 0.0f;
            switch (slot.voice)
            {
                case kick:
                {
                    // The first preset starts at 120 Hz and has fallen to about 51.5 Hz after 0.1
                    // s. As the pitch moves, the phase is summed step by step and not computed
                    // from the time.
                    const float hz = (sound.kickStart - sound.kickEnd) * std::exp (-sound.kickPitchFall * t) + sound.kickEnd;
                    slot.phase += (float) (twoPi * hz / sampleRate);
                    value = sv::fastmath::tanh (std::sin (slot.phase) * sound.kickDrive) * std::exp (-sound.kickDecay * t) * 1.1f +
                            std::exp (-400.0f * t) * noise * sound.kickClick;
                    break;
                }
                case snare:
                {
                    slot.phase += (float) (twoPi * sound.snareTone / sampleRate);
                    // A positive snareAttack turns on a 20 ms rise of the noise; the tone below it
                    // starts at once either way.
                    const float attack = sound.snareAttack > 0.0f ? std::min (t / 0.02f, 1.0f) : 1.0f;
                    value = std::exp (-30.0f * t) * std::sin (slot.phase) * sound.snareToneLevel +
                            std::exp (-sound.snareNoiseDecay * t) * attack * filters[0].band * sound.snareNoiseLevel;
                    break;
                }
                case closedHat:
                    value = std::exp (-sound.closedDecay * t) * filters[1].high * sound.hatLevel;
                    break;
                case openHat:
                    value = std::exp (-sound.openDecay * t) * filters[1].high * sound.hatLevel * 0.75f;
                    break;
                case clap:
                {
                    // three hand claps in the first 31 ms, then the room of the clap
                    const bool burst = t < 0.01f || (t > 0.012f && t < 0.02f) || (t > 0.023f && t < 0.031f);
                    value = ((burst ? 1.6f : 0.0f) + std::exp (-14.0f * t) * 1.1f) * filters[2].band;
                    break;
                }
                case tom:
                    slot.phase += (float) (twoPi * (110.0 + 60.0 * std::exp (-20.0 * t)) / sampleRate);
                    value = std::exp (-9.0f * t) * std::sin (slot.phase) * 0.8f;
                    break;
                case rim:
                    value = std::exp (-60.0f * t) * filters[4].band * 3.0f;
                    break;
                case shaker:
                    value = std::exp (-40.0f * t) * std::min (t / 0.008f, 1.0f) * filters[3].band * 1.2f;
                    break;
                default:
                    break;
            }
            if (t > voiceLength[(size_t) slot.voice])
                slot.active = false; // this last sample still sounds
            const float pan = voicePan[(size_t) slot.voice];
            leftSum += value * slot.velocity * (1.0f - pan);
            rightSum += value * slot.velocity * (1.0f + pan);
            ++slot.age;
        }

        // A larger room makes this smoothing slower and the bleed louder while the dry part
        // shrinks. At 0.6 the coefficient is 0.26, the dry gain 0.7 and the bleed 0.15; at 0 the
        // hits pass without bleed.
        roomState += (leftSum + rightSum - roomState) * (1.0f - 0.8f * sound.room) * 0.5f;
        const float bleed = 0.25f * sound.room * roomState;
        left[i] = 0.8f * (leftSum * (1.0f - sound.room / 2.0f) + bleed); // saturated below
        right[i] = 0.8f * (rightSum * (1.0f - sound.room / 2.0f) + bleed);
    }
    for (int i = 0; i < n; ++i) // in its own loop, which the compiler vectorises
    {
        left[i] = sv::fastmath::tanh (left[i]);
        right[i] = sv::fastmath::tanh (right[i]);
    }
}
} // namespace sv::song::render
