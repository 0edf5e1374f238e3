#pragma once

#include "audio/dsp/ReverbSettings.h"
#include "audio/dsp/StateVariableFilter.h"
#include "audio/dsp/XorshiftNoise.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace sv
{
struct SampleFxSettings
{
    float warmth = 0.0f;    // 0..1
    float echo = 0.0f;      // 0..1
    float space = 0.0f;     // 0..1
    float shimmer = 0.0f;   // 0 or more
    float nostalgia = 0.0f; // 0..1
    float atmos = 0.0f;     // 0 or more
    float gainDb = 0.0f;    // -100 or below mutes
    double bpm = 120.0;     // below 40 counts as 40
};

/** The colouring chain of the live sources: ping-pong echo, pitch wobble, warm saturating low-pass,
    reverb with an octave-up shimmer, worn tape and vinyl ("nostalgia") and a noise bed ("atmos").
    Works in place on the dry block; the send block feeds the echo and the reverb. */
class SampleFx
{
public:
    /** Sizes every line and scratch buffer. Not on the audio thread. */
    void prepare (double sampleRate, int maxBlockSize);

    /** Processes a block in place. Blocks longer than the prepared size are processed in chunks.
        Audio thread; allocates nothing. */
    void process (float* left, float* right, const float* sendLeft, const float* sendRight, int numSamples,
                  const SampleFxSettings& settings) noexcept;

private:
    struct Line
    {
        std::vector<float> samples;
        int mask = 0;
        int write = 0;

        void reset (int minimumSize);
        float readBehind (float behind) const noexcept;
        void push (float x) noexcept;
    };

    struct ShimmerLine
    {
        Line line;
        float phase = 0.0f;
        float period = 2048.0f;
    };

    void processChunk (float* left, float* right, const float* sendLeft, const float* sendRight, int n,
                       const SampleFxSettings& settings) noexcept;
    float shimmerTap (ShimmerLine& s, float h, float input) noexcept;

    float sampleRate = 0.0f;
    Line echoA, echoB;
    Line wobbleLeft, wobbleRight;
    StateVariableFilter echoFilterLeft, echoFilterRight;
    StateVariableFilter warmthLeft, warmthRight;
    StateVariableFilter nostalgiaLeft, nostalgiaRight;
    StateVariableFilter hiss, atmosFilter;
    ShimmerLine shimmerLeft, shimmerRight;
    XorshiftNoise noise{ 305419896u };
    juce::Reverb reverb;
    std::vector<float> sendL, sendR, shimmerReturnL, shimmerReturnR;
    ReverbSettings reverbSettings;
    float lastWarmthCutoff = -1.0f;
    float wobblePhase1 = 0.0f, wobblePhase2 = 0.0f, nostalgiaPhase = 0.0f;
    float clickState = 0.0f, lastClick = 0.0f, atmosFollower = 0.0f;
    int maxBlock = 0;
};
} // namespace sv
