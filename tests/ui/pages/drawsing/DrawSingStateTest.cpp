// The Draw & sing page over the processor's song job: restoring a section from "draw-sing.json" (ids,
// words, the sung take and its trust, shared and renamed sections, the top row) and the tick's writer
// (when it saves, what it writes, what it keeps of the other sections).

#include "ui/pages/PageFixture.h"

#include "base/JsonText.h"
#include "ui/pages/drawsing/DrawSing.h"
#include "ui/pages/drawsing/MemberNames.h"

namespace
{
namespace ds = sv::ui::drawsing;

using svtest::keysOf;

// Runs restoreSection() and saveSection() against a real "draw-sing.json" in the song's voice
// folder. open() makes an empty voice folder and a fresh page, writeState() plants a file, and
// written() waits for the writer before reading the result. The two directions meet in savedKey:
// restoring sets it to the current saveSignature(), and a save goes ahead only when the two
// differ, no drag is on and more than 600 ms have passed since the last edit. Entries are keyed by
// the song's own section names, not by the text in the section box.
class DrawSingState : public svtest::PageTest
{
protected:
    // Held by pointer so that open() can replace the page, which the table-driven tests do once
    // per case.
    std::unique_ptr<DrawSing> page;
    juce::File song;

    /** Opens a song of its own ("verse 1", "chorus", "verse 2") and builds the page on section. */
    void open (const char* name, int section = 0)
    {
        song = svtest::pluginTestFolder().getChildFile ("pages").getChildFile (name);
        // Removes state left by an earlier case or run, which would otherwise be restored. It goes
        // before openSong() so that the song opens without it.
        song.getChildFile ("voice").deleteRecursively();
        openSong (name);
        // An empty File stands for "no song", so the page has no path to read or write.
        context.folderOf = [this] { return p.song.getStatus().songOpen ? p.song.songFolder() : juce::File(); };
        page = std::make_unique<DrawSing> (context, theme);
        // Item ids start at 1 because a ComboBox keeps id 0 for "nothing selected".
        for (const char* item : { "Verse 1", "Chorus", "Verse 2" })
            page->sectionBox.addItem (item, page->sectionBox.getNumItems() + 1);
        // No notification, so that choosing the section doesn't restore anything before the test
        // has written its file.
        page->sectionBox.setSelectedItemIndex (section, juce::dontSendNotification);
    }

    juce::File voice (const char* name) const { return song.getChildFile ("voice").getChildFile (name); }

    void writeState (const juce::String& json) const
    {
        // An ASSERT leaves only this helper, not the test that called it; the failure is still
        // recorded.
        ASSERT_TRUE (song.getChildFile ("voice").createDirectory().wasOk());
        ASSERT_TRUE (voice ("draw-sing.json").replaceWithText (json));
    }

    juce::var written() const
    {
        // Writes happen in the background, so wait up to 5 s for them before reading. This is an
        // EXPECT because an ASSERT can't be used in a function that returns a value.
        EXPECT_TRUE (page->drawSingFile.flush (5000));
        return sv::readJsonFile (voice ("draw-sing.json"));
    }
};

// The stored nextId of 3 is lower than the used id 7, so the page must go on from 8; otherwise a
// new note could get an id already taken. The top row ends up four above the highest note: 84
// gives 88.
TEST_F (DrawSingState, ASectionComesBackWithItsNotesIdsWordsAndReference)
{
    open ("draw restore");
    writeState (R"({"verse 1": {"notes": [{"b": 0, "l": 1, "p": 84, "w": "sun", "id": 7}, {"b": 1, "l": 1, "p": 60, "w": "", "id": 2}],
                    "lyrics": "sun rise", "nextId": 3, "ref": 57, "refVoice": "Veskar"}})");
    // Set to a valid index first, to show that restoring clears the selection.
    page->selected = 1;
    page->restoreSection();

    ASSERT_EQ (page->notes.size(), 2u);
    EXPECT_EQ (page->notes[0].word, "sun");
    EXPECT_EQ (page->nextId, 8) << "past every id";
    EXPECT_EQ (page->ref, 57);
    EXPECT_EQ (page->refVoice, "Veskar");
    EXPECT_EQ (page->lyricsBox.getText(), "sun rise");
    EXPECT_EQ (page->topPitch, 88);
    EXPECT_EQ (page->selected, -1);
    EXPECT_TRUE (page->untouched);
    EXPECT_EQ (page->savedKey, page->saveSignature()) << "restoring is no change to save";
    EXPECT_TRUE (page->jobToken.isEmpty()) << "no take stored";
    EXPECT_TRUE (page->status.isEmpty());

    // The time is well past the pause, so only the unchanged signature can hold the save back.
    page->saveSection (juce::Time::getMillisecondCounter() + 5000);
    EXPECT_EQ (context.calls.count ("launchCounted"), 0) << "nothing changed, nothing written";
}

// The next id is the largest of the page's own, the stored one and one past the highest note id:
// 1, 3 and 5 give 5, while 20 stays 20. Stored words fill the box only if it is empty or holds
// nothing but white space.
TEST_F (DrawSingState, RestoringNeverLowersTheIdsNorOverwritesTypedWords)
{
    open ("draw restore kept");
    writeState (R"({"verse 1": {"notes": [{"l": 1, "p": 60, "id": 4}], "lyrics": "stored words", "nextId": 3}})");
    const struct
    {
        int nextId;
        const char* typed;
        int expectedId;
        const char* expectedWords;
    } cases[] = { { 1, "", 5, "stored words" }, { 20, "  \n ", 20, "stored words" }, { 1, "my own words", 5, "my own words" } };
    for (const auto& c : cases)
    {
        // The same page is restored in each case, so both inputs are set anew.
        page->nextId = c.nextId;
        page->lyricsBox.setText (c.typed, false);
        page->restoreSection();
        EXPECT_EQ (page->nextId, c.expectedId) << c.typed;
        EXPECT_EQ (page->lyricsBox.getText(), c.expectedWords) << c.typed;
    }
}

// Each case must leave the page as it was built: no notes, the top row at 79 and no saved
// signature. The last case shows that the lookup is case-sensitive, as the song's section is
// "verse 1" and the entry "Verse 1".
TEST_F (DrawSingState, NothingChangesWithoutAFileASectionOrAnEntry)
{
    const struct
    {
        const char* what;
        const char* json; // nullptr: no file
        int section;
    } cases[] = {
        { "no file", nullptr, 0 },
        { "no section chosen", R"({"verse 1": {"notes": [{"l": 1, "p": 70}]}})", -1 },
        { "a section past the song's", R"({"verse 1": {"notes": [{"l": 1, "p": 70}]}})", 5 },
        { "no entry for the section", R"({"bridge": {"notes": [{"l": 1, "p": 70}]}})", 0 },
        { "an entry that is no object", R"({"verse 1": [{"l": 1, "p": 70}]})", 0 },
        { "a renamed section's entry", R"({"Verse 1": {"notes": [{"l": 1, "p": 70}]}})", 0 },
    };
    for (const auto& c : cases)
    {
        // Reopening deletes the voice folder, so the case without a file really has none and no
        // case sees another's.
        open ("draw nothing");
        if (c.json != nullptr)
            writeState (c.json);
        if (c.section == 5)
            page->sectionBox.addItem ("ghost", 99); // a fourth item: past the song's three sections
        // The 5 in the table only marks the ghost item, whose index is 3. An index of -1 leaves
        // nothing selected.
        page->sectionBox.setSelectedItemIndex (c.section == 5 ? 3 : c.section, juce::dontSendNotification);
        page->restoreSection();
        EXPECT_TRUE (page->notes.empty()) << c.what;
        EXPECT_FALSE (page->untouched) << c.what;
        EXPECT_EQ (page->topPitch, 79) << c.what;
        EXPECT_TRUE (page->savedKey.isEmpty()) << c.what;
    }
}

// No song is opened here, so folderOf gives an empty File. A note already on the page must survive
// the restore, and a save must launch no writer.
TEST_F (DrawSingState, WithoutASongThereIsNoFileAndNothingIsReadOrWritten)
{
    context.folderOf = [this] { return p.song.getStatus().songOpen ? p.song.songFolder() : juce::File(); };
    DrawSing alone (context, theme);
    alone.sectionBox.addItem ("Verse 1", 1);
    alone.sectionBox.setSelectedItemIndex (0, juce::dontSendNotification);
    EXPECT_EQ (alone.stateFile(), juce::File());
    alone.notes = { ds::Note{} };
    alone.restoreSection();
    EXPECT_EQ (alone.notes.size(), 1u);
    alone.saveSection (juce::Time::getMillisecondCounter() + 5000);
    EXPECT_EQ (context.calls.count ("launchCounted"), 0);
    EXPECT_EQ (alone.savedKey, alone.saveSignature()) << "the signature is taken even when nothing can be written";
}

// Notes, words and reference come back in every case; the take itself needs a file in this song's
// voice folder. A stored path elsewhere is matched there by its file name, so a copied song finds
// its own copy.
TEST_F (DrawSingState, ATakeIsRestoredOnlyWhileItsFileIsInTheSong)
{
    const auto other = svtest::pluginTestFolder().getChildFile ("draw elsewhere");
    ASSERT_TRUE (other.createDirectory().wasOk());
    // This file really exists outside the song, which shows that an existing path alone is not
    // enough.
    ASSERT_TRUE (other.getChildFile ("moved.wav").replaceWithText ("x"));
    const struct
    {
        const char* what;
        const char* take;   // the stored "take": a name in the song's voice folder, or "@" + one elsewhere
        const char* exists; // the file made in the voice folder, "" none
        bool sungVoice;
        bool restored;
    } cases[] = {
        { "its take in the voice folder", "take.wav", "take.wav", true, true },
        { "its take without a stored voice", "take.wav", "take.wav", false, true },
        { "a deleted take", "take.wav", "", true, false },
        { "a copied song's take, found by name", "@moved.wav", "moved.wav", true, true },
        { "a take outside the song", "@moved.wav", "", true, false },
    };
    for (const auto& c : cases)
    {
        open ("draw takes", 1);
        // The "@" is only a mark in the table, so the name starts one character later.
        const juce::String takePath =
            c.take[0] == '@' ? other.getChildFile (c.take + 1).getFullPathName() : voice (c.take).getFullPathName();
        // Turns the path into a quoted JSON string, with backslashes escaped as Windows paths
        // need.
        const auto takeJson = juce::JSON::toString (takePath);
        // The sung note has pitch 62 and the drawn one 64, so the checks below can tell which list
        // was restored where.
        writeState (R"({"chorus": {"notes": [{"b": 0, "l": 2, "p": 64, "w": "oh", "id": 1}], "lyrics": "oh", "nextId": 2, "ref": 52,
                        "refVoice": "Nova", "token": "0a1b2c3d4e5f", "take": )" +
                    takeJson + R"(, "sung": [{"b": 0, "l": 2, "p": 62, "w": "oh", "id": 1}])" +
                    (c.sungVoice ? R"(, "sungVoice": "Nova"})" : "}") + "}");
        if (juce::String (c.exists).isNotEmpty())
            ASSERT_TRUE (voice (c.exists).replaceWithText ("x"));
        // Differs from the stored "Nova", so it shows when the page falls back to the voice box.
        page->voiceBox.setText ("Veskar", juce::dontSendNotification);
        page->restoreSection();

        ASSERT_EQ (page->notes.size(), 1u) << c.what;
        EXPECT_EQ (page->lyricsBox.getText(), "oh") << c.what;
        EXPECT_EQ (page->ref, 52) << c.what;
        // Without its file the take leaves no trace: no token, no sung notes, no path and no
        // handled key.
        if (!c.restored)
        {
            EXPECT_TRUE (page->jobToken.isEmpty()) << c.what;
            EXPECT_EQ (page->sungNotes.count ("0a1b2c3d4e5f"), 0u) << c.what;
            EXPECT_TRUE (context.drawTakes.empty()) << c.what;
            EXPECT_TRUE (page->handledKey.isEmpty()) << c.what;
            continue;
        }
        EXPECT_EQ (page->jobToken, "0a1b2c3d4e5f") << c.what;
        // The take is known by its token, but its audio has not been loaded yet.
        EXPECT_TRUE (page->loadedToken.isEmpty()) << c.what;
        ASSERT_EQ (page->sungNotes["0a1b2c3d4e5f"].size(), 1u) << c.what;
        EXPECT_EQ (page->sungNotes["0a1b2c3d4e5f"][0].pitch, 62) << c.what;
        EXPECT_EQ (page->sungVoices["0a1b2c3d4e5f"], c.sungVoice ? "Nova" : "Veskar") << c.what;
        // The path registered is the one in the voice folder, even when the file stored another.
        EXPECT_EQ (context.drawTakes["0a1b2c3d4e5f"], voice (c.exists).getFullPathName()) << c.what;
        // The key is that of the notes on the page, although the sung pitch differs from theirs.
        EXPECT_EQ (page->sungKey, page->noteKey()) << c.what;
        EXPECT_EQ (page->handledKey, page->sungKey) << c.what;
        EXPECT_EQ (page->savedKey, page->saveSignature()) << c.what;
        // The context outlives each case's page, so the path would still be there in the next one.
        context.drawTakes.clear();
    }
}

// The box still says "Verse 2", but the song now calls that section "verse 1", so its entry is
// read and written there. The entry under the old name is neither used nor removed.
TEST_F (DrawSingState, SectionsOfOneNameShareTheirEntry)
{
    open ("draw shared", 2);
    context.follow = [this]
    {
        // A copy of the status is changed, so the song itself keeps its names.
        auto s = p.song.getStatus();
        s.song.sections[2].name = "verse 1"; // sections 0 and 2 are both "verse 1"
        return s;
    };
    writeState (R"({"verse 1": {"notes": [{"l": 1, "p": 65, "id": 1}], "lyrics": "", "nextId": 2},
                    "verse 2": {"notes": [{"l": 1, "p": 50, "id": 1}], "lyrics": "", "nextId": 2}})");
    page->restoreSection();
    ASSERT_EQ (page->notes.size(), 1u);
    EXPECT_EQ (page->notes[0].pitch, 65);
    EXPECT_EQ (page->topPitch, 69);

    page->notes[0].pitch = 66;
    // One millisecond past the 600 ms pause.
    page->saveSection (page->lastEditMs + 601);
    const auto file = written();
    EXPECT_EQ ((int) file["verse 1"]["notes"][0]["p"], 66);
    EXPECT_EQ ((int) file["verse 2"]["notes"][0]["p"], 50) << "the old name's entry stays";
}

// Steps through the conditions of a save, then through the growth of the entry: first notes and
// words, then the reference, and at last the take. Other sections must survive each write,
// including properties the page doesn't know, such as "extra", and sections the song no longer
// has.
TEST_F (DrawSingState, TheWriterSavesAPauseAfterAChangeAndKeepsTheOtherSections)
{
    open ("draw write", 1);
    writeState (R"({"verse 1": {"notes": [{"l": 1, "p": 60, "id": 1}], "lyrics": "first", "nextId": 2, "extra": [1, 2]},
                    "bridge": {"notes": [], "lyrics": "gone section", "nextId": 4}})");
    page->restoreSection(); // "chorus" has no entry: nothing restored
    ASSERT_TRUE (page->notes.empty());

    auto n = ds::Note{};
    // The values differ from one another so that a mixed-up field shows when the entry is read
    // back.
    n.start = 0.5, n.length = 1.5, n.pitch = 67, n.word = "hey", n.id = 1, n.fm = 0.5f;
    page->notes = { n };
    page->nextId = 2;
    page->lyricsBox.setText ("hey", false);
    // The pause is counted from here: 10600 is exactly 600 ms later and too early, 10601 is
    // enough.
    page->lastEditMs = 10000;

    page->saveSection (10600);
    EXPECT_TRUE (page->savedKey.isEmpty()) << "600 ms is not yet a pause";
    // At 20000 the pause is long over, so only the drag can hold this save back.
    page->dragMode = 1;
    page->saveSection (20000);
    EXPECT_TRUE (page->savedKey.isEmpty()) << "not during a drag";
    page->dragMode = 0;
    page->saveSection (10601);
    EXPECT_EQ (page->savedKey, page->saveSignature());
    // Long after the edit, but savedKey already equals the signature.
    page->saveSection (30000);
    EXPECT_EQ (context.calls.count ("launchCounted"), 1) << "the same signature is written once";

    auto file = written();
    EXPECT_EQ (file["verse 1"]["lyrics"].toString(), "first");
    EXPECT_EQ (file["verse 1"]["extra"].size(), 2);
    EXPECT_EQ (file["bridge"]["lyrics"].toString(), "gone section");
    const auto chorus = file["chorus"];
    EXPECT_EQ (ds::entryFromVar (chorus)->notes, page->notes);
    EXPECT_EQ (chorus["lyrics"].toString(), "hey");
    EXPECT_EQ ((int) chorus["nextId"], 2);
    EXPECT_FALSE (chorus.hasProperty ("ref"));
    EXPECT_FALSE (chorus.hasProperty ("token")) << "no take yet";

    // A sung take is written once the processor holds its file and the page its notes.
    page->jobToken = "00ff00ff00ff";
    // The new reference changes the signature, so this save does write, which shows that the token
    // was left out on purpose.
    page->ref = 55;
    page->refVoice = "Veskar";
    page->saveSection (40000);
    EXPECT_FALSE (written()["chorus"].hasProperty ("token")) << "the take has not come back";
    // Copied before the word changes below, so "sung" keeps "hey" while the notes go on to "ho".
    page->sungNotes["00ff00ff00ff"] = page->notes;
    context.drawTakes["00ff00ff00ff"] = voice ("drawn chorus.wav").getFullPathName();
    page->notes[0].word = "ho";
    page->saveSection (50000);
    file = written();
    // There is no sungVoice, because the page holds no voice for this token.
    EXPECT_EQ (keysOf (file["chorus"]), "notes lyrics nextId ref refVoice token take sung");
    EXPECT_EQ (file["chorus"]["take"].toString(), voice ("drawn chorus.wav").getFullPathName());
    EXPECT_EQ (file["chorus"]["sung"][0]["w"].toString(), "hey");
    EXPECT_EQ (file["verse 1"]["lyrics"].toString(), "first");

    // The next run finds the chorus as it was left.
    ASSERT_TRUE (voice ("drawn chorus.wav").replaceWithText ("x"));
    // A second page on the same song stands for the next run. The take's file was created just
    // above, as a take without one would not be restored.
    DrawSing again (context, theme);
    for (const char* item : { "Verse 1", "Chorus", "Verse 2" })
        again.sectionBox.addItem (item, again.sectionBox.getNumItems() + 1);
    again.sectionBox.setSelectedItemIndex (1, juce::dontSendNotification);
    // With no voice stored for the take, the page falls back to this one.
    again.voiceBox.setText ("Nova", juce::dontSendNotification);
    again.restoreSection();
    EXPECT_EQ (again.notes, page->notes);
    EXPECT_EQ (again.lyricsBox.getText(), "hey");
    EXPECT_EQ (again.ref, 55);
    EXPECT_EQ (again.jobToken, "00ff00ff00ff");
    EXPECT_EQ (again.sungVoices["00ff00ff00ff"], "Nova");
}

// A file that can't be parsed must not be lost to the next save: its text moves to "draw-sing
// (unreadable).json" and a new file takes its place.
TEST_F (DrawSingState, AMalformedFileGivesTheSentenceAndIsKeptAside)
{
    open ("draw malformed");
    // Cut off in the middle of the notes, so no part of it can be parsed.
    writeState ("{\"verse 1\": {\"notes\": [");
    page->restoreSection();
    EXPECT_TRUE (page->notes.empty());
    EXPECT_TRUE (page->status.startsWith ("\"draw-sing.json\" couldn't be read")) << page->status;

    page->notes = { ds::Note{} };
    page->saveSection (page->lastEditMs + 601);
    // written() waits for the writer, so the file set aside below is already in place when it is
    // read.
    EXPECT_EQ (written()["verse 1"]["notes"].size(), 1);
    EXPECT_EQ (voice ("draw-sing (unreadable).json").loadFileAsString(), "{\"verse 1\": {\"notes\": [");
}
} // namespace
