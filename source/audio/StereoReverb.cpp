/*
 * Sums both channels into one mono feed, runs it through a left and a right set of parallel damped
 * combs and then all-passes in series, and blends the two results with the dry input. Setters move
 * targets, and processStereo steps the smoothed values once per sample, so a change glides over 10
 * ms. setSampleRate sizes and empties the lines and may allocate, so it must not run alongside
 * processStereo. A frozen setting stops new input and lets the combs recirculate what they hold.
 */
#include "audio/StereoReverb.h"

namespace sv
{
namespace
{
    bool isFrozen (float freezeMode) noexcept { return freezeMode >= 0.5f; }
} // namespace

void StereoReverb::Line::setSize (int size)
{
    // A line needs at least one sample, because comb and allPass read buffer[index] before they
    // wrap the index.
    size = std::max (1, size);
    if (size != (int) buffer.size())
    {
        index = 0;
        buffer.assign ((size_t) size, 0.0f);
    }
    clear();
}

// The index stays where it is: with zeros throughout, the starting position makes no difference to
// the sound.
void StereoReverb::Line::clear() noexcept
{
    last = 0.0f;
    std::fill (buffer.begin(), buffer.end(), 0.0f);
}

StereoReverb::StereoReverb()
{
    // Targets come first, since the smoother resets in setSampleRate jump to the current targets;
    // the first block then starts without a fade.
    setParameters (Parameters());
    setSampleRate (44100.0);
}

void StereoReverb::setParameters (const Parameters& newParams)
{
    const float wetScaleFactor = 3.0f;
    const float dryScaleFactor = 2.0f;

    const float wet = newParams.wetLevel * wetScaleFactor;
    dryGain.setTargetValue (newParams.dryLevel * dryScaleFactor);
    // Width 1 gives wet1 = wet and wet2 = 0, so each side keeps its own tail; width 0 gives both
    // 0.5 * wet, a mono tail.
    wetGain1.setTargetValue (0.5f * wet * (1.0f + newParams.width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - newParams.width));

    // This gain is not smoothed, so freezing cuts the input at once while damping and feedback
    // still glide.
    gain = isFrozen (newParams.freezeMode) ? 0.0f : 0.015f;
    parameters = newParams;
    // Must follow the assignment above, because it reads the stored parameters.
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
        // Integer arithmetic truncates: at 48000 Hz the first comb has 48000 * 1116 / 44100 = 1214
        // samples, and its right twin, 23 longer before scaling, has 1239.
        combs[0][(size_t) i].setSize ((intSampleRate * combTunings[i]) / 44100);
        combs[1][(size_t) i].setSize ((intSampleRate * (combTunings[i] + stereoSpread)) / 44100);
    }
    for (int i = 0; i < numAllPasses; ++i)
    {
        allPasses[0][(size_t) i].setSize ((intSampleRate * allPassTunings[i]) / 44100);
        allPasses[1][(size_t) i].setSize ((intSampleRate * (allPassTunings[i] + stereoSpread)) / 44100);
    }

    const double smoothTime = 0.01;
    damping.reset (sampleRate, smoothTime);
    feedback.reset (sampleRate, smoothTime);
    dryGain.reset (sampleRate, smoothTime);
    wetGain1.reset (sampleRate, smoothTime);
    wetGain2.reset (sampleRate, smoothTime);
}

void StereoReverb::reset()
{
    for (auto& side : combs)
        for (auto& c : side)
            c.clear();
    for (auto& side : allPasses)
        for (auto& a : side)
            a.clear();
}

void StereoReverb::updateDamping() noexcept
{
    const float roomScaleFactor = 0.28f;
    const float roomOffset = 0.7f;
    const float dampScaleFactor = 0.4f;
    if (isFrozen (parameters.freezeMode))
    {
        damping.setTargetValue (0.0f);
        feedback.setTargetValue (1.0f);
    }
    else
    {
        damping.setTargetValue (parameters.damping * dampScaleFactor);
        // Room sizes from 0 to 1 map to 0.7 to 0.98, below unity so the tail dies away; 0.5 gives
        // 0.84.
        feedback.setTargetValue (parameters.roomSize * roomScaleFactor + roomOffset);
    }
}

void StereoReverb::processStereo (float* left, float* right, int numSamples) noexcept
{
    auto& combL = combs[0];
    auto& combR = combs[1];
    auto& allPassL = allPasses[0];
    auto& allPassR = allPasses[1];
    for (int i = 0; i < numSamples; ++i)
    {
        const float input = (left[i] + right[i]) * gain;
        float outL = 0, outR = 0;

        const float damp = damping.getNextValue();
        const float feedbck = feedback.getNextValue();

        for (int j = 0; j < numCombs; ++j) // the combs in parallel
        {
            outL += combL[(size_t) j].comb (input, damp, feedbck);
            outR += combR[(size_t) j].comb (input, damp, feedbck);
        }
        for (int j = 0; j < numAllPasses; ++j) // the all-passes in series
        {
            outL = allPassL[(size_t) j].allPass (outL);
            outR = allPassR[(size_t) j].allPass (outR);
        }

        const float dry = dryGain.getNextValue();
        const float wet1 = wetGain1.getNextValue();
        const float wet2 = wetGain2.getNextValue();

        left[i] = outL * wet1 + outR * wet2 + left[i] * dry;
        right[i] = outR * wet1 + outL * wet2 + right[i] * dry;
    }
}
} // namespace sv
