// Drum and vocal edits through the song job: queued like the pages queue them, applied on the job
// thread to a saved song folder, published and saved.

#include "song/edits/DrumVocalEdits.h"
#include "base/SafeFile.h"
#include "song/edits/DrumEdits.h"
#include "song/edits/EditTable.h"
#include "song/edits/VocalEdits.h"
#include "song/job/SessionFile.h"
#include "song/model/SongFile.h"
#include "song/model/SongFolder.h"
#include "song/work/SongJobWork.h"

#include "JobWait.h"
#include "OpenedSong.h"
#include "support/AudioFixtures.h"
#include "support/PitchFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

using sv::song::SongJob;
using sv::song::SongJobWork;
using EditOp = SongJob::EditOp;
using namespace sv::song;

namespace
{
// The default limit of 60 seconds bounds a stuck job. The result is false on a timeout, so callers
// wrap it in an expectation to make the wait itself a check.
template <typename Pred> bool waitFor (Pred pred, int timeoutMs = 60000)
{
    return svtest::waitUntil (pred, timeoutMs);
}

/** A quiet tone as every part's render: the edits, not the renderer, are under test here. */
bool standInRender (const Song& song, const Part&, const RenderSettings& settings, juce::AudioBuffer<float>& out,
                    const std::function<bool()>& cancelled)
{
    // Returning false is how a render reports that it failed or was cancelled. A song without a
    // usable tempo counts as a failure too.
    if (cancelled() || song.bpm <= 0.0)
        return false;
    // A twentieth of a second is enough for a valid stem: 2205 frames at 44.1 kHz. Both channels
    // get the same sine, which peaks at 0.25.
    out.setSize (2, (int) (settings.sampleRate * 0.05));
    for (int i = 0; i < out.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            out.setSample (c, i, 0.25f * (float) std::sin (i * 0.05));
    return true;
}

/** An app folder, a song folder and a job with the song open in it, as a write leaves it. */
struct Rig
{
    // The folder has to exist before the work is built on app.dir, which holds because app is
    // declared ahead of work. A test passes its own render to make it fail, or an empty one to get
    // the real renderer.
    explicit Rig (SongJobWork::RenderPart render = standInRender) : work ({ app.dir, std::move (render), {} }) {}

    // Opening leaves the song at version 1 with one stem for each part, and the tests count
    // versions and stems from there. The opening stems come from standInRender even when the rig
    // was given another render.
    void open (const Song& song, juce::uint32 seed = 7)
    {
        folder = songs.dir.getChildFile (song.title);
        svtest::openAsWritten (work, job, folder, song, standInRender, seed);
    }

    /** Queues one edit with its stored arguments and waits until the job has applied it. */
    Song edit (
        int track, EditOp op, const std::function<void (SongJob::EditArgs&)>& store = [] (SongJob::EditArgs&) {})
    {
        // The arguments are stored by the callback within the same call that queues the edit. With
        // the default callback nothing is stored, which is how the tests queue an edit without its
        // arguments.
        job.editWith (track, op, store);
        EXPECT_TRUE (waitFor ([&] { return !job.getStatus().editsPending; }));
        return job.openSongCopy();
    }

    // Reads the song back from disk into a fresh object, so a comparison with the open song shows
    // that the edit was saved and not just held in memory.
    Song saved() const
    {
        Song song; // read as the folder is opened: its own files in full
        EXPECT_TRUE (file::loadSong (folder, song).wasOk());
        return song;
    }

    // Stems of earlier versions stay on disk, so this count grows by one with each rendered edit
    // and shows whether an edit rendered at all.
    int stemCount() const { return folder.getChildFile ("stems").getNumberOfChildFiles (juce::File::findFiles, "*.wav"); }

    // Declaration order matters here: the folders come before the work that uses them, and the
    // work before the job that takes its hooks. Destruction runs the other way, so the job goes
    // first and the folders last.
    sv::test::TempFolder app, songs;
    juce::File folder;
    SongJobWork work;
    SongJob job{ work.hooks() };
};

// Track 0 is the drum part, with one hit each on notes 36 and 38, and track 1 has no notes. The
// two parts account for the two stems present after opening.
Song drumSong()
{
    Song song;
    song.title = "Drums";
    song.bpm = 100.0;
    song.sections = { { "verse", 0, 4, 0.5f } };
    Part drums;
    drums.name = "drums";
    drums.kind = PartKind::drums;
    drums.notes = { { 0.0, 0.25, 36, 0.9f }, { 1.0, 0.25, 38, 0.8f } };
    Part keys;
    keys.name = "keys";
    keys.kind = PartKind::chords;
    song.parts = { drums, keys };
    return song;
}

LibraryEntry kick (const juce::String& path, const juce::String& pack)
{
    LibraryEntry e;
    e.path = path;
    e.pack = pack;
    e.kind = SampleKind::kick;
    return e;
}
} // namespace

// The walk has six stops: kick_a and kick_c from the kit's own pack, then the four kicks of packs
// B, C and D. The disliked kick_b and the snare are left out, so six steps forward from kick_a
// lead back to it.
TEST (DrumSwapEdit, WalksTheKitsPackThenOtherPacksWrapsAndSkipsDislikedSamples)
{
    Rig rig;
    Library library;
    library.entries = { kick ("/lib/A/kick_a.wav", "A"), kick ("/lib/A/kick_b.wav", "A"), kick ("/lib/A/kick_c.wav", "A"),
                        kick ("/lib/B/kick 1.wav", "B"), kick ("/lib/B/kick 2.wav", "B"), kick ("/lib/C/kick.wav", "C"),
                        kick ("/lib/D/kick.wav", "D"),   kick ("/lib/A/snare.wav", "A") };
    library.entries.back().kind = SampleKind::snare;
    rig.work.setLibrary (rig.job, library);
    rig.work.taste().rate ("a track", { "/lib/A/kick_b.wav" }, -1, {}, {}); // disliked
    // The second identical rating cancels the first. The sample ends up unrated and must still
    // turn up in the walk.
    rig.work.taste().rate ("another", { "/lib/C/kick.wav" }, 1, {}, {});
    rig.work.taste().rate ("another", { "/lib/C/kick.wav" }, 1, {}, {}); // rated, then taken back: 0

    auto song = drumSong();
    song.drumSamples = { { 36, "/lib/A/kick_a.wav" }, { 38, "/lib/A/snare.wav" } };
    rig.open (song);

    // The map is keyed by track, and its value holds the drum note and the direction: note 36, one
    // step forward.
    const auto forward = [] (SongJob::EditArgs& a) { a.drumSwaps[0] = { 36, 1 }; };
    std::vector<juce::String> walk;
    for (int i = 0; i < 6; ++i)
        walk.push_back (rig.edit (0, EditOp::drumSwap, forward).drumSamples[36]);

    EXPECT_EQ (walk[0], "/lib/A/kick_c.wav");     // the same pack first, past the disliked kick_b
    EXPECT_EQ (walk.back(), "/lib/A/kick_a.wav"); // and round again
    // Entries 1 to 4 of the walk are compared as a set because the order of the other packs
    // depends on the song's seed.
    const std::set<juce::String> others (walk.begin() + 1, walk.end() - 1);
    EXPECT_EQ (others, (std::set<juce::String>{ "/lib/B/kick 1.wav", "/lib/B/kick 2.wav", "/lib/C/kick.wav", "/lib/D/kick.wav" }));
    EXPECT_EQ (std::count (walk.begin(), walk.end(), "/lib/A/kick_b.wav"), 0);

    // Each swap is a published edit: a new stem, a new version, the source and the editor's note.
    auto status = rig.job.getStatus();
    // Version 1 from opening plus one for each of the six swaps.
    EXPECT_EQ (status.songVersion, 7);
    EXPECT_EQ (rig.stemCount(), 2 + 6);
    const auto now = rig.job.openSongCopy();
    EXPECT_EQ (now.parts[0].source, "folder: your own kit (mixed)");
    // Swapping note 36 must leave the sample of note 38 as it was.
    EXPECT_EQ (now.drumSamples.at (38), "/lib/A/snare.wav");
    EXPECT_EQ (rig.job.lastDrumSwap(), std::make_pair (juce::String ("kick_a"), 6));
    EXPECT_EQ (rig.saved().drumSamples, now.drumSamples);

    // Back from kick_a wraps to the end of the list: the last of the other packs.
    const auto back = rig.edit (0, EditOp::drumSwap, [] (SongJob::EditArgs& a) { a.drumSwaps[0] = { 36, -1 }; });
    // With kick_a at position 0, walk[0] is position 1 and walk[4] is position 5, the last. One
    // step back from 0 therefore lands on walk[4].
    EXPECT_EQ (back.drumSamples.at (36), walk[4]);

    // The same seed walks the same way on every pass.
    Rig again;
    // This rig gets the same library, dislike and seed but not the pair of ratings for pack C. An
    // equal walk therefore also shows that a rating taken back leaves no trace in the order.
    again.work.setLibrary (again.job, library);
    again.work.taste().rate ("a track", { "/lib/A/kick_b.wav" }, -1, {}, {});
    again.open (song);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (again.edit (0, EditOp::drumSwap, forward).drumSamples[36], walk[(size_t) i]) << i;
}

// Three ways of having nothing to swap are covered: the part has its own sample for the note, the
// library has no sample for it, or no swap was stored. A last case starts from a sample outside
// the list.
TEST (DrumSwapEdit, WithNothingToSwapThePartIsStillRenderedAgain)
{
    Rig rig;
    Library library;
    library.entries = { kick ("/lib/A/kick_a.wav", "A"), kick ("/lib/A/kick_b.wav", "A"), kick ("/lib/A/snare.wav", "A") };
    library.entries.back().kind = SampleKind::snare;
    rig.work.setLibrary (rig.job, library);

    auto song = drumSong();
    song.drumSamples = { { 36, "/lib/A/kick_a.wav" }, { 38, "/lib/A/snare.wav" } };
    song.parts[0].kit = { { 36, "/own/kick.wav" } }; // a part with its own kit keeps it
    rig.open (song);

    const auto unchanged = rig.edit (0, EditOp::drumSwap, [] (SongJob::EditArgs& a) { a.drumSwaps[0] = { 36, 1 }; });
    EXPECT_EQ (unchanged.drumSamples, song.drumSamples);
    EXPECT_EQ (unchanged.parts[0].kit, song.parts[0].kit);
    // The edit still publishes, so opening at version 1 leads to version 2, and one new stem joins
    // the two from opening.
    EXPECT_EQ (rig.job.getStatus().songVersion, 2);
    EXPECT_EQ (rig.stemCount(), 3);

    // A voice the library has nothing for, and a swap without a stored voice, change nothing either.
    song.parts[0].kit.clear();
    // The changed song is opened directly over the same folder with the current track infos, so
    // the next edits start from a part without its own kit.
    rig.job.openSong (song, rig.job.getStatus().trackInfos, rig.folder);
    EXPECT_EQ (rig.edit (0, EditOp::drumSwap, [] (SongJob::EditArgs& a) { a.drumSwaps[0] = { 39, 1 }; }).drumSamples, song.drumSamples);
    EXPECT_EQ (rig.edit (1, EditOp::drumSwap).drumSamples, song.drumSamples);
    EXPECT_EQ (rig.job.lastDrumSwap().second, 0);

    // From a sample the list doesn't hold, the walk starts at the first entry.
    song.drumSamples[36] = "/elsewhere/kick.wav";
    rig.job.openSong (song, rig.job.getStatus().trackInfos, rig.folder);
    EXPECT_EQ (rig.edit (0, EditOp::drumSwap,
                         [] (SongJob::EditArgs& a) {
                             // Backwards is the telling direction: one step back from kick_a in
                             // this list of two would give kick_b, so getting kick_a shows that
                             // the step wasn't counted from the first entry.
                             a.drumSwaps[0] = { 36, -1 };
                         })
                   .drumSamples.at (36),
               "/lib/A/kick_a.wav");
}

// A cut is a drum hit taken from a loop, while the library lists the loop. The swap turns the
// kit's cut into its loop, steps through the list from there, then turns the chosen loop into its
// cut for the note.
TEST (DrumSwapEdit, ACutStepsFromItsLoopAndAPickedLoopPlaysItsCut)
{
    Rig rig;
    KitCutLookup cuts;
    // Both lookups return an empty string when they have no answer. Here one cut leads back to
    // kick_b and one loop, kick_c, has cuts, named after the note asked for.
    cuts.loopOfCut = [] (const juce::String& path)
    { return path == "/cuts/loop 36.wav" ? juce::String ("/lib/A/kick_b.wav") : juce::String(); };
    cuts.cutFor = [] (const juce::String& loop, int note)
    { return loop == "/lib/A/kick_c.wav" ? "/cuts/c " + juce::String (note) + ".wav" : juce::String(); };
    // Installs the edits again on the rig's dispatcher with these lookups. It has to happen before
    // a swap is queued for the swap to use them.
    installEdits (rig.work.dispatcher(), {}, cuts);

    Library library;
    library.entries = { kick ("/lib/A/kick_a.wav", "A"), kick ("/lib/A/kick_b.wav", "A"), kick ("/lib/A/kick_c.wav", "A") };
    rig.work.setLibrary (rig.job, library);
    auto song = drumSong();
    song.drumSamples = { { 36, "/cuts/loop 36.wav" } };
    rig.open (song);

    const auto swapped = rig.edit (0, EditOp::drumSwap, [] (SongJob::EditArgs& a) { a.drumSwaps[0] = { 36, 1 }; });
    // The cut belongs to kick_b, the next entry is kick_c, and its cut for note 36 is the file the
    // kit receives. If the cut weren't traced to its loop, the walk would begin at kick_a.
    EXPECT_EQ (swapped.drumSamples.at (36), "/cuts/c 36.wav");
    // The name reported is the loop's and not that of the cut file.
    EXPECT_EQ (rig.job.lastDrumSwap().first, "kick_c");
}

TEST (DrumSwapEdit, RealOneShotsFromTheTestLibraryRenderIntoStems)
{
    const auto root = sv::test::testLibrary();
    SV_NEED_TEST_LIBRARY (root, "lmms/drums");
    const auto drums = root.getChildFile ("lmms/drums");

    Rig rig (SongJobWork::RenderPart{}); // the real part renderer
    Library library;
    // Library::parse works out each entry from the file and the library root, so the kicks counted
    // below are those it recognised as kicks.
    for (const auto& f : drums.findChildFiles (juce::File::findFiles, false, "*.wav"))
        library.entries.push_back (Library::parse (f, root));
    rig.work.setLibrary (rig.job, library);

    int kicks = 0;
    juce::String first;
    for (const auto& e : library.entries)
        if (e.kind == SampleKind::kick && ++kicks == 1)
            first = e.path;
    ASSERT_GE (kicks, 3);

    auto song = drumSong();
    song.drumSamples = { { 36, first } };
    rig.open (song);
    // The set starts with the opening kick. Three swaps to samples not heard before bring it to
    // four, while a repeated sample would leave it smaller.
    std::set<juce::String> heard{ first };
    for (int i = 0; i < 3; ++i)
    {
        const auto now = rig.edit (0, EditOp::drumSwap, [] (SongJob::EditArgs& a) { a.drumSwaps[0] = { 36, 1 }; });
        heard.insert (now.drumSamples.at (36));
        // Each edit writes a new stem, so the path has to be read from the status again on every
        // round.
        const auto stem = juce::File (rig.job.getStatus().trackInfos[0].file);
        juce::AudioFormatManager formats;
        // A new format manager knows no formats. Without this registration no reader could be
        // created and the null check below would fail.
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (stem));
        ASSERT_NE (reader, nullptr);
        juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        // A peak above 0.05 rules out a silent stem, which is what a sample that failed to load
        // would be expected to leave.
        EXPECT_GT (sv::test::peak (audio), 0.05f) << now.drumSamples.at (36);
    }
    EXPECT_EQ (heard.size(), 4u);
}

TEST (DrumFeelAndEffectsEdits, ChangeTheSongsGrooveAndThePartsVoices)
{
    Rig rig;
    auto song = drumSong();
    song.style = 4;
    rig.open (song);

    // The feel is one value for the whole song, not a map by track, and the edit turns it into the
    // song's groove with that value as its amount.
    const auto felt = rig.edit (0, EditOp::drumFeel, [] (SongJob::EditArgs& a) { a.drumFeel = 0.4f; });
    EXPECT_TRUE (felt.groove.valid);
    EXPECT_FLOAT_EQ (felt.groove.amount, 0.4f);
    EXPECT_FLOAT_EQ (felt.groove.swing8, 0.15f);
    EXPECT_EQ (rig.saved().groove, felt.groove);

    VoiceFx wet;
    wet.space = 0.6f;
    // Both voices in one queued edit: two setter calls could be taken as two edits.
    rig.job.editWith (
        0, EditOp::drumEffects,
        [&] (SongJob::EditArgs& a)
        {
            a.voiceFx[0][38] = wet;
            // A default VoiceFx means no effects. The edit drops such an entry instead of storing
            // it, so the part ends with note 38 alone in its map.
            a.voiceFx[0][36] = VoiceFx();
        },
        true);
    ASSERT_TRUE (waitFor ([&] { return !rig.job.getStatus().editsPending; }));
    EXPECT_EQ (rig.job.openSongCopy().parts[0].voiceFx, (std::map<int, VoiceFx>{ { 38, wet } }));
    EXPECT_TRUE (rig.job.editArgs().voiceFx.empty()); // consumed by the edit
    // The feel edit made version 2 and both voices together made version 3, so the two settings
    // were applied as one edit.
    EXPECT_EQ (rig.job.getStatus().songVersion, 3);
}

namespace
{
// The vocal is track 1. Its samplePath is what plays and its tune.source is the untuned take; they
// start out equal, and a tuning changes the first and keeps the second.
Song vocalSong (const juce::File& take)
{
    Song song;
    song.title = "Vocal";
    song.bpm = 120.0;
    song.key = 2;
    song.minor = true;
    song.sections = { { "verse", 0, 2, 0.5f } };
    Part keys;
    keys.name = "keys";
    Part vocal;
    vocal.name = "vocal (take)";
    vocal.kind = PartKind::lead;
    vocal.samplePath = take.getFullPathName();
    vocal.tune.source = take.getFullPathName();
    vocal.source = "your vocal: take";
    vocal.remix = "as sung";
    song.parts = { keys, vocal };
    return song;
}

juce::File writeTake (const juce::File& folder, double seconds = 2.0)
{
    // A sung A3 a little sharp, with a few harmonics.
    const auto file = folder.getChildFile ("take.wav");
    // Pitch 57.3 is A3, note 57, plus 30 cents. The default two seconds at 44.1 kHz give 88200
    // samples, the length checked after tuning.
    EXPECT_TRUE (sv::test::writeTestWav (file, fixtures::buffer (fixtures::steady (57.3, seconds, 44100.0, 6), 1), 44100.0));
    return file;
}
} // namespace

// Tuned files and edit stems draw numbers from one counter. Opening two parts leaves it at 2, so
// the first tuning writes file 3 and stem 4, and the second tuning starts with file 5.
TEST (TuningEdit, EachTuningWritesANewFileFromTheUntunedSource)
{
    Rig rig;
    const auto take = writeTake (rig.app.dir);
    rig.open (vocalSong (take));

    VocalTune tune;
    tune.source = take.getFullPathName();
    tune.key = 2;
    tune.scale = 1;
    // setTune stores the tune and queues the edit by itself, so the test waits here instead of
    // going through rig.edit.
    rig.job.setTune (1, tune);
    ASSERT_TRUE (waitFor ([&] { return !rig.job.getStatus().editsPending; }));
    const auto once = rig.job.openSongCopy().parts[1];
    const auto vocals = rig.folder.getChildFile ("vocals");
    EXPECT_EQ (juce::File (once.samplePath), vocals.getChildFile ("take (tuned 3).wav"));
    EXPECT_EQ (once.tune, tune);
    const juce::String prefix = "auto-tuned to D minor, retune 65% fast, humanize 45%: it was off by ";
    ASSERT_TRUE (once.remix.startsWith (prefix) && once.remix.endsWith (" cents on average")) << once.remix;
    // getIntValue reads the digits right after the prefix and stops at the word that follows. The
    // margin of 8 cents leaves room for the error of pitch detection.
    EXPECT_NEAR (once.remix.fromFirstOccurrenceOf (prefix, false, false).getIntValue(), 30, 8) << once.remix; // sung 30 cents sharp
    auto status = rig.job.getStatus();
    EXPECT_EQ (status.message, "tuning vocal (take)...");
    EXPECT_EQ (status.songVersion, 2);
    // The tail rendered the tuned part into an edit stem numbered after the tuned file.
    EXPECT_TRUE (status.trackInfos[1].file.endsWith ("02 vocal (take) (edit 4).wav")) << status.trackInfos[1].file;

    // The wording turns speed round: a speed of 0 reads as 100% fast in the remix text.
    tune.speed = 0.0f;
    tune.humanize = 0.0f;
    rig.job.setTune (1, tune);
    ASSERT_TRUE (waitFor ([&] { return !rig.job.getStatus().editsPending; }));
    const auto twice = rig.job.openSongCopy().parts[1];
    EXPECT_EQ (juce::File (twice.samplePath), vocals.getChildFile ("take (tuned 5).wav"));
    EXPECT_EQ (twice.tune.source, take.getFullPathName()); // still the untuned take
    EXPECT_TRUE (twice.remix.startsWith ("auto-tuned to D minor, retune 100% fast, humanize 0%: it was off by "));
    // The earlier tuned file is kept beside the new one, so the folder holds two.
    EXPECT_TRUE (vocals.getChildFile ("take (tuned 3).wav").existsAsFile());
    EXPECT_EQ (vocals.getNumberOfChildFiles (juce::File::findFiles, "*.wav"), 2);
    const auto saved = rig.saved().parts[1];
    EXPECT_EQ (saved.samplePath, twice.samplePath);
    EXPECT_EQ (saved.remix, twice.remix);
    EXPECT_EQ (saved.tune.source, take.getFullPathName());

    // Both were tuned from the take, not the second from the first: they are as long as the take.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (auto name : { "take (tuned 3).wav", "take (tuned 5).wav" })
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (vocals.getChildFile (name)));
        ASSERT_NE (reader, nullptr) << name;
        EXPECT_EQ (reader->lengthInSamples, 88200);
    }
}

TEST (TuningEdit, ANameAnOlderTuningHoldsTakesTheNextNumber)
{
    Rig rig;
    const auto take = writeTake (rig.app.dir);
    rig.open (vocalSong (take));
    // Left by a tuning before the song was reopened: the counter, rebuilt from the stems, would reuse 3.
    const auto vocals = rig.folder.getChildFile ("vocals");
    ASSERT_TRUE (vocals.createDirectory());
    ASSERT_TRUE (vocals.getChildFile ("take (tuned 3).wav").replaceWithText ("older"));

    VocalTune tune;
    // No key is set, because this test is about the file's name and not its pitch.
    tune.source = take.getFullPathName();
    rig.job.setTune (1, tune);
    ASSERT_TRUE (waitFor ([&] { return !rig.job.getStatus().editsPending; }));
    EXPECT_EQ (juce::File (rig.job.openSongCopy().parts[1].samplePath), vocals.getChildFile ("take (tuned 4).wav"));
    // The older file still has its text, so the tuning looked for a free name instead of writing
    // over it.
    EXPECT_EQ (vocals.getChildFile ("take (tuned 3).wav").loadFileAsString(), "older");
    EXPECT_EQ (rig.work.session (rig.job).editCounter, 5); // 3 and 4 for the file, 5 for the stem
}

TEST (TuningEdit, AnUnreadableSourceRendersThePartUnchanged)
{
    Rig rig;
    const auto take = writeTake (rig.app.dir);
    const auto song = vocalSong (take);
    rig.open (song);

    // No tune stored: the empty source can't be read.
    const auto after = rig.edit (1, EditOp::tuning);
    EXPECT_EQ (after.parts[1], song.parts[1]);
    EXPECT_EQ (rig.job.getStatus().songVersion, 2);
    EXPECT_EQ (rig.stemCount(), 3);
    EXPECT_FALSE (rig.folder.getChildFile ("vocals").exists());
    EXPECT_EQ (rig.work.session (rig.job).editCounter, 3);
}

TEST (TuningEdit, TheRealRendererPlaysTheTunedFile)
{
    Rig rig (SongJobWork::RenderPart{});
    const auto take = writeTake (rig.app.dir, 3.0);
    rig.open (vocalSong (take));
    VocalTune tune;
    tune.source = take.getFullPathName();
    tune.key = 9;
    rig.job.setTune (1, tune);
    ASSERT_TRUE (waitFor ([&] { return !rig.job.getStatus().editsPending; }));
    const auto stem = juce::File (rig.job.getStatus().trackInfos[1].file);
    // The stem must be one an edit wrote. The stem from opening also has sound, so the peak check
    // by itself would prove nothing about the tuned file.
    EXPECT_TRUE (stem.getFileName().contains ("(edit "));
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (stem));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    EXPECT_GT (sv::test::peak (audio), 0.05f);
}

TEST (VocalAnalysisEdit, SetsUpTheChainWithoutANewVersionOrStem)
{
    Rig rig (SongJobWork::RenderPart{}); // the analysis listens to the real render of the vocal
    const auto take = writeTake (rig.app.dir);
    rig.open (vocalSong (take));
    // Taken after opening, so the checks below measure the change made by the edit and don't
    // depend on where the versions start.
    const auto before = rig.job.getStatus();

    const auto after = rig.edit (1, EditOp::vocalAnalysis);
    const auto status = rig.job.getStatus();
    EXPECT_EQ (status.message, "vocal analysed: its chain is set up");
    // The analysis moves the chain version while the song version, the stem count and the track's
    // file stay put: it stores settings and leaves the audio alone.
    EXPECT_EQ (status.chainVersion, before.chainVersion + 1);
    EXPECT_EQ (rig.job.chainChanges(), 1);
    EXPECT_EQ (status.songVersion, before.songVersion);
    EXPECT_EQ (rig.stemCount(), 2);
    EXPECT_FALSE (after.parts[1].vocal.analysis.isEmpty());
    EXPECT_EQ (rig.saved().parts[1].vocal.analysis, after.parts[1].vocal.analysis);
    EXPECT_EQ (status.trackInfos[1].file, before.trackInfos[1].file);
}

TEST (VocalAnalysisEdit, AFailedRenderChangesNothing)
{
    // The test thread sets the flag while the job thread may read it, hence the atomic. It is
    // declared before the rig because the render holds a reference to it for as long as the rig
    // lives.
    std::atomic<bool> fail{ false };
    Rig rig ([&fail] (const Song& s, const Part& p, const RenderSettings& r, juce::AudioBuffer<float>& out, const std::function<bool()>& c)
             { return !fail && standInRender (s, p, r, out, c); });
    const auto take = writeTake (rig.app.dir);
    rig.open (vocalSong (take));
    fail = true;
    const auto before = rig.job.getStatus();
    // The edit still leaves the queue when its render fails. Otherwise the wait inside rig.edit
    // would time out.
    rig.edit (1, EditOp::vocalAnalysis);
    const auto status = rig.job.getStatus();
    EXPECT_EQ (status.message, before.message);
    EXPECT_EQ (status.chainVersion, before.chainVersion);
    EXPECT_EQ (rig.job.chainChanges(), 0);
}

TEST (ChopsEdit, AppliesTheChopPanelsSlicesAndMapping)
{
    Rig rig;
    auto song = vocalSong (writeTake (rig.app.dir));
    auto& chopPart = song.parts[1];
    chopPart.chops = { { 0.0, 0.2, 60.0 }, { 0.3, 0.2, 0.0 } };
    chopPart.notes = { { 0.0, 1.0, 60, 0.8f, false, 0 }, { 1.0, 1.0, 62, 0.8f, false, 1 } };
    rig.open (song);

    const std::vector<ChopSlice> slices{ { 0.5, 0.1, 67.0 } };
    // The mapping gives the new slice for each old one: the note on slice 0 gets -1, no slice, and
    // the note on slice 1 now plays slice 0, the one slice left.
    const auto after = rig.edit (1, EditOp::chops, [&] (SongJob::EditArgs& a) { a.chops[1] = { slices, { -1, 0 } }; });
    EXPECT_EQ (after.parts[1].chops, slices);
    EXPECT_EQ (after.parts[1].notes[0].slice, -1);
    EXPECT_EQ (after.parts[1].notes[1].slice, 0);
    EXPECT_EQ (rig.job.getStatus().songVersion, 2);
    EXPECT_EQ (rig.saved().parts[1].chops, slices);
}

TEST (ChopsEdit, SetChopsMovesTheNotesWithTheirChopsAndDropsThoseOfARemovedOne)
{
    Rig rig;
    auto song = vocalSong (writeTake (rig.app.dir));
    auto& chopPart = song.parts[1];
    chopPart.chops = { { 0.0, 0.2, 60.0 }, { 0.3, 0.2, 0.0 }, { 0.6, 0.2, 64.0 } };
    chopPart.notes = { { 0.0, 1.0, 60, 0.8f, false, 0 }, { 1.0, 1.0, 62, 0.8f, false, 1 }, { 2.0, 1.0, 64, 0.8f, false, 2 } };
    rig.open (song);

    // The middle chop removed: the third moves down to the second pad.
    const std::vector<ChopSlice> slices{ chopPart.chops[0], chopPart.chops[2] };
    // The mapping reads 0 to 0, 1 to none and 2 to 1. The note of the removed chop stays in the
    // part with slice -1, so three notes are still expected.
    rig.job.setChops (1, slices, { 0, -1, 1 });
    ASSERT_TRUE (waitFor ([&] { return !rig.job.getStatus().editsPending; }));
    const auto after = rig.job.openSongCopy().parts[1];
    EXPECT_EQ (after.chops, slices);
    ASSERT_EQ (after.notes.size(), 3u);
    EXPECT_EQ (after.notes[0].slice, 0);
    EXPECT_EQ (after.notes[1].slice, -1);
    EXPECT_EQ (after.notes[2].slice, 1);
    EXPECT_EQ (rig.saved().parts[1].chops, slices);
}

// The list holds the beat and then kick01. One step from kick01 wraps to the beat and puts a cut
// of it in the kit. The next step must trace that cut to the beat to reach kick01; a cut not found
// in the list would start the walk at the beat again.
TEST (DrumSwapEdit, ADrumLoopInTheKitPlaysItsCutAndTheWalkGoesOnFromTheLoop)
{
    const auto root = sv::test::testLibrary();
    SV_NEED_TEST_LIBRARY (root, "lmms/beats/909beat01.wav", "lmms/drums/kick01.wav");
    const auto beat = root.getChildFile ("lmms/beats/909beat01.wav"), kick01 = root.getChildFile ("lmms/drums/kick01.wav");

    Rig rig; // the job's own kit cuts, in the app folder
    Library library;
    library.entries = { kick (beat.getFullPathName(), "lmms"), kick (kick01.getFullPathName(), "lmms") }; // a loop filed as a kick
    rig.work.setLibrary (rig.job, library);
    auto song = drumSong();
    song.drumSamples = { { 36, kick01.getFullPathName() } };
    rig.open (song);

    const auto forward = [] (SongJob::EditArgs& a) { a.drumSwaps[0] = { 36, 1 }; };
    const auto cut = juce::File (rig.edit (0, EditOp::drumSwap, forward).drumSamples.at (36));
    EXPECT_EQ (cut.getParentDirectory(), rig.app.dir.getChildFile ("kit cuts"));
    EXPECT_TRUE (cut.existsAsFile());
    EXPECT_EQ (rig.job.lastDrumSwap().first, "909beat01");
    EXPECT_EQ (rig.edit (0, EditOp::drumSwap, forward).drumSamples.at (36), kick01.getFullPathName()); // on from the loop
}
