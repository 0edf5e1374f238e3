/*
 * Mixes a part's one-shot effect hits into the render buffer. For each hit the cleaned-up sample
 * comes from a cache that lives for one call, then its loudest moment and its power are measured:
 * the first decides which sample frame lands on the beat, the second how strongly it plays. Hits
 * are added to what the buffer already holds, so overlapping ones sum.
 */
#include "song/render/FxHitSource.h"

#include "song/files/LoopAudio.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace sv::song::inline render
{
namespace
{
    /** Where the hit is loudest: the middle of the first 20 ms window with the most energy. */
    int peakOffset (const juce::AudioBuffer<float>& sample, double sampleRate)
    {
        // At 48 kHz the window is 960 samples and moves by 480, so a peak split by one window's
        // edge lies inside the next. A sample shorter than a window gives 0 and is placed by its
        // start.
        const int window = (int) (sampleRate * 0.02);
        const int length = sample.getNumSamples();
        if (window < 2 || length < window)
            return 0;
        const float* left = channelOrLast (sample, 0);
        const float* right = channelOrLast (sample, 1);
        double best = -1.0;
        int bestStart = 0;
        for (int start = 0; start + window <= length; start += window / 2)
        {
            double sum = 0.0;
            for (int i = start; i < start + window; ++i)
                sum += std::abs (left[i]) + std::abs (right[i]);
            // Strictly greater keeps the earliest of equally loud windows.
            if (sum > best)
            {
                best = sum;
                bestStart = start;
            }
        }
        return bestStart + window / 2;
    }

    /** The power of the loudest 300 ms, measured on every second sample. */
    double loudestPower (const juce::AudioBuffer<float>& sample, double sampleRate)
    {
        const int length = sample.getNumSamples();
        const int m = std::min (length, (int) (sampleRate * 0.3));
        if (m < 1)
            return 0.0;
        const float* left = channelOrLast (sample, 0);
        const float* right = channelOrLast (sample, 1);
        // The lower bound matters below four frames, where a hop of 0 would never end the loop.
        const int hop = std::max (1, m / 4);
        double largest = 0.0;
        for (int start = 0; start == 0 || start + m <= length; start += hop)
        {
            double sum = 0.0;
            for (int i = start; i < start + m; i += 2)
                sum += (double) left[i] * left[i] + (double) right[i] * right[i];
            // Half the frames times two channels makes about m terms, so this is the mean power
            // per channel: a steady 0.5 on both sides gives 0.25.
            largest = std::max (largest, sum / m);
        }
        return largest;
    }
} // namespace

void renderFxHitSource (const Part& track, const SourceContext& context, juce::AudioBuffer<float>& out)
{
    std::map<juce::String, juce::AudioBuffer<float>> cache;
    const int length = std::min (context.length, out.getNumSamples());
    const int channels = std::min (2, out.getNumChannels());

    for (const auto& hit : track.fxHits)
    {
        auto& sample = cache[hit.path];
        if (sample.getNumSamples() < 1) // an empty read is tried again for the next hit naming it
        {
            // as a one-shot: no DC or rumble, and a start from silence where a file starts mid-wave
            sample = loadAudio (hit.path, context.sampleRate, 1.0, 60.0);
            blockSubsonic (sample, context.sampleRate);
            fadeInStart (sample, std::max (1, (int) (context.sampleRate * 0.0005)));
        }
        const int sampleLength = sample.getNumSamples();
        if (sampleLength < 1)
            continue;

        const int peak = hit.leadIn ? peakOffset (sample, context.sampleRate) : 0;

        const double power = loudestPower (sample, context.sampleRate);
        // Power 0.01 is -20 dB, so a hit asking for -18 dB gets +2 dB, and one asking for -12 dB
        // would need +8 and stops at +6. Near silence the asked gain is used as it stands, which
        // avoids the logarithm of zero.
        const double gainDb = std::min (6.0, power > 1e-12 ? hit.gainDb - 10.0 * std::log10 (power) : (double) hit.gainDb);
        const float gain = gainDb <= -100.0 ? 0.0f : (float) std::pow (10.0, gainDb / 20.0);

        const auto beatAt = (juce::int64) roundHalfAway (hit.at * context.samplesPerBeat);
        const auto preRoll = (juce::int64) (context.samplesPerBeat * 32); // 8 bars
        // The first sample frame that can sound, at most 32 beats before the hit or at the song
        // start. With the peak at 96000 and the beat at 24000 it is 72000, which lands on output
        // sample 0.
        const juce::int64 firstWanted = peak - std::min (beatAt, preRoll);
        const juce::int64 first = std::max<juce::int64> (0, firstWanted);
        const juce::int64 last = std::min<juce::int64> (sampleLength, first + 2 * preRoll);
        // Only a start cut into the sample needs this 30 ms fade; an uncut one was already faded
        // in on loading.
        const int fadeLength = firstWanted >= 1 ? (int) (context.sampleRate * 0.03) : 0;

        for (juce::int64 k = first; k < last; ++k)
        {
            const juce::int64 at = k + beatAt - peak;
            if (at < 0 || at >= length)
                continue;
            float g = gain;
            if (fadeLength > 0 && k - first < fadeLength)
                g *= (float) (k - first) / fadeLength;
            for (int ch = 0; ch < channels; ++ch)
                out.getWritePointer (ch)[at] += channelOrLast (sample, ch)[k] * g;
        }
    }
}
} // namespace sv::song::render
