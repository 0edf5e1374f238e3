/*
 * Changes pitch by reading the input through two delays that sweep across a 60 ms window while the
 * output keeps its length. Each tap fades out before its delay jumps back, and the other covers
 * the gap.
 */
#include "song/render/PitchShift.h"

#include "song/files/LoopAudio.h"

#include <cmath>

namespace sv::song::inline render
{
void pitchShiftSimple (juce::AudioBuffer<float>& buffer, int semitones, double sampleRate)
{
    const int length = buffer.getNumSamples();
    if (length < 1 || buffer.getNumChannels() < 1)
        return;

    const double ratio = std::pow (2.0, semitones / 12.0);
    const int window = (int) (0.06 * sampleRate); // 60 ms between the taps' sweeps
    juce::AudioBuffer<float> result (2, length);
    result.clear();

    // At a very low sample rate the window has no samples and the step would divide by zero, so
    // the audio is only copied to stereo.
    if (window < 1)
    {
        for (int ch = 0; ch < 2; ++ch)
            result.copyFrom (ch, 0, channelOrLast (buffer, ch), length);
        buffer = std::move (result);
        return;
    }

    // The delay changes by 1 - ratio samples per output sample, so each tap reads at the ratio: an
    // octave up shortens it by one sample each time.
    const double step = (1.0 - ratio) / window;
    auto frac = [] (double x) { return x - std::floor (x); };

    for (int ch = 0; ch < 2; ++ch)
    {
        const float* x = channelOrLast (buffer, ch);
        float* y = result.getWritePointer (ch);
        auto tap = [&] (double position)
        {
            const double floorPos = std::floor (position);
            const auto k = (juce::int64) floorPos;
            const double t = position - floorPos;
            const float a = k >= 0 && k < length ? x[k] : 0.0f;
            const float b = k + 1 >= 0 && k + 1 < length ? x[k + 1] : 0.0f;
            return a + (b - a) * t;
        };

        double phase = 0.0;
        for (int i = 0; i < length; ++i)
        {
            phase = frac (phase + step);
            const double p1 = phase;
            const double p2 = frac (phase + 0.5);
            // The taps are half a cycle apart, so their squared sines add up to 1 and the level
            // stays even.
            const double g1 = std::sin (juce::MathConstants<double>::pi * p1);
            const double g2 = std::sin (juce::MathConstants<double>::pi * p2);
            y[i] = (float) (tap (i - p1 * window) * g1 * g1 + tap (i - p2 * window) * g2 * g2);
        }
    }
    buffer = std::move (result);
}
} // namespace sv::song::render
