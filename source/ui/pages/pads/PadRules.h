#pragma once

// The performance pads' rules as pure functions, shared by the pad panels: a pad's glow after its hit,
// a mouse hit's velocity from its height, the 1/16 snap, the bar shown while a take records, and a
// take's hits added to a drum part's notes. Beats are quarter notes. Any thread.

#include "song/model/Song.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace sv::ui::pads
{
inline constexpr int glowMs = 300;             // a hit fades out over this long
inline constexpr float keyVelocity = 0.85f;    // a pad key
inline constexpr float shiftVelocity = 1.0f;   // a pad key with Shift
inline constexpr double duplicateBeats = 0.12; // a hit this close to a note of its drum adds nothing

/** A hit of the take in progress: its pad (a chop index or a drum note), velocity and song beat. */
struct TakeHit
{
    int pad = 0;
    float velocity = 0.0f;
    double beat = 0.0;
};

/** 1 just hit, fading to 0 over glowMs (0 for hitAt 0: never hit); the counter's wrap is read as an
    unsigned difference. */
float glow (juce::uint32 now, juce::uint32 hitAt);

/** A mouse hit's velocity: 1 at the pad's top edge, 0.45 at its bottom, within 0.35..1. */
float mouseVelocity (float y, float padTop, float padHeight);

/** The nearest 1/16 (a quarter beat), halves away from zero. */
double snapBeat (double beat);

/** The bar (from 1) that a song position in 48 kHz samples falls in at tempo. */
int recordingBar (double position, double tempo);

/** What adding a drum take gives: the part's notes with the new ones, sorted by start, and how many
    were added. */
struct MergedTake
{
    std::vector<sv::song::Note> notes;
    int added = 0;
};

/** Adds each hit as a 1/16 note (snapped when snap, never before beat 0), unless a note of the same
    drum lies within duplicateBeats of it, among notes and the hits already added. */
MergedTake mergeDrumTake (std::vector<sv::song::Note> notes, const std::vector<TakeHit>& hits, bool snap);
} // namespace sv::ui::pads
