/*
 * Checks how a song session is written to and read back from its folder, and how the plan for
 * outside tools is derived from a song. Most reading tests start from savedFolder, which saves a
 * valid two-part session with real stems, then damage the folder or alter the JSON before
 * readSession sees it. The plan tests need no audio, as they pass track infos with made-up paths.
 * Together they pin what is tolerated, such as missing keys, long arrays and odd counters, and
 * what makes a folder fail to open, such as a missing stem.
 */
#include "support/AudioFixtures.h"

#include "base/SafeFile.h"
#include "song/job/SessionFile.h"

#include <gtest/gtest.h>

using namespace sv::song;

namespace
{
Song planSong()
{
    Song s;
    s.title = "Night";
    s.bpm = 140;
    // Keys count semitones up from C, so 9 with minor set has to come out as "A minor" in the
    // plan.
    s.key = 9;
    s.minor = true;
    // The second section starts at bar 4; with four beats to the bar the plan gives it as beat 16.
    s.sections = { { "intro", 0, 4, 0.3f }, { "verse", 4, 8, 0.5f } };
    Part loop;
    loop.name = "loop";
    loop.kind = PartKind::libraryLoop;
    // The loop is given a note on purpose: when the plan shows none for it, the reason is its kind
    // and not an empty list.
    loop.notes = { { 0, 1, 60, 0.5f } };
    Part bass;
    bass.name = "bass";
    bass.kind = PartKind::bass;
    bass.notes = { { 0.5, 1.5, 36, 0.75f } };
    Part quiet;
    quiet.name = "pad";
    quiet.kind = PartKind::pad;
    s.parts = { loop, bass, quiet };
    return s;
}

std::vector<sv::song::TrackInfo> infos (int n)
{
    // n may exceed the number of parts, which lets a test ask for a track with no part at its
    // position.
    std::vector<sv::song::TrackInfo> out ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        out[(size_t) i].name = "t" + juce::String (i);
        out[(size_t) i].file = "/songs/Night/stems/0" + juce::String (i + 1) + ".wav";
    }
    return out;
}

/** A folder with a valid "song.json" of two parts and their stems; extra lets a test change keys. */
juce::File savedFolder (const juce::File& folder, const std::function<void (juce::DynamicObject&)>& extra = {})
{
    folder.createDirectory();
    auto song = planSong();
    // Drops the pad, so that parts and stems match one to one.
    song.parts.resize (2);
    job::Status status;
    for (int i = 0; i < 2; ++i)
    {
        auto stem = folder.getChildFile ("stems").getChildFile ("0" + juce::String (i + 1) + ".wav");
        juce::AudioBuffer<float> b (2, 100);
        b.clear();
        EXPECT_TRUE (sv::song::writeStem (stem, b, 48000));
        sv::song::TrackInfo info;
        info.file = stem.getFullPathName();
        status.trackInfos.push_back (info);
    }
    auto v = job::sessionToVar (song, {}, status, folder);
    // The change is made to the finished JSON and not to the session, so a test can store values
    // or leave out keys regardless of what sessionToVar would write.
    if (extra)
        extra (*v.getDynamicObject());
    sv::writeJsonFile (folder.getChildFile ("song.json"), v);
    return folder;
}
} // namespace

TEST (SessionFile, PlanSummarisesTheSongForOutsideTools)
{
    // Four infos meet three parts, so the track at index 3 is the one without a part.
    auto plan = job::planToVar (planSong(), infos (4), juce::File ("/songs/Night/Night - full mix.wav"));
    EXPECT_EQ (plan["key"].toString(), "A minor");
    EXPECT_EQ ((double) plan["bpm"], 140.0);
    EXPECT_EQ ((int) plan["sections"][1]["beat"], 16);
    EXPECT_EQ ((int) plan["sections"][1]["bars"], 8);
    EXPECT_EQ ((int) plan["sections"][0]["beat"], 0);
    auto tracks = plan["tracks"];
    ASSERT_EQ (tracks.size(), 4);
    EXPECT_FALSE (tracks[0].hasProperty ("notes")); // a sample loop
    ASSERT_TRUE (tracks[1].hasProperty ("notes"));
    // Each note becomes a bare array in the order of its fields, a layout that outside tools read
    // by position.
    EXPECT_EQ (juce::JSON::toString (tracks[1]["notes"], true), "[[0.5, 1.5, 36, 0.75]]");
    EXPECT_FALSE (tracks[2].hasProperty ("notes")); // no notes
    EXPECT_FALSE (tracks[3].hasProperty ("notes")); // no part at that position
    EXPECT_EQ (plan["stems"].size(), 4);
    EXPECT_EQ (plan["mix"].toString(), "/songs/Night/Night - full mix.wav");
    EXPECT_FALSE (plan.hasProperty ("midi"));

    // A song with nothing in it gives a void value instead of a plan with empty lists.
    Song empty;
    EXPECT_TRUE (job::planToVar (empty, {}, {}).isVoid());
}

TEST (SessionFile, PlanFilesAreWrittenTogetherOrNotAtAll)
{
    sv::test::TempFolder temp;
    auto folder = temp.file ("song");
    auto app = temp.file ("app");
    // The song folder does not exist yet, so the copy in the app folder must not appear either;
    // otherwise it would describe a song that was not saved.
    job::writePlan (folder, app, planSong(), infos (3), {});
    EXPECT_FALSE (app.getChildFile ("latest-song.json").exists()); // no song folder yet
    folder.createDirectory();
    job::writePlan (folder, app, planSong(), infos (3), {});
    auto text = folder.getChildFile ("plan.json").loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\n"));
    // Both files hold the same text to the byte, line ends included.
    EXPECT_EQ (text, app.getChildFile ("latest-song.json").loadFileAsString());
}

TEST (SessionFile, EditCounterNeverFallsBehindTheStemsFolder)
{
    sv::test::TempFolder temp;
    struct Case
    {
        // The result is the larger of the saved counter and the file count, plus one: 5 against 12
        // files gives 13, 20 against 12 gives 21, and -4 against 2 gives 3. The largest int is
        // first cut to 1000000000, which leaves room to count on without overflow.
        int saved, extraFiles, expected;
    } cases[] = { { 5, 10, 13 }, { 20, 10, 21 }, { -4, 0, 3 }, { 2147483647, 0, 1000000001 } }; // the two stems count as files;
                                                                                                // a forged counter is bounded
    for (auto& c : cases)
    {
        // The saved value is part of the folder name, so no case counts the files of another.
        auto folder = savedFolder (temp.file ("s" + juce::String (c.saved)),
                                   [&] (juce::DynamicObject& o) { o.setProperty ("editCounter", c.saved); });
        for (int i = 0; i < c.extraFiles; ++i)
            folder.getChildFile ("stems").getChildFile ("old " + juce::String (i) + ".wav").replaceWithText ("x");
        job::SavedSession saved;
        ASSERT_TRUE (job::readSession (folder, saved).wasOk());
        EXPECT_EQ (saved.session.editCounter, c.expected) << c.saved;
    }
}

TEST (SessionFile, MissingKeysReadAsDefaultsAndOversizedArraysAreCut)
{
    sv::test::TempFolder temp;
    auto folder = savedFolder (temp.file ("a"),
                               [] (juce::DynamicObject& o)
                               {
                                   o.removeProperty ("render");
                                   o.removeProperty ("seed");
                                   juce::Array<juce::var> layers;
                                   // Each value encodes its place as layer * 100 + band. Reading
                                   // 309 at [3][9] therefore shows that the surplus layer and
                                   // bands were dropped without shifting the rest.
                                   for (int i = 0; i < 5; ++i)
                                   {
                                       juce::Array<juce::var> bands;
                                       for (int b = 0; b < 12; ++b)
                                           bands.add (i * 100 + b);
                                       layers.add (bands);
                                   }
                                   // The var copied here refers to the same object that o holds,
                                   // so setting the property through it changes the JSON about to
                                   // be written.
                                   auto ref = o.getProperty ("ref");
                                   ref.getDynamicObject()->setProperty ("stemBands", layers);
                               });
    job::SavedSession saved;
    ASSERT_TRUE (job::readSession (folder, saved).wasOk());
    EXPECT_EQ (saved.session.render.sampleRate, 48000.0);
    EXPECT_EQ (saved.session.render.nostalgia, 0.0f);
    EXPECT_EQ (saved.session.render.echo, 0.0f);
    EXPECT_EQ (saved.session.seed, 0u);
    EXPECT_EQ (saved.session.reference.layerBands[3][9], 309.0f);
    // The gaps above cost nothing else: the stems and the folder are still read in full.
    EXPECT_EQ (saved.rendered.stems.size(), 2u);
    EXPECT_EQ (saved.rendered.folder, folder);
}

TEST (SessionFile, RefusesFoldersThatDontHoldTheirSong)
{
    sv::test::TempFolder temp;
    const std::pair<const char*, std::function<void (const juce::File&)>> cases[] = {
        { "no file", [] (const juce::File& f) { f.getChildFile ("song.json").deleteFile(); } },
        { "empty", [] (const juce::File& f) { f.getChildFile ("song.json").replaceWithText (""); } },
        { "not json", [] (const juce::File& f) { f.getChildFile ("song.json").replaceWithText ("{\"song\": "); } },
        { "no song", [] (const juce::File& f) { f.getChildFile ("song.json").replaceWithText ("{\"version\": 1}"); } },
        { "missing stem", [] (const juce::File& f) { f.getChildFile ("stems").getChildFile ("02.wav").deleteFile(); } },
        { "stem is a folder",
          [] (const juce::File& f)
          {
              // The file has to go first, as a folder can't be made under a name that is taken.
              // What remains exists but is no file, so a plain test for existence would accept it.
              f.getChildFile ("stems").getChildFile ("02.wav").deleteFile();
              f.getChildFile ("stems").getChildFile ("02.wav").createDirectory();
          } },
    };
    for (auto& [name, damage] : cases)
    {
        // Each case damages a fresh, valid folder, so the failure comes from that one change.
        auto folder = savedFolder (temp.file (name));
        damage (folder);
        job::SavedSession saved;
        EXPECT_TRUE (job::readSession (folder, saved).failed()) << name;
    }
}

TEST (SessionFile, StemNamesStayInsideTheStemsFolder)
{
    // The number is the track's index plus one, padded to two digits: index 2 gives "03" and index
    // 11 gives "12".
    EXPECT_EQ (job::stemFileName (2, "keys", "edit", 42), "03 keys (edit 42).wav");
    EXPECT_EQ (job::stemFileName (11, "bass", "added", 1), "12 bass (added 1).wav");
    for (auto name : { "../x", "a/b", "..", "c:\\d" })
    {
        auto file = juce::File ("/songs/s/stems").getChildFile (job::stemFileName (0, name, "edit", 1));
        // getChildFile follows "../" and separators, so one left in the name would show up here as
        // a different parent folder.
        EXPECT_EQ (file.getParentDirectory().getFullPathName(), "/songs/s/stems") << name;
    }
}
