#include "song/render/VocalLevel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr double frameSeconds = 0.0025;
constexpr float audible = 0.003f;              // frames at or below this are neither measured nor cut
constexpr float ceiling = 1.9952623149688795f; // 6 dB above the neighbourhood
constexpr int nearFrames = 12, farFrames = 60; // each neighbourhood: 30 ms to 150 ms away
constexpr int leastNeighbours = 16;
constexpr float smallestDb = 0.01f;

/** The upper median of the audible levels in frames [a, b], or 0 with too few of them. */
float neighbourhood (const std::vector<float>& level, int a, int b)
{
    std::array<float, farFrames - nearFrames + 1> found{};
    int count = 0;
    for (int k = std::max (a, 0); k <= std::min (b, (int) level.size() - 1); ++k)
        if (level[(size_t) k] > audible)
            found[(size_t) count++] = level[(size_t) k];
    if (count < leastNeighbours)
        return 0.0f;
    const auto middle = found.begin() + count / 2;
    std::nth_element (found.begin(), middle, found.begin() + count);
    return *middle;
}

void levelChannels (juce::AudioBuffer<float>& buffer, int firstChannel, int channels, int frame, double downCoeff, double upCoeff)
{
    const int n = buffer.getNumSamples();
    const int count = n / frame + 1;

    // Each frame's window is the four frame-long blocks around it: their sums of squares are made once.
    std::vector<double> block ((size_t) count, 0.0);
    for (int c = firstChannel; c < firstChannel + channels; ++c)
    {
        const float* x = buffer.getReadPointer (c);
        for (int j = 0; j < count; ++j)
        {
            double sum = 0.0;
            for (int i = frame * j; i < std::min (frame * (j + 1), n); ++i)
                sum += (double) x[i] * x[i];
            block[(size_t) j] += sum;
        }
    }
    std::vector<float> level ((size_t) count);
    for (int k = 0; k < count; ++k)
    {
        const int from = std::max (k, 2) - 2;
        const int to = std::min (k + 2, count);
        double sum = 0.0;
        for (int j = from; j < to; ++j)
            sum += block[(size_t) j];
        const int samples = std::min (frame * to, n) - frame * from;
        level[(size_t) k] = (float) std::sqrt (sum / std::max (1, samples * channels));
    }

    std::vector<float> cut ((size_t) count, 0.0f);
    for (int k = 0; k < count; ++k)
    {
        const float here = level[(size_t) k];
        if (here <= audible)
            continue;
        const float around =
            std::max (neighbourhood (level, k - farFrames, k - nearFrames), neighbourhood (level, k + nearFrames, k + farFrames));
        if (around > 0.0f && here > around * ceiling)
            cut[(size_t) k] = 20.0f * std::log10 (around * ceiling / here);
    }

    // The smallest cut a little ahead, so a burst is already pulled down as it begins.
    std::vector<float> gain ((size_t) count);
    double g = 0.0;
    for (int k = 0; k < count; ++k)
    {
        float m = cut[(size_t) k];
        for (int j = k + 1; j < std::min (k + 3, count); ++j)
            m = std::min (m, cut[(size_t) j]);
        g += (m - g) * (g > m ? downCoeff : upCoeff);
        gain[(size_t) k] = (float) g;
    }

    // Between two frames the cut moves linearly in dB, so its factor changes by one ratio per sample.
    for (int k = 0; k * frame < n; ++k)
    {
        const double g0 = gain[(size_t) std::min (k, count - 1)], g1 = gain[(size_t) std::min (k + 1, count - 1)];
        if (std::abs (g0) < smallestDb && std::abs (g1) < smallestDb)
            continue;
        const double slope = (g1 - g0) / frame;
        const double step = std::pow (10.0, slope / 20.0);
        double factor = std::pow (10.0, g0 / 20.0);
        for (int i = k * frame; i < std::min ((k + 1) * frame, n); ++i, factor *= step)
        {
            if (std::abs (g0 + slope * (i - k * frame)) < smallestDb)
                continue;
            for (int c = firstChannel; c < firstChannel + channels; ++c)
                buffer.getWritePointer (c)[i] *= (float) factor;
        }
    }
}
} // namespace

namespace sv::song::inline render::vocallevel
{
void process (juce::AudioBuffer<float>& buffer, double sampleRate, float downMs, float upMs, bool linked)
{
    const int channels = buffer.getNumChannels();
    if (channels < 1 || buffer.getNumSamples() < 1 || sampleRate <= 0.0)
        return;
    const int frame = std::max (1, (int) std::lround (sampleRate * frameSeconds));
    const double frameMs = 1000.0 * frame / sampleRate;
    const double downCoeff = 1.0 - std::exp (-frameMs / std::max (downMs, 0.001f));
    const double upCoeff = 1.0 - std::exp (-frameMs / std::max (upMs, 0.001f));
    if (linked)
        levelChannels (buffer, 0, channels, frame, downCoeff, upCoeff);
    else
        for (int c = 0; c < channels; ++c)
            levelChannels (buffer, c, 1, frame, downCoeff, upCoeff);
}
} // namespace sv::song::render::vocallevel
