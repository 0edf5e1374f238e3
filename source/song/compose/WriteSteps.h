#pragma once

// The plain steps of writing a new song that need no job, library or audio: the default grooves,
// the texts of generated tracks, the sorting of a samples-only song's loops into slots, the song
// folder's name and the sentences. Any thread.

#include "song/library/LoopPicking.h"
#include "song/model/Profile.h"
#include "song/model/Song.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace sv::song::inline compose::write
{
/** The groove a style plays with when no reference gives one. */
Groove styleGroove (int style);

/** Fits the song to a reference split into stems: drums and bass fall silent where the reference
    has none (drums keep the bar before a chorus), and the music, vocal and bass tracks move by the
    reference's level differences. Nothing without such a reference. */
void shapeToReference (Song& song, const Profile& profile);

/** The source and remix texts of the generated tracks. kitPacks become the drum tracks' candidates. */
void describeGenerated (Song& song, bool hasKit, const juce::String& kitPack, const juce::StringArray& kitPacks);

/** The loops of a samples-only song sorted into the slots its layers are built from. Pointers point
    into the choices the slots were sorted from. */
struct LoopSlots
{
    LoopChoice* drums = nullptr;
    LoopChoice* bass = nullptr;
    LoopChoice* vocal = nullptr;
    LoopChoice* pad = nullptr;
    LoopChoice* percussion = nullptr;
    LoopChoice* fx = nullptr;
    std::vector<LoopChoice*> music; // the main loop first
    int askedFound = 0;             // asked instruments brought to the front of music
    juce::String missingNote;       // "no strings loops in your library fit this song", or empty
};

/** Sorts choices into slots, shuffles all but the first music loop by pickSeed and brings the
    asked instrument kinds forward, in the order asked. */
LoopSlots sortIntoSlots (std::vector<LoopChoice>& choices, juce::uint32 pickSeed, const std::vector<int>& instruments);

/** The bars a loop of n bars starts on in the sections whose names start with one of names, each
    whole loop inside its section; sections in song order. */
std::vector<int> loopStartsIn (const Song& song, int n, const juce::StringArray& names);

/** loopStartsIn the song's choruses and bridges. */
std::vector<int> chorusAndBridgeStarts (const Song& song, int n);

/** Lets a crash on a chorus downbeat ring: drops the open hats that start within 0.01 beat of it. */
void clearOpenHatsUnderCrash (Song& song);

/** "drum loop: name  -  transitions: name": the library sounds the song plays. */
juce::String usedText (const Song& song, bool hasKit);

/** songs/<title>, else "<title> 2", "<title> 3", ... whichever does not exist yet. */
juce::File newSongFolder (const juce::File& songsFolder, const juce::String& title);

/** A tempo as the sentences write it: at most six significant digits, no trailing zeros. */
juce::String tempoText (double bpm);

/** The sentence of a finished write. */
juce::String readySentence (const juce::String& title, double songBpm, double dawBpm, const juce::String& missingNote);

inline const juce::String noLoopsSentence =
    "no loops in your library match this key and tempo. try \"write another\", or turn off samples only.";
inline const juce::String couldNotSaveSentence = "couldn't save the song. is your Music folder writable?";
} // namespace sv::song::compose::write
