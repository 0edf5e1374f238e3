/*
 * Runs the song writer against temporary app folders, mostly with a quick fake render, and checks
 * the job's status and the files left on disk. The Writer fixture joins a work object, the job
 * built from its hooks and the fake render. A test either calls write(), which does one request on
 * the calling thread, or submits through the job and waits for the count of finished requests to
 * rise. The last tests cover the staging folders and temporary files a write goes through: which
 * ones are cleared at start or opening, and which are kept because their process still runs.
 */
#include "support/SignalFixtures.h"
#include "support/TestLibrary.h"

#include "base/SafeFile.h"
#include "song/files/AppFolder.h"
#include "song/job/SessionFile.h"
#include "song/model/SongFolder.h"
#include "song/work/SongJobWork.h"
#include "song/work/SongRequests.h"
#include "song/work/SongStaging.h"

#include "JobWait.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <unistd.h>

using namespace sv::song;

namespace
{
// The timeout is in milliseconds and is a ceiling, not a delay: 120000 is two minutes, and the
// real-library test raises it to 600000, ten minutes. Callers assert on the result, so a timeout
// fails the test.
template <typename Pred> bool waitFor (Pred pred, int timeoutMs = 120000)
{
    return svtest::waitUntil (pred, timeoutMs);
}

// The random UUID in the name keeps runs from meeting in the same folder, even two started at
// once. Nothing here removes it: the caller owns the folder and deletes it when done.
juce::File tempFolder (const char* what)
{
    auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                 .getChildFile (juce::String ("sv-") + what + "-" + juce::Uuid().toString());
    f.createDirectory();
    return f;
}

// The buffer takes its length from the left channel and the loop indexes the right with it, so
// right must hold at least as many samples as left. The parent folder is made first, which lets
// callers name a path in a folder that doesn't exist yet.
bool writeWav (const juce::File& file, const std::vector<float>& left, const std::vector<float>& right, double rate)
{
    file.getParentDirectory().createDirectory();
    juce::AudioBuffer<float> b (2, (int) left.size());
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        b.setSample (0, i, left[(size_t) i]);
        b.setSample (1, i, right[(size_t) i]);
    }
    return sv::song::writeStem (file, b, rate);
}

/** A quick stand-in for the song render: a short stem per part, a mix, a MIDI and a plan file,
    reporting progress half way. What it did is kept for the checks. */
struct QuickRender
{
    std::function<void (const juce::File& folder)> during; // runs half way, after the progress report
    // Makes the render return false before it creates its folder or runs the hook. It stays set
    // until a test clears it.
    bool fail = false;
    int calls = 0;

    bool operator() (const Song& song, const RenderSettings& settings, const juce::File& folder, Rendered& out,
                     const std::function<void (float)>& progress, const std::function<bool()>&)
    {
        // Counted ahead of the failure check, so a render that fails is counted too. Tests rely on
        // this to tell "tried and failed" from "never started".
        ++calls;
        if (fail || !folder.createDirectory())
            return false;
        // 480 frames are a hundredth of a second at 48 kHz: enough for real audio files, and small
        // enough that many songs can be written quickly.
        juce::AudioBuffer<float> tiny (2, 480);
        for (int i = 0; i < 480; ++i)
            for (int c = 0; c < 2; ++c)
                tiny.setSample (c, i, 0.2f * (float) std::sin (i * 0.1));
        // Clears whatever the caller passed in, because the stems are appended below and old ones
        // would otherwise stay in the list.
        out = {};
        out.folder = folder;
        for (size_t i = 0; i < song.parts.size(); ++i)
        {
            // The stem's path is built with the job's own name helpers, so the folder has the
            // layout the rest of the job code uses rather than one made up here.
            auto stem =
                folder.getChildFile (job::stemsFolderName).getChildFile (job::stemFileName ((int) i, song.parts[i].name, "render", 0));
            if (!sv::song::writeStem (stem, tiny, settings.sampleRate))
                return false;
            out.stems.push_back (stem);
        }
        if (progress)
            progress (0.5f);
        // At this point the stems exist but the mix, MIDI and plan don't. The hook runs inside the
        // write, so what it puts in the folder is there when the write goes on to save the song.
        if (during)
            during (folder);
        out.mix = folder.getChildFile (sv::safeFileName (song.title) + " - full mix.wav");
        out.midi = folder.getChildFile (sv::safeFileName (song.title) + ".mid");
        out.plan = folder.getChildFile (job::planFileName);
        sv::song::writeStem (out.mix, tiny, settings.sampleRate);
        sv::replaceFileAtomically (out.midi, "MThd");
        // The plan is handed the mix's path as it is during the render, in the staging folder. The
        // test on writing out of sight checks that the final plan no longer names that folder.
        sv::writeJsonFile (out.plan, job::planToVar (song, {}, out.mix));
        out.mixAudio = std::make_shared<juce::AudioBuffer<float>> (tiny);
        // A fixed value that the first test looks for in the song's matchGainDb, to show the
        // render's result is carried over into the song.
        out.matchGainDb = 1.5f;
        return true;
    }
};

// The order of the members matters, as they are built from top to bottom: the work object needs
// the app folder, and the job needs the work object's hooks.
struct Writer
{
    juce::File app = tempFolder ("writer");
    SongJobWork work{ { app } };
    SongJob job{ work.hooks() };
    std::shared_ptr<QuickRender> render = std::make_shared<QuickRender>();

    Writer()
    {
        // The lambda holds its own shared pointer to the same QuickRender, so a test that sets
        // w.render->fail or w.render->during changes the installed render. Pointing w.render at a
        // new object would not.
        work.writer().config().render = [r = render] (const Song& s, const RenderSettings& settings, const juce::File& folder,
                                                      Rendered& out, std::function<void (float)> progress, std::function<bool()> cancel)
        { return (*r) (s, settings, folder, out, progress, cancel); };
    }
    ~Writer() { app.deleteRecursively(); }

    // The seed fixes what gets written: two requests with seed 5 give the same title, which the
    // first test uses to provoke a clash of folder names. More than one take matters for requests
    // submitted through the job.
    static SongJob::WriteRequest request (juce::uint32 seed, int takes = 1)
    {
        SongJob::WriteRequest r;
        r.options.seed = seed;
        r.options.takes = takes;
        r.options.fullSong = false;
        return r;
    }

    /** The write as the job thread runs it (the thread is not started in these tests). */
    SongJob::Status write (const SongJob::WriteRequest& r, const TakeSettings& take = {})
    {
        work.context (job);
        work.writer().write (r, take);
        return full();
    }

    // Copies the status while the job's lock is held, so its fields belong together and the copy
    // stays as it was when later writes change the job. Tests keep such copies to compare before,
    // during and after.
    SongJob::Status full()
    {
        SongJob::Status copy;
        job.withLock ([&] (SongJob::EditArgs&, SongJob::Status& s) { copy = s; });
        return copy;
    }

    juce::File songs() const { return app.getChildFile ("Songs"); }
};

// Makes five one-shots per pack, so three packs give 15 entries. The file for "Alpha" and "kick"
// is root/Alpha/Alpha kick.wav, and the folder must bear the pack's name because a later test
// reads the pack back from the sample's parent folder.
Library oneShotLibrary (const juce::File& root, std::initializer_list<const char*> packs)
{
    Library library;
    const std::pair<const char*, SampleKind> shots[] = { { "kick", SampleKind::kick },
                                                         { "snare", SampleKind::snare },
                                                         { "clap", SampleKind::clap },
                                                         { "hat", SampleKind::hat },
                                                         { "open hat", SampleKind::openHat } };
    // One kick, 4800 samples or a tenth of a second at 48 kHz, is written for every kind. The
    // entries are labelled by hand, so the sound doesn't have to match the kind.
    std::vector<float> hit (4800, 0.0f);
    fixtures::addKick (hit, 48000.0, 0.0);
    for (auto* pack : packs)
    {
        for (auto& [name, kind] : shots)
        {
            LibraryEntry e;
            e.path = root.getChildFile (pack).getChildFile (juce::String (pack) + " " + name + ".wav").getFullPathName();
            e.pack = pack;
            e.kind = kind;
            writeWav (juce::File (e.path), hit, hit, 48000.0);
            library.entries.push_back (e);
        }
    }
    return library;
}
} // namespace

TEST (SongWriter, WritesAWholeSongWithoutALibrary)
{
    Writer w;
    SongJob::Status during;
    // The status has to be copied from inside the render: write() returns after the stage has
    // moved on to done, and the rendering message and progress are gone by then.
    w.render->during = [&] (const juce::File&) { during = w.full(); };

    const auto s = w.write (Writer::request (5));
    ASSERT_EQ (s.stage, job::done) << s.message;
    const auto title = s.song.title;
    EXPECT_EQ (s.message, "\"" + title + "\" is ready. locators: drag the locators button onto any track in ableton");
    EXPECT_FLOAT_EQ (s.progress, 1.0f);
    EXPECT_EQ (during.stage, job::rendering);
    EXPECT_EQ (during.message, "recording \"" + title + "\"...");
    // The render's own progress is squeezed into the range 0.05 to 0.95 of the whole write. Its
    // report of 0.5 shows as 0.05 + 0.45 = 0.5.
    EXPECT_FLOAT_EQ (during.progress, 0.05f + 0.9f * 0.5f);

    const auto folder = w.songs().getChildFile (title);
    EXPECT_EQ (w.job.songFolder(), folder);
    w.job.flushSaves(); // the save is written just after the job's lock
    EXPECT_TRUE (folder.getChildFile ("song.json").existsAsFile());
    ASSERT_TRUE (folder.getChildFile ("plan.json").existsAsFile());
    EXPECT_EQ (w.app.getChildFile ("latest-song.json").loadFileAsString(), folder.getChildFile ("plan.json").loadFileAsString());
    // the song the standalone application reopens in this app folder: the path alone
    EXPECT_EQ (sv::song::lastSongFile (w.app).loadFileAsString(), folder.getFullPathName());
    EXPECT_EQ (s.trackInfos.size(), s.song.parts.size());
    EXPECT_EQ (s.rendered.stems.size(), s.song.parts.size());
    EXPECT_TRUE (s.songOpen);
    EXPECT_EQ (s.songVersion, 1);
    // A single write belongs to no set of takes, hence -1. With three takes the index is 0, the
    // first.
    EXPECT_EQ (s.takeIndex, -1);
    EXPECT_EQ (s.loopCounts, std::vector<int> (17, 0));
    EXPECT_TRUE (s.used.isEmpty());
    EXPECT_FLOAT_EQ (s.song.matchGainDb, 1.5f); // the render's tone match is kept in the song
    EXPECT_TRUE (s.song.mixShaped);
    // No reference was submitted, so the song has no tone to match. The reference test checks the
    // opposite case.
    EXPECT_FALSE (s.song.refTone.valid);
    EXPECT_EQ (s.song.groove, write::styleGroove (s.song.style));

    bool drums = false;
    for (auto& part : s.song.parts)
    {
        EXPECT_NE (part.kind, sv::song::PartKind::libraryLoop);
        EXPECT_NE (part.kind, sv::song::PartKind::transitions);
        if (part.kind == PartKind::drums)
        {
            drums = true;
            EXPECT_EQ (part.remix, "a new groove, played on coded drums");
        }
    }
    EXPECT_TRUE (drums);

    // The saved song reads back whole, with its session.
    job::SavedSession saved;
    ASSERT_TRUE (job::readSession (folder, saved).wasOk());
    EXPECT_EQ (saved.song.title, s.song.title);
    EXPECT_EQ (saved.song.sections, s.song.sections);
    EXPECT_EQ (saved.song.drumSamples, s.song.drumSamples);
    EXPECT_EQ (saved.song.groove, s.song.groove);
    EXPECT_EQ (saved.song.refTone, s.song.refTone);
    EXPECT_EQ (saved.song.matchGainDb, s.song.matchGainDb);
    EXPECT_EQ (saved.song.mixShaped, s.song.mixShaped);
    ASSERT_EQ (saved.song.parts.size(), s.song.parts.size());
    for (size_t i = 0; i < s.song.parts.size(); ++i)
    {
        EXPECT_EQ (saved.song.parts[i].name, s.song.parts[i].name);
        EXPECT_EQ (saved.song.parts[i].source, s.song.parts[i].source);
        EXPECT_EQ (saved.song.parts[i].notes.size(), s.song.parts[i].notes.size());
    }
    EXPECT_EQ (saved.session.seed, 5u);

    // The same title again lands beside it.
    const auto again = w.write (Writer::request (5));
    ASSERT_EQ (again.stage, job::done);
    // The taken name isn't overwritten: a number is added to the folder, so "Title" is followed by
    // "Title 2".
    EXPECT_EQ (w.job.songFolder(), w.songs().getChildFile (title + " 2"));
    EXPECT_EQ (again.songVersion, 2);
}

TEST (SongWriter, FailuresKeepTheOpenSong)
{
    Writer w;
    ASSERT_EQ (w.write (Writer::request (11)).stage, job::done);
    // The song written with seed 11 is the baseline. Both cases below ask for seed 12, and after
    // each failure the folder, version and title must still be those of the baseline.
    const auto folder = w.job.songFolder();
    const auto before = w.full();

    // A failing setup: arrange changes the writer or the request just before the write. The
    // expected sentence also picks which case gets the extra checks at the end of the loop.
    struct Case
    {
        const char* name;
        std::function<void (Writer&, SongJob::WriteRequest&)> arrange;
        juce::String sentence;
    };
    const Case cases[] = {
        { "render fails", [] (Writer& x, SongJob::WriteRequest&) { x.render->fail = true; }, write::couldNotSaveSentence },
        { "samples only, one-shots only",
          [] (Writer& x, SongJob::WriteRequest& r)
          {
              // The cases share one Writer and run in order, so the failure set by the first has
              // to be undone here. Otherwise this write could fail for the wrong reason.
              x.render->fail = false;
              x.work.setLibrary (x.job, oneShotLibrary (x.app.getChildFile ("lib"), { "Alpha" }));
              r.samplesOnly = true;
          },
          write::noLoopsSentence },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto r = Writer::request (12);
        c.arrange (w, r);
        // Read after arrange and before the write, so the difference afterwards is the work of
        // this one request.
        const int rendersBefore = w.render->calls;
        const auto s = w.write (r);
        EXPECT_EQ (s.stage, job::failed);
        EXPECT_EQ (s.message, c.sentence);
        EXPECT_FLOAT_EQ (s.progress, 0.0f);
        EXPECT_EQ (w.job.songFolder(), folder);
        EXPECT_EQ (s.songVersion, before.songVersion);
        EXPECT_EQ (s.song.title, before.song.title);
        if (c.sentence == write::noLoopsSentence)
        {
            // This request is refused before the render starts, unlike the first case, where the
            // render is called and fails. The one folder counted below is the baseline song's.
            EXPECT_EQ (w.render->calls, rendersBefore); // nothing rendered, no folder made
            EXPECT_EQ (w.songs().getNumberOfChildFiles (juce::File::findDirectories), 1);
        }
    }
}

TEST (SongWriter, SamplesOnlyWithAnEmptyLibraryWritesWithoutSamples)
{
    Writer w;
    auto r = Writer::request (3);
    // An empty library is not treated like one that holds only one-shots: the latter fails with
    // noLoopsSentence, while here the request falls back to generated parts and succeeds.
    r.samplesOnly = true;
    const auto s = w.write (r);
    ASSERT_EQ (s.stage, job::done) << s.message;
    EXPECT_GT (s.song.parts.size(), 3u); // the generated parts stay
}

TEST (SongWriter, AnUnwritableSongFileFailsWithoutEverShowingDone)
{
    Writer w;
    // "song.json" is taken by a folder, so the save can't replace it.
    w.render->during = [] (const juce::File& folder) { folder.getChildFile ("song.json").createDirectory(); };

    // Shared between the test and the poller, hence atomic. The poller is the only one to set the
    // two "saw" flags, so reading and then storing them in separate steps loses nothing.
    std::atomic<bool> stop{ false }, sawDone{ false }, sawRendering{ false };
    std::thread poller (
        [&]
        {
            while (!stop)
            {
                const auto s = w.job.getStatus();
                sawRendering = sawRendering || s.stage == job::rendering;
                sawDone = sawDone || s.stage == job::done;
            }
        });
    const auto s = w.write (Writer::request (21));
    // The poller is stopped only after the write has returned, so it watches the whole of it, and
    // joined before its flags are read.
    stop = true;
    poller.join();

    EXPECT_EQ (s.stage, job::failed);
    EXPECT_EQ (s.message, write::couldNotSaveSentence);
    // Shows that the poller really was looking while the write ran. Without this, never having
    // seen done would prove nothing.
    EXPECT_TRUE (sawRendering);
    EXPECT_FALSE (sawDone);
}

TEST (SongWriter, ALaterTakeAvoidsTheKitPackOfTheFirst)
{
    Writer w;
    w.work.setLibrary (w.job, oneShotLibrary (w.app.getChildFile ("lib"), { "Alpha", "Beta", "Gamma" }));

    // Lists the distinct parent folders of the song's drum samples. A kit taken from a single pack
    // gives one name, however many notes it has.
    auto packOf = [] (const Song& song)
    {
        juce::StringArray packs;
        for (auto& [note, path] : song.drumSamples)
            packs.addIfNotAlreadyThere (juce::File (path).getParentDirectory().getFileName());
        return packs;
    };

    const auto first = w.write (Writer::request (8));
    ASSERT_EQ (first.stage, job::done) << first.message;
    const auto firstPacks = packOf (first.song);
    ASSERT_EQ (firstPacks.size(), 1);
    // The packs in ranked order, read before the second write. The checks below show that the
    // first song took the top one.
    const auto kitPacks = job::Session (w.work.session (w.job)).drumPacks;
    ASSERT_GE (kitPacks.size(), 2);
    EXPECT_EQ (firstPacks[0], kitPacks[0]);
    for (auto& part : first.song.parts)
        if (part.kind == PartKind::drums)
        {
            EXPECT_EQ (part.source, "folder: " + firstPacks[0] + " kit");
            EXPECT_EQ (part.candidates, kitPacks);
        }
    EXPECT_TRUE (first.used.startsWith ("drums: " + firstPacks[0] + " kit"));

    // The avoided pack is skipped, and so is the current pick: the next ranked pack left.
    const auto second = w.write (Writer::request (8), { " (take 2)", { "pack:" + kitPacks[1] } });
    ASSERT_EQ (second.stage, job::done);
    EXPECT_TRUE (second.song.title.endsWith (" (take 2)"));
    // With a ranking of Alpha, Beta, Gamma, the first song used Alpha and the take settings rule
    // out Beta. The same seed then has to land on Gamma, index 2.
    EXPECT_EQ (packOf (second.song), juce::StringArray (kitPacks[2]));
}

TEST (SongWriter, ThreeTakesThroughTheJob)
{
    Writer w;
    // Read before submitting, because the job's thread may finish the request before this thread
    // looks again. A count read too late would already include it, and the wait would run into its
    // timeout.
    const int before = w.work.writer().requestsFinished();
    w.job.submitWrite (Writer::request (4, 3));
    // The checks below need all three takes, so they depend on the count rising when the whole
    // request ends and not after each take.
    ASSERT_TRUE (waitFor ([&] { return w.work.writer().requestsFinished() > before; }));

    const auto s = w.full();
    ASSERT_EQ (s.stage, job::done);
    EXPECT_EQ (s.message, "3 takes written: click Take 1, 2, 3 to compare, and mix takes to combine them");
    ASSERT_EQ (s.takes.size(), 3);
    EXPECT_EQ (w.job.songFolder(), s.takes[0]);
    EXPECT_EQ (s.takeIndex, 0);
    EXPECT_EQ (sv::song::lastSongFile (w.app).loadFileAsString(), s.takes[0].getFullPathName()); // the take left open

    Song firstSong;
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        const auto songFile = s.takes[i].getChildFile ("song.json");
        const auto parsed = juce::JSON::parse (songFile.loadFileAsString());
        ASSERT_TRUE (parsed["takes"].isArray());
        ASSERT_EQ (parsed["takes"].size(), 3);
        // For the second take, i = 1, the list reads: full path of take 1, ".", full path of take
        // 3. The order is the same in each file.
        for (int k = 0; k < 3; ++k) // each names itself "."
            EXPECT_EQ (parsed["takes"][k].toString(), k == i ? juce::String (".") : s.takes[k].getFullPathName());
        Song song;
        ASSERT_TRUE (file::loadSong (songFile, song).wasOk());
        if (i == 0)
            firstSong = song;
        else
        {
            // The first take keeps the plain title; the file at i = 1 adds " (take 2)" and the one
            // at i = 2 adds " (take 3)". Tempo, key, mode and style must be shared, so the takes
            // can be compared and mixed.
            EXPECT_EQ (song.title, firstSong.title + " (take " + juce::String (i + 1) + ")");
            EXPECT_EQ (song.bpm, firstSong.bpm);
            EXPECT_EQ (song.key, firstSong.key);
            EXPECT_EQ (song.minor, firstSong.minor);
            EXPECT_EQ (song.style, firstSong.style);
        }
    }
}

TEST (SongWriter, AFailedFirstTakeWritesNoMore)
{
    Writer w;
    w.render->fail = true;
    const int before = w.work.writer().requestsFinished();
    w.job.submitWrite (Writer::request (4, 3));
    ASSERT_TRUE (waitFor ([&] { return w.work.writer().requestsFinished() > before; }));
    // Three takes were asked for, and one call means the second and third were not tried after the
    // first failed.
    EXPECT_EQ (w.render->calls, 1);
    EXPECT_EQ (w.full().stage, job::failed);
}

TEST (SongWriter, ReferenceRequests)
{
    Writer w;
    const auto dir = w.app.getChildFile ("refs");
    fixtures::Band band;
    band.rate = 44100.0;
    band.bpm = 120.0;
    band.bars = 12;
    const auto audio = band.render();
    // The key is in the file name on purpose: "a_minor" must come out as key 9, since A lies nine
    // semitones above C, with minor set.
    const auto good = dir.getChildFile ("groove_120_a_minor.wav");
    ASSERT_TRUE (writeWav (good, audio.left, audio.right, band.rate));
    const auto shortOne = dir.getChildFile ("short.wav");
    // The first 44100 * 3 = 132300 samples of the same band are three seconds, below the eight the
    // message asks for. The music is the same as in the good file, so length is what makes the
    // difference.
    ASSERT_TRUE (writeWav (shortOne, { audio.left.begin(), audio.left.begin() + 44100 * 3 },
                           { audio.right.begin(), audio.right.begin() + 44100 * 3 }, band.rate));
    const auto broken = dir.getChildFile ("broken.wav");
    // This file exists but holds text, while "missing.wav" below is never created. Both must end
    // in the same message.
    broken.replaceWithText ("not audio");

    // Submits one file and waits for it, so the runs follow each other on the same job and each
    // starts with the reference the previous one left.
    auto run = [&] (const juce::File& file)
    {
        const int before = w.work.writer().requestsFinished();
        w.job.submitReference (file);
        EXPECT_TRUE (waitFor ([&] { return w.work.writer().requestsFinished() > before; }));
        return w.full();
    };

    const auto first = run (good);
    // Learning a reference ends in idle, not done, because no song comes out of it.
    ASSERT_EQ (first.stage, job::idle) << first.message;
    EXPECT_TRUE (first.message.isEmpty());
    EXPECT_TRUE (first.hasReference);
    EXPECT_EQ (first.referenceName, "groove_120_a_minor");
    EXPECT_EQ (first.profileName, "groove_120_a_minor");
    EXPECT_TRUE (first.reference.valid);
    EXPECT_EQ (first.reference.key, 9); // the name's key wins over the analysis
    EXPECT_TRUE (first.reference.minor);
    EXPECT_FALSE (first.songOpen); // nothing was written

    const auto tooShort = run (shortOne);
    EXPECT_EQ (tooShort.stage, job::failed);
    EXPECT_EQ (tooShort.message, "that's too short or too quiet to learn a song's feel from (it needs at least 8 seconds). A recording "
                                 "of your voice? Drop it on Vocals > Create with AI (I sing it) or on Draw & sing instead.");
    // A failed write puts the progress back to 0, but this failure leaves it at 0.5.
    EXPECT_FLOAT_EQ (tooShort.progress, 0.5f);
    // A file that fails does not displace the reference already learned: its name and tempo stay.
    // The write at the end of the test depends on that.
    EXPECT_EQ (tooShort.referenceName, "groove_120_a_minor");
    EXPECT_EQ (tooShort.reference.bpm, first.reference.bpm);

    for (auto& unreadable : { broken, dir.getChildFile ("missing.wav") })
    {
        const auto s = run (unreadable);
        EXPECT_EQ (s.stage, job::failed);
        EXPECT_EQ (s.message, "couldn't open that file. try a wav, aiff, flac or mp3.");
        EXPECT_EQ (s.referenceName, "groove_120_a_minor");
    }

    // The next write uses the kept reference: its tone, and the reference in the session.
    const int before = w.work.writer().requestsFinished();
    w.job.submitWrite (Writer::request (2));
    ASSERT_TRUE (waitFor ([&] { return w.work.writer().requestsFinished() > before; }));
    const auto written = w.full();
    ASSERT_EQ (written.stage, job::done) << written.message;
    EXPECT_EQ (written.song.refTone, first.reference.tone);
    EXPECT_TRUE (w.work.session (w.job).reference.valid);
}

TEST (SongWriter, FromARealLibrary)
{
    const auto root = sv::test::testLibrary();
    SV_NEED_TEST_LIBRARY (root);

    Writer w;
    w.job.rescanLibrary ({ root });
    // Both conditions are needed: the scan can be over while files are still waiting to be heard,
    // and the writes below should see the finished library.
    ASSERT_TRUE (waitFor (
        [&]
        {
            auto s = w.job.getStatus();
            return !s.scanning && s.toHearCount == 0;
        },
        600000));
    auto submit = [&] (const SongJob::WriteRequest& r)
    {
        const int before = w.work.writer().requestsFinished();
        w.job.submitWrite (r);
        EXPECT_TRUE (waitFor ([&] { return w.work.writer().requestsFinished() > before; }, 600000));
        return w.full();
    };

    // With the library: a one-shot kit from it, a library loop track where one fits, transitions.
    const auto s = submit (Writer::request (3));
    ASSERT_EQ (s.stage, job::done) << s.message;
    ASSERT_FALSE (s.song.drumSamples.empty());
    EXPECT_TRUE (s.used.startsWith ("drums: ")) << s.used;
    // What the library holds isn't known here, so the checks apply to the kinds of part that turn
    // up. A song without a loop or transitions track passes as well.
    for (auto& part : s.song.parts)
    {
        if (part.kind == PartKind::drums)
            EXPECT_TRUE (part.remix.startsWith ("one-shots re-sequenced into a new ") || part.remix == sv::song::KitCuts::remixText)
                << part.remix;
        if (part.kind == PartKind::libraryLoop)
        {
            EXPECT_EQ (part.name, "loop");
            EXPECT_FALSE (part.loopStartBars.empty());
            EXPECT_TRUE (s.used.contains ("loop: " + juce::File (part.samplePath).getFileNameWithoutExtension()));
        }
        if (part.kind == PartKind::transitions)
            EXPECT_FALSE (part.fxHits.empty());
    }

    // Samples only: the generated tracks give way to loop layers.
    auto r = Writer::request (4);
    r.samplesOnly = true;
    const auto only = submit (r);
    ASSERT_EQ (only.stage, job::done) << only.message;
    const juce::StringArray labels{ "drum loop", "percussion", "bass loop", "pad", "vocal", "fx" };
    int layers = 0;
    for (auto& part : only.song.parts)
    {
        EXPECT_TRUE (part.kind == PartKind::drums || part.kind == PartKind::libraryLoop || part.kind == PartKind::transitions) << part.name;
        if (part.kind != PartKind::libraryLoop)
            continue;
        ++layers;
        const juce::String name (part.name);
        // A layer's name may be one of the fixed labels or the name of a loop kind. The loop tries
        // every kind by casting 0 up to numLoopKinds - 1.
        bool known = labels.contains (name);
        for (int k = 0; k < numLoopKinds; ++k)
            known = known || name == loopKindName ((LoopKind) k);
        EXPECT_TRUE (known) << part.name;
        EXPECT_TRUE (only.used.contains (name + ": ")) << only.used;
    }
    // Drums and transitions alone would satisfy the loop above, so this makes sure at least one
    // loop layer took the place of the generated tracks.
    EXPECT_GE (layers, 1);
}

TEST (SongWriter, ASongIsWrittenOutOfSightAndTakesItsFolderOnlyWhole)
{
    Writer w;
    juce::Array<juce::File> seenDuring;
    w.render->during = [&] (const juce::File& folder)
    {
        // The list is not recursive, and it includes hidden folders because they aren't filtered
        // out, so the staging folder shows up in it. A leading dot is what hides a folder on Unix
        // systems.
        seenDuring = w.songs().findChildFiles (juce::File::findDirectories, false, "*");
        EXPECT_TRUE (folder.isHidden());
    };
    ASSERT_EQ (w.write (Writer::request (21)).stage, job::done);
    // While it rendered, the only folder in Songs was the hidden one it rendered into.
    ASSERT_EQ (seenDuring.size(), 1);
    EXPECT_TRUE (seenDuring[0].getFileName().startsWith (".writing "));
    const auto folder = w.job.songFolder();
    EXPECT_EQ (folder.getParentDirectory(), w.songs());
    EXPECT_FALSE (folder.isHidden());
    // Hidden folders count here too, so a total of one means the staging folder is gone as well as
    // the song being in place.
    EXPECT_EQ (w.songs().getNumberOfChildFiles (juce::File::findDirectories), 1);
    // Every path names the placed folder, in the status, the plan and the saved session.
    const auto s = w.full();
    EXPECT_EQ (s.rendered.folder, folder);
    EXPECT_TRUE (s.rendered.mix.isAChildOf (folder) && s.rendered.mix.existsAsFile());
    EXPECT_FALSE (folder.getChildFile (job::planFileName).loadFileAsString().contains (".writing"));
    job::SavedSession saved;
    ASSERT_TRUE (job::readSession (folder, saved).wasOk());
    EXPECT_EQ (saved.rendered.stems.front().getParentDirectory(), folder.getChildFile ("stems"));

    // A render that fails leaves nothing behind.
    w.render->during = {};
    w.render->fail = true;
    EXPECT_EQ (w.write (Writer::request (22)).stage, job::failed);
    // Still one: the song from the first write. The failed one added neither a song folder nor a
    // staging folder.
    EXPECT_EQ (w.songs().getNumberOfChildFiles (juce::File::findDirectories), 1);
}

TEST (SongWriter, OpeningASongLeavesTheWritesOfRunningProcessesAlone)
{
    const auto app = tempFolder ("live writes");
    const auto song = app.getChildFile ("Songs").getChildFile ("Rain");
    ASSERT_TRUE (song.getChildFile ("stems").createDirectory());

    // the master another process (our parent, running) is writing, through the same writer we use
    const auto master = song.getChildFile ("Rain - master (Club).wav");
    // The name follows the pattern of a temporary file: a dot, the target's name, "_temp-", the
    // number of the writing process, a suffix and the extension. The parent process is used
    // because it is running and isn't this one.
    const auto other = song.getChildFile (".Rain - master (Club)_temp-" + juce::String ((int) ::getppid()) + "-1f2e.wav");
    bool written = false;
    // The callback fills the temporary file, and returning true lets it take the master's name.
    // Opening the song inside the callback puts it in the middle of the write.
    const auto ours = sv::replaceFileAtomically (master,
                                                 [&] (const juce::File& temporary)
                                                 {
                                                     temporary.replaceWithText ("half a master");
                                                     // Ties the two halves together: the name the writer
                                                     // gives its temporary must be one that the check for
                                                     // live files recognises.
                                                     EXPECT_TRUE (sv::isLiveTemporary (temporary)) << temporary.getFileName();
                                                     other.replaceWithText ("another half");
                                                     SongJobWork work{ { app } };
                                                     SongJob job{ work.hooks() };
                                                     work.openSaved (job, song); // opened while both writes go on
                                                     // Has to be checked inside the callback, because the
                                                     // temporary no longer exists under this name once it
                                                     // has become the master.
                                                     written = temporary.existsAsFile() && other.existsAsFile();
                                                     return true;
                                                 });
    EXPECT_TRUE (ours);
    EXPECT_TRUE (written) << "a running write's temporary was removed";
    EXPECT_EQ (master.loadFileAsString(), "half a master");

    // left-overs: a process that ended, a write untouched for two hours, a name without a process
    const juce::File leftOvers[] = { song.getChildFile (".song_temp-999999999-ab.json"),
                                     song.getChildFile ("stems/.01 a_temp-" + juce::String ((int) ::getpid()) + "-cd.wav"),
                                     song.getChildFile (".Rain_temp12ab.mid") };
    for (auto& f : leftOvers)
        ASSERT_TRUE (f.replaceWithText ("x"));
    // This file carries the number of our own running process, so its age alone marks it as left
    // over. The time is set after the text is written, as writing would make the file fresh again.
    ASSERT_TRUE (leftOvers[1].setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (2)));
    // Three left-overs, one of them in the stems folder. A count of four would mean the running
    // parent's file had been taken too.
    EXPECT_EQ (staging::removeTemporaries (song), 3);
    for (auto& f : leftOvers)
        EXPECT_FALSE (f.exists()) << f.getFileName();
    EXPECT_TRUE (other.existsAsFile());
    app.deleteRecursively();
}

TEST (SongWriter, WhatKilledRunsLeftIsClearedAtTheNextStartAndOpening)
{
    const auto app = tempFolder ("staging");
    const auto songs = app.getChildFile ("Songs");
    // One of a process that no longer runs (no process has that number), and one of this process.
    const auto left = songs.getChildFile (".writing 999999999 abc");
    // Named for this process, which is running, so it must survive the clearing that removes the
    // folder numbered 999999999.
    const auto mine = staging::newStagingFolder (songs);
    for (auto& f : { left, mine })
    {
        ASSERT_TRUE (f.getChildFile ("stems").createDirectory());
        f.getChildFile ("stems/01 a.wav").replaceWithText ("x");
    }
    const auto song = songs.getChildFile ("Rain");
    ASSERT_TRUE (song.getChildFile ("stems").createDirectory());
    // Neither name holds a process number, so nothing marks these as belonging to a running write
    // and opening the song clears them.
    const auto temporaries = { song.getChildFile ("stems/.01 a (edit 3)_temp12ab.wav"), song.getChildFile (".song_temp99.json") };
    for (auto& f : temporaries)
        f.replaceWithText ("x");
    song.getChildFile ("stems/01 a.wav").replaceWithText ("kept");
    // A killed rename's copy of the app folder's "latest-song.json", and one a running process writes.
    const auto deadLatest = app.getChildFile (".latest-song_temp-999999999-ab.json");
    const auto liveLatest = app.getChildFile (".latest-song_temp-" + juce::String ((int) ::getppid()) + "-cd.json");
    for (auto& f : { deadLatest, liveLatest })
        ASSERT_TRUE (f.replaceWithText ("{}"));

    {
        // Constructing the work object is enough to clear the app folder: the checks below run
        // before any job exists. The song's own temporaries wait until that song is opened.
        SongJobWork work{ { app } };
        EXPECT_FALSE (left.exists());
        EXPECT_TRUE (mine.exists());
        EXPECT_FALSE (deadLatest.exists());
        EXPECT_TRUE (liveLatest.existsAsFile());
        SongJob job{ work.hooks() };
        work.openSaved (job, song); // not a song: it doesn't open, and its temporaries go anyway
    }
    for (auto& f : temporaries)
        EXPECT_FALSE (f.exists()) << f.getFileName();
    // The ordinary stem beside the temporaries must stay: clearing goes by the form of the name,
    // not by whether the folder holds a readable song.
    EXPECT_TRUE (song.getChildFile ("stems/01 a.wav").existsAsFile());
    app.deleteRecursively();
}
