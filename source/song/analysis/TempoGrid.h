#pragma once

// Tempo and bar grid of the reference analysis, from the onset envelope and the band flux.

#include "song/analysis/ReferenceWork.h"

namespace sv::song::inline analysis::reference
{
/** Tempo from the onset envelope and band flux: lifted by half when a slow reading is two thirds of a binary beat,
 * doubled when a slow estimate is busy. */
double estimateTempo (const Work& work);

/** Beat phase and downbeat for a tempo: fills beat, downbeat, bar and bars. */
void layGrid (Work& work, double bpm);
} // namespace sv::song::analysis::reference
