#pragma once

// Measures of sung audio the stretch and voice tests share: the pitch tracker's median pitch and the
// spectrum's energy in a band.

#include "song/analysis/PitchTrack.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <vector>

namespace svtest
{
/** The median MIDI pitch of channel 0's voiced frames by the auto-tune's tracker; 0 when none is voiced. */
inline double medianPitch (const juce::AudioBuffer<float>& b, double sampleRate)
{
    std::vector<float> samples (b.getReadPointer (0), b.getReadPointer (0) + b.getNumSamples());
    auto frames = sv::song::tune::track (samples, sampleRate, 512);
    frames.erase (std::remove (frames.begin(), frames.end(), 0.0), frames.end());
    if (frames.empty())
        return 0.0;
    std::nth_element (frames.begin(), frames.begin() + (long) frames.size() / 2, frames.end());
    return frames[frames.size() / 2];
}

/** Channel 0's energy between two frequencies over 4096-sample frames, and its energy-weighted mean
    frequency there. */
struct Band
{
    double energy = 0.0, weighted = 0.0;
    double centroid() const { return energy > 0.0 ? weighted / energy : 0.0; }
};

inline Band band (const juce::AudioBuffer<float>& b, double sampleRate, double lowHz, double highHz)
{
    constexpr int order = 12, size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> frame (2 * size);
    Band sum;
    for (int start = 0; start + size <= b.getNumSamples(); start += size)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        std::copy_n (b.getReadPointer (0, start), size, frame.begin());
        fft.performFrequencyOnlyForwardTransform (frame.data());
        for (int k = 1; k < size / 2; ++k)
        {
            const double hz = k * sampleRate / size, e = (double) frame[(size_t) k] * frame[(size_t) k];
            if (hz >= lowHz && hz <= highHz)
            {
                sum.energy += e;
                sum.weighted += e * hz;
            }
        }
    }
    return sum;
}
} // namespace svtest
