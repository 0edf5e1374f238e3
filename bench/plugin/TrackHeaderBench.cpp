// The dock's header and ruler: a paint of a 1600 x 1000 dock on an eight-bar loop whose envelope is
// cached (target under 8 ms, no file read), and the envelope of a 600 s stem as its worker reads it.

#include "plugin/HeadlessHost.h"
#include "ui/SkyvendaleEditor.h"
#include "ui/pages/track/TrackEditor.h"
#include "ui/pages/track/TrackHeaderRules.h"
#include "ui/pages/track/TrackWave.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// Names a fresh path on each call and creates nothing on disk. Callers keep the result and create
// and delete the folder themselves.
juce::File benchFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-bench-" + juce::Uuid().toString());
}

/** A stereo 48 kHz 16-bit sine of seconds. */
bool writeSine (const juce::File& file, double seconds)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), 48000.0, 2, 16, {}, 0));
    if (writer == nullptr)
        return false;
    juce::AudioBuffer<float> block (2, 48000);
    for (int i = 0; i < block.getNumSamples(); ++i)
        block.setSample (0, i, 0.5f * std::sin ((float) i * 0.05f));
    block.copyFrom (1, 0, block, 0, 0, block.getNumSamples());
    for (int s = 0; s < (int) seconds; ++s)
        if (!writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples()))
            return false;
    return true;
}

// A dock over one library loop whose envelope is placed in the cache by hand, so a paint finds it
// without a reader.
struct HeaderRig
{
    HeaderRig()
    {
        folder.createDirectory();
        auto& p = host.processor();
        sv::song::Song song;
        song.title = "bench";
        song.sections = { { "verse", 0, 8, 0.8f } };
        sv::song::Part part;
        part.name = "guitar loop";
        part.kind = sv::song::PartKind::libraryLoop;
        song.parts.push_back (part);
        sv::song::TrackInfo info;
        info.name = part.name;
        info.source = "library: Guitar_Loop_Cmin_120";
        info.remix = "plays as recorded, arranged into this song's sections";
        info.isLoop = true;
        info.loopBars = 8;
        // The region takes four of the loop's eight bars, so it differs from the whole loop.
        info.regionStart = 2;
        info.regionBars = 4;
        // No audio is written at this path; it serves as the key for the cached envelope below and
        // must match it exactly.
        info.samplePath = folder.getChildFile ("loop.wav").getFullPathName();
        p.song.openSong (song, { info }, folder);
        editor = std::make_unique<SkyvendaleEditor> (p);
        editor->polled = p.song.getStatus(); // the tick's copy the paint reads
        dock = std::make_unique<TrackEditor> (editor->pageContext, theme);
        dock->setSize (1600, 1000);
        std::vector<float> peaks ((size_t) sv::ui::trackdock::envelopeSize);
        for (size_t i = 0; i < peaks.size(); ++i)
            peaks[i] = 0.5f + 0.5f * std::sin ((float) i * 0.1f);
        dock->waveCache[info.samplePath] = std::move (peaks);
    }

    ~HeaderRig()
    {
        // Same order as construction in reverse: dock, editor, then the host they depend on, with
        // queued messages run in between.
        dock.reset();
        editor.reset();
        sv::plugin::HeadlessHost::pumpMessages (20);
        host.destroy();
        folder.deleteRecursively();
    }

    juce::File folder = benchFolder();
    sv::plugin::HeadlessHost host;
    std::unique_ptr<SkyvendaleEditor> editor;
    const sv::ui::Theme* theme = sv::ui::theme (0);
    std::unique_ptr<TrackEditor> dock;
};

void BM_TrackHeaderPaintOfALoopWithItsEnvelopeCached (benchmark::State& state)
{
    HeaderRig rig;
    juce::Image image (juce::Image::ARGB, 1600, 1000, true);
    for (auto _ : state)
    {
        // A new context each time, so no clip or transform carries over from the previous paint.
        juce::Graphics g (image);
        rig.dock->paint (g);
    }
    // Checked after the timed loop: a pending entry means the cache was missed, and the run is
    // reported as an error.
    if (!rig.dock->wavePending.empty())
        state.SkipWithError ("the paint asked for a file");
}
BENCHMARK (BM_TrackHeaderPaintOfALoopWithItsEnvelopeCached)->Unit (benchmark::kMillisecond);

void BM_TrackHeaderEnvelopeOfA600sStem (benchmark::State& state)
{
    const auto folder = benchFolder();
    folder.createDirectory();
    const auto stem = folder.getChildFile ("stem.wav");
    if (!writeSine (stem, 600.0))
        state.SkipWithError ("couldn't write the stem");
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::ui::trackdock::readPeaks (stem, sv::ui::trackdock::stemSeconds));
    folder.deleteRecursively();
}
// Three fixed iterations bound the run, as each one reads a stem of about 115 MB.
BENCHMARK (BM_TrackHeaderEnvelopeOfA600sStem)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
