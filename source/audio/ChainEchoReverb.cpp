/*
 * Adds an echo and an eight-line feedback reverb to a stereo block in place, both turned down
 * while the input is loud. prepare allocates the delay memory for a sample rate and must come
 * first; until then process leaves the block as it is. process works out read positions, gains and
 * filter coefficients once per block, then handles each sample: input level, echo, and the reverb,
 * which is fed the input plus a little of the echo. Delay lines, filter states and the level carry
 * over between calls, so tails run on across blocks.
 */
#include "ChainEchoReverb.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace sv::song::vocal
{
namespace
{
    // Line lengths in milliseconds before the size scaling; being unequal, they keep the lines'
    // repeats from falling together.
    constexpr double baseMs[ChainEchoReverb::numLines] = { 29.7, 37.1, 41.1, 43.7, 53.9, 59.3, 67.1, 73.3 };
    constexpr double twoPi = 6.283185307179586476925286766559;

    double clampHz (double hz, double sampleRate)
    {
        return hz < 10.0 ? 10.0 : std::min (hz, 0.45 * sampleRate);
    }
} // namespace

// Rounds the storage up to a power of two so that positions wrap with a mask: size 124804 gives
// 131072 samples and mask 131071. capacity keeps the size asked for, which the callers use as
// their limit. It allocates, so it belongs in prepare and not in process.
void ChainEchoReverb::Line::reset (int size)
{
    capacity = size;
    samples.assign ((size_t) juce::nextPowerOfTwo (size + 1), 0.0f);
    mask = (int) samples.size() - 1;
    write = 0;
}

ChainEchoReverb::Tap ChainEchoReverb::Tap::at (double behind) noexcept
{
    const auto whole = (int) behind; // positions behind the write index are never negative
    return { whole, (float) (behind - whole) };
}

float ChainEchoReverb::Line::read (Tap tap) const noexcept
{
    // The index may go negative and the mask wraps it: with mask 7, write 2 and whole 5, -3
    // becomes 5. Before this sample's push, a distance of 1 is the newest sample.
    const int i = write - tap.whole;
    const float newer = samples[(size_t) (i & mask)];
    const float older = samples[(size_t) ((i - 1) & mask)];
    return newer + (older - newer) * tap.fraction;
}

void ChainEchoReverb::Line::push (float x) noexcept
{
    samples[(size_t) write] = x;
    write = (write + 1) & mask;
}

void ChainEchoReverb::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    duck = 0.0f;
    // Room for 2.6 s; the longest echo asked for is one beat at 40 bpm, which is 1.5 s.
    delayLeft.reset ((int) (2.6 * sampleRate) + 4);
    delayRight.reset ((int) (2.6 * sampleRate) + 4);
    for (auto* filters : { &delayLowPass, &delayHighPass })
        for (auto& f : *filters)
        {
            // process sets new coefficients for each block but never clears the states, so old
            // sound is dropped only here.
            f.setPassThrough();
            f.clear();
        }
    reverbHighPass.setPassThrough();
    reverbHighPass.clear();
    preDelay.reset ((int) (0.25 * sampleRate) + 4);
    // 1.5 is the size scale at reverbSize 1, and 1.6 is headroom on top.
    for (int j = 0; j < numLines; ++j)
        lines[(size_t) j].reset ((int) (sampleRate * baseMs[j] * 0.001 * 1.5 * 1.6) + 8);
    damping.fill (0.0f);
}

// At 120 bpm and 48 kHz a beat is 24000 samples: note 0 gives 24000, note 2 gives 12000 and any
// other value 18000. The tempo floor of 40 also rules out a division by zero, and the inner max
// keeps the clamp's bounds in order, as std::clamp requires.
double ChainEchoReverb::delaySamples (double bpm, int delayNote) const noexcept
{
    const double beat = 60.0 / std::max (bpm, 40.0);
    const double factor = delayNote == 0 ? 1.0 : delayNote == 2 ? 0.5 : 0.75;
    const double capacity = (double) delayLeft.capacity - 4.0;
    return std::clamp (factor * beat * sampleRate, 64.0, std::max (64.0, capacity));
}

void ChainEchoReverb::process (float* left, float* right, int numSamples, const Params& p, double bpm) noexcept
{
    // A half that is off or nearly silent is skipped altogether, and its lines and filters stand
    // still meanwhile.
    const bool delayRuns = p.delayOn && p.delayMix > 0.005f;
    const bool reverbRuns = p.reverbOn && p.reverbMix > 0.005f;
    if (numSamples <= 0 || sampleRate <= 0.0 || preDelay.samples.empty() || ! (delayRuns || reverbRuns))
        return;

    // One-pole smoothing factors for the level follower, with time constants of 10 ms rising and
    // 350 ms falling.
    const float duckAttack = (float) std::exp (-1.0 / (0.01 * sampleRate));
    const float duckRelease = (float) std::exp (-1.0 / (0.35 * sampleRate));

    const auto echoTap = Tap::at (delaySamples (bpm, p.delayNote));
    for (int ch = 0; ch < 2; ++ch)
    {
        // Tone -1, 0 and 1 put the low-pass at 1250, 5000 and 20000 Hz, subject to the clamp.
        delayLowPass[(size_t) ch].setLowPass (clampHz (1250.0 * std::pow (4.0, 1.0 + p.delayTone), sampleRate), 0.6, sampleRate);
        delayHighPass[(size_t) ch].setHighPass (clampHz (120.0 + 300.0 * std::max (p.delayTone, 0.0f), sampleRate), 0.6, sampleRate);
    }
    const float feedback = 0.85f * p.delayFeedback;

    // Decay time in seconds, from 0.5 at size 0 to 4.7 at size 1. The max keeps pow from a
    // negative base, which would give NaN with this exponent.
    const double t60 = 0.5 + 4.2 * std::pow ((double) std::max (p.reverbSize, 0.0f), 1.5);
    const double sizeScale = 0.6 + 0.9 * p.reverbSize;
    std::array<Tap, numLines> lineTap {};
    std::array<float, numLines> lineGain {};
    for (int j = 0; j < numLines; ++j)
    {
        const auto capacity = (double) lines[(size_t) j].capacity - 4.0;
        const double length = std::clamp (sampleRate * baseMs[j] * 0.001 * sizeScale, 1.0, capacity);
        lineTap[(size_t) j] = Tap::at (length);
        // Sets each line's loss per pass so that all fall by 60 dB in t60 whatever their length:
        // 50 ms with a t60 of 2 s gives about 0.84, and 40 such passes make 0.001.
        lineGain[(size_t) j] = (float) std::pow (10.0, -3.0 * length / sampleRate / t60);
    }
    const float damp = (float) std::exp (-twoPi * 1000.0 * std::pow (5.0, p.reverbTone + 1.0) / sampleRate);
    reverbHighPass.setHighPass (clampHz (std::min (0.45 * sampleRate, 250.0), sampleRate), 0.7, sampleRate);
    // read p behind the slot just written (push has already moved on, hence the + 1)
    const auto preDelayTap = Tap::at (1.0 + std::clamp ((double) (int) (sampleRate * p.reverbPreDelay * 0.001), 1.0,
                                                        (double) preDelay.capacity - 2.0));
    const float inverseRoot8 = 1.0f / std::sqrt (8.0f);

    for (int i = 0; i < numSamples; ++i)
    {
        const float l = left[i], r = right[i];
        const float peak = std::max (std::abs (l), std::abs (r));
        duck = peak > duck ? duckAttack * duck + (1.0f - duckAttack) * peak
                           : duckRelease * duck + (1.0f - duckRelease) * peak;
        // Ducking is complete once the followed level reaches a sixth of full scale.
        const float ducked = std::min (std::max (6.0f * duck, 0.0f), 1.0f);

        float outL = l, outR = r;
        float reverbInL = l, reverbInR = r;

        if (delayRuns)
        {
            float echoL = delayLeft.read (echoTap);
            float echoR = delayRight.read (echoTap);
            // The filters sit inside the feedback loop, so each repeat is filtered once more than
            // the one before.
            echoL = delayHighPass[0].process (delayLowPass[0].process (echoL));
            echoR = delayHighPass[1].process (delayLowPass[1].process (echoR));
            if (p.pingPong)
            {
                // Only the left line takes the input, as mono; each side then feeds the other, so
                // repeats alternate, starting on the left.
                delayLeft.push (0.5f * (l + r) + feedback * echoR);
                delayRight.push (feedback * echoL);
            }
            else
            {
                delayLeft.push (l + feedback * echoL);
                delayRight.push (r + feedback * echoR);
            }
            const float mix = p.delayMix * 1.25f * (1.0f - 0.85f * p.delayDuck * ducked);
            outL += echoL * mix;
            outR += echoR * mix;
            reverbInL = l + 0.35f * echoL;
            reverbInR = r + 0.35f * echoR;
        }

        if (reverbRuns)
        {
            // This line is pushed before it is read, unlike the others, which is why its tap is
            // one longer.
            preDelay.push (reverbHighPass.process (0.5f * (reverbInL + reverbInR)));
            const float P = preDelay.read (preDelayTap);

            float o[numLines];
            for (int j = 0; j < numLines; ++j)
            {
                const float x = lines[(size_t) j].read (lineTap[(size_t) j]);
                // A one-pole low-pass in each loop makes high frequencies die away sooner; a
                // larger damp means a darker tail.
                damping[(size_t) j] = x + damp * (damping[(size_t) j] - x);
                o[j] = damping[(size_t) j] * lineGain[(size_t) j];
            }

            // 8-point Walsh-Hadamard butterfly, natural order
            const float a0 = o[0] + o[1], a1 = o[0] - o[1], a2 = o[2] + o[3], a3 = o[2] - o[3];
            const float a4 = o[4] + o[5], a5 = o[4] - o[5], a6 = o[6] + o[7], a7 = o[6] - o[7];
            const float c0 = a0 + a2, c1 = a1 + a3, c2 = a0 - a2, c3 = a1 - a3;
            const float c4 = a4 + a6, c5 = a5 + a7, c6 = a4 - a6, c7 = a5 - a7;
            const float h[numLines] = { c0 + c4, c1 + c5, c2 + c6, c3 + c7, c0 - c4, c1 - c5, c2 - c6, c3 - c7 };

            // Scaled by one over root 8 the mixing matrix keeps the energy unchanged, so the decay
            // comes from lineGain and damping alone. Changing that scale would alter the decay or
            // let the loop grow.
            for (int j = 0; j < numLines; ++j)
                lines[(size_t) j].push ((j % 2 == 0 ? 0.5f : -0.5f) * P + h[j] * inverseRoot8);

            const float mix = p.reverbMix * 1.7f * (1.0f - 0.8f * p.reverbDuck * ducked);
            // Even lines go left and odd lines right, which makes stereo out of the mono feed.
            outL += (o[0] + o[2] + o[4] + o[6]) * mix;
            outR += (o[1] + o[3] + o[5] + o[7]) * mix;
        }

        left[i] = outL;
        right[i] = outR;
    }
}
} // namespace sv::song::vocal
