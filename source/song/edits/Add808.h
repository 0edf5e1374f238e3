#pragma once

// Adding an 808 bass track: its notes sit on the song's kicks, their pitches follow the bass the
// song's bass tracks already play when it can be heard clearly, else the song's chords, with
// slides between notes and octave pickups before four-bar phrases. Job thread; the pieces below
// it are pure.

#include "song/compose/Rng.h"
#include "song/job/EditContext.h"
#include "song/model/Chords.h"

#include <vector>

namespace sv::song::inline edits
{
/** Adds the 808 track. Nothing happens for an empty song or one already holding 16 tracks; a
    song without kicks or lively sections says so. */
void add808 (EditContext& context);

/** The kick times in beats, ascending, a kick under 0.05 beat after the last one kept dropped;
    without kicks, beats 0 and 2.5 of every bar of the sections of energy 0.35 or more. */
std::vector<double> kickBeats (const Song& song);

/** One pitch class (or -1) per eighth note of slots, heard in the summed bass audio at rate. */
std::vector<int> bassSlots (const juce::AudioBuffer<float>& bass, double rate, double bpm, int slots);

/** The 808 line over the kicks: pitches from the heard bass slots where they fit the key or the
    chord, else the chord's bass note; slides and pickups drawn from random. */
std::vector<Note> line808 (const std::vector<double>& kicks, const std::vector<chords::Chord>& chords, const std::vector<int>& slots,
                           int key, bool minor, Rng& random);

/** The number of slots that heard a pitch: 9 or more follow the bass. */
bool followsBass (const std::vector<int>& slots);

/** The 808 track's remix line: what it follows (the heard bass, a loop or not, or the chords) and
    on which kicks (the drums' own, or the pattern it made for lively sections). */
juce::String remix808 (bool bassMode, int slides, bool bassLoop = true, bool ownKicks = true);

/** The sentence the edit ends with, naming the same things as the remix line. */
juce::String message808 (bool bassMode, bool bassLoop, bool ownKicks);
} // namespace sv::song::edits
