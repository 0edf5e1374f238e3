#pragma once

// Sung or rapped melodies for lyrics over a section's chords, and the score the voice helper
// sings from them.

#include "song/model/Chords.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace sv::song::inline compose::lyricmelody
{
/** One sung note. Times are beats from the start of the section. */
struct Note
{
    double start = 0.0;
    double length = 0.0;
    int pitch = 60;
    juce::String word; // as typed, punctuation kept; a held word repeats on each of its notes
    bool slur = false; // continues the previous note's word on a new pitch

    // Kept for the draw-and-sing editor, which stores every field in its own file.
    float v = 0.0f;
    bool sl = false;
    int id = 0;
    float g = 0.0f; // gain, dB
    float r = -1.0f;
    float st = 0.0f;
    float fc = 0.0f;       // fine pitch, cents
    float driftIn = 0.0f;  // pitch drift into the note ("di" in files)
    float driftOut = 0.0f; // pitch drift out of the note ("do" in files)
    float va = 0.0f;       // vibrato
    float fm = 0.0f;       // formant

    bool operator== (const Note&) const = default;
};

struct Line
{
    std::vector<Note> notes; // in time order

    bool operator== (const Line&) const = default;
};

/** The lines of the lyrics that are sung: trimmed, without empty lines and [section tags]. Any thread. */
juce::StringArray sungLines (const juce::String& lyrics);

/** Syllables of a word by its vowel runs; 0 for a word without letters, which is not sung. */
int syllableCount (const juce::String& word);

/** One melody line per lyric line, sharing the section's bars, over the song's chords (song
    beats; sectionBeat is the section's first beat in the song). Pure. Any thread. */
std::vector<Line> write (const juce::StringArray& lines, int bars, int key, bool minor, bool rap,
                         const std::vector<chords::Chord>& chordList, double sectionBeat, std::uint32_t seed);

/** The voice helper's score: {"segments": [{"start", "notes": [{"word", "pitch", "dur", "slur"}]}]},
    one segment per line with notes, durations in seconds, starts in whole milliseconds. A tempo
    that is not positive is read as 120. Any thread. */
juce::var toScore (const std::vector<Line>& lines, double bpm);
} // namespace sv::song::compose::lyricmelody
