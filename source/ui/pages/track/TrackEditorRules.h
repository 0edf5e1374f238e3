#pragma once

// The track editor dock's rules as pure functions: where its header buttons, grid band and slice
// button sit, which grid opens a track, when a grid's edits are sent, and whether the open track's
// printed file is warmed up. Any thread.

#include "song/job/SongJob.h"
#include "ui/pages/common/PageContext.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace sv::ui::trackdock
{
inline constexpr int buttonSize = 40; // every header button but the swap button is square
inline constexpr int swapWidth = 140; // "Swap sample"
inline constexpr int bandTop = 62;    // the grids' band starts under the header
inline constexpr int bandSpare = 94;  // the dock's height the band leaves to the header and hint
inline constexpr int minBandHeight = 60;
inline constexpr int commitAfterMs = 350; // quiet time after a grid's last edit before it is sent
inline constexpr int warmAfterMs = 1200;  // calm of the mix before the printed file is made

/** The header row's buttons; reverse and the two rating buttons are placed where they are painted. */
struct Header
{
    juce::Rectangle<int> prev, next, solo, mute, swap, pitchUp, pitchDown;
    bool operator== (const Header&) const = default;
};

/** The header of a dock width by height: the previous button at the left, the rest from the right
    edge inward with their gaps; a slot cut short by a narrow dock keeps its button's size, centred. */
Header headerLayout (int width, int height);

/** The band both grids share. */
juce::Rectangle<int> bandBounds (int width, int height);

/** The "Slice into hits" button. */
juce::Rectangle<int> sliceBounds (int width);

/** Which grids open a track: the drum grid for a drum part, the piano roll for a melodic part with
    notes or any part of MIDI notes. */
struct Editors
{
    bool drums = false, notes = false;
    bool operator== (const Editors&) const = default;
};
Editors editorsFor (std::optional<sv::song::PartKind> kind, const sv::song::job::PartView& view);

/** Whether a grid that held track gridTrack of song gridTitle, part gridPart, still holds the part the
    view shows at track: a part removed before it moves another part onto its index. */
bool samePart (int gridTrack, const juce::String& gridTitle, const juce::String& gridPart, int track, const sv::song::job::PartView& view);

/** Whether a grid's edits are sent at tick time at: dirty, no drag held back, and more than 350 ms
    since the last edit. */
bool commitDue (bool dirty, bool heldByDrag, juce::uint32 lastEdit, juce::uint32 at);

/** Whether the track's mix makes its drag-out a printed file (its effects rendered in). */
bool printed (const PageContext::RackMix& mix);

/** The text that changes whenever the warm-up's printed file would: the eight mix values, the track,
    the song's edit counter and whether it is printed. */
juce::String printSignature (const PageContext::RackMix& mix, int track, int seenEdits, bool isPrinted);

/** Whether the warm-up starts at tick time at: printed, not yet started for this signature, calm
    since keyTime, and no other background job running. */
bool warmUpDue (bool isPrinted, bool started, juce::uint32 keyTime, juce::uint32 at, int jobsRunning);
} // namespace sv::ui::trackdock
