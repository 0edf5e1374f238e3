/*
 * Works only on what the caller passes in and keeps no state, so the next free id travels by
 * reference and moves on once for each note made. A written melody goes through writtenMelody and
 * then notesOfWritten, a taken one through notesOfTaken, and both fold pitches the same way.
 * fillWords can then put words on either result, and applyWordEdit changes a single note by its
 * id.
 */
#include "ui/pages/drawsing/DrawSingWordsRules.h"

#include <algorithm>

namespace sv::ui::drawsing
{
namespace
{
    const juce::String defaultWord ("la");

    void sortByStart (std::vector<Note>& notes)
    {
        std::stable_sort (notes.begin(), notes.end(), [] (const Note& a, const Note& b) { return a.start < b.start; });
    }
} // namespace

int foldedPitch (int pitch)
{
    // The range is wider than an octave, so a pitch raised into it can't overshoot the top: 30
    // becomes 42 and 100 becomes 88.
    while (pitch < lowestFoldedPitch)
        pitch += 12;
    while (pitch > highestFoldedPitch)
        pitch -= 12;
    return pitch;
}

juce::String fillWords (std::vector<Note>& notes, const juce::StringArray& words)
{
    if (words.isEmpty())
        return {};
    // A slur takes the word of the note before it in time, so the order must be right before words
    // are dealt out.
    sortByStart (notes);
    juce::String current = defaultWord;
    int used = 0; // past the words' count once they ran out
    for (auto& note : notes)
    {
        if (!note.slur)
        {
            // Counting goes on after the words run out, which leaves used as the number of notes
            // that wanted a word. With "my love" on a plain note, a slur and two plain notes, they
            // sing my, my, love, la and used ends at 3.
            current = used < words.size() ? words[used] : defaultWord;
            ++used;
        }
        note.word = current;
    }
    if (used < words.size())
        return juce::String (words.size() - used) + " of your words have no note yet: draw more notes, or split some (E)";
    if (used > words.size())
        return "more notes than words: the extra notes sing \"la\"";
    return {};
}

std::vector<sv::song::lyricmelody::Line> writtenMelody (bool songOpen, const sv::song::Song& song,
                                                        const std::vector<sv::song::chords::Chord>& chords, int index,
                                                        const juce::String& lyrics, std::uint32_t seed)
{
    // The index is checked here because it is used on the sections just below.
    if (!songOpen || index < 0 || index >= (int) song.sections.size())
        return {};
    const auto& section = song.sections[(size_t) index];
    const auto lines = sv::song::lyricmelody::sungLines (lyrics);
    if (section.bars <= 0 || lines.isEmpty())
        return {};
    // The writer reads each note's chord at its song beat, so it is told where the section begins.
    return sv::song::lyricmelody::write (lines, section.bars, song.key, song.minor, false, chords, section.startBar * 4.0, seed);
}

std::vector<Note> notesOfWritten (const std::vector<sv::song::lyricmelody::Line>& lines, int& nextId)
{
    std::vector<Note> notes;
    for (const auto& line : lines)
        for (const auto& written : line.notes)
        {
            // The list spans all lines, so a slur opening a line lengthens the last note of the
            // line before. Its own pitch is dropped. A slur with nothing before it becomes a note
            // of its own.
            if (written.slur && !notes.empty())
            {
                notes.back().length += written.length; // the syllable goes on: one longer note
                continue;
            }
            auto note = written;
            note.start = std::max (0.0, note.start);
            note.pitch = foldedPitch (note.pitch);
            note.id = nextId++;
            notes.push_back (std::move (note));
        }
    return notes;
}

std::vector<Note> notesOfTaken (const std::vector<Note>& melody, double sectionBeats, int& nextId)
{
    std::vector<Note> notes;
    for (const auto& taken : melody)
    {
        // Dropping these first keeps the cut below from giving a zero or negative length to a note
        // that had one: in 16 beats, a note at 15.5 lasting 2 is cut to 0.5.
        if (taken.start < 0.0 || taken.start >= sectionBeats)
            continue;
        auto note = taken;
        note.length = std::min (note.length, sectionBeats - note.start);
        note.pitch = foldedPitch (note.pitch);
        note.word = defaultWord;
        // Ids follow the order the notes came in, not their starts, since sorting happens
        // afterwards.
        note.id = nextId++;
        notes.push_back (std::move (note));
    }
    sortByStart (notes);
    return notes;
}

juce::String noMelodyMessage (const juce::String& source)
{
    return "Couldn't find a melody in what " + source + " (inside the section): try again, a little louder or closer";
}

juce::String takenMelodyMessage (int count, const juce::String& source, bool withWords)
{
    return juce::String (count) + " notes from the melody " + source +
           (withWords ? juce::String (", with your words on them") : juce::String (": type your words and press Fill in my words"));
}

std::vector<MenuItem> noteMenuItems (bool onNote, int selectionSize, int noteCount)
{
    std::vector<MenuItem> items;
    if (onNote)
    {
        const bool many = selectionSize >= 2;
        const auto count = juce::String (selectionSize);
        items.push_back ({ 1, many ? "Duplicate " + count + " notes" : juce::String ("Duplicate note") });
        items.push_back ({ 2, many ? "Delete " + count + " notes" : juce::String ("Delete note") });
        // An empty item has id 0, which makes it a separator.
        items.push_back ({});
        items.push_back ({ 4, "Straighten (in tune)" });
        items.push_back ({ 5, "Straighten half-way" });
        items.push_back ({ 6, "As sung (not straightened)" });
        items.push_back ({});
    }
    // Offered off a note too, but greyed out when the section is empty. Its id is 3 although it
    // comes last, so ids don't follow the order shown.
    items.push_back ({ 3, "Select all notes", noteCount > 0 });
    return items;
}

void applyWordEdit (std::vector<Note>& notes, int id, const juce::String& word, float gain, float ring)
{
    for (auto& note : notes)
        if (note.id == id)
        {
            // An empty word keeps the old one, while the gain and ring time are still applied.
            if (word.isNotEmpty())
                note.word = word;
            note.g = gain;
            note.r = ring;
        }
}
} // namespace sv::ui::drawsing
