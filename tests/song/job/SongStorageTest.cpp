/*
 * Checks which files a clean-up of the songs folder may delete, mainly by comparing the whole tree
 * before and after. songStorage::plan lists what is removable, clean deletes it, and
 * removeConfined is tried separately as the last check on a single path. Tests build a Tree with
 * put and link, write song or plan files that name some stems, and pass most results through
 * expectCleanedExactly, which hashes each file under the root. The songs folder and the folder
 * outside it share that root, so a deletion that follows a link out is noticed too. A final test
 * repeats the rules over random trees.
 */
#include "song/job/SongStorage.h"
#include "support/TempDir.h"

#include "song/job/SongJob.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

using namespace sv::song;
namespace fs = std::filesystem;

namespace
{
fs::path pathOf (const juce::File& f)
{
    // Passing the bytes as char8_t makes fs::path read them as UTF-8 whatever the locale, which
    // the accented names below need. The pointer into the temporary String is valid until the path
    // has copied it at the end of this statement.
    return fs::path (reinterpret_cast<const char8_t*> (f.getFullPathName().toRawUTF8()));
}

juce::String textOf (const fs::path& p)
{
    // Kept in a variable because the String is built from a pointer into it; the length goes along
    // as a count of bytes, not letters.
    const auto u = p.u8string();
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (u.c_str()), (int) u.size());
}

void put (const juce::File& f, const juce::String& text)
{
    f.getParentDirectory().createDirectory();
    // No UTF-16, no byte order mark and plain "\n" line ends, so the file holds just the text
    // given. ASSERT_TRUE leaves this helper alone and not the calling test, and it needs a
    // function that returns void.
    ASSERT_TRUE (f.replaceWithText (text, false, false, "\n"));
}

void link (const juce::File& target, const juce::File& at)
{
    at.getParentDirectory().createDirectory();
    std::error_code ec;
    // The target comes first and the new link second. With an error code, a failure is reported as
    // a failed check with its path instead of an exception.
    fs::create_symlink (pathOf (target), pathOf (at), ec);
    ASSERT_FALSE (ec) << at.getFullPathName();
}

/** FNV-1a over a file's bytes. */
juce::uint64 hashOf (const juce::File& f)
{
    juce::MemoryBlock bytes;
    f.loadFileAsData (bytes);
    juce::uint64 h = 14695981039346656037ull;
    // Unsigned arithmetic wraps at 64 bits, which this hash relies on.
    for (size_t i = 0; i < bytes.getSize(); ++i)
        h = (h ^ (juce::uint8) bytes[i]) * 1099511628211ull;
    return h;
}

/** Every regular file under root (links not followed) with the hash of its bytes. */
std::map<juce::String, juce::uint64> hashes (const juce::File& root)
{
    std::map<juce::String, juce::uint64> out;
    std::error_code ec;
    // symlink_status looks at the link itself, so links are left out of the map and a linked file
    // is counted once, at its real path. The iterator does not enter linked folders by default.
    for (fs::recursive_directory_iterator it (pathOf (root), ec), end; !ec && it != end; it.increment (ec))
        if (fs::is_regular_file (it->symlink_status()))
            out[textOf (it->path())] = hashOf (juce::File (textOf (it->path())));
    return out;
}

std::set<juce::String> pathsOf (const songStorage::Plan& plan)
{
    std::set<juce::String> out;
    // A set makes the comparison independent of the order in which the plan lists its files.
    for (const auto& r : plan.removable)
        out.insert (r.file.getFullPathName());
    return out;
}

/** Deletes only what was planned, and checks every other file kept its bytes. */
void expectCleanedExactly (const juce::File& root, const juce::File& songs, const juce::Array<juce::File>& spared,
                           const std::set<juce::String>& expected)
{
    // The order matters: hashes first, then the plan, then the clean-up, then hashes again. A plan
    // made after the clean-up would find the files already gone and could not be compared with
    // what was removed.
    const auto before = hashes (root);
    const auto planned = songStorage::plan (songs, spared, {});
    EXPECT_EQ (pathsOf (planned), expected);
    const auto cleaned = songStorage::clean (songs, spared, {});
    EXPECT_EQ (cleaned.removed, (int) expected.size());
    // clean makes its own plan from the same arguments, so the bytes it reports must agree with
    // the plan made just before.
    EXPECT_EQ (cleaned.freedBytes, planned.removableBytes);
    const auto after = hashes (root);
    for (const auto& [path, hash] : before)
    {
        if (expected.count (path) > 0)
            EXPECT_EQ (after.count (path), 0u) << "not deleted: " << path;
        else
            EXPECT_TRUE (after.count (path) > 0 && after.at (path) == hash) << "changed or gone: " << path;
    }
    // The loop above walks only paths that existed before, so a file created by the clean-up would
    // escape it; the totals catch that.
    EXPECT_EQ (after.size() + expected.size(), before.size());
    // A second pass finds nothing left: the clean-up was complete and its deletions made no other
    // file removable.
    EXPECT_TRUE (songStorage::plan (songs, spared, {}).removable.empty());
}

// The members are built in this order, each from the ones above it. "outside" lies next to "app"
// and not in it, but under the same root, so the hashes cover both.
struct Tree
{
    svtest::TempDir temp;
    juce::File root = temp.getFile();
    juce::File songs = root.getChildFile ("app/Songs");
    juce::File outside = root.getChildFile ("outside");
};
} // namespace

TEST (SongStorage, TheFixtureTreeLosesExactlyItsOldVersions)
{
    Tree t;
    const auto a = t.songs.getChildFile ("A");
    // The lead stem lies on disk decomposed (as macOS stores it) and is named composed, with quotes
    // escaped, in the song file: a substring test of the raw text finds neither.
    const auto leadOnDisk = juce::String::fromUTF8 ("lead \"take\" e\xcc\x81.wav");
    put (a.getChildFile ("stems/01 drums.wav"), "drums now");
    put (a.getChildFile ("stems/02 bass.wav"), "bass now");
    // No song file names this earlier version, so it is one of the three files that have to go.
    put (a.getChildFile ("stems/01 drums (edit 3).wav"), "drums before");
    // A's own song file does not name this stem; it stays because the song file of "A (take 2)"
    // gives its full path. References therefore have to be gathered from all songs before any
    // folder is judged.
    put (a.getChildFile ("stems/03 keys (edit 1).wav"), "keys B plays");
    put (a.getChildFile ("stems").getChildFile (leadOnDisk), "lead");
    // Nothing names this file either, but it lies below the top level of "stems", where nothing is
    // removed.
    put (a.getChildFile ("stems/old/04 pad.wav"), "a stem in a subfolder");
    put (a.getChildFile ("stems/notes.txt"), "not a stem");
    put (a.getChildFile ("printed/01 drums.wav"), "printed");
    // "printed" is treated differently from "stems": files in its subfolders go as well.
    put (a.getChildFile ("printed/fx/02 bass.wav"), "printed deeper");
    put (a.getChildFile ("mix.wav"), "mix");
    // Three spellings have to lead to files on disk: a plain relative path, one starting with
    // "./", and one with JSON escapes for quotes and an accented letter. Missing any of them would
    // delete a stem the song plays.
    put (a.getChildFile ("song.json"), juce::String::fromUTF8 ("{\"stems\": [\"stems/01 drums.wav\", \"./stems/02 bass.wav\", "
                                                               "\"stems/lead \\\"take\\\" \\u00e9.wav\"], \"mix\": \"mix.wav\"}"));
    put (a.getChildFile ("plan.json"), "{\"title\": \"A\"}");

    const auto b = t.songs.getChildFile ("A (take 2)");
    put (b.getChildFile ("stems/01 drums.wav"), "B drums");
    put (b.getChildFile ("song.json"),
         "{\"stems\": [\"stems/01 drums.wav\", \"" + a.getChildFile ("stems/03 keys (edit 1).wav").getFullPathName() + "\"]}");

    const auto c = t.songs.getChildFile ("C");
    put (c.getChildFile ("stems/01 drums.wav"), "C drums");
    put (c.getChildFile ("stems/01 drums (edit 1).wav"), "C old");
    put (c.getChildFile ("printed/01 drums.wav"), "C printed");
    // The JSON breaks off before its brackets close, so what C needs can't be known for certain.
    // All of C stays, even the old edit and the printed file.
    put (c.getChildFile ("song.json"), "{\"stems\": [\"stems/01 drums.wav\"");

    const auto d = t.songs.getChildFile ("D");
    put (t.outside.getChildFile ("keep me.wav"), "outside stem");
    put (t.outside.getChildFile ("printed elsewhere/x.wav"), "outside printed");
    put (d.getChildFile ("stems/01 drums.wav"), "D drums");
    // Nothing names this link, yet neither the link's target nor anything behind the linked
    // "printed" folder below may be deleted.
    link (t.outside.getChildFile ("keep me.wav"), d.getChildFile ("stems/02 linked.wav"));
    link (t.outside.getChildFile ("printed elsewhere"), d.getChildFile ("printed"));
    put (d.getChildFile ("song.json"), "{\"stems\": [\"stems/01 drums.wav\"]}");

    // A folder whose name starts with a dot is left alone, though its "02 old.wav" is named
    // nowhere.
    const auto writing = t.songs.getChildFile (".writing x");
    put (writing.getChildFile ("stems/01 drums.wav"), "half written");
    put (writing.getChildFile ("stems/02 old.wav"), "half written old");
    put (writing.getChildFile ("song.json"), "{\"stems\": [\"stems/01 drums.wav\"]}");

    // E would lose its edit 2, but it is passed as a spared folder below, which overrides the
    // missing reference.
    const auto e = t.songs.getChildFile ("E");
    put (e.getChildFile ("stems/01 drums.wav"), "E drums");
    put (e.getChildFile ("stems/01 drums (edit 2).wav"), "E unreferenced");
    put (e.getChildFile ("song.json"), "{\"stems\": [\"stems/01 drums.wav\"]}");

    // A song folder that is a link to one elsewhere: measured, never cleaned.
    const auto away = t.outside.getChildFile ("away song");
    put (away.getChildFile ("stems/01 drums.wav"), "away drums");
    put (away.getChildFile ("stems/02 old.wav"), "away old");
    put (away.getChildFile ("song.json"), "{\"stems\": [\"stems/01 drums.wav\"]}");
    link (away, t.songs.getChildFile ("F"));

    const auto measured = songStorage::plan (t.songs, { e }, {});
    // Seven are A, its take 2, C, D, the hidden folder, E and the linked F: folders that are never
    // cleaned still count in the measurement.
    EXPECT_EQ (measured.songCount, 7);
    EXPECT_GT (measured.totalBytes, measured.removableBytes);

    expectCleanedExactly (t.root, t.songs, { e },
                          { a.getChildFile ("stems/01 drums (edit 3).wav").getFullPathName(),
                            a.getChildFile ("printed/01 drums.wav").getFullPathName(),
                            a.getChildFile ("printed/fx/02 bass.wav").getFullPathName() });
}

TEST (SongStorage, FoldersWithoutReadableReferencesLoseNothing)
{
    struct Case
    {
        const char* name;
        const char* songJson; // nullptr: no file
        const char* planJson;
    };
    // In each case "02 old.wav" and the printed file look unused, but the references are missing,
    // unreadable or name no stem. The fourth case is the strict one: the song file is good and
    // names its stem, yet the broken plan beside it is enough to keep the whole folder.
    const Case cases[] = {
        { "no reference files", nullptr, nullptr },
        { "empty files", "", "  " },
        { "references name no stem", "{\"title\": \"x\"}", "{\"mix\": \"mix.wav\"}" },
        { "a broken plan beside a good song file", "{\"stems\": [\"stems/01 a.wav\"]}", "[1, 2" },
        { "a song file that is no JSON", "stems/01 a.wav", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Tree t;
        const auto song = t.songs.getChildFile ("S");
        put (song.getChildFile ("stems/01 a.wav"), "a");
        put (song.getChildFile ("stems/02 old.wav"), "old");
        put (song.getChildFile ("printed/01 a.wav"), "printed");
        // A null pointer writes no file at all, while an empty string writes an empty file; these
        // are separate cases above.
        if (c.songJson != nullptr)
            put (song.getChildFile ("song.json"), c.songJson);
        if (c.planJson != nullptr)
            put (song.getChildFile ("plan.json"), c.planJson);
        // The expected set is empty, so this fails on any deletion and on any changed byte.
        expectCleanedExactly (t.root, t.songs, {}, {});
    }
}

/** Song "S" with three stems, its song file naming only "01 a.wav". */
juce::File songNamingOneOf (Tree& t, const char* second)
{
    const auto song = t.songs.getChildFile ("S");
    put (song.getChildFile ("stems/01 a.wav"), "a");
    // The caller picks the name of the second stem, the one its test protects by other means. "03
    // old.wav" has no protection, so its removal shows that the folder is being cleaned at all.
    put (song.getChildFile ("stems").getChildFile (second), "unnamed");
    put (song.getChildFile ("stems/03 old.wav"), "old");
    put (song.getChildFile ("song.json"), "{\"stems\": [\"stems/01 a.wav\"]}");
    return song;
}

TEST (SongStorage, TheOpenSongAndFilesInUseStay)
{
    Tree t;
    const auto song = songNamingOneOf (t, "02 undo.wav");
    // This stem is named by no song file, as when just an undo step still needs it, so the list of
    // files in use is its sole protection.
    const juce::Array<juce::File> inUse{ song.getChildFile ("stems/02 undo.wav") };
    EXPECT_TRUE (songStorage::plan (t.songs, { song }, {}).removable.empty());
    // The spared folder matches however its case is written, as the panel compares.
    EXPECT_TRUE (songStorage::plan (t.songs, { t.songs.getChildFile ("s") }, {}).removable.empty());
    const auto plan = songStorage::plan (t.songs, {}, inUse);
    // A file in use protects itself and not its folder: "03 old.wav" can still go.
    EXPECT_EQ (pathsOf (plan), (std::set<juce::String>{ song.getChildFile ("stems/03 old.wav").getFullPathName() }));
}

TEST (SongStorage, ALiveSongJobsFilesAndFolderStayUntilItGoes)
{
    Tree t;
    const auto song = songNamingOneOf (t, "02 played.wav");
    const std::set<juce::String> both{ song.getChildFile ("stems/02 played.wav").getFullPathName(),
                                       song.getChildFile ("stems/03 old.wav").getFullPathName() };
    {
        SongJob job;
        job.withLock ([&] (EditArgs&, job::Status& s) { s.rendered.stems = { song.getChildFile ("stems/02 played.wav") }; });
        EXPECT_EQ (job.filesInUse().size(), 1);
        // Both lists are empty here, so the plan has to find the live job's files by itself,
        // without the caller passing them on.
        EXPECT_EQ (pathsOf (songStorage::plan (t.songs, {}, {})),
                   (std::set<juce::String>{ song.getChildFile ("stems/03 old.wav").getFullPathName() }));

        job.withLock (
            [] (EditArgs&, job::Status& s)
            {
                // All the reference fields are filled first, so that the checks after
                // clearReference can tell a full reset from a partial one.
                s.hasReference = true;
                s.referenceName = "ref";
                s.profileName = "ref";
                s.reference.valid = true;
            });
        job.clearReference();
        const auto status = job.getStatus();
        EXPECT_FALSE (status.hasReference);
        EXPECT_TRUE (status.referenceName.isEmpty() && status.profileName.isEmpty());
        EXPECT_FALSE (status.reference.valid);
    }
    // With the same disk and the same arguments as before, the played stem is now removable as
    // well; the difference is the end of the job.
    EXPECT_EQ (pathsOf (songStorage::plan (t.songs, {}, {})), both) << "a job that has gone keeps nothing";
}

TEST (SongStorage, TheDeleteFunctionRefusesEverythingOutsideStemsAndPrinted)
{
    Tree t;
    const auto song = t.songs.getChildFile ("S");
    put (t.outside.getChildFile ("x.wav"), "outside");
    put (song.getChildFile ("stems/a.wav"), "a");
    put (song.getChildFile ("stems/deep/b.wav"), "b");
    put (song.getChildFile ("stems/c.txt"), "c");
    put (song.getChildFile ("printed/d/e.wav"), "e");
    put (song.getChildFile ("mix.wav"), "mix");
    // The song file names no stem, so a plan would leave this folder alone. removeConfined still
    // deletes "a.wav" below: it judges a path by its place, while the references are the plan's
    // concern.
    put (song.getChildFile ("song.json"), "{}");
    put (t.songs.getChildFile (".writing y/stems/f.wav"), "f");
    // Links are tried at three depths: the file itself, a folder inside "printed", and a "stems"
    // folder that is a link as a whole. Each path looks as if it lay in the songs folder but ends
    // outside it.
    link (t.outside.getChildFile ("x.wav"), song.getChildFile ("stems/link.wav"));
    link (t.outside, song.getChildFile ("printed/out"));
    link (t.outside, t.songs.getChildFile ("L/stems"));
    // Written after the links, and reachable through each linked folder because they all point to
    // "outside".
    put (t.outside.getChildFile ("x2.wav"), "outside 2");
    link (t.outside, t.root.getChildFile ("app/elsewhere"));

    struct Case
    {
        juce::File file;
        bool deleted;
    };
    // The refused paths come first and the two allowed ones last. Depth is judged by folder:
    // "stems/deep/b.wav" is refused while "printed/d/e.wav" is accepted. The path with ".." steps
    // passes through both folders by name but comes out at the song's "mix.wav", and the empty
    // File stands for no path at all.
    const Case cases[] = {
        { t.outside.getChildFile ("x.wav"), false },
        { song.getChildFile ("stems/link.wav"), false },
        { song.getChildFile ("printed/out/x2.wav"), false },
        { t.songs.getChildFile ("L/stems/x2.wav"), false },
        { song.getChildFile ("stems/deep/b.wav"), false },
        { song.getChildFile ("stems/deep"), false },
        { song.getChildFile ("stems/c.txt"), false },
        { song.getChildFile ("mix.wav"), false },
        { song.getChildFile ("song.json"), false },
        { t.songs.getChildFile (".writing y/stems/f.wav"), false },
        { t.songs.getChildFile ("S/stems/../../S/printed/../mix.wav"), false },
        { t.root.getChildFile ("app/elsewhere/x2.wav"), false },
        { juce::File(), false },
        { song.getChildFile ("stems/a.wav"), true },
        { song.getChildFile ("printed/d/e.wav"), true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName());
        // Noted beforehand because the empty File does not exist to begin with; for it, the check
        // below expects it to be absent and not still there.
        const bool existed = c.file.exists();
        EXPECT_EQ (songStorage::removeConfined (c.file, t.songs), c.deleted);
        EXPECT_EQ (c.file.exists(), existed && !c.deleted);
    }
    // Refusing a link is not enough if its target was touched, so the real files are checked at
    // their own paths.
    EXPECT_TRUE (t.outside.getChildFile ("x.wav").existsAsFile());
    EXPECT_TRUE (t.outside.getChildFile ("x2.wav").existsAsFile());
}

TEST (SongStorage, FoldingReadsComposedAndDecomposedLettersAlike)
{
    bool uncertain = false;
    // The same text is given once with accented letters as single code points and once as plain
    // letters followed by combining marks. Both have to give one key, since a name on disk and the
    // same name in a song file may differ in just this way.
    EXPECT_EQ (songStorage::foldKey (juce::String::fromUTF8 ("Caf\xc3\xa9 \xc3\x85"), &uncertain),
               songStorage::foldKey (juce::String::fromUTF8 ("Cafe\xcc\x81 A\xcc\x8a"), &uncertain));
    EXPECT_FALSE (uncertain);
    // The accent is dropped but the case is kept, and letters that are no base letter plus mark
    // pass through unchanged. The flag argument can be left out.
    EXPECT_EQ (songStorage::foldKey (juce::String::fromUTF8 ("\xc5\xbd\xc5\x93\xc3\x9f")), juce::String::fromUTF8 ("Z\xc5\x93\xc3\x9f"));
    // A syllable the folding can't vouch for sets the flag, so a caller can tell an unreliable key
    // from a good one.
    songStorage::foldKey (juce::String::fromUTF8 ("\xea\xb0\x80"), &uncertain); // a Hangul syllable
    EXPECT_TRUE (uncertain);
}

// Seeded random trees: whatever the tree, a file goes only from a visible, unlinked, unspared song
// folder's "stems" (top level) or "printed", never a stem some song names, and nothing outside
// the songs changes.
TEST (SongStorage, RandomTreesKeepTheThreeRules)
{
    // The fixed seed gives the same trees on each run, so a failing round can be repeated.
    juce::Random random (90125);
    int removedInAll = 0;
    for (int round = 0; round < 300; ++round)
    {
        SCOPED_TRACE (round);
        Tree t;
        put (t.outside.getChildFile ("o.wav"), "outside");
        // Holds full paths, whatever form the song file uses, so they compare directly with the
        // keys of the hash maps.
        std::set<juce::String> named;
        juce::Array<juce::File> spared;
        const int folderCount = 1 + random.nextInt (4);
        std::vector<juce::File> allStems;
        for (int f = 0; f < folderCount; ++f)
        {
            const bool hidden = random.nextInt (6) == 0;
            const auto folder = t.songs.getChildFile ((hidden ? ".writing " : "song ") + juce::String (f));
            const int stemCount = random.nextInt (5);
            for (int s = 0; s < stemCount; ++s)
            {
                // The ending varies in case as well. The check on deleted stems further down minds
                // case, so a removed ".WAV" file would fail the test.
                const auto stem = folder.getChildFile ("stems/" + juce::String (s) + (random.nextBool() ? " take.wav" : " take.WAV"));
                put (stem, juce::String (round * 100 + s));
                allStems.push_back (stem);
            }
            if (random.nextInt (4) == 0)
                link (t.outside.getChildFile ("o.wav"), folder.getChildFile ("stems/linked.wav"));
            if (random.nextBool())
                put (folder.getChildFile ("printed/p" + juce::String (f) + ".wav"), "printed");
            if (random.nextInt (5) == 0)
                spared.add (folder);
            // A folder that drew no stems, link or printed file would not exist yet, and the
            // second loop tells hidden from visible folders by looking on disk.
            folder.createDirectory();
        }
        // References: each song file names a few stems, of its own (relative) or others' (absolute).
        for (int f = 0; f < folderCount; ++f)
        {
            // Whether folder f was hidden is not remembered from the first loop, so the visible
            // name is tried first and the hidden one after it.
            auto folder = t.songs.getChildFile ("song " + juce::String (f));
            if (!folder.isDirectory())
                folder = t.songs.getChildFile (".writing " + juce::String (f));
            juce::StringArray refs, paths;
            for (const auto& stem : allStems)
                if (random.nextInt (3) == 0)
                {
                    paths.add (stem.getFullPathName());
                    // A stem of the folder's own is written relative and one from another song in
                    // full, so both ways of naming occur in the same file.
                    refs.add (stem.isAChildOf (folder) ? stem.getRelativePathFrom (folder) : stem.getFullPathName());
                }
            const int form = random.nextInt (5);
            // Skipped before the paths are added to named: these references are never written, so
            // they protect nothing.
            if (form == 0)
                continue; // no reference file
            // The names in a file about to be broken are added too, so the test demands that those
            // stems survive as well, even in other songs.
            for (const auto& path : paths)
                named.insert (path);
            // The text is a bare array of paths without a "stems" key, so references have to be
            // found wherever they stand in the JSON.
            auto text = juce::JSON::toString (juce::var (refs));
            // Cuts off the closing bracket, which leaves text that looks whole but can't be
            // parsed.
            if (form == 1)
                text = text.dropLastCharacters (1); // broken
            put (folder.getChildFile (random.nextBool() ? "song.json" : "plan.json"), text);
        }
        const auto before = hashes (t.root);
        const auto cleaned = songStorage::clean (t.songs, spared, {});
        const auto after = hashes (t.root);
        for (const auto& [path, hash] : before)
        {
            const juce::File file (path);
            if (after.count (path) > 0)
            {
                EXPECT_EQ (after.at (path), hash) << path;
                continue;
            }
            // From here on the file is known to be gone, and each check stands for one rule it
            // could have broken.
            EXPECT_EQ (named.count (path), 0u) << "a named stem went: " << path;
            EXPECT_TRUE (file.isAChildOf (t.songs)) << path;
            EXPECT_FALSE (file.getFullPathName().contains ("/.writing ")) << path;
            for (const auto& folder : spared)
                EXPECT_FALSE (file.isAChildOf (folder)) << path;
            const auto parent = file.getParentDirectory();
            const bool inStems = parent.getFileName() == "stems" && path.endsWith (".wav");
            const bool inPrinted = file.getFullPathName().contains ("/printed/");
            EXPECT_TRUE (inStems || inPrinted) << path;
        }
        // The reported number must match the files that really vanished, which also rules out new
        // ones making up for lost ones.
        EXPECT_EQ ((size_t) cleaned.removed, before.size() - after.size());
        EXPECT_TRUE (t.outside.getChildFile ("o.wav").existsAsFile());
        removedInAll += cleaned.removed;
    }
    // Without this the test would pass just as well if clean never deleted anything.
    EXPECT_GT (removedInAll, 100) << "the trees must give the clean-up something to do";
}
