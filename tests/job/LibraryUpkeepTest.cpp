/*
 * Runs the sample library's upkeep end to end on temporary folders: scanning, listening to queued
 * files, ratings, and what is kept on disk between runs. A SongJobWork built on an app folder
 * supplies the hooks of a SongJob. The tests make requests through the job, poll until its status
 * shows the result, then inspect the library or records through the work object. The work is
 * declared before its job, so the job is destroyed first. A second pair built on the same app
 * folder shows what was carried over through files.
 */
#include "song/work/LibraryUpkeep.h"
#include "song/library/LoopTune.h"
#include "song/work/SongJobWork.h"

#include "JobWait.h"
#include "support/TestLibrary.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <thread>

using sv::song::SongJob;
using sv::song::SongJobWork;

namespace
{
// The 20 second default is a ceiling, not a delay: the poll returns within about a millisecond of
// the condition holding, so only a failing test waits that long.
template <typename Pred> bool waitFor (Pred pred, int timeoutMs = 20000)
{
    return svtest::waitUntil (pred, timeoutMs);
}

// A folder of its own for each instance, thanks to the Uuid in the name, so tests can't see each
// other's caches. The tests declare it ahead of the work and job objects, so it is deleted only
// after they are destroyed.
struct Temp
{
    Temp() { folder.createDirectory(); }
    ~Temp() { folder.deleteRecursively(); }
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-upkeep-" + juce::Uuid().toString());
};

// Writes a mono 16-bit file, either a sine at hz or, with clicks set, pulses that ignore hz. A
// pulse is 200 samples long and starts every 11025 samples, which is half a second, or 120 beats a
// minute.
void writeWav (const juce::File& file, double seconds, double hz, bool clicks = false)
{
    const double rate = 22050;
    const int n = (int) (seconds * rate);
    juce::AudioBuffer<float> b (1, n);
    for (int i = 0; i < n; ++i)
        b.setSample (0, i, clicks ? ((i % (int) (rate / 2)) < 200 ? 0.8f : 0.0f) : 0.3f * (float) std::sin (2 * M_PI * hz * i / rate));
    file.getParentDirectory().createDirectory();
    // A JUCE output stream appends to an existing file, so an old one has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer takes over the released stream and completes the file when it is destroyed at the
    // end of this function.
    std::unique_ptr<juce::AudioFormatWriter> w (wav.createWriterFor (file.createOutputStream().release(), rate, 1, 16, {}, 0));
    w->writeFromAudioSampleBuffer (b, 0, n);
}

bool inLibrary (SongJobWork& work, SongJob& job, const juce::String& path)
{
    auto l = work.libraryCopy (job);
    return std::any_of (l.entries.begin(), l.entries.end(), [&] (auto& e) { return e.path == path; });
}

// Gives -1 when the path isn't in the library, so a check that the tempo is not some value also
// passes for a missing entry.
double bpmOf (SongJobWork& work, SongJob& job, const juce::String& path)
{
    for (auto& e : work.libraryCopy (job).entries)
        if (e.path == path)
            return e.bpm;
    return -1;
}
} // namespace

TEST (LibraryUpkeep, RescanWalksTheSameFilesAsTheScan)
{
    // Named one-shots are indexed at once and never queued, so the library the rescan installs is
    // exactly the files its walk found.
    Temp app, root;
    // Seven of these twelve should be found. The dot file, the file in a dot folder, and the .txt,
    // .bak and .ogg names are left out, while .WAV and .Mp3 show that the case of an extension
    // doesn't matter.
    for (auto* relative : { "Pack/Kick 1.wav", "Pack/Kicks/KICK 2.WAV", "Pack/Deep/Deeper/Snare 3.flac", "Pack/Hat 4.mp3",
                            "Pack/Clap 5.aif", "Pack/Crash 6.aiff", "Pack/.Kick 7.wav", "Pack/.secret/Kick 8.wav", "Pack/notes.txt",
                            "Pack/Kick 9.wav.bak", "Pack/Kick 10.ogg", "Loose Kick 11.Mp3" })
    {
        auto file = root.folder.getChildFile (relative);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("not audio");
    }
    // Joining the paths in entry order makes one comparison cover both which files were found and
    // their order.
    auto relativePaths = [&] (const std::vector<sv::song::LibraryEntry>& entries)
    {
        juce::StringArray paths;
        for (auto& e : entries)
            paths.add (juce::File (e.path).getRelativePathFrom (root.folder));
        return paths.joinIntoString ("|");
    };
    const auto scanned = sv::song::scanLibrary ({ root.folder });
    EXPECT_TRUE (scanned.unheard.empty());
    EXPECT_EQ (relativePaths (scanned.entries),
               "Loose Kick 11.Mp3|Pack/Clap 5.aif|Pack/Crash 6.aiff|Pack/Deep/Deeper/Snare 3.flac|Pack/Hat 4.mp3|Pack/Kick 1.wav|"
               "Pack/Kicks/KICK 2.WAV");

    SongJobWork work ({ app.folder, {}, {} });
    SongJob job (work.hooks());
    job.rescanLibrary ({ root.folder });
    ASSERT_TRUE (waitFor ([&] { return !job.getStatus().scanning && job.getStatus().libraryCount > 0; }));
    EXPECT_EQ (relativePaths (work.libraryCopy (job).entries), relativePaths (scanned.entries));
    EXPECT_EQ (job.getStatus().toHearCount, 0);
}

TEST (LibraryUpkeep, RescanListenAndRescanAgainHearsOnlyWhatChanged)
{
    Temp app, root;
    const auto samples = root.folder.getChildFile ("Pack");
    // 4 s at 120 bpm is 4 * 120 / 60 = 8 beats, which fills two bars of four.
    const auto named = samples.getChildFile ("keys loop 120bpm.wav");     // 2 bars at 120: trusted from its header
    // At 100 bpm, 4 s would be 6.67 beats, no whole number of bars, and the clicks inside run at
    // 120.
    const auto wrongTempo = samples.getChildFile ("pad loop 100bpm.wav"); // 4 s: not 100 bpm
    const auto junk = samples.getChildFile ("mystery.wav");
    const auto doomed = samples.getChildFile ("gone loop 90bpm.wav");
    writeWav (named, 4.0, 220);
    writeWav (wrongTempo, 4.0, 330, true);
    junk.replaceWithText ("not audio at all");
    writeWav (doomed, 2.0, 110);

    SongJobWork work ({ app.folder, {}, {} });
    {
        // The inner scope ends this job before a second one opens the same app folder.
        SongJob job (work.hooks());
        job.rescanLibrary ({ root.folder });
        ASSERT_TRUE (waitFor ([&] { return !job.getStatus().scanning && job.getStatus().libraryCount > 0; }));
        // Named loops are in at once (and queued); the others only queued.
        EXPECT_TRUE (inLibrary (work, job, named.getFullPathName()));
        EXPECT_FALSE (inLibrary (work, job, junk.getFullPathName()));
        doomed.deleteFile();
        ASSERT_TRUE (waitFor ([&] { return job.getStatus().toHearCount == 0; }));
        EXPECT_EQ (bpmOf (work, job, named.getFullPathName()), 120.0);
        EXPECT_FALSE (inLibrary (work, job, junk.getFullPathName()));
        EXPECT_FALSE (inLibrary (work, job, doomed.getFullPathName())); // dropped when its turn came
        EXPECT_NE (bpmOf (work, job, wrongTempo.getFullPathName()), 100.0);
        // A file that can't be read still gets a record, and the second run below relies on that
        // to leave it out of the queue.
        EXPECT_EQ (work.upkeep().heardRecords().at (junk.getFullPathName()).kind, sv::song::SampleKind::unclassified);
    }

    // Everything was heard: a rescan queues nothing, and the refused file stays out.
    SongJobWork again ({ app.folder, {}, {} });
    SongJob job (again.hooks());
    job.rescanLibrary ({ root.folder });
    ASSERT_TRUE (waitFor ([&] { return !job.getStatus().scanning; }));
    EXPECT_EQ (job.getStatus().toHearCount, 0);
    EXPECT_FALSE (inLibrary (again, job, junk.getFullPathName()));

    // A file of another size is new again.
    junk.replaceWithText ("still not audio, but longer now");
    job.rescanLibrary ({ root.folder });
    ASSERT_TRUE (waitFor ([&] { return !job.getStatus().scanning; }));
    ASSERT_TRUE (waitFor ([&] { return job.getStatus().toHearCount == 0; }));
    // The text grew from 16 to 31 bytes, so a matching size proves the old record was replaced.
    EXPECT_EQ (again.upkeep().heardRecords().at (junk.getFullPathName()).size, junk.getSize());
}

TEST (LibraryUpkeep, StartUpReadsTheCachesAndAnEditWaitsAtMostOneSlice)
{
    Temp app, root;
    // Only the first record is usable: its fourth value is the tempo, its sixth the minor flag,
    // and the surplus seventh is ignored. An array of five and a plain string are both dropped
    // without spoiling their neighbour.
    app.folder.getChildFile ("sample-heard.json")
        .replaceWithText (R"({"/a.wav": [10, 7, 3, 120, 9, true, "extra"], "/short.wav": [1, 2, 3, 4, 5], "/b.wav": "x"})");
    // Many long files to hear: a slice must give way to an edit.
    juce::Array<juce::var> queue;
    for (int i = 0; i < 40; ++i)
    {
        auto f = root.folder.getChildFile ("unnamed " + juce::String (i) + ".wav");
        writeWav (f, 8.0, 100 + i);
        // Each queue item is a pair: the file, then the library root it belongs to.
        queue.add (juce::Array<juce::var>{ f.getFullPathName(), root.folder.getFullPathName() });
    }
    app.folder.getChildFile ("sample-to-hear.json").replaceWithText (juce::JSON::toString (queue, true));

    SongJobWork work ({ app.folder, {}, {} });
    // Written by the operation and polled from the test thread, hence atomic; 0 means the edit has
    // not run yet.
    std::atomic<double> editAt{ 0 };
    work.dispatcher().setOperation (SongJob::EditOp::add808, [&] (sv::song::EditContext&, const SongJob::QueuedEdit&)
                                    { editAt = juce::Time::getMillisecondCounterHiRes(); });
    SongJob job (work.hooks());
    job.start();
    // A count strictly between 0 and 40 means listening has begun and work remains, so the edit
    // arrives in the middle of it.
    ASSERT_TRUE (waitFor ([&] { return job.getStatus().toHearCount > 0 && job.getStatus().toHearCount < 40; }));
    const double queuedAt = juce::Time::getMillisecondCounterHiRes();
    job.editTrack (0, SongJob::EditOp::add808);
    ASSERT_TRUE (waitFor ([&] { return editAt > 0; }));
    EXPECT_LT (editAt - queuedAt, 1500.0); // one slice: 300 ms plus the file being heard
    // Files still waiting show that the edit ran between slices and not after the queue had
    // emptied.
    EXPECT_GT (job.getStatus().toHearCount, 0);

    const auto& heard = work.upkeep().heardRecords();
    ASSERT_EQ (heard.count ("/a.wav"), 1u);
    EXPECT_EQ (heard.at ("/a.wav").bpm, 120.0);
    EXPECT_TRUE (heard.at ("/a.wav").minor);
    EXPECT_EQ (heard.count ("/short.wav"), 0u);
    EXPECT_EQ (heard.count ("/b.wav"), 0u);
}

TEST (LibraryUpkeep, RatingsAreKeptInTheTasteFile)
{
    Temp app, folder;
    SongJobWork work ({ app.folder, {}, {} });
    SongJob job (work.hooks());
    sv::song::Song song;
    song.title = "t";
    song.sections = { { "verse", 0, 4, 0.5f } };
    sv::song::Part loop;
    loop.name = "keys";
    loop.kind = sv::song::PartKind::libraryLoop;
    loop.samplePath = "/lib/keys.wav";
    song.parts = { loop };
    job.openSong (song, { SongJob::TrackInfo() }, folder.folder);
    const int version = job.getStatus().songVersion;

    job.editTrack (0, SongJob::EditOp::rateUp);
    ASSERT_TRUE (waitFor ([&] { return job.ratingOf (0) == 1; }));
    // The taste file is read only once no edit is pending, not as soon as the rating shows.
    ASSERT_TRUE (waitFor ([&] { return !job.getStatus().editsPending; }));
    auto taste = juce::JSON::parse (sv::song::Taste::fileIn (app.folder));
    // Ratings are keyed by the sample's path, and one rating of a loop track lands under both
    // "samples" and "tracks".
    EXPECT_EQ ((int) taste["samples"]["/lib/keys.wav"], 1);
    EXPECT_EQ ((int) taste["tracks"]["/lib/keys.wav"], 1);
    job.editTrack (0, SongJob::EditOp::rateDown);
    // Rating down after up goes straight from 1 to -1, without stopping at 0.
    ASSERT_TRUE (waitFor ([&] { return job.ratingOf (0) == -1; }));
    ASSERT_TRUE (waitFor ([&] { return !job.getStatus().editsPending; }));
    EXPECT_EQ (job.getStatus().songVersion, version); // no snapshot, no version
    EXPECT_EQ (job.getStatus().undoLabel, "");

    // A new job reads the ratings back.
    SongJobWork next ({ app.folder, {}, {} });
    SongJob job2 (next.hooks());
    job2.openSong (song, { SongJob::TrackInfo() }, folder.folder);
    job2.start();
    ASSERT_TRUE (waitFor ([&] { return job2.ratingOf (0) == -1; }));
}

TEST (LibraryUpkeep, RealLibraryRescansListensAndJudges)
{
    const auto root = sv::test::testLibrary();
    SV_NEED_TEST_LIBRARY (root);
    Temp app;
    SongJobWork work ({ app.folder, {}, {} });
    SongJob job (work.hooks());
    job.rescanLibrary ({ root });
    ASSERT_TRUE (waitFor (
        [&]
        {
            auto s = job.getStatus();
            return !s.scanning && s.toHearCount == 0;
        },
        300000));
    auto status = job.getStatus();
    EXPECT_GT (status.libraryCount, 0);
    EXPECT_GT (status.tonalLoopCount, 0); // listening hears keys

    // Judged on the job thread's side, as the writer does: every loop gets sane answers.
    job.withLock (
        [&] (SongJob::EditArgs&, SongJob::Status&)
        {
            auto judge = work.judge();
            for (auto& e : work.jobLibrary().entries)
            {
                if (e.kind != sv::song::SampleKind::loop)
                    continue;
                const int tune = judge.tuneFor (e.path, 9, true);
                // The range holds twelve whole values, -5 to 6; a loop whose tune can't be told
                // may answer unknownTune instead.
                EXPECT_TRUE ((tune >= -5 && tune <= 6) || tune == sv::song::unknownTune) << e.path;
                const float score = judge.soundsLike (e.path, sv::song::Profile(), sv::song::Wish{ 1, 0, -1, 0, 1, 1 });
                // A NaN would fail here as well, since both comparisons are false for it.
                EXPECT_TRUE (score >= 0.0f && score <= 1.0f) << e.path;
                for (auto& bar : judge.chordsOf (e.path))
                    for (auto c : bar)
                        EXPECT_TRUE (std::isfinite (c)) << e.path;
            }
        });
    work.saveFeatures();
    EXPECT_TRUE (sv::song::SampleFeatures::fileIn (app.folder).existsAsFile());
}
