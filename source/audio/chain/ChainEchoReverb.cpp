/*
 * Adds a tempo-synced echo and a reverb to a stereo block in place, working in chunks of at most
 * 64 samples. Each chunk reads the delay lines, filters what came out and only then writes them,
 * so feedback never needs a sample from its own chunk. The filtered echo also feeds the reverb
 * send, which is high-passed, pre-delayed and passed through eight cross-mixed lines. Line
 * positions, filter states and the level follower carry over between blocks, and prepare must size
 * the lines before process does anything.
 */
#include "audio/chain/ChainEchoReverb.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace sv::chain
{
namespace
{
    // Unequal lengths keep the eight lines' echoes from landing together. prepare sizes the lines
    // from these values and process scales them by the reverb size.
    constexpr double baseMs[ChainEchoReverb::numLines] = { 29.7, 37.1, 41.1, 43.7, 53.9, 59.3, 67.1, 73.3 };
    constexpr double twoPi = 6.283185307179586476925286766559;

    double clampHz (double hz, double sampleRate)
    {
        // The upper bound keeps designs below half the sample rate: at 44100 Hz, a request for
        // 20000 Hz becomes 19845 Hz.
        return hz < 10.0 ? 10.0 : std::min (hz, 0.45 * sampleRate);
    }
} // namespace

void ChainEchoReverb::Line::reset (int size)
{
    capacity = size;
    // A power-of-two length lets index & mask wrap, even for negative indexes. A size of 124804
    // gives 131072 samples and a mask of 131071.
    samples.assign ((size_t) juce::nextPowerOfTwo (size + 1), 0.0f);
    mask = (int) samples.size() - 1;
    write = 0;
}

ChainEchoReverb::Tap ChainEchoReverb::Tap::at (double behind) noexcept
{
    const auto whole = (int) behind; // positions behind the write index are never negative
    // A distance of 2.75 becomes whole 2 and fraction 0.75, so the read takes a quarter of the
    // sample 2 behind and three quarters of the one 3 behind.
    return { whole, (float) (behind - whole) };
}

void ChainEchoReverb::Line::readChunk (Tap tap, float* out, int count) const noexcept
{
    const int older = (write - tap.whole - 1) & mask; // the older neighbour of the chunk's first read
    const float fraction = tap.fraction;
    // The last read touches older + count, so this test proves the whole chunk is contiguous and
    // can skip masking. Otherwise the loop below wraps every index.
    if (older + count <= mask)
    {
        const float* const x = samples.data() + older; // x[t] older, x[t + 1] newer
        for (int t = 0; t < count; ++t)
            out[t] = x[t + 1] + (x[t] - x[t + 1]) * fraction;
        return;
    }
    for (int t = 0; t < count; ++t)
    {
        const float o = samples[(size_t) ((older + t) & mask)];
        const float n = samples[(size_t) ((older + t + 1) & mask)];
        out[t] = n + (o - n) * fraction;
    }
}

void ChainEchoReverb::Line::writeChunk (const float* in, int count) noexcept
{
    if (write + count <= mask + 1)
    {
        std::copy (in, in + count, samples.data() + write);
        // The mask matters when the chunk ends exactly at the buffer's end: write then becomes 0,
        // not one past the last sample.
        write = (write + count) & mask;
        return;
    }
    for (int t = 0; t < count; ++t)
    {
        samples[(size_t) write] = in[t];
        write = (write + 1) & mask;
    }
}

void ChainEchoReverb::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    duck = 0.0f;
    delayLeft.reset ((int) (2.6 * sampleRate) + 4);
    delayRight.reset ((int) (2.6 * sampleRate) + 4);
    for (auto* filters : { &delayLowPass, &delayHighPass })
        for (auto& f : *filters)
        {
            f.setPassThrough();
            f.clear();
        }
    reverbHighPass.setHighPass (clampHz (std::min (0.45 * sampleRate, 250.0), sampleRate), 0.7, sampleRate);
    reverbHighPass.clear();
    // One-pole coefficients for 10 ms attack and 350 ms release. At 48000 Hz the attack closes
    // about 63% of the gap to a steady peak in 480 samples.
    duckAttackCoefficient = (float) std::exp (-1.0 / (0.01 * sampleRate));
    duckReleaseCoefficient = (float) std::exp (-1.0 / (0.35 * sampleRate));
    // designs follow their knobs; NaN keys match nothing
    delayToneKey = reverbSizeKey = reverbToneKey = std::numeric_limits<float>::quiet_NaN();
    preDelay.reset ((int) (0.25 * sampleRate) + 4);
    // The factor 1.5 is the size scale at reverbSize 1, and 1.6 is headroom above it. The longest
    // line at 48000 Hz gets 8452 samples, while size 1 uses about 5278.
    for (int j = 0; j < numLines; ++j)
        lines[(size_t) j].reset ((int) (sampleRate * baseMs[j] * 0.001 * 1.5 * 1.6) + 8);
    damping.fill (0.0f);
}

double ChainEchoReverb::delaySamples (double bpm, int delayNote) const noexcept
{
    // The 40 bpm floor limits a beat to 1.5 s, which fits the 2.6 s lines.
    const double beat = 60.0 / std::max (bpm, 40.0);
    const double factor = delayNote == 0 ? 1.0 : delayNote == 2 ? 0.5 : 0.75;
    const double capacity = (double) delayLeft.capacity - 4.0;
    // At 48000 Hz, 120 bpm and note 1, this gives 0.75 * 0.5 * 48000 = 18000 samples. The minimum
    // of 64 equals chunkSize, so the echo never shortens a chunk. The inner max keeps the clamp's
    // bounds in order even when capacity is still 0.
    return std::clamp (factor * beat * sampleRate, 64.0, std::max (64.0, capacity));
}

void ChainEchoReverb::process (float* left, float* right, int numSamples, const Params& p, double bpm) noexcept
{
    const bool delayRuns = p.delayOn && p.delayMix > 0.005f;
    const bool reverbRuns = p.reverbOn && p.reverbMix > 0.005f;
    if (numSamples <= 0 || sampleRate <= 0.0 || preDelay.samples.empty() || !(delayRuns || reverbRuns))
        return;

    const float duckAttack = duckAttackCoefficient;
    const float duckRelease = duckReleaseCoefficient;

    const auto echoTap = Tap::at (delaySamples (bpm, p.delayNote));
    // Filters are redesigned only when the knob moves. The NaN key set by prepare compares unequal
    // to everything, which forces a design on the first block that gets here.
    if (p.delayTone != delayToneKey)
    {
        delayToneKey = p.delayTone;
        for (int ch = 0; ch < 2; ++ch)
        {
            // Tone -1, 0 and 1 ask for 1250, 5000 and 20000 Hz. The high-pass below stays at 120
            // Hz for negative tones and climbs to 420 Hz at 1.
            delayLowPass[(size_t) ch].setLowPass (clampHz (1250.0 * std::pow (4.0, 1.0 + p.delayTone), sampleRate), 0.6, sampleRate);
            delayHighPass[(size_t) ch].setHighPass (clampHz (120.0 + 300.0 * std::max (p.delayTone, 0.0f), sampleRate), 0.6, sampleRate);
        }
    }
    const float feedback = 0.85f * p.delayFeedback;

    if (p.reverbSize != reverbSizeKey || p.reverbTone != reverbToneKey)
    {
        reverbSizeKey = p.reverbSize;
        reverbToneKey = p.reverbTone;
        // Decay time in seconds to fall by 60 dB: 0.5 at size 0 and 4.7 at size 1. The max keeps a
        // negative base out of the fractional power, which would give NaN.
        const double t60 = 0.5 + 4.2 * std::pow ((double) std::max (p.reverbSize, 0.0f), 1.5);
        const double sizeScale = 0.6 + 0.9 * p.reverbSize;
        for (int j = 0; j < numLines; ++j)
        {
            const auto capacity = (double) lines[(size_t) j].capacity - 4.0;
            const double length = std::clamp (sampleRate * baseMs[j] * 0.001 * sizeScale, 1.0, capacity);
            reverbBlock.lineTap[(size_t) j] = Tap::at (length);
            // Each line's gain follows its own length, so all lose the same number of decibels per
            // second. At size 0 and 48000 Hz the first line is 855.36 samples long and gets about
            // 0.78 per pass.
            reverbBlock.lineGain[(size_t) j] = (float) std::pow (10.0, -3.0 * length / sampleRate / t60);
        }
        reverbBlock.damp = (float) std::exp (-twoPi * 1000.0 * std::pow (5.0, p.reverbTone + 1.0) / sampleRate);
    }
    const ReverbBlock& rb = reverbBlock;
    // read p behind the slot just written (push has already moved on, hence the + 1)
    const auto preDelayTap =
        Tap::at (1.0 + std::clamp ((double) (int) (sampleRate * p.reverbPreDelay * 0.001), 1.0, (double) preDelay.capacity - 2.0));

    // A chunk is never longer than the shortest line, so every read in it sees samples written before it.
    int chunk = chunkSize;
    if (delayRuns)
        chunk = std::min (chunk, echoTap.whole);
    if (reverbRuns)
        for (const auto& tap : rb.lineTap)
            chunk = std::min (chunk, tap.whole);
    // The loop advances by chunk, so it must be at least 1 to finish.
    chunk = std::max (chunk, 1);

    float delayMixes[chunkSize], reverbMixes[chunkSize];
    float echoLeft[chunkSize], echoRight[chunkSize], pushLeft[chunkSize], pushRight[chunkSize];
    float send[chunkSize], wetLeft[chunkSize], wetRight[chunkSize];

    // filter states and the ducking follower in locals, so stores to the lines can't force reloads;
    // the echo's left and right filters each as one vector
    BiquadPair lowPass (delayLowPass[0], delayLowPass[1]);
    BiquadPair highPass (delayHighPass[0], delayHighPass[1]);
    Biquad sendHighPass = reverbHighPass;
    float follower = duck;

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int m = std::min (chunk, numSamples - start);
        float* const l = left + start;
        float* const r = right + start;

        if (delayRuns)
        {
            delayLeft.readChunk (echoTap, echoLeft, m);
            delayRight.readChunk (echoTap, echoRight, m);
        }
        // The ducking follower, the echo filters and the reverb send's high-pass in one pass: three
        // recursions that don't feed each other, so they overlap.
        for (int t = 0; t < m; ++t)
        {
            // The follower listens to the dry input, because the wet signals are added to l and r
            // only at the end of the chunk.
            const float peak = std::max (std::abs (l[t]), std::abs (r[t]));
            follower =
                peak > follower ? duckAttack * follower + (1.0f - duckAttack) * peak : duckRelease * follower + (1.0f - duckRelease) * peak;
            // Ducking is complete once the follower reaches 1/6. A follower of 0.1 gives 0.6, and
            // with delayDuck at 1 that leaves 49% of the echo's level.
            const float ducked = std::min (std::max (6.0f * follower, 0.0f), 1.0f);
            delayMixes[t] = p.delayMix * 1.25f * (1.0f - 0.85f * p.delayDuck * ducked);
            reverbMixes[t] = p.reverbMix * 1.7f * (1.0f - 0.8f * p.reverbDuck * ducked);
            if (delayRuns)
            {
                // Left and right use the first two lanes. The filtered result is both heard and
                // fed back, so each repeat passes through the filters again.
                const auto echo = highPass.process (lowPass.process (BiquadPair::Lanes{ echoLeft[t], echoRight[t], 0.0f, 0.0f }));
                echoLeft[t] = echo[0];
                echoRight[t] = echo[1];
                if (reverbRuns)
                    send[t] = sendHighPass.process (0.5f * ((l[t] + 0.35f * echo[0]) + (r[t] + 0.35f * echo[1])));
            }
            else if (reverbRuns)
                send[t] = sendHighPass.process (0.5f * (l[t] + r[t]));
        }

        if (delayRuns)
        {
            if (p.pingPong)
                for (int t = 0; t < m; ++t)
                {
                    // The mono sum enters only the left line and the feedback crosses over, so
                    // repeats alternate left, right, left.
                    pushLeft[t] = 0.5f * (l[t] + r[t]) + feedback * echoRight[t];
                    pushRight[t] = feedback * echoLeft[t];
                }
            else
                for (int t = 0; t < m; ++t)
                {
                    pushLeft[t] = l[t] + feedback * echoLeft[t];
                    pushRight[t] = r[t] + feedback * echoRight[t];
                }
            // Both lines take the same count, which keeps their write positions equal.
            delayLeft.writeChunk (pushLeft, m);
            delayRight.writeChunk (pushRight, m);
        }

        if (reverbRuns)
        {
            // the send, high-passed, goes through the pre-delay:
            // read p behind the slot just written (the write has already moved on, hence the + 1)
            auto& line = preDelay.samples;
            const int mask = preDelay.mask;
            int write = preDelay.write;
            if (preDelayTap.whole > m && preDelayTap.whole + m < mask)
            {
                // a pre-delay longer than the chunk (and short of the line less a chunk) reads only what went
                // in before the chunk and nothing it overwrites: in, then out
                const int first = write;
                // send is both source and destination, so the whole chunk must be stored before
                // the next loop overwrites it.
                for (int t = 0; t < m; ++t)
                    line[(size_t) ((first + t) & mask)] = send[t];
                for (int t = 0; t < m; ++t)
                {
                    const int i = first + t + 1 - preDelayTap.whole;
                    const float newer = line[(size_t) (i & mask)];
                    const float older = line[(size_t) ((i - 1) & mask)];
                    send[t] = newer + (older - newer) * preDelayTap.fraction;
                }
                write = (first + m) & mask;
            }
            else
                for (int t = 0; t < m; ++t)
                {
                    // Short pre-delays may read samples from this same chunk, so each one is
                    // stored before its read. A setting of 0 ms gives a tap of 2, which is one
                    // sample of delay.
                    line[(size_t) write] = send[t];
                    write = (write + 1) & mask;
                    const int i = write - preDelayTap.whole;
                    const float newer = line[(size_t) (i & mask)];
                    const float older = line[(size_t) ((i - 1) & mask)];
                    send[t] = newer + (older - newer) * preDelayTap.fraction;
                }
            preDelay.write = write;

            runReverb (send, wetLeft, wetRight, m, rb);
        }

        if (delayRuns)
            for (int t = 0; t < m; ++t)
            {
                l[t] += echoLeft[t] * delayMixes[t];
                r[t] += echoRight[t] * delayMixes[t];
            }
        if (reverbRuns)
            for (int t = 0; t < m; ++t)
            {
                l[t] += wetLeft[t] * reverbMixes[t];
                r[t] += wetRight[t] * reverbMixes[t];
            }
    }
    // Without these copies back, the next block would resume from stale filter and follower states
    // and could click.
    lowPass.store (delayLowPass[0], delayLowPass[1]);
    highPass.store (delayHighPass[0], delayHighPass[1]);
    reverbHighPass = sendHighPass;
    duck = follower;
}

void ChainEchoReverb::runReverb (const float* input, float* wetLeft, float* wetRight, int m, const ReverbBlock& rb) noexcept
{
    float x[numLines][chunkSize]; // what each line gives back, then what it takes in
    float o[numLines][chunkSize]; // after damping and decay
    for (int j = 0; j < numLines; ++j)
        lines[(size_t) j].readChunk (rb.lineTap[(size_t) j], x[j], m);

    // the damping filters run in time order; the eight lines side by side
    float d[numLines];
    for (int j = 0; j < numLines; ++j)
        d[j] = damping[(size_t) j];
    const float damp = rb.damp;
    for (int t = 0; t < m; ++t)
        for (int j = 0; j < numLines; ++j)
        {
            // A one-pole low-pass with unity gain at DC: lows decay by lineGain alone, while highs
            // lose more on every pass.
            d[j] = x[j][t] + damp * (d[j] - x[j][t]);
            o[j][t] = d[j] * rb.lineGain[(size_t) j];
        }
    for (int j = 0; j < numLines; ++j)
        damping[(size_t) j] = d[j];

    // This scale makes the mix preserve energy, leaving decay to the damping and line gains. A
    // lone 1 on one line becomes eight values of magnitude 0.354, whose squares sum to 1.
    const float inverseRoot8 = 1.0f / std::sqrt (8.0f);
    for (int t = 0; t < m; ++t)
    {
        // 8-point Walsh-Hadamard butterfly, natural order
        const float a0 = o[0][t] + o[1][t], a1 = o[0][t] - o[1][t], a2 = o[2][t] + o[3][t], a3 = o[2][t] - o[3][t];
        const float a4 = o[4][t] + o[5][t], a5 = o[4][t] - o[5][t], a6 = o[6][t] + o[7][t], a7 = o[6][t] - o[7][t];
        const float c0 = a0 + a2, c1 = a1 + a3, c2 = a0 - a2, c3 = a1 - a3;
        const float c4 = a4 + a6, c5 = a5 + a7, c6 = a4 - a6, c7 = a5 - a7;
        const float in = input[t];
        // The input enters with alternating signs, and even lines feed the left output while odd
        // lines feed the right, so a mono send comes out different on each side.
        x[0][t] = 0.5f * in + (c0 + c4) * inverseRoot8;
        x[1][t] = -0.5f * in + (c1 + c5) * inverseRoot8;
        x[2][t] = 0.5f * in + (c2 + c6) * inverseRoot8;
        x[3][t] = -0.5f * in + (c3 + c7) * inverseRoot8;
        x[4][t] = 0.5f * in + (c0 - c4) * inverseRoot8;
        x[5][t] = -0.5f * in + (c1 - c5) * inverseRoot8;
        x[6][t] = 0.5f * in + (c2 - c6) * inverseRoot8;
        x[7][t] = -0.5f * in + (c3 - c7) * inverseRoot8;
        wetLeft[t] = o[0][t] + o[2][t] + o[4][t] + o[6][t];
        wetRight[t] = o[1][t] + o[3][t] + o[5][t] + o[7][t];
    }
    // Every line advances by the same m it was read for, after all reads are done.
    for (int j = 0; j < numLines; ++j)
        lines[(size_t) j].writeChunk (x[j], m);
}
} // namespace sv::chain
