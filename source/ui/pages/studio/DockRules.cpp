#include "ui/pages/studio/DockRules.h"

#include <algorithm>

namespace sv::ui::dock
{
Split splitForTrackEditor (int editorHeight, Split current)
{
    const int room = editorHeight - current.studioSplit - dockChrome;
    if (room >= minDockRoom)
        return current;
    return { std::max (editorHeight, minHeight) - minDockRoom - dockChrome, true };
}

juce::String statusLine (const StatusInputs& in)
{
    if (in.collectorText.isNotEmpty())
        return in.collectorText;
    if (in.recording)
        return "RECORDING";
    if (in.message.isNotEmpty() && elapsedMs (in.now, in.messageAt) < messageShowsMs)
        return in.message;
    if (in.notice.isNotEmpty() && elapsedMs (in.now, in.noticeAt) < noticeShowsMs)
        return in.notice;
    return {};
}
} // namespace sv::ui::dock
