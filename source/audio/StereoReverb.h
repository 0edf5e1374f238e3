#pragma once

// The framework's stereo reverb (eight damped combs and four all-passes per side) with the same
// arithmetic, sample for sample, but its delay lines stepped without a division per read: the
// framework's version spends most of its time in 24 integer remainders per sample.

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace sv
{
/** Drop-in for juce::Reverb's stereo path: setParameters, setSampleRate, reset, processStereo.
    Owner thread; processStereo never allocates. */
class StereoReverb
{
public:
    using Parameters = juce::Reverb::Parameters;

    StereoReverb();

    void setParameters (const Parameters& newParams);
    void setSampleRate (double sampleRate);
    void reset();
    void processStereo (float* left, float* right, int numSamples) noexcept;

private:
    struct Line
    {
        std::vector<float> buffer = std::vector<float> (1, 0.0f);
        int index = 0;
        float last = 0.0f; // the combs' damping state

        void setSize (int size);
        void clear() noexcept;

        float comb (float input, float damp, float feedbackLevel) noexcept
        {
            const float output = buffer[(size_t) index];
            last = (output * (1.0f - damp)) + (last * damp);
            last += 0.1f; // the framework's undenormalise step, kept for identical results
            last -= 0.1f;
            float temp = input + (last * feedbackLevel);
            temp += 0.1f;
            temp -= 0.1f;
            buffer[(size_t) index] = temp;
            if (++index == (int) buffer.size())
                index = 0;
            return output;
        }

        float allPass (float input) noexcept
        {
            const float bufferedValue = buffer[(size_t) index];
            float temp = input + (bufferedValue * 0.5f);
            temp += 0.1f;
            temp -= 0.1f;
            buffer[(size_t) index] = temp;
            if (++index == (int) buffer.size())
                index = 0;
            return bufferedValue - input;
        }
    };

    static constexpr int numCombs = 8, numAllPasses = 4;

    Parameters parameters;
    float gain = 0.015f;
    std::array<std::array<Line, numCombs>, 2> combs;
    std::array<std::array<Line, numAllPasses>, 2> allPasses;
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;

    void updateDamping() noexcept;
};
} // namespace sv
