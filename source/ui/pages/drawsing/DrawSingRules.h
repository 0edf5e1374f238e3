#pragma once

// Draw & sing's rules as pure functions: where every control goes for the page's size, the section
// chooser's items and its default, the section's beats and start, where play section starts, the
// view's scroll and octave steps with the buttons they enable, the tool buttons' states and the three
// flag buttons' changes of a note. Any thread.

#include "song/job/SongJobStatus.h"
#include "ui/pages/drawsing/DrawSingNotes.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace sv::ui::drawsing
{
inline constexpr int lowestTopPitch = 67, highestTopPitch = 88; // the canvas's top row
inline constexpr double defaultSectionBeats = 16.0;             // without a song or a valid section
inline constexpr double minViewBeats = 2.0, maxViewBeats = 64.0;
inline constexpr double songRate = 48000.0; // song samples per second

/** Where the page's pieces go. The toolbar and the action row are in their tables' order. */
struct Layout
{
    enum Tool
    {
        straighten,
        hold,
        vibrato,
        slide,
        split,
        octDown,
        octUp,
        zoomOut,
        zoomIn,
        back,
        next,
        toolCount
    };
    enum Action
    {
        startMelody,
        record,
        fillWords,
        clear,
        undo,
        redo,
        play,
        actionCount
    };

    juce::Rectangle<int> area; // the canvas's
    std::array<juce::Rectangle<int>, toolCount> tools;
    std::array<juce::Rectangle<int>, actionCount> actions;
    juce::Rectangle<int> voiceChip, sectionBox, lyricsBox, singAsDraw, guideTone, consent, sing, statusArea;
    int wordsLabelY = 0, toolsLabelY = 0;
};

/** The layout of a width by height page whose play button's text is playTextWidth wide in
    font (14, light, 0). A crowded page shrinks its last pieces to nothing instead of overlapping. */
Layout layout (int width, int height, float playTextWidth);

/** A section chooser item: the name with its first character upper-cased, then "   (bars first to
    last)", bars counted from 1. */
juce::String sectionItem (const sv::song::Section& section);

/** The section the chooser opens on: the first after the song's first whose name begins "chorus"
    (any case), else the first; -1 without sections. */
int defaultSection (const std::vector<sv::song::Section>& sections);

/** The chooser's index after its items were rebuilt: previous while it is inside count, else the
    default; -1 without items. */
int keptSection (int previous, int count, int fallback);

/** The section at index of an open song, or null. */
const sv::song::Section* sectionAt (const sv::song::job::Status& status, int index);

/** The section's length in beats (bars of four); 16 without a song or a valid section. */
double sectionBeats (const sv::song::job::Status& status, int index);

/** Where the section starts in seconds: first bar × 240 / bpm; 0 without a song or a valid section. */
double sectionStartSeconds (const sv::song::job::Status& status, int index);

/** Where play section starts, in song seconds: the section's start + markerBeat × 60 / max(bpm, 40),
    never below 0. */
double playStartSeconds (const sv::song::job::Status& status, int index, double markerBeat);

/** The octave buttons' steps of the top row, held within 67..88. */
int octaveUp (int topPitch);
int octaveDown (int topPitch);

/** The scroll buttons' first visible beat: four bars back, or on, never past the section's end. */
double viewBack (double viewStart, double viewBeats);
double viewNext (double viewStart, double viewBeats, double sectionBeats);

/** Which view buttons can move the view. */
struct ViewButtons
{
    bool back = false, next = false, zoomIn = false, zoomOut = false;
};
ViewButtons viewButtons (double viewStart, double viewBeats, double sectionBeats);

/** The four note tools' and split's states for the current note. */
struct Tools
{
    bool enabled = false;                                                  // hold, vibrato, slide and straighten: a current note
    bool splitEnabled = false;                                             // any note
    bool hold = false, vibrato = false, slide = false, straighten = false; // lit
};
Tools tools (const std::vector<Note>& notes, int selected);

/** The flag buttons on note index (nothing for an index outside notes). Hold, when it goes on, takes
    the word of the nearest earlier note that is not held (unchanged when there is none). */
void flipHold (std::vector<Note>& notes, int index);
void flipVibrato (std::vector<Note>& notes, int index);
void flipSlide (std::vector<Note>& notes, int index);
} // namespace sv::ui::drawsing
