/*
 * Runs the slice edit end to end on temporary folders: a synthesised drum loop is written as a
 * stem, opened in a SongJob as a library loop part, and sliced by an edit queued to the job's
 * thread. LoopSong holds the folders, the work object and the job, and its run() blocks until the
 * queue is empty, so the checks after it read finished results. The last test calls the naming and
 * summary functions directly, with no job.
 */
#include "song/edits/SliceEdit.h"
#include "song/job/SessionFile.h"
#include "song/work/SongJobWork.h"
#include "support/AudioFixtures.h"
#include "support/PitchFixtures.h"

#include "JobWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using sv::song::SongJob;
using sv::song::SongJobWork;
using EditOp = SongJob::EditOp;

namespace
{
constexpr double rate = 48000.0;

bool quietRender (const sv::song::Song&, const sv::song::Part&, const sv::song::RenderSettings& settings, juce::AudioBuffer<float>& out,
                  const std::function<bool()>& cancelled)
{
    if (cancelled())
        return false;
    out.setSize (2, (int) (settings.sampleRate * 0.05));
    out.clear();
    return true;
}

std::vector<float> decaying (std::vector<float> s, double perSecond)
{
    // Exponential fall by time: at perSecond 12 a sound is down to about 37% after 1/12 s, which
    // is 4000 samples at 48 kHz.
    for (size_t i = 0; i < s.size(); ++i)
        s[i] *= (float) std::exp (-perSecond * (double) i / rate);
    return s;
}

/** Two bars at 120 bpm: a kick on every beat (the third the loudest), a closed hat on each
    off-beat; or nothing but two soft kicks. */
juce::AudioBuffer<float> drumLoop (bool clear)
{
    auto x = fixtures::silence (4.0, rate);
    const auto kick = decaying (fixtures::steady (31.0, 0.3, rate, 1, 0.9f), 12.0);
    auto hat = fixtures::noise (0.05, rate, 0.3f, 11);
    // Subtracting the previous sample removes the low end. The loop runs backwards so that hat[i -
    // 1] is still the original noise; forwards, each step would feed on the one before.
    for (size_t i = hat.size() - 1; i > 0; --i)
        hat[i] -= hat[i - 1];
    hat = decaying (hat, 80.0);
    auto place = [&] (const std::vector<float>& sound, double beat, float gain)
    {
        // A beat lasts 0.5 s at 120 bpm, so beat 2 starts at sample 48000.
        const auto from = (size_t) std::lround (beat * 0.5 * rate);
        for (size_t i = 0; i < sound.size() && from + i < x.size(); ++i)
            x[from + i] += sound[i] * gain;
    };
    // The clear loop has eight kicks on beats 0 to 7. The other has two, on beats 0 and 4, and no
    // hats.
    for (int beat = 0; beat < (clear ? 8 : 2); ++beat)
    {
        place (kick, beat * (clear ? 1.0 : 4.0), beat == 2 ? 1.0f : 0.6f);
        if (clear)
            place (hat, beat + 0.5, 0.8f);
    }
    return fixtures::buffer (x, 2);
}

struct LoopSong
{
    sv::test::TempFolder temp, app;
    juce::File folder = temp.file ("Beat");
    // The job takes its hooks from work, so work is declared first and destroyed last.
    SongJobWork work{ { app.dir, quietRender, {} } };
    SongJob job{ work.hooks() };

    explicit LoopSong (bool clear)
    {
        sv::song::Song song;
        song.title = "Beat";
        song.bpm = 120.0;
        song.sections = { { "verse", 0, 4, 0.6f } };
        song.parts.resize (2);
        song.parts[0].name = "keys";
        song.parts[1].name = "beat";
        song.parts[1].kind = sv::song::PartKind::libraryLoop;
        // The loop fields are filled here so that the test can see slicing empty them.
        song.parts[1].samplePath = "/lib/Funk Break 120bpm.wav";
        song.parts[1].candidates = { song.parts[1].samplePath };
        song.parts[1].barSrc = { 0, 1, 0, 1 };
        std::vector<SongJob::TrackInfo> infos;
        for (int i = 0; i < 2; ++i)
        {
            const auto stem = folder.getChildFile ("stems").getChildFile (
                sv::song::job::stemFileName (i, juce::String (song.parts[(size_t) i].name), "added", i + 1));
            stem.getParentDirectory().createDirectory();
            // EXPECT rather than ASSERT, because ASSERT returns from the function and a
            // constructor can't do that.
            EXPECT_TRUE (sv::test::writeTestWav (stem, i == 1 ? drumLoop (clear) : juce::AudioBuffer<float> (2, 100), rate));
            infos.push_back (work.info (job, song.parts[(size_t) i], stem, song));
        }
        sv::song::job::Session session;
        session.render.sampleRate = rate;
        // Two stems are numbered 1 and 2 above, so the counter starts from 2.
        session.editCounter = 2;
        work.setSession (job, session);
        job.openSong (song, infos, folder);
    }

    void run (int track)
    {
        job.editTrack (track, EditOp::slice);
        // A failed ASSERT leaves run() but not the test that called it.
        ASSERT_TRUE (svtest::waitUntil ([&] { return !job.getStatus().editsPending; }, 20000));
        std::this_thread::sleep_for (std::chrono::milliseconds (30));
    }

    juce::Array<juce::File> slices() const { return folder.getChildFile ("slices").findChildFiles (juce::File::findFiles, false, "*.wav"); }
};
} // namespace

TEST (SliceEdit, ALoopBecomesADrumTrackOfItsOwnSlices)
{
    LoopSong song (true);
    const int version = song.job.getStatus().songVersion;
    song.run (1);

    const auto part = song.job.openSongCopy().parts[1];
    ASSERT_EQ (part.kind, sv::song::PartKind::drums);
    ASSERT_EQ (part.kit.size(), 2u); // kicks and closed hats only
    for (int sound : { 36, 42 })
    {
        ASSERT_EQ (part.kit.count (sound), 1u) << sound;
        const juce::File slice (part.kit.at (sound));
        EXPECT_TRUE (slice.existsAsFile());
        EXPECT_EQ (slice.getParentDirectory().getFileName(), "slices");
        EXPECT_TRUE (slice.getFileName().startsWith ("2 beat " + juce::String (sound) + " (")) << slice.getFileName();
    }
    // Eight kicks and eight off-beat hats. In time order they alternate, so index 4 is the third
    // kick.
    EXPECT_EQ (part.notes.size(), 16u);
    EXPECT_NEAR (part.notes[4].start, 2.0, 1e-9); // the hit at 1.0 s at 120 bpm: on beat 2
    EXPECT_EQ (part.notes[4].pitch, 36);
    EXPECT_EQ (part.source, "sliced: Funk Break 120bpm");
    EXPECT_EQ (part.remix, "sliced into 16 hits: 8 kicks, 0 snares, 8 hats, 0 other. edit them on the grid");
    EXPECT_TRUE (part.samplePath.isEmpty());
    EXPECT_TRUE (part.candidates.isEmpty());
    EXPECT_TRUE (part.barSrc.empty());

    const auto status = song.job.getStatus();
    EXPECT_EQ (status.songVersion, version + 1);
    EXPECT_EQ (status.message, "beat: " + part.remix);
    EXPECT_TRUE (status.trackInfos[1].file.contains ("/stems/02 beat (sliced ")) << status.trackInfos[1].file;
    EXPECT_EQ (status.undoLabel, "slice beat");

    // Undone and sliced again: new slices beside the old ones.
    const auto first = song.slices().size();
    // The undo is queued just ahead of the slice, and run() waits for both. Undo leaves the slice
    // files on disk, so the second pass has to pick new names.
    song.job.editTrack (0, EditOp::undo);
    song.run (1);
    EXPECT_EQ (song.slices().size(), 2 * first);

    // Now a drum track: slicing it does nothing.
    const int after = song.job.getStatus().songVersion;
    song.run (1);
    EXPECT_EQ (song.job.getStatus().songVersion, after);
}

TEST (SliceEdit, OnlyLoopsWithClearHitsAreSliced)
{
    LoopSong song (false);
    const auto before = song.job.openSongCopy();
    song.run (0); // not a loop
    // Checked before track 1 is sliced, so the same text further down can only come from that
    // second edit.
    EXPECT_NE (song.job.getStatus().message, "couldn't find clear hits in this loop");
    song.run (1);
    EXPECT_EQ (song.job.getStatus().message, "couldn't find clear hits in this loop");
    // There are two tracks, so 5 is out of range and must change nothing.
    song.run (5);
    EXPECT_EQ (song.job.openSongCopy(), before);
    EXPECT_TRUE (song.slices().isEmpty());
}

TEST (SliceEdit, NamesAndRemix)
{
    // Track index 2 is shown as 3, and the colon, which file names can't hold everywhere, becomes
    // an underscore.
    EXPECT_EQ (sv::song::sliceFileName (2, "Funk: Beat", 36, 7), "3 Funk_ Beat 36 (7).wav");
    // 36 comes twice and counts as two kicks, 38 is the snare, 42 and 46 both count as hats, and
    // 70 falls under other.
    EXPECT_EQ (sv::song::slicedRemix ({ 36, 38, 42, 46, 70, 36 }),
               "sliced into 6 hits: 2 kicks, 1 snares, 2 hats, 1 other. edit them on the grid");
}
