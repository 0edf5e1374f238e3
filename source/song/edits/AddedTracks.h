#pragma once

// Two edits that add a track without an operation of their own: a duplicate of a track with a copy
// of its current stem, and an empty MIDI track that plays a chosen sound for the user's own notes.
// Job thread.

#include "song/job/EditContext.h"

namespace sv::song::inline edits
{

/** Duplicates the track: its part with " copy" added to the name and unlocked, and a copy of its
    stem. Nothing happens for a track outside the song or a song already holding 16 tracks. */
void duplicateTrack (EditContext& context, int track);

/** Adds the MIDI track the request asks for (built-in sound, a library one-shot fitting its words,
    or the grains page's sound), renders it and publishes it. Nothing happens for an empty song or
    one already holding 16 tracks. */
void addMidiTrack (EditContext& context, const MidiTrackRequest& request);

/** Appends the part with its stem to the song copy and publishes it with the track's info; the
    stem joins the rendered stems when they cover every other track. */
void publishAdded (EditContext& context, Song copy, Part part, const juce::File& stem);

/** The MIDI track request a queued pair carries; one without it reads the defaults. */
MidiTrackRequest midiTrackRequestOf (const QueuedEdit& edit);
} // namespace sv::song::edits
