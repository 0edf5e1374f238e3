#include "song/work/SongRename.h"

#include "base/JsonText.h"
#include "base/SafeFile.h"
#include "song/model/SongFolder.h"
#include "song/render/SongRender.h"
#include "song/work/SongJobWork.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#if JUCE_LINUX || JUCE_BSD
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#elif JUCE_MAC
#include <stdio.h>
#include <unistd.h>
#endif

namespace sv::song::inline work
{
namespace
{
    const juce::String couldNotRename = "couldn't rename it: is one of its files open in another app?";

    /** Rewrites paths from the old folder into the new one, and files renamed inside it to their new names. */
    struct PathMap
    {
        juce::File from, to;
        std::map<juce::String, juce::String> renamed; // full paths, in the new folder

        juce::String operator() (const juce::String& path) const
        {
            if (path.isEmpty() || !juce::File::isAbsolutePath (path))
                return path;
            auto mapped = path;
            const juce::File f (path);
            if (f == from)
                mapped = to.getFullPathName();
            else if (from != to && f.isAChildOf (from))
                mapped = to.getChildFile (f.getRelativePathFrom (from)).getFullPathName();
            if (auto r = renamed.find (mapped); r != renamed.end())
                return r->second;
            return mapped;
        }

        juce::File operator() (const juce::File& f) const { return f == juce::File() ? f : juce::File ((*this) (f.getFullPathName())); }

        void apply (Song& song) const
        {
            for (auto& [note, path] : song.drumSamples)
                path = (*this) (path);
            for (auto& part : song.parts)
            {
                part.samplePath = (*this) (part.samplePath);
                part.tune.source = (*this) (part.tune.source);
                for (auto& candidate : part.candidates)
                    candidate = (*this) (candidate);
                for (auto& [note, path] : part.kit)
                    path = (*this) (path);
                for (auto& hit : part.fxHits)
                    hit.path = (*this) (hit.path);
            }
        }

        void apply (std::vector<TrackInfo>& infos) const
        {
            for (auto& info : infos)
            {
                info.file = (*this) (info.file);
                info.samplePath = (*this) (info.samplePath);
            }
        }

        void apply (Rendered& rendered) const
        {
            for (auto& stem : rendered.stems)
                stem = (*this) (stem);
            rendered.midi = (*this) (rendered.midi);
            rendered.mix = (*this) (rendered.mix);
            rendered.plan = (*this) (rendered.plan);
            rendered.folder = (*this) (rendered.folder);
        }
    };

    /** Every path text that names the song's folder: the folder's own path, and whatever the
        take lists hold that reaches the same folder. Decided before the folder moves. */
    struct SongPaths
    {
        juce::File folder;
        std::set<juce::String> paths;

        bool refersToSong (const juce::String& path)
        {
            if (paths.count (path) != 0)
                return true;
            if (juce::File::isAbsolutePath (path) && file::isSameFolder (juce::File (path), folder))
            {
                paths.insert (path);
                return true;
            }
            return false;
        }
    };

    /** The take lists of the other takes, which have to follow the rename. */
    juce::Array<juce::File> otherTakes (const juce::Array<juce::File>& takes, SongPaths& song)
    {
        juce::Array<juce::File> others;
        for (auto& take : takes)
        {
            if (song.refersToSong (take.getFullPathName()))
                continue;
            others.add (take);
            juce::var parsed;
            if (readJsonFile (take.getChildFile (file::songFileName), parsed).wasOk())
                if (auto* list = parsed.getProperty ("takes", {}).getArray())
                    for (auto& entry : *list)
                        song.refersToSong (entry.toString());
        }
        return others;
    }

    void replaceTakes (juce::Array<juce::File>& takes, const SongPaths& song, const juce::File& to)
    {
        for (auto& take : takes)
            if (song.paths.count (take.getFullPathName()) != 0)
                take = to;
    }

    /** The other take's take list names the new folder, and the stems it borrowed from the song
        (a track from another take) are named where they now lie. */
    void rewriteOtherTake (const juce::File& take, const SongPaths& song, const PathMap& map)
    {
        const auto songFile = take.getChildFile (file::songFileName);
        juce::var parsed;
        if (readJsonFile (songFile, parsed).failed() || !parsed.isObject())
            return;
        bool changed = false;
        if (auto* list = parsed.getProperty ("takes", {}).getArray())
            for (auto& entry : *list)
                if (song.paths.count (entry.toString()) != 0)
                {
                    entry = map.to.getFullPathName();
                    changed = true;
                }
        if (auto* stems = parsed.getProperty ("stems", {}).getArray())
            for (auto& entry : *stems)
                if (const auto mapped = map (entry.toString()); entry.isString() && mapped != entry.toString())
                {
                    entry = mapped;
                    changed = true;
                }
        if (changed)
            writeJsonFile (songFile, parsed);
    }

    /** True when folder lies directly in songs, both taken as they really are on disk (links and
        ".." resolved), so no spelling of a path reaches outside. */
    bool isSongFolderIn (const juce::File& songs, const juce::File& folder)
    {
        std::error_code error;
        const auto real = std::filesystem::weakly_canonical (std::filesystem::path (folder.getFullPathName().toStdString()), error);
        if (error)
            return false;
        const auto realSongs = std::filesystem::weakly_canonical (std::filesystem::path (songs.getFullPathName().toStdString()), error);
        return !error && real.parent_path() == realSongs && std::filesystem::is_directory (real, error);
    }

    void recordRename (const juce::File& appFolder, const juce::File& from, const juce::File& to)
    {
        const auto file = appFolder.getChildFile (renamedSongsFileName);
        juce::var parsed;
        if (!file.existsAsFile() || readJsonFile (file, parsed).failed() || !parsed.isObject())
            parsed = juce::var (new juce::DynamicObject());
        parsed.getDynamicObject()->setProperty (from.getFullPathName().toLowerCase(), to.getFullPathName());
        writeJsonFile (file, parsed);
    }

    bool secondName (const juce::File& from, const juce::File& to)
    {
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
        return ::link (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
#else
        juce::ignoreUnused (from, to);
        return false;
#endif
    }

    /** The files directly in the folder whose names begin with the old title, under their new
        names too: each gets a second name (a hard link) and loses the old one only once the song
        file names the new, so a kill at any moment leaves every file the song file names. Where
        the disk has no links, a plain move. */
    struct TitledFiles
    {
        std::map<juce::String, juce::String> renamed; // old full path to new
        juce::Array<juce::File> oldNames;             // to remove once the song is saved

        void rename (const juce::File& folder, const juce::String& oldPrefix, const juce::String& newPrefix)
        {
            if (oldPrefix == newPrefix)
                return;
            for (auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
            {
                const auto name = f.getFileName();
                if (!name.startsWith (oldPrefix) || name == file::songFileName)
                    continue;
                const auto target = folder.getChildFile (newPrefix + name.substring (oldPrefix.length()));
                if (secondName (f, target))
                    oldNames.add (f);
                else if (target.exists() || !moveWithoutReplacing (f, target))
                    continue;
                renamed[f.getFullPathName()] = target.getFullPathName();
            }
        }

        void dropOldNames() const
        {
            for (auto& f : oldNames)
                f.deleteFile();
        }
    };
} // namespace

juce::String renamedTitle (const juce::String& requested)
{
    return requested.trim().replaceCharacters ("/\\:", "---").substring (0, longestTitle).trim();
}

bool moveWithoutReplacing (const juce::File& from, const juce::File& to)
{
    const auto source = from.getFullPathName(), target = to.getFullPathName();
    if (source.isEmpty() || target.isEmpty() || !from.exists())
        return false;
#if JUCE_LINUX || JUCE_BSD
    if (::renameat2 (AT_FDCWD, source.toRawUTF8(), AT_FDCWD, target.toRawUTF8(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A disk that can't refuse to replace: claim the name first, so nothing else can take it.
    if (from.isDirectory())
    {
        if (::mkdir (target.toRawUTF8(), 0700) != 0)
            return false;
        if (::rename (source.toRawUTF8(), target.toRawUTF8()) == 0)
            return true;
        ::rmdir (target.toRawUTF8());
        return false;
    }
    if (::link (source.toRawUTF8(), target.toRawUTF8()) != 0)
        return false;
    return ::unlink (source.toRawUTF8()) == 0;
#elif JUCE_MAC
    return ::renamex_np (source.toRawUTF8(), target.toRawUTF8(), RENAME_EXCL) == 0;
#elif JUCE_WINDOWS
    return ::MoveFileExW (source.toWideCharPointer(), target.toWideCharPointer(), 0) != 0;
#else
    if (to.exists())
        return false;
    std::error_code error;
    std::filesystem::rename (std::filesystem::path (source.toRawUTF8()), std::filesystem::path (target.toRawUTF8()), error);
    return !error;
#endif
}

juce::File followRenames (const juce::File& appFolder, const juce::File& folder)
{
    juce::var renames;
    const auto file = appFolder.getChildFile (renamedSongsFileName);
    if (!file.existsAsFile() || readJsonFile (file, renames).failed() || !renames.isObject())
        return folder;

    auto reached = folder;
    for (int hop = 0; hop < mostRenameHops && reached != juce::File(); ++hop)
    {
        if (reached.getChildFile (file::songFileName).existsAsFile())
            break;
        const auto next = renames.getProperty (reached.getFullPathName().toLowerCase(), {}).toString();
        if (next.isEmpty() || !juce::File::isAbsolutePath (next))
            break;
        reached = juce::File (next);
    }
    return reached;
}

void renameOpenSong (SongJobWork& work, SongJob& job, const juce::String& requested, const SongHelper& helper)
{
    // 1. What is open.
    bool open = false;
    juce::String title;
    juce::File folder;
    juce::Array<juce::File> takes;
    job.withLock (
        [&] (SongJob::EditArgs&, SongJob::Status& status)
        {
            open = status.songOpen;
            title = status.song.title;
            folder = job.songFolder();
            takes = status.takes;
        });
    const auto newName = work::renamedTitle (requested);
    if (!open || newName.isEmpty() || newName == title || folder == juce::File() || !folder.isDirectory())
        return;

    // 2. The new folder: a sibling named by the title, numbered when another folder holds the name.
    //    The name is one file-name component, so the folder can't leave its parent.
    const auto parent = folder.getParentDirectory();
    const auto legalOld = songFileName (title, "untitled");
    const auto legalNew = songFileName (newName, "untitled");
    auto target = parent.getChildFile (legalNew);
    for (int n = 2; target.exists() && !file::isSameFolder (target, folder); ++n)
        target = parent.getChildFile (legalNew + " " + juce::String (n));
    if (target.getParentDirectory() != parent)
        return;
    const bool moves = !file::isSameFolder (target, folder);
    if (!moves)
        target = folder;

    // Which take paths mean this song, asked while the folder is still where they point.
    SongPaths songPaths{ folder, {} };
    songPaths.refersToSong (folder.getFullPathName());
    const auto others = otherTakes (takes, songPaths);

    PathMap map{ folder, target, {} };

    // 3. The move. The song file is saved first, so its paths are relative to the folder whatever
    //    form it was in, and the moved folder opens as it is; then saved again in the new folder.
    //    Under the lock: nothing may save into the old folder meanwhile.
    if (moves)
    {
        bool moved = false;
        job.withLock (
            [&] (SongJob::EditArgs&, SongJob::Status& status)
            {
                if (!work.saveSession (job) || !work::moveWithoutReplacing (folder, target))
                {
                    status.message = couldNotRename;
                    return;
                }
                const auto infos = status.trackInfos;
                const auto rendered = status.rendered;
                const auto ableton = status.ableton;
                const auto takesBefore = status.takes;
                job.moveSongFolder (target, {}); // the undo list follows with the title, below
                map.apply (status.trackInfos);
                map.apply (status.rendered);
                status.ableton = map (status.ableton);
                replaceTakes (status.takes, songPaths, target);
                moved = work.saveSession (job);
                if (moved)
                    return;
                // Not saved where it now lies: put it back as it was, so it still opens.
                work::moveWithoutReplacing (target, folder);
                job.moveSongFolder (folder, {});
                status.trackInfos = infos;
                status.rendered = rendered;
                status.ableton = ableton;
                status.takes = takesBefore;
                status.message = couldNotRename;
            });
        if (!moved)
            return;
    }

    // 4. Files named by the old title follow the new one; only those that moved are remapped.
    TitledFiles titled;
    titled.rename (target, legalOld, legalNew);
    map.renamed = titled.renamed;

    // 5. The new title and paths, published and saved in one step.
    Song songCopy;
    Rendered renderedCopy;
    bool helperFileExists = false;
    job.withLock (
        [&] (SongJob::EditArgs&, SongJob::Status& status)
        {
            auto song = job.openSongCopy();
            song.title = newName;
            map.apply (song);
            auto infos = status.trackInfos;
            map.apply (infos);
            map.apply (status.rendered);
            status.ableton = map (status.ableton);
            helperFileExists = juce::File::isAbsolutePath (status.ableton) && juce::File (status.ableton).existsAsFile();
            replaceTakes (status.takes, songPaths, target);
            job.moveSongFolder (target,
                                [&] (SongJob::Snapshot& s)
                                {
                                    s.song.title = newName;
                                    map.apply (s.song);
                                    map.apply (s.trackInfos);
                                    if (s.rendered)
                                        map.apply (*s.rendered);
                                });
            status.oldFolderPath = folder.getFullPathName();
            status.newFolderPath = target.getFullPathName();
            recordRename (work.appFolder(), folder, target);
            status.message = "renamed to \"" + newName + "\"";
            songCopy = song;
            renderedCopy = status.rendered;
            // The old names go only once the song file naming the new ones is written: that write
            // comes after the lock, and a failed one keeps them.
            job.afterNextSave ([titled] { titled.dropOldNames(); });
            job.publish (std::move (song), std::move (infos));
        });

    // 6. The other takes list the song under its new folder. Only takes among the app's songs are
    //    rewritten: the list comes from a file, and must not make a rename write anywhere else.
    if (moves)
        for (auto& take : others)
            if (isSongFolderIn (work.appFolder().getChildFile ("Songs"), take))
                rewriteOtherTake (take, songPaths, map);

    // 7. The DAW helper files name the song by its title.
    if (helperFileExists && helper)
    {
        const auto device = helper (songCopy, renderedCopy);
        if (device.existsAsFile())
            job.withLock (
                [&] (SongJob::EditArgs&, SongJob::Status& status)
                {
                    status.ableton = device.getFullPathName();
                    job.saveSession();
                });
    }
}
} // namespace sv::song::work
