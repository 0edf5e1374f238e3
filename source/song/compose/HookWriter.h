#pragma once

// Hooks over a finished song's chords: a melody hook, or a phrase of vocal chops, in the song's
// hook sections (choruses, drops and hooks, or else its loudest sections).

#include "song/model/Chords.h"
#include "song/model/Song.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace sv::song::inline compose::hook
{
/** A melody hook. Always sets where (the hook sections' names, plural, e.g. "choruses"); no notes
    when the song has no sections. Pure: the same arguments give the same notes. Any thread. */
std::vector<Note> write (const Song& song, const std::vector<chords::Chord>& chordList, std::uint32_t seed, juce::String& where);

/** A hook of vocal chops: each note names the slice it plays. With no slices, no notes and where
    is left as it was. Pure. Any thread. */
std::vector<Note> writeChops (const Song& song, const std::vector<chords::Chord>& chordList, const std::vector<ChopSlice>& slices,
                              std::uint32_t seed, juce::String& where);

/** The sections a hook goes in, as indexes into the song's sections, in song order. */
std::vector<size_t> hookSections (const Song& song);

/** The names of those sections for the report, e.g. "choruses" or "drops, hooks". */
juce::String hookPlaces (const Song& song, const std::vector<size_t>& sections);
} // namespace sv::song::compose::hook
