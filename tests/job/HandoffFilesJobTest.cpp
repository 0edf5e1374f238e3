// The song job's DAW hand-off files over a written song folder: made once, reused while nothing
// changed, remade after an edit, a deleted file or (the cue WAV) a new rate, and never written
// outside the folder or over a folder.

#include "WrittenSongFixture.h"

#include "song/model/PartKind.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>

using sv::song::SongJob;
using sv::song::SongJobWork;
using namespace svtest::written;

namespace
{
struct Maker
{
    const char* suffix;
    std::function<juce::File (SongJob&)> make;
    const char* magic; // the first bytes of a good file
};

const std::vector<Maker>& makers()
{
    static const std::vector<Maker> all{
        { " - midi.mid", [] (SongJob& j) { return j.allMidi(); }, "MThd" },
        { " - locators.mid", [] (SongJob& j) { return j.locatorsMidi(); }, "MThd" },
        { " - chords and bass.mid", [] (SongJob& j) { return j.chordsAndBassMidi(); }, "MThd" },
        { " - FL markers.flp", [] (SongJob& j) { return j.flpMarkers(); }, "FLhd" },
        { " - markers.wav", [] (SongJob& j) { return j.cueWav (44100.0); }, "RIFF" },
    };
    return all;
}

bool startsWith (const juce::File& file, const char* magic)
{
    juce::MemoryBlock head;
    return file.existsAsFile() && file.loadFileAsData (head) && head.getSize() >= 4 && std::memcmp (head.getData(), magic, 4) == 0;
}

/** A job with a written song open in app/Songs/<title>. */
struct WrittenSong
{
    TempFolder app;
    SongJobWork work{ { app.folder, toneRender, {} } };
    SongJob job{ work.hooks() };
    juce::File folder = app.folder.getChildFile ("Songs").getChildFile ("Rain");

    explicit WrittenSong (sv::song::Song song = makeSong ("Rain", 3))
    {
        folder.createDirectory();
        publishWritten (work, job, folder, song);
    }

    /** Publishes the open song with a new tempo: a new song version. */
    void edit (double bpm)
    {
        auto song = job.openSongCopy();
        song.bpm = bpm;
        job.publish (song, job.getStatus().trackInfos);
    }
};
} // namespace

TEST (HandoffFilesJob, NothingWithoutAnOpenSong)
{
    TempFolder app;
    SongJobWork work{ { app.folder, toneRender, {} } };
    SongJob job{ work.hooks() };
    for (const auto& m : makers())
        EXPECT_EQ (m.make (job), juce::File()) << m.suffix;
    EXPECT_EQ (app.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (HandoffFilesJob, ReusedUntilAnEditOrADeletion)
{
    WrittenSong written;
    for (const auto& m : makers())
    {
        SCOPED_TRACE (m.suffix);
        const auto file = m.make (written.job);
        EXPECT_EQ (file, written.folder.getChildFile (juce::String ("Rain") + m.suffix));
        EXPECT_TRUE (startsWith (file, m.magic));

        // Asked again with nothing changed: the file on disk is handed back as it is.
        ASSERT_TRUE (file.replaceWithText ("kept"));
        EXPECT_EQ (m.make (written.job), file);
        EXPECT_EQ (file.loadFileAsString(), "kept");

        // Deleted by hand: made again, though the song is unchanged.
        ASSERT_TRUE (file.deleteFile());
        EXPECT_EQ (m.make (written.job), file);
        EXPECT_TRUE (startsWith (file, m.magic));
    }

    // An edit makes every file again.
    for (const auto& m : makers())
        ASSERT_TRUE (written.folder.getChildFile (juce::String ("Rain") + m.suffix).replaceWithText ("stale"));
    written.edit (100.0);
    for (const auto& m : makers())
        EXPECT_TRUE (startsWith (m.make (written.job), m.magic)) << m.suffix;
}

TEST (HandoffFilesJob, CueWavFollowsTheRate)
{
    WrittenSong written; // 120 BPM, sections at bars 0 and 4 of 8
    const auto file = written.job.cueWav (44100.0);
    ASSERT_TRUE (file.existsAsFile());
    const auto at44 = file.getSize();
    ASSERT_TRUE (file.replaceWithText ("kept"));
    EXPECT_EQ (written.job.cueWav (44100.0), file);
    EXPECT_EQ (file.loadFileAsString(), "kept");

    // A new device rate remakes it; rate 0 (not prepared yet) means 48 kHz, the same file again.
    EXPECT_EQ (written.job.cueWav (48000.0), file);
    const auto at48 = file.getSize();
    EXPECT_EQ (at48 - at44, 2 * (768000 - 705600));
    ASSERT_TRUE (file.replaceWithText ("kept"));
    EXPECT_EQ (written.job.cueWav (0.0), file);
    EXPECT_EQ (file.loadFileAsString(), "kept");
}

TEST (HandoffFilesJob, NamesStayInsideTheSongFolder)
{
    for (const juce::String title : { "../../escape", "a/b\\c", "..", "" })
    {
        SCOPED_TRACE (title);
        WrittenSong written (makeSong ("Rain", 1));
        auto song = written.job.openSongCopy();
        song.title = title;
        written.job.publish (song, written.job.getStatus().trackInfos);
        for (const auto& m : makers())
        {
            const auto file = m.make (written.job);
            ASSERT_TRUE (file.existsAsFile()) << m.suffix;
            EXPECT_EQ (file.getParentDirectory(), written.folder);
            EXPECT_TRUE (file.getFileName().endsWith (m.suffix));
        }
        EXPECT_EQ (written.app.folder.getChildFile ("Songs").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    }
}

TEST (HandoffFilesJob, AFolderInThePlaceIsLeftAlone)
{
    WrittenSong written;
    for (const auto& m : makers())
    {
        SCOPED_TRACE (m.suffix);
        const auto made = m.make (written.job);
        ASSERT_TRUE (made.existsAsFile());
        // Even with the song unchanged and the stamp matching, a folder is never taken for the file.
        ASSERT_TRUE (made.deleteFile());
        ASSERT_TRUE (made.createDirectory());
        ASSERT_TRUE (made.getChildFile ("mine.txt").replaceWithText ("keep me"));
        EXPECT_EQ (m.make (written.job), juce::File());
        EXPECT_EQ (made.getChildFile ("mine.txt").loadFileAsString(), "keep me");
        written.edit (110.0);
        EXPECT_EQ (m.make (written.job), juce::File());
        EXPECT_TRUE (made.isDirectory());
        // Once the folder has gone the file is made again.
        ASSERT_TRUE (made.deleteRecursively());
        EXPECT_TRUE (startsWith (m.make (written.job), m.magic));
    }
}

TEST (HandoffFilesJob, AnUnusableTempoWritesNothingAndKeepsTheOldFile)
{
    WrittenSong written;
    std::vector<juce::File> files;
    for (const auto& m : makers())
        files.push_back (m.make (written.job));
    written.edit (0.0);
    for (size_t i = 0; i < makers().size(); ++i)
    {
        EXPECT_EQ (makers()[i].make (written.job), juce::File()) << makers()[i].suffix;
        EXPECT_TRUE (startsWith (files[i], makers()[i].magic)); // the last good file stays
    }
    written.edit (95.0);
    for (const auto& m : makers())
        EXPECT_TRUE (startsWith (m.make (written.job), m.magic)) << m.suffix;
}

TEST (HandoffFilesJob, LoopSongsCarryTheLoopsChordsAndBass)
{
    auto song = makeSong ("Loops", 3);
    song.parts[1].kind = sv::song::PartKind::libraryLoop;
    song.parts[2].kind = sv::song::PartKind::drums;
    WrittenSong written (song);
    const auto file = written.job.allMidi();
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    ASSERT_TRUE (midi.readFrom (in));
    // The conductor, the lead and the drums, then the loops' chords and bass.
    ASSERT_EQ (midi.getNumTracks(), 5);
    EXPECT_EQ (midi.getTrack (3)->getEventPointer (0)->message.getTextFromTextMetaEvent(), "chords (from your loops)");
    EXPECT_EQ (midi.getTrack (4)->getEventPointer (0)->message.getTextFromTextMetaEvent(), "bass (from your loops)");
    EXPECT_EQ (midi.getTrack (2)->getEventPointer (1)->message.getChannel(), 10);
}

TEST (HandoffFilesJob, MakersCalledFromSeveralThreadsAgree)
{
    WrittenSong written;
    std::vector<std::thread> threads;
    std::vector<std::vector<juce::File>> results (4);
    for (size_t t = 0; t < results.size(); ++t)
        threads.emplace_back (
            [&, t]
            {
                for (int round = 0; round < 3; ++round)
                    for (const auto& m : makers())
                        results[t].push_back (m.make (written.job));
            });
    for (auto& thread : threads)
        thread.join();
    for (const auto& r : results)
        for (size_t i = 0; i < r.size(); ++i)
            EXPECT_EQ (r[i], written.folder.getChildFile (juce::String ("Rain") + makers()[i % makers().size()].suffix));
    for (const auto& m : makers())
        EXPECT_TRUE (startsWith (written.folder.getChildFile (juce::String ("Rain") + m.suffix), m.magic));
    // No temporary file is left beside them.
    EXPECT_EQ (written.folder.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0);
}
