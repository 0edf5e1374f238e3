#pragma once

// A whole song rendered into its folder: one stem per track, the tone-matched, levelled and
// limited full mix, the MIDI file and the plan file. Runs on the caller's thread (the song job's)
// with a few worker threads, all joined before it returns: the tracks render on up to four (one
// per available processor), and the written stems are re-toned on min(processors, 5) - 2 more.
// Tracks are mixed and written in track order, so the result doesn't depend on the thread count.

#include "song/model/Song.h"
#include "song/render/Rendered.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <functional>

namespace sv::song::inline render
{
/** Renders `song` into `folder` ("stems/NN name.wav", "<title> - full mix.wav", "<title>.mid",
    "plan.json") and fills `out`. False when a track's render was cancelled, a file could not be
    written, the cancel callback answered true, or the tempo or rate is not positive and finite.
    Either callback may be empty. `progress` is called on the caller's thread; `cancel` also from
    the track renderers, one call at a time. Throws std::bad_alloc when the song is too long to hold. */
bool renderSong (const Song& song, const RenderSettings& settings, const juce::File& folder, Rendered& out,
                 std::function<void (float)> progress, std::function<bool()> cancel);

/** A title or track name made safe as a file name: "/", "\" and ":" become "-", and nothing can
    step outside its folder. Any thread. */
juce::String songFileName (const juce::String& text, const juce::String& fallback);

/** The equaliser gains that move a mix's tone towards a reference: the band differences smoothed
    across neighbours, halved and limited to +-6 dB; the top band is 0 below 36 kHz. */
std::array<float, toneBands> matchGains (const Tone& reference, const Tone& mix, double sampleRate);

/** Extra re-tone threads beside the caller for this many logical processors: min(L, 5) - 2, none below 3. */
int retoneExtraWorkers (int logicalProcessors);

/** Reads each stem back, runs the tone-matching equaliser and the gain over it and writes it again,
    on the caller's thread plus `extraWorkers` threads. A stem that cannot be read is left alone;
    false when a write failed (the other workers stop after their current stem). */
bool retoneStems (const std::vector<juce::File>& stems, const std::array<float, toneBands>& gainsDb, float gainDb, double sampleRate,
                  int extraWorkers);
} // namespace sv::song::render
