#pragma once

// Draw & sing's words and melodies as pure functions: the words put on the notes with the message
// that follows, a pitch folded into the roll, a written melody and a taken one turned into the page's
// notes, the messages a taken melody leaves, the note menu's items and a word editor's change applied
// to the notes. Any thread.

#include "song/compose/LyricMelody.h"
#include "song/model/Song.h"
#include "ui/pages/drawsing/DrawSingNotes.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace sv::ui::drawsing
{
inline constexpr int lowestFoldedPitch = 36, highestFoldedPitch = 88; // where melodies from elsewhere land

/** pitch moved by whole octaves into 36..88. */
int foldedPitch (int pitch);

/** Puts words on notes, sorted by start first: a held note keeps singing the word before it (the
    first one "la"), every other note takes the next word or "la" once they ran out. Returns the
    message: the words left over, the notes past the words, or empty when they match. Nothing at all
    changes without words. */
juce::String fillWords (std::vector<Note>& notes, const juce::StringArray& words);

/** The melody written for lyrics over the section at index of an open song, on its chords; none
    when the song is not open, the index names no section, the section has no bars or nothing of
    lyrics is sung. Blocks while the writer works. */
std::vector<sv::song::lyricmelody::Line> writtenMelody (bool songOpen, const sv::song::Song& song,
                                                        const std::vector<sv::song::chords::Chord>& chords, int index,
                                                        const juce::String& lyrics, std::uint32_t seed);

/** The page's notes for a written melody: a held note only lengthens the note before it; the others
    start at 0 or later, are folded into 36..88 and get ids from nextId. */
std::vector<Note> notesOfWritten (const std::vector<sv::song::lyricmelody::Line>& lines, int& nextId);

/** The notes of a taken melody inside a section of sectionBeats: those starting before 0 or at its end
    or later dropped, the rest cut at its end, folded into 36..88, singing "la", with ids from nextId,
    sorted by start. */
std::vector<Note> notesOfTaken (const std::vector<Note>& melody, double sectionBeats, int& nextId);

/** What a taken melody leaves in the message line: none inside the section, else the count and
    where it came from, with or without the words put on it. */
juce::String noMelodyMessage (const juce::String& source);
juce::String takenMelodyMessage (int count, const juce::String& source, bool withWords);

/** One item of the note menu: its result id (0 a separator), text and whether it can be chosen. */
struct MenuItem
{
    int id = 0;
    juce::String text;
    bool enabled = true;

    bool operator== (const MenuItem&) const = default;
};
/** The note menu for a press on a note (or on the empty roll), with selectionSize notes to act on and
    noteCount notes in the section. */
std::vector<MenuItem> noteMenuItems (bool onNote, int selectionSize, int noteCount);

/** A word editor's change onto every note of id: the word unless it is empty, the gain and the
    ring-on time. */
void applyWordEdit (std::vector<Note>& notes, int id, const juce::String& word, float gain, float ring);
} // namespace sv::ui::drawsing
