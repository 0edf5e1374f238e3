// The sound page's instruments: the one-shot menu of a 20,000-entry library built on a click (target
// under 30 ms), the message thread's part of ending a 60-second capture at 48 kHz (target under
// 20 ms; the worker's saving and chopping are waited for outside the timing), and that worker's part
// for a 2-minute take: normalising, saving and chopping, with the growth of the peak memory (run it
// alone with --benchmark_filter to read that). Everything writes into a scratch app folder.

#include "../BenchFolder.h"
#include "plugin/HeadlessHost.h"
#include "song/library/Library.h"
#include "song/library/VocalChopLoad.h"
#include "ui/SkyvendaleEditor.h"
#include "ui/pages/sound/VoiceCapture.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

namespace
{
constexpr double rate = 48000.0;

/** Scratch app folder for one benchmark: the editor's settings and "Recordings" go there. */
struct ScratchApp
{
    ScratchApp()
    {
        setenv ("SV_APP_FOLDER", scratch.folder.getFullPathName().toRawUTF8(), 1);
        scratch.folder.getChildFile ("settings.json").replaceWithText ("{\"tourDone\": true}");
    }
    TempFolder scratch;
};

/** Sung syllables with gaps at 0.4 peak, both channels. */
void sing (juce::AudioBuffer<float>& b, int n)
{
    double phase = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        const double syllable = std::fmod (t, 0.45);
        float s = 0.0f;
        if (syllable < 0.3)
        {
            phase += 196.0 * std::pow (2.0, ((int) (t / 0.45) % 7) / 12.0) / rate;
            s = (float) (0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * phase) *
                         std::sin (juce::MathConstants<double>::pi * syllable / 0.3));
        }
        b.setSample (0, i, s);
        b.setSample (1, i, s);
    }
}

/** 20,000 entries: one-shots in 80 packs of the user's folders and of Splice, with loops and drums among them. */
sv::song::Library bigLibrary()
{
    sv::song::Library library;
    juce::Random random (7);
    for (int i = 0; i < 20000; ++i)
    {
        sv::song::LibraryEntry e;
        const int pack = random.nextInt (80);
        e.pack = "Pack " + juce::String (pack);
        const juce::String root = pack % 2 == 0 ? "/home/me/Splice/" : "/home/me/Samples/";
        const int sort = random.nextInt (10);
        e.kind = sort < 6 ? sv::song::SampleKind::melodicShot : sort < 7 ? sv::song::SampleKind::bass808 : sv::song::SampleKind::kick;
        e.path = root + e.pack + (sort == 9 ? "/Drum Hits/" : "/Keys/") + "Tone_" + juce::String (random.nextInt (100000)) + "_Cmin.wav";
        if (sort == 8)
        {
            e.loopKind = sv::song::LoopKind::keys;
            e.bpm = 120.0;
        }
        library.entries.push_back (std::move (e));
    }
    return library;
}

void BM_OneShotMenuTwentyThousandEntries (benchmark::State& state)
{
    ScratchApp app;
    sv::plugin::HeadlessHost host;
    auto& p = host.processor();
    p.songWork.setLibrary (p.song, bigLibrary());
    SkyvendaleEditor editor (p);
    int items = 0;
    for (auto _ : state)
    {
        const auto model = editor.soundPage.currentOneShotMenu();
        const auto menu = sv::ui::sound::SoundPage::oneShotMenu (model);
        items = model.paths.size() - 2;
        benchmark::DoNotOptimize (menu.getNumItems());
    }
    state.counters["items"] = items;
}
BENCHMARK (BM_OneShotMenuTwentyThousandEntries)->Unit (benchmark::kMillisecond);

void BM_EndSixtySecondCaptureMessageThread (benchmark::State& state)
{
    ScratchApp app;
    sv::plugin::HeadlessHost host (juce::AudioProcessor::wrapperType_Standalone);
    host.prepare (rate, 512);
    auto& p = host.processor();
    const int full = p.takes.voiceCapture().getNumSamples();
    juce::AudioBuffer<float> sung (2, full);
    sing (sung, full);
    SkyvendaleEditor editor (p);
    for (auto _ : state)
    {
        state.PauseTiming(); // the microphone fills the capture, as the audio side does
        p.takes.startVoiceCapture();
        p.takes.captureInput (sung, 2, full);
        state.ResumeTiming();
        editor.soundPage.endVocalCapture();
        state.PauseTiming();
        while (p.jobs.load() > 0 || editor.soundPage.soundNote.isEmpty())
            sv::plugin::HeadlessHost::pumpMessages (5);
        editor.soundPage.soundNote.clear();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_EndSixtySecondCaptureMessageThread)->Unit (benchmark::kMillisecond)->Iterations (5);

void BM_SaveAndChopTwoMinuteTakeOnTheWorker (benchmark::State& state)
{
    ScratchApp app;
    const int n = (int) (120.0 * rate);
    juce::AudioBuffer<float> take (2, n);
    sing (take, n);
    const double before = peakRssMb();
    int chops = 0;
    for (auto _ : state)
    {
        // The worker's steps on its own copy of the take.
        auto copy = std::make_unique<juce::AudioBuffer<float>> (take);
        const auto verdict = sv::ui::judgeCapture (n, rate, sv::ui::capturePeak (*copy, n), true);
        copy->applyGain (verdict.gain);
        const auto file = sv::ui::saveRecording (app.scratch.folder.getChildFile ("Recordings"), *copy, rate, juce::Time::getCurrentTime());
        copy.reset();
        chops = (int) sv::song::prepareChops (file, std::nullopt).layers.size();
    }
    state.counters["chops"] = chops;
    state.counters["peakGrowthMB"] = peakRssMb() - before;
}
BENCHMARK (BM_SaveAndChopTwoMinuteTakeOnTheWorker)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
