#pragma once

// What a song render is given and what it leaves behind. Plain records, copied whole.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <vector>

namespace sv::song::inline render
{
struct RenderSettings
{
    double sampleRate = 48000.0;
    float nostalgia = 0.2f;
    float space = 0.6f;
    float warmth = 0.4f;
    float echo = 0.3f;
};

/** The files of one render, and the tone-match results of its full mix. */
struct Rendered
{
    juce::File folder;
    juce::File midi;
    juce::File mix;
    juce::File plan;
    std::vector<juce::File> stems;                      // one per part, in part order
    std::shared_ptr<juce::AudioBuffer<float>> mixAudio; // empty after a song was opened from disk
    std::array<float, 10> matchEqDb{};
    float matchGainDb = 0.0f;
    float playbackMakeupDb = 0.0f;
};
} // namespace sv::song::render
