#pragma once

#include "audio/dsp/Limiter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace sv
{
struct MasterPreset
{
    juce::String name;
    float targetLufs = -14.0f;
    float ceilingDb = -1.0f;
};

/** The mastering presets: "Spotify", "Apple Music", "YouTube", "SoundCloud", "Club / loud". Any thread. */
const std::vector<MasterPreset>& masterPresets();

/** Integrated loudness in LUFS (ITU-R BS.1770: K-weighting, 400 ms blocks with 75 % overlap,
    absolute and relative gates). -70 when nothing can be measured. Any thread. */
float integratedLoudness (const juce::AudioBuffer<float>& audio, double sampleRate);

/** The compressor threshold to master a mix with when none is given, as the processor chooses it:
    the level at nine tenths of the sorted 0.4 s block levels (the mean of the channels' RMS, in dB),
    less 3 dB; -18 for a mix shorter than one block. Any thread. */
float defaultMasterThreshold (const juce::AudioBuffer<float>& mix, double sampleRate);

/** One mastering stage: a 24 Hz high-pass and a +1 dB air shelf, a gentle RMS compressor (half the
    excess over the threshold, at most 3 dB), an output gain and a lookahead limiter. */
class Master
{
public:
    /** The standard stage for this rate: filters, time constants, and the limiter at ceilingDb.
        Not on the audio thread. */
    void prepare (double sampleRate, float ceilingDb, float thresholdDb);

    /** Processes a block in place, ending with the limiter. gainDb -100 or below mutes. Allocates nothing. */
    void process (float* left, float* right, int numSamples, float gainDb) noexcept;

    /** Finds the output gain that brings mix, rendered through a fresh stage, to the preset's
        loudness, in at most eight trial renders. Worker thread. */
    static void fit (const juce::AudioBuffer<float>& mix, double sampleRate, const MasterPreset& preset, float threshold, float& gainDb,
                     float& lufs);

    int getLookahead() const noexcept { return limiter.getLookahead(); }

    float threshold = -18.0f; // dB

private:
    struct Section
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;

        double run (double x) noexcept
        {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };

    double sampleRate = 48000.0;
    Section highPassLeft, highPassRight, shelfLeft, shelfRight;
    float level = 0.0f;
    float attack = 0.0f, release = 0.0f;
    Limiter limiter;
};
} // namespace sv
