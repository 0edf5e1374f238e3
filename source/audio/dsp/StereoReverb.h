#pragma once

// The framework's stereo reverb (eight damped combs and four all-passes per side) with the same
// arithmetic, sample for sample. While no setting glides, a block runs as a few straight passes:
// the combs four samples at a time with their sixteen damping states side by side in vector
// lanes, the all-passes and the mix across samples, every line read and written from a base
// pointer between its wraps.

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
        // A few floats past the end, so four-sample reads near the end stay inside; never written.
        static constexpr int readPadding = 3;

        std::vector<float> buffer = std::vector<float> (1 + readPadding, 0.0f);
        int size = 1, index = 0;

        void setSize (int newSize);
        void clear() noexcept;
        float* at() noexcept { return buffer.data() + index; }
        int untilWrap() const noexcept { return size - index; }

        void advance (int count) noexcept // count <= untilWrap()
        {
            index += count;
            if (index == size)
                index = 0;
        }
    };

    static constexpr int numCombs = 8, numAllPasses = 4, numSides = 2;
    static constexpr int maxChunk = 64; // the steady path's scratch length

    Parameters parameters;
    float gain = 0.015f;
    std::array<Line, numSides * numCombs> combs; // the left side's eight, then the right's
    std::array<Line, numSides * numAllPasses> allPasses;
    alignas (16) std::array<float, numSides * numCombs> combLast{}; // the combs' damping states, as `combs`
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;

    void updateDamping() noexcept;
    bool isGliding() const noexcept;
    void processGliding (float* left, float* right, int numSamples) noexcept;
    void processSteady (float* left, float* right, int numSamples) noexcept;
    void runCombs (const float* input, float* outL, float* outR, int count) noexcept;
    void runAllPasses (float* outL, float* outR, int count) noexcept;
};
} // namespace sv
