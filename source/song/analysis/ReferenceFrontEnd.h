#pragma once

// The front end of the reference analysis: onset and tonal passes over the working signal.

#include "song/analysis/ReferenceWork.h"

namespace sv::song::inline analysis::reference
{
/** Per hop: RMS, onset flux of the whole spectrum and of three bands, spectral centroid. */
void onsetPass (Work& work);

/** Tonal peaks on 8192-point frames: tuning, per-hop chroma, bass chroma, tonal hold, sub share. */
void tonalPass (Work& work);

/** The onset envelope: flux above its mean over the last half second. */
void onsetEnvelope (Work& work);

/** Onset-envelope peaks: hops above twice the mean envelope that are local maxima. */
int onsetPeaks (const Work& work);
} // namespace sv::song::analysis::reference
