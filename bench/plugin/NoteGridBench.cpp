// The piano roll on an editor's page context: painting a 1600 x 1000 roll of a 5,000-note part over a
// 200-bar song of 40 sections, 8 bars in view and the whole song in view (every note drawn), and the
// repaint a mouse move over the notes asks for (targets under 8 ms; the paint's sorted note list is
// reused, so it allocates nothing that grows with the part).

#include "GridBenchRig.h"
#include "ui/pages/track/NoteGrid.h"

#include <benchmark/benchmark.h>

namespace
{
struct RollRig : svbench::GridBenchRig<NoteGrid>
{
    RollRig() : GridBenchRig (sv::song::PartKind::lead)
    {
        grid->songKey = 2;
        grid->lowestPitch = 48;
        // Out of start order, a few slides, every pitch of three octaves.
        for (int i = 0; i < 5000; ++i)
            grid->notes.push_back ({ ((i * 37) % 5000) * 0.16, 0.3, 48 + (i * 7) % 36, 0.5f + 0.1f * (float) (i % 5), i % 9 == 0, -1 });
        for (size_t i = 0; i < 200; i += 3)
            grid->selected.insert (i);
    }
};

/** Arg: the beats in view, 32 (8 bars) or 800 (the whole song, every note drawn). */
void BM_NoteGridPaint1600x1000 (benchmark::State& state)
{
    RollRig rig;
    rig.grid->viewBeats = (double) state.range (0);
    rig.grid->viewStart = rig.grid->viewBeats < 800.0 ? 320.0 : 0.0;
    for (auto _ : state)
        rig.paint();
}
BENCHMARK (BM_NoteGridPaint1600x1000)->Arg (32)->Arg (800)->Unit (benchmark::kMillisecond);

void BM_NoteGridMouseMoveRepaint1600x1000 (benchmark::State& state)
{
    RollRig rig;
    rig.grid->viewStart = 320.0;
    rig.grid->viewBeats = 32.0;
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    float x = 100.0f;
    for (auto _ : state)
    {
        x = x > 1500.0f ? 100.0f : x + 7.0f;
        const juce::Point<float> at (x, 500.0f);
        rig.grid->mouseMove (
            juce::MouseEvent (source, at, {}, 1.0f, 0, 0, 0, 0, rig.grid.get(), rig.grid.get(), juce::Time(), at, juce::Time(), 0, false));
        rig.paint();
    }
}
BENCHMARK (BM_NoteGridMouseMoveRepaint1600x1000)->Unit (benchmark::kMillisecond);
} // namespace
