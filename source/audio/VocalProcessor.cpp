/*
 * Runs a vocal through EQ, compressor, saturator, de-esser, widener, then echo and reverb, in
 * place on two channels; limiting is a separate call. prepare must come first, because it sizes
 * the delay lines and clears the state. Each stage derives its coefficients from the parameters at
 * the start of a block and keeps its filters and envelopes in members, so the sound continues
 * across block borders. The compressor and de-esser also return their deepest gain reduction of
 * the block, in dB at or below zero, for the meters.
 */
#include "VocalProcessor.h"

#include "FastMath.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace sv::song::vocal
{
namespace
{
    constexpr double twoPi = 6.283185307179586476925286766559;

    // Gives the share of the old value a one-pole smoother keeps per sample. For 4 ms at 48000 Hz
    // that is exp(-1 / 192), about 0.995, and a step is 63 % complete after those 192 samples.
    inline float coefficient (double seconds, double sampleRate)
    {
        return (float) std::exp (-1.0 / (seconds * sampleRate));
    }

    // Pade approximants: within 1e-4 of the real functions, several times cheaper per sample
    inline float fastTanh (float x) noexcept
    {
        // The approximant is a ratio of polynomials that leaves the tanh curve for large inputs.
        // At 5 the real function is already 0.9999, so the jump to 1 is tiny.
        if (x > 5.0f)
            return 1.0f;
        if (x < -5.0f)
            return -1.0f;
        return juce::dsp::FastMathApproximations::tanh (x);
    }

    inline float toDb (float gain)
    {
        // The fixed -100 stands in for the logarithm of zero, which would be minus infinity.
        return gain > 0.0f ? 20.0f * std::log10 (gain) : -100.0f;
    }
} // namespace

// Keeps corner frequencies where the filter designs stay well behaved; at 44100 Hz the ceiling is
// 19845 Hz, whatever the parameter asks for.
double Processor::hz (double f) const noexcept
{
    return f < 10.0 ? 10.0 : std::min (f, 0.45 * sampleRate);
}

void Processor::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    for (auto& channel : eq)
        for (auto& b : channel)
        {
            b.setPassThrough();
            b.clear();
        }
    for (auto* filters : { &satShelf, &deessHighPass })
        for (auto& b : *filters)
        {
            b.setPassThrough();
            b.clear();
        }
    for (auto* b : { &widthLowPass, &widthHighPass1, &widthHighPass2 })
    {
        b->setPassThrough();
        b->clear();
    }

    compMeanSquare = compGainDb = compAverageDb = 0.0f;
    dcIn.fill (0.0f);
    dcOut.fill (0.0f);
    satPowerIn = satPowerOut = 0.0f;
    sibilance = fullBand = 0.0f;
    deessGain = 1.0f;
    widthSamples = 0;
    // Sine 0 and cosine 1, the phasor at angle zero, matching the sample counter reset above.
    wobble1 = wobble2 = { 0.0f, 1.0f };
    // The furthest read lies 17.1 + 0.7 = 17.8 ms back, well inside 50 ms. At 48000 Hz, 2404
    // samples round up to 4096.
    widthLine1.assign ((size_t) juce::nextPowerOfTwo ((int) (0.05 * sampleRate) + 4), 0.0f); // masks wrap the reads
    widthLine2.assign (widthLine1.size(), 0.0f);
    widthWrite = 0;

    echoReverb.prepare (sampleRate);
    limiter.prepare (sampleRate);
    compressionMeter = deessMeter = limitMeter = 0.0f;
}

void Processor::processChain (float* left, float* right, int n, const Params& p, double bpm) noexcept
{
    // Switched off, the whole chain leaves the audio untouched, echo and reverb included, and its
    // state stands still. limitMeter is not cleared, as limit sets it itself.
    if (n < 1 || ! p.on || sampleRate <= 0.0 || widthLine1.empty())
    {
        compressionMeter = 0.0f;
        deessMeter = 0.0f;
        return;
    }
    juce::ScopedNoDenormals noDenormals;

    if (p.eqOn)
        runEq (left, right, n, p);

    // A stage that is off or almost at zero is skipped and reports 0 dB, so the meter doesn't hang
    // on an old reading.
    compressionMeter = (p.compOn && p.compAmount > 0.005f) ? runCompressor (left, right, n, p) : 0.0f;

    if (p.satOn && p.satDrive > 0.005f)
        runSaturator (left, right, n, p);

    deessMeter = (p.deessOn && p.deessAmount > 0.005f) ? runDeesser (left, right, n, p) : 0.0f;

    if (p.widthOn)
        runWidth (left, right, n, p);

    echoReverb.process (left, right, n, p, bpm);
}

void Processor::limit (float* left, float* right, int n, const Params& p) noexcept
{
    if (! isPrepared() || ! limiter.isPrepared())
    {
        limitMeter = 0.0f;
        return;
    }
    juce::ScopedNoDenormals noDenormals;
    limitMeter = limiter.process (left, right, n, p);
}

void Processor::runEq (float* left, float* right, int n, const Params& p) noexcept
{
    // Both channels get identical coefficients, but each has its own filter states, which survive
    // the coefficient update.
    for (auto& ch : eq)
    {
        ch[0].setHighPass (hz (p.lowCut), 0.54, sampleRate); // with the next, a 4th-order Butterworth low cut
        ch[1].setHighPass (hz (p.lowCut), 1.31, sampleRate);
        ch[2].setPeak (hz (p.mudFreq), p.mud, 1.1, sampleRate);
        ch[3].setPeak (hz (p.presenceFreq), p.presence, 0.9, sampleRate);
        ch[4].setHighShelf (hz (p.airFreq), p.air, 0.7, sampleRate);
    }
    float* channels[2] = { left, right };
    for (int c = 0; c < 2; ++c)
    {
        auto& sections = eq[(size_t) c];
        float* x = channels[c];
        for (int i = 0; i < n; ++i)
        {
            float v = x[i];
            for (auto& s : sections)
                v = s.process (v);
            x[i] = v;
        }
    }
}

float Processor::runCompressor (float* left, float* right, int n, const Params& p) noexcept
{
    const float detector = coefficient (0.004, sampleRate);
    // Speed 0 gives 22 ms attack and 280 ms release; speed 1 gives 3 ms and 70 ms.
    const float attack = coefficient (0.022 - 0.019 * p.compSpeed, sampleRate);
    const float release = coefficient (0.28 - 0.21 * p.compSpeed, sampleRate);
    const float slowAverage = coefficient (1.2, sampleRate);
    // Amount lowers the threshold and raises the ratio together: 0.5 gives -20 dB and 3.75 to 1.
    const float threshold = -8.0f - 24.0f * p.compAmount;
    const float ratio = 1.5f + 4.5f * p.compAmount;

    float lowest = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float l = left[i], r = right[i];
        // Both channels feed one detector and later share one gain, so compression doesn't shift
        // the stereo image. The small constant in the next line holds silence at -120 dB instead
        // of taking the logarithm of zero.
        compMeanSquare = (1.0f - detector) * (l * l + r * r) * 0.5f + detector * compMeanSquare;
        const float level = 4.3429448f * fastmath::ln (compMeanSquare + 1e-12f); // 10 log10

        // The knee spans 4 dB either side of the threshold and meets both straight parts. With
        // threshold -20 and ratio 3.75, a level of -20 gives out = -20 - 0.733 * 16 / 16 = -20.73;
        // at -16 both formulas give -18.93.
        const float x = level - threshold;
        float out;
        if (2.0f * x < -8.0f)
            out = level;
        else if (std::abs (2.0f * x) <= 8.0f) // 8 dB soft knee
            out = level + (1.0f / ratio - 1.0f) * (x + 4.0f) * (x + 4.0f) / 16.0f;
        else
            out = threshold + x / ratio;
        const float wanted = out - level;

        // Gains are negative dB, so a lower wanted value means more reduction and takes the attack
        // time.
        const float c = wanted < compGainDb ? attack : release;
        compGainDb = wanted * (1.0f - c) + compGainDb * c;
        if (level > -50.0f) // quiet passages freeze the make-up instead of letting it drift back
            compAverageDb = (1.0f - slowAverage) * compGainDb + slowAverage * compAverageDb;

        // Make-up gives back 85 % of the average reduction. With both values at -6 dB, 0.9 dB of
        // cut remains; when the reduction lets go to 0 while the average is still -6, the result
        // is briefly a 5.1 dB boost.
        const float appliedDb = compGainDb - 0.85f * compAverageDb;
        const float gain = appliedDb <= -100.0f ? 0.0f : fastmath::exp (appliedDb * 0.11512925f); // 10^(dB/20)
        left[i] = l * gain;
        right[i] = r * gain;
        // Tracks the reduction before make-up, so the meter shows how hard the compressor works
        // rather than the net level change.
        lowest = std::min (lowest, compGainDb);
    }
    return std::min (lowest, 0.0f);
}

// Shapes each channel with an asymmetric curve, blends it with the input, removes DC, brightens it
// with a shelf, then matches the level to the input so that more drive changes the tone more than
// the loudness.
void Processor::runSaturator (float* left, float* right, int n, const Params& p) noexcept
{
    for (auto& s : satShelf)
        s.setHighShelf (std::min (0.45 * sampleRate, 3000.0), 6.0 * p.satTone, 0.7, sampleRate);
    const float power = coefficient (0.3, sampleRate);

    // a biased tanh through (0, 0) and (0.12, 0.12)
    const float k = 1.0f + 8.0f * p.satDrive;
    const float bias = 0.12f * p.satDrive;
    const float offset = fastTanh (k * bias);
    // The divisor is above zero because tanh rises and k is at least 1. Drive 0.5 gives k = 5,
    // bias = 0.06 and scale = 0.12 / (0.716 - 0.291), about 0.28.
    const float scale = 0.12f / (fastTanh (k * (bias + 0.12f)) - offset);

    float* channels[2] = { left, right };
    for (int i = 0; i < n; ++i)
    {
        float inPower = 0.0f, outPower = 0.0f;
        float shaped[2];
        for (int c = 0; c < 2; ++c)
        {
            const float x = channels[c][i];
            const float y = scale * (fastTanh (k * (x + bias)) - offset);
            const float mixed = x + (y - x) * p.satMix;
            // The lopsided curve produces a constant offset that depends on the signal; this
            // one-pole DC blocker removes it, with a corner near 4 Hz at 48000 Hz.
            const float d = mixed - dcIn[(size_t) c] + 0.9995f * dcOut[(size_t) c];
            dcIn[(size_t) c] = mixed;
            dcOut[(size_t) c] = d;
            shaped[c] = satShelf[(size_t) c].process (d);
            inPower += x * x;
            outPower += shaped[c] * shaped[c];
        }
        satPowerIn = (1.0f - power) * inPower + power * satPowerIn;
        satPowerOut = (1.0f - power) * outPower + power * satPowerOut;
        // The power ratio is averaged over 0.3 s and shared by both channels. The added constants
        // make silence give a match of 1 rather than 0 / 0, and the clamp limits correction to
        // about -12 to +6 dB.
        const float match = std::clamp (std::sqrt ((satPowerIn + 1e-9f) / (satPowerOut + 1e-9f)), 0.25f, 2.0f);
        left[i] = shaped[0] * match;
        right[i] = shaped[1] * match;
    }
}

// Compares the high band with the full signal, so the reaction depends on how sibilant the voice
// is, not on how loud it is.
float Processor::runDeesser (float* left, float* right, int n, const Params& p) noexcept
{
    for (auto& s : deessHighPass)
        s.setHighPass (hz (p.deessFreq), 0.7, sampleRate);
    const float attack = coefficient (0.0006, sampleRate);
    const float release = coefficient (0.045, sampleRate);
    const float fullSmoothing = coefficient (0.02, sampleRate);
    const float gainSmoothing = coefficient (0.0015, sampleRate);
    const float floorGain = 1.0f - 0.92f * p.deessAmount;

    float lowest = 1.0f;
    for (int i = 0; i < n; ++i)
    {
        const float hl = deessHighPass[0].process (left[i]);
        const float hr = deessHighPass[1].process (right[i]);
        const float highPeak = std::max (std::abs (hl), std::abs (hr));
        const float c = highPeak > sibilance ? attack : release;
        sibilance = c * sibilance + (1.0f - c) * highPeak;
        const float fullPeak = std::max (std::abs (left[i]), std::abs (right[i]));
        fullBand = fullSmoothing * fullBand + (1.0f - fullSmoothing) * fullPeak;

        // High content up to 0.28 of the full band leaves the gain at 1. With amount 0.5 and a
        // share of 0.6, the target is 1 - 1.3 * 0.32 = 0.584, just above the floor of 0.54.
        const float target = std::clamp (1.0f - 2.6f * p.deessAmount * (sibilance / (fullBand + 1e-6f) - 0.28f), floorGain, 1.0f);
        deessGain = (1.0f - gainSmoothing) * target + gainSmoothing * deessGain;

        // Subtracts part of the high band instead of splitting and recombining, so at gain 1 the
        // signal passes unchanged.
        left[i] += hl * (deessGain - 1.0f);
        right[i] += hr * (deessGain - 1.0f);
        lowest = std::min (lowest, deessGain);
    }
    return std::min (toDb (lowest), 0.0f);
}

// Builds a side signal from two slowly wobbling delays of the mono sum. It is added to one channel
// and subtracted from the other, so left plus right stays what it was at the input.
void Processor::runWidth (float* left, float* right, int n, const Params& p) noexcept
{
    widthLowPass.setLowPass (hz (p.widthFocus), 0.7, sampleRate);
    widthHighPass1.setHighPass (hz (p.widthFocus), 0.7, sampleRate);
    widthHighPass2.setHighPass (hz (p.widthFocus), 0.7, sampleRate);
    const double step = twoPi * 0.31 / sampleRate;
    const int size = (int) widthLine1.size();
    const int mask = size - 1;
    const auto rate = (float) sampleRate;

    auto readBehind = [size, mask] (const std::vector<float>& line, int write, float behind) noexcept
    {
        // Adding the size keeps the position above zero after a wrap: with size 4096, write 10 and
        // 590.4 behind, it is 3515.6, which blends 0.4 of sample 3515 with 0.6 of 3516.
        const float pos = (float) (write + size) - behind; // kept positive so truncation is floor
        const int i = (int) pos;
        const float frac = pos - (float) i;
        const float a = line[(size_t) i & (size_t) mask], b = line[(size_t) (i + 1) & (size_t) mask];
        return a + (b - a) * frac;
    };

    // The two wobbles are rotating phasors, set from their exact phases every 256 samples of the
    // stream (not of the block), so any block size gives the same sound.
    const float rotate1Cos = (float) std::cos (step), rotate1Sin = (float) std::sin (step);
    const float rotate2Cos = (float) std::cos (1.3 * step), rotate2Sin = (float) std::sin (1.3 * step);
    for (int i = 0; i < n; ++i)
    {
        const float mono = 0.5f * (left[i] + right[i]);
        // Written before the reads and before widthWrite advances, so a delay counts back from the
        // current sample.
        widthLine1[(size_t) widthWrite] = mono;
        widthLine2[(size_t) widthWrite] = mono;

        if ((widthSamples & 255) == 0)
        {
            const double phase1 = std::fmod ((double) widthSamples * step, twoPi);
            const double phase2 = std::fmod ((double) widthSamples * 1.3 * step, twoPi);
            wobble1 = { (float) std::sin (phase1), (float) std::cos (phase1) };
            wobble2 = { (float) std::sin (phase2), (float) std::cos (phase2) };
        }
        const float wobble = 0.0007f * rate;
        const float read1 = widthHighPass1.process (readBehind (widthLine1, widthWrite, 0.0123f * rate + wobble * wobble1.sin));
        const float read2 = widthHighPass2.process (readBehind (widthLine2, widthWrite, 0.0171f * rate - wobble * wobble2.sin));
        widthWrite = (widthWrite + 1) & mask;
        ++widthSamples;
        // Turns the phasor by one step using the angle-sum formulas. Both new values are computed
        // from the old pair before the assignment; updating sine first would spoil the cosine.
        wobble1 = { wobble1.sin * rotate1Cos + wobble1.cos * rotate1Sin, wobble1.cos * rotate1Cos - wobble1.sin * rotate1Sin };
        wobble2 = { wobble2.sin * rotate2Cos + wobble2.cos * rotate2Sin, wobble2.cos * rotate2Cos - wobble2.sin * rotate2Sin };

        const float side = 0.6f * p.width * (read1 - read2);
        float l = left[i] + 0.5f * side;
        float r = right[i] - 0.5f * side;

        // keep the bass centred: only the side above the focus stays
        const float s = 0.5f * (l - r), m = 0.5f * (l + r);
        // Below the focus the low-pass returns nearly all of s, so the difference is close to zero
        // and both channels receive just m. This narrows the bass already in the input too, not
        // only the added side.
        const float sHigh = s - widthLowPass.process (s);
        left[i] = m + sHigh;
        right[i] = m - sHigh;
    }
}
} // namespace sv::song::vocal
