#pragma once

// The grain view's maths: the waveform overview of a sound, the window the Position and Scatter knobs
// choose, the grains a spawn makes and how they age and fade. Pure functions of their arguments.

#include <juce_core/juce_core.h>

#include <span>
#include <vector>

namespace sv::ui::grainview
{
inline constexpr int shapeBins = 240;
inline constexpr size_t maxGrains = 80;
inline constexpr double spawnEvery = 0.03; // seconds between spawns while the instrument plays
inline constexpr int samplerIds = 100000;  // sampler overviews are 100000 + their change count

/** One grain mark: five floats in this order. */
struct G
{
    float x = 0.0f, width = 0.0f, born = 0.0f, life = 0.0f, isSparkle = 0.0f;
};

/** 240 bins of the largest |s| over every 4th sample of each bin's span, divided by the largest
    bin; zeros for an empty or silent sound. */
std::vector<float> shapeOf (std::span<const float> samples);

/** The window's centre and half-width in pixels for an inner width iw starting at x 16. */
struct Window
{
    float cx = 0.0f, spread = 0.0f;
};
Window window (float position, float texture, float iw);

/** Grains a spawn makes: 1 at texture 0 up to 4 at texture 1. */
int spawnCount (float texture);
/** A grain's width: 3 px at least, at most 30 % of the inner width. */
float grainWidth (float iw, float grainMs);
/** A grain's life in seconds. */
float grainLife (float grainMs);

/** Drops the grains older than their life (the others keep their order), then the oldest while more
    than 80 remain. */
void age (std::vector<G>& grains, double now);

/** The alpha byte for an opacity: 0 at or below 0, 255 at or above 1, else rounded. */
juce::uint8 alphaOf (double opacity);
} // namespace sv::ui::grainview
