// Hooks, vocal chops, tuned vocals and sung vocal tracks through the song job: queued as the pages
// queue them, added on the job thread to a saved song folder, published and saved.

#include "song/edits/HookTracks.h"
#include "song/edits/VocalTracks.h"
#include "song/job/SessionFile.h"
#include "song/model/SongFile.h"
#include "song/work/SongJobWork.h"

#include "JobWait.h"
#include "OpenedSong.h"
#include "support/AudioFixtures.h"
#include "support/PitchFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using sv::song::SongJob;
using sv::song::SongJobWork;
using EditOp = SongJob::EditOp;
using namespace sv::song;

namespace
{
/** A quiet tone as every part's render; fails while fail is set. */
std::atomic<bool> failRender{ false };

bool standInRender (const Song& song, const Part&, const RenderSettings& settings, juce::AudioBuffer<float>& out,
                    const std::function<bool()>& cancelled)
{
    // The song is opened with this same function, so a test sets failRender after opening. The
    // flag is atomic because the test thread writes it while the job thread reads it.
    if (failRender || cancelled() || song.bpm <= 0.0)
        return false;
    // At 44.1 kHz this is 2205 frames, enough for a stem file to be written and found.
    out.setSize (2, (int) (settings.sampleRate * 0.05));
    for (int i = 0; i < out.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            out.setSample (c, i, 0.25f * (float) std::sin (i * 0.05));
    return true;
}

// Each part plays the triad 57, 60, 64 in even bars and the same chord five semitones up, 62, 65,
// 69, in odd ones. That is A minor and D minor, in keeping with the song's key. The number of
// parts lets a test start empty or close to the limit of 16.
Song chordSong (int parts = 2)
{
    Song song;
    song.title = "Hooked";
    song.bpm = 100.0;
    song.key = 9;
    song.minor = true;
    song.sections = { { "verse", 0, 4, 0.5f }, { "chorus", 4, 4, 0.9f } };
    for (int i = 0; i < parts; ++i)
    {
        Part keys;
        keys.name = ("keys " + juce::String (i)).toStdString();
        keys.kind = PartKind::chords;
        for (int bar = 0; bar < 8; ++bar)
            for (int n : { 57, 60, 64 })
                keys.notes.push_back ({ bar * 4.0, 4.0, n + (bar % 2 == 0 ? 0 : 5), 0.7f });
        song.parts.push_back (keys);
    }
    return song;
}

/** An app folder, a song folder and a job with the song open in it, as a write leaves it. */
struct Rig
{
    Rig() : work ({ app.dir, standInRender, {} })
    {
        // The flag is shared by every test in the process, so each rig clears what an earlier test
        // may have left set.
        failRender = false;
        // The vocal analysis a new vocal queues: recorded, not run.
        work.dispatcher().setInPlace (EditOp::vocalAnalysis,
                                      [this] (EditContext&, Song&, int track)
                                      {
                                          // The handler runs on the job thread while the test
                                          // thread reads the list, so both sides take this lock.
                                          const std::lock_guard<std::mutex> guard (analysedLock);
                                          analysed.push_back (track);
                                          return false;
                                      });
    }

    void open (const Song& song, juce::uint32 seed = 7)
    {
        folder = songs.dir.getChildFile (song.title);
        svtest::openAsWritten (work, job, folder, song, standInRender, seed);
    }

    /** Waits until the job has applied what was queued; the open song. */
    Song settle()
    {
        // Several edits can be queued before one call to this, since the flag clears when none is
        // left waiting.
        EXPECT_TRUE (svtest::waitUntil ([&] { return !job.getStatus().editsPending; }, 60000));
        return job.openSongCopy();
    }

    Song saved()
    {
        job.flushSaves(); // the save is written just after the job's lock
        Song song;
        EXPECT_TRUE (file::songFromVar (juce::JSON::parse (folder.getChildFile ("song.json")).getProperty ("song", {}), song));
        return song;
    }

    // Returns a copy made under the lock, so the caller can compare it while the job goes on.
    std::vector<int> analysedTracks()
    {
        const std::lock_guard<std::mutex> guard (analysedLock);
        return analysed;
    }

    sv::test::TempFolder app, songs, files;
    juce::File folder;
    SongJobWork work;
    SongJob job{ work.hooks() };
    std::mutex analysedLock;
    std::vector<int> analysed;
};

/** Sung syllables: pitched bursts with gaps, then noise bursts (no pitch), at 44.1 kHz. */
juce::File writeSyllables (const juce::File& file, int pitched, int noisy = 0, int channels = 1)
{
    constexpr double rate = 44100.0;
    std::vector<float> mono;
    // Each gap is 0.2 seconds of silence, 8820 samples. One opens the file and one follows each
    // burst, so syllables stay apart and a call with no bursts writes pure silence.
    const auto gap = [&] { mono.insert (mono.end(), (size_t) (0.2 * rate), 0.0f); };
    gap();
    for (int i = 0; i < pitched; ++i)
    {
        // The pitches go round 57, 59, 61 and 63, so neighbouring syllables differ.
        auto burst = fixtures::steady (57.0 + (i % 4) * 2, 0.3, rate, 4, 0.5f);
        // Half a sine over the burst raises it from silence and lowers it again, giving each
        // syllable a soft start and end without clicks.
        for (size_t n = 0; n < burst.size(); ++n)
            burst[n] *= (float) std::sin (juce::MathConstants<double>::pi * (double) n / (double) burst.size());
        mono.insert (mono.end(), burst.begin(), burst.end());
        gap();
    }
    // A fixed seed makes the noise the same on every run, so the number of slices found can't vary
    // between runs.
    juce::Random random (5);
    for (int i = 0; i < noisy; ++i)
    {
        for (int n = 0; n < (int) (0.3 * rate); ++n)
            mono.push_back (0.4f * (random.nextFloat() * 2.0f - 1.0f) *
                            (float) std::sin (juce::MathConstants<double>::pi * n / (0.3 * rate)));
        gap();
    }
    EXPECT_TRUE (sv::test::writeTestWav (file, fixtures::buffer (mono, channels), rate));
    return file;
}

// The name is a UTF-8 std::string. Going through CharPointer_UTF8 keeps accented letters intact,
// while the plain juce::String constructor expects ASCII.
juce::String nameOf (const Part& part)
{
    return juce::String (juce::CharPointer_UTF8 (part.name.c_str()));
}

LibraryEntry entry (const juce::String& path, const juce::String& pack, SampleKind kind = SampleKind::loop,
                    LoopKind loopKind = LoopKind::none)
{
    LibraryEntry e;
    e.path = path;
    e.pack = pack;
    e.kind = kind;
    e.loopKind = loopKind;
    return e;
}
} // namespace

TEST (HookEdit, AMelodyHookWithoutLibrarySamplesPlaysTheStylesBuiltInSound)
{
    struct Case
    {
        int style;
        int sound;
        const char* name;
    };
    for (auto c : { Case{ 0, 7, "Rhodes" }, Case{ 1, 7, "Rhodes" }, Case{ 2, 6, "Vapor Synth" }, Case{ 3, 0, "Glass" },
                    Case{ 4, 11, "Celesta" }, Case{ 5, 6, "Vapor Synth" }, Case{ 9, 11, "Celesta" } })
    {
        // Each case gets its own rig, because the hook stays in the song and would change the
        // track count for the next style.
        Rig rig;
        auto song = chordSong();
        song.style = c.style;
        rig.open (song);
        // Track 0 is just the argument the call needs. The hook is appended after the existing
        // parts and comes out as index 2.
        rig.job.editTrack (0, EditOp::addHook);
        const auto after = rig.settle();

        ASSERT_EQ (after.parts.size(), 3u) << c.style;
        const auto& hook = after.parts[2];
        EXPECT_EQ (nameOf (hook), "hook");
        EXPECT_EQ (hook.kind, PartKind::lead);
        EXPECT_EQ (hook.variant, 1);
        EXPECT_EQ (hook.sound, c.sound) << c.style;
        EXPECT_EQ (hook.source, juce::String ("brakkensol: written hook, ") + c.name);
        // With no library set there is no sample to choose from, so the remix text offers another
        // hook as the one thing a swap can do.
        EXPECT_TRUE (hook.candidates.isEmpty());
        EXPECT_FALSE (hook.notes.empty());
        EXPECT_TRUE (hook.remix.startsWith ("an original hook over your chords, in the ")) << hook.remix;
        EXPECT_TRUE (hook.remix.endsWith (". swap: another hook")) << hook.remix;

        const auto status = rig.job.getStatus();
        EXPECT_TRUE (status.message.startsWith ("a hook written over your chords, in the ")) << status.message;
        EXPECT_EQ (status.songVersion, 2);
        ASSERT_EQ (status.trackInfos.size(), 3u);
        // The first number is the track's place counted from 1. The second comes from the counter,
        // which stood at 2 after the two opening stems.
        EXPECT_EQ (juce::File (status.trackInfos[2].file).getFileName(), "03 hook (added 3).wav");
        EXPECT_EQ (rig.saved().parts.size(), 3u);
    }
}

TEST (HookEdit, AMelodyHookPlaysAPitchedOneShotOfTheLibrary)
{
    Rig rig;
    const auto shot = rig.files.file ("glass bell C.wav");
    // The tone is at note 60, a C, and matches the note in the file name. It has to be a real file
    // with a clear pitch for the hook to be played on it.
    ASSERT_TRUE (sv::test::writeTestWav (shot, fixtures::buffer (fixtures::steady (60.0, 1.0, 44100.0, 3)), 44100.0));
    Library library;
    library.entries = { entry (shot.getFullPathName(), "Pack", SampleKind::melodicShot) };
    rig.work.setLibrary (rig.job, library);
    rig.open (chordSong());

    rig.job.editTrack (0, EditOp::addHook);
    const auto hook = rig.settle().parts.back();
    EXPECT_EQ (hook.candidates, juce::StringArray (shot.getFullPathName()));
    EXPECT_EQ (hook.samplePath, shot.getFullPathName());
    EXPECT_TRUE (hook.source.endsWith ("glass bell C")) << hook.source;
    // Having a sample to play widens the offer: a swap goes to another sound before it goes to
    // another hook.
    EXPECT_TRUE (hook.remix.endsWith (". swap: another sound, then another hook")) << hook.remix;
}

TEST (HookEdit, TwoHooksInARowUseTheirOwnSeedsAndAFullSongTakesNone)
{
    EXPECT_EQ (hookSeed (7, 2), 7u * 31u + 2u * 7919u);
    EXPECT_EQ (hookSeed (0xffffffffu, 15), 0xffffffffu * 31u + 15u * 7919u); // wraps at 32 bits

    Rig rig;
    rig.open (chordSong (14));
    // Both hooks are queued without a wait between them, so the second must be seeded from the
    // song as the first left it. Equal seeds would give the same notes twice.
    rig.job.editTrack (0, EditOp::addHook);
    rig.job.editTrack (0, EditOp::addHook);
    const auto two = rig.settle();
    ASSERT_EQ (two.parts.size(), 16u);
    EXPECT_NE (two.parts[14].notes, two.parts[15].notes);
    EXPECT_EQ (juce::File (rig.job.getStatus().trackInfos[15].file).getFileName(), "16 hook (added 16).wav");

    // At 16 tracks nothing is added and nothing said, whichever track edit it is.
    const auto take = writeSyllables (rig.files.file ("take.wav"), 6);
    // Taken after the song is full, so it holds the message of the last hook. The four refused
    // edits must leave that message and the version standing.
    const auto before = rig.job.getStatus();
    rig.job.editTrack (0, EditOp::addHook);
    rig.job.addChopHookFrom (take);
    rig.job.addTunedVocal (take, false);
    rig.job.addSungVocal (take, "new", "", true, "your vocal", false);
    EXPECT_EQ (rig.settle().parts.size(), 16u);
    const auto after = rig.job.getStatus();
    EXPECT_EQ (after.songVersion, before.songVersion);
    EXPECT_EQ (after.message, before.message);
    // The tuned vocal is refused before its file is written, so no vocals folder appears.
    EXPECT_FALSE (rig.folder.getChildFile ("vocals").exists());
}

TEST (HookEdit, AnEmptySongTakesNoTrack)
{
    Rig rig;
    // A song without parts refuses the vocals as well as the hook, though a vocal brings its own
    // audio.
    rig.open (chordSong (0));
    const auto take = writeSyllables (rig.files.file ("take.wav"), 6);
    const auto before = rig.job.getStatus();
    rig.job.editTrack (0, EditOp::addHook);
    rig.job.addTunedVocal (take, false);
    rig.job.addSungVocal (take, "new", "", true, "your vocal", false);
    EXPECT_TRUE (rig.settle().parts.empty());
    EXPECT_EQ (rig.job.getStatus().message, before.message);
}

TEST (VocalChopEdit, TheUsersOwnVocalIsChoppedWithAnySliceOrRefusedWithNone)
{
    Rig rig;
    // A library vocal that would do: the user's file is never followed by a search.
    const auto good = writeSyllables (rig.files.file ("lib vocal.wav"), 8);
    Library library;
    library.entries = { entry (good.getFullPathName(), "Pack") };
    rig.work.setLibrary (rig.job, library);
    rig.open (chordSong());

    // One pitched syllable and two of noise would be too few for a library vocal, which needs at
    // least three pitched slices. The user's own file is accepted with what it has.
    const auto few = writeSyllables (rig.files.file ("my take.wav"), 1, 2);
    rig.job.addChopHookFrom (few);
    const auto chopped = rig.settle();
    ASSERT_EQ (chopped.parts.size(), 3u);
    const auto& part = chopped.parts[2];
    EXPECT_EQ (nameOf (part), "vocal chops");
    EXPECT_EQ (part.kind, PartKind::lead);
    EXPECT_EQ (part.variant, 1);
    // The user's file is the sole candidate, so a swap changes the hook and stays with this vocal.
    EXPECT_EQ (part.candidates, juce::StringArray (few.getFullPathName()));
    EXPECT_EQ (part.candidate, 0);
    EXPECT_EQ (part.samplePath, few.getFullPathName());
    EXPECT_FALSE (part.chops.empty());
    EXPECT_EQ (part.source, "your vocal: my take");
    EXPECT_TRUE (part.remix.endsWith (". swap: another hook"));
    // Each note must point at an existing slice. A value of -1 would mean a note without one.
    for (auto& note : part.notes)
        EXPECT_TRUE (note.slice >= 0 && note.slice < (int) part.chops.size());
    EXPECT_TRUE (rig.job.getStatus().message.startsWith ("vocal chops written over your chords, in the "));

    // Silence has no syllables: its sentence, and the library's vocal isn't looked for.
    const auto quiet = writeSyllables (rig.files.file ("quiet.wav"), 0);
    rig.job.addChopHookFrom (quiet);
    EXPECT_EQ (rig.settle().parts.size(), 3u);
    auto status = rig.job.getStatus();
    EXPECT_EQ (status.message, "couldn't hear syllables to chop in that vocal");
    // The job returns to its done stage after the refusal, and the version is still the 2 that the
    // first chop made.
    EXPECT_EQ (status.stage, job::done);
    EXPECT_EQ (status.songVersion, 2);

    // A folder, or a file that is gone, is no vocal of the user's: the library is searched.
    rig.job.addChopHookFrom (rig.files.dir);
    rig.job.addChopHookFrom (rig.files.file ("gone.wav"));
    const auto searched = rig.settle();
    // Both calls fall back to the library, so two tracks join the three already there, each made
    // from the one vocal it holds.
    ASSERT_EQ (searched.parts.size(), 5u);
    for (size_t i : { 3u, 4u })
    {
        EXPECT_EQ (searched.parts[i].samplePath, good.getFullPathName());
        EXPECT_TRUE (searched.parts[i].source.endsWith ("lib vocal")) << searched.parts[i].source;
        EXPECT_FALSE (searched.parts[i].source.startsWith ("your vocal")) << searched.parts[i].source;
    }
}

TEST (VocalChopEdit, ALibraryVocalWithTooFewPitchedSlicesIsPassedOver)
{
    Rig rig;
    // This file has five syllables but two with a pitch, which shows that pitched slices are
    // counted and not slices as such.
    const auto twoPitched = writeSyllables (rig.files.file ("a vocal.wav"), 2, 3);
    const auto sung = writeSyllables (rig.files.file ("b vocal.wav"), 6);
    Library library;
    // The third entry is ruled out by the word synth in its name before its file is opened; no
    // such file is written here.
    library.entries = { entry (twoPitched.getFullPathName(), "Pack"), entry (sung.getFullPathName(), "Pack"),
                        entry (rig.files.file ("vocal synth.wav").getFullPathName(), "Pack") };
    rig.work.setLibrary (rig.job, library);
    rig.open (chordSong());

    rig.job.editTrack (0, EditOp::addVocalChops);
    const auto part = rig.settle().parts.back();
    ASSERT_EQ (part.candidates.size(), 2);
    // The vocal that was passed over stays among the candidates, so the index must be read along
    // with the list. It points at the sung file wherever the shuffle placed it.
    EXPECT_TRUE (part.candidates.contains (twoPitched.getFullPathName()));
    EXPECT_EQ (part.samplePath, sung.getFullPathName());
    EXPECT_EQ (part.candidates[part.candidate], sung.getFullPathName());
    EXPECT_GE (std::count_if (part.chops.begin(), part.chops.end(), [] (const ChopSlice& s) { return s.pitch > 0.0; }), 3);

    // With only the two-slice vocal left, there is nothing to chop.
    library.entries.erase (library.entries.begin() + 1);
    rig.work.setLibrary (rig.job, library);
    rig.job.editTrack (0, EditOp::addVocalChops);
    EXPECT_EQ (rig.settle().parts.size(), 3u);
    EXPECT_EQ (rig.job.getStatus().message, "no sung vocals in your sample folders to chop: try the melody hook, or chop your own vocal");
}

TEST (TunedVocalEdit, TheSentenceNamesTheKeyTakenIntoAnOctave)
{
    struct Case
    {
        int key;
        bool minor;
        const char* sentence;
        int root;
    };
    // Keys outside 0 to 11 are brought into the octave: -1 becomes 11, which is B, and 13 becomes
    // 1, which is C sharp.
    for (auto c : { Case{ 9, true, "tuning your vocal to A minor...", 9 }, Case{ -1, false, "tuning your vocal to B major...", 11 },
                    Case{ 13, false, "tuning your vocal to C# major...", 1 } })
    {
        Rig rig;
        auto song = chordSong();
        song.key = c.key;
        song.minor = c.minor;
        rig.open (song);
        const auto take = writeSyllables (rig.files.file ("take.wav"), 3);
        // Set after opening, so the song has its stems and the failure hits the new track. Tuning
        // comes before rendering: its sentence and its file remain, while no part is added and the
        // version stays at 1.
        failRender = true; // the sentence of the tuning stays when the render fails
        rig.job.addTunedVocal (take, false);
        EXPECT_EQ (rig.settle().parts.size(), 2u);
        const auto status = rig.job.getStatus();
        EXPECT_EQ (status.message, c.sentence);
        EXPECT_EQ (status.stage, job::done);
        EXPECT_EQ (status.songVersion, 1);
        EXPECT_TRUE (rig.folder.getChildFile ("vocals/take (tuned).wav").existsAsFile());
    }

    // The deviation is in semitones: 0.375 is 37.5 cents and 0.125 is 12.5. Halves round to the
    // even number, giving 38 and 12.
    EXPECT_EQ (tunedVocalRemix (9, true, false, 0.375),
               "auto-tuned to A minor, natural: it was off by 38 cents on average. starts at bar 1");
    EXPECT_EQ (tunedVocalRemix (0, false, true, 0.125), "auto-tuned to C major, hard: it was off by 12 cents on average. starts at bar 1");
}

TEST (TunedVocalEdit, AddsTheTunedTakeAsATrackAndATuningAgainReplacesItsFile)
{
    Rig rig;
    rig.open (chordSong());
    const auto take = writeSyllables (rig.files.file ("take.wav"), 4);
    const auto unreadable = rig.files.file ("broken.wav");
    ASSERT_TRUE (unreadable.replaceWithText ("not audio"));
    const auto before = rig.job.getStatus();
    // A file that can't be decoded is dropped without a message or a track, and it uses up no stem
    // number: the last stem below is number 5 for the fifth track.
    rig.job.addTunedVocal (unreadable, false);
    EXPECT_EQ (rig.settle().parts.size(), 2u);
    EXPECT_EQ (rig.job.getStatus().message, before.message);

    rig.job.addTunedVocal (take, false);
    const auto once = rig.settle();
    ASSERT_EQ (once.parts.size(), 3u);
    const auto& part = once.parts[2];
    // The name has no number in it, so tuning the same take again in the same mode leads to the
    // same file.
    const auto tuned = rig.folder.getChildFile ("vocals/take (tuned).wav");
    EXPECT_EQ (nameOf (part), "vocal (tuned)");
    EXPECT_EQ (part.kind, PartKind::lead);
    EXPECT_EQ (part.samplePath, tuned.getFullPathName());
    EXPECT_EQ (part.source, "your vocal: take");
    EXPECT_EQ (part.tune.source, take.getFullPathName());
    EXPECT_EQ (part.tune.key, 9);
    EXPECT_EQ (part.tune.scale, 1);
    // These are the settings of the natural mode. The hard mode further down differs in its speed
    // of 0.
    EXPECT_FLOAT_EQ (part.tune.speed, 0.35f);
    EXPECT_FLOAT_EQ (part.tune.humanize, 0.45f);
    EXPECT_FLOAT_EQ (part.tune.amount, 1.0f);
    EXPECT_TRUE (part.remix.startsWith ("auto-tuned to A minor, natural: it was off by ")) << part.remix;
    EXPECT_TRUE (part.remix.endsWith (" cents on average. starts at bar 1")) << part.remix;
    EXPECT_EQ (rig.job.getStatus().message, "your vocal, tuned to the song, is a new track (" + part.remix + ")");
    EXPECT_EQ (rig.saved().parts[2].tune, part.tune);

    // A mono take becomes a 24-bit stereo file of two equal channels at the take's rate.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (tuned));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        EXPECT_GT (sv::test::peak (audio), 0.05f);
        // Every 101st sample is compared, enough to tell copied channels from separate ones
        // without walking the whole file.
        for (int i = 0; i < audio.getNumSamples(); i += 101)
            ASSERT_EQ (audio.getSample (0, i), audio.getSample (1, i)) << i;
    }

    // Hard tuning has its own file; the same mode again replaces that file rather than adding one.
    rig.job.addTunedVocal (take, true);
    rig.job.addTunedVocal (take, true);
    const auto hard = rig.settle();
    ASSERT_EQ (hard.parts.size(), 5u);
    EXPECT_EQ (nameOf (hard.parts[4]), "vocal (tuned hard)");
    EXPECT_EQ (hard.parts[4].samplePath, rig.folder.getChildFile ("vocals/take (tuned hard).wav").getFullPathName());
    EXPECT_FLOAT_EQ (hard.parts[4].tune.speed, 0.0f);
    EXPECT_TRUE (hard.parts[4].remix.contains (", hard: it was off by ")) << hard.parts[4].remix;
    EXPECT_EQ (rig.folder.getChildFile ("vocals").getNumberOfChildFiles (juce::File::findFiles), 2);
    EXPECT_EQ (juce::File (rig.job.getStatus().trackInfos[4].file).getFileName(), "05 vocal (tuned hard) (added 5).wav");
}

TEST (SungVocalEdit, NewVocalsGetTheirAnalysisLayersDoNot)
{
    Rig rig;
    auto song = chordSong();
    song.key = 0;
    song.minor = false;
    rig.open (song);
    const auto take = writeSyllables (rig.files.file ("sung 1.wav"), 3);

    // The fourth argument marks this as a vocal: it gets the name "vocal (...)", a tune source and
    // an analysis. The fifth is the label put before the name in the source, and the last would
    // ask for an existing track to be replaced.
    rig.job.addSungVocal (take, "sung 1", "sung by the voice helper", true, "voice helper", false);
    auto now = rig.settle();
    ASSERT_EQ (now.parts.size(), 3u);
    const auto& vocal = now.parts[2];
    EXPECT_EQ (nameOf (vocal), "vocal (sung 1)");
    EXPECT_EQ (vocal.kind, PartKind::lead);
    EXPECT_EQ (vocal.samplePath, take.getFullPathName());
    EXPECT_EQ (vocal.tune.source, take.getFullPathName());
    // The relative minor lies nine semitones above the major key, so 0 becomes 9 with the minor
    // scale, and tuning snaps to the same seven notes.
    EXPECT_EQ (vocal.tune.key, 9); // C major's notes are A minor's
    EXPECT_EQ (vocal.tune.scale, 1);
    EXPECT_FLOAT_EQ (vocal.tune.speed, 0.35f);
    EXPECT_EQ (vocal.source, "voice helper: sung 1");
    EXPECT_EQ (vocal.remix, "sung by the voice helper");
    EXPECT_EQ (rig.job.getStatus().message, "vocal (sung 1) is a new track: its Vocal chain and Auto-tune are on the Vocals tab");
    // The new vocal is at index 2, and its analysis was queued for that track by the job itself.
    EXPECT_EQ (rig.analysedTracks(), std::vector<int> ({ 2 }));

    rig.job.addSungVocal (take, "pad", "an AI layer", false, "layer", false);
    now = rig.settle();
    ASSERT_EQ (now.parts.size(), 4u);
    EXPECT_EQ (nameOf (now.parts[3]), "layer (pad)");
    EXPECT_TRUE (now.parts[3].tune.source.isEmpty());
    EXPECT_EQ (rig.job.getStatus().message, "layer (pad) is a new track");
    // The list still holds the first vocal alone, so the layer queued no analysis.
    EXPECT_EQ (rig.analysedTracks(), std::vector<int> ({ 2 }));

    // A missing file or a folder adds nothing and says nothing.
    const auto before = rig.job.getStatus();
    rig.job.addSungVocal (rig.files.file ("gone.wav"), "x", "", true, "your vocal", false);
    rig.job.addSungVocal (rig.files.dir, "x", "", true, "your vocal", false);
    EXPECT_EQ (rig.settle().parts.size(), 4u);
    EXPECT_EQ (rig.job.getStatus().message, before.message);
    EXPECT_EQ (rig.job.getStatus().songVersion, before.songVersion);
}

TEST (SungVocalEdit, ATakeReplacesTheLaterTrackOfItsNameInPlace)
{
    Rig rig;
    auto song = chordSong (14);
    Part lead;
    lead.name = "vocal (lead)";
    lead.kind = PartKind::lead;
    lead.gainDb = -4.0f;
    lead.locked = true;
    lead.remix = "first";
    // After both inserts the two tracks of the same name sit at 1 and 3, with remix texts that
    // tell them apart. The 14 keys parts fill the song to 16.
    song.parts.insert (song.parts.begin() + 1, lead);
    lead.remix = "second";
    song.parts.insert (song.parts.begin() + 3, lead);
    ASSERT_EQ (song.parts.size(), 16u);
    rig.open (song);
    const auto take = writeSyllables (rig.files.file ("take 2.wav"), 3);

    // At 16 tracks a take still replaces its track.
    rig.job.addSungVocal (take, "lead", "take two", true, "your vocal", true);
    const auto now = rig.settle();
    ASSERT_EQ (now.parts.size(), 16u);
    // The earlier track of the same name is untouched: the take goes to the last match.
    EXPECT_EQ (now.parts[1], song.parts[1]);
    const auto& replaced = now.parts[3];
    EXPECT_EQ (replaced.remix, "take two");
    EXPECT_EQ (replaced.samplePath, take.getFullPathName());
    // The replaced track keeps its gain and its lock, and the lock doesn't keep the take out. The
    // remix text and the sample are what change.
    EXPECT_FLOAT_EQ (replaced.gainDb, -4.0f);
    EXPECT_TRUE (replaced.locked);
    const auto status = rig.job.getStatus();
    EXPECT_EQ (status.message, "vocal (lead) has its new take");
    // Sixteen stems from opening make this number 17, while the place in the name is still the
    // fourth track.
    EXPECT_EQ (juce::File (status.trackInfos[3].file).getFileName(), "04 vocal (lead) (added 17).wav");
    EXPECT_EQ (status.trackInfos.size(), 16u);
    EXPECT_TRUE (rig.analysedTracks().empty());

    // Without a track of that name a take is a new track: none fits in a full song.
    rig.job.addSungVocal (take, "other", "", true, "your vocal", true);
    EXPECT_EQ (rig.settle().parts.size(), 16u);
    EXPECT_EQ (rig.job.getStatus().songVersion, status.songVersion);
}

TEST (SungVocalEdit, ATakeWithoutItsTrackIsANewVocalAndOutsideNamesStayInTheStemsFolder)
{
    Rig rig;
    rig.open (chordSong());
    const auto take = writeSyllables (rig.files.file ("take.wav"), 3);
    // The last argument asks for a replacement, but no track has this name, so the vocal is added
    // and analysed like a new one.
    rig.job.addSungVocal (take, "../../escape/..", "", true, "voice helper", true);
    const auto now = rig.settle();
    ASSERT_EQ (now.parts.size(), 3u);
    EXPECT_EQ (nameOf (now.parts[2]), "vocal (../../escape/..)");
    EXPECT_EQ (rig.analysedTracks(), std::vector<int> ({ 2 }));
    // The name is kept as typed in the part, while the stem's file name must not let its slashes
    // and dots lead out of the stems folder.
    const juce::File stem (rig.job.getStatus().trackInfos[2].file);
    EXPECT_EQ (stem.getParentDirectory(), rig.folder.getChildFile ("stems"));
    EXPECT_TRUE (stem.existsAsFile());
}

TEST (VocalsToChop, TakesVocalNamesAndFoldersButNoInstrumentsAndRanksThePacksInUse)
{
    struct Case
    {
        const char* path;
        SampleKind kind;
        LoopKind loopKind;
        bool taken;
    };
    const Case cases[] = {
        { "/lib/A/vocal chop 1.wav", SampleKind::loop, LoopKind::none, true },
        { "/lib/A/Vox_Adlib-02.wav", SampleKind::loop, LoopKind::none, true },
        { "/lib/A/vocalise.wav", SampleKind::unclassified, LoopKind::none, true }, // begins with "vocal"
        { "/lib/A/Lead Vocal Synth.wav", SampleKind::loop, LoopKind::vocal, false },
        { "/lib/A/vocal 808.wav", SampleKind::loop, LoopKind::none, false },
        { "/lib/Choir Pack/Takes/take 3.wav", SampleKind::loop, LoopKind::none, true }, // the grandparent says so
        { "/lib/Vox Synths/take 4.wav", SampleKind::loop, LoopKind::none, false },      // a folder of synths
        { "/lib/Vox Synths/take 5.wav", SampleKind::loop, LoopKind::vocal, true },      // unless heard as a vocal
        { "/lib/B/hello.wav", SampleKind::loop, LoopKind::vocal, true },
        { "/lib/B/piano.wav", SampleKind::loop, LoopKind::vocal, false },
        { "/lib/B/.wav", SampleKind::loop, LoopKind::vocal, false }, // no name words at all
        { "/lib/B/vocal riser.wav", SampleKind::riser, LoopKind::none, false },
        { "/lib/B/vocal hit.wav", SampleKind::impact, LoopKind::none, false },
        { "/lib/B/vocal beat.wav", SampleKind::loop, LoopKind::drums, false },
        { "/lib/B/vocalist.wav", SampleKind::loop, LoopKind::none, true },
        { "/lib/B/singing.wav", SampleKind::loop, LoopKind::none, false }, // only whole words count
    };
    Library usable;
    juce::StringArray wanted;
    for (auto& c : cases)
    {
        // The pack is the folder right after /lib/, so "/lib/Choir Pack/Takes/take 3.wav" belongs
        // to "Choir Pack".
        usable.entries.push_back (
            entry (c.path, juce::String (c.path).fromFirstOccurrenceOf ("/lib/", false, false).upToFirstOccurrenceOf ("/", false, false),
                   c.kind, c.loopKind));
        if (c.taken)
            wanted.add (c.path);
    }

    Song song;
    auto found = vocalsToChop (usable, usable, song, 11);
    auto sorted = found;
    // The order of the result depends on the seed, so sorted copies are compared here and the
    // order itself is checked separately below.
    sorted.sort (false);
    wanted.sort (false);
    EXPECT_EQ (sorted, wanted);
    EXPECT_EQ (vocalsToChop (usable, usable, song, 11), found); // the same seed, the same order

    // A pack a part's sample comes from goes first; the whole library names the pack.
    Part part;
    // This kick is in the whole library but not in the usable one. The pack of a sample in use can
    // thus be found even when that sample isn't on offer.
    part.samplePath = "/lib/B/kick.wav";
    song.parts = { part };
    Library whole = usable;
    whole.entries.push_back (entry ("/lib/B/kick.wav", "B"));
    found = vocalsToChop (whole, usable, song, 11);
    ASSERT_EQ (found.size(), wanted.size());
    // Pack B has two vocals that qualify, hello and vocalist, so they must fill the first two
    // places. The rest is then checked to hold none from B.
    EXPECT_TRUE (found[0].startsWith ("/lib/B/") && found[1].startsWith ("/lib/B/")) << found.joinIntoString (", ");
    found.removeRange (0, 2);
    for (auto& path : found)
        EXPECT_FALSE (path.startsWith ("/lib/B/")) << path;

    // At most 12.
    Library many;
    for (int i = 0; i < 30; ++i)
        many.entries.push_back (entry ("/lib/V/vocal " + juce::String (i) + ".wav", "V"));
    // Thirty names qualify and twelve come back. The cases above yield seven, so the limit doesn't
    // touch them.
    EXPECT_EQ (vocalsToChop (many, many, {}, 3).size(), 12);
    // Another seed must change which vocals are picked or their order.
    EXPECT_NE (vocalsToChop (many, many, {}, 3), vocalsToChop (many, many, {}, 4));
}
