#pragma once

// Sections and chords of a reference on its bar grid: one chord per bar, novelty boundaries,
// repeated segments grouped, and the labels intro, verse, pre-chorus, chorus, bridge and outro.
// A stage of the reference analysis; pure functions, any thread.

#include "song/analysis/KeyDetect.h"
#include "song/model/Profile.h"

#include <vector>

namespace sv::song::inline analysis
{
struct BarRecord
{
    Chroma chroma{};    // unit length, or zero for a bar without sound
    float rms = 0.0f;   // mean hop RMS
    int chordRoot = -1; // -1 = none
    bool chordMinor = false;
};

/** Per-hop RMS and chroma with the grid (first downbeat and bar length in hops, whole bars). */
struct HopFeatures
{
    const float* rms = nullptr;
    const Chroma* chroma = nullptr;
    int hops = 0;
};

/** The bar records of the grid, each with its chord. */
std::vector<BarRecord> readBars (const HopFeatures& hops, double downbeat, double bar, int bars);

/** The chord of one unit-length bar chroma: root -1 when no triad template fits above 0.5. */
void chooseChord (const Chroma& chroma, int& root, bool& minor);

/** Cuts the bars into labelled sections with their chords; levels and presence keep their defaults. */
std::vector<RefSection> findSections (const std::vector<BarRecord>& bars);
} // namespace sv::song::analysis
