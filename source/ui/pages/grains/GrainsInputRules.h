#pragma once

// The grains page's input rules, as pure functions: its geometry (the display, the waveform strip and
// its bands, the cell row), what a pointer is over, what a press picks and what a drag does to the
// settings, the computer-key map and note names, the cell menu's copy and paste, the files it takes,
// the tick's repaints and the stretch of a song track taken as a sound. The drawing shares the geometry.

#include "audio/grains/GrainSettings.h"
#include "song/model/TrackInfo.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>
#include <vector>

namespace sv::ui::grains
{
//==================================================================================================
// Geometry of a page w x h showing n chops.

struct Geometry
{
    float width = 0.0f, height = 0.0f;
    float displayHeight = 160.0f; // P = max(0.4 h, 160)
    float stripWidth = 0.0f;      // max(w - 336, 0), from x 18
    int chops = 8;
    float cellGap = 8.0f, cellWidth = 0.0f;

    static constexpr float stripX = 18.0f;

    /** (0, 56, w - 300, P). */
    juce::Rectangle<float> display() const;
    /** Cell i's box, y P + 114 to P + 172. */
    juce::Rectangle<float> cell (int i) const;
    /** The whole cell row. */
    juce::Rectangle<float> cellRow() const;
    /** The cell under (x, y), -1 for none. */
    int cellAt (float x, float y) const;
    /** x of a fraction of the sound on the strip. */
    float stripXOf (float fraction) const { return stripX + stripWidth * fraction; }
    /** The strip's fraction at x, clamped to 0..1 (0 on a strip without width). */
    float fractionAt (float x) const;
    /** y 96 to P + 42 (pointer shapes) and 94 to P + 44 (presses), both over the strip's width. */
    bool inHoverBand (float x, float y) const;
    bool inPressBand (float x, float y) const;
};

/** The number of chops the settings play: 16, or 8 for anything else (a host or an old state). */
int chopCount (const sv::grains::Settings& settings);

Geometry geometry (int w, int h, int chops);

/** The trims as the hit tests and drags read them: each in 0..1, the start below the end. */
struct Trims
{
    float start = 0.0f, end = 1.0f;
};
Trims trimsOf (const sv::grains::Settings& settings);

//==================================================================================================
// Pointer and presses.

enum class Pointer
{
    normal,
    resize, // near a trim line
    text,   // on the strip with a sound
    hand    // over a cell in step mode
};

Pointer pointerAt (const Geometry& g, const sv::grains::Settings& settings, bool soundLoaded, float x, float y);

enum class PressKind
{
    none,
    linkDot,
    cell,
    trimStart,
    trimEnd,
    position
};

struct Press
{
    PressKind kind = PressKind::none;
    int index = -1; // the dial or the cell
};

/** What a press at (x, y) picks, in order: a link dot (grown by 4), a cell, the strip's press band
    with a sound (the start trim within 7 px wins, then the end trim, else the position). */
Press pressAt (const Geometry& g, const std::array<juce::Rectangle<float>, 6>& dots, const sv::grains::Settings& settings, bool soundLoaded,
               float x, float y);

/** A link dot's press: unlinking copies the shared value into every cell; then the flag flips. */
void toggleLink (sv::grains::Settings& settings, int knob);

//==================================================================================================
// Drags, f the strip's fraction under the pointer (0..1).

/** The trims keep 0.01 apart. */
void dragTrimStart (sv::grains::Settings& settings, float f);
void dragTrimEnd (sv::grains::Settings& settings, float f);

/** The position: hold mode moves the shared value and every cell's; step and keys pick the chop
    under f as the selected cell and set its position (every cell's while linked) up to 0.999. */
void dragPosition (sv::grains::Settings& settings, float f, int& selectedCell);

/** A cell's chop after a sideways drag of dx pixels from startChop: one step per max(0.6 cw, 8) px. */
int chopAfterDrag (int startChop, float dx, float cellWidth, int chops);

//==================================================================================================
// Computer keys and note names.

/** a w s e d f t g y h u j k o l: C3 (60) to D4 (74). */
inline constexpr std::array<char, 15> noteKeys{ 'a', 'w', 's', 'e', 'd', 'f', 't', 'g', 'y', 'h', 'u', 'j', 'k', 'o', 'l' };
inline constexpr int firstKeyNote = 60;

/** The note of a key character (either case), -1 for none. */
int keyNote (juce::juce_wchar key);

/** "C3" for 60, "C#3" for 61, "C-1" for 12: the octave is note / 12 - 2. */
juce::String noteName (int note);

//==================================================================================================
// The cell menu.

enum CellMenuItem
{
    copyEverything = 10,
    copySpace = 11,
    copyChaos = 12,
    copyPosition = 13,
    copyGrain = 14,
    paste = 20,
    copyToAll = 21,
    switchStep = 30
};

struct Clipboard
{
    std::array<float, sv::grains::numKnobs> values{};
    bool holds = false;
    std::array<bool, sv::grains::numKnobs> pastes{};
};

/** The cell whose values the menu of cell reads and writes: cell itself in keys mode, else its chop. */
int menuSourceCell (const sv::grains::Settings& settings, int cell);

/** Whether a menu result changes the settings (so it takes an undo step first). */
bool menuChanges (int result);

/** Runs a menu result on cell: copies into the clipboard or changes the settings. */
void runCellMenu (sv::grains::Settings& settings, Clipboard& clipboard, int cell, int result);

//==================================================================================================
// Files, the tick and messages.

/** wav, aif, aiff, flac, mp3 or ogg, any case. */
bool isSoundPath (const juce::String& path);
/** The first such path; none when there is none. */
std::optional<juce::String> firstSoundPath (const juce::StringArray& paths);

inline constexpr juce::uint32 messageLifeMs = 7000;
bool messageExpired (const juce::String& message, juce::uint32 setAt, juce::uint32 now);

/** What a tick repaints: the display, the cell row grown by 2 and the output meter beside the dial. */
std::array<juce::Rectangle<int>, 3> tickRegions (int w, int h, const juce::Rectangle<int>& outputDial);

//==================================================================================================
// A song track's stretch.

struct BarRun
{
    int first = 0, bars = 0;
};

/** The bars to take from bar levels: the first at 0.15 of the loudest, then the run at 0.08 of it
    (1 to 4 bars, or 8 when 8 qualify); none when every bar is silent. */
std::optional<BarRun> chooseRun (const std::vector<float>& levels);

/** The samples of one bar of 4 beats; the tempo falls back to 120. */
int samplesPerBar (double sampleRate, double tempo);
double tempoOr120 (double tempo);

/** "Pad (bars 3-10)". */
juce::String takenName (const juce::String& trackName, const BarRun& run);

//==================================================================================================
// The sources' menus.

struct MenuItem
{
    int id = 0;
    juce::String text;
    bool enabled = true;
};

/** "From your song": without a song a disabled first line, then each track (id index + 1), enabled
    only when its stem is a file that exists (which this reads). */
std::vector<MenuItem> songMenuItems (bool hasSong, const std::vector<sv::song::TrackInfo>& tracks);

/** "Library": each result by its file name (id position + 1), or one disabled line for none. */
std::vector<MenuItem> libraryMenuItems (const juce::StringArray& results);

inline constexpr int libraryLimit = 40;
} // namespace sv::ui::grains
