/*
 * Works out the dock's split, its wish for room and the status text from passed values; the caller
 * keeps the returned Split.
 */
#include "ui/pages/studio/DockRules.h"

#include <algorithm>

namespace sv::ui::dock
{
Split splitForTrackEditor (int editorHeight, Split current)
{
    const int room = editorHeight - current.studioSplit - dockChrome;
    if (room >= minDockRoom)
        return current;
    // At height 756 with the split at 358 the dock has 282, so the split becomes 756 - 440 - 116 =
    // 200.
    return { std::max (editorHeight, minHeight) - minDockRoom - dockChrome, true };
}

bool wantsRoom (int viewIndex, std::optional<sv::song::PartKind> kind, bool bigDrums, bool notesShown, bool bigNotes)
{
    if (viewIndex != 0)
        return false;
    if (kind == sv::song::PartKind::drums)
        return bigDrums;
    return notesShown && bigNotes;
}

juce::String statusLine (const StatusInputs& in)
{
    if (in.collectorText.isNotEmpty())
        return in.collectorText;
    if (in.recording)
        return "RECORDING";
    // Exactly 8000 ms old is too old, and the notice gets its turn.
    if (in.message.isNotEmpty() && elapsedMs (in.now, in.messageAt) < messageShowsMs)
        return in.message;
    if (in.notice.isNotEmpty() && elapsedMs (in.now, in.noticeAt) < noticeShowsMs)
        return in.notice;
    return {};
}
} // namespace sv::ui::dock
