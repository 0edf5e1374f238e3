#include "audio/chain/VocalProcessor.h"

#include "audio/chain/CompCurve.h"
#include "audio/dsp/FastMath.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace sv::chain
{
namespace
{
    constexpr double twoPi = 6.283185307179586476925286766559;

    inline float coefficient (double seconds, double sampleRate)
    {
        return (float) std::exp (-1.0 / (seconds * sampleRate));
    }

    // Pade approximants: within 1e-4 of the real functions, several times cheaper per sample
    inline float fastTanh (float x) noexcept
    {
        const float y = juce::dsp::FastMathApproximations::tanh (x);
        return x > 5.0f ? 1.0f : (x < -5.0f ? -1.0f : y);
    }

    inline float toDb (float gain)
    {
        return gain > 0.0f ? 20.0f * std::log10 (gain) : -100.0f;
    }

    // Samples per pass of the modules that split a block into vectorised and sample-by-sample passes.
    constexpr int chunkSize = 64;

    /** A peak or shelf at 0 dB has b == a and b0 == 1 exactly, so it passes sound bit for bit while
        its state is zero: skipping it then changes nothing. */
    inline bool passesUnchanged (float gainDb, const Biquad& b) noexcept
    {
        return gainDb == 0.0f && b.s1 == 0.0f && b.s2 == 0.0f;
    }
} // namespace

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
    // coefficients are designed when their knobs change; NaN keys match nothing
    const float unset = std::numeric_limits<float>::quiet_NaN();
    eqKey.fill (unset);
    compSpeedKey = satToneKey = unset;
    compDetector = coefficient (0.004, sampleRate);
    compSlowAverage = coefficient (1.2, sampleRate);
    satPowerCoefficient = coefficient (0.3, sampleRate);
    deessFreqKey = widthFocusKey = unset;
    deessAttack = coefficient (0.0006, sampleRate);
    deessRelease = coefficient (0.045, sampleRate);
    deessFullSmoothing = coefficient (0.02, sampleRate);
    deessGainSmoothing = coefficient (0.0015, sampleRate);
    dcIn.fill (0.0f);
    dcOut.fill (0.0f);
    satPowerIn = satPowerOut = 0.0f;
    sibilance = fullBand = 0.0f;
    deessGain = 1.0f;
    widthSamples = 0;
    wobble1 = wobble2 = { 0.0f, 1.0f };
    widthLine.assign ((size_t) juce::nextPowerOfTwo ((int) (0.05 * sampleRate) + 4), 0.0f); // masks wrap the reads
    widthWrite = 0;

    echoReverb.prepare (sampleRate);
    limiter.prepare (sampleRate);
    compressionMeter = deessMeter = limitMeter = 0.0f;
}

void Processor::processChain (float* left, float* right, int n, const Params& p, double bpm) noexcept
{
    if (n < 1 || !p.on || sampleRate <= 0.0 || widthLine.empty())
    {
        compressionMeter = 0.0f;
        deessMeter = 0.0f;
        return;
    }
    juce::ScopedNoDenormals noDenormals;

    if (p.eqOn)
        runEq (left, right, n, p);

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
    if (!isPrepared() || !limiter.isPrepared())
    {
        limitMeter = 0.0f;
        return;
    }
    juce::ScopedNoDenormals noDenormals;
    limitMeter = limiter.process (left, right, n, p);
}

void Processor::runEq (float* left, float* right, int n, const Params& p) noexcept
{
    const std::array<float, 7> key{ p.lowCut, p.mud, p.mudFreq, p.presence, p.presenceFreq, p.air, p.airFreq };
    if (key != eqKey)
    {
        eqKey = key;
        auto& ch = eq[0];
        ch[0].setHighPass (hz (p.lowCut), 0.54, sampleRate); // with the next, a 4th-order Butterworth low cut
        ch[1].setHighPass (hz (p.lowCut), 1.31, sampleRate);
        ch[2].setPeak (hz (p.mudFreq), p.mud, 1.1, sampleRate);
        ch[3].setPeak (hz (p.presenceFreq), p.presence, 0.9, sampleRate);
        ch[4].setHighShelf (hz (p.airFreq), p.air, 0.7, sampleRate);
        for (size_t k = 0; k < ch.size(); ++k)
        {
            auto& to = eq[1][k];
            to.b0 = ch[k].b0;
            to.b1 = ch[k].b1;
            to.b2 = ch[k].b2;
            to.a1 = ch[k].a1;
            to.a2 = ch[k].a2;
        }
    }

    const float gains[5] = { 1.0f, 1.0f, p.mud, p.presence, p.air }; // the low cut always runs
    Biquad* leftSections[5];
    Biquad* rightSections[5];
    int count = 0;
    for (size_t k = 0; k < 5; ++k)
        if (!(passesUnchanged (gains[k], eq[0][k]) && passesUnchanged (gains[k], eq[1][k])))
        {
            leftSections[count] = &eq[0][k];
            rightSections[count++] = &eq[1][k];
        }
    runCascade (leftSections, rightSections, count, left, right, n);
}

float Processor::runCompressor (float* left, float* right, int n, const Params& p) noexcept
{
    if (p.compSpeed != compSpeedKey)
    {
        compSpeedKey = p.compSpeed;
        compAttack = coefficient (0.022 - 0.019 * p.compSpeed, sampleRate);
        compRelease = coefficient (0.28 - 0.21 * p.compSpeed, sampleRate);
    }
    const float detector = compDetector;
    const float attack = compAttack;
    const float release = compRelease;
    const float slowAverage = compSlowAverage;
    const auto shape = compShape (p.compAmount);

    // Per chunk: the level and the static curve (vectorised), then the gain smoothing (sample by
    // sample) in one pass with the detector of the next chunk, so the two recursions overlap, then
    // the gain itself (vectorised).
    float levels[2][chunkSize], wanted[chunkSize], applied[chunkSize];
    float meanSquare = compMeanSquare, gainDb = compGainDb, averageDb = compAverageDb;
    float lowest = 0.0f;
    float* level = levels[0];
    float* nextLevel = levels[1];
    for (int i = 0, m = std::min (chunkSize, n); i < m; ++i)
    {
        meanSquare = (1.0f - detector) * (left[i] * left[i] + right[i] * right[i]) * 0.5f + detector * meanSquare;
        level[i] = meanSquare;
    }
    for (int start = 0; start < n; start += chunkSize)
    {
        const int m = std::min (chunkSize, n - start);
        float* const l = left + start;
        float* const r = right + start;

        for (int i = 0; i < m; ++i)
        {
            const float lv = 4.3429448f * fastmath::ln (level[i] + 1e-12f); // 10 log10
            level[i] = lv;
            wanted[i] = compCurve (shape, lv) - lv;
        }

        auto smooth = [&] (int i) noexcept
        {
            // both candidates from the old gain, then the pick: the comparison is off the recursion's path
            const float falling = wanted[i] * (1.0f - attack) + gainDb * attack;
            const float rising = wanted[i] * (1.0f - release) + gainDb * release;
            gainDb = wanted[i] < gainDb ? falling : rising;
            if (level[i] > -50.0f) // quiet passages freeze the make-up instead of letting it drift back
                averageDb = (1.0f - slowAverage) * gainDb + slowAverage * averageDb;
            applied[i] = gainDb - 0.85f * averageDb;
            lowest = std::min (lowest, gainDb);
        };
        const float* const nl = l + chunkSize;
        const float* const nr = r + chunkSize;
        const int nextCount = std::max (0, std::min (chunkSize, n - start - chunkSize)); // never more than m
        for (int i = 0; i < nextCount; ++i)
        {
            smooth (i);
            meanSquare = (1.0f - detector) * (nl[i] * nl[i] + nr[i] * nr[i]) * 0.5f + detector * meanSquare;
            nextLevel[i] = meanSquare;
        }
        for (int i = nextCount; i < m; ++i)
            smooth (i);

        for (int i = 0; i < m; ++i)
        {
            const float gain = applied[i] <= -100.0f ? 0.0f : fastmath::exp (applied[i] * 0.11512925f); // 10^(dB/20)
            l[i] *= gain;
            r[i] *= gain;
        }
        std::swap (level, nextLevel);
    }
    compMeanSquare = meanSquare;
    compGainDb = gainDb;
    compAverageDb = averageDb;
    return std::min (lowest, 0.0f);
}

void Processor::runSaturator (float* left, float* right, int n, const Params& p) noexcept
{
    if (p.satTone != satToneKey)
    {
        satToneKey = p.satTone;
        for (auto& s : satShelf)
            s.setHighShelf (std::min (0.45 * sampleRate, 3000.0), 6.0 * p.satTone, 0.7, sampleRate);
    }
    const float power = satPowerCoefficient;
    const bool shelfRuns = !(passesUnchanged (p.satTone, satShelf[0]) && passesUnchanged (p.satTone, satShelf[1]));

    // a biased tanh through (0, 0) and (0.12, 0.12)
    const float k = 1.0f + 8.0f * p.satDrive;
    const float bias = 0.12f * p.satDrive;
    const float offset = fastTanh (k * bias);
    const float scale = 0.12f / (fastTanh (k * (bias + 0.12f)) - offset);
    const float mix = p.satMix;

    // Per chunk: the curve (vectorised), the DC blocker, shelf and loudness followers (sample by
    // sample), then the loudness match (vectorised).
    float shapedLeft[chunkSize], shapedRight[chunkSize], powerIn[chunkSize], powerOut[chunkSize];
    Biquad shelfLeft = satShelf[0], shelfRight = satShelf[1];
    float inLeft = dcIn[0], inRight = dcIn[1], outLeft = dcOut[0], outRight = dcOut[1];
    float followIn = satPowerIn, followOut = satPowerOut;
    for (int start = 0; start < n; start += chunkSize)
    {
        const int m = std::min (chunkSize, n - start);
        float* const l = left + start;
        float* const r = right + start;

        for (int i = 0; i < m; ++i)
        {
            const float yl = scale * (fastTanh (k * (l[i] + bias)) - offset);
            const float yr = scale * (fastTanh (k * (r[i] + bias)) - offset);
            shapedLeft[i] = l[i] + (yl - l[i]) * mix;
            shapedRight[i] = r[i] + (yr - r[i]) * mix;
        }

        for (int i = 0; i < m; ++i)
        {
            const float dl = shapedLeft[i] - inLeft + 0.9995f * outLeft;
            const float dr = shapedRight[i] - inRight + 0.9995f * outRight;
            inLeft = shapedLeft[i];
            inRight = shapedRight[i];
            outLeft = dl;
            outRight = dr;
            const float sl = shelfRuns ? shelfLeft.process (dl) : dl;
            const float sr = shelfRuns ? shelfRight.process (dr) : dr;
            shapedLeft[i] = sl;
            shapedRight[i] = sr;
            followIn = (1.0f - power) * (l[i] * l[i] + r[i] * r[i]) + power * followIn;
            followOut = (1.0f - power) * (sl * sl + sr * sr) + power * followOut;
            powerIn[i] = followIn;
            powerOut[i] = followOut;
        }

        for (int i = 0; i < m; ++i)
        {
            const float match = std::clamp (std::sqrt ((powerIn[i] + 1e-9f) / (powerOut[i] + 1e-9f)), 0.25f, 2.0f);
            l[i] = shapedLeft[i] * match;
            r[i] = shapedRight[i] * match;
        }
    }
    satShelf[0] = shelfLeft;
    satShelf[1] = shelfRight;
    dcIn = { inLeft, inRight };
    dcOut = { outLeft, outRight };
    satPowerIn = followIn;
    satPowerOut = followOut;
}

float Processor::runDeesser (float* left, float* right, int n, const Params& p) noexcept
{
    if (p.deessFreq != deessFreqKey)
    {
        deessFreqKey = p.deessFreq;
        for (auto& s : deessHighPass)
            s.setHighPass (hz (p.deessFreq), 0.7, sampleRate);
    }
    const float attack = deessAttack, release = deessRelease, fullSmoothing = deessFullSmoothing, gainSmoothing = deessGainSmoothing;
    const float floorGain = 1.0f - 0.92f * p.deessAmount;

    float lowest = 1.0f;
    BiquadPair high (deessHighPass[0], deessHighPass[1]);
    float sib = sibilance, full = fullBand, g = deessGain;
    for (int i = 0; i < n; ++i)
    {
        const BiquadPair::Lanes h = high.process (BiquadPair::Lanes{ left[i], right[i], 0.0f, 0.0f });
        const float hl = h[0];
        const float hr = h[1];
        const float highPeak = std::max (std::abs (hl), std::abs (hr));
        // both candidates from the old follower, then the pick: the comparison is off the recursion's path
        const float rising = attack * sib + (1.0f - attack) * highPeak;
        const float falling = release * sib + (1.0f - release) * highPeak;
        sib = highPeak > sib ? rising : falling;
        const float fullPeak = std::max (std::abs (left[i]), std::abs (right[i]));
        full = fullSmoothing * full + (1.0f - fullSmoothing) * fullPeak;

        const float target = std::clamp (1.0f - 2.6f * p.deessAmount * (sib / (full + 1e-6f) - 0.28f), floorGain, 1.0f);
        g = (1.0f - gainSmoothing) * target + gainSmoothing * g;

        left[i] += hl * (g - 1.0f);
        right[i] += hr * (g - 1.0f);
        lowest = std::min (lowest, g);
    }
    high.store (deessHighPass[0], deessHighPass[1]);
    sibilance = sib;
    fullBand = full;
    deessGain = g;
    return std::min (toDb (lowest), 0.0f);
}

void Processor::runWidth (float* left, float* right, int n, const Params& p) noexcept
{
    if (p.widthFocus != widthFocusKey)
    {
        widthFocusKey = p.widthFocus;
        widthLowPass.setLowPass (hz (p.widthFocus), 0.7, sampleRate);
        widthHighPass1.setHighPass (hz (p.widthFocus), 0.7, sampleRate);
        widthHighPass2.setHighPass (hz (p.widthFocus), 0.7, sampleRate);
    }
    const double step = twoPi * 0.31 / sampleRate;
    const int size = (int) widthLine.size();
    const int mask = size - 1;
    const auto rate = (float) sampleRate;
    float* const line = widthLine.data();

    // both taps read the one line of the mono signal
    auto readBehind = [line, size, mask] (int write, float behind) noexcept
    {
        const float pos = (float) (write + size) - behind; // kept positive so truncation is floor
        const int i = (int) pos;
        const float frac = pos - (float) i;
        const float a = line[i & mask], b = line[(i + 1) & mask];
        return a + (b - a) * frac;
    };

    // The two wobbles are rotating phasors, set from their exact phases every 256 samples of the
    // stream (not of the block), so any block size gives the same sound.
    const float rotate1Cos = (float) std::cos (step), rotate1Sin = (float) std::sin (step);
    const float rotate2Cos = (float) std::cos (1.3 * step), rotate2Sin = (float) std::sin (1.3 * step);
    const float wobble = 0.0007f * rate;
    using Quad = float __attribute__ ((vector_size (16)));
    using QuadIndex = int __attribute__ ((vector_size (16)));
    const Quad turnCos{ rotate1Cos, rotate1Cos, rotate2Cos, rotate2Cos };
    const Quad turnSin{ rotate1Sin, -rotate1Sin, rotate2Sin, -rotate2Sin };
    const float sideGain = 0.6f * p.width;
    Biquad lowPass = widthLowPass;
    BiquadPair highPasses (widthHighPass1, widthHighPass2); // the two taps' high-passes as one vector
    Phasor w1 = wobble1, w2 = wobble2;
    std::int64_t position = widthSamples;
    int write = widthWrite;

    // In chunks, pass by pass: the mono signal goes into the line first (both taps read at least
    // 11 ms back, far behind any chunk, and a chunk never reaches round to them), then the wobbles,
    // then the reads, then the filters, which are the only recursions left.
    constexpr int chunkSize = 64;
    float behind1[chunkSize], behind2[chunkSize], tap1[chunkSize], tap2[chunkSize];
    for (int start = 0; start < n; start += chunkSize)
    {
        const int m = std::min (chunkSize, n - start);
        float* const l0 = left + start;
        float* const r0 = right + start;

        for (int t = 0; t < m; ++t)
            line[(write + t) & mask] = 0.5f * (l0[t] + r0[t]);

        for (int t = 0; t < m;)
        {
            if ((position & 255) == 0)
            {
                const double phase1 = std::fmod ((double) position * step, twoPi);
                const double phase2 = std::fmod ((double) position * 1.3 * step, twoPi);
                w1 = { (float) std::sin (phase1), (float) std::cos (phase1) };
                w2 = { (float) std::sin (phase2), (float) std::cos (phase2) };
            }
            // up to the next reset, both phasors as one vector (sin, cos, sin, cos): each turn is
            // sin c + cos s and cos c + sin (-s), the same products and sums as one phasor at a time
            const int end = t + (int) std::min<std::int64_t> (m - t, 256 - (position & 255));
            position += end - t;
            Quad w{ w1.sin, w1.cos, w2.sin, w2.cos };
            for (; t < end; ++t)
            {
                behind1[t] = 0.0123f * rate + wobble * w[0];
                behind2[t] = 0.0171f * rate - wobble * w[2];
                w = w * turnCos + __builtin_shuffle (w, QuadIndex{ 1, 0, 3, 2 }) * turnSin;
            }
            w1 = { w[0], w[1] };
            w2 = { w[2], w[3] };
        }

        for (int t = 0; t < m; ++t)
        {
            const int at = (write + t) & mask;
            tap1[t] = readBehind (at, behind1[t]);
            tap2[t] = readBehind (at, behind2[t]);
        }
        write = (write + m) & mask;

        for (int t = 0; t < m; ++t)
        {
            const auto reads = highPasses.process (BiquadPair::Lanes{ tap1[t], tap2[t], 0.0f, 0.0f });
            const float side = sideGain * (reads[0] - reads[1]);
            const float l = l0[t] + 0.5f * side;
            const float r = r0[t] - 0.5f * side;

            // keep the bass centred: only the side above the focus stays
            const float s = 0.5f * (l - r), mid = 0.5f * (l + r);
            const float sHigh = s - lowPass.process (s);
            l0[t] = mid + sHigh;
            r0[t] = mid - sHigh;
        }
    }
    widthLowPass = lowPass;
    highPasses.store (widthHighPass1, widthHighPass2);
    wobble1 = w1;
    wobble2 = w2;
    widthSamples = position;
    widthWrite = write;
}
} // namespace sv::chain
