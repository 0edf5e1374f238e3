// Adding a loop track through the song job, as the add menu and the layer popup queue it: a plain
// add, a flip and a layer, on a saved song folder with a small library of loops written here.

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

/** A song at 120 bpm in C with sections intro (bars 0-1), verse (2-3) and chorus (4-7), and a
    library of two-bar loops at 120 bpm: two drum loops and a C major piano. */
struct Rig
{
    // The body runs after every member is built, so setLibrary can already be given the job. Each
    // loop is written to disk before its entry joins the library, and only then is the whole
    // library handed over.
    Rig() : work ({ app.dir, standInRender, {} })
    {
        Library library;
        // Writes the audio under the lib folder and records it as a loop. The pack is the name of
        // the parent folder, so "Beats/Funk Beat 120.wav" lands in pack "Beats". Only keys loops
        // get a key, 0 for C; drum entries keep the default.
        auto add = [&] (const juce::String& name, LoopKind kind, juce::AudioBuffer<float> audio)
        {
            const auto file = lib.file (name);
            file.getParentDirectory().createDirectory();
            EXPECT_TRUE (sv::test::writeTestWav (file, audio, 48000.0));
            LibraryEntry e;
            e.path = file.getFullPathName();
            e.pack = file.getParentDirectory().getFileName();
            e.kind = SampleKind::loop;
            e.loopKind = kind;
            e.bpm = 120.0;
            if (kind == LoopKind::keys)
                e.key = 0;
            library.entries.push_back (e);
        };
        // Four seconds at 48 kHz, 192000 frames. At 120 bpm a beat is 24000 frames and a bar of
        // four beats is 96000, so each file is exactly two bars. The first beat clicks on all
        // eight beats, the second on every other one.
        const int frames = 4 * 48000;
        add ("Beats/Funk Beat 120.wav", LoopKind::drums,
             sv::test::clicks ({ 0, 24000, 48000, 72000, 96000, 120000, 144000, 168000 }, frames));
        add ("Beats/Dusty Beat 120.wav", LoopKind::drums, sv::test::clicks ({ 0, 48000, 96000, 144000 }, frames));
        auto piano = sv::test::sine (261.63, 48000.0, frames, 2, 0.3f);
        // E and G are summed onto the C in both channels, which makes the C major chord the file
        // name promises.
        for (double hz : { 329.63, 392.0 })
        {
            const auto tone = sv::test::sine (hz, 48000.0, frames, 2, 0.3f);
            for (int c = 0; c < 2; ++c)
                piano.addFrom (c, 0, tone, c, 0, frames);
        }
        add ("Keys/Warm Piano C 120.wav", LoopKind::keys, piano);
        work.setLibrary (job, library);
    }

    // Builds a song folder with the given number of silent parts and opens it in the job. Each
    // part needs its stem on disk first, since its track info is made from that file. Without
    // sections the song has nowhere to place a loop, which the last of the section tests relies
    // on.
    void open (int parts = 1, bool sections = true)
    {
        Song song;
        song.title = "Loops";
        song.bpm = 120.0;
        if (sections)
            song.sections = { { "intro", 0, 2, 0.3f }, { "verse", 2, 2, 0.5f }, { "chorus", 4, 4, 0.8f } };
        folder = songs.dir.getChildFile (song.title);
        std::vector<SongJob::TrackInfo> infos;
        for (int i = 0; i < parts; ++i)
        {
            Part p;
            p.name = ("part " + juce::String (i)).toStdString();
            song.parts.push_back (p);
            juce::AudioBuffer<float> audio (2, 2400);
            audio.clear();
            const auto stem = folder.getChildFile ("stems").getChildFile (job::stemFileName (i, p.name, "added", i + 1));
            EXPECT_TRUE (stem.getParentDirectory().createDirectory());
            EXPECT_TRUE (writeStem (stem, audio, 48000.0));
            infos.push_back (work.info (job, p, stem, song));
        }
        // The stems above used up the numbers 1 to parts, so the counter starts there. With one
        // part the next edit gets number 2, as in "(added 2)". The session is fetched, changed and
        // stored again, so its other fields stay as they were.
        auto session = work.session (job);
        session.editCounter = parts;
        work.setSession (job, session);
        job.openSong (song, infos, folder);
    }

    // Queues one edit, waits until nothing is pending and returns a copy of the song, changed or
    // not. The callback fills the argument slots the edit reads: first section, section count,
    // flip amount and the layer's words. A timeout is reported with EXPECT because ASSERT can't be
    // used in a function that returns a value.
    Song run (int kind, EditOp op, int first = 0, int count = 0, int amount = 2, const juce::String& text = {})
    {
        job.editWith (kind, op,
                      [&] (SongJob::EditArgs& a)
                      {
                          a.instrumentArgs[0] = first;
                          a.instrumentArgs[1] = count;
                          a.instrumentArgs[2] = amount;
                          a.layerText = text;
                      });
        EXPECT_TRUE (svtest::waitUntil ([&] { return !job.getStatus().editsPending; }, 60000));
        return job.openSongCopy();
    }

    juce::String path (const juce::String& name) const { return lib.file (name).getFullPathName(); }

    // Declaration order matters here. The folders come before work, which takes app.dir, and work
    // comes before job, which takes its hooks. Destruction runs the other way, so the job is gone
    // before the work and the folders it uses.
    sv::test::TempFolder app, songs, lib;
    juce::File folder;
    SongJobWork work;
    SongJob job{ work.hooks() };
};
} // namespace

// The library holds two drum loops, so two adds succeed and the third finds nothing. A loop
// already playing in the song is left out of the candidates, which is why their number drops from
// 2 to 1.
TEST (AddInstrumentEdit, PlainAddsTakeUnusedLoopsUntilNoneAreLeft)
{
    Rig rig;
    rig.open();
    const auto first = rig.run (1, EditOp::addInstrument);
    ASSERT_EQ (first.parts.size(), 2u);
    const auto& part = first.parts[1];
    EXPECT_EQ (part.name, "drum loop");
    EXPECT_EQ (part.kind, PartKind::libraryLoop);
    EXPECT_EQ (part.loopBars, 2);
    // The chorus covers bars 4 to 7 and the loop is two bars long, so it starts at 4 and again at
    // 6.
    EXPECT_EQ (part.loopStartBars, (std::vector<int>{ 4, 6 })); // drum loops play in the chorus
    EXPECT_TRUE (part.barSrc.empty());
    EXPECT_EQ (part.candidates.size(), 2);
    EXPECT_EQ (part.candidateTunes, (juce::Array<int>{ 0, 0 })); // drum loops aren't tuned
    EXPECT_EQ (part.samplePath, part.candidates[0]);
    EXPECT_EQ (part.source, sampleSource (part.samplePath));
    EXPECT_TRUE (part.remix.endsWith (" (added by you)")) << part.remix;
    EXPECT_EQ (part.flipSeed, 0);

    auto status = rig.job.getStatus();
    const auto firstName = juce::File (part.samplePath).getFileNameWithoutExtension();
    EXPECT_EQ (status.message, "added drum loop: " + firstName);
    // The file name starts with the track's number counted from 1, so index 1 gives "02", and ends
    // with the edit counter, which went from 1 to 2.
    EXPECT_EQ (juce::File (status.trackInfos[1].file).getFileName(), "02 drum loop (added 2).wav");
    EXPECT_EQ (status.undoLabel, "add instrument");

    // The song now plays one of the two: the next add takes the other.
    const auto second = rig.run (1, EditOp::addInstrument);
    ASSERT_EQ (second.parts.size(), 3u);
    EXPECT_NE (second.parts[2].samplePath, part.samplePath);
    EXPECT_EQ (second.parts[2].candidates.size(), 1);

    const int version = rig.job.getStatus().songVersion;
    // A search that finds nothing must leave the whole song equal to the one before and its
    // version unraised. Only the message and the note tell the user about it.
    EXPECT_EQ (rig.run (1, EditOp::addInstrument), second);
    status = rig.job.getStatus();
    EXPECT_EQ (status.message, "no drum loop loops in your library fit this song's key and tempo");
    EXPECT_EQ (status.note, status.message);
    EXPECT_EQ (status.songVersion, version);

    // No keys loops at this tempo would say so with the kind's name; a kind past the table is fx.
    rig.run (40, EditOp::addInstrument);
    EXPECT_EQ (rig.job.getStatus().message, "no fx loops in your library fit this song's key and tempo");
}

// The arguments 1, 2, 3 mean two sections from index 1, verse and chorus, with flip amount 3. The
// piano is the only keys loop, so the choice of sample is certain.
TEST (AddInstrumentEdit, AFlipPlaysChoppedOverItsSections)
{
    Rig rig;
    rig.open();
    const auto song = rig.run (3, EditOp::flipSample, 1, 2, 3);
    ASSERT_EQ (song.parts.size(), 2u);
    const auto& part = song.parts[1];
    EXPECT_EQ (part.name, "flip (keys)");
    EXPECT_EQ (part.samplePath, rig.path ("Keys/Warm Piano C 120.wav"));
    // Verse and chorus together cover bars 2 to 7, which holds three runs of the two-bar loop.
    EXPECT_EQ (part.loopStartBars, (std::vector<int>{ 2, 4, 6 }));
    // One entry for each of the song's eight bars: -1 where the flip is silent, otherwise the bar
    // of the loop that plays. Bars 0 and 1 are the intro, then loop bars 0 and 1 repeat three
    // times.
    EXPECT_EQ (part.barSrc, (std::vector<int>{ -1, -1, 0, 1, 0, 1, 0, 1 }));
    // The seed itself varies, so only its range is checked. It must not be 0, the value plain adds
    // and layers carry.
    EXPECT_GE (part.flipSeed, 1);
    EXPECT_LE (part.flipSeed, 2147483632);
    EXPECT_EQ (part.flipAmount, 3);
    EXPECT_TRUE (part.remix.endsWith (" (flipped: chopped and re-ordered)")) << part.remix;
    EXPECT_EQ (rig.job.getStatus().message, "added flip (keys): Warm Piano C 120");
}

// The opening "create a" is dropped, and "warm piano" both finds the loop and names the part.
// Section index 2 is the chorus, hence starts at 4 and 6. The flip amount is passed too, but a
// layer isn't flipped and its seed stays 0.
TEST (AddInstrumentEdit, ALayerIsFoundByItsWordsAndNamedByThem)
{
    Rig rig;
    rig.open();
    const auto song = rig.run (0, EditOp::createLayer, 2, 1, 2, "create a warm piano");
    ASSERT_EQ (song.parts.size(), 2u);
    const auto& part = song.parts[1];
    EXPECT_EQ (part.name, "warm piano");
    EXPECT_EQ (part.loopStartBars, (std::vector<int>{ 4, 6 }));
    EXPECT_EQ (part.flipSeed, 0);
    EXPECT_TRUE (part.remix.endsWith (" (follows the song's chords)")) << part.remix;
    EXPECT_EQ (rig.job.getStatus().message, "added warm piano: Warm Piano C 120");

    // Words that find nothing say so, quoting them.
    rig.run (0, EditOp::createLayer, 0, 1, 2, "distorted tuba");
    EXPECT_EQ (rig.job.getStatus().message,
               "nothing in your library matches \"distorted tuba\" at this tempo: try other words, or flip a sample");
}

TEST (AddInstrumentEdit, FullSongsAndSongsWithoutSectionsAreLeftAlone)
{
    {
        Rig rig;
        // Fifteen parts leave room for one more. The first add fills track 16; the second is
        // turned away without a new version or a new message, unlike a search that finds nothing.
        rig.open (15);
        const auto song = rig.run (1, EditOp::addInstrument);
        ASSERT_EQ (song.parts.size(), 16u);
        EXPECT_TRUE (juce::File (rig.job.getStatus().trackInfos[15].file).getFileName().startsWith ("16 drum loop (added "));
        const int version = rig.job.getStatus().songVersion;
        const auto message = rig.job.getStatus().message;
        EXPECT_EQ (rig.run (1, EditOp::addInstrument).parts.size(), 16u);
        EXPECT_EQ (rig.job.getStatus().songVersion, version);
        EXPECT_EQ (rig.job.getStatus().message, message);
    }
    {
        Rig rig;
        // With no sections, a flip and a layer both leave the single part and the version alone,
        // even though the piano would match.
        rig.open (1, false);
        const int version = rig.job.getStatus().songVersion;
        rig.run (3, EditOp::flipSample, 0, 1, 2);
        rig.run (3, EditOp::createLayer, 0, 1, 2, "piano");
        EXPECT_EQ (rig.job.openSongCopy().parts.size(), 1u);
        EXPECT_EQ (rig.job.getStatus().songVersion, version);
    }
}

// Each flip carries its own record of first section, section count and amount. If both shared one
// set of arguments, the second would overwrite the first before the job had read it.
TEST (AddInstrumentEdit, TwoFlipsQueuedTogetherKeepTheirOwnSectionsAndAmounts)
{
    Rig rig;
    rig.open();
    // Both are queued before the job can take the first: it waits for the lock held here.
    rig.job.withLock (
        [&] (SongJob::EditArgs&, SongJob::Status&)
        {
            rig.job.editWith (3, EditOp::flipSample, [] (SongJob::EditArgs& a) { a.flips.push_back ({ 0, 1, 1 }); });
            rig.job.editWith (1, EditOp::flipSample, [] (SongJob::EditArgs& a) { a.flips.push_back ({ 2, 1, 3 }); });
        });
    ASSERT_TRUE (svtest::waitUntil ([&] { return !rig.job.getStatus().editsPending; }, 60000));
    const auto song = rig.job.openSongCopy();
    // The edits run in the order they were queued, so the keys flip is part 1 and the drum flip
    // part 2. The intro is two bars and holds one run of the loop; the four-bar chorus holds two.
    ASSERT_EQ (song.parts.size(), 3u);
    EXPECT_EQ (song.parts[1].loopStartBars, (std::vector<int>{ 0 })) << "the first flip's intro";
    EXPECT_EQ (song.parts[1].flipAmount, 1);
    EXPECT_EQ (song.parts[2].loopStartBars, (std::vector<int>{ 4, 6 })) << "the second flip's chorus";
    EXPECT_EQ (song.parts[2].flipAmount, 3);
    // Each edit removes the record it used, so none is left for a later flip to pick up by
    // mistake.
    rig.job.withLock ([] (SongJob::EditArgs& a, SongJob::Status&) { EXPECT_TRUE (a.flips.empty()); });
}
