// Draw & sing's local re-render of a 16-bar section of 40 sung notes: the first full render, and a
// re-render after one note's pitch changed with the other 39 pieces from the cache (target: under
// 50 ms).

#include "ui/pages/drawsing/DrawSingVoiced.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double perBeat = 24000.0; // samples at 120 BPM

/** A take of 40 sung notes over 64 beats and 2 s more, each note moved half a beat later. */
struct Section
{
    std::shared_ptr<DrawSing::Voiced> record = std::make_shared<DrawSing::Voiced>();
    std::vector<DrawSing::Note> notes;

    Section()
    {
        record->bpm = 120.0;
        const int n = (int) (66 * perBeat);
        auto take = std::make_shared<juce::AudioBuffer<float>> (2, n);
        take->clear();
        for (int k = 0; k < 40; ++k)
        {
            DrawSing::Note note;
            note.id = k + 1;
            note.start = k * 1.6;
            note.length = 1.2;
            note.pitch = 60 + (k * 5) % 12;
            note.word = "la";
            record->heardNotes.push_back (note);
            record->sungById[note.id] = note;
            const double hz = 440.0 * std::pow (2.0, (note.pitch - 69) / 12.0);
            for (int i = (int) (note.start * perBeat); i < (int) ((note.start + note.length) * perBeat); ++i)
                for (int c = 0; c < 2; ++c)
                    take->setSample (c, i, (float) (0.2 * std::sin (juce::MathConstants<double>::twoPi * hz * i / 48000.0)));
            note.start += 0.5;
            notes.push_back (note);
        }
        record->takeAudio = take;
    }

    void render()
    {
        benchmark::DoNotOptimize (record->render (notes, std::vector<bool> (notes.size(), true), 34.0, record->generation.load()));
    }
};
} // namespace

static void BM_DrawSingFirstRender (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        Section section;
        state.ResumeTiming();
        section.render();
    }
}
BENCHMARK (BM_DrawSingFirstRender)->Unit (benchmark::kMillisecond);

static void BM_DrawSingRenderAfterOnePitchChange (benchmark::State& state)
{
    Section section;
    section.render();
    int step = 0;
    for (auto _ : state)
    {
        section.notes[20].pitch = section.record->heardNotes[20].pitch + 1 + (step++ % 2); // never the cached shift
        section.render();
    }
}
BENCHMARK (BM_DrawSingRenderAfterOnePitchChange)->Unit (benchmark::kMillisecond);
