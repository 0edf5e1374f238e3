#include "audio/chain/ChainLimiter.h"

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

    // Catmull-Rom through p0..p3 at t between p1 and p2
    inline float catmullRom (float p0, float p1, float p2, float p3, float t) noexcept
    {
        return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t * t +
                       (3.0f * p1 - p0 - 3.0f * p2 + p3) * t * t * t);
    }

    inline float interSamplePeak (float beforeLast, float last, float current) noexcept
    {
        const float quarter = std::abs (catmullRom (beforeLast, last, current, current, 0.25f));
        const float half = std::abs (catmullRom (beforeLast, last, current, current, 0.5f));
        const float threeQuarters = std::abs (catmullRom (beforeLast, last, current, current, 0.75f));
        return std::max (std::max (std::max (std::abs (current), quarter), half), threeQuarters);
    }
} // namespace

ChainLimiter::ChainLimiter()
{
    lookahead = lookaheadFor (48000.0);
    minimaSum = lookahead;
}

void ChainLimiter::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    lookahead = lookaheadFor (sampleRate);
    lineLeft.assign ((size_t) lookahead + 1, 0.0f);
    lineRight.assign ((size_t) lookahead + 1, 0.0f);
    minima.assign ((size_t) lookahead, 1.0f);
    queueValues.assign ((size_t) lookahead + 1, 1.0f);
    queueIndexes.assign ((size_t) lookahead + 1, 0);
    queueHead = queueTail = 0;
    sampleCount = 0;
    minimaSum = lookahead;
    gain = 1.0f;
    slowGain = 1.0f;
    previousLeft[0] = previousLeft[1] = previousRight[0] = previousRight[1] = 0.0f;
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
    float scaledLeft[chunk + 2], scaledRight[chunk + 2]; // the two samples before the chunk, then the chunk
    float targets[chunk];
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int m = std::min (chunk, numSamples - start);
        float* const blockLeft = left + start;
        float* const blockRight = right + start;
        scaledLeft[0] = previousLeft[0];
        scaledLeft[1] = previousLeft[1];
        scaledRight[0] = previousRight[0];
        scaledRight[1] = previousRight[1];
        for (int i = 0; i < m; ++i)
        {
            scaledLeft[i + 2] = blockLeft[i] * inputGain;
            scaledRight[i + 2] = blockRight[i] * inputGain;
        }
        previousLeft[0] = scaledLeft[m];
        previousLeft[1] = scaledLeft[m + 1];
        previousRight[0] = scaledRight[m];
        previousRight[1] = scaledRight[m + 1];

        // The curve through three samples never reaches past 1.15 times the largest of them (plus
        // rounding far below that), so a chunk well under the ceiling needs no peak estimates.
        float largest = 0.0f;
        for (int i = 0; i < m + 2; ++i)
            largest = std::max (largest, std::max (std::abs (scaledLeft[i]), std::abs (scaledRight[i])));
        bool allOnes = 1.25f * largest < ceiling;
        if (!allOnes)
        {
            for (int i = 0; i < m; ++i)
            {
                const float peak = std::max (interSamplePeak (scaledLeft[i], scaledLeft[i + 1], scaledLeft[i + 2]),
                                             interSamplePeak (scaledRight[i], scaledRight[i + 1], scaledRight[i + 2]));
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
            minimaSlot = (minimaSlot + m) % r;
            settledRun = std::min (settledRun + m, 2 * r);
            const float average = (float) (minimaSum / r);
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
                delayedLeft[(size_t) lineSlot] = scaledLeft[i + 2];
                delayedRight[(size_t) lineSlot] = scaledRight[i + 2];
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
            minimaSlot = minimaSlot + 1 == r ? 0 : minimaSlot + 1;
            follow ((float) (minimaSum / r));

            delayedLeft[(size_t) lineSlot] = scaledLeft[i + 2];
            delayedRight[(size_t) lineSlot] = scaledRight[i + 2];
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
