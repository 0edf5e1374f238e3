#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace sv
{
/** Built-in sounds 0-16 in bank order, 17 the user's sample, 18 the weather's choice. */
using SoundId = int;

constexpr SoundId firstBankSound = 0;
constexpr SoundId lastBankSound = 16;
constexpr SoundId userSoundId = 17;
constexpr SoundId autoSoundId = 18;

/** One playable instrument sound: a mono recording of a single note. */
struct SourceSound
{
    juce::String name;
    std::vector<float> samples;
    double sampleRate = 48000.0;
    double rootHz = 261.6256; // pitch heard when samples play at sampleRate
    float foldSemis = 0.0f;   // octave-fold window for transposition; 0 = play at true pitch
};
} // namespace sv
