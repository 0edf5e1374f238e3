/*
 * Adds reverb to a stereo block in place: the two inputs are summed to mono, run through eight
 * parallel combs per side, then through four all-passes per side in series, and mixed with the dry
 * signal. While any setting is still gliding, processStereo takes a scalar loop that steps the
 * settings for each sample; once all have settled it takes a vector path over chunks, where
 * compiler vectors exist. Both paths share the delay lines and the combs' damping states, so they
 * must do the same arithmetic in the same order and leave that state complete for each other.
 */
#include "audio/dsp/StereoReverb.h"

#include <algorithm>
#include <cstring>

namespace sv
{
namespace
{
    bool isFrozen (float freezeMode) noexcept
    {
        return freezeMode >= 0.5f;
    }

    // The framework's undenormalise step, kept for identical results.
    template <typename T> void undenormalise (T& x) noexcept
    {
        // Floats near 0.1 are about 7.5e-9 apart, so a value under roughly half of that is rounded
        // to zero and a fading tail never lingers in slow denormal numbers. The two steps must
        // stay separate: float optimisations that cancel them would remove the effect. On a vector
        // this acts on each lane.
        x += 0.1f;
        x -= 0.1f;
    }

#if defined(__GNUC__)
    constexpr bool haveVectors = true;

    using Vec = float __attribute__ ((vector_size (16)));
    using Lanes = int __attribute__ ((vector_size (16)));

    Vec splat (float x) noexcept
    {
        return Vec{ x, x, x, x };
    }

    Vec load (const float* p) noexcept
    {
        // Copying through memcpy lets p have any alignment, which the line pointers need as they
        // start at arbitrary sample positions.
        Vec v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    }

    void store (float* p, Vec v) noexcept
    {
        std::memcpy (p, &v, sizeof (v));
    }

    template <int i0, int i1, int i2, int i3> Vec shuffle (Vec a, Vec b) noexcept // lanes 0-3 pick from a, 4-7 from b
    {
#if defined(__clang__)
        return __builtin_shufflevector (a, b, i0, i1, i2, i3);
#else
        return __builtin_shuffle (a, b, Lanes{ i0, i1, i2, i3 });
#endif
    }

    void transpose (Vec& a, Vec& b, Vec& c, Vec& d) noexcept
    {
        // Pairs are interleaved first, giving a0 b0 a1 b1 and c0 d0 c1 d1, and their halves then
        // joined, so a becomes a0 b0 c0 d0. Doing it twice restores the original order.
        const Vec ab01 = shuffle<0, 4, 1, 5> (a, b), ab23 = shuffle<2, 6, 3, 7> (a, b);
        const Vec cd01 = shuffle<0, 4, 1, 5> (c, d), cd23 = shuffle<2, 6, 3, 7> (c, d);
        a = shuffle<0, 1, 4, 5> (ab01, cd01);
        b = shuffle<2, 3, 6, 7> (ab01, cd01);
        c = shuffle<0, 1, 4, 5> (ab23, cd23);
        d = shuffle<2, 3, 6, 7> (ab23, cd23);
    }

    /** The combs' fixed settings and their damping states, four combs to a vector: the left
        side's combs 0-3 and 4-7, then the right side's. */
    struct CombLanes
    {
        // keep is 1 - damp, worked out once per call; the same three values apply to all the
        // combs.
        Vec keep, damp, feedback;
        Vec last[4];
    };

    /** All sixteen combs over `steps` samples from offset n of their lines (base pointers in
        `lines`, in the order of `CombLanes::last`): adds their outputs to each side's sum in comb
        order, as the framework does, and writes their new inputs back. */
    template <int steps>
    inline __attribute__ ((always_inline)) void combStep (float* const* lines, int n, const float* input, CombLanes& lanes, float* outL,
                                                          float* outR) noexcept
    {
        // Four inputs are loaded even when steps is smaller, so the input buffer needs readable
        // floats past its end.
        const Vec in = load (input + n);
        Vec sumL{}, sumR{};
        // Staged through memory rather than held in registers: sixteen vectors do not fit, and
        // the four damping chains interleave best when nothing else is live.
        Vec damped[4][4]; // [group][sample], a comb per lane
        // A line's slots are read here before any of them is rewritten below, so the sums contain
        // only the delayed samples. The sums use the raw outputs, taken before damping.
        for (int g = 0; g < 4; ++g)
        {
            float* const* p = lines + 4 * g;
            // Reads past `steps` fall in live samples or the lines' padding and go unused.
            Vec v0 = load (p[0] + n), v1 = load (p[1] + n), v2 = load (p[2] + n), v3 = load (p[3] + n);
            Vec& sum = g < 2 ? sumL : sumR;
            sum += v0; // in the framework's order: comb 0 first
            sum += v1;
            sum += v2;
            sum += v3;
            v0 *= lanes.keep;
            v1 *= lanes.keep;
            v2 *= lanes.keep;
            v3 *= lanes.keep;
            // Each vector held four samples of one comb; now each holds one sample of four combs,
            // so the damping recursion can advance four combs at once.
            transpose (v0, v1, v2, v3);
            damped[g][0] = v0;
            damped[g][1] = v1;
            damped[g][2] = v2;
            damped[g][3] = v3;
        }
        // Stops at steps so that last ends on the final real sample. Running on through the unused
        // lanes would corrupt the state for the next group.
        for (int t = 0; t < steps; ++t)
            for (int g = 0; g < 4; ++g)
            {
                Vec x = damped[g][t] + lanes.last[g] * lanes.damp;
                undenormalise (x);
                damped[g][t] = lanes.last[g] = x;
            }
        for (int g = 0; g < 4; ++g)
        {
            Vec v[4] = { damped[g][0], damped[g][1], damped[g][2], damped[g][3] };
            // Back to one comb per vector, so the new inputs can be stored as a contiguous run in
            // each line.
            transpose (v[0], v[1], v[2], v[3]);
            for (int k = 0; k < 4; ++k)
            {
                Vec temp = in + v[k] * lanes.feedback;
                undenormalise (temp);
                float* const p = lines[4 * g + k] + n;
                // A short group stores only its own samples. A whole vector would overwrite older
                // samples further along the line that have not been played yet.
                if constexpr (steps == 4)
                    store (p, temp);
                else
                    for (int t = 0; t < steps; ++t)
                        p[t] = temp[t];
            }
        }
        // With a short group the surplus lanes land where the next segment writes its own sums, or
        // in the slack at the chunk's end, so groups must be written in rising order.
        store (outL + n, sumL); // whole vectors: the scratch has room past the chunk
        store (outR + n, sumR);
    }
#else
    constexpr bool haveVectors = false;
#endif
} // namespace

void StereoReverb::Line::setSize (int newSize)
{
    // At least one sample, so a very low sample rate can't produce an empty line.
    newSize = std::max (1, newSize);
    if (newSize != size)
    {
        index = 0;
        size = newSize;
        // The padding lets a four-float load near the end of the line stay inside the buffer. It
        // lies beyond size, so it is never part of the delay.
        buffer.assign ((size_t) (size + readPadding), 0.0f);
    }
    clear();
}

void StereoReverb::Line::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
}

StereoReverb::StereoReverb()
{
    setParameters (Parameters());
    setSampleRate (44100.0);
}

void StereoReverb::setParameters (const Parameters& newParams)
{
    const float wetScaleFactor = 3.0f;
    const float dryScaleFactor = 2.0f;

    // Width splits the wet level between a side's own output and the opposite one, and the two
    // shares add up to wet. With wetLevel 1, wet is 3: width 1 gives 3 and 0, while width 0 gives
    // 1.5 and 1.5, the same wet sound on both sides.
    const float wet = newParams.wetLevel * wetScaleFactor;
    dryGain.setTargetValue (newParams.dryLevel * dryScaleFactor);
    wetGain1.setTargetValue (0.5f * wet * (1.0f + newParams.width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - newParams.width));

    // Freezing shuts off new input so that only the stored tail goes round. Unlike the other
    // settings this gain does not glide but switches at once.
    gain = isFrozen (newParams.freezeMode) ? 0.0f : 0.015f;
    // Stored before updateDamping, which reads its values from here.
    parameters = newParams;
    updateDamping();
}

void StereoReverb::setSampleRate (double sampleRate)
{
    static const short combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 }; // at 44100 Hz
    static const short allPassTunings[] = { 556, 441, 341, 225 };
    const int stereoSpread = 23;
    const int intSampleRate = (int) sampleRate;

    for (int i = 0; i < numCombs; ++i)
    {
        // Lengths scale with the sample rate and are cut to whole samples: at 48000 Hz the first
        // comb has 48000 * 1116 / 44100 = 1214. The left side's lines come first in the array and
        // the right side's follow, an order the vector code relies on.
        combs[(size_t) i].setSize ((intSampleRate * combTunings[i]) / 44100);
        // The right side's lines are longer by stereoSpread at 44100 Hz, so the two sides give
        // different echoes from the same mono input.
        combs[(size_t) (numCombs + i)].setSize ((intSampleRate * (combTunings[i] + stereoSpread)) / 44100);
    }
    for (int i = 0; i < numAllPasses; ++i)
    {
        allPasses[(size_t) i].setSize ((intSampleRate * allPassTunings[i]) / 44100);
        allPasses[(size_t) (numAllPasses + i)].setSize ((intSampleRate * (allPassTunings[i] + stereoSpread)) / 44100);
    }
    // The damping states live outside the lines, so clearing the lines does not clear them.
    combLast.fill (0.0f);

    const double smoothTime = 0.01;
    damping.reset (sampleRate, smoothTime);
    feedback.reset (sampleRate, smoothTime);
    dryGain.reset (sampleRate, smoothTime);
    wetGain1.reset (sampleRate, smoothTime);
    wetGain2.reset (sampleRate, smoothTime);
}

// Silences the tail only; the parameters and any glide in progress stay as they are.
void StereoReverb::reset()
{
    for (auto& c : combs)
        c.clear();
    for (auto& a : allPasses)
        a.clear();
    combLast.fill (0.0f);
}

void StereoReverb::updateDamping() noexcept
{
    const float roomScaleFactor = 0.28f;
    const float roomOffset = 0.7f;
    const float dampScaleFactor = 0.4f;
    if (isFrozen (parameters.freezeMode))
    {
        // With no damping and a feedback of 1 the combs repeat their contents without decay.
        damping.setTargetValue (0.0f);
        feedback.setTargetValue (1.0f);
    }
    else
    {
        damping.setTargetValue (parameters.damping * dampScaleFactor);
        // Maps a room size of 0 to 1 onto a feedback of 0.7 to 0.98; 0.5 gives 0.84. Staying below
        // 1 is what makes the tail die away.
        feedback.setTargetValue (parameters.roomSize * roomScaleFactor + roomOffset);
    }
}

bool StereoReverb::isGliding() const noexcept
{
    return damping.isSmoothing() || feedback.isSmoothing() || dryGain.isSmoothing() || wetGain1.isSmoothing() || wetGain2.isSmoothing();
}

void StereoReverb::processStereo (float* left, float* right, int numSamples) noexcept
{
    // The steady path reads target values only, so it may run only when all five settings have
    // arrived. The choice is made once for the whole block.
    if (haveVectors && !isGliding())
        processSteady (left, right, numSamples);
    else
        processGliding (left, right, numSamples);
}

// The framework's loop as it stands, a sample at a time with every setting stepped.
void StereoReverb::processGliding (float* left, float* right, int numSamples) noexcept
{
    auto comb = [this] (size_t c, float input, float damp, float feedbackLevel) noexcept
    {
        Line& line = combs[c];
        float& last = combLast[c];
        float* slot = line.at();
        const float output = *slot;
        // A one-pole low-pass in the feedback path: a higher damp keeps more of the previous
        // state, so high notes fade sooner than low ones.
        last = (output * (1.0f - damp)) + (last * damp);
        undenormalise (last);
        float temp = input + (last * feedbackLevel);
        undenormalise (temp);
        *slot = temp;
        line.advance (1);
        // Returns the sample stored one line length ago, not the one just written.
        return output;
    };
    auto allPass = [this] (size_t a, float input) noexcept
    {
        Line& line = allPasses[a];
        float* slot = line.at();
        const float bufferedValue = *slot;
        float temp = input + (bufferedValue * 0.5f);
        undenormalise (temp);
        *slot = temp;
        line.advance (1);
        // The stored value takes half the delayed sample and the output subtracts the input.
        return bufferedValue - input;
    };

    for (int i = 0; i < numSamples; ++i)
    {
        const float input = (left[i] + right[i]) * gain;
        float outL = 0, outR = 0;

        // Each setting is stepped once per sample and shared by both sides; stepping it inside the
        // comb loop would make the glide run too fast.
        const float damp = damping.getNextValue();
        const float feedbck = feedback.getNextValue();

        for (size_t j = 0; j < (size_t) numCombs; ++j) // the combs in parallel
        {
            outL += comb (j, input, damp, feedbck);
            outR += comb (numCombs + j, input, damp, feedbck);
        }
        for (size_t j = 0; j < (size_t) numAllPasses; ++j) // the all-passes in series
        {
            outL = allPass (j, outL);
            outR = allPass (numAllPasses + j, outR);
        }

        const float dry = dryGain.getNextValue();
        const float wet1 = wetGain1.getNextValue();
        const float wet2 = wetGain2.getNextValue();

        // outL and outR stay unchanged here, so the right side's mix does not pick up the new left
        // output.
        left[i] = outL * wet1 + outR * wet2 + left[i] * dry;
        right[i] = outR * wet1 + outL * wet2 + right[i] * dry;
    }
}

#if defined(__GNUC__)
void StereoReverb::processSteady (float* left, float* right, int numSamples) noexcept
{
    const float dry = dryGain.getTargetValue();
    const float wet1 = wetGain1.getTargetValue();
    const float wet2 = wetGain2.getTargetValue();
    const Vec vGain = splat (gain), vDry = splat (dry), vWet1 = splat (wet1), vWet2 = splat (wet2);

    // Four floats of slack past a chunk: the combs' last group reads and writes whole vectors.
    alignas (16) float input[maxChunk + 4], outL[maxChunk + 4], outR[maxChunk + 4];

    // Chunks keep the scratch arrays at a fixed size on the stack, whatever the block length.
    for (int start = 0; start < numSamples; start += maxChunk)
    {
        const int count = std::min (maxChunk, numSamples - start);
        float* const l = left + start;
        float* const r = right + start;

        int i = 0;
        for (; i + 4 <= count; i += 4)
            store (input + i, (load (l + i) + load (r + i)) * vGain);
        for (; i < count; ++i)
            input[i] = (l[i] + r[i]) * gain;
        // Gives the combs' last short group defined values to load past the chunk.
        std::fill (input + count, input + count + 4, 0.0f);

        // The combs overwrite outL and outR completely, then the all-passes work on those sums in
        // place.
        runCombs (input, outL, outR, count);
        runAllPasses (outL, outR, count);

        for (i = 0; i + 4 <= count; i += 4)
        {
            const Vec oL = load (outL + i), oR = load (outR + i);
            store (l + i, oL * vWet1 + oR * vWet2 + load (l + i) * vDry);
            store (r + i, oR * vWet1 + oL * vWet2 + load (r + i) * vDry);
        }
        for (; i < count; ++i)
        {
            l[i] = outL[i] * wet1 + outR[i] * wet2 + l[i] * dry;
            r[i] = outR[i] * wet1 + outL[i] * wet2 + r[i] * dry;
        }
    }
}

// The combs four samples at a time. Each comb's outputs and new inputs are contiguous between
// wraps; only its damping state runs from sample to sample, so the sixteen states sit in four
// vectors (a comb per lane) and the samples are turned into that layout and back.
void StereoReverb::runCombs (const float* input, float* outL, float* outR, int count) noexcept
{
    const float damp = damping.getTargetValue();
    CombLanes lanes{ splat (1.0f - damp), splat (damp), splat (feedback.getTargetValue()), {} };
    // Picks up the states wherever the last call left them, on either path; they are written back
    // after the loop.
    for (int g = 0; g < 4; ++g)
        lanes.last[g] = load (combLast.data() + 4 * g);

    for (int done = 0; done < count;)
    {
        int segment = count - done;
        // Ends the segment at the nearest wrap of any line, so every pointer below runs straight
        // on without index checks. If 64 samples remain and one comb wraps after 10, this pass
        // does 4, 4 and 2 samples, and 54 are left.
        for (const auto& c : combs)
            segment = std::min (segment, c.untilWrap());
        float* lines[numSides * numCombs];
        for (size_t c = 0; c < combs.size(); ++c)
            lines[c] = combs[c].at();

        const float* const in = input + done;
        float* const sumL = outL + done;
        float* const sumR = outR + done;
        int n = 0;
        for (; n + 4 <= segment; n += 4)
            combStep<4> (lines, n, in, lanes, sumL, sumR);
        // The remainder is chosen as a template argument, so each length gets its own fixed loops.
        switch (segment - n)
        {
            case 3:
                combStep<3> (lines, n, in, lanes, sumL, sumR);
                break;
            case 2:
                combStep<2> (lines, n, in, lanes, sumL, sumR);
                break;
            case 1:
                combStep<1> (lines, n, in, lanes, sumL, sumR);
                break;
            default:
                break;
        }

        // Every line moves by the same amount, and only after all groups are done, because the
        // pointers and n are relative to the old position.
        for (auto& c : combs)
            c.advance (segment);
        done += segment;
    }

    for (int g = 0; g < 4; ++g)
        store (combLast.data() + 4 * g, lanes.last[g]);
}

// Both sides' all-passes in series over a chunk, across the samples between the lines' wraps.
void StereoReverb::runAllPasses (float* outL, float* outR, int count) noexcept
{
    const Vec half = splat (0.5f);
    for (int done = 0; done < count;)
    {
        int segment = count - done;
        // Segments are cut afresh here, since the all-pass lines wrap at other places than the
        // combs.
        for (const auto& a : allPasses)
            segment = std::min (segment, a.untilWrap());
        float* lines[numSides * numAllPasses];
        for (size_t a = 0; a < allPasses.size(); ++a)
            lines[a] = allPasses[a].at();
        float* const ioL = outL + done;
        float* const ioR = outR + done;

        int i = 0;
        for (; i + 4 <= segment; i += 4)
        {
            Vec x[numSides] = { load (ioL + i), load (ioR + i) };
            // Stages form the outer loop because each takes the previous one's output from x; the
            // two sides are independent of each other.
            for (int a = 0; a < numAllPasses; ++a)
                for (int side = 0; side < numSides; ++side)
                {
                    float* const p = lines[side * numAllPasses + a] + i;
                    const Vec b = load (p);
                    Vec temp = x[side] + b * half;
                    undenormalise (temp);
                    store (p, temp);
                    // Must follow the store, as temp is built from the stage's input, which this
                    // replaces with its output.
                    x[side] = b - x[side];
                }
            store (ioL + i, x[0]);
            store (ioR + i, x[1]);
        }
        // The leftover samples go one at a time. A whole-vector store would spill into comb sums
        // not yet processed and into live samples of the lines.
        for (; i < segment; ++i)
        {
            float x[numSides] = { ioL[i], ioR[i] };
            for (int a = 0; a < numAllPasses; ++a)
                for (int side = 0; side < numSides; ++side)
                {
                    float* const p = lines[side * numAllPasses + a] + i;
                    const float b = *p;
                    float temp = x[side] + b * 0.5f;
                    undenormalise (temp);
                    *p = temp;
                    x[side] = b - x[side];
                }
            ioL[i] = x[0];
            ioR[i] = x[1];
        }

        for (auto& a : allPasses)
            a.advance (segment);
        done += segment;
    }
}
#else
// Without compiler vectors processStereo never chooses this path, so it simply forwards to the
// scalar loop and the two helpers below are empty.
void StereoReverb::processSteady (float* left, float* right, int numSamples) noexcept
{
    processGliding (left, right, numSamples);
}

void StereoReverb::runCombs (const float*, float*, float*, int) noexcept {}
void StereoReverb::runAllPasses (float*, float*, int) noexcept {}
#endif
} // namespace sv
