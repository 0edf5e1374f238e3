#include "song/edits/EditTable.h"
#include "song/job/SessionFile.h"
#include "song/render/MixRebuild.h"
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
// The default limit of 20 seconds only bounds a run that hangs; a condition that comes true
// earlier ends the wait.
template <typename Pred> bool waitFor (Pred pred, int timeoutMs = 20000)
{
    return svtest::waitUntil (pred, timeoutMs);
}

using Temp = svtest::written::TempFolder;

constexpr double rate = 48000.0;

/** A stand-in for the part renderer: a quiet tone 50 ms long per semitone of shift above 0 plus one,
    so a stem's length tells which version of the part it holds. */
std::atomic<int> renders{ 0 };

// The length follows the pitch: at 48000 Hz a shift of 0 gives 2400 samples, 1 gives 4800 and 2
// gives 7200. Negative shifts count as 0, so those stems can't be told apart by length. The call
// is counted before the cancel check, so a cancelled render counts as well.
bool standInRender (const sv::song::Song&, const sv::song::Part& part, const sv::song::RenderSettings& settings,
                    juce::AudioBuffer<float>& out, const std::function<bool()>& cancelled)
{
    ++renders;
    if (cancelled())
        return false;
    out.setSize (2, (int) (settings.sampleRate * 0.05 * (1 + std::max (0, part.pitchSemis))));
    for (int i = 0; i < out.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            out.setSample (c, i, 0.2f * (float) std::sin (i * 0.05));
    return true;
}

sv::song::Part makePart (const char* name, sv::song::PartKind kind)
{
    sv::song::Part p;
    p.name = name;
    p.kind = kind;
    p.notes = { { 0.0, 1.0, 60, 0.8f } };
    return p;
}

// Eight bars in two sections of four, starting at bars 0 and 4. The loop tests depend on this
// layout when they work out where a loop is laid.
sv::song::Song makeSong (std::vector<sv::song::Part> parts)
{
    sv::song::Song s;
    s.title = "Rain";
    s.bpm = 120.0;
    s.key = 0;
    s.sections = { { "verse", 0, 4, 0.6f }, { "chorus", 4, 4, 0.9f } };
    s.parts = std::move (parts);
    return s;
}

/** A song as a write leaves it: a stem per part on disk, published with its session state. */
struct OpenSong
{
    Temp temp, app;
    juce::File folder = temp.folder.getChildFile ("Rain");
    std::atomic<int> midiWrites{ 0 };
    SongJobWork work{ { app.folder, standInRender, [this] (const sv::song::Song&, const juce::File&) { ++midiWrites; } } };
    SongJob job{ work.hooks() };

    // Renders and stores one stem per part, then sets the session before the song is opened. The
    // stems carry the numbers 1 to n and the edit counter is set to n, so the next edited stem
    // gets an unused number. The seed of 7 turns up again in the seed the transitions helper
    // receives.
    explicit OpenSong (const sv::song::Song& song)
    {
        folder.createDirectory();
        std::vector<SongJob::TrackInfo> infos;
        sv::song::RenderSettings settings;
        for (size_t i = 0; i < song.parts.size(); ++i)
        {
            juce::AudioBuffer<float> audio;
            standInRender (song, song.parts[i], settings, audio, [] { return false; });
            auto stem = folder.getChildFile ("stems").getChildFile (
                sv::song::job::stemFileName ((int) i, juce::String::fromUTF8 (song.parts[i].name.c_str()), "added", (int) i + 1));
            EXPECT_TRUE (sv::song::writeStem (stem, audio, settings.sampleRate));
            infos.push_back (work.info (job, song.parts[i], stem, song));
        }
        sv::song::job::Session session;
        session.render.sampleRate = rate;
        session.seed = 7;
        session.editCounter = (int) song.parts.size();
        work.setSession (job, session);
        job.withLock ([&] (SongJob::EditArgs&, SongJob::Status& status) { status.rendered.midi = folder.getChildFile ("Rain.mid"); });
        job.openSong (song, infos, folder);
    }

    /** Queues the edits and waits until the job has applied them all. */
    void run (std::initializer_list<std::pair<int, EditOp>> edits)
    {
        for (auto& [track, op] : edits)
            job.editTrack (track, op);
        ASSERT_TRUE (waitFor ([&] { return !job.getStatus().editsPending; }));
        std::this_thread::sleep_for (std::chrono::milliseconds (30)); // the snapshot is kept after the pass
    }

    // Returns a copy from the song as it is now, so a test must fetch the part again after each
    // edit. The track must exist; the index is not checked.
    sv::song::Part part (int track) const { return job.openSongCopy().parts[(size_t) track]; }
    int version() const { return job.getStatus().songVersion; }
    int stemCount() const { return folder.getChildFile ("stems").getNumberOfChildFiles (juce::File::findFiles); }
};

int samplesIn (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The reader takes over the released stream, and the true argument has it deleted as well if
    // no reader can be made. Keeping the stream in its own pointer would free it twice.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    return reader == nullptr ? -1 : (int) reader->lengthInSamples;
}
} // namespace

// The step is added first and the result held within -12 to 12. So 12 up stays 12, 12 down gives
// 11, and a stored value outside the range, such as 40, comes back to 12 on the next step.
TEST (TrackEdits, PitchStaysWithinAnOctaveAndStillRendersAtTheLimits)
{
    struct Case
    {
        int from;
        EditOp op;
        int expected;
    };
    const Case cases[] = { { 12, EditOp::pitchUp, 12 }, { -12, EditOp::pitchDown, -12 }, { 12, EditOp::pitchDown, 11 },
                           { 0, EditOp::pitchUp, 1 },   { 40, EditOp::pitchUp, 12 },     { -40, EditOp::pitchDown, -12 } };
    for (auto& c : cases)
    {
        auto keys = makePart ("keys", sv::song::PartKind::lead);
        keys.pitchSemis = c.from;
        OpenSong open (makeSong ({ keys }));
        const int version = open.version();
        const int stems = open.stemCount();
        open.run ({ { 0, c.op } });
        EXPECT_EQ (open.part (0).pitchSemis, c.expected) << c.from;
        EXPECT_EQ (open.job.getStatus().trackInfos[0].pitchSemis, c.expected) << c.from;
        // A step at the limit changes nothing, yet the part is rendered into a new version.
        EXPECT_EQ (open.version(), version + 1) << c.from;
        EXPECT_EQ (open.stemCount(), stems + 1) << c.from;
    }
}

TEST (TrackEdits, ReverseRegionGrainsAndNotesChangeTheirFields)
{
    auto loop = makePart ("keys loop", sv::song::PartKind::libraryLoop);
    loop.loopBars = 4;
    loop.candidates = { "/a.wav", "/b.wav" };
    OpenSong open (makeSong ({ loop, makePart ("keys", sv::song::PartKind::lead) }));

    open.run ({ { 0, EditOp::reverse } });
    EXPECT_TRUE (open.part (0).reversed);
    open.run ({ { 0, EditOp::reverse } });
    // A second reverse switches the flag back off; the edit toggles rather than sets.
    EXPECT_FALSE (open.part (0).reversed);

    // A region as long as the loop means the whole loop.
    open.job.setRegion (0, 2, 2);
    open.run ({});
    EXPECT_EQ (open.part (0).regionStart, 2);
    EXPECT_EQ (open.part (0).regionBars, 2);
    // The loop is 4 bars long, so a length of 4 is stored as 0, the value for the whole loop. The
    // start of 1 is kept all the same, while the 2-bar region above was stored as given.
    open.job.setRegion (0, 1, 4);
    open.run ({});
    EXPECT_EQ (open.part (0).regionStart, 1);
    EXPECT_EQ (open.part (0).regionBars, 0);

    const SongJob::GrainSettings grains{ 0.7f, 45.0f, 0.3f, 0.25f, 4 };
    open.job.editWith (0, EditOp::grains, [&] (SongJob::EditArgs& a) { a.grains[0] = grains; });
    open.run ({});
    const auto p = open.part (0);
    // The braces follow the order of the GrainSettings fields: amount, size, chaos, position,
    // rate. Changing that order in the struct breaks this line without a compile error where the
    // types still fit.
    EXPECT_EQ ((SongJob::GrainSettings{ p.grainAmount, p.grainSizeMs, p.grainChaos, p.grainPosition, p.grainRate }), grains);

    // Notes arrive in any order and are kept by start; only the notes edit writes the MIDI file.
    const int midiBefore = open.midiWrites;
    // The starts 3.0, 0.5 and 2.0 are sorted to 0.5, 2.0 and 3.0, so the pitches must come out as
    // 60, 67 and 64.
    open.job.setNotes (1, { { 3.0, 1.0, 64, 0.5f }, { 0.5, 0.5, 60, 0.9f }, { 2.0, 1.0, 67, 0.7f } });
    open.run ({});
    auto keys = open.part (1);
    ASSERT_EQ (keys.notes.size(), 3u);
    EXPECT_EQ (keys.notes[0].pitch, 60);
    EXPECT_EQ (keys.notes[1].pitch, 67);
    EXPECT_EQ (keys.notes[2].pitch, 64);
    EXPECT_EQ (keys.remix, "your own pattern");
    EXPECT_EQ (open.midiWrites, midiBefore + 1);

    // Without a stored list the part's notes are emptied.
    open.run ({ { 0, EditOp::notes } });
    EXPECT_TRUE (open.part (0).notes.empty());
    EXPECT_EQ (open.part (0).remix, "your own pattern");
}

// Swap picks its next choice by the kind of part. Here sound 16 wraps to 0 and kit style 5 wraps
// to 0, and a second swap moves both on to 1, which the source texts show.
TEST (TrackEdits, SwapCyclesBuiltInSoundsAndKitStyles)
{
    auto cello = makePart ("pad", sv::song::PartKind::pad);
    cello.sound = 16;
    cello.flipSeed = 12345;
    auto drums = makePart ("drums", sv::song::PartKind::drums);
    drums.variant = 5;
    drums.candidates = { "Kit A", "Kit B" }; // no one-shot kit: the coded style cycles
    auto bass = makePart ("bass", sv::song::PartKind::bass);
    bass.candidates = { "/x.wav", "/y.wav" };
    OpenSong open (makeSong ({ cello, drums, bass }));
    const int version = open.version();

    open.run ({ { 0, EditOp::swap }, { 1, EditOp::swap }, { 2, EditOp::swap } });
    EXPECT_EQ (open.part (0).sound, 0);
    EXPECT_EQ (open.part (0).source, "brakkensol: Glass");
    // The step runs in unsigned arithmetic, where overflow wraps round instead of being undefined.
    // From 12345 the sum wraps to 87628868, and the final "or 1" makes it odd: 87628869.
    EXPECT_EQ (open.part (0).flipSeed, (int) ((12345u * 1664525u + 1013904223u) | 1u));
    EXPECT_EQ (open.part (1).variant, 0);
    EXPECT_EQ (open.part (1).source, "brakkensol: dusty kit");
    // A bass that is not an 808 stays as it was, but still gets a new version.
    EXPECT_EQ (open.part (2), bass);
    EXPECT_EQ (open.version(), version + 3);
    EXPECT_EQ (open.job.getStatus().undoLabel, "swap bass");

    open.run ({ { 0, EditOp::swap }, { 1, EditOp::swap } });
    EXPECT_EQ (open.part (0).source, "brakkensol: Choir");
    EXPECT_EQ (open.part (1).source, "brakkensol: boom bap kit");
}

TEST (TrackEdits, HookSwapsAlternateBetweenItsSoundsAndANewMelody)
{
    auto hook = makePart ("hook", sv::song::PartKind::lead);
    hook.variant = 1;
    hook.candidates = { "/lib/splice/Bell_C.wav", "/lib/splice/Pluck_G.wav" };
    hook.samplePath = hook.candidates[0];
    OpenSong open (makeSong ({ makePart ("keys", sv::song::PartKind::lead), hook }));

    // An odd take moves to the next sound and keeps the melody.
    open.run ({ { 1, EditOp::swap } });
    auto p = open.part (1);
    EXPECT_EQ (p.variant, 2);
    EXPECT_EQ (p.candidate, 1);
    EXPECT_EQ (p.samplePath, "/lib/splice/Pluck_G.wav");
    EXPECT_TRUE (p.source.endsWith ("Pluck_G")) << p.source;
    EXPECT_EQ (p.notes, hook.notes);

    // An even take writes a new melody over the chords.
    open.run ({ { 1, EditOp::swap } });
    p = open.part (1);
    EXPECT_EQ (p.variant, 3);
    EXPECT_EQ (p.candidate, 1);
    EXPECT_NE (p.notes, hook.notes);
    // The take number in the text is the new variant, 3, not the one the swap started from.
    EXPECT_TRUE (p.remix.startsWith ("an original hook over your chords (take 3), in the ")) << p.remix;
    EXPECT_TRUE (p.remix.endsWith (". swap: another hook")) << p.remix;
}

TEST (TrackEdits, ALoopWithoutAlternativesSaysSoAndWritesNothing)
{
    auto keys = makePart ("keys", sv::song::PartKind::libraryLoop);
    keys.candidates = { "/only.wav" };
    keys.samplePath = "/only.wav";
    OpenSong open (makeSong ({ makePart ("pad", sv::song::PartKind::pad), keys }));
    // This edit leaves an undo step behind. If the refused swap stored one of its own, the label
    // would change, which could not be told from a song without any edits.
    open.run ({ { 0, EditOp::pitchUp } });
    const auto before = open.job.getStatus();
    const int stems = open.stemCount();
    // Read after the setup, since both opening the song and the pitch edit have already raised the
    // counter.
    const int rendersBefore = renders;

    open.run ({ { 1, EditOp::swap } });
    const auto after = open.job.getStatus();
    EXPECT_EQ (after.message, "no other keys loop in your library fits this song: add more samples, or try add instrument");
    EXPECT_EQ (after.songVersion, before.songVersion);
    EXPECT_EQ (after.undoLabel, before.undoLabel); // no snapshot kept
    EXPECT_EQ (open.stemCount(), stems);
    EXPECT_EQ (renders, rendersBefore);
    EXPECT_EQ (open.part (1), keys);
}

// Starting at candidate 0, the swap passes over the disliked candidate 1 and takes candidate 2
// with its own tuning of -2. A region chosen for the old loop means nothing in the new one, so it
// goes back to 0 and 0.
TEST (TrackEdits, ALoopSwapSkipsDislikedCandidatesAndLaysTheLoopAgain)
{
    Temp lib;
    // Loops of 2 bars at 120 bpm (4 s) in a song at 120 bpm.
    juce::StringArray paths;
    for (auto name : { "Keys_A.wav", "Keys_B.wav", "Keys_C.wav" })
    {
        juce::AudioBuffer<float> audio (2, 4 * 8000);
        audio.clear();
        auto file = lib.folder.getChildFile (name);
        ASSERT_TRUE (sv::song::writeStem (file, audio, 8000.0));
        paths.add (file.getFullPathName());
    }
    auto keys = makePart ("keys", sv::song::PartKind::libraryLoop);
    keys.candidates = paths;
    keys.samplePath = paths[0];
    keys.candidateTunes.addArray ({ 0, 3, -2 });
    keys.loopBars = 4;
    keys.loopStartBars = { 0, 4 };
    keys.regionStart = 1;
    keys.regionBars = 2;
    OpenSong open (makeSong ({ keys }));
    // The entries supply the tempo from which the length in bars follows: 4 seconds at 120 bpm are
    // 8 beats, or 2 bars of four. The part said 4 bars before the swap, so the new value must be
    // worked out.
    open.work.modifyLibrary (open.job,
                             [&] (sv::song::Library& l)
                             {
                                 for (auto& p : paths)
                                 {
                                     sv::song::LibraryEntry e;
                                     e.path = p;
                                     e.pack = "Keys Pack";
                                     e.bpm = 120.0;
                                     l.entries.push_back (e);
                                 }
                             });
    // The -1 marks the second file as turned down, which the swap must respect when it looks for
    // the next candidate.
    open.work.taste().rate ("k", { paths[1] }, -1, {}, {});

    open.run ({ { 0, EditOp::swap } });
    auto p = open.part (0);
    EXPECT_EQ (p.candidate, 2);
    EXPECT_EQ (p.samplePath, paths[2]);
    EXPECT_EQ (p.autoTune, -2);
    EXPECT_EQ (p.regionStart, 0);
    EXPECT_EQ (p.regionBars, 0);
    EXPECT_EQ (p.loopBars, 2);
    // The old loop filled each 4-bar section once, from bars 0 and 4. At 2 bars it takes two
    // rounds per section: 0 and 2, then 4 and 6.
    EXPECT_EQ (p.loopStartBars, (std::vector<int>{ 0, 2, 4, 6 }));
    EXPECT_TRUE (p.source.endsWith ("Keys_C")) << p.source;

    // Every other candidate turned down: the loop stays where it was (and is rendered again).
    open.work.taste().rate ("k2", { paths[0] }, -1, {}, {});
    const int version = open.version();
    open.run ({ { 0, EditOp::swap } });
    EXPECT_EQ (open.part (0).candidate, 2);
    EXPECT_EQ (open.version(), version + 1);
}

// A start counts only where a section begins, and the loop then repeats while a whole one fits.
// With 4 bars, section "a" (bars 0 to 8) gets 0 and 4, and "b" (8 to 14) gets only 8, because a
// loop at 12 would end at 16. With 2 bars, "b" gets 8, 10 and 12, and "c" (14 to 17) gets only 14.
TEST (TrackEdits, LaidLoopStartsFillEachSectionWithWholeLoops)
{
    const auto song = makeSong ({});
    auto withSections = song;
    withSections.sections = { { "a", 0, 8, 0.5f }, { "b", 8, 6, 0.5f }, { "c", 14, 3, 0.5f } };
    using sv::song::trackedit::relaidStarts;
    EXPECT_EQ (relaidStarts (withSections, { 0, 8 }, 4), (std::vector<int>{ 0, 4, 8 }));
    EXPECT_EQ (relaidStarts (withSections, { 8, 14 }, 2), (std::vector<int>{ 8, 10, 12, 14 }));
    EXPECT_TRUE (relaidStarts (withSections, { 3 }, 2).empty());  // a start inside a section lays nothing
    EXPECT_TRUE (relaidStarts (withSections, { 14 }, 4).empty()); // longer than the section
}

TEST (TrackEdits, WriteTheRestAgainSwapsTheUnlockedTracksAsOneUndoStep)
{
    auto locked = makePart ("pad", sv::song::PartKind::pad);
    locked.locked = true;
    auto single = makePart ("keys", sv::song::PartKind::libraryLoop);
    single.candidates = { "/only.wav" };
    const auto song =
        makeSong ({ makePart ("lead", sv::song::PartKind::lead), locked, single, makePart ("bells", sv::song::PartKind::sparkle) });
    OpenSong open (song);
    const auto before = open.job.getStatus();

    // Track -1 stands for the song as a whole, as it does for undo in this file.
    open.run ({ { -1, EditOp::writeRestAgain } });
    auto after = open.job.getStatus();
    // Four tracks, two written: the pad is locked and the loop has no other candidate. Tracks that
    // were not swapped are left out of the count and make no version, hence the rise by 2.
    EXPECT_EQ (after.message, "2 tracks written again; your locked ones stayed");
    EXPECT_EQ (open.part (0).sound, 1);
    EXPECT_EQ (open.part (1), locked);
    EXPECT_EQ (open.part (3).sound, 1);
    EXPECT_EQ (after.songVersion, before.songVersion + 2);
    EXPECT_EQ (after.undoLabel, "write the rest again");

    // One undo takes the whole run back, and the full mix is rebuilt from the restored stems.
    open.run ({ { -1, EditOp::undo } });
    EXPECT_EQ (open.job.openSongCopy(), song);
    // The run made two versions but only one snapshot, so a single undo leaves nothing more to
    // take back.
    EXPECT_TRUE (open.job.getStatus().undoLabel.isEmpty());
    EXPECT_TRUE (open.folder.getChildFile ("Rain - full mix.wav").existsAsFile());

    // Everything locked: the sentence says so and nothing renders.
    auto only = makePart ("pad", sv::song::PartKind::pad);
    only.locked = true;
    OpenSong all (makeSong ({ only }));
    const int rendersBefore = renders;
    all.run ({ { -1, EditOp::writeRestAgain } });
    EXPECT_EQ (all.job.getStatus().message, "every track is locked: unlock one to write it again");
    EXPECT_EQ (renders, rendersBefore);
}

// Two pitch steps queued together are still two undo steps. The first undo returns to a shift of
// 1, so the keys stem has 4800 samples; the second returns to 0 and 2400. The pad stays at 2400,
// so the mix is as long as its longest stem.
TEST (TrackEdits, UndoRewritesTheFullMixFromTheRestoredTracks)
{
    OpenSong open (makeSong ({ makePart ("keys", sv::song::PartKind::lead), makePart ("pad", sv::song::PartKind::pad) }));
    const auto mix = open.folder.getChildFile ("Rain - full mix.wav");
    // Each pitch step lengthens the stand-in stem: the mix's length shows which stems it summed.
    open.run ({ { 0, EditOp::pitchUp }, { 0, EditOp::pitchUp } });
    EXPECT_FALSE (mix.exists()); // in-place edits don't rebuild the mix
    open.run ({ { -1, EditOp::undo } });
    EXPECT_EQ (open.part (0).pitchSemis, 1);
    EXPECT_EQ (samplesIn (mix), (int) (rate * 0.1));
    open.run ({ { -1, EditOp::undo } });
    EXPECT_EQ (samplesIn (mix), (int) (rate * 0.05));
}

// The file number must skip names already on disk, not just count up. If the counter stands at 2,
// the names with 3 and 4 are taken here and the new stem gets 5. The last check makes sure the
// files in the way were not overwritten.
TEST (TrackEdits, AStemNameAlreadyOnDiskTakesTheNextNumber)
{
    OpenSong open (makeSong ({ makePart ("keys", sv::song::PartKind::lead), makePart ("pad", sv::song::PartKind::pad) }));
    const int counter = open.work.session (open.job).editCounter;
    auto stems = open.folder.getChildFile ("stems");
    for (int n : { counter + 1, counter + 2 })
        ASSERT_TRUE (stems.getChildFile (sv::song::job::stemFileName (1, "pad", "edit", n)).replaceWithText ("someone else's"));

    open.run ({ { 1, EditOp::reverse } });
    const auto stem = juce::File (open.job.getStatus().trackInfos[1].file);
    EXPECT_EQ (stem.getFileName(), sv::song::job::stemFileName (1, "pad", "edit", counter + 3));
    EXPECT_EQ (stems.getChildFile (sv::song::job::stemFileName (1, "pad", "edit", counter + 1)).loadFileAsString(), "someone else's");
}

// Four kinds of swap run in one batch with helpers put in place of the installed ones. Each helper
// leaves a trace, such as a label, a recorded path or a seed, from which the test sees that it was
// called and with what.
TEST (TrackEdits, SwapHandsKitsLoopsChopsAndTransitionsToItsHelpers)
{
    auto drums = makePart ("drums", sv::song::PartKind::drums);
    drums.candidates = { "Kit A", "Kit B" };
    Temp lib;
    auto loop = makePart ("keys", sv::song::PartKind::libraryLoop);
    for (auto name : { "one.wav", "two.wav" })
    {
        juce::AudioBuffer<float> audio (2, 4 * 8000); // 2 bars at 120 bpm
        audio.clear();
        ASSERT_TRUE (sv::song::writeStem (lib.folder.getChildFile (name), audio, 8000.0));
        loop.candidates.add (lib.folder.getChildFile (name).getFullPathName());
    }
    loop.loopBars = 4;
    // Having these per-bar positions is what sends the swap to the recut helper; the loop in the
    // test with disliked candidates has none and is laid again by section.
    loop.barSrc = { 0, 1, 2, 3, 0, 1, 2, 3 };
    auto chops = makePart ("vocal chops", sv::song::PartKind::lead);
    chops.variant = 1;
    chops.candidates = { "/v/flat.wav", "/v/few.wav", "/v/sung.wav" };
    auto fills = makePart ("transitions", sv::song::PartKind::transitions);
    fills.candidate = 2;
    auto song = makeSong ({ drums, loop, chops, fills });
    song.drumSamples = { { 36, "/old/kick.wav" } };
    OpenSong open (song);

    // Both kits need entries here, or the drums would have no one-shot kit and the swap would step
    // through the coded styles instead.
    open.work.modifyLibrary (
        open.job,
        [] (sv::song::Library& l)
        {
            for (auto pack : { "Kit A", "Kit B" })
                for (auto kind : { sv::song::SampleKind::kick, sv::song::SampleKind::snare, sv::song::SampleKind::hat })
                {
                    sv::song::LibraryEntry e;
                    e.pack = pack;
                    e.kind = kind;
                    e.path = "/kits/" + e.pack + "/" + sv::song::sampleKindName (kind) + ".wav";
                    l.entries.push_back (e);
                }
        });

    // The helpers write into these locals by reference. They are read only after run has waited
    // for the job to finish its edits.
    std::vector<juce::String> recutAt;
    juce::uint32 transitionSeed = 0;
    sv::song::TrackEditHelpers helpers;
    helpers.kitLabel = [] (const sv::song::LibraryPicks&) { return juce::String ("mine: "); };
    helpers.cutKitLoops = [] (sv::song::Song&) { return true; };
    helpers.recut = [&] (sv::song::Part& p, const sv::song::Song&) { recutAt.push_back (p.samplePath); };
    // A slice pitch of 0 counts as unpitched, so the default list has a single pitched slice and
    // is not enough for a melody. Only the path with "sung" gives three.
    helpers.findChopsIn = [] (const juce::String& path)
    {
        // Only the third file has three pitched slices.
        std::vector<sv::song::ChopSlice> slices{ { 0.0, 0.2, 0.0 }, { 0.2, 0.2, 62.0 }, { 0.4, 0.2, 0.0 } };
        if (path.contains ("sung"))
            slices = { { 0.0, 0.2, 60.0 }, { 0.2, 0.2, 62.0 }, { 0.4, 0.2, 64.0 } };
        return slices;
    };
    helpers.makeTransitions = [&] (const sv::song::Song&, juce::uint32 seed, const juce::StringArray&, const juce::StringArray&)
    {
        transitionSeed = seed;
        // A fresh part with no candidate set. The number expected at the end must therefore be put
        // on by the swap itself, not by the helper.
        return makePart ("transitions", sv::song::PartKind::transitions);
    };
    // Must come before the edits are queued, since the swaps below look up their helpers through
    // this dispatcher.
    sv::song::installEdits (open.work.dispatcher(), helpers);

    open.run ({ { 0, EditOp::swap }, { 1, EditOp::swap }, { 2, EditOp::swap }, { 3, EditOp::swap } });

    const auto after = open.job.openSongCopy();
    EXPECT_EQ (after.parts[0].candidate, 1);
    EXPECT_EQ (after.parts[0].source, "mine: Kit B kit");
    EXPECT_EQ (after.parts[0].remix, "drum loops cut into their hits: each row plays its own sound, in the loop's own pattern");
    ASSERT_EQ (after.drumSamples.count (36), 1u);
    EXPECT_EQ (after.drumSamples.at (36), "/kits/Kit B/kick.wav");

    // A loop with per-bar positions is renumbered by the helper, not laid again.
    EXPECT_EQ (after.parts[1].samplePath, loop.candidates[1]);
    // The length is still updated from 4 bars to 2, but the start bars are left as they were. The
    // helper is called once and already sees the new sample path on the part.
    EXPECT_EQ (after.parts[1].loopBars, 2);
    EXPECT_EQ (after.parts[1].loopStartBars, loop.loopStartBars);
    EXPECT_EQ (recutAt, (std::vector<juce::String>{ loop.candidates[1] }));

    // An even take looks past the candidates without three pitched slices.
    EXPECT_EQ (after.parts[2].variant, 2);
    // The search starts after candidate 0, finds too few pitched slices in candidate 1 and stops
    // at candidate 2.
    EXPECT_EQ (after.parts[2].candidate, 2);
    EXPECT_EQ (after.parts[2].samplePath, "/v/sung.wav");
    EXPECT_EQ (after.parts[2].chops.size(), 3u);
    EXPECT_FALSE (after.parts[2].notes.empty());
    for (auto& n : after.parts[2].notes)
        EXPECT_TRUE (n.slice >= 0 && n.slice < 3);

    // The result is 3007: the session seed of 7 from OpenSong, plus a thousand times 3, which
    // matches the candidate number checked next. A further swap would therefore ask for a
    // different seed.
    EXPECT_EQ (transitionSeed, 3u * 1000u + 7u);
    EXPECT_EQ (after.parts[3].candidate, 3);
}
