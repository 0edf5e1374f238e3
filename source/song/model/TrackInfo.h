#pragma once

// The ready-made description of one track that the song job publishes beside the song.

#include "song/model/Spans.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <set>

namespace sv::song::inline model
{
struct TrackInfo
{
    juce::String name;
    juce::String source;
    juce::String remix;
    juce::String file; // full path of the track's stem; empty when none
    bool swappable = false;
    bool hasAlternatives = true;
    int pitchSemis = 0;
    bool reversed = false;
    int candidateCount = 0;
    int candidate = 0;
    bool fromLibrary = false;
    int family = 2; // 1 harmony, 2 other melodic, 3 bass, 4 drums and percussion
    juce::String samplePath;
    int loopBars = 0;
    int regionStart = 0;
    int regionBars = 0;
    bool isLoop = false;
    float grainAmount = 0.0f;
    float grainSizeMs = 120.0f;
    float grainChaos = 0.0f;
    float grainPosition = 0.0f;
    int grainRate = 2;
    juce::String keyText;
    bool locked = false;
    bool vocal = false;
    bool tuned = false;
    Spans silent; // as heard, after moved clips
    std::set<int> splits;
    std::uint32_t colour = 0;
    juce::String group;
    bool midi = false;

    bool operator== (const TrackInfo&) const = default;
};
} // namespace sv::song::model
