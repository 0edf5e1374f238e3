#pragma once

// The drum notes of a new song: one bar at a time by style or from the reference's groove, with
// fills and crashes, and the build-up into each chorus once the song is laid out.

#include "base/DrumNotes.h"
#include "song/compose/SongPlan.h"

namespace sv::song::inline compose
{
/** Where one bar of drums sits and what surrounds it. */
struct DrumBar
{
    std::string planName;
    float energy = 0.0f;
    float nextEnergy = 0.0f; // 0 after the last section
    bool lastSection = false;
    int barIndex = 0;
    int bars = 0;
    double start = 0.0; // beats
    float fade = 1.0f;
};

/** Appends one bar of drums, drawing from the composition's generator. */
void writeDrumBar (Composition& c, Part& drums, const DrumBar& bar);

/** Replaces the last bar before every chorus after the first section with a snare build-up and
    lands a kick and an open hat on the chorus's first beat. */
void addChorusBuildUps (const std::vector<Section>& sections, Part& drums);
} // namespace sv::song::compose
