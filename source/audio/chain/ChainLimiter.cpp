#include "audio/chain/ChainLimiter.h"

#include "audio/dsp/TruePeak.h"

#include <algorithm>
#include <cmath>

namespace sv::chain
{
namespace
{
    int lookaheadFor (double sampleRate)
    {
        return std::max (8, (int) std::lround (sampleRate * 0.0015));
    }

    // The estimates of the peaks between two samples come this many samples after the later of them,
    // so the gain's average spans that much less than the lookahead and is fully down in time.
    constexpr int estimateLag = truepeak::lag;
} // namespace

ChainLimiter::ChainLimiter()
{
    lookahead = lookaheadFor (48000.0);
    span = lookahead - estimateLag;
    minimaSum = span;
}

void ChainLimiter::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    lookahead = lookaheadFor (sampleRate);
    span = lookahead - estimateLag;
    lineLeft.assign ((size_t) lookahead + 1, 0.0f);
    lineRight.assign ((size_t) lookahead + 1, 0.0f);
    minima.assign ((size_t) span, 1.0f);
    queueValues.assign ((size_t) lookahead + 1, 1.0f);
    queueIndexes.assign ((size_t) lookahead + 1, 0);
    queueHead = queueTail = 0;
    sampleCount = 0;
    minimaSum = span;
    gain = 1.0f;
    slowGain = 1.0f;
    std::fill (std::begin (previousLeft), std::end (previousLeft), 0.0f);
    std::fill (std::begin (previousRight), std::end (previousRight), 0.0f);
    minimaSlot = lineSlot = 0;
    settledRun = 2 * lookahead; // as after a long quiet stretch: every minimum 1, nothing queued below 1
}

float ChainLimiter::process (float* left, float* right, int numSamples, const Params& p) noexcept
{
    if (numSamples <= 0 || !isPrepared())
        return 0.0f;

    const float inputGain = std::pow (10.0f, std::clamp (p.limitGain, 0.0f, 18.0f) / 20.0f);
    const float ceiling = 0.995f * std::pow (10.0f, std::clamp (p.limitCeiling, -6.0f, 0.0f) / 20.0f);
    const double releaseSeconds = std::clamp (p.limitRelease, 10.0f, 800.0f) / 1000.0;
    const float release = (float) std::exp (-1.0 / (releaseSeconds * sampleRate));
    const float slow = (float) std::exp (-1.0 / (4.0 * releaseSeconds * sampleRate)); // four times the release

    const int r = lookahead;
    const int queueSize = r + 1;
    float lowestGain = 1.0f;

    // Peaks between samples for a chunk first (independent per sample, so it vectorises), then
    // the window minimum and the gain, which run sample by sample.
    // the sample-by-sample state in locals, so stores to the lines can't force reloads
    float* const values = queueValues.data();
    std::int64_t* const indexes = queueIndexes.data();
    float* const minimaRing = minima.data();
    float* const delayedLeft = lineLeft.data();
    float* const delayedRight = lineRight.data();
    int queueHead = this->queueHead, queueTail = this->queueTail, minimaSlot = this->minimaSlot, lineSlot = this->lineSlot;
    int settledRun = this->settledRun;
    std::int64_t sampleCount = this->sampleCount;
    double minimaSum = this->minimaSum;
    float gain = this->gain, slowGain = this->slowGain;

    // The gain's step towards the window's average, with its slow follower choosing the release.
    auto follow = [&] (float average) noexcept
    {
        if (gain > average)
        {
            gain = average;
        }
        else
        {
            slowGain = slow * slowGain + (1.0f - slow) * gain;
            const float c = slowGain < 0.8f ? slow : release;
            gain = average + (gain - average) * c;
        }
        gain = std::min (gain, 1.0f);
        lowestGain = std::min (lowestGain, gain);
    };

    constexpr int chunk = 64;
    constexpr int h = truepeak::history;
    float scaledLeft[h + chunk], scaledRight[h + chunk]; // the samples before the chunk, then the chunk
    float targets[chunk], peaksRight[chunk];
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int m = std::min (chunk, numSamples - start);
        float* const blockLeft = left + start;
        float* const blockRight = right + start;
        std::copy (previousLeft, previousLeft + h, scaledLeft);
        std::copy (previousRight, previousRight + h, scaledRight);
        for (int i = 0; i < m; ++i)
        {
            scaledLeft[i + h] = blockLeft[i] * inputGain;
            scaledRight[i + h] = blockRight[i] * inputGain;
        }
        std::copy (scaledLeft + m, scaledLeft + m + h, previousLeft);
        std::copy (scaledRight + m, scaledRight + m + h, previousRight);

        // A target stands for one sample and the peaks between it and the one before, so it comes
        // a few samples late; a chunk well under the ceiling needs no estimates at all.
        float largest = 0.0f;
        for (int i = 0; i < m + h; ++i)
            largest = std::max (largest, std::max (std::abs (scaledLeft[i]), std::abs (scaledRight[i])));
        bool allOnes = truepeak::bound * largest <= ceiling;
        if (!allOnes)
        {
            truepeak::peaksBetween (scaledLeft, m, targets);
            truepeak::peaksBetween (scaledRight, m, peaksRight);
            for (int i = 0; i < m; ++i)
            {
                const float peak = std::max (std::max (targets[i], peaksRight[i]), std::max (std::abs (scaledLeft[i + h - estimateLag]),
                                                                                             std::abs (scaledRight[i + h - estimateLag])));
                targets[i] = peak > ceiling ? ceiling / peak : 1.0f;
            }
            allOnes = true;
            for (int i = 0; i < m; ++i)
                allOnes = allOnes && targets[i] == 1.0f;
        }
        else
            std::fill (targets, targets + m, 1.0f);
        if (allOnes && settledRun >= 2 * r)
        {
            // Nothing to limit for the whole window and the one before it: every window minimum is 1
            // and every minimum leaving the ring is 1, so the running sum stays as it is and the queue
            // ends as the sample loop would leave it, the newest 1 alone at its head. Only the gain
            // and its slow follower move, exactly as below.
            values[(size_t) queueHead] = 1.0f;
            indexes[(size_t) queueHead] = sampleCount + m - 1;
            queueTail = queueHead + 1 == queueSize ? 0 : queueHead + 1;
            sampleCount += m;
            minimaSlot = (minimaSlot + m) % span;
            settledRun = std::min (settledRun + m, 2 * r);
            const float average = (float) (minimaSum / span);
            float gains[chunk];
            if (gain == average && average <= 1.0f && slow * slowGain + (1.0f - slow) * gain == slowGain)
            {
                // settled on the average with the follower at its fixed point: nothing moves
                std::fill (gains, gains + m, gain);
                lowestGain = std::min (lowestGain, gain);
            }
            else
                for (int i = 0; i < m; ++i)
                {
                    follow (average);
                    gains[i] = gain;
                }
            for (int i = 0; i < m; ++i)
            {
                delayedLeft[(size_t) lineSlot] = scaledLeft[i + h];
                delayedRight[(size_t) lineSlot] = scaledRight[i + h];
                lineSlot = lineSlot == r ? 0 : lineSlot + 1;
                blockLeft[i] = std::clamp (delayedLeft[(size_t) lineSlot] * gains[i], -ceiling, ceiling);
                blockRight[i] = std::clamp (delayedRight[(size_t) lineSlot] * gains[i], -ceiling, ceiling);
            }
            continue;
        }

        for (int i = 0; i < m; ++i)
        {
            // The ring of targets starts full of 1s; the queue holds only targets below 1 plus the
            // newest, so its head is the minimum of the last r targets.
            const float target = targets[i];
            settledRun = target == 1.0f ? std::min (settledRun + 1, 2 * r) : 0;
            while (queueHead != queueTail)
            {
                const int last = queueTail == 0 ? queueSize - 1 : queueTail - 1;
                if (values[(size_t) last] < target)
                    break;
                queueTail = last;
            }
            values[(size_t) queueTail] = target;
            indexes[(size_t) queueTail] = sampleCount;
            queueTail = queueTail + 1 == queueSize ? 0 : queueTail + 1;
            while (indexes[(size_t) queueHead] <= sampleCount - r)
                queueHead = queueHead + 1 == queueSize ? 0 : queueHead + 1;
            ++sampleCount;
            const float windowMin = values[(size_t) queueHead];

            minimaSum += (double) windowMin - minimaRing[(size_t) minimaSlot];
            minimaRing[(size_t) minimaSlot] = windowMin;
            minimaSlot = minimaSlot + 1 == span ? 0 : minimaSlot + 1;
            follow ((float) (minimaSum / span));

            delayedLeft[(size_t) lineSlot] = scaledLeft[i + h];
            delayedRight[(size_t) lineSlot] = scaledRight[i + h];
            lineSlot = lineSlot == r ? 0 : lineSlot + 1; // now the slot written r samples ago
            blockLeft[i] = std::clamp (delayedLeft[(size_t) lineSlot] * gain, -ceiling, ceiling);
            blockRight[i] = std::clamp (delayedRight[(size_t) lineSlot] * gain, -ceiling, ceiling);
        }
    }
    this->queueHead = queueHead;
    this->queueTail = queueTail;
    this->minimaSlot = minimaSlot;
    this->lineSlot = lineSlot;
    this->sampleCount = sampleCount;
    this->minimaSum = minimaSum;
    this->gain = gain;
    this->slowGain = slowGain;
    this->settledRun = settledRun;
    return lowestGain > 0.0f ? std::max (-40.0f, 20.0f * std::log10 (lowestGain)) : -40.0f;
}
} // namespace sv::chain
