// Tracks from another take and track removal through the song job, on song folders made here.

#include "WrittenSongFixture.h"

#include "base/SafeFile.h"
#include "song/edits/TakeTracks.h"
#include "song/model/SongFile.h"
#include "song/render/MixRebuild.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

using sv::song::PartKind;
using sv::song::SongJob;
using sv::song::SongJobWork;
using EditOp = SongJob::EditOp;
using namespace svtest::written;

namespace
{
// One note at beat 0 is enough, since the tests tell parts apart by name, kind and remix. The
// remix is empty by default, so a part that took its text from a take can be recognised by that
// field alone.
sv::song::Part makePart (const char* name, PartKind kind, const char* remix = "")
{
    sv::song::Part p;
    p.name = name;
    p.kind = kind;
    p.remix = remix;
    p.notes = { { 0.0, 1.0, 60, 0.8f } };
    return p;
}

/** A take folder as a multi-take write leaves it: "song.json" with the song and its stem list. */
struct Take
{
    juce::File folder;
    sv::song::Song song;
    juce::StringArray stems;

    // The stem list comes in as a plain var rather than a string array, so a case can write a list
    // that is too short or a value that is no list at all.
    void write (const juce::var& stemList) const
    {
        auto* o = new juce::DynamicObject();
        // The var takes shared ownership of the reference-counted object, so it must not be
        // deleted by hand. The raw pointer stays valid for the property calls below as long as
        // root lives.
        juce::var root (o);
        o->setProperty ("version", 1);
        o->setProperty ("song", sv::song::file::songToVar (song));
        o->setProperty ("stems", stemList);
        sv::writeJsonFile (folder.getChildFile ("song.json"), root);
    }
    void write() const { write (sv::song::file::strings (stems)); }
};

/** Take 2 of "Rain": drums with their own kit, keys and a bell, one stem each (the bell's stem is
    listed but missing unless asked for). */
Take makeTake (const juce::File& folder, int parts = 3)
{
    Take take;
    take.folder = folder;
    take.song = makeSong ("Rain (take 2)", 0);
    // Pads 36 and 38 with paths of their own. The open song has only pad 36 from another kit, so a
    // kit copied over shows in both the count and the path.
    take.song.drumSamples = { { 36, "/kits/two/kick.wav" }, { 38, "/kits/two/snare.wav" } };
    const std::vector<sv::song::Part> all{ makePart ("Drums", PartKind::drums, "coded drums"), makePart ("Keys", PartKind::chords),
                                           makePart ("Bell", PartKind::lead) };
    for (int i = 0; i < parts; ++i)
    {
        take.song.parts.push_back (all[(size_t) i % all.size()]);
        auto stem = folder.getChildFile ("stems").getChildFile ("take2 stem " + juce::String (i) + ".wav");
        juce::AudioBuffer<float> audio;
        toneRender (take.song, take.song.parts.back(), {}, audio, [] { return false; });
        // Gains of 0.5 and 0.6 make the files of stems 0 and 1 differ in content, so a byte
        // comparison tells which of them was copied.
        audio.applyGain (0.5f + 0.1f * (float) i);
        // The path of stem 2 is still added to the list below, which gives the tests a stem that
        // is listed but not on disk.
        if (i != 2)
            sv::song::writeStem (stem, audio, 48000.0);
        take.stems.add (stem.getFullPathName());
    }
    take.write();
    return take;
}

// An open song "Rain" with a second take folder beside it, and a job to edit it. The order of the
// members matters: the folders come first because the work uses them, and the job comes last
// because it is built from the work's hooks. Destruction runs the other way, so the job ends
// before the work and the folders go.
struct TakenSong
{
    TempFolder temp, app;
    juce::File folder = temp.folder.getChildFile ("Rain");
    juce::File other = temp.folder.getChildFile ("Rain (take 2)");
    SongJobWork work{ { app.folder, toneRender, {} } };
    SongJob job{ work.hooks() };

    explicit TakenSong (std::vector<sv::song::Part> parts)
    {
        auto song = makeSong ("Rain", 0);
        song.parts = std::move (parts);
        song.drumSamples = { { 36, "/kits/one/kick.wav" } };
        folder.createDirectory();
        other.createDirectory();
        publishWritten (work, job, folder, song);
        // Set after publishing and under the job's lock. Index 0 is the song's own folder and
        // index 1 the other take, which is why the tests pass 1 to fromTake.
        job.withLock ([&] (SongJob::EditArgs&, SongJob::Status& status) { status.takes = { folder, other }; });
    }

    int version() const { return job.getStatus().songVersion; }

    // Copies a part of the take at the given list index onto a track, where track -1 asks for a
    // new one. The indexes are written in the callback, together with the queued edit. Indexes out
    // of range are passed on unchecked, because some tests need the job to refuse them.
    void fromTake (int take, int part, int track)
    {
        job.editWith (track, EditOp::trackFromTake,
                      [&] (SongJob::EditArgs& a)
                      {
                          a.takeArgs[1] = take;
                          a.takeArgs[2] = part;
                      });
        // A failed ASSERT leaves only this helper, not the test that called it, so after a timeout
        // the test's own checks still run.
        ASSERT_TRUE (waitFor ([&] { return !job.getStatus().editsPending; }));
    }

    void run (int track, EditOp op)
    {
        job.editTrack (track, op);
        ASSERT_TRUE (waitFor ([&] { return !job.getStatus().editsPending; }));
    }
};
} // namespace

// The name comes from the first bracket: "Rain (take 2) (take 5)" gives "take 2". A missing
// closing bracket is tolerated, a title without a bracket counts as take 1, and "(take)" without a
// number stays "take".
TEST (TakeTracks, TakeNames)
{
    const std::pair<const char*, const char*> cases[] = {
        { "Rain (take 3)", "take 3" },          { "Rain", "take 1" }, { "Rain (take 4", "take 4" },
        { "Rain (take 2) (take 5)", "take 2" }, { "(take)", "take" },
    };
    for (auto& [title, name] : cases)
        EXPECT_EQ (sv::song::takeNameOf (title), name) << title;
}

TEST (TakeTracks, TheDrumsOfTake2ReplaceTheDrumTrackAndPlayItsStemFromThisFolder)
{
    TakenSong open (
        { makePart ("Keys", PartKind::chords), makePart ("Drums", PartKind::drums, "a kit"), makePart ("Drums", PartKind::drums) });
    const auto take = makeTake (open.other);
    const auto before = open.job.getStatus();
    const auto songBefore = open.job.openSongCopy();
    EXPECT_EQ (sv::song::trackForTakePart (songBefore, open.other, 0), 2); // the last of that name
    // Part 2 is the bell, which this song has no track for, and part 7 does not exist in the take.
    // Both answer -1.
    EXPECT_EQ (sv::song::trackForTakePart (songBefore, open.other, 2), -1);
    EXPECT_EQ (sv::song::trackForTakePart (songBefore, open.other, 7), -1);

    // The drums go to track 1 although the lookup above proposes track 2, so the track passed in
    // is the one that must be replaced.
    open.fromTake (1, 0, 1);
    const auto status = open.job.getStatus();
    ASSERT_EQ (status.songVersion, before.songVersion + 1);
    EXPECT_EQ (status.message, "Drums is now from another take");
    const auto song = open.job.openSongCopy();
    ASSERT_EQ (song.parts.size(), 3u);
    // The take's name is put in front of the description the part had there: "from take 2. " plus
    // "coded drums". The old text "a kit" is gone.
    EXPECT_EQ (song.parts[1].remix, "from take 2. coded drums");
    // The whole kit is replaced, not merged: the song goes from one pad to the take's two.
    EXPECT_EQ (song.drumSamples, take.song.drumSamples);
    EXPECT_EQ (song.parts[0], songBefore.parts[0]);

    // The stem lies in this song's own folder and holds the take's audio.
    const juce::File stem (status.trackInfos[1].file);
    EXPECT_EQ (stem.getParentDirectory(), open.folder.getChildFile ("stems"));
    EXPECT_TRUE (stem.hasIdenticalContentTo (juce::File (take.stems[0])));
    EXPECT_EQ (status.rendered.stems[1], stem);
    open.job.flushSaves(); // the save is written just after the job's lock
    const auto saved = juce::JSON::parse (open.folder.getChildFile ("song.json"));
    // The saved path is relative to the song folder and uses a forward slash, while the status
    // holds the full path.
    EXPECT_EQ (saved["stems"][1].toString(), "stems/" + stem.getFileName());
    EXPECT_EQ (open.job.editArgs().takeArgs[1], 1); // the arguments stay
    // Polled rather than read once, because the label may appear a little after editsPending has
    // cleared. The undo further down needs that snapshot to exist.
    EXPECT_TRUE (waitFor ([&] { return open.job.getStatus().undoLabel == "track from a take"; }));

    // Deleting the other take loses nothing here.
    open.other.deleteRecursively();
    EXPECT_TRUE (stem.existsAsFile());

    // Undo brings back the part, the kit and the description.
    open.run (0, EditOp::undo);
    EXPECT_EQ (open.job.openSongCopy(), songBefore);
    EXPECT_EQ (open.job.getStatus().trackInfos[1].file, before.trackInfos[1].file);
}

TEST (TakeTracks, APartTheSongLacksIsAppendedUntilTheSongIsFull)
{
    TakenSong open ({ makePart ("Drums", PartKind::drums) });
    makeTake (open.other);
    const int v = open.version();
    open.fromTake (1, 1, -1);
    auto status = open.job.getStatus();
    ASSERT_EQ (status.songVersion, v + 1);
    ASSERT_EQ (status.trackInfos.size(), 2u);
    EXPECT_EQ (open.job.openSongCopy().parts[1].name, "Keys");
    EXPECT_EQ (open.job.openSongCopy().drumSamples.size(), 1u); // keys bring no kit
    // Stem names start with the track number counted from 1 in two digits, so the part appended at
    // index 1 gets "02".
    EXPECT_EQ (juce::File (status.trackInfos[1].file).getFileName().substring (0, 8), "02 Keys ");

    std::vector<sv::song::Part> sixteen (16, makePart ("Pad", PartKind::pad));
    TakenSong full (sixteen);
    makeTake (full.other);
    const int fullVersion = full.version();
    // With 16 tracks the valid indexes are 0 to 15, so 16 points at no track to replace, and a
    // song with 16 tracks takes no further one. The version and the undo label show that nothing
    // happened.
    full.fromTake (1, 1, 16);
    EXPECT_EQ (full.version(), fullVersion);
    EXPECT_EQ (full.job.getStatus().undoLabel, "");
    full.fromTake (1, 1, 3); // replacing still works
    EXPECT_EQ (full.version(), fullVersion + 1);
}

// Each case opens a fresh song and take, spoils the take's files where needed and asks for one
// part. A successful copy would raise the version and put "from take 2" into the remix, so both
// checks must find the old values.
TEST (TakeTracks, WhatCantBeHadChangesNothing)
{
    struct Case
    {
        const char* what;
        int take, part;
        std::function<void (Take&)> spoil;
    };
    const Case cases[] = {
        { "take index below the list", -1, 0, {} },
        { "take index past the list", 2, 0, {} },
        { "part index past the parts", 1, 3, {} },
        { "a part with no stem listed", 1, 1, [] (Take& t) { t.write (sv::song::file::strings ({ t.stems[0] })); } },
        { "stems not a list", 1, 0, [] (Take& t) { t.write (juce::var ("stems")); } },
        { "a missing stem", 1, 2, {} },
        { "a relative stem path, read in the take's folder", 1, 0,
          [] (Take& t) { t.write (sv::song::file::strings ({ "take2 stem 0.wav" })); } },
        { "an unreadable song.json", 1, 0, [] (Take& t) { t.folder.getChildFile ("song.json").replaceWithText ("{ not json"); } },
        { "a song.json without a song", 1, 0, [] (Take& t) { t.folder.getChildFile ("song.json").replaceWithText ("{\"stems\": []}"); } },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TakenSong open ({ makePart ("Drums", PartKind::drums) });
        auto take = makeTake (open.other);
        // Cases that only pass a bad index have no spoil function, and calling an empty
        // std::function would throw.
        if (c.spoil)
            c.spoil (take);
        const int v = open.version();
        open.fromTake (c.take, c.part, 0);
        EXPECT_EQ (open.version(), v);
        EXPECT_EQ (open.job.openSongCopy().parts[0].remix, "");
    }
}

TEST (TakeTracks, RemovingATrackRebuildsTheMixWithoutItAndUndoBringsItBack)
{
    TakenSong open ({ makePart ("bass", PartKind::bass), makePart ("Keys", PartKind::chords) });
    const auto before = open.job.getStatus();
    const auto oldStem = juce::File (before.trackInfos[0].file);
    const int v = before.songVersion;

    open.run (2, EditOp::deleteTrack); // an index equal to the count
    EXPECT_EQ (open.version(), v);

    open.run (0, EditOp::deleteTrack);
    auto status = open.job.getStatus();
    ASSERT_EQ (status.songVersion, v + 1);
    EXPECT_EQ (status.message, "\"bass\" removed");
    ASSERT_EQ (status.trackInfos.size(), 1u);
    EXPECT_EQ (status.trackInfos[0].file, before.trackInfos[1].file);
    EXPECT_EQ (open.job.openSongCopy().parts[0].name, "Keys");
    EXPECT_EQ (status.rendered.stems.size(), 1u);
    // Removal leaves the audio file on disk. The undo at the end puts this same file back into the
    // stem list instead of rendering the part again.
    EXPECT_TRUE (oldStem.existsAsFile());

    const auto mixFile = open.folder.getChildFile ("Rain - full mix.wav");
    // A mix that can't be opened gives a buffer of length 0, so the length check in expectMixOf
    // reports it instead of the test reading through a null reader.
    auto readMix = [&]
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (mixFile));
        juce::AudioBuffer<float> audio (2, reader == nullptr ? 0 : (int) reader->lengthInSamples);
        if (reader != nullptr)
            reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    };
    // Sums the given stems afresh with the song as it is at the time of the call and compares that
    // with the file on disk. The infos must therefore belong to the same state as the open song.
    // Every 97th sample of the left channel is compared, with a small tolerance.
    auto expectMixOf = [&] (const std::vector<sv::song::TrackInfo>& infos)
    {
        const auto expected = sv::song::mixFromStems (open.job.openSongCopy(), infos, 48000.0);
        const auto mix = readMix();
        ASSERT_EQ (mix.getNumSamples(), expected.getNumSamples());
        for (int i = 0; i < mix.getNumSamples(); i += 97)
            EXPECT_NEAR (mix.getSample (0, i), expected.getSample (0, i), 1e-4);
    };
    expectMixOf (status.trackInfos);
    EXPECT_EQ (status.rendered.mix, mixFile);

    // The only track left stays.
    open.run (0, EditOp::deleteTrack);
    EXPECT_EQ (open.version(), v + 1);

    // Undo is queued only once the snapshot of the removal is there; without the wait it could
    // find nothing to take back.
    ASSERT_TRUE (waitFor ([&] { return open.job.getStatus().undoLabel == "delete bass"; }));
    open.run (0, EditOp::undo);
    status = open.job.getStatus();
    // The status names the index at which the removed track came back, here its old place 0.
    EXPECT_EQ (status.restoredTrack, 0);
    ASSERT_EQ (status.trackInfos.size(), 2u);
    EXPECT_EQ (status.rendered.stems, (std::vector<juce::File>{ oldStem, juce::File (before.trackInfos[1].file) }));
    expectMixOf (status.trackInfos);
}

// Track indexes in queued edits refer to the list as it was when they were queued. After track 0
// goes, the edit for track 2 must land on index 1, and the edit for the removed track must be
// dropped rather than hit "B", which has moved into index 0.
TEST (TakeTracks, EditsWaitingForLaterTracksFollowThemAfterARemoval)
{
    TakenSong open ({ makePart ("A", PartKind::lead), makePart ("B", PartKind::lead), makePart ("C", PartKind::lead) });
    const int v = open.version();
    const std::vector<sv::song::Note> notes{ { 2.0, 1.0, 70, 0.5f } };
    // One batch: the removal, then a note edit of the old track 2 and one of the removed track.
    open.job.withLock (
        [&] (SongJob::EditArgs&, SongJob::Status&)
        {
            open.job.editTrack (0, EditOp::deleteTrack);
            open.job.setNotes (2, notes);
            open.job.setNotes (0, { { 5.0, 1.0, 40, 0.5f } });
        });
    ASSERT_TRUE (waitFor ([&] { return !open.job.getStatus().editsPending; }));
    const auto song = open.job.openSongCopy();
    ASSERT_EQ (song.parts.size(), 2u);
    EXPECT_EQ (song.parts[1].name, "C");
    EXPECT_EQ (song.parts[1].notes, notes);
    EXPECT_EQ (song.parts[0].notes, makePart ("B", PartKind::lead).notes);
    // Two versions for three edits: one for the removal and one for the notes of "C". The edit of
    // the removed track makes none.
    EXPECT_EQ (open.version(), v + 2);

    // A duplicate after the removal numbers its stem from the new part count.
    open.run (0, EditOp::duplicate);
    // The song holds "B" and "C" by now, so the copy is the third track, not the fourth.
    EXPECT_TRUE (juce::File (open.job.getStatus().trackInfos[2].file).getFileName().startsWith ("03 B copy"));
}
