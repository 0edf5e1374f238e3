#pragma once

// The drum part of a song as sound: sample kits or the synthesised kit, played from the part's
// note events, with per-voice effects; and single hits for auditioning.

#include "song/model/Song.h"
#include "song/render/NoteEvents.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <map>

namespace sv::song::inline render
{
/** What a drum part plays: its kit samples at the render rate (when the part or the song names any
    samples), else the synthesised kit of the part's variant. */
struct DrumSource
{
    bool playsSamples = false;
    std::map<int, juce::AudioBuffer<float>> samples; // drum note -> stereo sample; unreadable ones left out
    double sampleRate = 48000.0;
    int variant = 0;
};

/** Loads the part's `kit`, or when it is empty the song's `drumSamples`. A part naming only
    unreadable samples still plays samples (and stays silent) rather than the synthesised kit. */
DrumSource loadDrumSource (const Song& song, const Part& part, double sampleRate);

/** Plays the note-ons of `events` whose note `keep` accepts, in blocks of 256, writing (not adding)
    left and right over `length` samples. In a sample kit a closed hat (42) chokes the open hat
    (46) and a note without a sample is silent; 48 voices, newer hits dropped when all sound. */
void renderDrumEvents (float* left, float* right, const std::function<bool (int)>& keep, const DrumSource& source,
                       const std::vector<Event>& events, int length);

/** A kit sound shifted by `semitones` with its length and onset kept: a stereo buffer as long as
    `sound`. Short hits are padded with silence for the stretcher and cut back after. Any thread. */
juce::AudioBuffer<float> pitchDrumSound (const juce::AudioBuffer<float>& sound, int semitones, double sampleRate);

/** Lays a part's pitch on its kit: every sample is shifted once; a synthesised kit first becomes
    the hits `events` start, each rendered alone at full velocity (the pass scales them by each
    note's velocity), so a pitched part costs a few short shifts instead of one over the track. */
void pitchKit (DrumSource& source, int semitones, const std::vector<Event>& events);

/** The drum track source: every note in one dry pass, then each drum note whose voice effects are
    not the defaults in its own pass through its effects, added into `out` (two channels, at least
    `length` samples). */
void renderDrumSource (const Song& song, const Part& part, const std::vector<Event>& events, double sampleRate,
                       juce::AudioBuffer<float>& out, int length);

/** One drum note of a part as it sounds in the song (kit sample or synthesised hit, the part's
    pitch, the note's own effects), at 48 kHz, for auditioning. Empty when the part's sample kit has
    no sample for the note; one silent sample when that sample is unreadable. Any thread. */
juce::AudioBuffer<float> renderDrumHit (const Song& song, const Part& part, int note, double unused = 0.0);
} // namespace sv::song::render
