#pragma once

// The last bars the live instrument played as a standard MIDI file, for dragging into a DAW track:
// at most 8 bars of 4 beats, starting on a bar line, every note ended inside the window.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <vector>

namespace sv::song::inline files
{
/** A note-on or note-off the live instrument played. */
struct RecentNote
{
    double time = 0.0; // beats on the instrument's timeline
    int channel = 1;   // 1 to 16
    int note = 0;
    float velocity = 0.0f; // 0 to 1
    bool on = false;
};

/** The window and the events of a recent-notes take. */
struct RecentNotesTake
{
    double start = 0.0, end = 0.0;    // beats, [start, end)
    juce::MidiMessageSequence events; // in ticks from start at 960 per beat; no name event
};

inline constexpr int recentNotesTicksPerBeat = 960;

/** The window and the note events of the list, every note-on partnered; empty events when
    nothing is left. Any thread. */
RecentNotesTake recentNotesTake (const std::vector<RecentNote>& notes);

/** "Brakkensol - " city " - " key name " " scale name ".mid", with the city made safe for a file
    name; key is taken modulo 12, scale is 0 Major to 4 Minor. Any thread. */
juce::String recentNotesFileName (const juce::String& city, int key, int scale);

/** The folder the file goes to: "Brakkensol" in the system's temporary folder ($TMPDIR on Linux,
    "/tmp" when that is not an absolute path). Never creates it. Any thread. */
juce::File recentNotesFolder();

/** Writes the take of notes as a type 1 MIDI file (960 ticks, one track named "Brakkensol") at
    folder / recentNotesFileName, replacing a file (or link) of that name. The written file, or an
    empty one when nothing is left to write or the write failed (nothing is written then). Any thread. */
juce::File writeRecentNotes (const std::vector<RecentNote>& notes, const juce::String& city, int key, int scale, const juce::File& folder);
} // namespace sv::song::files
