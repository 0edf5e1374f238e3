#include "support/AudioFixtures.h"

#include "base/JsonText.h"
#include "base/SafeFile.h"
#include "song/job/SessionFile.h"
#include "song/model/SongFolder.h"
#include "song/model/SongPaths.h"

#include <gtest/gtest.h>

using namespace sv::song;

namespace
{
/** A song folder "Songs/Rain" as the job saves it: two stems, a MIDI file, a mix, a plan, a
    vocal recorded into the folder, a library sample outside it and a drum part whose candidates
    are pack names. oldForm writes every path in full, as older files did. */
juce::File saveSongFolder (const juce::File& songs, const juce::File& library, bool oldForm)
{
    const auto folder = songs.getChildFile ("Rain");
    folder.getChildFile ("stems").createDirectory();
    folder.getChildFile ("vocals").createDirectory();
    library.createDirectory();

    Song song;
    song.title = "Rain";
    song.bpm = 90;
    song.sections = { { "verse", 0, 4, 0.5f } };
    Part drums, vocal;
    drums.name = "drums";
    drums.kind = PartKind::drums;
    drums.candidates = { "dusty pack", "drums/kits" }; // pack names, never read against the folder
    drums.kit[36] = library.getChildFile ("kick.wav").getFullPathName();
    vocal.name = "vocal";
    vocal.kind = PartKind::libraryLoop;
    vocal.samplePath = folder.getChildFile ("vocals/take 1.wav").getFullPathName();
    vocal.tune.source = folder.getChildFile ("vocals/take 1.wav").getFullPathName();
    song.parts = { drums, vocal };
    song.drumSamples[38] = library.getChildFile ("snare.wav").getFullPathName();

    job::Status status;
    juce::AudioBuffer<float> b (2, 64);
    b.clear();
    for (auto* name : { "01 drums.wav", "02 vocal.wav" })
    {
        const auto stem = folder.getChildFile ("stems").getChildFile (name);
        EXPECT_TRUE (writeStem (stem, b, 48000));
        TrackInfo info;
        info.file = stem.getFullPathName();
        status.trackInfos.push_back (info);
    }
    EXPECT_TRUE (writeStem (folder.getChildFile ("vocals/take 1.wav"), b, 48000));
    for (auto* name : { "Rain.mid", "Rain - full mix.wav", "plan.json" })
        folder.getChildFile (name).replaceWithText ("x");
    status.rendered.midi = folder.getChildFile ("Rain.mid");
    status.rendered.mix = folder.getChildFile ("Rain - full mix.wav");
    status.rendered.plan = folder.getChildFile ("plan.json");
    status.takes.add (folder);
    status.takes.add (songs.getChildFile ("Rain 2"));
    songs.getChildFile ("Rain 2").createDirectory();

    auto v = job::sessionToVar (song, {}, status, oldForm ? juce::File() : folder);
    EXPECT_TRUE (sv::writeJsonFile (folder.getChildFile ("song.json"), v));
    return folder;
}

void expectOpensWithItsOwnFiles (const juce::File& folder, const juce::File& library, const juce::String& label)
{
    job::SavedSession saved;
    ASSERT_TRUE (job::readSession (folder, saved).wasOk()) << label;
    ASSERT_EQ (saved.rendered.stems.size(), 2u) << label;
    EXPECT_EQ (saved.rendered.stems[1], folder.getChildFile ("stems/02 vocal.wav")) << label;
    EXPECT_EQ (saved.rendered.midi, folder.getChildFile ("Rain.mid")) << label;
    EXPECT_EQ (saved.rendered.mix, folder.getChildFile ("Rain - full mix.wav")) << label;
    EXPECT_EQ (saved.rendered.plan, folder.getChildFile ("plan.json")) << label;
    EXPECT_EQ (saved.song.parts[1].samplePath, folder.getChildFile ("vocals/take 1.wav").getFullPathName()) << label;
    EXPECT_EQ (saved.song.parts[1].tune.source, saved.song.parts[1].samplePath) << label;
    // Files from elsewhere and names that are no paths stay as they were.
    EXPECT_EQ (saved.song.parts[0].kit[36], library.getChildFile ("kick.wav").getFullPathName()) << label;
    EXPECT_EQ (saved.song.drumSamples[38], library.getChildFile ("snare.wav").getFullPathName()) << label;
    EXPECT_EQ (saved.song.parts[0].candidates[0], "dusty pack") << label;
    ASSERT_GE (saved.takes.size(), 1) << label;
    EXPECT_EQ (saved.takes[0], folder) << label;
}
} // namespace

TEST (MovableSongFolder, PathsInsideTheFolderAreStoredRelativeAndOthersInFull)
{
    sv::test::TempFolder temp;
    const auto library = temp.file ("library");
    const auto folder = saveSongFolder (temp.file ("Songs"), library, false);
    juce::var parsed;
    ASSERT_TRUE (sv::readJsonFile (folder.getChildFile ("song.json"), parsed).wasOk());
    EXPECT_EQ (parsed["stems"][0].toString(), "stems/01 drums.wav");
    EXPECT_EQ (parsed["midi"].toString(), "Rain.mid");
    EXPECT_EQ (parsed["plan"].toString(), "plan.json");
    EXPECT_EQ (parsed["takes"][0].toString(), ".");
    EXPECT_EQ (parsed["takes"][1].toString(), temp.file ("Songs/Rain 2").getFullPathName()); // a sibling, in full
    const auto vocal = parsed["song"]["parts"][1];
    EXPECT_EQ (vocal["samplePath"].toString(), "./vocals/take 1.wav");
    EXPECT_EQ (parsed["song"]["parts"][0]["kit"][0][1].toString(), library.getChildFile ("kick.wav").getFullPathName());
    expectOpensWithItsOwnFiles (folder, library, "in place");

    // The song value read on its own (svtool song check) finds the same files.
    Song song;
    ASSERT_TRUE (file::loadSong (folder, song).wasOk());
    EXPECT_EQ (song.parts[1].samplePath, folder.getChildFile ("vocals/take 1.wav").getFullPathName());
    EXPECT_EQ (song.parts[0].candidates[1], "drums/kits");
}

TEST (MovableSongFolder, MovedAndCopiedFoldersOpenWithTheirOwnFilesInBothForms)
{
    for (const bool oldForm : { false, true })
    {
        const juce::String form = oldForm ? "full paths" : "relative paths";
        sv::test::TempFolder temp;
        const auto library = temp.file ("library");
        const auto original = saveSongFolder (temp.file ("Songs"), library, oldForm);

        // A copy elsewhere plays its own stems, never the original's, while the original stays.
        const auto copy = temp.file ("backup/Songs/Rain copy");
        ASSERT_TRUE (copy.getParentDirectory().createDirectory());
        ASSERT_TRUE (original.copyDirectoryTo (copy));
        expectOpensWithItsOwnFiles (copy, library, form + ", copied");

        // A move (a restore, the app folder's new name) opens where it lies.
        const auto moved = temp.file ("Moved/Songs/Rain");
        ASSERT_TRUE (moved.getParentDirectory().createDirectory());
        ASSERT_TRUE (original.moveFileTo (moved));
        expectOpensWithItsOwnFiles (moved, library, form + ", moved");

        // An older file's full path that is not in the opened folder is still read as it is.
        job::SavedSession saved;
        moved.getChildFile ("vocals/take 1.wav").deleteFile();
        ASSERT_TRUE (job::readSession (moved, saved).wasOk());
        if (oldForm)
            EXPECT_EQ (saved.song.parts[1].samplePath, original.getChildFile ("vocals/take 1.wav").getFullPathName());
    }
}

TEST (MovableSongFolder, StoredPathsReadBackInTheOpenedFolder)
{
    const juce::File folder ("/music/Songs/Rain"), opened ("/backup/Rain");
    struct Case
    {
        juce::String path, stored, resolved;
    } cases[] = {
        { "/music/Songs/Rain/stems/01 a.wav", "stems/01 a.wav", "/backup/Rain/stems/01 a.wav" },
        { "/music/Songs/Rain", ".", "/backup/Rain" },
        { "/music/Songs/Rain/~home.wav", "./~home.wav", "/backup/Rain/~home.wav" }, // never the home folder
        { "/music/Songs/Rain 2/stems/01 a.wav", "/music/Songs/Rain 2/stems/01 a.wav", "/music/Songs/Rain 2/stems/01 a.wav" },
        { "/library/kick.wav", "/library/kick.wav", "/library/kick.wav" },
        { "", "", "" },
    };
    for (auto& c : cases)
    {
        const auto stored = file::storedPath (c.path, folder);
        EXPECT_EQ (stored, c.stored) << c.path;
        EXPECT_EQ (file::resolvedPath (stored, opened, {}), c.resolved) << c.path;
    }

    // Where an older file was saved: its plan's folder, or the song folder above a whole-song render's.
    auto savedAt = [] (const juce::String& plan)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("plan", plan);
        return file::savedFolderOf (juce::var (o));
    };
    EXPECT_EQ (savedAt ("/music/Songs/Rain/plan.json"), folder);
    EXPECT_EQ (savedAt ("/music/Songs/Rain/arrangement 3/plan.json"), folder);
    EXPECT_EQ (savedAt ("/elsewhere/Rain/plan.json"), juce::File ("/elsewhere/Rain"));
    EXPECT_EQ (savedAt ("plan.json"), juce::File());
}
