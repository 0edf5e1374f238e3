// The song render of a generated 3-minute, 6-track song (no sample library), as multiples of real
// time ("realtime": seconds of song rendered per second of work): the whole render, and its stages
// (each track kind through the part renderer, the stem re-tone with 1 and 4 workers, the MIDI file),
// and the peak memory of the whole render. For the 2-core figure: taskset -c 0,1 sv_bench ...

#include "song/compose/Generate.h"
#include "song/files/LoopAudio.h"
#include "song/model/SongMidi.h"
#include "song/render/PartRenderer.h"
#include "song/render/SongRender.h"
#include "song/render/Treatments.h"

#include <benchmark/benchmark.h>

#if JUCE_LINUX
#include <sys/resource.h>
#endif

namespace
{
/** A generated song cut to three minutes at its own tempo. */
const sv::song::Song& threeMinuteSong()
{
    static const auto song = []
    {
        sv::song::Options options;
        options.seed = 11;
        options.fixedBpm = 90.0;
        auto s = sv::song::generate (sv::song::Profile{}, sv::Weather{}, options);
        const int bars = (int) (s.bpm * 3.0 / 4.0); // 3 minutes
        std::vector<sv::song::Section> kept;
        for (auto sec : s.sections)
        {
            if (sec.startBar >= bars)
                break;
            sec.bars = std::min (sec.bars, bars - sec.startBar);
            kept.push_back (sec);
        }
        s.sections = kept;
        return s;
    }();
    return song;
}

double songSeconds()
{
    const auto& s = threeMinuteSong();
    return sv::song::songBars (s.sections) * 4.0 * 60.0 / s.bpm;
}

void report (benchmark::State& state)
{
    state.counters["realtime"] = benchmark::Counter (songSeconds() * (double) state.iterations(), benchmark::Counter::kIsRate);
    state.counters["tracks"] = (double) threeMinuteSong().parts.size();
}

void wholeSongRender (benchmark::State& state)
{
    const auto folder = juce::File::createTempFile ("bench-render");
    for (auto _ : state)
    {
        sv::song::Rendered rendered;
        benchmark::DoNotOptimize (sv::song::renderSong (threeMinuteSong(), {}, folder, rendered, {}, {}));
    }
    folder.deleteRecursively();
    report (state);
#if JUCE_LINUX
    // The process's peak so far: run this benchmark alone (--benchmark_filter) for the render's own.
    rusage usage{};
    if (getrusage (RUSAGE_SELF, &usage) == 0)
        state.counters["peakMB"] = (double) usage.ru_maxrss / 1024.0;
#endif
}
BENCHMARK (wholeSongRender)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();

void partRender (benchmark::State& state)
{
    const auto& song = threeMinuteSong();
    const auto& part = song.parts[(size_t) state.range (0) % song.parts.size()];
    state.SetLabel (part.name);
    juce::AudioBuffer<float> out;
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::song::renderPart (song, part, {}, out, {}));
    report (state);
}
BENCHMARK (partRender)->DenseRange (0, 5)->Unit (benchmark::kSecond)->Iterations (1);

void retone (benchmark::State& state)
{
    // Six stems of the song's length, written once, re-toned in place each iteration.
    const auto folder = juce::File::createTempFile ("bench-retone");
    folder.createDirectory();
    const auto length = (int) sv::song::renderLength (threeMinuteSong(), 48000.0);
    juce::AudioBuffer<float> noise (2, length);
    juce::Random random (1);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            noise.setSample (ch, i, 0.1f * (random.nextFloat() - 0.5f));
    std::vector<juce::File> stems;
    for (int i = 0; i < 6; ++i)
    {
        stems.push_back (folder.getChildFile (juce::String (i) + ".wav"));
        sv::song::writeWav (stems.back(), noise, 48000.0);
    }
    // Arg 2: with a tone match (a reference); arg 1: only the level (no reference), as a plain write has.
    std::array<float, sv::song::toneBands> gains{};
    if (state.range (1) != 0)
        gains = { 2, 1, 0, -1, 0, 1, 2, 0, -2, 1 };
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::song::retoneStems (stems, gains, 0.0f, 48000.0, (int) state.range (0) - 1));
    folder.deleteRecursively();
    state.SetLabel (juce::String (state.range (0)).toStdString() + " workers" + (state.range (1) != 0 ? ", tone match" : ", level only"));
    report (state);
}
BENCHMARK (retone)->ArgsProduct ({ { 1, 4 }, { 0, 1 } })->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();

void midiFile (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::song::songMidi (threeMinuteSong()));
    report (state);
}
BENCHMARK (midiFile)->Unit (benchmark::kMillisecond);
} // namespace
