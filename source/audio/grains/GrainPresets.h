#pragma once

// The granular instrument's twelve factory presets, built in code. Any thread.

#include "audio/grains/GrainSettings.h"

#include <vector>

namespace sv::grains
{
struct Preset
{
    const char* name;
    Settings settings;
};

constexpr int numFactoryPresets = 12;

/** The factory presets in their fixed order ("Init" first), built afresh on every call. */
std::vector<Preset> presets();
} // namespace sv::grains
