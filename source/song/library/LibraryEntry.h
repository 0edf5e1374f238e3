#pragma once

// One sample file of the user's library, and the numbered kinds it is sorted into. The numbers are
// stored in the index file and used across the program, so they never change.

#include <juce_core/juce_core.h>

namespace sv::song::inline library
{
enum class SampleKind : int
{
    kick = 0,
    snare = 1, // snare or rim shot
    clap = 2,
    hat = 3, // closed hi-hat
    openHat = 4,
    perc = 5,
    bass808 = 6,
    loop = 7, // see LoopKind
    unclassified = 8,
    riser = 9,
    impact = 10,
    downlifter = 11,
    reverseSwell = 12,
    crash = 13,
    subDrop = 14,
    melodicShot = 15
};

/** The instrument role of a loop. */
enum class LoopKind : int
{
    none = 0,
    drums = 1,
    bass = 2,
    keys = 3,
    guitar = 4,
    synth = 5,
    vocal = 6,
    strings = 7,
    other = 8,
    pad = 9,
    lead = 10,
    pluck = 11,
    brass = 12,
    woodwind = 13,
    bells = 14,
    percussion = 15,
    fx = 16
};

constexpr int numSampleKinds = 16;
constexpr int numLoopKinds = 17;

/** A kind that names one hit or one sound rather than a loop: all but loop and unclassified. */
constexpr bool isOneShotKind (SampleKind kind)
{
    return kind != SampleKind::loop && kind != SampleKind::unclassified;
}

struct LibraryEntry
{
    juce::String path; // absolute
    juce::String pack; // letter case as on disk
    SampleKind kind = SampleKind::unclassified;
    LoopKind loopKind = LoopKind::none;
    double bpm = 0.0; // 0 or less: none
    int key = -1;     // tonic pitch class, -1: none
    bool minor = false;
    int styles = 0; // bit i: suits song style i

    bool operator== (const LibraryEntry&) const = default;
};

/** The display name of a loop kind ("drum loop", "bass", ... "" for none). */
juce::String loopKindName (LoopKind kind);

/** The code name of a sample kind ("kick", "openHat", ...), as tools and logs print it. */
juce::String sampleKindName (SampleKind kind);

/** The code name of a loop kind ("drums", "percussion", ...). */
juce::String loopKindCodeName (LoopKind kind);

/** A kind given by code name (any letter case) or number; false when it names none. */
bool sampleKindFromText (const juce::String& text, SampleKind& kind);
bool loopKindFromText (const juce::String& text, LoopKind& kind);
} // namespace sv::song::library
