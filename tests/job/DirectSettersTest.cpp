/*
 * Checks the song job's changes that take effect on the calling thread instead of being queued:
 * vocal chain, group, split, lock, colour and names. The tests open a song, call the setters and
 * compare the song copy with the track list and the published status, which must stay in step. A
 * hook counts the saves, so a refused call can be told from one that was applied. Of these changes
 * only a track's new name raises the song version. The last part covers sample packs, whose rows
 * combine the library with on and off switches kept in a file that two instances share.
 */
#include "song/job/SongJob.h"
#include "song/model/SongFile.h"
#include "song/work/SongJobWork.h"
#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <atomic>

using sv::song::SongJob;

namespace
{
/** A job whose session saves are counted; the setters run on the test's thread, no job thread. */
struct Rig
{
    // Declared before the job, whose hook adds to it, so it is built first and outlives the job.
    std::atomic<int> saves{ 0 };
    // The lambda is called on the spot to build the hooks the job starts with. The save hook only
    // counts and returns true, so it writes no file itself.
    SongJob job{ [this]
                 {
                     SongJob::Hooks h;
                     h.saveSession = [this] (SongJob&)
                     {
                         ++saves;
                         return true;
                     };
                     return h;
                 }() };

    // Parts and track infos are made in pairs with the same index, as the setters change both.
    // Each part gets its own analysis text, which lets a test see whether a chain change kept it.
    void open (int tracks)
    {
        sv::song::Song song;
        song.title = "direct";
        song.sections = { { "verse", 0, 8, 0.5f } };
        std::vector<SongJob::TrackInfo> infos;
        for (int i = 0; i < tracks; ++i)
        {
            sv::song::Part p;
            p.name = "track " + std::to_string (i);
            p.vocal.analysis = "advice " + juce::String (i);
            song.parts.push_back (p);
            SongJob::TrackInfo info;
            info.name = p.name;
            infos.push_back (info);
        }
        job.openSong (song, infos, {});
        // Drops any save made by opening the song, so later counts belong to the setters alone.
        saves = 0;
    }

    /** The version the song had when opened: the direct setters never raise it. */
    int version() const { return job.getStatus().songVersion; }
};
} // namespace

// A call is refused with no song open and for the indices just outside the list, -1 and 3. A
// refused call neither saves nor counts as a chain change, so after the first good call the count
// is exactly 1.
TEST (DirectSetters, VocalChainNeedsAnOpenSongAndKeepsTheAnalysisText)
{
    Rig rig;
    sv::song::VocalChain chain;
    chain.on = true;
    chain.reverbMix = 0.5f;
    EXPECT_FALSE (rig.job.setVocalChain (0, chain)); // nothing open
    EXPECT_EQ (rig.job.chainChanges(), 0);
    EXPECT_EQ (rig.saves, 0);

    rig.open (3);
    const auto version = rig.version();
    for (int bad : { -1, 3 })
        EXPECT_FALSE (rig.job.setVocalChain (bad, chain)) << bad;
    EXPECT_EQ (rig.saves, 0);

    ASSERT_TRUE (rig.job.setVocalChain (1, chain));
    auto part = rig.job.openSongCopy().parts[1];
    EXPECT_TRUE (part.vocal.on);
    EXPECT_FLOAT_EQ (part.vocal.reverbMix, 0.5f);
    EXPECT_EQ (part.vocal.analysis, "advice 1"); // an empty text keeps the analysis
    EXPECT_EQ (rig.job.chainChanges(), 1);
    EXPECT_EQ (rig.job.getStatus().chainVersion, 1);
    EXPECT_EQ (rig.saves, 1);
    EXPECT_EQ (rig.version(), version);
    EXPECT_TRUE (rig.job.queuedEdits().empty());

    // A text that isn't empty does replace the old analysis.
    chain.analysis = "new advice";
    ASSERT_TRUE (rig.job.setVocalChain (1, chain));
    EXPECT_EQ (rig.job.vocalChainOf (1).analysis, "new advice");
    EXPECT_EQ (rig.job.chainChanges(), 2);
}

// Of -1, 2 and 40 only 2 is a track here; the others are skipped without stopping the call. A list
// with no valid track at all still costs a save, so the count goes from 1 to 2.
TEST (DirectSetters, GroupSkipsInvalidTracksAndStillSaves)
{
    Rig rig;
    rig.open (3);
    const auto version = rig.version();
    rig.job.setGroup ({ -1, 2, 40 }, "keys");
    const auto song = rig.job.openSongCopy();
    const auto status = rig.job.getStatus();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (song.parts[(size_t) i].group, i == 2 ? "keys" : "") << i;
        EXPECT_EQ (status.trackInfos[(size_t) i].group, i == 2 ? "keys" : "") << i;
    }
    EXPECT_EQ (rig.saves, 1);
    rig.job.setGroup ({ 7 }, "none valid");
    EXPECT_EQ (rig.saves, 2);
    EXPECT_EQ (rig.version(), version);
    EXPECT_TRUE (rig.job.queuedEdits().empty());
}

// The splits go from {2048} to {2048, 4096} to {4096}, and removing 999 leaves them so. These four
// calls, the lock and the colour each save once, which makes 6.
TEST (DirectSetters, SplitLockAndColourChangePartAndTrackInfoTogether)
{
    Rig rig;
    rig.open (3);
    const auto version = rig.version();

    rig.job.setSplit (1, 2048, true);
    rig.job.setSplit (1, 4096, true);
    rig.job.setSplit (1, 2048, false);
    rig.job.setSplit (1, 999, false); // not in the set: unchanged, still published and saved
    rig.job.setLocked (2, true);
    rig.job.setColour (0, 0xFF3366CCu);
    EXPECT_EQ (rig.saves, 6);

    const auto song = rig.job.openSongCopy();
    const auto status = rig.job.getStatus();
    EXPECT_EQ (song.parts[1].splits, (std::set<int>{ 4096 }));
    EXPECT_EQ (status.trackInfos[1].splits, (std::set<int>{ 4096 }));
    EXPECT_TRUE (song.parts[2].locked);
    EXPECT_TRUE (status.trackInfos[2].locked);
    EXPECT_EQ (song.parts[0].colour, 0xFF3366CCu);
    EXPECT_EQ (status.trackInfos[0].colour, 0xFF3366CCu);
    EXPECT_EQ (rig.version(), version);

    // Invalid tracks change nothing and save nothing.
    for (int bad : { -1, 3 })
    {
        rig.job.setSplit (bad, 1, true);
        rig.job.setLocked (bad, true);
        rig.job.setColour (bad, 1u);
    }
    EXPECT_EQ (rig.saves, 6);
    // Compares the whole song, so a bad index that touched another track or another field would
    // show as well.
    EXPECT_EQ (rig.job.openSongCopy(), song);
}

// Index 1 is a valid part but has no track info. The lock has to be written to both, so it is
// refused entirely and not set on the part alone.
TEST (DirectSetters, ATrackListShorterThanThePartsBoundsTheSetters)
{
    Rig rig;
    sv::song::Song song;
    song.parts.resize (2);
    rig.job.openSong (song, std::vector<SongJob::TrackInfo> (1), {});
    rig.saves = 0;
    rig.job.setLocked (1, true);
    EXPECT_FALSE (rig.job.openSongCopy().parts[1].locked);
    EXPECT_EQ (rig.saves, 0);
    EXPECT_TRUE (rig.job.setVocalChain (1, {})); // the chain needs only the part
}

// No hooks are given here, so the job writes the session to the song's folder itself, and the
// changes are read back from that file.
TEST (DirectSetters, TheSavedSongKeepsTheChanges)
{
    sv::test::TempFolder temp;
    const auto folder = temp.dir.getChildFile ("song");
    folder.createDirectory();
    SongJob job;
    sv::song::Song song;
    song.title = "kept";
    song.parts.resize (2);
    job.openSong (song, std::vector<SongJob::TrackInfo> (2), folder);
    job.setGroup ({ 0, 1 }, "band");
    job.setSplit (1, 1024, true);
    job.setColour (1, 0x80FF0000u);

    // Read straight after the setters with no wait, so their saves must be on disk by the time
    // they return.
    const auto saved = juce::JSON::parse (folder.getChildFile ("song.json"));
    const auto parts = saved.getProperty ("song", {}).getProperty ("parts", {});
    ASSERT_EQ (parts.size(), 2) << folder.getChildFile ("song.json").loadFileAsString();
    const auto one = sv::song::file::partFromVar (parts[1]);
    EXPECT_EQ (sv::song::file::partFromVar (parts[0]).group, "band");
    EXPECT_EQ (one.splits, (std::set<int>{ 1024 }));
    EXPECT_EQ (one.colour, 0x80FF0000u);
}

// Names are trimmed before they are judged: "   " becomes empty and is refused, and "  lead  " is
// stored as "lead". Only one of the four calls succeeds, hence one save and one new version.
TEST (DirectSetters, RenamesTrimTheNameRaiseTheVersionForATrackAndRefuseWhatChangesNothing)
{
    Rig rig;
    rig.open (3);
    const auto version = rig.version();
    struct Case
    {
        int track;
        const char* name;
        bool renamed;
    };
    for (const auto& c : std::initializer_list<Case>{ { -1, "x", false }, { 3, "x", false }, { 1, "   ", false }, { 1, "  lead  ", true } })
        EXPECT_EQ (rig.job.renameTrack (c.track, c.name), c.renamed) << c.track << " '" << c.name << "'";
    EXPECT_EQ (rig.job.openSongCopy().parts[1].name, "lead");
    EXPECT_EQ (rig.job.getStatus().trackInfos[1].name, "lead");
    // Reads names and groups from the song inside the status while the lock is held. This is a
    // separate copy from the one openSongCopy gives, so a setter that forgot to publish would be
    // caught here.
    const auto publishedGroups = [&rig]
    {
        std::vector<std::string> names, groups;
        rig.job.withLock (
            [&] (auto&, auto& status)
            {
                for (const auto& part : status.song.parts)
                {
                    names.push_back (part.name);
                    groups.push_back (part.group.toStdString());
                }
            });
        return std::pair (names, groups);
    };
    EXPECT_EQ (publishedGroups().first, (std::vector<std::string>{ "track 0", "lead", "track 2" })) << "the published song follows";
    EXPECT_EQ (rig.version(), version + 1);
    EXPECT_EQ (rig.saves, 1);

    rig.job.setGroup ({ 0, 2 }, "Group 1");
    rig.saves = 0;
    // Trimming turns " Group 1 " into the name the group already has, so nothing would change and
    // nothing is saved.
    EXPECT_FALSE (rig.job.renameGroup ("Group 1", " Group 1 ")) << "the same name";
    EXPECT_FALSE (rig.job.renameGroup ("Group 1", ""));
    EXPECT_FALSE (rig.job.renameGroup ("group 1", "Pads")) << "names match exactly";
    // Track 1 has an empty group name, so without this refusal an empty search name would match it
    // and pull it into "Pads".
    EXPECT_FALSE (rig.job.renameGroup ("", "Pads")) << "the tracks outside every group are no group";
    EXPECT_EQ (rig.saves, 0);
    // Tracks 0 and 2 are both renamed by this one call, with a single save, and track 1 stays
    // outside.
    ASSERT_TRUE (rig.job.renameGroup ("Group 1", "  Pads "));
    const auto status = rig.job.getStatus();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (status.trackInfos[(size_t) i].group, i == 1 ? "" : "Pads") << i;
    }
    EXPECT_EQ (publishedGroups().second, (std::vector<std::string>{ "Pads", "", "Pads" }));
    EXPECT_EQ (rig.saves, 1);
    EXPECT_EQ (rig.version(), version + 1) << "a group's name is no new version";
    EXPECT_TRUE (rig.job.queuedEdits().empty());
}

//==================================================================================================
// Sample packs through the job's work

namespace
{
// Entries chosen for the edge cases: a path with backslashes, two packs that differ only in case,
// a file name with a dot inside, one with no extension, and "b" listed before "a.b" to show that
// files aren't sorted.
sv::song::Library packLibrary()
{
    sv::song::Library library;
    for (auto [path, pack] : { std::pair{ "/x/mine/Keys/b.wav", "Keys" },
                               { "/x/WAVS/Samples/Soul/1.wav", "Soul" },
                               { "C:\\Users\\me\\Splice\\Drums\\k.wav", "Drums" },
                               { "/x/mine/Keys/a.b.wav", "Keys" },
                               { "/x/mine/keys/c", "keys" },
                               { "/x/mine/Bass/d.wav", "Bass" } })
    {
        sv::song::LibraryEntry e;
        e.path = path;
        e.pack = pack;
        library.entries.push_back (e);
    }
    return library;
}
} // namespace

// Rows are sorted by kind and then by pack name, and the files in a row keep the library's order.
// The kind comes from the path: 0 under a Splice folder, 1 under a WAVS folder and 2 elsewhere.
// Only the last extension is cut, so "a.b.wav" is shown as "a.b".
TEST (PackRows, GroupBySourceThenPackAndSwitchByTheFile)
{
    sv::test::TempFolder app;
    sv::song::SongJobWork work ({ app.dir, {}, {} });
    SongJob job (work.hooks());
    work.setLibrary (job, packLibrary());

    auto rows = work.packRows (job);
    struct Row
    {
        int kind;
        const char* pack;
        int count;
        bool on;
        juce::StringArray names;
    };
    const Row expected[] = {
        { 0, "Drums", 1, true, { "k" } },                                         // a backslash path in a Splice folder
        { 1, "Soul", 1, false, { "1" } },                                         // wavs packs start off
        { 2, "Bass", 1, true, { "d" } },  { 2, "Keys", 2, true, { "b", "a.b" } }, // library order
        { 2, "keys", 1, true, { "c" } },                                          // by character codes: capitals first
    };
    // Must stop the test on a mismatch, as the loop runs to rows.size() and would read past the
    // end of expected if there were more rows.
    ASSERT_EQ (rows.size(), std::size (expected));
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ (rows[i].kind, expected[i].kind) << i;
        EXPECT_EQ (rows[i].pack, expected[i].pack) << i;
        EXPECT_EQ (rows[i].count, expected[i].count) << i;
        EXPECT_EQ (rows[i].on, expected[i].on) << i;
        EXPECT_EQ (rows[i].names, expected[i].names) << i;
    }

    // Another instance switches packs in the same file: the rows and the next switch see it.
    sv::song::SongJobWork other ({ app.dir, {}, {} });
    SongJob otherJob (other.hooks());
    other.setPackOn (otherJob, 1, "Soul", true);
    // This instance has to take in the file the other one just wrote before it writes its own
    // change. Saving from an older copy in memory would lose the switch for "Soul".
    work.setPackOn (job, 2, "Bass", false);
    other.setPackOn (otherJob, 2, "Keys", false);
    rows = work.packRows (job);
    EXPECT_TRUE (rows[1].on);
    EXPECT_FALSE (rows[2].on);
    EXPECT_FALSE (rows[3].on);
    // Only switches that differ from the default are stored, as kind and pack name joined by a
    // bar. "Soul" starts off and so appears under on, while "Bass" and "Keys" start on and appear
    // under off.
    EXPECT_EQ (app.file ("sources.json").loadFileAsString(), "{\"on\": [\"1|Soul\"], \"off\": [\"2|Bass\", \"2|Keys\"]}\r\n");

    // A broken file reads as no switches.
    app.file ("sources.json").replaceWithText ("{ broken");
    // The defaults are back: "Soul" is off again and "Bass" on, although both had been switched
    // before the file was damaged.
    rows = work.packRows (job);
    EXPECT_FALSE (rows[1].on);
    EXPECT_TRUE (rows[2].on);
}
