/*
 * Turns the small integer choices of the settings into step lengths and display names by looking
 * them up in constant tables, clamping each index to its table first.
 */
#include "audio/grains/GrainSettings.h"

namespace sv::grains
{
namespace
{
    // Beats count quarter notes: T is two thirds of the plain value, D one and a half times it.
    struct Step
    {
        double beats;
        const char* name;
    };

    // Sorted from short to long, and the order matters: settings store the index, and the synth
    // turns density into one. Index 9, "1/8D", is 0.5 * 1.5 = 0.75 beats.
    constexpr Step steps[numSteps] = {
        { 1.0 / 12.0, "1/32T" },
        { 1.0 / 8.0, "1/32" },
        { 1.0 / 6.0, "1/16T" },
        { 3.0 / 16.0, "1/32D" },
        { 1.0 / 4.0, "1/16" },
        { 1.0 / 3.0, "1/8T" },
        { 3.0 / 8.0, "1/16D" },
        { 1.0 / 2.0, "1/8" },
        { 2.0 / 3.0, "1/4T" },
        { 3.0 / 4.0, "1/8D" },
        { 1.0, "1/4" },
        { 4.0 / 3.0, "1/2T" },
        { 3.0 / 2.0, "1/4D" },
        { 2.0, "1/2" },
        { 3.0, "1/2D" },
        { 4.0, "1" },
        { 8.0, "2" },
    };

    constexpr const char* envNames[numEnvs] = { "gaussian", "hann", "triangle", "trapezoid", "square" };
    constexpr const char* modeNames[3] = { "hold", "step", "keys" };
} // namespace

double divBeats (int index)
{
    return steps[juce::jlimit (0, numSteps - 1, index)].beats;
}

juce::String divName (int index)
{
    return steps[juce::jlimit (0, numSteps - 1, index)].name;
}

juce::String envName (int index)
{
    return envNames[juce::jlimit (0, numEnvs - 1, index)];
}

juce::String modeName (int mode)
{
    return modeNames[juce::jlimit (0, 2, mode)];
}
} // namespace sv::grains
