#pragma once

// The studio dock's pure rules: how far the split moves when a track opens in the dock, and which
// text the studio's status line shows. No component, no processor: the editor passes the values in.
// Any thread.

#include "song/model/PartKind.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace sv::ui::dock
{
/** The studio split and whether it counts as the user's own, as openTrackEditor leaves them. */
struct Split
{
    int studioSplit = 358;
    bool userSized = false;

    bool operator== (const Split&) const = default;
};

inline constexpr int dockChrome = 116;  // the header and the dock's tab row around the two areas
inline constexpr int minDockRoom = 440; // what the track editor needs to show a track
inline constexpr int minHeight = 756;   // below this the split stops at 200

/** When the dock under split gets less than minDockRoom of editorHeight, the split moves up so it
    gets exactly that (never above 200 from the top) and becomes the user's; else nothing changes. */
Split splitForTrackEditor (int editorHeight, Split current);

/** Whether the dock's editor wants the big dock: only on its first view; a drum part by its grid's
    wish, any other part by the piano roll's wish while it shows. kind is empty for no track. */
bool wantsRoom (int viewIndex, std::optional<sv::song::PartKind> kind, bool bigDrums, bool notesShown, bool bigNotes);

inline constexpr juce::uint32 messageShowsMs = 8000; // a sentence of the processor's
inline constexpr juce::uint32 noticeShowsMs = 7000;  // the song job's notice

/** A sentence shown for a while and when it came (the millisecond counter, read back as unsigned). */
struct Flash
{
    juce::String text;
    int at = 0;
};

/** What the status line reads from. Times are millisecond-counter values, which wrap. */
struct StatusInputs
{
    juce::String collectorText; // the AI collector's own status; empty when idle
    bool recording = false;     // recording mode or an audio take being written
    juce::String message;
    juce::uint32 messageAt = 0;
    juce::String notice;
    juce::uint32 noticeAt = 0;
    juce::uint32 now = 0;
};

/** The first that applies: the collector's text, "RECORDING", a sentence younger than 8000 ms,
    a notice younger than 7000 ms, else empty. */
juce::String statusLine (const StatusInputs& in);

/** now - then on the wrapping 32-bit counter. */
inline juce::uint32 elapsedMs (juce::uint32 now, juce::uint32 then)
{
    return now - then;
}
} // namespace sv::ui::dock
