#pragma once

// The editor's layout and its header as pure functions of the editor's size and state, so the
// rectangles, the tab hit test, the split drag and the header's texts are tested without a window.
// Message thread (the chip widths measure text with the embedded fonts); the rest any thread.

#include "ui/pages/common/PageIds.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <map>
#include <optional>

namespace sv::ui::layout
{
using Rect = juce::Rectangle<int>;

//==================================================================================================
// The header tabs: WRITE, STUDIO, VOCALS, GRAINS, SOUND.
inline constexpr int tabCount = 5;

/** Where header tab i is drawn; empty for an index outside 0..4. */
Rect tabBounds (int tab);
/** The page header tab i shows (write, studio, vocals, grains, sound); none outside 0..4. */
std::optional<Page> tabPage (int tab);
/** The tab a click at (x, y) selects (each tab widened by 8 pixels and from y 10 to 60); -1 for none. */
int tabAt (int x, int y);
/** The label of tab i. */
const char* tabLabel (int tab);

//==================================================================================================
// The layout.

/** What the layout depends on besides the editor's size. */
struct Input
{
    int width = 1120, height = 760;
    Page page = Page::write;
    bool browserOpen = false;
    bool songOpen = false;
    bool dockHidden = false, dockWantsRoom = false, userSized = false;
    int studioSplit = 358;
    bool voiceOn = false;
};

/** The knobs' parameter ids in the order they are made. */
inline constexpr std::array<const char*, 14> knobIds{ "pad",    "drops", "bass",  "grain",   "texture", "sparkle", "position",
                                                      "warmth", "echo",  "space", "shimmer", "atmos",   "gain",    "nostalgia" };

/** Every rectangle of one layout pass. The studio page's pieces (studio, trackEditor, dockTabs, the
    effects and export buttons, the record button) are meant for page 1 only; songView and
    playButton already hold the current page's place. */
struct Layout
{
    bool studioPage = false;
    // 1. Frame pieces.
    Rect themeDots, headerHelpDot, overlay, songPanel, browser;
    bool browserShown = false;
    // 2.
    Rect studioArea, dockArea;
    // 3.
    Rect studio, songView, trackEditor, dockTabs, effectsButton, exportButton;
    bool dockTabsShown = false;
    // 4, 7, 10.
    Rect playButton, recordButton;
    // 5. The pills in table order, and the help dots of "drag midi", "drag stems" and "locators" at
    // their top-left corners (the dots keep their own size).
    std::array<Rect, 6> pills;
    std::array<juce::Point<int>, 3> pillDots;
    // 6.
    Rect aiLayerButton, scaleBox, keyBox, afterButton, mixTakesButton, masterBox, masterMeter, masterLabel;
    std::array<Rect, 3> takeButtons; // "Take 1", "Take 2", "Take 3"
    // 8.
    Rect vocalTabs, vocalPages, grainsPage;
    // 9.
    Rect instrumentCard, presetBrowser, soundKeys, loadSampleButton, oneShotButton, chopVocalButton, inMeter, keyStepper, scaleStepper,
        keyMode, sampleView, dragNotes;
    // 11.
    Rect mixCard, textureCard, spaceCard, grainView;
    std::map<juce::String, Rect> knobs; // by parameter id
};

/** One layout pass. Every width and height is at least 0, whatever the size. */
Layout compute (const Input& in);

/** The zone where the split between the studio and the dock is grabbed (page 1 only). */
bool inSplitZone (const Rect& studioArea, int x, int y);

/** What a split drag leaves: u = the studio height at the drag's start + the rounded drag distance. */
struct SplitDrag
{
    int studioSplit = 358;
    bool dockHidden = false;
};
SplitDrag dragSplit (int heightAtStart, float dragDistance, int editorHeight);

/** The split between the studio and its dock as the user leaves it, and a drag of it under way. */
struct Splitter
{
    int studioSplit = 358;  // the studio's height
    bool userSized = false; // the user placed it: a track editor opening keeps it
    bool dockHidden = false;
    bool dragging = false;
    int atDragStart = 0; // the studio's height when the drag began
};

//==================================================================================================
// The header's status chips and the page texts.

struct Chip
{
    juce::String text;
    bool active = false;
};

/** The host tempo chip: "120 BPM", "120.5 BPM", or "NO DAW TEMPO" at 1 or below. */
Chip tempoChip (double hostBpm);
/** The library chip: "SCANNING LIBRARY", else the count and " SAMPLES". */
Chip libraryChip (bool scanning, int libraryCount);
/** The undo chip's text; empty (no chip) without a label or a song. */
juce::String undoChipText (const juce::String& undoLabel, bool songOpen);

/** What the last paint drew of the undo chip: where (empty when none, so clicks miss it) and its label. */
struct UndoChip
{
    juce::Rectangle<float> area;
    juce::String label;
};

/** The font of the chips' texts. */
juce::Font chipFont();
/** A status chip's width: its text's width plus 30, at most what is left of the row. */
int statusChipWidth (const juce::String& text, int remaining);
/** The undo chip's width: its text's width plus 26, at most 260 and what is left of the row. */
int undoChipWidth (const juce::String& text, int remaining);

/** The dock's caption on the studio page. */
juce::String dockCaption (bool dockHidden, bool masterShown, int openTrack, int trackCount);
} // namespace sv::ui::layout
