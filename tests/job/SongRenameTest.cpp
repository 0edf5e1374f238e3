// Renaming the open song through the song job, on song folders made here.

#include "WrittenSongFixture.h"

#include "base/SafeFile.h"
#include "song/model/SongFolder.h"
#include "song/work/SongRename.h"

#include <gtest/gtest.h>

#include <atomic>

using sv::song::SongJob;
using sv::song::SongJobWork;
using EditOp = SongJob::EditOp;
using namespace svtest::written;
namespace job = sv::song::job;

namespace
{
struct SongsFolder
{
    TempFolder temp, app;
    juce::File songs = app.folder.getChildFile ("Songs");
    SongJobWork work{ { app.folder, toneRender, {} } };
    SongJob job{ work.hooks() };

    explicit SongsFolder (const juce::String& title = "Rain", int parts = 2)
    {
        songs.createDirectory();
        const auto folder = songs.getChildFile (title);
        folder.createDirectory();
        publishWritten (work, job, folder, makeSong (title, parts));
        job.start();
    }

    /** Submits the rename and waits until the job has handled it. */
    SongJob::Status rename (const juce::String& name)
    {
        const int handled = job.requestsHandled();
        job.submitRename (name);
        EXPECT_TRUE (waitFor ([&] { return job.requestsHandled() > handled; }));
        return job.getStatus();
    }

    juce::var renames() const { return juce::JSON::parse (app.folder.getChildFile (sv::song::renamedSongsFileName)); }
};
} // namespace

TEST (SongRename, TheFolderItsTitledFilesAndEveryPathFollowTheNewTitle)
{
    SongsFolder s;
    const auto oldFolder = s.job.songFolder();
    oldFolder.getChildFile ("Rain notes.txt").replaceWithText ("notes");
    oldFolder.getChildFile ("other.txt").replaceWithText ("other");
    oldFolder.getChildFile ("vocals").createDirectory();
    oldFolder.getChildFile ("vocals").getChildFile ("Rain take.wav").replaceWithText ("take");
    // A sample of the song's own folder, and an edit whose undo snapshot holds the old paths.
    auto song = s.job.openSongCopy();
    song.parts[1].samplePath = oldFolder.getChildFile ("vocals").getChildFile ("Rain take.wav").getFullPathName();
    s.job.publish (song, s.job.getStatus().trackInfos);
    s.job.silenceTicks (0, { { 0, 512 } }, true);
    ASSERT_TRUE (waitFor ([&] { return s.job.getStatus().undoLabel.isNotEmpty(); }));
    const int v = s.job.getStatus().songVersion;

    const auto status = s.rename ("  Night/Bus: Two  ");
    const auto folder = s.songs.getChildFile ("Night-Bus- Two");
    EXPECT_EQ (status.message, "renamed to \"Night-Bus- Two\"");
    EXPECT_EQ (status.song.title, "Night-Bus- Two");
    EXPECT_EQ (status.songVersion, v + 1);
    EXPECT_EQ (s.job.songFolder(), folder);
    EXPECT_FALSE (oldFolder.exists());
    EXPECT_EQ (status.oldFolderPath, oldFolder.getFullPathName());
    EXPECT_EQ (status.newFolderPath, folder.getFullPathName());

    // Files directly in the folder named by the title follow it; the rest keep their names.
    EXPECT_TRUE (folder.getChildFile ("Night-Bus- Two - full mix.wav").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("Night-Bus- Two notes.txt").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("other.txt").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("vocals").getChildFile ("Rain take.wav").existsAsFile());
    EXPECT_EQ (s.job.openSongCopy().parts[1].samplePath, folder.getChildFile ("vocals").getChildFile ("Rain take.wav").getFullPathName());
    EXPECT_EQ (status.rendered.mix, folder.getChildFile ("Night-Bus- Two - full mix.wav"));
    EXPECT_EQ (status.rendered.midi, folder.getChildFile ("Night-Bus- Two.mid"));
    EXPECT_EQ (status.rendered.folder, folder);
    for (auto& info : status.trackInfos)
    {
        EXPECT_TRUE (juce::File (info.file).isAChildOf (folder.getChildFile ("stems"))) << info.file;
        EXPECT_TRUE (juce::File (info.file).existsAsFile()) << info.file;
    }

    // The record for stored references, and a song.json that opens from the new folder.
    EXPECT_EQ (s.renames().getProperty (oldFolder.getFullPathName().toLowerCase(), {}).toString(), folder.getFullPathName());
    job::SavedSession saved;
    ASSERT_TRUE (job::readSession (folder, saved).wasOk());
    EXPECT_EQ (saved.song.title, "Night-Bus- Two");
    EXPECT_EQ (saved.rendered.mix, folder.getChildFile ("Night-Bus- Two - full mix.wav"));

    // Undo after the rename brings the edit back, not the old folder or title.
    s.job.editTrack (-1, EditOp::undo);
    ASSERT_TRUE (waitFor ([&] { return s.job.getStatus().songVersion == v + 2; }));
    const auto undone = s.job.getStatus();
    EXPECT_EQ (undone.song.title, "Night-Bus- Two");
    EXPECT_TRUE (s.job.openSongCopy().parts[0].silent.empty());
    for (auto& info : undone.trackInfos)
        EXPECT_TRUE (juce::File (info.file).existsAsFile()) << info.file;
    ASSERT_TRUE (job::readSession (folder, saved).wasOk());
}

TEST (SongRename, NamesAreCleanedNumberedAndKeptInsideTheSongsFolder)
{
    SongsFolder s ("Blue");
    s.songs.getChildFile ("Sky").createDirectory();
    s.songs.getChildFile ("Sky 2").createDirectory();

    // A clash goes to the first free number; the title stays the name itself.
    auto status = s.rename ("Sky");
    EXPECT_EQ (status.song.title, "Sky");
    EXPECT_EQ (s.job.songFolder(), s.songs.getChildFile ("Sky 3"));
    EXPECT_TRUE (s.songs.getChildFile ("Sky").isDirectory());
    EXPECT_TRUE (s.songs.getChildFile ("Sky 3").getChildFile ("Sky - full mix.wav").existsAsFile());

    // Nothing to do: the same title, or nothing left of the name. No sentence, no new version.
    for (auto* name : { "Sky", "   ", "" })
    {
        const auto before = s.job.getStatus();
        status = s.rename (name);
        EXPECT_EQ (status.songVersion, before.songVersion) << name;
        EXPECT_EQ (status.message, before.message) << name;
        EXPECT_EQ (s.job.songFolder(), s.songs.getChildFile ("Sky 3")) << name;
    }

    // 80 characters keep their first 60.
    const auto longName = juce::String::repeatedString ("abcdefghij", 8);
    status = s.rename (longName);
    EXPECT_EQ (status.song.title, longName.substring (0, 60));
    EXPECT_EQ (s.job.songFolder().getFileName(), longName.substring (0, 60));

    // Names that look like paths stay one folder inside the songs folder.
    for (auto* name : { "..", "../../escape", "a/../../b", "..\\..\\c" })
    {
        status = s.rename (name);
        EXPECT_EQ (s.job.songFolder().getParentDirectory(), s.songs) << name;
        EXPECT_TRUE (s.job.songFolder().isDirectory()) << name;
    }
    EXPECT_EQ (s.songs.getNumberOfChildFiles (juce::File::findDirectories), 3);
    EXPECT_EQ (s.app.folder.getNumberOfChildFiles (juce::File::findDirectories), 1);

    // A leading "~" is taken literally: the title keeps it, the folder never becomes the home folder.
    status = s.rename ("~");
    EXPECT_EQ (status.song.title, "~");
    EXPECT_EQ (s.job.songFolder().getParentDirectory(), s.songs);
    status = s.rename ("~/night");
    EXPECT_EQ (status.song.title, "~-night");
    EXPECT_EQ (s.job.songFolder(), s.songs.getChildFile ("_-night"));
}

TEST (SongRename, AChangeOfLetterCaseIsAnOrdinaryMoveHere)
{
    SongsFolder s;
    const auto status = s.rename ("rain");
    EXPECT_EQ (status.song.title, "rain");
    EXPECT_TRUE (s.job.songFolder().getChildFile ("rain - full mix.wav").existsAsFile());
    EXPECT_EQ (s.job.songFolder().getFileName(), sv::song::file::isSameFolder (s.songs.getChildFile ("Rain"), s.songs.getChildFile ("rain"))
                                                     ? juce::String ("Rain")
                                                     : juce::String ("rain"));
}

TEST (SongRename, AFileThatCannotBeRenamedKeepsItsNameAndItsPath)
{
    SongsFolder s;
    const auto folder = s.job.songFolder();
    // A file already holds the MIDI file's new name: neither is replaced.
    folder.getChildFile ("Sun.mid").replaceWithText ("someone else's");
    const auto status = s.rename ("Sun");
    const auto moved = s.songs.getChildFile ("Sun");
    EXPECT_EQ (moved.getChildFile ("Sun.mid").loadFileAsString(), "someone else's");
    EXPECT_EQ (moved.getChildFile ("Rain.mid").loadFileAsString(), "midi");
    EXPECT_EQ (status.rendered.midi, moved.getChildFile ("Rain.mid"));
    EXPECT_EQ (status.rendered.mix, moved.getChildFile ("Sun - full mix.wav"));
}

TEST (SongRename, OtherTakesFollowAndRenamesCanBeFollowedLater)
{
    SongsFolder s;
    const auto rain = s.job.songFolder();
    const auto take2 = s.songs.getChildFile ("Rain take 2");
    take2.createDirectory();
    auto* other = new juce::DynamicObject();
    other->setProperty ("takes", juce::Array<juce::var>{ rain.getFullPathName(), take2.getFullPathName() });
    other->setProperty ("kept", 7);
    // A track this take borrowed from the renamed song, and one of its own.
    const auto borrowed = rain.getChildFile ("stems").getChildFile ("01 Keys (take 4).wav").getFullPathName();
    const auto own = take2.getChildFile ("stems").getChildFile ("01 Drums (added 1).wav").getFullPathName();
    other->setProperty ("stems", juce::Array<juce::var>{ borrowed, own });
    ASSERT_TRUE (sv::writeJsonFile (take2.getChildFile ("song.json"), juce::var (other)));
    s.job.withLock ([&] (SongJob::EditArgs&, SongJob::Status& st) { st.takes = { rain, take2 }; });

    auto status = s.rename ("Sun");
    const auto sun = s.songs.getChildFile ("Sun");
    ASSERT_EQ (status.takes.size(), 2);
    EXPECT_EQ (status.takes[0], sun);
    EXPECT_EQ (status.takes[1], take2);
    auto otherAfter = juce::JSON::parse (take2.getChildFile ("song.json"));
    EXPECT_EQ (otherAfter.getProperty ("takes", {})[0].toString(), sun.getFullPathName());
    EXPECT_EQ (otherAfter.getProperty ("takes", {})[1].toString(), take2.getFullPathName());
    EXPECT_EQ ((int) otherAfter.getProperty ("kept", {}), 7);
    EXPECT_EQ (otherAfter.getProperty ("stems", {})[0].toString(), sun.getChildFile ("stems/01 Keys (take 4).wav").getFullPathName());
    EXPECT_EQ (otherAfter.getProperty ("stems", {})[1].toString(), own);
    EXPECT_EQ (juce::JSON::parse (sun.getChildFile ("song.json")).getProperty ("takes", {})[0].toString(), ".");

    // A -> B -> C: both moves are recorded, and the first name reaches the last folder.
    s.rename ("Moon");
    const auto moon = s.songs.getChildFile ("Moon");
    EXPECT_EQ (s.renames().getDynamicObject()->getProperties().size(), 2);
    EXPECT_EQ (sv::song::followRenames (s.app.folder, rain), moon);
    EXPECT_EQ (sv::song::followRenames (s.app.folder, sun), moon);
    EXPECT_EQ (sv::song::followRenames (s.app.folder, take2), take2); // it holds a song: never followed
}

// The take list is read from a file: a take that isn't one of the app's songs is never written to.
TEST (SongRename, TakesOutsideTheSongsFolderAreNeverWritten)
{
    SongsFolder s;
    const auto rain = s.job.songFolder();
    TempFolder outside;
    const auto elsewhere = outside.folder.getChildFile ("not a song");
    ASSERT_TRUE (elsewhere.createDirectory());
    const auto text = "{\"takes\": [" + juce::JSON::toString (rain.getFullPathName()) + "]}";
    ASSERT_TRUE (elsewhere.getChildFile ("song.json").replaceWithText (text));
    s.job.withLock ([&] (SongJob::EditArgs&, SongJob::Status& st) { st.takes = { rain, elsewhere }; });

    s.rename ("Sun");
    EXPECT_TRUE (s.songs.getChildFile ("Sun").isDirectory());
    EXPECT_EQ (elsewhere.getChildFile ("song.json").loadFileAsString(), text);
}

TEST (FollowRenames, StopsAtBrokenEntriesAndAfterTwentyHops)
{
    TempFolder app, songs;
    const auto a = songs.folder.getChildFile ("a"), b = songs.folder.getChildFile ("b"), c = songs.folder.getChildFile ("c");
    const auto file = app.folder.getChildFile (sv::song::renamedSongsFileName);

    EXPECT_EQ (sv::song::followRenames (app.folder, a), a); // no file yet
    file.replaceWithText ("{ not json");
    EXPECT_EQ (sv::song::followRenames (app.folder, a), a);

    auto* map = new juce::DynamicObject();
    map->setProperty (a.getFullPathName().toLowerCase(), b.getFullPathName());
    map->setProperty (b.getFullPathName().toLowerCase(), a.getFullPathName()); // a cycle
    map->setProperty (c.getFullPathName().toLowerCase(), "relative/path");
    ASSERT_TRUE (sv::writeJsonFile (file, juce::var (map)));
    EXPECT_EQ (sv::song::followRenames (app.folder, a), a); // twenty hops: back where it started
    EXPECT_EQ (sv::song::followRenames (app.folder, c), c);
}

TEST (SongRename, MovesNeverReplaceAndSameFolderMeansTheSameOnDisk)
{
    TempFolder t;
    const auto from = t.folder.getChildFile ("from"), taken = t.folder.getChildFile ("taken");
    from.createDirectory();
    from.getChildFile ("x.txt").replaceWithText ("x");
    taken.createDirectory(); // appeared since any check: an empty folder must not be replaced

    EXPECT_FALSE (sv::song::moveWithoutReplacing (from, taken));
    EXPECT_TRUE (from.getChildFile ("x.txt").existsAsFile());
    EXPECT_TRUE (taken.isDirectory());

    const auto file = t.folder.getChildFile ("file.txt");
    file.replaceWithText ("kept");
    EXPECT_FALSE (sv::song::moveWithoutReplacing (from.getChildFile ("x.txt"), file));
    EXPECT_EQ (file.loadFileAsString(), "kept");

    const auto free = t.folder.getChildFile ("free");
    EXPECT_TRUE (sv::song::moveWithoutReplacing (from, free));
    EXPECT_TRUE (free.getChildFile ("x.txt").existsAsFile());
    EXPECT_FALSE (from.exists());

    EXPECT_TRUE (sv::song::file::isSameFolder (free, free));
    EXPECT_FALSE (sv::song::file::isSameFolder (free, taken));
    EXPECT_FALSE (sv::song::file::isSameFolder (free, juce::File()));
    const auto link = t.folder.getChildFile ("link");
    if (free.createSymbolicLink (link, false))
        EXPECT_TRUE (sv::song::file::isSameFolder (link, free));
    // On a disk that tells letter case apart, "Free" is another folder; elsewhere the same one.
    const auto otherCase = t.folder.getChildFile ("Free");
    otherCase.createDirectory();
    EXPECT_EQ (sv::song::file::isSameFolder (otherCase, free), otherCase.getChildFile ("x.txt").existsAsFile());
}

TEST (SongRename, ASongThatCannotBeSavedWhereItMovedGoesBack)
{
    SongsFolder s;
    const auto folder = s.job.songFolder();
    const auto before = s.job.getStatus();
    // "song.json" replaced by a folder can't be written over, so the moved song couldn't be opened.
    folder.getChildFile ("song.json").deleteFile();
    folder.getChildFile ("song.json").getChildFile ("inner").createDirectory();

    const auto status = s.rename ("Sun");
    EXPECT_EQ (status.message, "couldn't rename it: is one of its files open in another app?");
    EXPECT_EQ (status.song.title, "Rain");
    EXPECT_EQ (status.songVersion, before.songVersion);
    EXPECT_EQ (s.job.songFolder(), folder);
    EXPECT_TRUE (folder.getChildFile ("Rain - full mix.wav").existsAsFile());
    EXPECT_FALSE (s.songs.getChildFile ("Sun").exists());
    EXPECT_EQ (status.trackInfos, before.trackInfos);
    EXPECT_EQ (status.rendered.mix, before.rendered.mix);
    EXPECT_FALSE (s.app.folder.getChildFile (sv::song::renamedSongsFileName).exists());
}

// The rename's last save fails (a full disk): the files keep their old names beside the new ones,
// so the song file on disk, which still names the old ones, finds every file; the job says so.
TEST (SongRename, ALastSaveThatFailsKeepsTheOldNames)
{
    TempFolder temp, app;
    const auto songs = app.folder.getChildFile ("Songs");
    ASSERT_TRUE (songs.getChildFile ("Rain").createDirectory());
    SongJobWork work{ { app.folder, toneRender, {} } };
    std::atomic<bool> diskFull{ false };
    auto hooks = work.hooks();
    hooks.sessionSave = [inner = hooks.sessionSave, &diskFull] (SongJob& j) -> std::function<bool()>
    {
        auto write = inner (j);
        if (!write || !diskFull)
            return write;
        return [] { return false; };
    };
    SongJob job{ hooks };
    publishWritten (work, job, songs.getChildFile ("Rain"), makeSong ("Rain", 2));
    job.start();

    diskFull = true;
    const int handled = job.requestsHandled();
    job.submitRename ("Sun");
    ASSERT_TRUE (waitFor ([&] { return job.requestsHandled() > handled; }));
    job.flushSaves();
    const auto status = job.getStatus();
    EXPECT_EQ (status.stage, job::failed);
    EXPECT_EQ (status.message, "couldn't save the song. is your Music folder writable?");
    EXPECT_EQ (status.saveFailures, 1);

    const auto folder = songs.getChildFile ("Sun");
    job::SavedSession saved;
    ASSERT_TRUE (job::readSession (folder, saved).wasOk());
    EXPECT_EQ (saved.song.title, "Rain") << "the song file on disk is the one written before the move";
    EXPECT_TRUE (saved.rendered.mix.existsAsFile()) << saved.rendered.mix.getFullPathName();
    EXPECT_TRUE (saved.rendered.midi.existsAsFile()) << saved.rendered.midi.getFullPathName();
    EXPECT_TRUE (folder.getChildFile ("Sun - full mix.wav").existsAsFile()) << "the new names are there too";
}
