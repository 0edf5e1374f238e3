// Adding an 808 through the song job: queued as the add menu queues it, applied on the job thread
// to a saved song folder whose bass stem plays a known note, published and saved.

#include "song/edits/EditHelpers.h"
#include "song/job/SessionFile.h"
#include "song/work/SongJobWork.h"

#include "JobWait.h"
#include "support/AudioFixtures.h"
#include "support/SilentRender.h"

#include <gtest/gtest.h>

using sv::song::SongJob;
using sv::song::SongJobWork;
using EditOp = SongJob::EditOp;
using namespace sv::song;

namespace
{
constexpr auto standInRender = svtest::silentRender;

/** A two-bar song at 120 bpm in C major: drums (kicks on beats 0 and 2 of each bar, unless left
    out), keys, and a bass track whose stem plays A (55 Hz) throughout, or is silent. */
struct Rig
{
    Rig() : work ({ app.dir, standInRender, {} }) {}

    void open (bool kicks, bool heardBass, int extraParts = 0, PartKind bassKind = PartKind::libraryLoop, float energy = 0.3f)
    {
        Song song;
        song.title = "Eight";
        song.bpm = 120.0;
        song.sections = { { "verse", 0, 2, energy } };
        Part drums, keys, bass;
        drums.name = "drums";
        drums.kind = PartKind::drums;
        if (kicks)
            for (double beat : { 0.0, 2.0, 4.0, 6.0 })
                drums.notes.push_back ({ beat, 0.25, 36, 0.9f });
        keys.name = "keys";
        keys.kind = PartKind::chords;
        bass.name = "Bass loop";
        bass.kind = bassKind;
        song.parts = { drums, keys, bass };
        for (int i = 0; i < extraParts; ++i)
            song.parts.push_back (keys);

        folder = songs.dir.getChildFile (song.title);
        const double rate = work.session (job).render.sampleRate;
        std::vector<SongJob::TrackInfo> infos;
        for (size_t i = 0; i < song.parts.size(); ++i)
        {
            auto audio = sv::test::sine (55.0, rate, (int) (rate * 4.0), 2, 0.5f);
            if (i != 2 || !heardBass)
                audio.clear();
            const auto stem =
                folder.getChildFile ("stems").getChildFile (job::stemFileName ((int) i, song.parts[i].name, "added", (int) i + 1));
            EXPECT_TRUE (stem.getParentDirectory().createDirectory());
            EXPECT_TRUE (writeStem (stem, audio, rate));
            infos.push_back (work.info (job, song.parts[i], stem, song));
        }
        auto session = work.session (job);
        session.seed = 11;
        session.editCounter = (int) song.parts.size();
        work.setSession (job, session);
        job.openSong (song, infos, folder);
    }

    Song add()
    {
        job.editTrack (0, EditOp::add808);
        EXPECT_TRUE (svtest::waitUntil ([&] { return !job.getStatus().editsPending; }, 60000));
        return job.openSongCopy();
    }

    sv::test::TempFolder app, songs, library;
    juce::File folder;
    SongJobWork work;
    SongJob job{ work.hooks() };
};
} // namespace

TEST (Add808Edit, PlaysTheHeardBassOnTheKicksWithALibrary808)
{
    Rig rig;
    // An 808 one-shot in the library: a decaying E.
    const auto shot = rig.library.file ("Pack/808 E.wav");
    shot.getParentDirectory().createDirectory();
    auto audio = sv::test::sine (41.2, 48000.0, 48000, 2, 0.8f);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, audio.getSample (c, i) * std::exp (-3.0f * (float) i / 48000.0f));
    ASSERT_TRUE (sv::test::writeTestWav (shot, audio, 48000.0));
    Library library;
    LibraryEntry entry;
    entry.path = shot.getFullPathName();
    entry.pack = "Pack";
    entry.kind = SampleKind::bass808;
    library.entries = { entry };
    rig.work.setLibrary (rig.job, library);

    rig.open (true, true);
    const int version = rig.job.getStatus().songVersion;
    const auto song = rig.add();
    ASSERT_EQ (song.parts.size(), 4u);
    const auto& part = song.parts.back();
    EXPECT_EQ (part.name, "808");
    EXPECT_EQ (part.kind, PartKind::bass);
    EXPECT_EQ (part.variant, 1);
    ASSERT_EQ (part.candidates.size(), 1);
    EXPECT_EQ (part.samplePath, shot.getFullPathName());
    EXPECT_EQ (part.source, sampleSource (shot.getFullPathName()));
    ASSERT_EQ (part.notes.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_DOUBLE_EQ (part.notes[i].start, 2.0 * (double) i);
        EXPECT_EQ (part.notes[i].pitch, 33); // the heard A, in C major
        EXPECT_FALSE (part.notes[i].slide);
    }
    EXPECT_EQ (part.remix, "plays your bass loop's notes, on your kick, with 0 slides. swap: another 808");

    const auto status = rig.job.getStatus();
    EXPECT_EQ (status.message, "808 added: it plays your bass loop's notes on your kick (try muting the bass loop)");
    EXPECT_EQ (status.songVersion, version + 1);
    ASSERT_EQ (status.trackInfos.size(), 4u);
    EXPECT_EQ (juce::File (status.trackInfos[3].file).getFileName(), "04 808 (added 4).wav");
    EXPECT_EQ (status.undoLabel, "add 808");

    // A second 808 doesn't listen to the first one's stem; with the same seed and a new track count
    // it still plays the bass.
    const auto again = rig.add();
    ASSERT_EQ (again.parts.size(), 5u);
    EXPECT_EQ (again.parts.back().notes[0].pitch, 33);
    EXPECT_EQ (juce::File (rig.job.getStatus().trackInfos[4].file).getFileName(), "05 808 (added 5).wav");
}

TEST (Add808Edit, FollowsTheChordsWithoutABassToHear)
{
    Rig rig;
    rig.open (true, false);
    const auto song = rig.add();
    ASSERT_EQ (song.parts.size(), 4u);
    EXPECT_EQ (song.parts.back().source, "brakkensol: 808");
    EXPECT_TRUE (song.parts.back().samplePath.isEmpty());
    EXPECT_TRUE (song.parts.back().remix.startsWith ("follows your chords and kick, with "));
    EXPECT_EQ (rig.job.getStatus().message, "808 added: it follows your chords and kick");
}

TEST (Add808Edit, TheSentenceNamesAWrittenBassAndAKickPatternOfItsOwn)
{
    // a written bass (no loop) and drums without kicks in a lively section: neither a bass loop nor a kick to name
    Rig rig;
    rig.open (false, true, 0, PartKind::bass, 0.5f);
    const auto song = rig.add();
    ASSERT_EQ (song.parts.size(), 4u);
    EXPECT_TRUE (song.parts.back().remix.startsWith ("plays your bass's notes, on a kick pattern of its own, with "))
        << song.parts.back().remix;
    EXPECT_EQ (rig.job.getStatus().message, "808 added: it plays your bass's notes on a kick pattern of its own (try muting the bass)");
}

TEST (Add808Edit, NothingToFollowOrNoRoomChangesNothing)
{
    {
        Rig rig;
        rig.open (false, true); // no kicks, and the one section is too quiet
        const auto before = rig.job.openSongCopy();
        const int version = rig.job.getStatus().songVersion;
        EXPECT_EQ (rig.add(), before);
        EXPECT_EQ (rig.job.getStatus().message, "no beat to follow yet: add drums first");
        EXPECT_EQ (rig.job.getStatus().songVersion, version);
    }
    {
        Rig rig;
        rig.open (true, true, 13); // 16 tracks
        const int version = rig.job.getStatus().songVersion;
        EXPECT_EQ (rig.add().parts.size(), 16u);
        EXPECT_EQ (rig.job.getStatus().songVersion, version);
    }
}
