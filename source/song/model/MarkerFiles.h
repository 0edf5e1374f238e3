#pragma once

// The song's sections as markers for DAWs that read them from other files than MIDI: an FL Studio
// project that holds only the tempo, the title and a time marker per section, and the plan of a
// silent WAV whose cue points mark the sections. Pure: a song in, bytes or numbers out.

#include "song/files/CueWav.h"
#include "song/model/Song.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace sv::song::inline model
{
/** The FL Studio marker project: "FLhd" (6 bytes: 0, 0, 96 ticks a beat), then "FLdt" with the
    version, tempo (BPM x 1000), 4/4, the title, an arrangement named "Arrangement" and one time
    marker per section at its first bar; texts in UTF-16LE. Empty when the tempo is not usable.
    Any thread. */
juce::MemoryBlock flMarkerProject (const Song& song);

/** The rate a cue WAV is written at: the processor's rate when above 8 kHz (and usable), else 48 kHz. */
double cueWavRate (double processorRate);

/** What a cue WAV holds: its rate, its length in samples (the song's bars at its tempo) and a
    marker per section at its first bar with its display name. */
struct CueWavPlan
{
    bool usable = false; // false when the tempo is not usable or the song is too long for a WAV
    double rate = 48000.0;
    std::int64_t samples = 0;
    std::vector<CueMarker> markers;
};

CueWavPlan cueWavPlan (const Song& song, double processorRate);
} // namespace sv::song::model
