#pragma once

// Taking a song track as a grains sound: the stem's bar levels, its loudest stretch of bars and that
// stretch written as a 24-bit stereo WAV in the song's "grains" folder. Reads and writes files: a
// worker thread, never the message thread.

#include <juce_core/juce_core.h>

namespace sv::ui::grains
{
struct TrackCut
{
    enum class Outcome
    {
        unreadable, // "couldn't read that track"
        silent,     // "that track is silent"
        unwritable, // "couldn't take that track"
        whole,      // under a bar: the stem itself is the sound
        taken       // file holds the stretch
    };

    Outcome outcome = Outcome::unreadable;
    juce::File file;   // the sound to load (whole or taken)
    juce::String name; // "Pad (bars 3-10)" when taken
};

/** Cuts the stem's loudest stretch into folder (made when missing), at the song's tempo (120 when 0).
    A file a song part plays (among playedFiles) is never replaced: the stretch takes a free sibling
    name then; any other file of that name is replaced only once the new one is written whole. */
TrackCut cutTrack (const juce::File& stem, const juce::String& trackName, double tempo, const juce::File& folder,
                   const juce::StringArray& playedFiles);

/** The page's sentence for a cut that did not give a sound; empty for one that did. */
juce::String cutFailure (TrackCut::Outcome outcome);
} // namespace sv::ui::grains
