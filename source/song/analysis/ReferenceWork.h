#pragma once

// Working quantities that the stages of the reference analysis (ReferenceFrontEnd.h, TempoGrid.h)
// share during one call. Internal to the analysis: nothing outside ReferenceAnalysis and its stages
// includes this.

#include "song/analysis/KeyDetect.h"
#include "song/analysis/Spectrum.h"

#include <vector>

namespace sv::song::inline analysis::reference
{
constexpr int hopSize = 512; // working samples per hop of the onset grid
constexpr int onsetFrame = 2048;

struct Work
{
    // The working signal at about 22 kHz.
    std::vector<float> mono;

    // The 2048-point transform and window of the onset pass, reused by the layer stage.
    Spectrum shortSpectrum{ 11 };
    double rate = 0.0;
    int n = 0;

    // Per hop of 512 working samples: onset flux (whole spectrum and three bands), RMS, centroid, chroma.
    int hops = 0; // N
    double fps = 0.0;
    std::vector<float> flux, low, mid, high, rms, centroid;
    std::vector<Chroma> chroma;
    Chroma bassChroma{};
    std::vector<float> onset;

    // Tonal pass results.
    float tonalHold = 0.5f;
    float subShare = 0.5f;

    // The grid, in hops.
    double beat = 0.0;     // L
    double downbeat = 0.0; // D
    double bar = 0.0;      // B = 4 L
    int bars = 0;          // nb
};
} // namespace sv::song::analysis::reference
