#pragma once

// A song track's sound pitched onto every note the pads play: the track's sample (or a plain tone
// when it has none) at 48 kHz, copied once per note from 12 to 96 so the audio thread only ever
// plays a buffer as it is. Pure functions; any thread but the audio thread (they allocate).

#include <juce_audio_basics/juce_audio_basics.h>

#include <map>
#include <memory>

namespace sv::plugin::tracksound
{
using NoteMap = std::map<int, std::shared_ptr<juce::AudioBuffer<float>>>;

constexpr double rate = 48000.0;
constexpr double readSeconds = 4.0;
constexpr int lowestNote = 12, highestNote = 96;
constexpr int longestNote = 144000; // 3 s
constexpr int shortestNote = 66;    // notes pitched this short or shorter are left out
constexpr int toneLength = 72000;   // the fallback tone: 1.5 s
constexpr float noteGain = 0.85f;

/** The buffer at 48 kHz by linear interpolation, both channels; a neighbour past the end counts as 0. */
juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& sound, double soundRate);

/** 1.5 s of a decaying tone with its octave at root (a MIDI note); an 808 rings longer and rounder. */
juce::AudioBuffer<float> fallbackTone (double root, bool is808);

/** One two-channel buffer per note from 12 to 96: the 48 kHz sound sped up or slowed down from root
    to that note, at most 3 s, at 0.85. */
NoteMap noteMap (const juce::AudioBuffer<float>& sound, double root);

/** The note map of a track's sample file: its first 4 s, root by its name and pitch (default 60, or
    36 for an 808); a missing, unreadable or empty file, or no path, gives the tone at the default. */
NoteMap forSample (const juce::String& path, bool is808);
} // namespace sv::plugin::tracksound
