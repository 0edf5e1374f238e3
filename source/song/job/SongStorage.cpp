/*
 * Finds the stems and printed files that no song refers to any more, measures them and deletes
 * them. Planning works in two passes: it first collects the references of every song folder, then
 * tests each candidate file against them and against the files live jobs use. Paths are compared
 * through folded keys, both as written and as resolved on disk, so one file spelled in two ways
 * still matches. Cleaning makes a new plan and checks every file's location again just before
 * deleting it. The list of live jobs is shared between threads behind its own mutex.
 */
#include "song/job/SongStorage.h"

#include "base/JsonText.h"
#include "song/job/SongJob.h"
#include "song/model/SongPaths.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>

namespace sv::song::inline job::songStorage
{
namespace
{
    namespace fs = std::filesystem;

    // Passing the bytes as char8_t tells the path that they are UTF-8. With plain char, platforms
    // such as Windows would read them in the local code page and accented names would be wrong.
    fs::path pathOf (const juce::File& f)
    {
        return fs::path (reinterpret_cast<const char8_t*> (f.getFullPathName().toRawUTF8()));
    }

    juce::String textOf (const fs::path& p)
    {
        const auto u = p.u8string();
        return juce::String::fromUTF8 (reinterpret_cast<const char*> (u.c_str()), (int) u.size());
    }

    // symlink_status looks at the entry itself, where status would follow the link and describe
    // its target. An entry that cannot be read counts as no link.
    bool isLink (const fs::path& p)
    {
        std::error_code ec;
        return fs::is_symlink (fs::symlink_status (p, ec));
    }

    // A link to a regular file is not plain, since the entry itself is examined. Any error also
    // answers false, which keeps the file out of the walk and out of deletion.
    bool isPlainFile (const fs::path& p)
    {
        std::error_code ec;
        const auto s = fs::symlink_status (p, ec);
        return !ec && fs::is_regular_file (s);
    }

    bool isPlainFolder (const fs::path& p)
    {
        std::error_code ec;
        const auto s = fs::symlink_status (p, ec);
        return !ec && fs::is_directory (s);
    }

    // The weak form resolves the part of the path that exists and tidies the rest, so a reference
    // to a missing file still gets a key. If resolving fails, the path is only tidied as text.
    fs::path canonicalOf (const fs::path& p)
    {
        std::error_code ec;
        auto r = fs::weakly_canonical (p, ec);
        return ec ? p.lexically_normal() : r;
    }

    // A size that cannot be read counts as 0, so the totals may come out low but the walk goes on.
    juce::int64 sizeOf (const fs::path& p)
    {
        std::error_code ec;
        const auto n = fs::file_size (p, ec);
        return ec ? 0 : (juce::int64) n;
    }

    // Names in the order of their bytes, so walking order does not hang on the file system's.
    std::vector<fs::path> childrenOf (const fs::path& folder)
    {
        std::vector<fs::path> out;
        std::error_code ec;
        for (fs::directory_iterator it (folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
             it.increment (ec))
            out.push_back (it->path());
        std::sort (out.begin(), out.end());
        return out;
    }

    // The list is finished and sorted before fn sees the first file, so the visiting order is
    // stable. A walk that stops on an error still hands over what it had found.
    template <typename Fn> void forEachFileUnder (const fs::path& folder, Fn&& fn)
    {
        std::error_code ec;
        std::vector<fs::path> found;
        // Links below the top are never followed: a linked folder inside a song is not the song's.
        for (fs::recursive_directory_iterator it (folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
             it.increment (ec))
            if (isPlainFile (it->path()))
                found.push_back (it->path());
        std::sort (found.begin(), found.end());
        for (const auto& p : found)
            fn (p);
    }

    // The base letter of each precomposed letter from U+00C0 to U+017F, '.' where the letter has no
    // canonical decomposition (and so reads the same in every form).
    constexpr const char* latinBases = "AAAAAA.CEEEEIIII.NOOOOO..UUUUY.."
                                       "aaaaaa.ceeeeiiii.nooooo..uuuuy.y"
                                       "AaAaAaCcCcCcCcDd..EeEeEeEeEeGgGg"
                                       "GgGgHh..IiIiIiIiI...JjKk.LlLlLl."
                                       "...NnNnNn...OoOoOo..RrRrRrSsSsSs"
                                       "SsTtTt..UuUuUuUuUuUuWwYyYZzZzZz.";

    struct Keys
    {
        std::set<juce::String> paths; // folded paths every song folder's files resolve to
        juce::String unreadText;      // the folded text of reference files that do not parse
    };

    /** One song folder's own reference files, read once. */
    struct Folder
    {
        fs::path path; // as walked, under the given "Songs"
        bool cleanable = false;
        bool blocked = false; // a reference file exists but cannot be read as JSON
        juce::String rawKey;  // both files' text, folded
    };

    // Stores two keys per path, as written and with links resolved, so a later match succeeds
    // through either form. Relative text is skipped because juce::File needs an absolute path.
    void addPathKeys (std::set<juce::String>& keys, const juce::String& path)
    {
        if (path.isEmpty() || !juce::File::isAbsolutePath (path))
            return;
        keys.insert (foldKey (path));
        keys.insert (foldKey (textOf (canonicalOf (pathOf (juce::File (path))))));
    }

    // Descends through arrays and objects and passes on every string value; property names are not
    // passed on. No knowledge of the file's layout is needed, so a path counts as a reference
    // wherever it is stored.
    void forEachString (const juce::var& v, const std::function<void (const juce::String&)>& fn)
    {
        if (v.isString())
            fn (v.toString());
        else if (auto* a = v.getArray())
            for (const auto& item : *a)
                forEachString (item, fn);
        else if (auto* o = v.getDynamicObject())
            for (const auto& property : o->getProperties())
                forEachString (property.value, fn);
    }

    /** Reads one reference file: false when it exists and cannot be read or parsed. */
    bool readReferences (const fs::path& file, const juce::File& folder, bool songFile, Folder& into, Keys& keys)
    {
        std::error_code ec;
        // A missing file holds no references and is no obstacle, so it counts as read. The entry
        // itself is tested, so a dangling link does exist here and fails at the next check
        // instead.
        if (!fs::exists (fs::symlink_status (file, ec)))
            return true;
        const juce::File f (textOf (file));
        if (!f.existsAsFile())
            return false;
        juce::FileInputStream in (f);
        if (!in.openedOk())
            return false;
        const auto text = in.readEntireStreamAsString();
        // An empty file counts as read but adds nothing to rawKey. A folder with no other
        // reference text is then passed over in the second pass of plan.
        if (text.trim().isEmpty())
            return true;
        juce::var parsed;
        if (sv::parseJson (text, parsed).failed())
        {
            // Its paths cannot be read, yet a stem of another song named in it in full still stays.
            keys.unreadText << foldKey (text) << "\n";
            return false;
        }
        into.rawKey << foldKey (text) << "\n";
        // "song.json" as the session reader takes it: paths saved elsewhere found again here.
        const auto savedFolder = songFile ? file::savedFolderOf (parsed) : juce::File();
        // Every string is tried as a path, both as it stands and as resolved against this folder.
        // Strings that are no paths cost little: they are either skipped or add keys that match no
        // stem.
        forEachString (parsed,
                       [&] (const juce::String& s)
                       {
                           addPathKeys (keys.paths, s);
                           addPathKeys (keys.paths, file::resolvedPath (s, folder, savedFolder));
                       });
        return true;
    }

    bool matches (const std::set<juce::String>& keys, const fs::path& p)
    {
        return keys.count (foldKey (textOf (p))) > 0 || keys.count (foldKey (textOf (canonicalOf (p)))) > 0;
    }

    // Folder keys are lower-cased on top of folding, so a difference in case cannot hide a spared
    // folder. Where case does matter, the worst outcome is that one folder too many is spared.
    std::set<juce::String> folderKeys (const juce::Array<juce::File>& folders)
    {
        std::set<juce::String> out;
        for (const auto& f : folders)
            if (f != juce::File())
            {
                out.insert (foldKey (f.getFullPathName()).toLowerCase());
                out.insert (foldKey (textOf (canonicalOf (pathOf (f)))).toLowerCase());
            }
        return out;
    }

    // Must build its keys exactly as folderKeys does, lower case included, or spared folders would
    // no longer be recognised.
    bool isSpared (const std::set<juce::String>& spared, const fs::path& folder)
    {
        return spared.count (foldKey (textOf (folder)).toLowerCase()) > 0 ||
               spared.count (foldKey (textOf (canonicalOf (folder))).toLowerCase()) > 0;
    }

    /** The one test every deletion passes: the file's real path, reached without a single link from
        the real "Songs", lies in a visible song folder's "stems" (top level, ".wav") or "printed". */
    std::optional<fs::path> confined (const fs::path& file, const fs::path& songsReal)
    {
        std::error_code ec;
        // The strict form fails for a file that does not exist, so from here on the path is real
        // and free of "..".
        const auto real = fs::canonical (file, ec);
        if (ec || songsReal.empty())
            return std::nullopt;
        // Relative to "Songs", a stem reads as three parts, such as "My Song", "stems",
        // "kick.wav". A first part of ".." means the file lies outside, and a leading dot marks a
        // hidden folder.
        const auto rel = real.lexically_relative (songsReal);
        std::vector<fs::path> parts (rel.begin(), rel.end());
        if (parts.size() < 3 || parts[0] == ".." || parts[0] == "." || parts[0].u8string().starts_with (u8"."))
            return std::nullopt;
        // Exactly three parts keeps subfolders of "stems" out, while "printed" may be nested to
        // any depth and hold any file type. The ".wav" test is case-sensitive, so "KICK.WAV" is
        // refused.
        const bool stem = parts[1] == "stems" && parts.size() == 3 && parts[2].u8string().ends_with (u8".wav");
        const bool printed = parts[1] == "printed";
        if (!stem && !printed)
            return std::nullopt;
        // Rebuilds the path one part at a time from the real "Songs" and checks each folder on the
        // way, then the file. The caller gets this rebuilt path, so the path checked is the one
        // that is used.
        auto at = songsReal;
        for (size_t i = 0; i + 1 < parts.size(); ++i)
        {
            at /= parts[i];
            if (!isPlainFolder (at))
                return std::nullopt;
        }
        at /= parts.back();
        if (!isPlainFile (at))
            return std::nullopt;
        return at;
    }

    std::mutex& liveLock()
    {
        static std::mutex m;
        return m;
    }

    // Read or change this list only while holding liveLock. Being a local static, it is created on
    // first use, whatever the order in which other statics are set up.
    std::vector<const SongJob*>& liveJobs()
    {
        static std::vector<const SongJob*> jobs;
        return jobs;
    }

    void addLiveJobs (juce::Array<juce::File>& spared, juce::Array<juce::File>& inUse)
    {
        // The lock is held through the whole loop, so a job that calls leave waits until its
        // folder and files have been read. The calls into a job must therefore not join or leave
        // themselves, as the mutex is not recursive.
        const std::scoped_lock sl (liveLock());
        for (const auto* job : liveJobs())
        {
            spared.add (job->songFolder());
            inUse.addArray (job->filesInUse());
        }
    }
} // namespace

// Both forms of an accented letter end as the bare letter: U+00E9 is at index 41 of the table,
// which holds 'e', and a plain 'e' followed by U+0301 loses the accent. Names that differ only by
// such an accent share a key, which can only keep more files. The uncertain flag is set but never
// cleared, so the caller must start it at false.
juce::String foldKey (const juce::String& text, bool* uncertain)
{
    juce::String out;
    out.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c >= 0x300 && c < 0x370)
            continue; // a combining accent: the decomposed form's half of a composed letter
        if (c >= 0xc0 && c < 0x180 && latinBases[c - 0xc0] != '.')
            out += (juce::juce_wchar) latinBases[c - 0xc0];
        else
        {
            // The table ends at U+017F. Later characters are copied unchanged, so two forms of one
            // name could still differ, and plan does not offer such an unmatched stem for removal.
            if (c >= 0x180 && uncertain != nullptr)
                *uncertain = true;
            out += c;
        }
    }
    return out;
}

Plan plan (const juce::File& songsFolder, const juce::Array<juce::File>& sparedFolders, const juce::Array<juce::File>& inUseFiles)
{
    auto sparedList = sparedFolders;
    auto inUseList = inUseFiles;
    // Live jobs are added to copies of the caller's lists before any key is built, so their
    // folders and files get the same treatment as those passed in.
    addLiveJobs (sparedList, inUseList);
    const auto spared = folderKeys (sparedList);
    std::set<juce::String> inUse;
    for (const auto& f : inUseList)
        addPathKeys (inUse, f.getFullPathName());

    Plan result;
    const auto songs = pathOf (songsFolder);
    std::error_code ec;
    if (songsFolder == juce::File() || !fs::is_directory (songs, ec))
        return result;
    // If this fails the path is empty, which makes every folder uncleanable below. The songs are
    // still counted and measured.
    const auto songsReal = fs::canonical (songs, ec);

    // First every folder's references, since one take may play another's stems.
    Keys keys;
    std::vector<Folder> folders;
    for (const auto& p : childrenOf (songs))
    {
        // is_directory follows links, so a linked song folder is counted and its references are
        // read, though it is never cleanable.
        if (!fs::is_directory (p, ec))
            continue;
        ++result.songCount;
        forEachFileUnder (p, [&] (const fs::path& f) { result.totalBytes += sizeOf (f); });
        Folder folder;
        folder.path = p;
        const juce::File asFile (textOf (p));
        folder.blocked = !readReferences (p / "song.json", asFile, true, folder, keys);
        // The read stands before the || on purpose: with the operands swapped, a blocked
        // "song.json" would skip "plan.json" and lose the references in it.
        folder.blocked = !readReferences (p / "plan.json", asFile, false, folder, keys) || folder.blocked;
        // Folders that fail this test still had their references read above, so stems they play
        // from other songs stay protected.
        folder.cleanable = !songsReal.empty() && !isLink (p) && !p.filename().u8string().starts_with (u8".") && !isSpared (spared, p);
        folders.push_back (std::move (folder));
    }

    // Uses the same location test as the deletion, so the plan leaves out files that
    // removeConfined would refuse. It lists the path as walked, not the resolved one.
    const auto add = [&] (const fs::path& p)
    {
        if (confined (p, songsReal))
        {
            const auto bytes = sizeOf (p);
            result.removable.push_back ({ juce::File (textOf (p)), bytes });
            result.removableBytes += bytes;
        }
    };

    for (const auto& folder : folders)
    {
        // A blocked folder is left alone as a whole, since an unreadable reference file might name
        // any of its stems.
        if (!folder.cleanable || folder.blocked || folder.rawKey.isEmpty())
            continue;
        const auto stems = folder.path / "stems";
        if (!isPlainFolder (stems))
            continue;
        int named = 0;
        std::vector<fs::path> candidates;
        for (const auto& stem : childrenOf (stems))
        {
            const auto name = textOf (stem.filename());
            if (!name.endsWith (".wav") || fs::is_directory (stem, ec))
                continue;
            bool uncertain = false;
            const auto nameKey = foldKey (name, &uncertain);
            // A stem counts as referenced through its path, its full path in the folder's own
            // text, or just its name there. The name test is a plain substring search: "kick.wav"
            // is also found inside "hardkick.wav", which errs towards keeping.
            const bool referenced =
                matches (keys.paths, stem) || folder.rawKey.contains (foldKey (textOf (stem))) || folder.rawKey.contains (nameKey);
            if (referenced)
                ++named;
            else if (!uncertain && !matches (inUse, stem) && !keys.unreadText.contains (foldKey (textOf (stem))))
                candidates.push_back (stem);
        }
        // A folder whose references name none of its stems is one this program cannot read: it stays.
        if (named == 0)
            continue;
        for (const auto& stem : candidates)
            add (stem);
        // Reached only when at least one stem was named, so printed files go only from folders
        // whose references were understood. They are matched by path, without the name search used
        // for stems.
        const auto printed = folder.path / "printed";
        if (isPlainFolder (printed))
            forEachFileUnder (printed,
                              [&] (const fs::path& f)
                              {
                                  if (!matches (keys.paths, f) && !matches (inUse, f) && !keys.unreadText.contains (foldKey (textOf (f))))
                                      add (f);
                              });
    }
    return result;
}

// Resolves "Songs" and tests the file anew instead of relying on an earlier plan, as the disk may
// have changed since. A file that is already gone gives false.
bool removeConfined (const juce::File& file, const juce::File& songsFolder)
{
    std::error_code ec;
    const auto songsReal = fs::canonical (pathOf (songsFolder), ec);
    if (ec || file == juce::File())
        return false;
    const auto real = confined (pathOf (file), songsReal);
    return real && fs::remove (*real, ec) && !ec;
}

Cleaned clean (const juce::File& songsFolder, const juce::Array<juce::File>& spared, const juce::Array<juce::File>& inUse)
{
    Cleaned result;
    // The loop's range keeps the temporary plan alive until the end, since it is bound to a member
    // of it.
    for (const auto& r : plan (songsFolder, spared, inUse).removable)
    {
        // Read before the deletion, as the size cannot be asked for afterwards; it is added only
        // if the deletion succeeds.
        const auto bytes = r.file.getSize();
        if (removeConfined (r.file, songsFolder))
        {
            result.freedBytes += bytes;
            ++result.removed;
        }
        else
            result.kept.add (r.file.getFullPathName());
    }
    return result;
}

// Stores only the address, so the job must call leave before it is destroyed, or later plans would
// call into a dead object.
void join (const SongJob& job)
{
    const std::scoped_lock sl (liveLock());
    liveJobs().push_back (&job);
}

// Erases every entry for this job and does nothing if there is none. It waits for a plan that is
// reading the live jobs at that moment.
void leave (const SongJob& job)
{
    const std::scoped_lock sl (liveLock());
    auto& jobs = liveJobs();
    jobs.erase (std::remove (jobs.begin(), jobs.end(), &job), jobs.end());
}
} // namespace sv::song::job::songStorage
