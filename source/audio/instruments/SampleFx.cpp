/*
 * Runs a stereo block through echo, pitch wobble, saturating low-pass, reverb with shimmer, tape
 * ageing and a noise bed. process cuts the block into chunks of at most maxBlock frames, and
 * processChunk makes two passes over each. The first pass runs the echo, the wobble and the warmth
 * on the dry signal and gathers the reverb's input; after the reverb, the second mixes in its
 * output, adds the noises and applies the gain. The two shimmerReturn buffers carry the shimmer
 * from one chunk into the reverb input of the next. prepare must come first, since process returns
 * at once while the scratch buffers are empty.
 */
#include "audio/instruments/SampleFx.h"

#include <algorithm>
#include <cmath>

namespace sv
{
namespace
{
    constexpr float twoPi = 6.28318530718f;
    constexpr float q06 = 1.6666666f; // damping of a Q of 0.6
    constexpr float q05 = 2.0f;       // damping of a Q of 0.5

    // Keeps the cutoff between 10 Hz and 0.45 of the sample rate, below Nyquist: a wish for 20000
    // Hz at 44100 becomes 19845.
    void tune (StateVariableFilter& f, float hz, float damping, float rate)
    {
        f.setCutoff (std::clamp (hz, 10.0f, 0.45f * rate), damping, rate);
    }

    // One subtraction is enough because the callers advance by a small fraction of a turn per
    // sample.
    inline float wrapPhase (float p) noexcept
    {
        return p > twoPi ? p - twoPi : p;
    }
} // namespace

void SampleFx::Line::reset (int minimumSize)
{
    // A power-of-two length lets a bit mask wrap the indices: 144004 frames, three seconds at 48
    // kHz, become 262144.
    samples.assign ((size_t) juce::nextPowerOfTwo (minimumSize), 0.0f);
    mask = (int) samples.size() - 1;
    write = 0;
}

// Reads between two samples by linear interpolation. A distance of 1 is the sample pushed last,
// and the distance may not exceed the line's length, or the position could turn negative.
float SampleFx::Line::readBehind (float behind) const noexcept
{
    const float pos = (float) (write + mask + 1) - behind; // kept positive: truncation is floor
    const int i = (int) pos;
    const float frac = pos - (float) i;
    const float a = samples[(size_t) (i & mask)], b = samples[(size_t) ((i + 1) & mask)];
    return a + (b - a) * frac;
}

void SampleFx::Line::push (float x) noexcept
{
    samples[(size_t) write] = x;
    write = (write + 1) & mask;
}

void SampleFx::prepare (double rate, int maxBlockSize)
{
    sampleRate = (float) rate;
    // At least 1, since process advances by maxBlock and would not move on with 0.
    maxBlock = std::max (1, maxBlockSize);
    echoA.reset ((int) (3.0 * rate + 4.0));
    echoB.reset ((int) (3.0 * rate + 4.0));
    wobbleLeft.reset ((int) (0.05 * rate + 4.0));
    wobbleRight.reset ((int) (0.05 * rate + 4.0));
    for (auto* s : { &shimmerLeft, &shimmerRight })
    {
        s->line.reset (8192);
        s->phase = 0.0f;
        s->period = 2048.0f;
    }
    reverb.setSampleRate (rate);
    reverb.reset();
    for (auto* f : { &echoFilterLeft, &echoFilterRight })
    {
        tune (*f, 3800.0f, q06, sampleRate);
        f->reset();
    }
    tune (hiss, 7000.0f, q05, sampleRate);
    tune (atmosFilter, 900.0f, q05, sampleRate);
    for (auto* f : { &warmthLeft, &warmthRight, &nostalgiaLeft, &nostalgiaRight, &hiss, &atmosFilter })
        f->reset();
    // The shimmer returns must start silent: the first chunk adds them to the reverb input before
    // anything has written them.
    for (auto* b : { &sendL, &sendR, &shimmerReturnL, &shimmerReturnR })
        b->assign ((size_t) maxBlock + 16, 0.0f);
    reverbSettings.forget();
    // A negative value makes the first chunk tune the warmth and nostalgia filters whatever its
    // settings.
    lastWarmthCutoff = -1.0f;
}

void SampleFx::process (float* left, float* right, const float* sendLeft, const float* sendRight, int numSamples,
                        const SampleFxSettings& settings) noexcept
{
    if (sendL.empty())
        return; // not prepared
    // a block larger than prepared is processed in pieces rather than passed through unprocessed
    for (int pos = 0; pos < numSamples; pos += maxBlock)
    {
        const int n = std::min (maxBlock, numSamples - pos);
        processChunk (left + pos, right + pos, sendLeft + pos, sendRight + pos, n, settings);
    }
}

// Raises the pitch with two read taps that catch up with the write position. Over one period a
// tap's distance falls from 2049 samples to 1 while 2048 are written, so it reads at twice the
// speed, an octave up.
float SampleFx::shimmerTap (ShimmerLine& s, float h, float input) noexcept
{
    s.line.push (input);
    s.phase += 1.0f / s.period;
    if (s.phase > 1.0f)
        s.phase -= 1.0f;
    float second = s.phase + 0.5f;
    if (second > 1.0f)
        second -= 1.0f;

    float sum = 0.0f;
    for (float p : { s.phase, second })
    {
        // Each tap's weight, the squared sine, is zero where its distance jumps back. The taps are
        // half a period apart, so their weights add up to 1 and the level holds steady.
        const float window = std::sin (juce::MathConstants<float>::pi * p);
        sum += s.line.readBehind (1.0f + (1.0f - p) * s.period) * window * window;
    }
    // The tanh bounds the result to -1..1, which matters because it is fed back into the reverb.
    return std::tanh (sum * h);
}

void SampleFx::processChunk (float* left, float* right, const float* sendLeft, const float* sendRight, int n,
                             const SampleFxSettings& settings) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    const float rate = sampleRate;
    const float w = std::clamp (settings.warmth, 0.0f, 1.0f);
    const float e = std::clamp (settings.echo, 0.0f, 1.0f);
    const float s = std::clamp (settings.space, 0.0f, 1.0f);
    const float nost = std::clamp (settings.nostalgia, 0.0f, 1.0f);

    // Full warmth takes off two octaves, 20000 to 5000 Hz, and full nostalgia multiplies by 0.35
    // on top, giving 1750 Hz.
    const float warmthCutoff = 20000.0f * std::pow (2.0f, -2.0f * w) * std::pow (0.35f, nost);
    if (lastWarmthCutoff < 0.0f || std::abs (warmthCutoff - lastWarmthCutoff) > 1.0f)
    {
        tune (warmthLeft, warmthCutoff, q06, rate);
        tune (warmthRight, warmthCutoff, q06, rate);
        tune (nostalgiaLeft, 25.0f + 190.0f * nost, q06, rate);
        tune (nostalgiaRight, 25.0f + 190.0f * nost, q06, rate);
        lastWarmthCutoff = warmthCutoff;
    }
    const float outGain = settings.gainDb <= -100.0f ? 0.0f : std::pow (10.0f, settings.gainDb / 20.0f);

    const float roomSize = 0.72f + 0.25f * s;
    const float damping = 0.3f + 0.35f * w;
    reverbSettings.update (reverb, roomSize, damping);

    // 45 / bpm seconds is three quarters of a beat: 0.375 s at 120 bpm, or 18000 samples at 48
    // kHz. The upper limit of 2.9 s stays inside the three-second lines.
    const float delay = std::clamp ((float) (rate * 45.0 / std::max (settings.bpm, 40.0)), 100.0f, 2.9f * rate);
    const float feedback = 0.25f + 0.4f * e;
    const float wobbleDepth = (0.0009f * w + 0.0024f * nost) * rate;
    const float drive = 1.0f + 1.8f * w + 1.2f * nost;
    const float saturation = std::min (1.5f * w + nost, 1.0f);
    const float shimmerLevel = std::min (0.32f * settings.shimmer, 0.38f);
    const float hissLevel = 0.012f * nost * nost;
    const float clickChance = 0.0007f * nost;
    const float atmosLevel = 0.035f * settings.atmos;
    const float wobbleStep1 = twoPi * 0.55f / rate, wobbleStep2 = twoPi * 6.3f / rate;

    for (int i = 0; i < n; ++i)
    {
        const float outA = echoA.readBehind (delay);
        const float outB = echoB.readBehind (delay);
        const float lowA = echoFilterLeft.lowPass (outA);
        const float lowB = echoFilterRight.lowPass (outB);
        // The mono send enters line A alone and each line feeds the other, which makes the repeats
        // change sides. The feedback reaches 0.65 at most, so the repeats die away.
        echoA.push (0.5f * (sendLeft[i] + sendRight[i]) + feedback * lowB);
        echoB.push (feedback * lowA);
        float xL = left[i] + 0.9f * e * outA; // first repeat left, the next right
        float xR = right[i] + 0.9f * e * outB;

        if (wobbleDepth > 0.01f)
        {
            wobblePhase1 = wrapPhase (wobblePhase1 + wobbleStep1);
            wobblePhase2 = wrapPhase (wobblePhase2 + wobbleStep2);
            wobbleLeft.push (xL);
            wobbleRight.push (xR);
            const float behind = 0.003f * rate + (0.8f * std::sin (wobblePhase1) + 0.2f * std::sin (wobblePhase2)) * wobbleDepth;
            xL = wobbleLeft.readBehind (behind);
            xR = wobbleRight.readBehind (behind);
        }

        const float yL = warmthLeft.lowPass (xL);
        const float yR = warmthRight.lowPass (xR);
        // Dividing by the drive keeps quiet signals at their level while loud ones are rounded
        // off; saturation blends from the plain to the driven signal.
        left[i] = yL + saturation * (std::tanh (drive * yL) / drive - yL);
        right[i] = yR + saturation * (std::tanh (drive * yR) / drive - yR);

        sendL[(size_t) i] = 0.5f * e * outA + sendLeft[i] + shimmerReturnL[(size_t) i];
        sendR[(size_t) i] = 0.5f * e * outB + sendRight[i] + shimmerReturnR[(size_t) i];
    }

    // Works in place: from here on sendL and sendR hold the reverb's output.
    reverb.processStereo (sendL.data(), sendR.data(), n);

    const float spaceMix = 0.3f * s * s;
    const float nostalgiaStep = twoPi * 0.31f / rate;
    for (int j = 0; j < n; ++j)
    {
        const float reverbL = sendL[(size_t) j], reverbR = sendR[(size_t) j];
        shimmerReturnL[(size_t) j] = shimmerTap (shimmerLeft, shimmerLevel, reverbL);
        shimmerReturnR[(size_t) j] = shimmerTap (shimmerRight, shimmerLevel, reverbR);

        float eL = left[j] + spaceMix * reverbL;
        float eR = right[j] + spaceMix * reverbR;

        if (nost > 0.001f)
        {
            const float nL = eL + (nostalgiaLeft.highPass (eL) - eL) * nost;
            const float nR = eR + (nostalgiaRight.highPass (eR) - eR) * nost;
            const float mid = 0.5f * (nL + nR);
            const float side = 0.5f * (nL - nR) * (1.0f - 0.5f * nost);
            nostalgiaPhase = wrapPhase (nostalgiaPhase + nostalgiaStep);
            // The gain moves between 1 - 0.1 * nost and 1. The second sine jumps when the phase
            // wraps, but the first is about zero there, so the product stays smooth.
            const float g = 1.0f - 0.1f * nost * (0.5f + 0.5f * std::sin (nostalgiaPhase) * std::sin (0.37f * nostalgiaPhase));
            const float hissValue = hissLevel * hiss.lowPass (noise.next());

            float click = 0.0f;
            const float u = noise.next() * 0.5f + 0.5f;
            if (clickChance > u)
            {
                const float r1 = noise.next();
                const float r2 = noise.next();
                click = (std::abs (r2) * 0.25f + 0.05f) * r1 * nost;
            }
            // A high-pass on the click: a single click of 1 gives 0.6, then -0.24, then -0.144,
            // leaving no lasting offset.
            clickState = (clickState + click - lastClick) * 0.6f;
            lastClick = click;

            eL = g * (mid + side) + clickState + hissValue;
            eR = g * (mid - side) + 0.8f * clickState + 0.9f * hissValue;
        }

        if (atmosLevel > 0.0001f)
        {
            // Follows the level of the dry path, since left and right do not hold the reverb yet,
            // over about 2000 samples. The noise bed reaches full level at 0.125 and fades out
            // when the source falls silent.
            atmosFollower += (std::abs (left[j]) + std::abs (right[j]) - atmosFollower) * 0.0005f;
            const float b = std::min (8.0f * atmosFollower, 1.0f) * atmosFilter.bandPass (noise.next()) * atmosLevel;
            eL += b;
            eR += 0.85f * b;
        }

        left[j] = outGain * eL;
        right[j] = outGain * eR;
    }
}
} // namespace sv
