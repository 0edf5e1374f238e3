/*
 * Checks the sample index from building to saving: choosing entries by tempo or kind, replacing
 * single entries, the JSON file, and the folder scan that fills it. A Library holds indexed files
 * in entries and files still to be listened to in unheard, and one file can be in both. The scan
 * fills the two lists from file names and earlier heard records. Listening then takes files off
 * the queue, corrects entries and writes new records. Tests that touch the disk work inside a
 * temporary folder of their own.
 */
#include "song/library/Library.h"
#include "song/library/LibraryScan.h"

#include <gtest/gtest.h>

using namespace sv::song;

namespace
{
LibraryEntry loopEntry (const juce::String& path, LoopKind role, double bpm)
{
    LibraryEntry e;
    e.path = path;
    e.kind = SampleKind::loop;
    e.loopKind = role;
    e.bpm = bpm;
    return e;
}

LibraryEntry shot (const juce::String& path, SampleKind kind)
{
    LibraryEntry e;
    e.path = path;
    e.kind = kind;
    return e;
}

// createTempFile only picks an unused name, so the constructor has to make the folder. The
// destructor removes it even when a failed ASSERT leaves the test early. Don't copy one: the first
// copy destroyed would delete the folder under the other.
struct TempDir
{
    juce::File dir = juce::File::createTempFile ("libtest");
    TempDir() { dir.createDirectory(); }
    ~TempDir() { dir.deleteRecursively(); }
};
} // namespace

TEST (LibraryIndex, LoopsOfKindFitTempoAtNormalDoubleOrHalfSpeed)
{
    Library lib;
    // Around 90, the tempos 82 to 98 fit while 80 and 100 are too far off. 180 and 45 fit as
    // double and half speed, 130 fits neither, and 0 never matches.
    for (double bpm : { 90.0, 85.0, 95.0, 180.0, 45.0, 80.0, 130.0, 0.0, 82.0, 98.0, 100.0 })
        lib.entries.push_back (loopEntry ("/l/d" + juce::String (bpm) + ".wav", LoopKind::drums, bpm));
    lib.entries.push_back (loopEntry ("/l/bass.wav", LoopKind::bass, 90));
    lib.entries.push_back (shot ("/l/kick.wav", SampleKind::kick));

    juce::StringArray found;
    for (auto* e : lib.loopsOfKind (LoopKind::drums, 90))
        found.add (e->path);
    // Matches come back in the order of the entries, not by closeness: 180 and 45 stand before 82.
    EXPECT_EQ (found.joinIntoString (" "), "/l/d90.wav /l/d85.wav /l/d95.wav /l/d180.wav /l/d45.wav /l/d82.wav /l/d98.wav");
    // A tempo of 0 asks for nothing, even though one drum loop has a bpm of 0 itself.
    EXPECT_TRUE (lib.loopsOfKind (LoopKind::drums, 0).empty());
}

TEST (LibraryIndex, FxOfKindAddsRisingFxLoopsForRisers)
{
    Library lib;
    lib.entries.push_back (shot ("/l/Riser 1.wav", SampleKind::riser));
    lib.entries.push_back (loopEntry ("/l/Uplifter Loop.wav", LoopKind::fx, 120));
    lib.entries.push_back (loopEntry ("/l/Rising Sweep Loop.wav", LoopKind::fx, 120));
    // An fx loop without a rising word in its name stays out, and so does the keys loop below,
    // whose name has the word but whose role is wrong.
    lib.entries.push_back (loopEntry ("/l/Noise Loop.wav", LoopKind::fx, 120));
    lib.entries.push_back (loopEntry ("/l/Riser Keys Loop.wav", LoopKind::keys, 120));
    lib.entries.push_back (shot ("/l/Impact.wav", SampleKind::impact));

    juce::StringArray found;
    for (auto* e : lib.fxOfKind (SampleKind::riser))
        found.add (juce::File (e->path).getFileName());
    EXPECT_EQ (found.joinIntoString ("|"), "Riser 1.wav|Uplifter Loop.wav|Rising Sweep Loop.wav");
    // Loops are added for risers only: three fx loops are present, yet an impact search finds just
    // the one shot.
    ASSERT_EQ (lib.fxOfKind (SampleKind::impact).size(), 1u);
    EXPECT_TRUE (lib.fxOfKind (SampleKind::crash).empty());
}

TEST (LibraryIndex, ReplaceOverwritesAppendsAndRemovesTheFirstExactPath)
{
    Library lib;
    // The path /b.wav is there twice, to show that only the first match is touched.
    lib.entries = { shot ("/a.wav", SampleKind::kick), shot ("/b.wav", SampleKind::snare), shot ("/c.wav", SampleKind::hat),
                    shot ("/b.wav", SampleKind::clap) };

    auto changed = loopEntry ("/b.wav", LoopKind::keys, 100);
    changed.pack = "P";
    changed.key = 3;
    changed.minor = true;
    changed.styles = 5;
    lib.replace ("/b.wav", &changed);
    EXPECT_EQ (lib.entries[1], changed);
    EXPECT_EQ (lib.entries[3].kind, SampleKind::clap);

    lib.replace ("/B.wav", &changed); // exact, case-sensitive: a new entry
    ASSERT_EQ (lib.entries.size(), 5u);
    // The appended entry keeps its own path, not the one that was searched for.
    EXPECT_EQ (lib.entries[4].path, "/b.wav");

    // A null entry means remove. The later entries move down one place in order, so /b.wav goes
    // from index 1 to 0.
    lib.replace ("/a.wav", nullptr);
    ASSERT_EQ (lib.entries.size(), 4u);
    EXPECT_EQ (lib.entries[0].path, "/b.wav");
    EXPECT_EQ (lib.entries[1].path, "/c.wav");
    lib.replace ("/missing.wav", nullptr);
    EXPECT_EQ (lib.entries.size(), 4u);
}

TEST (LibraryIndex, SavesOneLineAndLoadsWithLabelsDerivedAgain)
{
    TempDir tmp;
    Library lib;
    // The labels have to agree with the words in the path, since loading derives them again and
    // the whole entry is compared afterwards.
    auto e = loopEntry ("/s/Trap Pack/Bass Loop 140 Fm.wav", LoopKind::bass, 140);
    e.pack = "Trap Pack";
    e.key = 5;
    e.minor = true;
    e.styles = 4;
    lib.entries.push_back (e);
    // Stored labels that the words contradict are derived again on loading.
    auto stale = shot ("/s/Kicks/Kick 1.wav", SampleKind::snare);
    stale.styles = 32;
    lib.entries.push_back (stale);
    lib.unheard.emplace_back ("/s/x.wav", "/s");

    // The folder "sub" does not exist yet, so saving has to create it.
    auto file = tmp.dir.getChildFile ("sub/library-v6.json");
    ASSERT_TRUE (lib.save (file));
    auto text = file.loadFileAsString();
    EXPECT_FALSE (text.containsChar ('\n'));
    // Written through a temporary file that is renamed over: nothing else is left beside it.
    EXPECT_EQ (tmp.dir.getChildFile ("sub").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // Starts at -1 so that a 0 afterwards proves load wrote the count.
    int skipped = -1;
    auto back = Library::load (file, &skipped);
    EXPECT_EQ (skipped, 0);
    ASSERT_EQ (back.entries.size(), 2u);
    EXPECT_EQ (back.entries[0], e);
    EXPECT_EQ (back.entries[1].kind, SampleKind::kick);
    EXPECT_EQ (back.entries[1].styles, 0);
    // The queue is not saved; one file was waiting in it before the save.
    EXPECT_TRUE (back.unheard.empty());

    // Saving again replaces the file whole.
    Library empty;
    ASSERT_TRUE (empty.save (file));
    EXPECT_EQ (file.loadFileAsString().trim(), "[]");
}

TEST (LibraryIndex, MalformedFilesLoadWhatIsValid)
{
    TempDir tmp;
    auto file = tmp.dir.getChildFile ("library-v6.json");
    struct Case
    {
        const char* text;
        size_t entries;
        // Counts unusable rows inside a list that parsed. Text that is no list, or is cut short,
        // gives 0 here as well as no entries.
        int skipped;
    };
    const Case cases[] = {
        { R"({"a": [1,2,3]})", 0, 0 },
        { "[[\"/a.wav\", \"p\", 0, 0, 0, -1, false, 0], ", 0, 0 }, // cut short
        { "", 0, 0 },
        { "\xff\xfe garbage", 0, 0 },
        { R"([["/a/Kick.wav","p",0,0,0,-1,false]])", 0, 1 },             // seven values
        { R"([["/a/Kick.wav","p",0,0,0,-1,false,0,"extra",9]])", 1, 0 }, // nine or more: first eight
        { R"([5, "x", null, {}, [], ["/a/Kick.wav","p",0,0,0,-1,false,0]])", 1, 5 },
        { R"([[7,"p",0,0,0,-1,false,0], ["","p",0,0,0,-1,false,0]])", 0, 2 }, // no usable path
        { R"([["/a/Loop 1.wav",3,"x",null,"fast",99,"yes",{}]])", 1, 0 },     // mistyped values read as defaults
        { R"([["/a/Loop 1.wav","p",7,1,1e999,4,true,1]])", 1, 0 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        ASSERT_TRUE (file.replaceWithText (c.text));
        int skipped = -1;
        auto lib = Library::load (file, &skipped);
        EXPECT_EQ (lib.entries.size(), c.entries);
        EXPECT_EQ (skipped, c.skipped);
        for (auto& e : lib.entries)
        {
            EXPECT_TRUE (e.bpm >= 0 && std::isfinite (e.bpm));
            EXPECT_TRUE (e.key >= -1 && e.key < 12);
        }
    }
    // The skipped count is optional, and a missing file gives an empty library.
    EXPECT_TRUE (Library::load (tmp.dir.getChildFile ("missing.json")).entries.empty());
}

TEST (LibraryIndex, SaveReportsAFolderItCannotWrite)
{
    TempDir tmp;
    // A plain file stands where the parent folder should be, so the folder cannot be made. Saving
    // must return false and leave that file's text alone.
    auto blocker = tmp.dir.getChildFile ("file");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    Library lib;
    lib.entries.push_back (shot ("/a.wav", SampleKind::kick));
    EXPECT_FALSE (lib.save (blocker.getChildFile ("library-v6.json")));
    EXPECT_EQ (blocker.loadFileAsString(), "x");
}

TEST (LibraryScan, IndexesNamedShotsQueuesTheRestAndHonoursHeardRecords)
{
    TempDir tmp;
    auto root = tmp.dir.getChildFile ("Samples");
    auto make = [&] (const juce::String& relative)
    {
        auto f = root.getChildFile (relative);
        f.getParentDirectory().createDirectory();
        // These are 9 bytes, the size the heard records below must carry to count for the file.
        f.replaceWithText ("not audio");
        return f;
    };
    make ("Pack A/Kicks/Kick 1.wav");
    make ("Pack A/Kicks/KICK 2.WAV");
    make ("Pack A/Loops/Drum Loop 120bpm.wav");
    make ("Pack A/Misc/thing.aiff");
    make ("Pack A/Misc/heard useless.flac");
    make ("Pack A/Misc/heard loop.mp3");
    make ("Pack A/Misc/notes.txt");
    make ("Pack A/.hidden.wav");

    HeardRecords heard;
    // Its kind is left at the default. Such a record keeps the file out of both the index and the
    // queue.
    Library::Heard useless;
    useless.size = 9;
    heard[root.getChildFile ("Pack A/Misc/heard useless.flac").getFullPathName()] = useless;
    Library::Heard loop;
    loop.size = 9;
    loop.kind = SampleKind::loop;
    loop.loopKind = LoopKind::drums;
    loop.bpm = 96;
    loop.key = 2;
    heard[root.getChildFile ("Pack A/Misc/heard loop.mp3").getFullPathName()] = loop;

    juce::StringArray missing;
    auto lib = scanLibrary ({ root, tmp.dir.getChildFile ("gone") }, heard, &missing);
    // The absent folder is reported, and the other one is still scanned.
    EXPECT_EQ (missing.size(), 1);

    juce::StringArray indexed, queued;
    for (auto& e : lib.entries)
        indexed.add (e.path.fromFirstOccurrenceOf ("Samples/", false, false));
    for (auto& [path, rootPath] : lib.unheard)
    {
        queued.add (path.fromFirstOccurrenceOf ("Samples/", false, false));
        EXPECT_EQ (rootPath, root.getFullPathName());
    }
    // Paths are sorted by character code, so "KICK" comes before "Kick", and the extension matches
    // in either case. The text file and the hidden file appear in neither list.
    EXPECT_EQ (indexed.joinIntoString ("|"),
               "Pack A/Kicks/KICK 2.WAV|Pack A/Kicks/Kick 1.wav|Pack A/Loops/Drum Loop 120bpm.wav|Pack A/Misc/heard loop.mp3");
    // The drum loop is indexed by its name and queued as well, while thing.aiff has no telling
    // words and is only queued.
    EXPECT_EQ (queued.joinIntoString ("|"), "Pack A/Loops/Drum Loop 120bpm.wav|Pack A/Misc/thing.aiff");
    // The name holds no tempo, so 96 can only come from the heard record.
    EXPECT_EQ (lib.entries[3].bpm, 96);
    EXPECT_EQ (lib.entries[3].key, 2);
    EXPECT_EQ (lib.entries[3].loopKind, LoopKind::drums);
    EXPECT_EQ (lib.entries[0].pack, "Pack A");

    // A record for a file whose size changed is not trusted.
    heard.begin()->second.size = 1;
    std::next (heard.begin())->second.size = 1;
    auto again = scanLibrary ({ root }, heard);
    // Both heard files go back in the queue beside the two that were there already.
    EXPECT_EQ (again.unheard.size(), 4u);

    // Listening to files that are not audio removes indexed loops and records the failure.
    HeardRecords records;
    // Each call deals with one queued file and returns false once the queue is empty. This is the
    // first scan's library, with two files waiting.
    while (listenToNextUnheard (lib, records))
    {
    }
    // The drum loop leaves the index, four entries down to three; thing.aiff was never in it.
    EXPECT_EQ (lib.entries.size(), 3u);
    ASSERT_EQ (records.size(), 2u);
    for (auto& [path, record] : records)
    {
        EXPECT_EQ (record.kind, SampleKind::unclassified);
        // The size is kept with the failure, so a later scan can tell whether the file is still
        // the same one.
        EXPECT_EQ (record.size, 9);
    }
    EXPECT_FALSE (listenToNextUnheard (lib, records));
}
