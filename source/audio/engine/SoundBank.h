#pragma once

#include "audio/engine/SourceSound.h"

#include <cstdint>
#include <vector>

namespace sv::sources
{
/** One sine partial of a recipe. */
struct Partial
{
    double ratio = 1.0; // multiple of the sound's rootHz
    double level = 0.0; // amplitude at the first sample
    double decay = 0.0; // seconds to fall by 60 dB; 0 or less = sustained
};

/** Starts synthesising the 17 built-in sounds on a worker of their own, once per process, and
    returns at once (the engine's constructor calls it, so a new instance never waits for the
    bank). Any thread, not the audio thread. */
void startLibrary();

/** The 17 built-in sounds in bank order ("Glass" ... "Cello") once they are complete, else nullptr;
    never waits. The bank is kept unchanged for the life of the process. Any thread. */
const std::vector<SourceSound>* readyLibrary() noexcept;

/** Waits until the bank is complete (starting it when nobody has) and returns it: for offline
    renders, tools and tests. Any thread, not the audio thread. */
const std::vector<SourceSound>& waitForLibrary();

/** Waits at most milliseconds for the bank; true when it is complete. Any thread that may wait (an
    offline render's callback too). */
bool waitForLibrary (int milliseconds);

/** Synthesises a fresh copy of the 17 sounds (what waitForLibrary() keeps). Any thread, not the audio thread. */
std::vector<SourceSound> buildBank();

/** Adds sine partials into sound.samples (at a fixed 48 kHz, pitch from sound.rootHz). The
    vibrato depth is a fraction of each partial's frequency; the tremolo depth scales the random
    tremolo of sustained partials. Does nothing for an empty list or buffer. */
void addPartials (SourceSound& sound, const std::vector<Partial>& partials, double vibrato, double tremolo, uint32_t seed);

/** Adds one band-limited drifting saw per detuning (cents from rootHz) into sound.samples, with at
    most maxHarmonics harmonics each. Does nothing for an empty list or buffer. */
void addSaws (SourceSound& sound, const std::vector<double>& detuneCents, int maxHarmonics, double driftRateHz, double driftDepth,
              uint32_t seed);
} // namespace sv::sources
