/*
 * Renders a stereo mix through a mastering stage, measures how loud the result is, and searches
 * for the output gain that meets a preset's target. The stage filters, compresses, applies the
 * gain and then limits, so added gain does not turn into loudness dB for dB and the search has to
 * render and measure again. Filters, level follower and limiter keep state between blocks, so
 * prepare must come before process, and the search uses a new stage for a trial so that none
 * inherits another's state.
 */
#include "audio/chain/Master.h"

#include <algorithm>
#include <cmath>

namespace sv
{
namespace
{
    constexpr double twoPi = 6.283185307179586476925286766559;

    struct Coefficients
    {
        double b0, b1, b2, a1, a2;
    };

    // alphaDivisor is twice the filter's Q, so 1.414 gives Q 0.707. Dividing through by a0 lets
    // the filters leave it out, and b0 + b1 + b2 = 0 blocks DC completely.
    Coefficients highPass (double hz, double alphaDivisor, double rate)
    {
        const double w = twoPi * hz / rate, cw = std::cos (w), alpha = std::sin (w) / alphaDivisor;
        const double a0 = 1 + alpha;
        return { (1 + cw) / 2 / a0, -(1 + cw) / a0, (1 + cw) / 2 / a0, -2 * cw / a0, (1 - alpha) / a0 };
    }

    Coefficients highShelf (double hz, double gainDb, double alphaDivisor, double rate)
    {
        const double w = twoPi * hz / rate, cw = std::cos (w), alpha = std::sin (w) / alphaDivisor;
        // A is the square root of the shelf's linear gain, hence 40 rather than 20: for 1 dB, A is
        // about 1.059 and the top of the band is raised by A * A, about 1.122.
        const double A = std::pow (10.0, gainDb / 40.0), k = 2 * std::sqrt (A) * alpha;
        const double a0 = (A + 1) - (A - 1) * cw + k;
        return { A * ((A + 1) + (A - 1) * cw + k) / a0, -2 * A * ((A - 1) + (A + 1) * cw) / a0, A * ((A + 1) + (A - 1) * cw - k) / a0,
                 2 * ((A - 1) - (A + 1) * cw) / a0, ((A + 1) - (A - 1) * cw - k) / a0 };
    }

    // The K-weighting filters for any rate, from the standard's analogue parameters.
    Coefficients kShelf (double rate)
    {
        const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
        // The tangent pre-warps the corner for the bilinear transform, so it stays at f0 at any
        // sample rate.
        const double K = std::tan (juce::MathConstants<double>::pi * f0 / rate);
        const double Vh = std::pow (10.0, gainDb / 20.0), Vb = std::pow (Vh, 0.4996667741545416);
        const double a0 = 1.0 + K / q + K * K;
        return { (Vh + Vb * K / q + K * K) / a0, 2.0 * (K * K - Vh) / a0, (Vh - Vb * K / q + K * K) / a0, 2.0 * (K * K - 1.0) / a0,
                 (1.0 - K / q + K * K) / a0 };
    }

    Coefficients kHighPass (double rate)
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double K = std::tan (juce::MathConstants<double>::pi * f0 / rate);
        const double a0 = 1.0 + K / q + K * K;
        // The numerator is deliberately not divided by a0, which leaves a gain of a0 near Nyquist,
        // about 1.005 at 48 kHz.
        return { 1.0, -2.0, 1.0, 2.0 * (K * K - 1.0) / a0, (1.0 - K / q + K * K) / a0 };
    }

    struct Biquad64
    {
        Coefficients c;
        double z1 = 0, z2 = 0;

        // Transposed direct form II: z1 takes the old z2, so the two updates must stay in this
        // order. State is kept in double because the 38 Hz poles lie very close to the unit
        // circle.
        float run (float x) noexcept
        {
            const double y = c.b0 * x + z1;
            z1 = c.b1 * x - c.a1 * y + z2;
            z2 = c.b2 * x - c.a2 * y;
            return (float) y;
        }
    };
} // namespace

const std::vector<MasterPreset>& masterPresets()
{
    static const std::vector<MasterPreset> presets{
        { "Spotify", -14.0f, -1.0f },    { "Apple Music", -16.0f, -1.0f }, { "YouTube", -14.0f, -1.0f },
        { "SoundCloud", -10.0f, -1.0f }, { "Club / loud", -8.0f, -0.5f },
    };
    return presets;
}

float defaultMasterThreshold (const juce::AudioBuffer<float>& mix, double rate)
{
    const int block = (int) (0.4 * rate);
    std::vector<float> levels;
    for (int start = 0; block > 0 && start + block <= mix.getNumSamples(); start += block)
    {
        const float left = mix.getRMSLevel (0, start, block);
        const float right = mix.getNumChannels() > 1 ? mix.getRMSLevel (1, start, block) : 0.0f;
        const float mean = (left + right) / 2.0f;
        const float db = mean > 0.0f ? 20.0f * std::log10 (mean) : -100.0f;
        levels.push_back (std::max (db, -100.0f));
    }
    if (levels.empty())
        return -18.0f;
    std::sort (levels.begin(), levels.end());
    // The index stays in range for any non-empty list: 20 blocks give index 18, one block gives 0.
    return levels[levels.size() * 9 / 10] - 3.0f;
}

float integratedLoudness (const juce::AudioBuffer<float>& audio, double rate)
{
    const int n = audio.getNumSamples();
    const int step = (int) (rate * 0.1);
    const int channels = std::min (2, audio.getNumChannels());
    // A gating block is four 0.1 s steps, so anything shorter cannot be measured.
    if (step <= 0 || channels == 0 || n / step < 4)
        return -70.0f;

    const int steps = n / step; // a trailing partial step is dropped
    std::vector<double> stepSums ((size_t) steps, 0.0);
    for (int ch = 0; ch < channels; ++ch)
    {
        // Each channel starts with cleared filters, which then run on across the steps without a
        // reset.
        Biquad64 shelf{ kShelf (rate) }, highPass{ kHighPass (rate) };
        const float* x = audio.getReadPointer (ch);
        for (int s = 0; s < steps; ++s)
        {
            double sum = 0.0;
            for (int i = s * step; i < (s + 1) * step; ++i)
            {
                const double y = highPass.run (shelf.run (x[i]));
                sum += y * y;
            }
            // Channels add up and are not averaged later, so the same signal in two channels reads
            // about 3 dB louder than in one.
            stepSums[(size_t) s] += sum;
        }
    }

    std::vector<double> blockPower;
    blockPower.reserve ((size_t) steps);
    // Successive blocks start one step apart and share three steps: 10 steps give 7 blocks.
    for (int b = 0; b + 4 <= steps; ++b)
        blockPower.push_back ((stepSums[(size_t) b] + stepSums[(size_t) b + 1] + stepSums[(size_t) b + 2] + stepSums[(size_t) b + 3]) /
                              (4.0 * step));

    // The floor keeps the logarithm finite; silence reads about -120.7, well below the -70 gate.
    auto loudness = [] (double power) { return -0.691 + 10.0 * std::log10 (std::max (power, 1e-12)); };
    // Averages power rather than decibels, and reports through any whether a block passed.
    auto gatedMean = [&] (double gate, bool& any)
    {
        double sum = 0.0;
        int count = 0;
        for (auto p : blockPower)
            if (loudness (p) > gate)
            {
                sum += p;
                ++count;
            }
        any = count > 0;
        return count > 0 ? sum / count : 0.0;
    };

    bool any = false;
    const double absoluteMean = gatedMean (-70.0, any);
    if (!any)
        return -70.0f;
    // The second gate sits 10 below the loudness of the blocks that passed the first, so quiet
    // passages do not pull the result down: a first mean of -14 gates at -24.
    const double relativeMean = gatedMean (loudness (absoluteMean) - 10.0, any);
    if (!any)
        return -70.0f;
    return (float) loudness (relativeMean);
}

void Master::prepare (double rate, float ceilingDb, float thresholdDb)
{
    sampleRate = rate;
    threshold = thresholdDb;
    const auto hp = highPass (24.0, 1.414, rate);
    const auto shelf = highShelf (11000.0, 1.0, 1.4, rate);
    for (auto* s : { &highPassLeft, &highPassRight })
        *s = { hp.b0, hp.b1, hp.b2, hp.a1, hp.a2, 0, 0 };
    for (auto* s : { &shelfLeft, &shelfRight })
        *s = { shelf.b0, shelf.b1, shelf.b2, shelf.a1, shelf.a2, 0, 0 };
    level = 0.0f;
    // One-pole steps that cover about 63 % of a jump in 30 ms rising and 250 ms falling; at 48 kHz
    // the attack is about 0.0007 a sample.
    attack = 1.0f - std::exp (-1.0f / (0.03f * (float) rate));
    release = 1.0f - std::exp (-1.0f / (0.25f * (float) rate));
    limiter.prepare (rate, ceilingDb);
}

void Master::process (float* left, float* right, int n, float gainDb) noexcept
{
    const float g = gainDb <= -100.0f ? 0.0f : std::pow (10.0f, gainDb / 20.0f);
    // Half the excess over the threshold in dB, at most 3 dB, is a gain of sqrt (threshold / level)
    // in linear terms: no logarithm or power a sample. The level reads no lower than -100 dB.
    const float thresholdLinear = std::pow (10.0f, threshold / 20.0f);
    const float deepest = std::pow (10.0f, -3.0f / 20.0f);
    for (int i = 0; i < n; ++i)
    {
        const float yL = (float) shelfLeft.run ((float) highPassLeft.run (left[i]));
        const float yR = (float) shelfRight.run ((float) highPassRight.run (right[i]));
        // One level from both channels drives one shared factor, so compression does not shift the
        // stereo image.
        const float r = std::sqrt ((yL * yL + yR * yR) * 0.5f);
        level += (r - level) * (r > level ? attack : release);
        const float heard = std::max (level, 0.00001f);
        // A level 4 dB over the threshold is turned down 2 dB; from 6 dB over, the cut stays at 3
        // dB.
        const float factor = heard > thresholdLinear ? std::max (std::sqrt (thresholdLinear / heard), deepest) : 1.0f;
        left[i] = yL * factor * g;
        right[i] = yR * factor * g;
    }
    limiter.process (left, right, n, 0.0f);
}

void Master::fit (const juce::AudioBuffer<float>& mix, double rate, const MasterPreset& preset, float thresholdDb, float& gainDb,
                  float& lufs)
{
    juce::AudioBuffer<float> work;
    auto measure = [&] (float trialGain)
    {
        // The stage works in place, so every trial starts again from the untouched mix; a mono mix
        // is doubled because process needs two channels.
        work.makeCopyOf (mix);
        if (work.getNumChannels() == 1)
        {
            work.setSize (2, work.getNumSamples(), true);
            work.copyFrom (1, 0, work, 0, 0, work.getNumSamples());
        }
        Master stage;
        stage.prepare (rate, preset.ceilingDb, thresholdDb);
        stage.process (work.getWritePointer (0), work.getWritePointer (1), work.getNumSamples(), trialGain);
        return integratedLoudness (work, rate);
    };

    gainDb = 0.0f;
    lufs = measure (0.0f);
    // Nothing passes the gate (silence or under 400 ms): no gain can reach the target, so keep 0 dB
    // rather than pushing +24 dB into a mix nobody can measure.
    if (lufs <= -70.0f || std::abs (lufs - preset.targetLufs) <= 0.15f)
        return;

    // The first guess treats gain as loudness: -20 against a target of -14 gives +6 dB. If the
    // limiter holds that to -14.8, the next trial uses 6.8.
    gainDb = std::clamp (preset.targetLufs - lufs, -24.0f, 24.0f);
    lufs = measure (gainDb);
    // Up to six corrections follow the two renders above. If they run out, gainDb and lufs still
    // belong to the same last render, though the target may be missed.
    for (int corrections = 1; std::abs (lufs - preset.targetLufs) > 0.15f && corrections < 7; ++corrections)
    {
        gainDb = std::clamp (gainDb + (preset.targetLufs - lufs), -24.0f, 24.0f);
        lufs = measure (gainDb);
    }
}
} // namespace sv
