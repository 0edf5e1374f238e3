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

/** How an added track is published: its sentence, the track a new take replaces, and whether
    the new track gets its vocal analysis. */
struct AddedTrack
{
    juce::String message; // the status sentence; empty leaves the last one
    int replaces = -1;    // a track of the copy whose part and stem the new ones replace; -1 appends
    bool analyse = false; // queue the vocal analysis of the track in the same holding of the lock
    bool asNote = false;  // the sentence is also the edit note
    // Runs once the song naming the track is written.
    std::function<void()> saved = nullptr;
};

/** Appends the part with its stem to the song copy (or replaces the track how.replaces names)
    and publishes it with the track's info; an appended stem joins the rendered stems when they
    cover every other track, a replacing one takes its track's place there. Job thread. */
void publishAdded (EditContext& context, Song copy, Part part, const juce::File& stem, const AddedTrack& how = {});

/** Renders the part as track index track of the song copy (where it replaces a part, or is
    appended at the end) and writes its stem "NN name (added N).wav", N the raised edit counter
    (a name already on disk takes the next number). The stem, or an empty file when nothing could
    be rendered or written. Job thread. */
juce::File renderAdded (EditContext& context, const Song& copy, const Part& part, int track);

/** The MIDI track request a queued pair carries; one without it reads the defaults. */
MidiTrackRequest midiTrackRequestOf (const QueuedEdit& edit);
} // namespace sv::song::edits
