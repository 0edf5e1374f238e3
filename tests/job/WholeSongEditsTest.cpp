// Rearranging, tempo and key changes through the song job, on song folders made here, with a
// stand-in for the whole-song render and short tones for the part render.

#include "WrittenSongFixture.h"

#include "song/library/LibraryEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

using sv::song::SongJob;
using sv::song::SongJobWork;
using EditOp = SongJob::EditOp;
using namespace svtest::written;
namespace song = sv::song;

namespace
{
/** Records what the stand-in song render was given and what the status said meanwhile. */
struct RenderLog
{
    // The render holds this while it appends to the three lists. It reads fails without it, so a
    // test sets fails before asking for the edit.
    std::mutex mutex;
    std::vector<juce::File> folders;
    std::vector<song::Song> songs;
    std::vector<juce::String> messages;
    bool fails = false;
};

/** A whole-song render: a stem per part in folder/stems, a mix, MIDI and plan file, and tone-match figures. */
song::SongWriter::Render standInRender (RenderLog& log, SongJob*& job)
{
    // Both captures are references, so the log and the job pointer must outlive the returned
    // function. The job is looked up through the pointer at each render, not when the function is
    // made.
    return [&log, &job] (const song::Song& s, const song::RenderSettings& settings, const juce::File& folder, song::Rendered& out,
                         std::function<void (float)> progress, std::function<bool()>)
    {
        {
            // Folder, song and message are logged together, before anything can fail, so entry 0
            // of each list belongs to the same render and a failed render is counted too. The
            // scope ends before the slow work, so no lock is held while stems are made.
            const std::lock_guard<std::mutex> hold (log.mutex);
            log.folders.push_back (folder);
            log.songs.push_back (s);
            log.messages.push_back (job->getStatus().message);
        }
        progress (0.5f);
        // A failure returns before the folder is created or any result is filled in, so it leaves
        // no files behind.
        if (log.fails)
            return false;
        folder.createDirectory();
        out.folder = folder;
        for (size_t i = 0; i < s.parts.size(); ++i)
        {
            juce::AudioBuffer<float> audio;
            toneRender (s, s.parts[i], settings, audio, [] { return false; });
            const auto stem =
                folder.getChildFile ("stems").getChildFile (song::job::stemFileName ((int) i, juce::String (s.parts[i].name), "song", 1));
            song::writeStem (stem, audio, settings.sampleRate);
            out.stems.push_back (stem);
        }
        out.mix = folder.getChildFile (s.title + " - full mix.wav");
        out.midi = folder.getChildFile (s.title + ".mid");
        out.plan = folder.getChildFile ("plan.json");
        out.mix.replaceWithText ("mix");
        out.midi.replaceWithText ("midi");
        out.mixAudio = std::make_shared<juce::AudioBuffer<float>> (2, 16);
        // Figures other than zero, so that the rearrange test can tell they were carried from the
        // render into the song: it looks for -2.5, and for 1.5 at index 3.
        out.matchGainDb = -2.5f;
        out.matchEqDb[3] = 1.5f;
        out.playbackMakeupDb = 0.75f;
        return true;
    };
}

/** Part renders: short tones, failing for the part named failing. */
struct PartRenders
{
    std::mutex mutex;
    std::vector<std::string> names;
    std::string failing;
};

// A written song opened in a real job, with the renders and the MIDI writer replaced. Member order
// matters: destruction runs from last to first, so the job goes before the work it has its hooks
// from, both go before the logs and mutexes their callbacks use, and the temporary folders are
// deleted last.
struct OpenSong
{
    TempFolder temp, app;
    juce::File folder = temp.folder.getChildFile ("Rain");
    RenderLog renders;
    PartRenders parts;
    std::vector<juce::File> midiWrites;
    std::mutex midiMutex;
    SongJob* jobPointer = nullptr;
    SongJobWork work{ { app.folder,
                        [this] (const song::Song& s, const song::Part& p, const song::RenderSettings& settings,
                                juce::AudioBuffer<float>& out, const std::function<bool()>& cancelled)
                        {
                            {
                                const std::lock_guard<std::mutex> hold (parts.mutex);
                                parts.names.push_back (p.name);
                            }
                            // The name is recorded before this check, so the failing part counts
                            // as tried, and the check stands first, so no tone is made for it.
                            return p.name != parts.failing && toneRender (s, p, settings, out, cancelled);
                        },
                        [this] (const song::Song&, const juce::File& file)
                        {
                            const std::lock_guard<std::mutex> hold (midiMutex);
                            midiWrites.push_back (file);
                        } } };
    SongJob job{ work.hooks() };

    explicit OpenSong (const song::Song& s)
    {
        jobPointer = &job;
        work.writer().config().render = standInRender (renders, jobPointer);
        folder.createDirectory();
        publishWritten (work, job, folder, s);
        parts.names.clear();
    }

    int version() const { return job.getStatus().songVersion; }
    int counter() { return work.session (job).editCounter; }
    // Waits up to waitFor's ten seconds until no edit is pending. An edit that must do nothing
    // moves no version, so this is how a test knows it is over.
    bool settled()
    {
        return waitFor ([&] { return !job.getStatus().editsPending; });
    }
    /** The parts rendered so far, by name (two may render at once, so in any order). */
    std::vector<std::string> rendered()
    {
        const std::lock_guard<std::mutex> hold (parts.mutex);
        auto names = parts.names;
        std::sort (names.begin(), names.end());
        return names;
    }
    size_t midiCount()
    {
        const std::lock_guard<std::mutex> hold (midiMutex);
        return midiWrites.size();
    }
};

// Eight bars: intro 2, verse 4, outro 2. At four beats a bar, the note at beat 8 is the first of
// the verse (2 x 4) and the one at beat 0 opens the intro; the outro has none. The second part
// keeps its one note from makeSong.
song::Song threeSections()
{
    auto s = makeSong ("Rain", 2);
    s.sections = { { "intro", 0, 2, 0.2f }, { "verse", 2, 4, 0.6f }, { "outro", 6, 2, 0.3f } };
    s.parts[0].notes = { { 0.0, 1.0, 60, 0.8f }, { 8.0, 1.0, 64, 0.8f } };
    return s;
}

juce::String fileName (const juce::String& path)
{
    return juce::File (path).getFileName();
}
} // namespace

TEST (Rearrange, RendersTheNewShapeIntoItsOwnFolderAndUndoPointsBack)
{
    OpenSong open (threeSections());
    const int v = open.version();
    const int counter = open.counter();
    const auto before = open.job.getStatus();
    // A folder of the next number is already there (copied in): the one after it is used.
    open.folder.getChildFile ("arrangement " + juce::String (counter + 1)).createDirectory();

    // Each entry is a source section, a length in bars and a name. Section 1 is used twice, the
    // second time stretched from 4 bars to 6, so the song has 2 + 4 + 6 + 2 = 14 bars and the
    // second verse starts at bar 6.
    open.job.rearrange ({ { 0, 2, "intro" }, { 1, 4, "verse" }, { 1, 6, "verse" }, { 2, 2, "outro" } });
    ASSERT_TRUE (waitFor ([&] { return open.version() == v + 1; }));
    ASSERT_TRUE (open.settled());

    const auto status = open.job.getStatus();
    EXPECT_EQ (status.stage, song::job::done);
    EXPECT_EQ (status.progress, 1.0f);
    EXPECT_EQ (status.message, "\"Rain\" rebuilt: 14 bars, 4 sections");
    ASSERT_EQ (open.renders.messages.size(), 1u);
    EXPECT_EQ (open.renders.messages[0], "rebuilding \"Rain\" in its new shape...");
    // The next number is taken by the folder made above: with a counter of 2, arrangement 3 is
    // passed over and arrangement 4 is used.
    const auto renderFolder = open.folder.getChildFile ("arrangement " + juce::String (counter + 2));
    EXPECT_EQ (open.renders.folders[0], renderFolder);

    const auto now = open.job.openSongCopy();
    ASSERT_EQ (now.sections.size(), 4u);
    EXPECT_EQ (now.sections[2].name, "verse 2");
    EXPECT_EQ (now.sections[2].startBar, 6);
    EXPECT_EQ (now.parts[0].notes.size(), 4u); // the verse note twice, and again on the lengthened bars
    EXPECT_EQ (now.matchGainDb, -2.5f);
    EXPECT_EQ (now.matchEqDb[3], 1.5f);
    EXPECT_TRUE (now.mixShaped);
    EXPECT_EQ (now.bpm, 120.0);

    // The render's files are the song's now; its folder is the song folder.
    EXPECT_EQ (status.rendered.folder, open.folder);
    EXPECT_EQ (status.rendered.mix, renderFolder.getChildFile ("Rain - full mix.wav"));
    ASSERT_EQ (status.trackInfos.size(), 2u);
    EXPECT_EQ (juce::File (status.trackInfos[1].file).getParentDirectory().getParentDirectory(), renderFolder);
    open.job.flushSaves(); // the save is written just after the job's lock
    const auto saved = juce::JSON::parse (open.folder.getChildFile ("song.json"));
    EXPECT_EQ (saved.getProperty ("song", {}).getProperty ("sections", {}).size(), 4);
    EXPECT_TRUE (waitFor ([&] { return open.job.getStatus().undoLabel == "arrangement"; }));

    // Undo brings back the old shape with the files it had.
    open.job.editTrack (0, EditOp::undo);
    // Undo is a change of its own: the version goes on to v + 2 and does not return to v.
    ASSERT_TRUE (waitFor ([&] { return open.version() == v + 2; }));
    const auto undone = open.job.getStatus();
    EXPECT_EQ (open.job.openSongCopy().sections.size(), 3u);
    EXPECT_EQ (undone.rendered.midi, before.rendered.midi);
    EXPECT_EQ (undone.rendered.mix, before.rendered.mix);
    EXPECT_EQ (undone.rendered.stems, before.rendered.stems);
}

TEST (Rearrange, AFailedRenderLeavesTheSongAsItWas)
{
    OpenSong open (threeSections());
    open.renders.fails = true;
    const int v = open.version();
    const auto song = open.job.openSongCopy();
    const int counter = open.counter();

    open.job.rearrange ({ { 1, 4, "verse" } });
    // A failure does not move the version, so the test waits for the stage, and then for settled,
    // so that nothing is still to be applied when the songs are compared.
    ASSERT_TRUE (waitFor ([&] { return open.job.getStatus().stage == song::job::failed; }));
    ASSERT_TRUE (open.settled());
    const auto status = open.job.getStatus();
    EXPECT_EQ (status.message, "couldn't record the new arrangement");
    EXPECT_EQ (status.progress, 0.0f);
    EXPECT_EQ (open.version(), v);
    EXPECT_EQ (open.job.openSongCopy(), song);
    EXPECT_EQ (open.counter(), counter + 1); // the number stays used

    // An empty order does nothing at all.
    open.job.rearrange ({});
    ASSERT_TRUE (open.settled());
    EXPECT_EQ (open.renders.folders.size(), 1u);
}

TEST (Retempo, RendersAtTheNewTempoAndSaysWhatItWas)
{
    OpenSong open (threeSections());
    const int v = open.version();
    const int counter = open.counter();

    open.job.setSongBpm (127.5);
    ASSERT_TRUE (waitFor ([&] { return open.version() == v + 1; }));
    ASSERT_TRUE (open.settled());
    const auto status = open.job.getStatus();
    EXPECT_EQ (status.stage, song::job::done);
    EXPECT_EQ (status.message, "\"Rain\" is now at 127.5 bpm (was 120), same key: drag the tracks again for the new tempo");
    EXPECT_EQ (open.renders.messages.at (0), "your DAW is at 127.5 bpm: recording \"Rain\" at that tempo...");
    // The folder name keeps one decimal and the message only the decimals it needs: 128 bpm below
    // goes with a folder called tempo 128.0.
    EXPECT_EQ (open.renders.folders.at (0).getFileName(), "tempo 127.5 " + juce::String (counter + 1));
    // The render is given a song that already has the new tempo; the open song takes it over only
    // if the render succeeds, as the failing third change shows.
    EXPECT_EQ (open.renders.songs.at (0).bpm, 127.5);
    EXPECT_EQ (open.job.openSongCopy().bpm, 127.5);
    // Notes are placed in beats, so a new tempo leaves them alone and only the sound is rendered
    // again.
    EXPECT_EQ (open.job.openSongCopy().parts[0].notes, threeSections().parts[0].notes);
    EXPECT_TRUE (waitFor ([&] { return open.job.getStatus().undoLabel == "tempo change"; }));

    open.job.setSongBpm (128.0);
    ASSERT_TRUE (waitFor ([&] { return open.version() == v + 2; }));
    EXPECT_EQ (open.renders.folders.at (1).getFileName(), "tempo 128.0 " + juce::String (counter + 2));
    EXPECT_EQ (open.job.getStatus().message, "\"Rain\" is now at 128 bpm (was 127.5), same key: drag the tracks again for the new tempo");

    open.renders.fails = true;
    open.job.setSongBpm (100.0);
    ASSERT_TRUE (waitFor ([&] { return open.job.getStatus().stage == song::job::failed; }));
    EXPECT_EQ (open.job.getStatus().message, "couldn't record the song at the new tempo");
    EXPECT_EQ (open.job.openSongCopy().bpm, 128.0);
}

TEST (Retempo, TemposTooCloseTooSlowOrNotNumbersDoNothing)
{
    OpenSong open (threeSections());
    const int v = open.version();
    const auto stage = open.job.getStatus().stage;
    // The first two lie 0.04 either side of the song's 120 and count as no change; 29.5 and -10
    // are too slow. NaN makes every ordered comparison false, so a check for too low or too high
    // would let it through.
    for (double bpm : { 120.04, 119.96, 29.5, -10.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        open.job.setSongBpm (bpm);
        ASSERT_TRUE (open.settled());
    }
    EXPECT_TRUE (open.renders.folders.empty());
    EXPECT_EQ (open.version(), v);
    EXPECT_EQ (open.job.getStatus().stage, stage);
}

TEST (Retune, MovesNoteTracksReTunesLoopsAndLeavesDrums)
{
    // Part i starts with pitch 60 + i. Part 0 stays a note track, part 1 becomes drums, part 2 a
    // loop the library does not list and part 3 a loop it lists as drums.
    auto s = makeSong ("Rain", 4);
    s.parts[1].kind = song::PartKind::drums;
    s.parts[2].kind = song::PartKind::libraryLoop;
    s.parts[2].samplePath = "/nowhere/keys loop.wav"; // not in the library: still re-tuned
    s.parts[2].autoTune = 4;
    s.parts[2].candidates = { "/nowhere/keys loop.wav", "/nowhere/other.wav" };
    // One tune per candidate, in the same order. No starting value is 0, so the zeros expected
    // later show that each was worked out again.
    s.parts[2].candidateTunes = { 4, -2 };
    s.parts[3].kind = song::PartKind::libraryLoop;
    s.parts[3].samplePath = "/nowhere/beat.wav"; // a drum loop of the library: stays
    s.parts[3].autoTune = 3;
    OpenSong open (s);
    // Both loops have the kind libraryLoop, so this entry alone tells the key change that part 3
    // is drums.
    open.work.modifyLibrary (open.job,
                             [] (song::Library& library)
                             {
                                 song::LibraryEntry entry;
                                 entry.path = "/nowhere/beat.wav";
                                 entry.loopKind = song::LoopKind::drums;
                                 library.entries.push_back (entry);
                             });
    const int v = open.version();
    const int counter = open.counter();
    const auto before = open.job.getStatus();

    // For a key change the first argument is a key, not a track: 0 to 11 are the major keys from
    // C, 12 to 23 the minor ones. So 2 is D major, 7 is G major and 21 (12 + 9) is A minor.
    open.job.editTrack (2, EditOp::keyChange); // D major
    ASSERT_TRUE (waitFor ([&] { return open.version() == v + 1; }));
    ASSERT_TRUE (open.settled());

    const auto now = open.job.openSongCopy();
    EXPECT_EQ (now.key, 2);
    EXPECT_FALSE (now.minor);
    EXPECT_EQ (now.parts[0].notes[0].pitch, 62);
    EXPECT_EQ (now.parts[1].notes[0].pitch, 61); // drums stay
    EXPECT_EQ (now.parts[2].autoTune, 0);        // no key known: 0
    EXPECT_EQ (now.parts[2].candidateTunes, (juce::Array<int>{ 0, 0 }));
    EXPECT_EQ (now.parts[3].autoTune, 3);
    EXPECT_EQ (open.rendered(), (std::vector<std::string>{ "part 0", "part 2" }));

    const auto status = open.job.getStatus();
    EXPECT_EQ (status.message, "\"Rain\" is now in D major");
    // Each rendered track takes an edit number of its own, in track order: part 0 the first, part
    // 2 the second. The drums between them use up none.
    EXPECT_EQ (fileName (status.trackInfos[0].file), "01 part 0 (D " + juce::String (counter + 1) + ").wav");
    EXPECT_EQ (fileName (status.trackInfos[2].file), "03 part 2 (D " + juce::String (counter + 2) + ").wav");
    EXPECT_EQ (status.trackInfos[1].file, before.trackInfos[1].file);
    EXPECT_EQ (status.rendered.stems[2].getFileName(), "03 part 2 (D " + juce::String (counter + 2) + ").wav");
    EXPECT_EQ (status.rendered.mix, open.folder.getChildFile ("Rain - full mix.wav"));
    // The fixture's mix holds the word mix, three bytes, so a size above 100 shows that the file
    // at the same path was written anew.
    EXPECT_GT (status.rendered.mix.getSize(), 100); // rebuilt from the stems
    EXPECT_EQ (open.midiCount(), 1u);
    EXPECT_TRUE (waitFor ([&] { return open.job.getStatus().undoLabel == "key change"; }));

    // Undo moves the notes back and writes the MIDI file again.
    open.job.editTrack (0, EditOp::undo);
    ASSERT_TRUE (waitFor ([&] { return open.version() == v + 2; }));
    EXPECT_EQ (open.job.openSongCopy().parts[0].notes[0].pitch, 60);
    EXPECT_EQ (open.midiCount(), 2u);
}

TEST (Retune, RelativeKeysMoveNoNotesButReTuneLoops)
{
    auto s = makeSong ("Rain", 2);
    s.parts[1].kind = song::PartKind::libraryLoop;
    s.parts[1].samplePath = "/nowhere/keys.wav";
    OpenSong open (s);
    const int v = open.version();
    // A minor has the same notes as C major, so nothing is transposed; the loop is rendered all
    // the same, which makes part 1 the only name in the list.
    open.job.editTrack (21, EditOp::keyChange); // A minor
    ASSERT_TRUE (waitFor ([&] { return open.version() == v + 1; }));
    EXPECT_EQ (open.job.openSongCopy().parts[0].notes[0].pitch, 60);
    EXPECT_EQ (open.rendered(), (std::vector<std::string>{ "part 1" }));
    EXPECT_EQ (open.job.getStatus().message, "\"Rain\" is now in A minor");
    EXPECT_TRUE (fileName (open.job.getStatus().trackInfos[1].file).startsWith ("02 part 1 (Am "));
}

TEST (Retune, AnAllDrumSongRendersNothingButStillReportsTheKey)
{
    auto s = makeSong ("Rain", 2);
    for (auto& p : s.parts)
        p.kind = song::PartKind::drums;
    OpenSong open (s);
    const int v = open.version();
    open.job.editTrack (7, EditOp::keyChange); // G major
    // The version moves although no part is rendered, so the change does not depend on a finished
    // render to be applied.
    ASSERT_TRUE (waitFor ([&] { return open.version() == v + 1; }));
    EXPECT_TRUE (open.rendered().empty());
    EXPECT_EQ (open.job.getStatus().message, "\"Rain\" is now in G major");
    EXPECT_EQ (open.job.openSongCopy().key, 7);
    open.job.flushSaves(); // the save is written just after the job's lock
    const auto saved = juce::JSON::parse (open.folder.getChildFile ("song.json"));
    EXPECT_EQ ((int) saved.getProperty ("song", {}).getProperty ("key", {}), 7);
}

TEST (Retune, AFailedTrackOrAKeyOutOfRangeChangesNothing)
{
    auto s = makeSong ("Rain", 3);
    OpenSong open (s);
    open.parts.failing = "part 1";
    const int v = open.version();
    const auto stageBefore = open.job.getStatus().stage;
    for (int track : { 2, 24, -1, 0 }) // D fails at its second track; out of range; the song's own key
    {
        open.job.editTrack (track, EditOp::keyChange);
        ASSERT_TRUE (open.settled());
    }
    EXPECT_EQ (open.version(), v);
    EXPECT_EQ (open.job.openSongCopy().key, 0);
    // Unlike a failed rearrangement or tempo change, a failed key change leaves the stage alone.
    EXPECT_EQ (open.job.getStatus().stage, stageBefore);
    // Both names come from the one try at D major: part 0 was rendered, part 1 failed and part 2
    // was not tried. The finished part 0 is not put into the song: either all the tracks change or
    // none.
    EXPECT_EQ (open.rendered(), (std::vector<std::string>{ "part 0", "part 1" }));
    EXPECT_EQ (open.midiCount(), 0u);
}
