#pragma once

// The song as a JSON value, in both directions. The value sits under "song" in a song folder's
// "song.json"; SongFolder.h reads and writes that file. Reading is forgiving: every key is
// optional, wrong types read as their defaults, older files (the 64-tick grid, whole-bar "silent"
// and "splits") still load, and nothing is ever read past the end of an array.

#include "song/model/Song.h"

#include <juce_core/juce_core.h>

#include <set>
#include <vector>

namespace sv::song::inline model::file
{
/** The tick grid this program writes; files without "ticksPerBar" use the older one. */
inline constexpr int writtenTicksPerBar = ticksPerBar;
inline constexpr int olderTicksPerBar = 64;

/** Tick positions read from files are kept within +-maxTick so later arithmetic cannot overflow. */
inline constexpr int maxTick = 1 << 30;

/** A new song object. Non-finite numbers are written as 0. Any thread. */
juce::var songToVar (const Song& song);

/** A new part object. Any thread. */
juce::var partToVar (const Part& part);

/** Fills out from a song object. Returns false, leaving out as it was, when v is not an object or
    has no "parts" array; otherwise out is replaced, and the result is true only when the song has
    a positive tempo and at least one section. Any thread. */
bool songFromVar (const juce::var& v, Song& out);

/** songFromVar, with the reason for a refusal as a one-line message. */
juce::Result readSong (const juce::var& v, Song& out);

/** A chain object as a part stores it ("on", "mods", "vals", "limit", then "analysis" when
    withAnalysis). Any thread. */
juce::var chainToVar (const VocalChain& chain, bool withAnalysis = true);

/** A part from one part object; every key is optional and it never fails. Any thread. */
Part partFromVar (const juce::var& v);

juce::var strings (const juce::StringArray& values);
juce::var ints (const std::vector<int>& values);
juce::var ints (const std::set<int>& values);
juce::var floats (const float* values, int count);

/** Every element converted to int (fractions truncated, out-of-range values clamped); empty when
    v is not an array. */
std::vector<int> readInts (const juce::var& v);
} // namespace sv::song::model::file
