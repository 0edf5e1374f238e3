#pragma once

// Small helpers the song job's edits share: renumbering a loop part's bars per section, the
// source label of a picked drum kit, reading a source file (whole or a stretch of it), finding
// chop slices in a file, and naming a track from words. Stateless; any thread.

#include "song/library/LoopPicking.h"
#include "song/model/Chords.h"
#include "song/model/Song.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace sv::song::inline edits
{
/** Renumbers the part's per-bar loop positions so that every section starts the loop again at its
    first bar, modulo the part's loop length (all 0 for a loop shorter than 2 bars). Silent bars
    (negative entries) stay silent. */
void recut (Part& part, const Song& song);

/** The source label of a drum-kit pick: that of the kit's kick (else its first sample), or
    "splice: " when no kit was picked. */
juce::String kitLabel (const LibraryPicks& picks);

/** An audio file read from its start into a two-channel buffer at its own rate. */
struct StereoAudio
{
    juce::AudioBuffer<float> audio; // empty when the file couldn't be read
    double sampleRate = 0.0;
};

/** Reads at most longestSeconds of a file with the basic formats, from startSeconds on (the frame
    below that time at the file's rate); a mono file fills both channels, or with keepMono stays one
    channel (for work that treats one channel as two equal ones, at half the memory). Empty for a
    missing or unreadable file, a rate or length of 0 or less, or a start past the file's end. */
StereoAudio readStereo (const juce::File& file, double longestSeconds, bool keepMono = false, double startSeconds = 0.0);

/** The chop slices of an audio file, from at most its first 120 seconds; empty when it can't be read. */
std::vector<ChopSlice> findChopsIn (const juce::String& path);

/** One chord per half bar for halfBars half bars, read from merged chords by their start and
    length: the first valid chord sounding at each half bar's start, else one without harmony. */
std::vector<chords::Chord> chordsPerHalfBar (const std::vector<chords::Chord>& merged, int halfBars);

/** The sample's source label followed by its file name without folder and extension. */
juce::String sampleSource (const juce::String& path);

/** A track's name made from the words that asked for it: trimmed, a leading "create ", "make ",
    "a ", "an " each cut once in that order (any case); a name longer than longest keeps its first
    kept characters, trimmed, followed by ".."; empty becomes fallback. */
juce::String nameFromWords (const juce::String& words, int longest, int kept, const juce::String& fallback);

inline constexpr double chopSearchSeconds = 120.0;
} // namespace sv::song::edits
