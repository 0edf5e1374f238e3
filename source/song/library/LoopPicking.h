#pragma once

// Choosing the library material a new song is built from: a drum kit from the best drum pack, the
// anchor loop the song is built around, and a short ranked list of loops per loop kind. Seeded: the
// same library, target, seed and callback answers always give the same picks. Song job thread.

#include "song/files/LoopBars.h"
#include "song/library/Library.h"
#include "song/model/Target.h"

#include <functional>
#include <map>
#include <vector>

namespace sv::song::inline library
{
/** One candidate loop. The entry points into the library the picks were made from. */
struct LoopOption
{
    const LibraryEntry* entry = nullptr;
    int bars = 0;          // length in bars, from the bar callback
    int tune = 0;          // semitones into the target key (0 for drums, percussion and fx)
    float likeness = 0.5f; // 0 to 1, higher fits the song better
};

struct LoopChoice
{
    LoopKind kind = LoopKind::other;
    std::vector<LoopOption> options; // 1 to 5, best first
};

/** Valid only while the library it was picked from is alive and unchanged. */
struct LibraryPicks
{
    std::vector<LoopChoice> choices;         // the anchor's kind first, then ascending loop kind
    double bpm = 0.0;                        // the anchor's tempo halved, kept or doubled towards the target; 0 without anchor
    juce::StringArray drumPacks;             // best first, at most 8
    std::map<int, juce::String> drumSamples; // General MIDI drum note -> sample path
    const LibraryEntry* anchor = nullptr;
    int anchorBars = 0;
    juce::String drumPack; // the pack the kit was drawn from
};

/** (path, the loop's own tempo) -> its length in bars; 0 or less rejects the loop. */
using LoopBarsFn = std::function<int (const juce::String&, double)>;
/** path -> semitone shift into the target key and mode; 99 rejects the loop. */
using LoopTuneFn = std::function<int (const juce::String&)>;
/** path -> how well the sample suits the song, higher is better. */
using LikenessFn = std::function<float (const juce::String&)>;

constexpr int rejectTune = 99;

/** Picks a drum kit, an anchor loop and loop choices. Without barsOf only the drum kit is picked;
    a non-empty preferredPack names the pack the kit is drawn from; with tuneOf, a loop's key no
    longer filters it; without likenessOf every likeness is 0.5. The callbacks run on this thread,
    at most 16 times for the anchor and 40 times per loop kind. */
LibraryPicks pickFromLibrary (const Library& library, const Target& target, juce::uint32 seed, const LoopBarsFn& barsOf,
                              const juce::String& preferredPack, const LoopTuneFn& tuneOf, const LikenessFn& likenessOf);
} // namespace sv::song::library
