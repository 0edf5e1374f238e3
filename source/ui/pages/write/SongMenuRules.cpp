/*
 * Turns clicks, song folders and menu choices on the write page into plain values that the panel
 * acts on. The recent list flows one way: the folders are read, sorted and cut, turned into a menu
 * model with the current state, then into a popup. The id that comes back is decoded against the
 * length of the same list, so list and result must belong together. The click tests share one
 * rectangle for the reference card, so its clickable part and its remove box stay in step. Nothing
 * is kept between calls.
 */
#include "ui/pages/write/SongMenuRules.h"

#include <algorithm>

namespace sv::ui::write
{
juce::Rectangle<int> referenceArea (juce::Rectangle<int> left)
{
    // A card 290 high keeps its top 194 px, which ends the area above a prompt row placed at y
    // 220. At 96 or less an empty rectangle comes back, and that contains no point.
    if (left.getHeight() <= 96)
        return {};
    return left.withHeight (left.getHeight() - 96);
}

PanelHit hitAt (const PanelTargets& targets, juce::Point<float> at)
{
    if (targets.scan.contains (at))
        return PanelHit::scan;
    if (targets.sources.contains (at))
        return PanelHit::sources;
    if (targets.songs.contains (at))
        return PanelHit::songs;
    if (targets.addFolder.contains (at))
        return PanelHit::addFolder;
    if (referenceArea (targets.left).contains (at.toInt()))
        return PanelHit::reference;
    return PanelHit::none;
}

bool onRemoveBox (juce::Rectangle<int> area, juce::Point<int> at)
{
    // Tests just two sides: the caller has already found the click inside the area. With a right
    // edge at 636 and a top at 0, x from 587 and y up to 47 count.
    return at.x > area.getRight() - 50 && at.y < area.getY() + 48;
}

std::vector<RecentSong> readRecentSongs (const juce::File& songsFolder)
{
    std::vector<RecentSong> songs;
    if (!songsFolder.isDirectory())
        return songs;
    // The false keeps the walk to direct children, so a song.json deeper down is not found.
    for (const auto& entry : juce::RangedDirectoryIterator (songsFolder, false, "*", juce::File::findDirectories))
    {
        const auto songFile = entry.getFile().getChildFile ("song.json");
        if (songFile.existsAsFile())
            songs.push_back ({ entry.getFile(), songFile.getLastModificationTime().toMilliseconds() });
    }
    return newestRecent (std::move (songs));
}

std::vector<RecentSong> newestRecent (std::vector<RecentSong> songs)
{
    // The sort comes before the cut, or newer songs could be dropped. Being stable, it leaves
    // folders with equal times in the order they came.
    std::stable_sort (songs.begin(), songs.end(), [] (const auto& a, const auto& b) { return a.modified > b.modified; });
    if (songs.size() > (size_t) maxRecentSongs)
        songs.resize ((size_t) maxRecentSongs);
    return songs;
}

juce::String dayLabel (juce::int64 modified, juce::int64 now)
{
    // Counts whole spans of 24 hours, not calendar days. A song saved at 23:00 and seen at 01:00
    // gives 0 days, and the differing day of the month then makes it "yesterday"; 30 hours gives
    // 1.
    const auto days = (juce::int64) ((double) (now - modified) * 0.001 / 86400.0);
    const juce::Time then (modified);
    if (days <= 0)
        return then.getDayOfMonth() == juce::Time (now).getDayOfMonth() ? "today" : "yesterday";
    if (days == 1)
        return "yesterday";
    return then.formatted ("%b %e").trim();
}

juce::String recentItemText (const RecentSong& song, juce::int64 now)
{
    return song.folder.getFileName() + juce::String::fromUTF8 ("   \xc2\xb7   ") + dayLabel (song.modified, now);
}

SongMenuModel songMenuModel (const std::vector<RecentSong>& recent, const SongMenuState& state, juce::int64 now)
{
    SongMenuModel model;
    for (size_t i = 0; i < recent.size(); ++i)
    {
        // Without an open song no folder is compared, so a path left in the state can't tick an
        // item. The compare ignores case.
        const bool open = state.songOpen && recent[i].folder.getFullPathName().equalsIgnoreCase (state.openFolder.getFullPathName());
        model.recent.push_back ({ firstRecentId + (int) i, recentItemText (recent[i], now), !open && !state.busy, open });
    }
    model.recentEnabled = !recent.empty();
    // Id 0 matches no command and lies below the recent ids, so it decodes to nothing.
    if (recent.empty())
        model.recent.push_back ({ 0, "No songs yet", false, false });
    model.open = { openSongId, "Open Song...", !state.busy, false };
    model.rename = { renameId, state.songOpen ? "Rename \"" + state.title + "\"..." : juce::String ("Rename Song..."),
                     state.songOpen && !state.busy, false };
    model.storage = { storageId, "Storage & cleanup...", true, false };
    model.voice = { voicePageId, state.appleSilicon ? "Voice page (experimental)" : "Voice page (experimental, Apple Silicon Macs only)",
                    true, state.voiceLab };
    return model;
}

juce::PopupMenu songMenu (const SongMenuModel& model)
{
    const auto add = [] (juce::PopupMenu& menu, const MenuEntry& e) { menu.addItem (e.id, e.text, e.enabled, e.ticked); };
    juce::PopupMenu recent;
    for (const auto& e : model.recent)
        add (recent, e);
    juce::PopupMenu menu;
    menu.addSectionHeader ("SONGS");
    menu.addSubMenu ("Open Recent Song", recent, model.recentEnabled);
    add (menu, model.open);
    add (menu, model.rename);
    menu.addSeparator();
    add (menu, model.storage);
    menu.addSeparator();
    add (menu, model.voice);
    return menu;
}

SongMenuResult songMenuResult (int id, int recentCount)
{
    switch (id)
    {
        case storageId:
            return { SongMenuResult::storage };
        case openSongId:
            return { SongMenuResult::chooseSong };
        case renameId:
            return { SongMenuResult::rename };
        case voicePageId:
            return { SongMenuResult::voicePage };
        default:
            break;
    }
    // With 5 recent songs, id 103 gives index 3 and id 105 is refused, so an index returned here
    // always fits the list.
    if (id >= firstRecentId && id - firstRecentId < recentCount)
        return { SongMenuResult::openRecent, id - firstRecentId };
    return {};
}

juce::File pickedSongFolder (const juce::File& picked)
{
    // An empty file is what a cancelled chooser hands over.
    if (picked == juce::File())
        return {};
    const auto folder = picked.existsAsFile() ? picked.getParentDirectory() : picked;
    return folder.isDirectory() && folder.getChildFile ("song.json").existsAsFile() ? folder : juce::File();
}

std::optional<juce::String> sampleFolderLine (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    if (path.isEmpty() || path.containsAnyOf ("\r\n"))
        return std::nullopt;
    return path + "\r\n";
}

juce::String renameMessage (const juce::String& title)
{
    return "A new name for \"" + title + "\". Its folder and files get the new name too.";
}
} // namespace sv::ui::write
