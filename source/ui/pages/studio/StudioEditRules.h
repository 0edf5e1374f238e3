#pragma once

// The studio's editing as pure functions: where a dragged clip lands, what its release asks of the
// song job, the notes a moved MIDI clip leaves, the bar window's zoom and pinch, the pan and group
// volume drags, the loop a ruler drag spans, the cut item's label, a new group's name and the key
// that does what. Ticks count 1024 a bar, notes 4 beats a bar.

#include "song/analysis/WaveEnvelope.h"
#include "song/model/Song.h"
#include "song/model/Spans.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace sv::ui::studio
{
//==================================================================================================
// A dragged clip.

enum class ClipEdge
{
    body = 0,
    left = 1,
    right = 2
};

/** Where a clip dragged so far lands: its new ticks, and for a body its unrounded first tick. */
struct ClipLanding
{
    int newStart = -1, newEnd = -1;
    double newPos = -1.0;
};

/** The landing of a clip [first, end) pressed grabTicks into its body or on an edge, dragged to the
    tick under the mouse (for an edge, already snapped as the caller wants) or the bar under it (a
    body); songTicks is the song's length. A body snaps by whole grid steps from where it was. */
ClipLanding landClip (ClipEdge edge, int first, int end, int edgeTick, double barUnderMouse, int grabTicks, bool snap, int grid,
                      int songTicks);

/** One call of the song job a release makes. */
struct JobCall
{
    enum Kind
    {
        silence,    // track, ranges, silence flag
        copyBars,   // track, source bar, bars, target bar, bars
        setSplit,   // track, tick, on
        moveClip,   // track, first, end, new first, copy
        rewriteMidi // the notes of the track move (moveNotes), then setNotes
    };
    Kind kind = silence;
    int track = -1;
    std::vector<std::pair<int, int>> ranges;
    bool flag = false;
    int a = 0, b = 0, c = 0, d = 0;
    double position = 0.0;

    /** A short text of the call for tests and logs: "silence 1 [3072,4096) on". */
    juce::String text() const;
};

/** What a released clip drag gives: the job calls in order and the clip picked after (none: track -1). */
struct ClipRelease
{
    std::vector<JobCall> calls;
    std::tuple<int, int, int> picked{ -1, 0, 0 };
};

/** Everything a release decides on. The envelope is the track's file's, or null while it is read. */
struct ReleaseInput
{
    int track = -1;
    bool midi = false;
    ClipEdge edge = ClipEdge::body;
    int first = 0, end = 0; // the clip as pressed
    ClipLanding landing;
    bool copy = false; // alt or cmd at the release
    double bpm = 0.0;
    const sv::song::Spans* silent = nullptr;
    const sv::song::analysis::WaveEnvelope* envelope = nullptr;
};

/** The release of a dragged clip: edges silence or bring back ticks and move the split points (audio
    only), an audio clip grown into silence of its file repeats its bars, a body moves or copies. */
ClipRelease releaseClip (const ReleaseInput& in);

/** Whether the envelope holds nothing (under 0.05 of its loudest point) between ticks from and to of
    a song at bpm; false without points. */
bool envelopeSilent (const sv::song::analysis::WaveEnvelope& envelope, int from, int to, double bpm);

/** A MIDI clip [first, end) moved to newPos (ticks): the source notes move (or stay too with copy),
    notes before 0 are dropped, the notes in the destination are replaced by the moved ones;
    sorted by start. */
std::vector<sv::song::Note> moveNotes (const std::vector<sv::song::Note>& notes, int first, int end, double newPos, bool copy);

//==================================================================================================
// The bar window.

struct BarWindow
{
    double firstBar = 0.0;
    double visibleBars = 0.0; // 0: the whole song

    bool operator== (const BarWindow&) const = default;
};

/** The window shown bars long from first, scaled by factor about its centre, on a song of songBars. */
BarWindow zoomWindow (double first, double shown, int songBars, double factor);
/** A pinch of scale with bar mouseBar under the mouse, which stays there. */
BarWindow pinchWindow (double first, double shown, int songBars, double scale, double mouseBar);
/** The window a double click on the ruler opens on a section: its bars, at least 2. */
BarWindow sectionWindow (const sv::song::Section& section);

//==================================================================================================
// The mixer, the ruler and the rows.

/** The pan after a drag of dx, dy pixels from a press at pan: 150 px a unit, 600 with shift; 0 near
    the middle. */
float panDrag (float panAtDown, float dx, float dy, bool fine);
/** A member's gain (dB) after a group volume drag of dx pixels from gainAtDown. */
float groupGain (float gainAtDown, float dx);
/** The loop's bars [first, end) of a ruler drag from anchor to bar h of a song of songBars. */
std::pair<int, int> loopBars (double h, double anchor, int songBars);
/** Samples per bar at 48 kHz: 240 / bpm · 48000. */
double samplesPerBar (double bpm);
/** The first row a scroll bar press at y gives, with rowCount rows and the add row, shown shown. */
int scrollBarRow (float y, int rowCount, int shown, int laneHeight);
/** A wheel step's accumulator: adds step to pending, and returns (and removes) its whole part. */
int takeWhole (double& pending, double step);

//==================================================================================================
// Menus and keys.

/** "Cut here, at bar B[ beat x.xx]   (cmd+E)" for the cut at tick u. */
juce::String cutLabel (int tick);
/** "Group c" for the smallest c from 1 not among groups. */
juce::String freeGroupName (const std::vector<juce::String>& groups);
/** The picked clips of tracks 0..trackCount-1 by track, each track's ranges ascending. */
std::vector<std::pair<int, std::vector<std::pair<int, int>>>> pickedRanges (const std::set<std::tuple<int, int, int>>& picked,
                                                                            int trackCount);

enum class KeyAction
{
    none,
    deletePicked,
    removeTrack,
    duplicateTrack,
    cutClip,
    ungroup,
    group,
    renameTrack,
    clearPicks,
    zoomOut,
    zoomIn
};

/** What a key does in the studio: none when it matches no row or its condition fails. */
KeyAction keyAction (const juce::KeyPress& key, bool clipsPicked, bool tracksPicked, bool barWindow);

/** The track colours of the clip menu, ids 100 to 109 in this order. */
struct PaletteColour
{
    const char* name;
    std::uint32_t argb;
};
inline constexpr PaletteColour palette[] = { { "Orange", 0xffff8a5c }, { "Yellow", 0xfff2c94c }, { "Green", 0xff8fd16a },
                                             { "Teal", 0xff4fd1c5 },   { "Blue", 0xff5aa9ff },   { "Violet", 0xffa08cff },
                                             { "Pink", 0xffe57ad1 },   { "Red", 0xffff6b81 },    { "Tan", 0xffd4a373 },
                                             { "Sky", 0xff6fd3ff } };
} // namespace sv::ui::studio
