/*
 * Colours a stereo track in place with a tone filter, a wobbling delay with narrowed width, a
 * low-pass into saturation, and a chorus. prepare sizes the delay lines and resets the state, then
 * beginBlock must run ahead of each block to turn the amounts into corners, gains and oscillator
 * starts. processBlock then picks the stages in use and runs them over the block. runTone and
 * runColour do the same work one sample at a time on the same members, so a change to one path has
 * to be matched in the other. The block functions work on local copies of filters, oscillators and
 * write positions, which they must store back at the end.
 */
#include "audio/studio/StudioTrackFx.h"

#include "audio/dsp/FastMath.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace sv::studio
{
namespace
{
    // Left and right sections, or two such pairs, as the lanes of one vector.
    using SvfPair = StateVariableLanes<2>;
    using SvfQuad = StateVariableLanes<4>;
    using Lanes = SvfPair::Lanes;
    using Quad = SvfQuad::Lanes;

    constexpr double pi = 3.14159265358979323846;
    constexpr float twoPi = 6.28318530717958647692f;
    constexpr float off = 0.002f; // amounts at or below this switch an effect off

    /** tanh through one exp: within about 1e-7 of std::tanh, at a fraction of its cost. */
    inline float saturate (float x) noexcept
    {
        // Uses tanh(x) = (e - 1) / (e + 1) with e = exp(2x): for x = 1, e is 7.389 and the result
        // 0.7616. The clamp keeps e finite, as an overflow would give infinity over infinity; at 9
        // the result is already 1 to within 1e-7.
        const float e = fastmath::expNear (2.0f * std::clamp (x, -9.0f, 9.0f));
        return (e - 1.0f) / (e + 1.0f);
    }

    /** A delay line's buffer and write position held in locals for a block. */
    struct LineView
    {
        float* line;
        int mask, write;

        // Only the write position is a copy, while pushes go straight into the shared buffer.
        // Whoever pushes must put write back into the DelayLine afterwards, or the next block
        // overwrites the newest samples.
        explicit LineView (DelayLine& d) noexcept : line (d.line.data()), mask (d.mask), write (d.write) {}

        inline void push (float x) noexcept
        {
            line[write] = x;
            // The length is a power of two and mask is one less, so the AND wraps the index: with
            // mask 1023, 1023 is followed by 0.
            write = (write + 1) & mask;
        }

        inline float read (float delay) const noexcept // as DelayLine::read
        {
            // Adding the line's length keeps the position positive, so the cast rounds down. With
            // mask 1023, write 10 and delay 100.25, the position is 933.75, and the result lies
            // three quarters of the way from line[933] to line[934]. A delay of 1 is the newest
            // sample; anything shorter would blend in the oldest one.
            const float position = (float) (write + mask + 1) - delay;
            const auto f = (int) position;
            const float u = position - (float) f;
            const float a = line[f & mask];
            const float b = line[(f + 1) & mask];
            return a + u * (b - a);
        }
    };

    // Takes off one turn at most, which is enough while a step stays below a full turn.
    inline float wrap (float phase) noexcept
    {
        return phase > twoPi ? phase - twoPi : phase;
    }
} // namespace

void Svf::setCorner (double hz, double damping, double sampleRate) noexcept
{
    // The tangent below grows without bound towards half the sample rate, so the corner stops at
    // 0.45 of it: 21600 Hz at 48 kHz, where g is about 6.3. Only coefficients change here, so a
    // running filter keeps its state.
    const double fc = hz < 10.0 ? 10.0 : std::min (hz, 0.45 * sampleRate);
    const double g = std::tan (pi * fc / sampleRate);
    const double d1 = 1.0 / (1.0 + g * (g + damping));
    a1 = (float) d1;
    a2 = (float) (g * d1);
    a3 = (float) (g * g * d1);
    k = (float) damping;
}

void DelayLine::allocate (int minLength)
{
    // Rounded up to a power of two so that mask can wrap indices: 964 becomes 1024 with mask 1023.
    // This allocates, so it belongs in preparation and not in the audio path.
    line.assign ((size_t) juce::nextPowerOfTwo (std::max (2, minLength)), 0.0f);
    mask = (int) line.size() - 1;
    write = 0;
}

void DelayLine::clear() noexcept
{
    std::fill (line.begin(), line.end(), 0.0f);
    write = 0;
}

// Keeps the sine and cosine of the start phase and of one step, the four numbers needed to rotate
// by the angle-sum formulas.
void TrackFx::Rotor::start (float phase, double step) noexcept
{
    sin = std::sin (phase);
    cos = std::cos (phase);
    stepSin = (float) std::sin (step);
    stepCos = (float) std::cos (step);
}

void TrackFx::prepare (double sampleRate)
{
    rate = sampleRate;
    // At 48 kHz the wobble delay starts at 96 samples, and the chorus delay swings by 192 around
    // 576, so from 384 to 768. The lines allocated below must hold the longest of these delays
    // plus a block chunk.
    wowBase = (float) (0.002 * rate);
    chorusBase = (float) (0.012 * rate);
    chorusSwing = (float) (0.004 * rate);
    wowIncrement = (float) wowStep();
    chorusIncrement = (float) chorusStep();
    // The right sweep runs 13 percent faster than the left, so the two sides keep drifting against
    // each other.
    rightIncrement = (float) (1.13 * chorusStep());
    for (auto& l : wow)
        l.allocate ((int) (0.02 * rate) + 4);
    for (auto& l : chorusLines)
        l.allocate ((int) (0.03 * rate) + 4);
    for (auto* sections : { &toneSections, &lowPass, &highPass })
        for (auto& s : *sections)
            s.clear();
    wowPhase = chorusPhase = rightPhase = 0.0f;
    // These values lie outside the normal control range, so the next beginBlock sees a change and
    // computes the corners for the new sample rate.
    lastWarmth = lastNostalgia = -1.0f;
    lastTone = 99.0f;
    toneMode = 0;
    colourOn = false;
}

void TrackFx::beginBlock (float tone, float newWarmth, float newNostalgia, float newChorus) noexcept
{
    // The comparison is with the last tone applied, not the last one passed in, so a slow drift of
    // tiny steps still adds up to an update.
    if (std::abs (tone - lastTone) > 0.001f)
    {
        lastTone = tone;
        // Negative tone lowers a low-pass from 18000 Hz to 270 Hz at -1, and positive tone raises
        // a high-pass from 20 Hz to 1200 Hz at 1. The powers make equal control steps equal
        // frequency ratios.
        const double corner = tone < 0.0f ? 18000.0 * std::pow (0.015, (double) -tone) : 20.0 * std::pow (60.0, (double) tone);
        for (auto& s : toneSections)
            s.setCorner (corner, 1.0 / 0.7, rate);
    }
    toneMode = tone < -0.01f ? -1 : (tone > 0.01f ? 1 : 0);

    // One test covers both amounts because the low-pass corner depends on both: 6000 Hz at full
    // warmth alone, 1200 Hz with full nostalgia as well. The high-pass rises from 20 to 280 Hz
    // with nostalgia.
    if (std::abs (newWarmth - lastWarmth) > 0.002f || std::abs (newNostalgia - lastNostalgia) > 0.002f)
    {
        lastWarmth = newWarmth;
        lastNostalgia = newNostalgia;
        const double lowCorner = 20000.0 * std::pow (0.3, (double) newWarmth) * std::pow (0.2, (double) newNostalgia);
        const double highCorner = 20.0 + 260.0 * newNostalgia;
        for (int c = 0; c < 2; ++c)
        {
            lowPass[(size_t) c].setCorner (lowCorner, 1.0 / 0.6, rate);
            highPass[(size_t) c].setCorner (highCorner, 1.0 / 0.6, rate);
        }
    }

    warmth = newWarmth;
    nostalgia = newNostalgia;
    chorus = newChorus;
    colourOn = warmth > off || nostalgia > off || chorus > off;
    // Dividing by the drive after the saturation leaves quiet signals at their level and holds
    // down loud ones. At full warmth alone the drive is 3.2, so the output cannot pass about 0.31.
    drive = 1.0f + 2.2f * warmth + 1.2f * nostalgia;
    invDrive = 1.0f / drive;
    wobbleDepth = (float) (0.0028 * nostalgia * rate);
    width = 1.0f - 0.6f * nostalgia;
    chorusDry = 1.0f - 0.35f * chorus;
    chorusWet = 0.75f * chorus;

    // The slow oscillators turn per sample from where their phases stand at the block's start.
    if (nostalgia > off)
        wowRotor.start (wowPhase, wowStep());
    // Restarting from the phase each block keeps rounding errors in the rotors from building up.
    // The factor 1.13 has to match rightIncrement, or the right rotor and its phase would part
    // within a block and jump at the next.
    if (chorus > off)
    {
        chorusRotor.start (chorusPhase, chorusStep());
        rightRotor.start (rightPhase, 1.13 * chorusStep());
    }
}

void TrackFx::runTone (float& left, float& right) noexcept
{
    toneSections[0].run (left);
    toneSections[1].run (right);
    // Only the sign is tested, so a toneMode of 0 would come out high-passed; the caller has to
    // skip this stage for it.
    if (toneMode < 0)
    {
        left = toneSections[0].low;
        right = toneSections[1].low;
    }
    else
    {
        left = toneSections[0].high;
        right = toneSections[1].high;
    }
}

void TrackFx::runColour (float& left, float& right) noexcept
{
    if (nostalgia > off)
    {
        // The phase advances along with the rotor, though only the rotor is heard, so that the
        // next beginBlock can restart from the right place.
        wowPhase = wrap (wowPhase + wowIncrement);
        wowRotor.turn();
        // The sine is moved to the range 0 to 1, so the wobble only lengthens the delay and
        // wowBase stays the shortest one.
        const float d = (0.5f * wowRotor.sin + 0.5f) * wobbleDepth;
        wow[0].push (left);
        wow[1].push (right);
        const float delay = wowBase + d;
        highPass[0].run (wow[0].read (delay));
        highPass[1].run (wow[1].read (delay));
        // Splits into middle and side and shrinks the side. With 0.8 and 0.2 at full nostalgia,
        // the middle is 0.5 and the side 0.3 * 0.4 = 0.12, which gives 0.62 and 0.38.
        const float m = 0.5f * (highPass[0].high + highPass[1].high);
        const float s = 0.5f * (highPass[0].high - highPass[1].high) * width;
        left = m + s;
        right = m - s;
    }

    if (warmth > off || nostalgia > off)
    {
        lowPass[0].run (left);
        lowPass[1].run (right);
        left = saturate (drive * lowPass[0].low) * invDrive;
        right = saturate (drive * lowPass[1].low) * invDrive;
    }

    if (chorus > off)
    {
        chorusPhase = wrap (chorusPhase + chorusIncrement);
        rightPhase = wrap (rightPhase + rightIncrement);
        chorusRotor.turn();
        rightRotor.turn();
        chorusLines[0].push (left);
        chorusLines[1].push (right);
        const float readLeft = chorusLines[0].read (chorusBase + chorusSwing * chorusRotor.sin);
        // The right voice takes the cosine, so it is a quarter turn ahead of the left even when
        // both phases are equal.
        const float readRight = chorusLines[1].read (chorusBase + chorusSwing * rightRotor.cos);
        left = left * chorusDry + readLeft * chorusWet;
        right = right * chorusDry + readRight * chorusWet;
    }
}

void TrackFx::processBlock (float* left, float* right, int n) noexcept
{
    // The tone filter, the wobble and the warmth low-pass run together sample by sample, so their
    // recursions overlap; then the saturation over the block, then the chorus. Each stage's state
    // sees the same samples in the same order as in process.
    const bool tone = toneMode != 0;
    const bool wobble = colourOn && nostalgia > off;
    const bool lowPassed = colourOn && (warmth > off || nostalgia > off);
    // Each stage is one bit: tone 4, wobble 2, low-pass 1. Tone with warmth but no nostalgia gives
    // 5. A result of 0 runs no filter here, yet the chorus below may still run.
    switch ((tone ? 4 : 0) + (wobble ? 2 : 0) + (lowPassed ? 1 : 0))
    {
        case 1:
            runFilters<false, false, true> (left, right, n);
            break;
        case 3:
            runFilters<false, true, true> (left, right, n);
            break;
        case 4:
            runFilters<true, false, false> (left, right, n);
            break;
        case 5:
            runFilters<true, false, true> (left, right, n);
            break;
        case 7:
            runFilters<true, true, true> (left, right, n);
            break;
        default:
            break; // the wobble always comes with the low-pass
    }
    if (lowPassed)
        runSaturation (left, right, n);
    if (colourOn && chorus > off)
        runChorusBlock (left, right, n);
}

// The flags are fixed at compile time, so the sample loops carry no tests for unused stages. The
// low-pass output is left unsaturated, as runSaturation follows.
template <bool withTone, bool withWow, bool withLowPass> void TrackFx::runFilters (float* left, float* right, int n) noexcept
{
    SvfPair toneSvf (toneSections[0], toneSections[1]);
    const bool toneLow = toneMode < 0;
    Rotor rotor = wowRotor;
    float phase = wowPhase;
    SvfPair highSvf (highPass[0], highPass[1]);
    LineView lineLeft (wow[0]), lineRight (wow[1]);
    SvfPair lowSvf (lowPass[0], lowPass[1]);
    if constexpr (withWow)
    {
        // In chunks: the wobble delays and the reads, which reach only what went in before the
        // chunk while the shortest wobble delay is longer than the chunk plus two samples, then one
        // pass with the tone sections (into the lines), the wobble high-passes and the warmth
        // low-pass, whose recursions overlap; the tone and high-pass sections run as one vector.
        constexpr int chunkSize = 32;
        // Shortens the chunk at low sample rates: wowBase is 96 at 48 kHz and allows the full 32,
        // but 16 at 8 kHz, which gives 13.
        const int chunk = std::clamp ((int) wowBase - 3, 1, chunkSize);
        float readLeft[chunkSize], readRight[chunkSize];
        const int lineSize = lineLeft.mask + 1;
        // Lanes 0 and 1 filter the incoming samples and lanes 2 and 3 the delayed ones. One step
        // can do both because the delayed samples were read before the chunk went in.
        SvfQuad toneAndHigh (toneSections[0], toneSections[1], highPass[0], highPass[1]);
        for (int start = 0; start < n; start += chunk)
        {
            const int m = std::min (chunk, n - start);
            float* const l0 = left + start;
            float* const r0 = right + start;
            // The reads come before the pushes, so each one works out where the write position
            // will stand from this value.
            const int firstWrite = lineLeft.write;

            for (int t = 0; t < m; ++t)
            {
                // the wobble turns in the same pass as the reads, so its recursion hides behind them
                phase = wrap (phase + wowIncrement);
                rotor.turn();
                const float d = (0.5f * rotor.sin + 0.5f) * wobbleDepth;
                const float delay = wowBase + d;
                // as LineView::read just after sample t went in
                const int write = (firstWrite + t + 1) & lineLeft.mask;
                // With mask 1023, firstWrite 1023 and t = 0, write wraps to 0, and a delay of 96
                // reads at 928. For t = 31 the newest index touched is still 63 before firstWrite,
                // so no read needs a sample of this chunk.
                const float position = (float) (write + lineSize) - delay;
                const auto f = (int) position;
                const float u = position - (float) f;
                const int a = f & lineLeft.mask, b = (f + 1) & lineLeft.mask;
                readLeft[t] = lineLeft.line[a] + u * (lineLeft.line[b] - lineLeft.line[a]);
                readRight[t] = lineRight.line[a] + u * (lineRight.line[b] - lineRight.line[a]);
            }
            for (int t = 0; t < m; ++t)
            {
                float highLeft, highRight;
                if constexpr (withTone)
                {
                    toneAndHigh.processSample (Quad{ l0[t], r0[t], readLeft[t], readRight[t] });
                    const Quad y = toneLow ? toneAndHigh.low : toneAndHigh.high;
                    lineLeft.push (y[0]);
                    lineRight.push (y[1]);
                    // The wobble lanes take the high output whatever toneLow says, as that choice
                    // concerns only the tone lanes.
                    highLeft = toneAndHigh.high[2];
                    highRight = toneAndHigh.high[3];
                }
                else
                {
                    lineLeft.push (l0[t]);
                    lineRight.push (r0[t]);
                    highSvf.processSample (Lanes{ readLeft[t], readRight[t] });
                    highLeft = highSvf.high[0];
                    highRight = highSvf.high[1];
                }
                const float mid = 0.5f * (highLeft + highRight);
                const float side = 0.5f * (highLeft - highRight) * width;
                float l = mid + side, r = mid - side;
                if constexpr (withLowPass)
                {
                    lowSvf.processSample (Lanes{ l, r });
                    l = lowSvf.low[0];
                    r = lowSvf.low[1];
                }
                l0[t] = l;
                r0[t] = r;
            }
        }
        // Just the filters that ran are stored. With tone on, highSvf and toneSvf still hold the
        // state from the block's start, and storing them would undo the block.
        if constexpr (withTone)
            toneAndHigh.store (toneSections[0], toneSections[1], highPass[0], highPass[1]);
        else
            highSvf.store (highPass[0], highPass[1]);
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            float l = left[i], r = right[i];
            if constexpr (withTone)
            {
                toneSvf.processSample (Lanes{ l, r });
                const Lanes y = toneLow ? toneSvf.low : toneSvf.high;
                l = y[0];
                r = y[1];
            }
            if constexpr (withLowPass)
            {
                lowSvf.processSample (Lanes{ l, r });
                l = lowSvf.low[0];
                r = lowSvf.low[1];
            }
            left[i] = l;
            right[i] = r;
        }
    }
    if constexpr (withTone && !withWow)
    {
        toneSvf.store (toneSections[0], toneSections[1]);
    }
    if constexpr (withWow)
    {
        wowRotor = rotor;
        wowPhase = phase;
        wow[0].write = lineLeft.write;
        wow[1].write = lineRight.write;
    }
    if constexpr (withLowPass)
    {
        lowSvf.store (lowPass[0], lowPass[1]);
    }
}

void TrackFx::runSaturation (float* left, float* right, int n) noexcept
{
    // No sample depends on the one before, so this loop can be vectorised; that is why it is kept
    // apart from the recursive filters.
    const float d = drive, inverse = invDrive;
    for (int i = 0; i < n; ++i)
    {
        left[i] = saturate (d * left[i]) * inverse;
        right[i] = saturate (d * right[i]) * inverse;
    }
}

void TrackFx::runChorusBlock (float* left, float* right, int n) noexcept
{
    Rotor leftRotor = chorusRotor, rotorRight = rightRotor;
    float phase = chorusPhase, phaseRight = rightPhase;
    LineView lineLeft (chorusLines[0]), lineRight (chorusLines[1]);
    // In chunks: a chunk goes into the lines before any of it is read back (the voices read at
    // least 8 ms back, further than a chunk), then the sweeps, then the reads and the mix.
    constexpr int chunkSize = 64;
    // The line must hold the longest delay plus a chunk, because up to 63 newer samples are
    // already in when a read happens. At 48 kHz that is 768 + 63 against a length of 2048.
    const int lineSize = lineLeft.mask + 1;
    const int mask = lineLeft.mask;
    for (int start = 0; start < n; start += chunkSize)
    {
        const int m = std::min (chunkSize, n - start);
        float* const l0 = left + start;
        float* const r0 = right + start;
        const int firstWrite = lineLeft.write;
        for (int t = 0; t < m; ++t)
        {
            lineLeft.push (l0[t]);
            lineRight.push (r0[t]);
        }
        for (int t = 0; t < m; ++t)
        {
            // the sweeps turn in the same pass as the reads, so their recursions hide behind them
            phase = wrap (phase + chorusIncrement);
            phaseRight = wrap (phaseRight + rightIncrement);
            leftRotor.turn();
            rotorRight.turn();
            const float delayLeftNow = chorusBase + chorusSwing * leftRotor.sin;
            const float delayRightNow = chorusBase + chorusSwing * rotorRight.cos;
            // as LineView::read just after sample t went in
            const auto readAt = [&] (const float* line, float delay) noexcept
            {
                // The delay counts from sample t and not from the end of the chunk, so newer
                // samples already in the line do not shift the read.
                const float position = (float) (((firstWrite + t + 1) & mask) + lineSize) - delay;
                const auto f = (int) position;
                const float u = position - (float) f;
                const float a = line[f & mask];
                const float b = line[(f + 1) & mask];
                return a + u * (b - a);
            };
            const float readLeft = readAt (lineLeft.line, delayLeftNow);
            const float readRight = readAt (lineRight.line, delayRightNow);
            // The pushes left l0 and r0 as they were, so the dry sample is still there. At full
            // chorus the mix is 0.65 dry and 0.75 delayed.
            l0[t] = l0[t] * chorusDry + readLeft * chorusWet;
            r0[t] = r0[t] * chorusDry + readRight * chorusWet;
        }
    }
    // Both the rotors and their phases go back, since runColour continues from the rotors and
    // beginBlock from the phases.
    chorusRotor = leftRotor;
    rightRotor = rotorRight;
    chorusPhase = phase;
    rightPhase = phaseRight;
    chorusLines[0].write = lineLeft.write;
    chorusLines[1].write = lineRight.write;
}
} // namespace sv::studio
