/*
 * Gives each song write a folder named after its process, moves it to the song's title when the
 * write is done, and clears up after processes that no longer run. Making, recognising and
 * sweeping these folders share one prefix, and the sweep reads the process number that follows it.
 * Nothing is kept in memory between calls: the folder names carry the state.
 */
#include "song/work/SongStaging.h"

#include "base/Processes.h"
#include "base/SafeFile.h"
#include "song/work/SongRename.h"

namespace sv::song::inline work::staging
{
namespace
{
    const juce::String prefix = ".writing ";
} // namespace

juce::File newStagingFolder (const juce::File& songs)
{
    return songs.getChildFile (prefix + juce::String (thisProcess()) + " " + juce::Uuid().toString());
}

bool canWriteSongs (const juce::File& songs)
{
    const auto probe = newStagingFolder (songs);
    const bool made = probe.createDirectory().wasOk() && probe.isDirectory();
    probe.deleteRecursively();
    return made;
}

bool isStagingName (const juce::String& name)
{
    return name.startsWith (prefix);
}

int removeLeftStaging (const juce::File& songs)
{
    if (!songs.isDirectory())
        return 0;
    int removed = 0;
    for (auto& f : songs.findChildFiles (juce::File::findDirectories, false, prefix + "*"))
    {
        // From ".writing 4120 6f1c" the prefix's 9 characters go, then everything from the next
        // space on, which leaves 4120.
        const int pid = f.getFileName().substring (prefix.length()).upToFirstOccurrenceOf (" ", false, false).getIntValue();
        if (!processRuns (pid) && f.deleteRecursively())
            ++removed;
    }
    return removed;
}

bool placeStaged (const juce::File& staging, juce::File& folder)
{
    const auto songs = folder.getParentDirectory();
    const auto name = folder.getFileName();
    auto target = folder;
    // For a title "Rain" this tries "Rain", "Rain 2", "Rain 3" and so on; folder is set only once
    // a move has succeeded.
    for (int n = 2; n < 10000; ++n)
    {
        if (moveWithoutReplacing (staging, target))
        {
            folder = target;
            return true;
        }
        if (!target.exists())
            return false; // not taken: the move itself failed
        target = songs.getChildFile (name + " " + juce::String (n));
    }
    return false;
}

int removeTemporaries (const juce::File& songFolder)
{
    int removed = 0;
    for (auto& folder : { songFolder, songFolder.getChildFile ("stems") })
        if (folder.isDirectory())
            for (auto& f : folder.findChildFiles (juce::File::findFiles, false, ".*_temp*"))
                if (!isLiveTemporary (f) && f.deleteFile()) // another process's write in progress stays
                    ++removed;
    return removed;
}
} // namespace sv::song::work::staging
