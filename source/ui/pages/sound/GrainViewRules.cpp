/*
 * Computes the numbers a grain display needs: a sound reduced to 240 relative peaks, the pixel
 * window two knobs select, and the count, width, life and opacity of grain marks. The functions
 * keep no state of their own; age edits the caller's list in place.
 */
#include "ui/pages/sound/GrainViewRules.h"

#include <algorithm>
#include <cmath>

namespace sv::ui::grainview
{
std::vector<float> shapeOf (std::span<const float> samples)
{
    std::vector<float> shape ((size_t) shapeBins, 0.0f);
    const size_t n = samples.size();
    float loudest = 0.0f;
    for (size_t i = 0; i < (size_t) shapeBins; ++i)
    {
        // With fewer than 240 samples some spans are empty (from == to), and those bins stay 0.
        const size_t from = n * i / (size_t) shapeBins, to = n * (i + 1) / (size_t) shapeBins;
        float peak = 0.0f;
        for (size_t j = from; j < to; j += 4)
            peak = std::max (peak, std::abs (samples[j]));
        shape[i] = peak;
        loudest = std::max (loudest, peak);
    }
    if (loudest > 0.0f)
        for (auto& v : shape)
            v /= loudest;
    return shape;
}

Window window (float position, float texture, float iw)
{
    // With iw 400, position 0.5 and texture 0.5: centre 0.5 * 400 + 16 = 216, half-width 0.24 *
    // 400 = 96.
    return { (position * 0.9f + 0.05f) * iw + 16.0f, (0.4f * texture + 0.04f) * iw };
}

int spawnCount (float texture)
{
    return (int) std::trunc (texture * 3.0f) + 1;
}

float grainWidth (float iw, float grainMs)
{
    const float w = iw * grainMs / 2000.0f;
    return w < 3.0f ? 3.0f : std::min (iw * 0.3f, w);
}

float grainLife (float grainMs)
{
    return grainMs / 900.0f + 0.25f;
}

void age (std::vector<G>& grains, double now)
{
    grains.erase (std::remove_if (grains.begin(), grains.end(), [now] (const G& g) { return now - (double) g.born > (double) g.life; }),
                  grains.end());
    if (grains.size() > maxGrains)
        grains.erase (grains.begin(), grains.begin() + (std::ptrdiff_t) (grains.size() - maxGrains));
}

juce::uint8 alphaOf (double opacity)
{
    // Written as a negation so that NaN gives 0 too.
    if (!(opacity > 0.0))
        return 0;
    if (opacity >= 1.0)
        return 255;
    return (juce::uint8) std::lround (opacity * 255.0);
}
} // namespace sv::ui::grainview
