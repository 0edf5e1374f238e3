#pragma once

// One track of a song as a finished stereo buffer covering the whole song: a source chosen by the
// track's kind, then levelled, pitched, grain-treated, panned, cleared against the bass and kick,
// tone-matched, flipped and time-edited. Re-entrant: any thread, each call with its own buffer.

#include "song/model/Song.h"
#include "song/render/Rendered.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <functional>

namespace sv::song::inline render
{
/** Samples of a render of the song at this rate: the song's bars plus two bars of tails, in 64-bit
    arithmetic; -1 when the tempo or rate is not positive and finite. */
juce::int64 renderLength (const Song& song, double sampleRate);

/** The seed of a track's grain treatment: 32-bit FNV-1a over the name's UTF-8 bytes. */
std::uint32_t trackSeed (const std::string& name);

/** Renders `track` of `song` into `out` (two channels of the render length). Returns false only
    when `cancel` answered true during a built-in-engine track (`out` is then unfinished). A tempo
    or rate that is not positive gives an empty buffer and true. Throws std::bad_alloc when the song
    is too long to hold. */
bool renderPart (const Song& song, const Part& track, const RenderSettings& settings, juce::AudioBuffer<float>& out,
                 std::function<bool()> cancel);

/** The groove's timing and accents applied to a drum part's notes (in place). */
void applyGroove (std::vector<Note>& notes, const Groove& groove, double bpm);
} // namespace sv::song::render
