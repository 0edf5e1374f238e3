#pragma once

// Levels of the percussive, bass, vocal and other layers of a reference, song-wide and per
// section, by harmonic-percussive separation with median filters; the vocal layer is the
// sustained 200 to 4000 Hz sound in the middle of the stereo image. A stage of the reference
// analysis; pure function, any thread.

#include "song/analysis/Spectrum.h"
#include "song/model/Profile.h"

namespace sv::song::inline analysis
{
struct LayerInput
{
    const float* mono = nullptr; // working signal
    int count = 0;
    double rate = 0.0;
    const float* side = nullptr; // side signal at the full rate, or null for a mono reference
    int sideStep = 1;            // full-rate samples per working sample: the side is reduced as the mono was
    double downbeat = 0.0;       // grid, in hops of 512 working samples
    double bar = 0.0;
    int bars = 0;
    Spectrum* spectrum = nullptr; // a 2048-point spectrum to reuse, or null to make one
};

/** Fills the profile's hasLevels, hasVocals, levels and layerBands and each section's levels and
    presence. Leaves them alone when the signal holds fewer than 34 frames of 1024 samples. */
void measureLayers (const LayerInput& input, Profile& profile);
} // namespace sv::song::analysis
