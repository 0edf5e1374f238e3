#pragma once

// What the section view decides, as pure functions: the shape (the working section order) read from
// the song, its display names, its edits (drag, lengthen, add, duplicate, remove, picks), when a
// refresh reloads or sends it, the buttons' state, and the geometry, colours and texts it paints.
// Any thread.

#include "song/job/SongJobStatus.h"
#include "song/model/ArrangeItem.h"
#include "song/model/Profile.h"
#include "ui/look/Theme.h"
#include "ui/pages/common/ArrView.h"

#include <juce_graphics/juce_graphics.h>

#include <set>
#include <vector>

namespace sv::ui::sections
{
using Shape = std::vector<sv::song::arrange::Item>;

inline constexpr juce::uint32 commitPauseMs = 1100; // the pause after the last edit before the shape is sent
inline constexpr float resizeBand = 7.0f;           // px from a block's right edge that lengthen it
inline constexpr int maxBars = 64;                  // one entry's longest length

/** A section's kind: its name without trailing digits and spaces ("verse 2" is "verse"). */
juce::String kindOf (const juce::String& sectionName);

/** The shape of the song's sections as they stand: entry i plays section i. */
Shape shapeOf (const std::vector<sv::song::Section>& sections);

/** An entry's display name: repeated kinds numbered from 1 in shape order, except intro and outro. */
juce::String shownName (const Shape& shape, int index);

/** Whether a refresh reloads the shape: a song is open, its version is new and nothing is edited. */
bool reloads (const sv::song::job::Status& status, int seenChange, bool edited);

/** Whether a refresh sends the shape: edited, not awaiting a rebuild, no drag, and more than the
    pause gone since the last edit on the millisecond counter (which wraps). */
bool commitsNow (bool edited, bool rebuilding, int dragMode, juce::uint32 now, juce::uint32 lastEditMs);

/** Whether a sent shape ended without a new song version: a status copy taken after the send
    (statusAt later than sentAt) holds no queued edit and the version the shape was loaded from. The
    view would otherwise wait for a rebuild that never comes. */
bool sendEnded (bool rebuilding, const sv::song::job::Status& status, int seenChange, juce::uint32 statusAt, juce::uint32 sentAt);

/** The write page's buttons: shown with a song off the studio strip, "undo" only while edited. */
struct Buttons
{
    bool shown = false, undoShown = false, duplicateOn = false, removeOn = false;
};

Buttons buttons (bool songOpen, bool inStudio, bool edited, int selected, int pickedCount, int entries);

/** The remove button's text: "remove", or "remove N" for two picks or more. */
juce::String removeText (int pickedCount);

//==================================================================================================
// Edits of the shape. Each leaves the shape unchanged where it says it does nothing.

/** Where a move drag puts the dragged block: one place on past the next block's centre, one back
    before the previous block's centre, else where it is. */
int dragTarget (const std::vector<juce::Rectangle<float>>& blocks, int dragIndex, float mouseX);

/** The bars of a lengthen drag: the bars at the press plus the drag in bars (halves away from zero),
    within 1 .. 64. */
int lengthened (int barsAtDown, float dragPixels, float pxPerBar);

/** One kind the add menu offers and the section whose material and length a new entry takes. */
struct AddKind
{
    juce::String name;
    int section = 0;
};

/** The distinct kinds of the song's sections in order, each with its last section; a "drop" on the
    chorus's material when there is a chorus and no drop. */
std::vector<AddKind> addKinds (const std::vector<sv::song::Section>& sections);

/** The add menu's header for the selected block. */
juce::String addMenuHeader (const Shape& shape, int selected);

/** Inserts item after selected (at the end for -1); returns its index. */
int insertAfter (Shape& shape, int selected, sv::song::arrange::Item item);

/** Copies entry selected right after it; returns the copy's index, or -1 with nothing done. */
int duplicate (Shape& shape, int selected);

/** Removes the picked entries (else the selected one) from the highest, never the last entry left;
    returns the new selection (the lowest index removed, within the shape), or -1 when none went. */
int remove (Shape& shape, const std::set<int>& picked, int selected);

/** A Shift or Cmd click on block toggles it in picked; the selection follows (-1 when none is left). */
int togglePick (std::set<int>& picked, int block);

//==================================================================================================
// Where a press lands.

/** The first block whose span holds x (edges included) with y at or below its top, else -1. */
int blockAt (const std::vector<juce::Rectangle<float>>& blocks, float x, float y);

/** What a left press does. */
struct Press
{
    int block = -1;      // -1: beside every block
    int dragMode = 0;    // 0 none, 1 move, 2 lengthen
    bool toggle = false; // a Shift or Cmd click on block: it is picked or unpicked, no drag
};

/** A press at (x, y), trying the blocks at or below whose top the mouse is in order: with the pick
    modifier within its span, a toggle; within 7 px of its right edge (even over the next block), a
    lengthen; within its span, a move. */
Press pressAt (const std::vector<juce::Rectangle<float>>& blocks, float x, float y, bool pickModifier);

/** Whether the mouse shows the resize cursor: less than 7 px from a block's right edge, at or below
    its top. */
bool onResizeBand (const std::vector<juce::Rectangle<float>>& blocks, float x, float y);

//==================================================================================================
// Geometry shared by painting and hit-testing, for a view of width by height.

struct Area
{
    float left = 8.0f;  // the blocks' left edge
    float width = 0.0f; // L
    float header = 0.0f;
    float top = 0.0f, height = 0.0f; // the block area
};

Area areaOf (float width, float height, bool inStudio);

/** The x of a bar: through the window when one is given (the studio strip with a song), else the whole
    song across the area. */
float barX (double bar, const Area& area, int totalBars, const ArrView* window);

/** A block's rectangle from its edges' x: 2 px inset a side over the whole song, 1 px through the
    window; from the area's top, its full height. */
juce::Rectangle<float> blockBounds (float left, float right, const Area& area, bool windowed);

/** The write page's blocks stand on the area's bottom, as tall as their energy; the strip's fill it. */
float blockHeight (const Area& area, float energy, bool inStudio);

//==================================================================================================
// What is painted.

/** One drawn block. */
struct Block
{
    juce::String name;
    int firstBar = 0, bars = 0;
    float energy = 0.5f;
};

/** The song's blocks from the shape: energy of the section each plays (0.5 without sections). */
std::vector<Block> songBlocks (const Shape& shape, const std::vector<sv::song::Section>& sections);

/** The reference's blocks, energies over the largest (at least 0.01). */
std::vector<Block> referenceBlocks (const std::vector<sv::song::RefSection>& sections);

/** The bars the blocks span: the largest first bar plus bars. */
int totalBars (const std::vector<Block>& blocks);

/** The song's header line: title, tempo, key, length, bars and the editing state. */
juce::String songHeader (const sv::song::Song& song, int totalBars, bool edited, bool rebuilding);

/** The header as drawn: the job's sentence while it is busy, else text; upper-cased. */
juce::String headerShown (const sv::song::job::Status& status, const juce::String& text);

/** Whether the header is drawn: always on the write page, on the strip only while something happens. */
bool headerDrawn (bool inStudio, bool busy, bool edited, bool rebuilding);

bool jobBusy (const sv::song::job::Status& status);

/** A block's colour by its display name. */
juce::Colour blockColour (const juce::String& shownName, const sv::ui::Theme& theme);

/** A block's label: the name upper-cased and, with a song, its bars ("VERSE 2  8" on the strip,
    "VERSE 2\n8 BARS" on the write page). */
juce::String blockLabel (const juce::String& shownName, int bars, bool songOpen, bool inStudio);

/** The bar the play position (samples at 48 kHz) is at for the tempo. */
double playheadBar (double position, double bpm);
} // namespace sv::ui::sections
