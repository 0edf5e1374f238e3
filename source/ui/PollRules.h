#pragma once

// The poll's texts and choices that need no editor: the sound page's now-playing line and the "Chop my
// vocal" button's text. Any thread.

#include "ui/pages/common/PageIds.h"

#include <juce_core/juce_core.h>

#include <array>

namespace sv::ui::poll
{
/** The live engine's display state, as the sound page shows it. */
struct Shown
{
    int sound = 0, keyRoot = 0, mode = 0, chordRoot = 0, chordKind = 0;
    double bpm = 80.0;
};

/** "GLASS  ·  C MAJOR  ·  AM  ·  72 BPM": the sound (index clamped 0-17), key and scale, the chord
    ("your chord" for a negative kind) and the tempo rounded half to even, upper-cased. */
juce::String nowPlayingLine (const Shown& shown);

/** A tempo rounded to the nearest integer, halves to the even one. */
long long roundHalfEven (double value);
} // namespace sv::ui::poll
