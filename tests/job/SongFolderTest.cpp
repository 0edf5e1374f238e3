#include "song/model/SongFolder.h"
#include "base/SafeFile.h"
#include "song/job/SessionFile.h"
#include "song/work/SongJobWork.h"

#include "JobWait.h"
#include "WrittenSongFixture.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <chrono>
#include <thread>

using sv::song::SongJob;
using sv::song::SongJobWork;
using EditOp = SongJob::EditOp;

namespace
{
template <typename Pred> bool waitFor (Pred pred, int timeoutMs = 10000)
{
    return svtest::waitUntil (pred, timeoutMs);
}

using Temp = svtest::written::TempFolder;

sv::song::Song makeSong (const juce::String& title = "Rain")
{
    sv::song::Song s;
    s.title = title;
    s.bpm = 120.0;
    s.key = 9;
    s.minor = true;
    s.sections = { { "intro", 0, 4, 0.3f }, { "verse", 4, 8, 0.6f } };
    // The last two names hold path characters, to show that a part's name can't steer its stem out
    // of the stems folder.
    const char* names[] = { "drums", "keys", "../x", "a/b" };
    for (int i = 0; i < 4; ++i)
    {
        sv::song::Part p;
        p.name = names[i];
        p.kind = i == 0 ? sv::song::PartKind::drums : sv::song::PartKind::lead;
        // One note in each part, with a pitch of 60 plus the index, so that parts can be told
        // apart.
        p.notes = { { 0.0, 1.0, 60 + i, 0.8f } };
        s.parts.push_back (p);
    }
    return s;
}

/** A stand-in for the part renderer: a short tone whose pitch follows the part's shift. */
std::atomic<int> renders{ 0 };
// Set by the test thread and read by the job thread, hence atomic. It stays set across tests until
// it is cleared.
std::atomic<bool> failRenders{ false };

bool standInRender (const sv::song::Song&, const sv::song::Part& part, const sv::song::RenderSettings& settings,
                    juce::AudioBuffer<float>& out, const std::function<bool()>& cancelled)
{
    // Counted before the failure check, so a render that fails or is cancelled counts too.
    ++renders;
    if (failRenders || cancelled())
        return false;
    out.setSize (2, (int) (settings.sampleRate * 0.05));
    // The phase step is 0.05 * (1 + pitchSemis) radians a sample: shift 0 gives 0.05, shift 1
    // gives 0.1, an octave higher, and shift -1 gives silence.
    for (int i = 0; i < out.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            out.setSample (c, i, 0.25f * (float) std::sin (i * 0.05 * (1 + part.pitchSemis)));
    return true;
}

/** A song as a write leaves it: stems on disk, published with its session state, saved. */
void publishWritten (SongJobWork& work, SongJob& job, const juce::File& folder, const sv::song::Song& song)
{
    std::vector<SongJob::TrackInfo> infos;
    juce::AudioBuffer<float> audio;
    sv::song::RenderSettings settings;
    for (size_t i = 0; i < song.parts.size(); ++i)
    {
        // Called directly on the test thread, so publishing a four-part song adds four to the
        // render count.
        standInRender (song, song.parts[i], settings, audio, [] { return false; });
        auto stem =
            folder.getChildFile ("stems").getChildFile (sv::song::job::stemFileName ((int) i, song.parts[i].name, "added", (int) i + 1));
        // A failure here returns from this helper before the song is opened; the calling test
        // still carries on.
        ASSERT_TRUE (sv::song::writeStem (stem, audio, settings.sampleRate));
        infos.push_back (work.info (job, song.parts[i], stem, song));
    }
    sv::song::job::Session session;
    session.render.sampleRate = 44100.0;
    session.render.echo = 0.7f;
    session.target.bpm = 120.0;
    session.target.key = 9;
    session.target.minor = true;
    session.target.genreWords = { "lofi" };
    // Above 2147483647, the largest signed 32-bit value, so a seed stored as a plain int would
    // come back changed.
    session.seed = 4000000000u;
    // Matches the stems above, which for the four-part song are numbered 1 to 4.
    session.editCounter = 4;
    session.drumPacks = { "Dusty Kit" };
    session.reference.valid = true;
    session.reference.hasLevels = true;
    session.reference.layerBands[2][3] = -4.5f;
    // Set before openSong, so that the save made there already holds this session.
    work.setSession (job, session);
    job.withLock (
        [&] (SongJob::EditArgs&, SongJob::Status& status)
        {
            status.used = "a.wav, b.wav";
            status.rendered.mix = folder.getChildFile ("Rain - full mix.wav");
            status.rendered.midi = folder.getChildFile ("Rain.mid");
            // The second take is a folder that nothing creates, so reopening has something to
            // drop.
            status.takes = { folder, folder.getSiblingFile ("gone take") };
        });
    job.openSong (song, infos, folder);
}
} // namespace

TEST (SongFolderJob, SavedSongReopensAsItWasLeft)
{
    Temp temp, app;
    const auto folder = temp.folder.getChildFile ("Rain");
    ASSERT_TRUE (folder.createDirectory());
    const auto song = makeSong();
    juce::var saved;
    {
        // The first work and job end with this block, so the second pair can know the song only
        // from what was saved on disk.
        SongJobWork work ({ app.folder, standInRender, {} });
        SongJob job (work.hooks());
        publishWritten (work, job, folder, song);
        ASSERT_TRUE (folder.getChildFile ("song.json").existsAsFile());
        saved = juce::JSON::parse (folder.getChildFile ("song.json"));
        // The plan is written beside it and followed in the app folder, with the same text.
        EXPECT_EQ (folder.getChildFile ("plan.json").loadFileAsString(), app.folder.getChildFile ("latest-song.json").loadFileAsString());
        EXPECT_TRUE (folder.getChildFile ("song.json").loadFileAsString().contains ("\r\n"));
    }

    SongJobWork work ({ app.folder, standInRender, {} });
    SongJob job (work.hooks());
    job.start();
    job.submitOpen (folder);
    // Opening runs on the job thread, so the status is copied only once the song is reported open.
    ASSERT_TRUE (waitFor ([&] { return job.getStatus().songOpen; }));
    auto status = job.getStatus();
    EXPECT_EQ (status.stage, sv::song::job::done);
    EXPECT_EQ (status.message, "\"Rain\" is back, as you left it");
    // Compares the whole song: title, sections, parts and notes in one go.
    EXPECT_EQ (job.openSongCopy(), song);
    EXPECT_EQ (job.songFolder(), folder);
    ASSERT_EQ (status.trackInfos.size(), 4u);
    EXPECT_EQ (status.trackInfos[1].name, "keys");
    EXPECT_EQ (status.used, "a.wav, b.wav");
    EXPECT_EQ (status.rendered.mix, folder.getChildFile ("Rain - full mix.wav"));
    EXPECT_EQ (status.rendered.midi, folder.getChildFile ("Rain.mid"));
    ASSERT_EQ (status.takes.size(), 1); // the deleted take is dropped
    // With the missing take gone, the open folder is the first and only entry in the list.
    EXPECT_EQ (status.takeIndex, 0);
    EXPECT_EQ (status.loopCounts.size(), 17u);

    auto session = work.session (job);
    EXPECT_EQ (session.render.sampleRate, 44100.0);
    EXPECT_FLOAT_EQ (session.render.echo, 0.7f);
    EXPECT_EQ (session.target.key, 9);
    EXPECT_TRUE (session.target.minor);
    EXPECT_EQ (session.target.genreWords, juce::StringArray ({ "lofi" }));
    EXPECT_EQ (session.seed, 4000000000u);
    EXPECT_EQ (session.drumPacks, juce::StringArray ({ "Dusty Kit" }));
    EXPECT_FLOAT_EQ (session.reference.layerBands[2][3], -4.5f);
    EXPECT_TRUE (session.reference.hasLevels);
    // Four stems lie in "stems" and the counter was 4: the next stem is numbered 5 at least.
    EXPECT_GE (session.editCounter, 5);

    // Opening doesn't rewrite the file.
    EXPECT_TRUE (juce::JSON::toString (juce::JSON::parse (folder.getChildFile ("song.json"))) == juce::JSON::toString (saved));
}

TEST (SongFolderJob, BrokenFoldersDoNotOpenAndThePreviousSongStays)
{
    Temp temp, app;
    const auto good = temp.folder.getChildFile ("Rain");
    good.createDirectory();
    SongJobWork work ({ app.folder, standInRender, {} });
    SongJob job (work.hooks());
    publishWritten (work, job, good, makeSong());
    // Puts a known message in the status. A refused open has to leave it there, along with the
    // folder and the version.
    job.setStage (sv::song::job::done, 1.0f, "kept");
    const int version = job.getStatus().songVersion;

    auto copyOf = [&] (const juce::String& name)
    {
        auto f = temp.folder.getChildFile (name);
        f.createDirectory();
        good.getChildFile ("song.json").copyFileTo (f.getChildFile ("song.json"));
        return f;
    };
    auto missingStem = copyOf ("missing stem");
    {
        auto v = juce::JSON::parse (missingStem.getChildFile ("song.json"));
        // A juce::var array is shared by reference, so changing it through getProperty changes v
        // itself. The second stem now points at a file that doesn't exist.
        v.getProperty ("stems", {}).getArray()->set (1, missingStem.getChildFile ("nothing.wav").getFullPathName());
        sv::writeJsonFile (missingStem.getChildFile ("song.json"), v);
    }
    auto extraStem = copyOf ("extra stem");
    {
        auto v = juce::JSON::parse (extraStem.getChildFile ("song.json"));
        // Repeats the first entry, which makes five stems for four parts.
        v.getProperty ("stems", {}).getArray()->add (v.getProperty ("stems", {})[0]);
        sv::writeJsonFile (extraStem.getChildFile ("song.json"), v);
    }
    auto badJson = copyOf ("bad json");
    // Cut off in the middle of an array, so it doesn't parse.
    badJson.getChildFile ("song.json").replaceWithText ("{ \"song\": [1, 2");
    auto noFile = temp.folder.getChildFile ("empty");
    // A folder with no song.json at all.
    noFile.createDirectory();

    for (auto& f : { missingStem, extraStem, badJson, noFile })
    {
        job.submitOpen (f);
        job.editTrack (-1, EditOp::change); // a marker that runs after the open (edits go first, so queue then wait)
        ASSERT_TRUE (waitFor ([&] { return !job.getStatus().editsPending; }));
        // A refused open leaves no change in the status to wait for, so the job thread gets a
        // fixed time to reach the request after the queued edit.
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        auto status = job.getStatus();
        EXPECT_EQ (job.songFolder(), good) << f.getFileName();
        EXPECT_EQ (status.message, "kept") << f.getFileName();
        EXPECT_EQ (status.songVersion, version) << f.getFileName();
    }
}

TEST (SongFolderJob, ReRenderWritesANewStemVersionAndKeepsTheOld)
{
    Temp temp, app;
    const auto folder = temp.folder.getChildFile ("Rain");
    folder.createDirectory();
    SongJobWork work ({ app.folder, standInRender, {} });
    SongJob job (work.hooks());
    publishWritten (work, job, folder, makeSong());
    const auto before = job.getStatus();
    const auto oldStem = before.trackInfos[2].file;
    // publishWritten set this to 4, so the new stem below is "(edit 5)" and the one after it
    // "(edit 6)".
    const int counter = work.session (job).editCounter;

    job.editTrack (2, EditOp::change);
    // The version goes up by one for a published edit, which makes it the sign that the new stem
    // is in the song.
    ASSERT_TRUE (waitFor ([&] { return job.getStatus().songVersion == before.songVersion + 1; }));
    auto after = job.getStatus();
    const auto stem = juce::File (after.trackInfos[2].file);
    // A part named "../x" still lands inside "stems", its name kept in the song.
    EXPECT_EQ (stem.getParentDirectory(), folder.getChildFile ("stems"));
    // The number in front is the track's place counted from one, so index 2 gives "03".
    EXPECT_EQ (stem.getFileName(), "03 " + sv::safeFileName ("../x") + " (edit " + juce::String (counter + 1) + ").wav");
    EXPECT_TRUE (stem.existsAsFile());
    EXPECT_TRUE (juce::File (oldStem).existsAsFile());
    EXPECT_EQ (after.trackInfos[2].name, "../x");
    EXPECT_TRUE (waitFor ([&] { return job.getStatus().undoLabel == "change"; })); // kept once the edit returns
    {
        juce::WavAudioFormat wav;
        // The reader takes over the stream, hence release(). The true makes createReaderFor delete
        // the stream if it can't read it.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stem.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        // The stem is stereo and 24-bit, at the 44100 Hz held in the session.
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->sampleRate, 44100.0);
    }
    // The session names the new stem, inside the song's folder.
    job.flushSaves(); // the save is written just after the job's lock
    auto saved = juce::JSON::parse (folder.getChildFile ("song.json"));
    // The path is stored relative to the song's folder and with a forward slash, not as the
    // absolute path that the status holds.
    EXPECT_EQ (saved.getProperty ("stems", {})[2].toString(), "stems/" + stem.getFileName());
    EXPECT_EQ ((int) saved.getProperty ("editCounter", {}), counter + 1);

    // A code past the table renders too; a failed render keeps the counter, out-of-range does nothing.
    job.editTrack (3, (EditOp) 44);
    // Counted from the version before the first edit, so this is one more published change.
    ASSERT_TRUE (waitFor ([&] { return job.getStatus().songVersion == before.songVersion + 2; }));
    EXPECT_EQ (juce::File (job.getStatus().trackInfos[3].file).getFileName(),
               "04 " + sv::safeFileName ("a/b") + " (edit " + juce::String (counter + 2) + ").wav");

    failRenders = true;
    // Of these three edits only track 1 exists, so it alone can reach the failing renderer. Tracks
    // are numbered 0 to 3, which puts -1 and 4 outside.
    job.editTrack (1, EditOp::change);
    job.editTrack (-1, EditOp::change);
    job.editTrack (4, EditOp::change);
    ASSERT_TRUE (waitFor ([&] { return !job.getStatus().editsPending; }));
    std::this_thread::sleep_for (std::chrono::milliseconds (30));
    // Cleared only after the queue has emptied. Any earlier and the edit might render after all;
    // left set, it would break the tests that follow.
    failRenders = false;
    // Still 6: a failed render uses up no stem number, and no new version is published.
    EXPECT_EQ (work.session (job).editCounter, counter + 2);
    EXPECT_EQ (job.getStatus().songVersion, before.songVersion + 2);
}

TEST (SongFolderJob, AResoundWithoutARequestPlaysTheTrackOnTheDefaultSound)
{
    // Every operation is installed now; re-sounding was the last. A queued pair without stored
    // words plays the track's own notes on the built-in default, as a new track.
    Temp temp, app;
    const auto folder = temp.folder.getChildFile ("Rain");
    folder.createDirectory();
    SongJobWork work ({ app.folder, standInRender, {} });
    SongJob job (work.hooks());
    publishWritten (work, job, folder, makeSong());
    const auto before = job.getStatus();
    // The count runs on through the whole program, and publishWritten has just added to it, so the
    // test keeps the value from here.
    const int rendersBefore = renders;

    job.editTrack (1, EditOp::resound);
    // The undo label is set after the edit returns, later than the version, so waiting for it
    // means the rest of the status is in place too.
    ASSERT_TRUE (waitFor ([&] { return job.getStatus().undoLabel == "sound of keys"; }));
    const auto after = job.getStatus();
    EXPECT_EQ (after.songVersion, before.songVersion + 1);
    // One render, for the new track. The track it was made from is not rendered again.
    EXPECT_EQ (renders, rendersBefore + 1);
    EXPECT_EQ (after.message, "keys now plays on Vapor Synth (1 notes)");
    const auto song = job.openSongCopy();
    // The new track goes at the end, index 4, and the four old ones keep their places.
    ASSERT_EQ (song.parts.size(), 5u);
    EXPECT_EQ (song.parts[4].name, "new sound");
    EXPECT_EQ (song.parts[4].notes, song.parts[1].notes);
}

TEST (SongFolderJob, InPlaceChangesGoThroughTheTail)
{
    Temp temp, app;
    // An installed in-place change goes through the tail; only notes rewrites the MIDI file.
    int midiWrites = 0;
    // The third hook stands in for the MIDI writer and counts its calls.
    SongJobWork work2 ({ app.folder, standInRender, [&] (const sv::song::Song&, const juce::File&) { ++midiWrites; } });
    // Handlers are replaced before the job is made, so no edit can be running meanwhile. Returning
    // true reports a change.
    work2.dispatcher().setInPlace (EditOp::pitchUp,
                                   [] (sv::song::EditContext&, sv::song::Song& s, int t)
                                   {
                                       ++s.parts[(size_t) t].pitchSemis;
                                       return true;
                                   });
    // Changes nothing but still returns true, so it is published like a real change and raises the
    // version.
    work2.dispatcher().setInPlace (EditOp::notes, [] (sv::song::EditContext&, sv::song::Song&, int) { return true; });
    SongJob job2 (work2.hooks());
    const auto folder2 = temp.folder.getChildFile ("Two");
    folder2.createDirectory();
    publishWritten (work2, job2, folder2, makeSong ("Two"));
    const int v = job2.getStatus().songVersion;
    job2.editTrack (0, EditOp::pitchUp);
    job2.editTrack (0, EditOp::notes);
    // Two edits, two versions: one for the pitch and one for the notes.
    ASSERT_TRUE (waitFor ([&] { return job2.getStatus().songVersion == v + 2; }));
    EXPECT_EQ (job2.openSongCopy().parts[0].pitchSemis, 1);
    // The track info has to follow the song, or the status would still show the old shift.
    EXPECT_EQ (job2.getStatus().trackInfos[0].pitchSemis, 1);
    EXPECT_EQ (midiWrites, 1);
    EXPECT_TRUE (waitFor ([&] { return job2.getStatus().undoLabel == "notes of drums"; }));
}

TEST (SongFolderJob, ASongThatCannotBeSavedSaysSo)
{
    Temp temp, app;
    const auto folder = temp.folder.getChildFile ("Rain");
    folder.createDirectory();
    SongJobWork work ({ app.folder, standInRender, {} });
    SongJob job (work.hooks());
    publishWritten (work, job, folder, makeSong());
    // "song.json" replaced by a folder can't be written over.
    folder.getChildFile ("song.json").deleteFile();
    // createDirectory makes the parents as well, so "song.json" becomes a folder with something in
    // it, which can't be deleted like a file either.
    folder.getChildFile ("song.json").getChildFile ("inner").createDirectory();
    job.editTrack (1, EditOp::change);
    // The render itself works here. The failed stage comes from the save that follows it.
    ASSERT_TRUE (waitFor ([&] { return job.getStatus().stage == sv::song::job::failed; }));
    EXPECT_EQ (job.getStatus().message, "couldn't save the song. is your Music folder writable?");
}

// A recorded take is spliced into a new file and deleted only once the song naming its track is
// saved: a save that fails keeps it, and the next open offers a take no part names.
TEST (SongFolderJob, ATakeIsDeletedOnlyOnceTheSongNamingItIsSaved)
{
    for (const bool saveFails : { false, true })
    {
        SCOPED_TRACE (saveFails ? "the save fails" : "the save works");
        Temp temp, app;
        const auto folder = temp.folder.getChildFile ("Rain");
        ASSERT_TRUE (folder.createDirectory());
        SongJobWork work ({ app.folder, standInRender, {} });
        SongJob job (work.hooks());
        publishWritten (work, job, folder, makeSong());
        juce::AudioBuffer<float> audio;
        standInRender ({}, {}, {}, audio, [] { return false; });
        const auto take = folder.getChildFile ("voice/take 10.00.00.wav");
        const auto spliced = folder.getChildFile ("voice/lead rec.wav");
        ASSERT_TRUE (sv::song::writeStem (take, audio, 44100.0));
        ASSERT_TRUE (sv::song::writeStem (spliced, audio, 44100.0));
        if (saveFails)
        {
            // Broken only after publishWritten has saved once, so the save that fails is the one
            // for the new vocal.
            folder.getChildFile ("song.json").deleteFile();
            folder.getChildFile ("song.json").getChildFile ("inner").createDirectory();
        }

        job.start();
        job.addSungVocal (spliced, "lead", "recorded in Brakkensol", true, "recorded", true, take);
        // Four parts plus the vocal make five. This holds in both cases, because the track joins
        // the open song even when saving fails.
        ASSERT_TRUE (waitFor ([&] { return job.getStatus().trackInfos.size() == 5u && !job.getStatus().editsPending; }));
        if (saveFails)
        {
            // Waits for the failure to be reported first; checked sooner, the take might still be
            // there just because the save hadn't run.
            ASSERT_TRUE (waitFor ([&] { return job.getStatus().stage == sv::song::job::failed; }));
            EXPECT_TRUE (take.existsAsFile()) << "the song on disk doesn't name the take's track";
            continue;
        }
        // The take goes after the save, which can be later than the moment the edits clear, so
        // this polls.
        ASSERT_TRUE (waitFor ([&] { return !take.exists(); }));
        EXPECT_TRUE (folder.getChildFile ("song.json").loadFileAsString().contains ("lead rec.wav"));
        // The song plays from the spliced file, so it has to stay when the take is deleted.
        EXPECT_TRUE (spliced.existsAsFile());
    }

    // A take left behind (a crash between the splice and the save) is offered when the song opens;
    // one with no audio is not.
    Temp temp, app;
    const auto folder = temp.folder.getChildFile ("Rain");
    ASSERT_TRUE (folder.createDirectory());
    {
        // Saves the song and closes it. The files below are written afterwards, so no part can
        // name them.
        SongJobWork work ({ app.folder, standInRender, {} });
        SongJob job (work.hooks());
        publishWritten (work, job, folder, makeSong());
    }
    juce::AudioBuffer<float> audio;
    standInRender ({}, {}, {}, audio, [] { return false; });
    ASSERT_TRUE (sv::song::writeStem (folder.getChildFile ("voice/take 10.00.00.wav"), audio, 44100.0));
    // A valid WAV of zero samples.
    ASSERT_TRUE (sv::song::writeStem (folder.getChildFile ("voice/take 09.00.00.wav"), juce::AudioBuffer<float> (2, 0), 44100.0));
    ASSERT_TRUE (sv::song::writeStem (folder.getChildFile ("voice/lead rec.wav"), audio, 44100.0));
    SongJobWork work ({ app.folder, standInRender, {} });
    SongJob job (work.hooks());
    job.start();
    job.submitOpen (folder);
    ASSERT_TRUE (waitFor ([&] { return job.getStatus().songOpen; }));
    const auto status = job.getStatus();
    // Exactly one file is offered. The empty take is left out, and so is "lead rec.wav", although
    // no part names that one either.
    EXPECT_EQ (status.orphanedTakes, juce::Array<juce::File> ({ folder.getChildFile ("voice/take 10.00.00.wav") }));
    EXPECT_EQ (status.message, "\"Rain\" is back, as you left it; a recording never made it into the song: voice/take 10.00.00.wav (drop "
                               "it on a track to keep it)");
}
