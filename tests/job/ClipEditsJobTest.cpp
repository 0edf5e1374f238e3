// Clip edits, duplicates and MIDI tracks through the song job, on song folders made here.

#include "WrittenSongFixture.h"

#include "audio/engine/EngineTypes.h"

#include <gtest/gtest.h>

using sv::song::SongJob;
using sv::song::SongJobWork;
using EditOp = SongJob::EditOp;
using namespace svtest::written;

namespace
{
// A written song, published into a job that is ready for edits. The members build on one another
// in order: folder needs temp, work needs app, and job needs the hooks of work. Moving one ahead
// of what it uses would read an unbuilt member.
struct OpenSong
{
    TempFolder temp, app;
    juce::File folder = temp.folder.getChildFile ("Rain");
    SongJobWork work{ { app.folder, toneRender, {} } };
    SongJob job{ work.hooks() };

    explicit OpenSong (sv::song::Song song)
    {
        folder.createDirectory();
        publishWritten (work, job, folder, song);
    }

    int version() const { return job.getStatus().songVersion; }
    // For edits that may end without a new version, where waiting for the version to rise would
    // run into the timeout. Returns false if edits are still pending when the wait gives up.
    bool settled()
    {
        return waitFor ([&] { return !job.getStatus().editsPending; });
    }
};

juce::String stemName (const SongJob::Status& status, int track)
{
    return juce::File (status.trackInfos[(size_t) track].file).getFileName();
}
} // namespace

// Three setters queue three edits on one track. Each one renders and raises the version by one, so
// v + 3 means that all of them are done.
TEST (ClipEditsJob, SettersChangeTheirTrackAndRenderANewVersion)
{
    auto song = makeSong ("Rain", 3);
    // Bar 4 already plays bar 2. Copying bar 4 to bar 8 must therefore store 8 as playing 2, the
    // bar really heard, and not 4.
    song.parts[1].barFrom = { { 4, 2 } };
    OpenSong open (song);
    const int v = open.version();
    const int counter = open.work.session (open.job).editCounter;

    open.job.silenceTicks (1, { { 1024, 2048 } }, true);
    open.job.copyBars (1, 4, 1, 8, 1);
    open.job.moveClip (1, 4096, 5120, 6144.0, false);
    ASSERT_TRUE (waitFor ([&] { return open.version() == v + 3; }));

    const auto part = open.job.openSongCopy().parts[1];
    EXPECT_EQ (part.barFrom, (std::map<int, int>{ { 4, 2 }, { 8, 2 } }));
    sv::song::Spans silent;
    silent.add (1024, 2048);
    // Moving a clip leaves its old place silent, so ticks 4096 to 5120 join the span that was
    // silenced directly. The move itself is kept in moved with its starting tick.
    silent.add (4096, 5120);
    EXPECT_EQ (part.silent, silent);
    ASSERT_EQ (part.moved.size(), 1u);
    EXPECT_EQ (part.moved[0].from, 4096.0);
    const auto status = open.job.getStatus();
    // Each edit takes one number from the session's counter, and the stem now on the track is the
    // one from the third.
    EXPECT_EQ (stemName (status, 1), "02 part 1 (edit " + juce::String (counter + 3) + ").wav");
    EXPECT_TRUE (waitFor ([&] { return open.job.getStatus().undoLabel == "clip move in part 1"; })); // kept once the edit returns
    EXPECT_EQ (open.job.editArgs().silences.size(), 0u);                                             // each record is taken once
}

// Records are matched to an edit by track, not taken from the front of the list. Otherwise ticks 0
// to 512 would fall silent on track 1, and track 2's record would be gone.
TEST (ClipEditsJob, AnEditTakesOnlyItsOwnTracksRecord)
{
    OpenSong open (makeSong ("Rain", 3));
    const int v = open.version();
    // A record for track 2 that was never queued, then an edit of track 1 with no record of its own.
    open.job.withLock ([] (SongJob::EditArgs& a, SongJob::Status&) { a.silences.push_back ({ 2, { { 0, 512 } }, true }); });
    open.job.editTrack (1, EditOp::silence);
    ASSERT_TRUE (waitFor ([&] { return open.version() == v + 1; })); // rendered again as it stands
    EXPECT_TRUE (open.job.openSongCopy().parts[1].silent.empty());
    EXPECT_TRUE (open.job.openSongCopy().parts[2].silent.empty());
    EXPECT_EQ (open.job.editArgs().silences.size(), 1u);
}

// The copy keeps the sound settings, here the pitch, but not the lock, while the source stays
// locked. It goes to the end of the list, so index 3 gives the file prefix "04".
TEST (AddedTracks, DuplicateCopiesThePartUnlockedWithItsStem)
{
    auto song = makeSong ("Rain", 3);
    song.parts[1].locked = true;
    song.parts[1].pitchSemis = 2;
    OpenSong open (song);
    const int v = open.version();
    const int counter = open.work.session (open.job).editCounter;

    open.job.duplicateTrack (1);
    ASSERT_TRUE (waitFor ([&] { return open.version() == v + 1; }));
    const auto copy = open.job.openSongCopy();
    ASSERT_EQ (copy.parts.size(), 4u);
    EXPECT_EQ (copy.parts[3].name, "part 1 copy");
    EXPECT_FALSE (copy.parts[3].locked);
    EXPECT_EQ (copy.parts[3].pitchSemis, 2);
    EXPECT_TRUE (copy.parts[1].locked);

    const auto status = open.job.getStatus();
    ASSERT_EQ (status.trackInfos.size(), 4u);
    EXPECT_EQ (stemName (status, 3), "04 part 1 copy (copy " + juce::String (counter + 1) + ").wav");
    const juce::File stem (status.trackInfos[3].file), source (status.trackInfos[1].file);
    EXPECT_NE (stem, source);
    // The copy has a stem file of its own with the same bytes, so the two tracks don't share one
    // file on disk.
    EXPECT_TRUE (stem.hasIdenticalContentTo (source));
    EXPECT_EQ (status.rendered.stems.size(), 4u);
    EXPECT_TRUE (waitFor ([&] { return open.job.getStatus().undoLabel == "duplicate of part 1"; }));
    open.job.flushSaves(); // the save is written just after the job's lock
    EXPECT_EQ (juce::JSON::parse (open.folder.getChildFile ("song.json")).getProperty ("stems", {}).size(), 4);

    // A missing source stem adds nothing, but its number is used up.
    juce::File (status.trackInfos[0].file).deleteFile();
    open.job.duplicateTrack (0);
    // Waits for the queue and not for a version, since this duplicate must not make one. The short
    // sleep leaves time for a wrongly added track to show up before the count.
    ASSERT_TRUE (open.settled());
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_EQ (open.job.openSongCopy().parts.size(), 4u);
    // One number went to the copy that worked and one to the duplicate whose stem was gone.
    EXPECT_EQ (open.work.session (open.job).editCounter, counter + 2);
}

// The limit has to be checked twice: by the setter when it queues, and again by the job when the
// edit runs. Both setters pass here at 15 tracks, so only the second check stops a seventeenth
// track.
TEST (AddedTracks, SixteenTracksHoldEvenWhenTwoAddsQueueAtFifteen)
{
    OpenSong open (makeSong ("Rain", 15));
    const int v = open.version();
    // Both queued while the job waits for the lock: each setter still sees 15 tracks.
    open.job.withLock (
        [&] (SongJob::EditArgs&, SongJob::Status&)
        {
            open.job.duplicateTrack (0);
            open.job.addMidiTrack (3, {});
        });
    ASSERT_TRUE (open.settled());
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_EQ (open.job.openSongCopy().parts.size(), 16u);
    // A single new version shows that the add which came too late changed nothing.
    EXPECT_EQ (open.version(), v + 1);

    // At 16 the setters queue nothing at all.
    open.job.duplicateTrack (0);
    open.job.addMidiTrack (3, {});
    EXPECT_TRUE (open.job.queuedEdits().empty());
    EXPECT_EQ (open.job.openSongCopy().parts.size(), 16u);
}

TEST (AddedTracks, MidiTracksAreNamedAndSoundedAsAsked)
{
    OpenSong open (makeSong ("Rain", 2));
    // The file only has to exist, because a grains track is given its sample when the path is
    // found on disk. The path "gone.wav" below is never created.
    const auto sample = open.temp.folder.getChildFile ("grain source.wav");
    sample.replaceWithText ("not read by the stand-in renderer");
    const juce::String nothingFits = "brakkensol: Glass (nothing in your library fit \"glassy bell\")";

    // The first four fields after the track's number of sound are what is asked for; those from
    // name on are what the new part must hold, with soundAfter the sound it ends up with.
    struct Case
    {
        int sound;
        juce::String text, path, settings;
        const char* name;
        int soundAfter;
        juce::String source;
        bool resound;
        juce::String samplePath, grains;
    };
    // Sound 3 is kept, while 20 comes out as 16. With -1 the words search the library, and with -2
    // the path is used as grains. When the words find nothing or the file is missing, the part
    // falls back to sound 0 and its source says why. Grains without settings ask for a resound
    // instead. "MIDI" and "Grains" tracks are numbered separately.
    const Case cases[] = {
        { 3, "", "", "", "MIDI 1", 3, "brakkensol: " + juce::String (sv::profileFor (3).name), false, "", "" },
        { 20, "", "", "", "MIDI 2", 16, "brakkensol: Cello", false, "", "" },
        { -1, "glassy bell", "", "", "MIDI 3", 0, nothingFits, false, "", "" },
        { -2, "glassy bell", open.temp.folder.getChildFile ("gone.wav").getFullPathName(), "{}", "Grains 1", 0, nothingFits, false, "",
          "" },
        { -2, "dust", sample.getFullPathName(), "{\"amount\": 1}", "Grains 2", 0, "grains: dust", false, sample.getFullPathName(),
          "{\"amount\": 1}" },
        { -2, "dust", sample.getFullPathName(), "", "Grains 3", 0, "grains: dust", true, sample.getFullPathName(), "" },
    };
    // Index of the next new track. The song starts with two parts, so the first case lands at
    // index 2 and its file begins with "03".
    int track = 2;
    for (auto& c : cases)
    {
        const int v = open.version();
        // Read again for each case, because each add takes a number and the stem's name is checked
        // against counter + 1.
        const int counter = open.work.session (open.job).editCounter;
        open.job.addMidiTrack (c.sound, c.text, c.path, c.settings);
        ASSERT_TRUE (waitFor ([&] { return open.version() == v + 1; })) << c.name;
        const auto song = open.job.openSongCopy();
        ASSERT_EQ ((int) song.parts.size(), track + 1);
        const auto& part = song.parts.back();
        EXPECT_EQ (part.name, std::string (c.name));
        EXPECT_EQ (part.kind, sv::song::PartKind::lead);
        EXPECT_TRUE (part.midi);
        EXPECT_TRUE (part.notes.empty());
        EXPECT_EQ (part.sound, c.soundAfter) << c.name;
        EXPECT_EQ (part.source, c.source) << c.name;
        EXPECT_EQ (part.resound, c.resound) << c.name;
        EXPECT_EQ (part.samplePath, c.samplePath) << c.name;
        EXPECT_EQ (part.grains, c.grains) << c.name;
        EXPECT_EQ (part.remix, "a MIDI track: write its notes below");
        EXPECT_EQ (stemName (open.job.getStatus(), track),
                   juce::String (track + 1).paddedLeft ('0', 2) + " " + c.name + " (midi " + juce::String (counter + 1) + ").wav");
        ++track;
    }
    EXPECT_TRUE (waitFor ([&] { return open.job.getStatus().undoLabel == "add a MIDI track"; }));
}

// The other outcome of asking by words: something fits. The part then plays the found file, is
// marked for a resound and names the file in its source, while its own name stays the plain "MIDI
// 1".
TEST (AddedTracks, AMidiTrackFromWordsPlaysTheOneShotThatFits)
{
    OpenSong open (makeSong ("Rain", 1));
    const auto shot = open.temp.folder.getChildFile ("Soft Bell A.wav");
    // One second of a 440 Hz sine in both channels, so the one-shot is a real, readable file with
    // a clear pitch.
    juce::AudioBuffer<float> tone (2, 44100);
    for (int i = 0; i < tone.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            tone.setSample (c, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 44100.0));
    ASSERT_TRUE (sv::song::writeStem (shot, tone, 44100.0));
    sv::song::Library library;
    // Both words of "soft bell" are in the file's name and neither is in the pack name "Mallets",
    // so the match comes from the file.
    library.entries.push_back ({ shot.getFullPathName(), "Mallets", sv::song::SampleKind::melodicShot });
    open.work.setLibrary (open.job, library);

    const int v = open.version();
    open.job.addMidiTrack (-1, "soft bell");
    ASSERT_TRUE (waitFor ([&] { return open.version() == v + 1; }));
    const auto part = open.job.openSongCopy().parts.back();
    EXPECT_EQ (part.name, "MIDI 1");
    EXPECT_TRUE (part.resound);
    EXPECT_EQ (part.samplePath, shot.getFullPathName());
    EXPECT_EQ (part.source, "folder: Soft Bell A");
}
