#pragma once

// Reading the fields of a parsed JSON object that came from outside: a value of the wrong kind or a
// non-finite number counts as missing.

#include <juce_core/juce_core.h>

#include <cmath>

namespace sv::inline base
{
/** A number field clamped to low..high; fallback when it is missing, not a number or not finite. */
inline float numberIn (const juce::var& object, const char* key, float fallback, float low, float high)
{
    const auto v = object.getProperty (key, {});
    if (!(v.isDouble() || v.isInt() || v.isInt64()))
        return fallback;
    const auto x = (double) v;
    return std::isfinite (x) ? (float) juce::jlimit ((double) low, (double) high, x) : fallback;
}

/** A switch field (true, false or an integer); fallback when it is anything else. */
inline bool switchIn (const juce::var& object, const char* key, bool fallback)
{
    const auto v = object.getProperty (key, {});
    return v.isBool() || v.isInt() || v.isInt64() ? (bool) v : fallback;
}
} // namespace sv::base
