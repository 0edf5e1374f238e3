/*
 * Holds a stereo stream under a ceiling by turning it down before a peak leaves a delay line. Each
 * chunk is scaled by the input gain and its peaks are estimated; every sample's needed gain then
 * enters a queue whose head is the smallest in the window, and a smoothed gain follows that head
 * and multiplies the delayed samples. Filter history, queue, delay lines and gain carry over
 * between calls, so a new stream needs prepare first.
 */
#include "audio/dsp/Limiter.h"

#include "audio/dsp/TruePeak.h"

#include <algorithm>
#include <cmath>

namespace sv
{
Limiter::Limiter()
{
    reset (48000.0, 0.89f);
}

void Limiter::prepare (double newSampleRate, float ceilingDb)
{
    reset (newSampleRate, ceilingDb > -100.0f ? std::pow (10.0f, 0.05f * ceilingDb) : 0.0f);
}

void Limiter::reset (double newSampleRate, float linearCeiling)
{
    sampleRate = newSampleRate;
    // at least the fine estimate's lag and one, so every peak between samples is seen in time
    lookahead = std::max ((int) (0.004 * sampleRate), truepeak::fine::lag + 1);

    delayLeft.assign ((size_t) lookahead, 0.0f);
    delayRight.assign ((size_t) lookahead, 0.0f);
    // At most lookahead + 1 entries stay queued between samples, so one slot is left free and head
    // == tail can only mean empty when the next sample starts.
    windowIndexes.assign ((size_t) lookahead + 2, 0);
    windowValues.assign ((size_t) lookahead + 2, 1.0f);
    tail = 0;
    gain = 1.0f;
    head = 0;
    writePos = 0;
    historyLeft.fill (0.0f);
    historyRight.fill (0.0f);
    sampleCounter = 0;
    ceiling = linearCeiling;

    releaseCoef = 1.0f - std::exp (-1.0f / (0.12f * (float) sampleRate));
    // After lookahead steps towards a fixed target 0.002 of the distance is left, so the gain has
    // all but arrived when the peak comes out.
    attackCoef = 1.0f - std::pow (0.002f, 1.0f / (float) lookahead);
}

void Limiter::process (float* left, float* right, int numSamples, float inputGainDb)
{
    const float g = inputGainDb > -100.0f ? std::pow (10.0f, 0.05f * inputGainDb) : 0.0f;
    if (numSamples <= 0)
        return;

    // Each sample stands for its own peak and, a few samples late (the interpolator's half length),
    // for the peaks between two earlier samples; the lookahead's span absorbs the lateness. The fine
    // estimate: a master's ceiling must hold as a meter with a long resampling filter reads it, and
    // bright mixes carry energy up to 21 kHz that the short one reads low.
    constexpr int h = truepeak::fine::history;
    constexpr int chunk = 64;
    float scaledLeft[h + chunk], scaledRight[h + chunk], peaks[chunk], peaksRight[chunk];
    const int queueSize = lookahead + 2;
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int count = std::min (chunk, numSamples - start);
        float* const blockLeft = left + start;
        float* const blockRight = right + start;
        std::copy (historyLeft.begin(), historyLeft.end(), scaledLeft);
        std::copy (historyRight.begin(), historyRight.end(), scaledRight);
        float largest = 0.0f;
        for (int k = 0; k < h; ++k)
            largest = std::max (largest, std::max (std::abs (scaledLeft[k]), std::abs (scaledRight[k])));
        for (int k = 0; k < count; ++k)
        {
            scaledLeft[h + k] = blockLeft[k] * g;
            scaledRight[h + k] = blockRight[k] * g;
            largest = std::max (largest, std::max (std::abs (scaledLeft[h + k]), std::abs (scaledRight[h + k])));
        }
        // Copied from count onwards, so a chunk shorter than h keeps the newer part of the old
        // history.
        std::copy (scaledLeft + count, scaledLeft + count + h, historyLeft.begin());
        std::copy (scaledRight + count, scaledRight + count + h, historyRight.begin());

        // Quiet chunks skip the estimate. That is right only while no rebuilt peak can exceed
        // bound times the largest sample feeding it, which is why largest covers the history too.
        if (truepeak::fine::bound * largest > ceiling)
        {
            truepeak::fine::peaksBetween (scaledLeft, count, peaks);
            truepeak::fine::peaksBetween (scaledRight, count, peaksRight);
            for (int k = 0; k < count; ++k)
                peaks[k] = std::max (peaks[k], peaksRight[k]);
        }
        else
            std::fill (peaks, peaks + count, 0.0f);

        for (int j = 0; j < count; ++j)
        {
            const float l = scaledLeft[h + j];
            const float r = scaledRight[h + j];
            const float m = std::max (std::max (std::abs (l), std::abs (r)), peaks[j]);
            // With a ceiling of 0.89 a peak of 1.78 needs 0.5. Silence takes the other branch, so
            // nothing is divided by zero.
            const float needed = m > ceiling ? ceiling / m : 1.0f;

            const auto i = sampleCounter++;

            // Sliding-window minimum: drop queued entries that the new sample outlives and undercuts.
            while (head != tail)
            {
                const int last = tail == 0 ? queueSize - 1 : tail - 1;
                // Equal entries are dropped too, since the newer one lasts longer. Values
                // therefore rise from head to tail: 0.5, 0.7, 0.9 followed by 0.6 becomes 0.5,
                // 0.6.
                if (windowValues[(size_t) last] < needed)
                    break;
                tail = last;
            }
            windowIndexes[(size_t) tail] = i;
            windowValues[(size_t) tail] = needed;
            tail = tail + 1 == queueSize ? 0 : tail + 1;

            // The entry just added is never too old, so this stops without a test for empty. The
            // window still includes the sample now leaving the delay.
            while (windowIndexes[(size_t) head] < i - lookahead)
                head = head + 1 == queueSize ? 0 : head + 1;

            const float w = windowValues[(size_t) head];
            gain += (w - gain) * (w < gain ? attackCoef : releaseCoef);

            // Read before the slot is overwritten, which makes the delay exactly lookahead
            // samples.
            const float delayedLeft = delayLeft[(size_t) writePos];
            const float delayedRight = delayRight[(size_t) writePos];
            delayLeft[(size_t) writePos] = l;
            delayRight[(size_t) writePos] = r;
            writePos = writePos + 1 == lookahead ? 0 : writePos + 1;

            blockLeft[j] = std::clamp (delayedLeft * gain, -ceiling, ceiling);
            blockRight[j] = std::clamp (delayedRight * gain, -ceiling, ceiling);
        }
    }
}

int limitInPlace (float* left, float* right, int numSamples, double sampleRate, float ceilingDb, float inputGainDb)
{
    Limiter limiter;
    limiter.prepare (sampleRate, ceilingDb);
    if (numSamples > 0)
        limiter.process (left, right, numSamples, inputGainDb);
    // Capped at the clip's length to keep the ranges below valid; a clip no longer than the
    // lookahead ends up all zeros.
    const int lookahead = std::min (limiter.getLookahead(), std::max (numSamples, 0));
    for (auto* x : { left, right })
    {
        std::move (x + lookahead, x + numSamples, x);
        std::fill (x + numSamples - lookahead, x + numSamples, 0.0f);
    }
    return limiter.getLookahead();
}
} // namespace sv
