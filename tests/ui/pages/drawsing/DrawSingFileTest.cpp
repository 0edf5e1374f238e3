// "draw-sing.json" without a page: a section's entry and its keys, the take a moved song may trust,
// when the writer is due, and the kept file with its writer: a save replaces one section's entry and
// keeps the others, the newest copy wins, and a malformed, too large or odd file loses nothing.

#include "ui/pages/drawsing/DrawSingFile.h"
#include "base/JsonText.h"
#include "plugin/PluginTestEnvironment.h"
#include "ui/pages/drawsing/MemberNames.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
namespace ds = sv::ui::drawsing;

using svtest::keysOf;

/** A fresh empty folder of the run's test folder. */
juce::File freshFolder (const juce::String& name)
{
    auto folder = svtest::pluginTestFolder().getChildFile ("draw-sing").getChildFile (name);
    // An earlier run's leftovers have to go first: tests below count the files in a folder or
    // expect the state file not to exist yet.
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

// Gives the writer a real thread. The returned bool says whether that thread started, and the work
// then runs beside the test, so a test must see flush succeed before it reads the file from disk.
ds::DrawSingFile::Launch plainThread()
{
    return [] (std::function<void()> work) { return juce::Thread::launch (std::move (work)); };
}

// A one-beat note at beat 1. Only the pitch and the id vary, so two of these notes compare equal
// exactly when both arguments match.
ds::Note aNote (int pitch, int id)
{
    ds::Note n;
    n.start = 1.0;
    n.length = 1.0;
    n.pitch = pitch;
    n.word = "la";
    n.id = id;
    return n;
}

// Every case starts from an entry with one note, words and a next id, changes it, and checks both
// the keys written and what is read back. The optional keys come in groups: a reference of 0 or
// more brings "ref" and "refVoice", a token and a take count only together and then bring "sung",
// and "sungVoice" needs a sung take that also has a voice.
TEST (DrawSingFile, AnEntryWritesRefAndTheSungStateOnlyWhenItHasThem)
{
    struct Case
    {
        const char* what;
        // A lambda without captures turns into this plain function pointer, so a case states just
        // what differs from the common entry.
        void (*change) (ds::SectionEntry&);
        juce::String keys;
    };
    const Case cases[] = {
        { "notes and words alone", [] (ds::SectionEntry&) {}, "notes lyrics nextId" },
        { "a reference pitch", [] (ds::SectionEntry& e) { e.ref = 57, e.refVoice = "Veskar"; }, "notes lyrics nextId ref refVoice" },
        { "reference 0", [] (ds::SectionEntry& e) { e.ref = 0; }, "notes lyrics nextId ref refVoice" },
        { "a token without a take", [] (ds::SectionEntry& e) { e.token = "0a1b2c3d4e5f"; }, "notes lyrics nextId" },
        { "a take without a token", [] (ds::SectionEntry& e) { e.take = "/songs/a/voice/take.wav"; }, "notes lyrics nextId" },
        { "a sung take", [] (ds::SectionEntry& e) { e.token = "0a1b2c3d4e5f", e.take = "/songs/a/voice/take.wav"; },
          "notes lyrics nextId token take sung" },
        { "a sung take and its voice",
          [] (ds::SectionEntry& e)
          {
              e.token = "0a1b2c3d4e5f", e.take = "/songs/a/voice/take.wav";
              e.sungVoice = "Nova";
          },
          "notes lyrics nextId token take sung sungVoice" },
    };
    for (const auto& c : cases)
    {
        ds::SectionEntry entry;
        entry.notes = { aNote (60, 1) };
        entry.lyrics = "la";
        entry.nextId = 2;
        c.change (entry);
        const auto value = ds::entryToVar (entry);
        EXPECT_EQ (keysOf (value), c.keys) << c.what;

        // The value goes through JSON text and the parser rather than straight back, as it would
        // on its way through the file.
        const auto back = ds::entryFromVar (sv::parseJson (juce::JSON::toString (value)));
        ASSERT_TRUE (back.has_value()) << c.what;
        EXPECT_EQ (back->notes, entry.notes) << c.what;
        EXPECT_EQ (back->ref, entry.ref) << c.what;
        // The voice is optional: an entry that never had one must come back without a value, not
        // with an empty name.
        EXPECT_EQ (back->sungVoice, entry.sungVoice) << c.what;
        // Half a pair is dropped on writing, so a token stored without its take reads back empty.
        // No other key contains the text "token", which makes this plain substring test exact.
        EXPECT_EQ (back->token.isNotEmpty(), c.keys.contains ("token")) << c.what;
    }
}

TEST (DrawSingFile, AnEntryIsReadOnlyFromAnObjectWithItsDefaults)
{
    // Each value is parsed as the single element of an array and then taken out, so the reader is
    // given a real number, string or null whether or not the parser accepts one as a whole
    // document.
    for (const char* json : { "[]", "3", "\"verse\"", "null" })
        EXPECT_FALSE (ds::entryFromVar (sv::parseJson (juce::String ("[") + json + "]")[0]).has_value()) << json;

    // An object without any keys is still a valid entry. Its reference is -1, meaning none,
    // because 0 is a pitch that can be stored.
    const auto plain = ds::entryFromVar (sv::parseJson ("{}"));
    ASSERT_TRUE (plain.has_value());
    EXPECT_TRUE (plain->notes.empty());
    EXPECT_EQ (plain->nextId, 0);
    EXPECT_EQ (plain->ref, -1);
    EXPECT_TRUE (plain->lyrics.isEmpty() && plain->token.isEmpty() && plain->take.isEmpty());
    EXPECT_FALSE (plain->sungVoice.has_value());

    // A wrong type counts as empty, and a number out of range is brought to the nearest limit
    // instead of overflowing the conversion to int: 1e99 becomes maxNoteId and -1e99 becomes -1.
    const auto odd = ds::entryFromVar (sv::parseJson (R"({"notes": 7, "nextId": 1e99, "ref": -1e99, "sung": {}})"));
    ASSERT_TRUE (odd.has_value());
    EXPECT_TRUE (odd->notes.empty() && odd->sung.empty());
    EXPECT_EQ (odd->nextId, ds::maxNoteId);
    EXPECT_EQ (odd->ref, -1);
}

TEST (DrawSingFile, TheStateFileLivesInTheSongsVoiceFolder)
{
    // With no song open the answer is an empty File, which callers can tell from a real path.
    EXPECT_EQ (ds::stateFileIn ({}), juce::File());
    const juce::File song ("/songs/Night Drive");
    EXPECT_EQ (ds::stateFileIn (song), song.getChildFile ("voice/draw-sing.json"));
}

// A stored path is taken as it stands only if it names an existing file inside the song. Otherwise
// only its last part counts, and only if the voice folder holds a file of that name; failing both,
// the answer is an empty File.
TEST (DrawSingFile, ATakeOutsideTheSongIsTrustedOnlyByItsNameInTheVoiceFolder)
{
    // The names tell the cases apart: "take 1.wav" is in the voice folder and also outside the
    // song, "take 2.wav" is inside the song but not in the voice folder, and "take 3.wav" is
    // outside only.
    const auto song = freshFolder ("trusted song"), elsewhere = freshFolder ("trusted elsewhere");
    const auto voice = song.getChildFile ("voice");
    ASSERT_TRUE (voice.createDirectory().wasOk());
    ASSERT_TRUE (voice.getChildFile ("take 1.wav").replaceWithText ("x"));
    ASSERT_TRUE (song.getChildFile ("stems/take 2.wav").create().wasOk());
    ASSERT_TRUE (elsewhere.getChildFile ("take 1.wav").replaceWithText ("x"));
    ASSERT_TRUE (elsewhere.getChildFile ("take 3.wav").replaceWithText ("x"));
    // A folder with a take's name: existing is not enough, it has to be a file.
    ASSERT_TRUE (voice.getChildFile ("a folder.wav").createDirectory().wasOk());

    // The two paths with "/../../" begin with the voice folder's own text yet lead out of the
    // song, so comparing beginnings of strings would accept them. "take 3.wav" must be refused
    // there, while "take 1.wav" is found again by its name in the voice folder.
    const struct
    {
        juce::String stored;
        juce::File expected;
    } cases[] = {
        { voice.getChildFile ("take 1.wav").getFullPathName(), voice.getChildFile ("take 1.wav") },
        { song.getChildFile ("stems/take 2.wav").getFullPathName(), song.getChildFile ("stems/take 2.wav") },
        { voice.getChildFile ("gone.wav").getFullPathName(), {} },
        { elsewhere.getChildFile ("take 1.wav").getFullPathName(), voice.getChildFile ("take 1.wav") }, // a copied song
        { elsewhere.getChildFile ("take 3.wav").getFullPathName(), {} },
        { voice.getFullPathName() + "/../../trusted elsewhere/take 3.wav", {} },
        { voice.getFullPathName() + "/../../trusted elsewhere/take 1.wav", voice.getChildFile ("take 1.wav") },
        { "take 1.wav", voice.getChildFile ("take 1.wav") },
        { "../../take 1.wav", voice.getChildFile ("take 1.wav") },
        { voice.getChildFile ("a folder.wav").getFullPathName(), {} },
        { song.getFullPathName(), {} },
        { "..", {} },
        { "", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ds::trustedTake (c.stored, song), c.expected) << c.stored;
    // The path names a file that exists, but without a song folder there is nothing it could lie
    // inside.
    EXPECT_EQ (ds::trustedTake (voice.getChildFile ("take 1.wav").getFullPathName(), {}), juce::File()) << "no song open";
}

// The writer is due when the signature differs from the saved one, which is "a" here, no drag is
// going on and more than 600 ms have passed since the last edit: 1600 - 1000 = 600 is too early,
// 601 is enough.
TEST (DrawSingFile, TheWriterWaitsForAPauseWithoutADragAndANewSignature)
{
    struct Case
    {
        const char* signature;
        // Both times come from a 32-bit millisecond counter that wraps, so the pause must be an
        // unsigned difference. From 0xffffff00 to 0x100 it is 0x200 = 512 ms, not yet due; to
        // 0x160 it is 0x260 = 608 ms, due. Comparing now with lastEdit directly would go wrong
        // across the wrap.
        juce::uint32 now, lastEdit;
        bool dragging, due;
    };
    const Case cases[] = {
        { "b", 1600, 1000, false, false }, { "b", 1601, 1000, false, true },         { "b", 9000, 1000, true, false },
        { "a", 9000, 1000, false, false }, { "b", 0x100, 0xffffff00, false, false }, { "b", 0x160, 0xffffff00, false, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ds::saveDue (c.signature, "a", c.now, c.lastEdit, c.dragging), c.due)
            << c.signature << " " << c.now << " " << c.dragging;
}

/** A file of sections as another run left it, with a member the writer doesn't know. */
constexpr const char* threeSections = R"({
  "verse 1": {"notes": [{"b": 0, "l": 1, "p": 60, "w": "old", "id": 1}], "lyrics": "old words", "nextId": 2, "mood": "kept"},
  "bridge": {"notes": [], "lyrics": "", "nextId": 9},
  "chorus": {"notes": [], "lyrics": "before", "nextId": 1}
})";

// Only the chorus is stored, so whatever else stands in the file afterwards has been carried over
// from the first read.
TEST (DrawSingFile, ASaveReplacesItsSectionAndKeepsTheOthersAsTheyWere)
{
    const auto file = ds::stateFileIn (freshFolder ("merge"));
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithText (threeSections));
    ds::DrawSingFile kept (plainThread());
    EXPECT_EQ (kept.entry (file, "verse 1")["lyrics"].toString(), "old words");
    // A section the file doesn't have is void and no problem; problem() is for a file that can't
    // be used.
    EXPECT_TRUE (kept.entry (file, "outro").isVoid());
    EXPECT_TRUE (kept.problem().isEmpty());

    ds::SectionEntry chorus;
    chorus.notes = { aNote (67, 4) };
    // The words hold non-ASCII letters to check the UTF-8 on the way out and back. The literal is
    // split because a hex escape takes every hex digit after it, and the "c" of "code" would be
    // read as part of \xaf.
    const auto words = juce::String::fromUTF8 ("now \xc3\xbcn\xc3\xaf"
                                               "code");
    chorus.lyrics = words;
    chorus.nextId = 5;
    ASSERT_TRUE (kept.store (file, "chorus", ds::entryToVar (chorus)));
    EXPECT_EQ (kept.entry (file, "chorus")["lyrics"].toString(), words) << "the kept copy has it before the disk";
    // The write runs on another thread. Only a flush that returns true makes the reads of the file
    // below meaningful.
    ASSERT_TRUE (kept.flush (5000));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();
    EXPECT_NE ((unsigned char) text[0], 0xef) << "no byte-order mark";
    EXPECT_TRUE (text.contains ("\r\n"));
    // With every CR LF pair removed, a line feed that is left would be one written without its
    // carriage return.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";
    const auto written = sv::parseJson (juce::String::fromUTF8 ((const char*) bytes.getData(), (int) bytes.getSize()));
    EXPECT_EQ (keysOf (written), "verse 1 bridge chorus");
    // "mood" is not a key entryToVar writes, so it survives only because an untouched section
    // stays as it was parsed and is not rebuilt from a SectionEntry.
    EXPECT_EQ (written["verse 1"]["mood"].toString(), "kept");
    EXPECT_EQ (written["verse 1"]["notes"][0]["w"].toString(), "old");
    EXPECT_EQ ((int) written["bridge"]["nextId"], 9);
    EXPECT_EQ (ds::entryFromVar (written["chorus"])->notes, chorus.notes);
    EXPECT_EQ (written["chorus"]["lyrics"].toString(), words);

    {
        ds::DrawSingFile next (plainThread()); // the next run reads what this one wrote
        ASSERT_TRUE (next.store (file, "outro", ds::entryToVar ({})));
    } // and flushes as the editor closes
    // The new section goes behind the ones already there, so the order of the file stays stable
    // from save to save.
    EXPECT_EQ (keysOf (sv::readJsonFile (file)), "verse 1 bridge chorus outro");
}

// The launcher here only collects the work, so the test decides when the worker runs and can look
// at the state before, between and after the writes.
TEST (DrawSingFile, TheNewestCopyOfAFileWinsAndWritesWaitForAWorker)
{
    const auto file = ds::stateFileIn (freshFolder ("newest"));
    // The collected work and the refuse flag are declared before the kept file and so are
    // destroyed after it. The launcher refers to both and may still be called while the kept file
    // closes.
    std::vector<std::function<void()>> started;
    bool refuse = false;
    ds::DrawSingFile kept (
        [&] (std::function<void()> work)
        {
            if (refuse)
                return false;
            started.push_back (std::move (work));
            return true;
        });

    ds::SectionEntry entry;
    // Three saves arrive before any worker has run, as when the user edits faster than the disk is
    // written.
    for (const char* words : { "one", "two", "three" })
    {
        entry.lyrics = words;
        ASSERT_TRUE (kept.store (file, "verse 1", ds::entryToVar (entry)));
    }
    // The first store asks for a worker; the later ones only replace the copy that waits. The one
    // worker therefore writes "three", and "one" and "two" never reach the disk.
    ASSERT_EQ (started.size(), 1u) << "one worker drains the queue";
    // Not even the voice folder exists at this point, so the writer also has to create it.
    EXPECT_FALSE (file.exists());
    started[0]();
    EXPECT_EQ (sv::readJsonFile (file)["verse 1"]["lyrics"].toString(), "three");

    refuse = true; // no worker can start: the next save or the flush writes
    entry.lyrics = "four";
    // True means that the kept copy has taken the entry, not that it is on disk: the file still
    // says "three" in the check that follows.
    ASSERT_TRUE (kept.store (file, "verse 1", ds::entryToVar (entry)));
    EXPECT_EQ (sv::readJsonFile (file)["verse 1"]["lyrics"].toString(), "three");
    // As no worker can be started, the flush has to do the waiting write itself on the calling
    // thread.
    EXPECT_TRUE (kept.flush (1000));
    EXPECT_EQ (sv::readJsonFile (file)["verse 1"]["lyrics"].toString(), "four");
    EXPECT_EQ (started.size(), 1u);
}

// The unreadable content is the user's only copy, so it is moved to a second name and never
// overwritten. Reading just reports the problem; the move belongs to the first save.
TEST (DrawSingFile, AMalformedFileIsSetAsideBeforeTheFirstSave)
{
    // An array and a number are valid JSON, yet only an object can hold sections, so they are
    // treated like broken text.
    const struct
    {
        const char* what;
        juce::String text;
    } cases[] = {
        { "cut short", R"({"verse 1": {"notes": [)" },
        { "an array", "[1, 2, 3]" },
        { "a number", "42" },
        { "nested past the depth limit", juce::String::repeatedString ("[", 400) + juce::String::repeatedString ("]", 400) },
        { "not text", juce::String::charToString (0xfffd) + "\x01\x02{" },
    };
    for (const auto& c : cases)
    {
        // All cases share this folder name. It is emptied each time, so the count of files below
        // can't include those of the case before.
        const auto song = freshFolder ("malformed");
        const auto file = ds::stateFileIn (song);
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText (c.text));
        ds::DrawSingFile kept (plainThread());

        EXPECT_TRUE (kept.entry (file, "verse 1").isVoid()) << c.what;
        EXPECT_TRUE (kept.problem().startsWith ("\"draw-sing.json\" couldn't be read")) << c.what << ": " << kept.problem();
        EXPECT_TRUE (kept.problem().endsWith ("it is set aside as \"draw-sing (unreadable).json\" when the notes are next saved"))
            << c.what;

        ds::SectionEntry entry;
        entry.lyrics = "first";
        ASSERT_TRUE (kept.store (file, "chorus", ds::entryToVar (entry))) << c.what;
        entry.lyrics = "second";
        ASSERT_TRUE (kept.store (file, "chorus", ds::entryToVar (entry))) << c.what;
        ASSERT_TRUE (kept.flush (5000)) << c.what;
        // This third save comes after a finished write, when the file on disk is the good one.
        // Setting that aside as well would replace the user's original under the second name.
        kept.store (file, "chorus", ds::entryToVar (entry));
        ASSERT_TRUE (kept.flush (5000)) << c.what;

        EXPECT_EQ (file.getSiblingFile ("draw-sing (unreadable).json").loadFileAsString(), c.text) << c.what;
        // The two are the state file and the one set aside.
        EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 2) << c.what << ": set aside once";
        EXPECT_EQ (keysOf (sv::readJsonFile (file)), "chorus") << c.what;
        EXPECT_EQ (sv::readJsonFile (file)["chorus"]["lyrics"].toString(), "second") << c.what;
    }
}

// Unlike a malformed file, these are not moved: the page reports them, refuses every save and
// leaves the disk as it was.
TEST (DrawSingFile, AFileTooLargeOrNoFileIsLeftAloneAndNothingIsSaved)
{
    const auto large = ds::stateFileIn (freshFolder ("too large"));
    ASSERT_TRUE (large.create().wasOk());
    // Growing the file by its size gives one byte more than the limit, the smallest size that is
    // refused, without building the content in memory.
    std::filesystem::resize_file (large.getFullPathName().toStdString(), (std::uintmax_t) ds::DrawSingFile::maxBytes + 1);
    const auto folder = ds::stateFileIn (freshFolder ("a folder"));
    ASSERT_TRUE (folder.createDirectory().wasOk());

    const std::pair<juce::File, const char*> cases[] = { { large, "is larger than 16 MB" }, { folder, "is no file" } };
    for (const auto& [file, why] : cases)
    {
        // Each case gets its own object, so a problem reported for one file can't be mistaken for
        // the other's.
        ds::DrawSingFile kept (plainThread());
        EXPECT_TRUE (kept.entry (file, "verse 1").isVoid()) << why;
        EXPECT_TRUE (kept.problem().contains (why)) << kept.problem();
        EXPECT_TRUE (kept.problem().endsWith ("it is left as it is, and this song's drawn notes are not saved")) << why;
        // A refused entry is not queued either, so the flush that follows has nothing to write and
        // succeeds.
        EXPECT_FALSE (kept.store (file, "verse 1", ds::entryToVar ({}))) << why;
        EXPECT_TRUE (kept.flush (1000));
    }
    EXPECT_EQ (large.getSize(), ds::DrawSingFile::maxBytes + 1);
    EXPECT_TRUE (folder.isDirectory());
    // One child means that no file was set aside and no other was left beside it.
    EXPECT_EQ (large.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

// One object serves several songs and keeps a copy for each file, so going from one song to
// another and back needs no disk and loses no save that still waits.
TEST (DrawSingFile, EachFileIsReadOnceAndASongOpenedAgainFindsItsOwnSaves)
{
    const auto a = ds::stateFileIn (freshFolder ("kept a")), b = ds::stateFileIn (freshFolder ("kept b"));
    std::vector<std::function<void()>> started;
    ds::DrawSingFile kept (
        [&] (std::function<void()> work)
        {
            started.push_back (std::move (work));
            return true;
        });
    ds::SectionEntry entry;
    entry.lyrics = "in a";
    // Storing without asking for an entry first must work too.
    kept.store (a, "verse 1", ds::entryToVar (entry));
    // No file is there yet, and that result is kept as well. It is why the text written to this
    // path below goes unseen.
    EXPECT_TRUE (kept.entry (b, "verse 1").isVoid());
    EXPECT_EQ (kept.entry (a, "verse 1")["lyrics"].toString(), "in a") << "not yet on disk, yet kept";

    ASSERT_TRUE (b.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (b.replaceWithText (R"({"verse 1": {"lyrics": "changed elsewhere"}})"));
    // A file changed by something else while this object lives is not noticed; the kept copy stays
    // the truth.
    EXPECT_TRUE (kept.entry (b, "verse 1").isVoid()) << "read once";
    // The work is run while the kept file still exists, so no collected write outlives the object
    // it belongs to.
    for (auto& work : started)
        work();
}
} // namespace
