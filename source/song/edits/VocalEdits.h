#pragma once

// The vocal edits' changes to a part: a new chop slice list, and pitch correction of the vocal's
// untuned source into a new file of the song's "vocals" folder, with the text that tells the user
// what was done. Any thread; each call works on its own copies.

#include "song/model/Song.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <utility>
#include <vector>

namespace sv::song::inline edits
{
/** Rounds to the nearest integer, halves to the even one. */
double roundHalfEven (double x);

/** A chop panel's result: the new slices, and for each old slice number its new one. */
using ChopChange = std::pair<std::vector<ChopSlice>, std::vector<int>>;

/** Renumbers the slices the part's notes play through the mapping (a note whose number is past
    the mapping, or past the new list, plays none) and gives the part the new slices. A part that
    had no slices keeps its notes' numbers where they fit the new list. */
void applyChops (Part& part, const ChopChange& change);

/** "auto-tuned to D minor, retune 65% fast, humanize 45%: it was off by 24 cents on average" for
    a tune and the mean distance (semitones) it found. */
juce::String tuneRemix (const VocalTune& tune, double meanDistance);

inline constexpr const char* vocalsFolderName = "vocals";
inline constexpr double longestTuneSeconds = 600.0;

struct TunedVocal
{
    enum class Outcome
    {
        unreadable, // the source couldn't be read: nothing was tuned
        notWritten, // tuned, but the file couldn't be written
        written,
    };
    Outcome outcome = Outcome::unreadable;
    juce::File file;
    double meanDistance = 0.0; // semitones
};

/** Tunes at most the first ten minutes of the tune's source into vocalsFolder (made when missing)
    as the source's name + " (tuned N).wav", N from nextNumber; a name that is already taken takes
    the next number. started runs once the source could be opened, before the long work. */
TunedVocal tuneVocal (const VocalTune& tune, const juce::File& vocalsFolder, const std::function<int()>& nextNumber,
                      const std::function<void()>& started = {});

/** Tunes as tuneVocal does into the one file given, which a new tuning replaces whole. */
TunedVocal tuneVocalInto (const VocalTune& tune, const juce::File& file, const std::function<void()>& started = {});

/** The file name of a tuned version: the source's name without extension + " (tuned N).wav". */
juce::String tunedFileName (const juce::File& source, int number);
} // namespace sv::song::edits
