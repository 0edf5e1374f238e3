#pragma once

// The 30 built-in programs ("presets" inside the program): named settings of the live instrument's
// sound. A program names a few of the 16 controlled parameters; choosing it puts every other
// controlled parameter back to its default.

#include <array>
#include <cstddef>

namespace sv::presets
{
/** A parameter id and a value in that parameter's own units (a choice's index, a knob's plain value). */
struct Setting
{
    const char* id;
    float value;
};

struct Preset
{
    const char* name;
    const Setting* settings;
    int numSettings; // 0 to 6
};

inline constexpr int numPresets = 30;

/** The programs, by program number. */
extern const std::array<Preset, numPresets> all;

/** The parameters a program controls, in the order a program change sets them. */
extern const std::array<const char*, 16> controlled;
} // namespace sv::presets
