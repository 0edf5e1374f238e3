/*
 * Measures the level and averaged spectrum of a mono buffer, then judges how steady and how busy
 * its loudness is. One pass over the samples gives peak and power; at most 120 frames are summed
 * into one power spectrum, from which rolloff, octave bands and air are read. measureFeel runs
 * measureTone first and goes on only if that succeeds, then compares a 20 ms loudness envelope
 * with its own 90th percentile. Each valid flag is set last, so an early return leaves it false.
 */
#include "song/analysis/ToneMeasure.h"

#include "song/analysis/Spectrum.h"

#include <algorithm>
#include <cmath>

namespace sv::song::inline analysis
{
namespace
{
    constexpr int toneOrder = 12; // 4096-point frames
    constexpr int toneSize = 1 << toneOrder;
    constexpr int maxToneFrames = 120;
    constexpr double airHz = 8000.0;
} // namespace

Tone measureTone (const float* samples, int count, double sampleRate)
{
    Tone tone;
    // Two full frames are the minimum because the hop below divides by frames - 1.
    if (samples == nullptr || count < 2 * toneSize || !usableRate (sampleRate))
        return tone;

    // Peak and power over every sample: runs of 4096 summed in single precision with independent
    // partial sums (fast, and exact enough for decibels), the runs added up in double precision.
    double peak = 0.0, sumsq = 0.0;
    for (int start = 0; start < count; start += toneSize)
    {
        const int length = std::min (toneSize, count - start);
        const float* x = samples + start;
        std::array<float, 8> partial{}, top{};
        int i = 0;
        for (; i + 8 <= length; i += 8)
            for (size_t j = 0; j < 8; ++j)
            {
                partial[j] += x[i + (int) j] * x[i + (int) j];
                top[j] = std::max (top[j], std::abs (x[i + (int) j]));
            }
        for (; i < length; ++i)
        {
            partial[0] += x[i] * x[i];
            top[0] = std::max (top[0], std::abs (x[i]));
        }
        for (size_t j = 0; j < 8; ++j)
        {
            sumsq += partial[j];
            peak = std::max (peak, (double) top[j]);
        }
    }

    // Frames spread evenly over the whole buffer, first and last included.
    const int frames = std::min (count / toneSize, maxToneFrames);
    // The hop stays fractional so that the last frame ends at the end of the buffer: 480000
    // samples give 117 frames about 4102.6 samples apart.
    const double hop = (double) (count - toneSize) / (frames - 1);
    std::vector<double> power (toneSize / 2, 0.0);
    Spectrum spectrum (toneOrder);
    for (int j = 0; j < frames; ++j)
    {
        const auto* p = spectrum.powers (samples + (size_t) (j * hop));
        for (int k = 1; k < toneSize / 2; ++k)
            power[(size_t) k] += p[k];
    }

    const double binHz = sampleRate / toneSize;
    std::array<double, toneBands> bandPower{};
    double total = 0.0, airPower = 0.0;
    for (int k = 1; k < toneSize / 2; ++k)
    {
        const double f = k * binHz;
        total += power[(size_t) k];
        if (f >= airHz)
            airPower += power[(size_t) k];
        for (int i = 0; i < toneBands; ++i)
        {
            // Neighbouring bands meet at their edges: the one centred on 62.5 Hz runs from 44.2 to
            // 88.4 Hz, which at 48000 Hz holds bins 4 to 7.
            const double centre = 31.25 * std::pow (2.0, i);
            if (f >= centre / std::sqrt (2.0) && f < centre * std::sqrt (2.0))
                bandPower[(size_t) i] += power[(size_t) k];
        }
    }
    // Written as a negation so that NaN leaves here too, before total is used as a divisor.
    if (!(total > 0.0))
        return tone;

    double running = 0.0;
    for (int k = 1; k < toneSize / 2; ++k)
    {
        running += power[(size_t) k];
        if (running >= 0.85 * total)
        {
            tone.rolloff = (float) (k * binHz);
            break;
        }
    }

    std::array<double, toneBands> level{};
    double mean = 0.0;
    int counted = 0;
    for (int i = 0; i < toneBands; ++i)
    {
        level[(size_t) i] = 10.0 * std::log10 (bandPower[(size_t) i] + 1.0e-12);
        // Bands centred near or above half the sample rate hold little or nothing and would drag
        // the mean towards the -120 dB floor. They are still written out, relative to the mean of
        // the others.
        if (31.25 * std::pow (2.0, i) < 0.45 * sampleRate)
        {
            mean += level[(size_t) i];
            ++counted;
        }
    }
    mean = counted > 0 ? mean / counted : 0.0;
    for (size_t i = 0; i < (size_t) toneBands; ++i)
        tone.bands[i] = (float) (level[i] - mean);

    // The small offset puts the floor at -90 dB, which is the result when no bin reaches 8 kHz.
    tone.air = (float) (10.0 * std::log10 (airPower / total + 1.0e-9));
    const double r = std::sqrt (sumsq / count);
    tone.rms = r > 0.0 ? (float) std::max (20.0 * std::log10 (r), -100.0) : -100.0f;
    // Clamped at 0 because rounding in the single-precision sums can put the RMS of a flat signal
    // slightly above its peak.
    tone.crest = peak > 0.0 ? (float) std::max (20.0 * std::log10 (peak / std::max (r, 1.0e-9)), 0.0) : 0.0f;
    tone.valid = true;
    return tone;
}

Feel measureFeel (const float* samples, int count, double sampleRate)
{
    Feel feel;
    feel.tone = measureTone (samples, count, sampleRate);
    if (!feel.tone.valid)
        return feel;

    const int hop = std::max (1, (int) std::min (0.02 * sampleRate, 1.0e9)); // 20 ms
    if (count < hop)
        return feel;

    // Every second sample is enough for a loudness envelope.
    const double divisor = std::max (1, hop / 2);
    std::vector<float> envelope;
    envelope.reserve ((size_t) (count / hop));
    for (int a = 0; a + hop <= count; a += hop)
    {
        double sum = 0.0;
        for (int i = a; i < a + hop; i += 2)
            sum += (double) samples[i] * samples[i];
        envelope.push_back ((float) std::sqrt (sum / divisor));
    }
    const auto n = envelope.size();
    // Reached at high rates: 8192 samples at 96000 Hz make only 4 envelope frames.
    if (n < 8)
        return feel;

    // nth_element reorders its input, and the onset loop needs the envelope in time order.
    auto sorted = envelope;
    const auto p90Index = n * 9 / 10;
    std::nth_element (sorted.begin(), sorted.begin() + (long) p90Index, sorted.end());
    const float p90 = sorted[p90Index];

    int loud = 0, onsets = 0;
    for (size_t i = 1; i < n; ++i)
    {
        if (envelope[i] > 0.5f * p90)
            ++loud;
        // An onset is a jump to more than 1.8 times the previous frame; the second test ignores
        // jumps within quiet passages.
        if (envelope[i] > 1.8f * envelope[i - 1] && envelope[i] > 0.3f * p90)
            ++onsets;
    }
    feel.sustain = (float) loud / (float) n;
    // 12 onsets in 3 seconds are 4 per second, which gives 0.5.
    feel.onsetRate = (float) std::clamp (onsets / (count / sampleRate) * 0.125, 0.0, 1.0);
    feel.valid = true;
    return feel;
}
} // namespace sv::song::analysis
