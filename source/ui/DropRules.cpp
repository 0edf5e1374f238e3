/*
 * Decides from plain values what files dragged onto the editor may do, and leaves the acting to
 * the caller. The path checks come in two strengths: anyAudioPath reads only the names, while
 * firstDroppable also asks the disk through isDroppableFile. findLane turns a point into a track
 * and a bar, and dropActionFor picks the action from the page and whether a lane takes the file.
 */
#include "ui/DropRules.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace sv::ui::drops
{
bool hasAudioExtension (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) && juce::File (path).hasFileExtension (audioExtensions);
}

bool anyAudioPath (const juce::StringArray& paths)
{
    return std::any_of (paths.begin(), paths.end(), [] (const juce::String& p) { return hasAudioExtension (p); });
}

bool isDroppableFile (const juce::String& path)
{
    if (!hasAudioExtension (path))
        return false;
    // With an error_code the call reports a missing or unreadable path through its result instead
    // of throwing.
    std::error_code error;
    // Follows a link to what it names: a link to a FIFO is refused like the FIFO itself.
    return std::filesystem::is_regular_file (std::filesystem::path (path.toStdString()), error) && !error;
}

std::optional<juce::File> firstDroppable (const juce::StringArray& paths)
{
    for (const auto& path : paths)
        if (isDroppableFile (path))
            return juce::File (path);
    return std::nullopt;
}

std::optional<LaneTarget> findLane (const LaneQuery& q)
{
    const bool inside = q.x >= 0 && q.x < q.viewWidth && q.y >= 0 && q.y < q.viewHeight;
    if (!inside || !q.songOpen || q.y < rulerHeight || q.x < laneHeadersWidth || q.x > q.viewWidth - laneRightMargin)
        return std::nullopt;

    LaneTarget target;
    for (int i = 0; i < q.trackCount; ++i)
    {
        // A track that rowOfTrack doesn't list is put on row rowCount, just below the displayed
        // rows.
        const int row = i < (int) q.rowOfTrack.size() ? q.rowOfTrack[(size_t) i] : q.rowCount;
        if (row < 0)
            continue; // folded away
        // With firstRow 1 and laneHeight 42, row 2 has its top at 42 + 30 = 72 and takes y from 72
        // to 111. The last two pixels belong to no lane, so a drop there keeps track -1.
        const int top = (row - q.firstRow) * q.laneHeight + rulerHeight;
        if (q.y >= top && q.y < top + q.laneHeight - 2)
        {
            target.track = q.isAudioTrack != nullptr && q.isAudioTrack (i) ? i : -1;
            break;
        }
    }
    const double bar = q.barAtX != nullptr ? q.barAtX ((float) q.x) : 0.0;
    // A non-finite bar is caught before the cast, which is undefined for it. 7.9 gives bar 7 and
    // -0.4 gives 0.
    target.bar = std::isfinite (bar) ? (int) std::max (std::floor (bar), 0.0) : 0;
    return target;
}

std::vector<MenuItem> dropMenuItems (bool songOpen)
{
    // The first three stay in the list without an open song, only disabled.
    return {
        { chopHook, "Make a catchy chop hook for my song (a new track)", songOpen },
        { tuneNatural, "Auto-tune it to my song: natural (a new track)", songOpen },
        { tuneHard, "Auto-tune it to my song: hard (a new track)", songOpen },
        { chopOnKeys, "Chop it: one syllable on each key (for vocals)", true },
        { oneShot, "Play it across the keyboard (a one-shot)", true },
        { grainsSound, "Make it the instrument's sound (grains)", true },
    };
}

juce::String dropMenuTitle (const juce::File& file)
{
    return file.getFileNameWithoutExtension();
}

juce::String chopsNote (int chops)
{
    return juce::String (chops) + " chops on the keys from C3 up: play them in Play mode";
}

DropAction dropActionFor (Page page, bool placedOnLane)
{
    switch (page)
    {
        case Page::studio:
            return placedOnLane ? DropAction::place : DropAction::reference;
        case Page::write:
            return DropAction::reference;
        case Page::sound:
        case Page::vocals:
        case Page::grains:
            return DropAction::menu;
    }
    return DropAction::none;
}

juce::String overlayText (Page page)
{
    return page == Page::sound ? "Drop to play this sound" : "Drop a song to learn its feel";
}
} // namespace sv::ui::drops
