// Draw & sing's editing on 500 notes of a 64-bar section, all picked: one drag step of a move, one of
// a stretch, and the keys that go over every note (straighten, pick all, duplicate then undo). Target
// under 1 ms each.

#include "DrawSingBenchRig.h"

#include <benchmark/benchmark.h>

namespace
{
struct EditRig : svbench::DrawSingBenchRig
{
    EditRig()
    {
        for (const auto& n : page.notes)
            page.picked.insert (n.id);
        page.viewBeats = 16.0;
    }

    juce::MouseEvent at (float x, float y, juce::ModifierKeys mods = {})
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y },
                                 mods.withFlags (juce::ModifierKeys::leftButtonModifier), 1.0f, 0, 0, 0, 0, &page, &page,
                                 juce::Time::getCurrentTime(), { x, y }, juce::Time::getCurrentTime(), 1, true);
    }
};

/** Arg 0: a move grabbed near the first note's left end, up to three rows up; 1: a stretch of it. */
void BM_DrawSingDragStep500 (benchmark::State& state)
{
    EditRig rig;
    const bool stretch = state.range (0) == 1;
    const auto r = rig.page.noteRect (rig.page.notes[0]);
    const float x = stretch ? r.getRight() - 2.0f : r.getX() + 3.0f;
    rig.page.mouseDown (rig.at (x, r.getCentreY()));
    int step = 0;
    for (auto _ : state)
    {
        ++step;
        rig.page.mouseDrag (rig.at (x + (float) (step % 8) * 10.0f, r.getCentreY() - (stretch ? 0.0f : (float) (step % 3) * 16.0f)));
    }
}
BENCHMARK (BM_DrawSingDragStep500)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

void BM_DrawSingKeys500 (benchmark::State& state)
{
    EditRig rig;
    rig.page.selected = 0;
    const juce::ModifierKeys cmd (juce::ModifierKeys::commandModifier);
    const juce::KeyPress keys[] = { juce::KeyPress ('t', {}, 't'), juce::KeyPress ('a', cmd, 'a'), juce::KeyPress ('d', cmd, 'd') };
    const auto key = keys[(size_t) state.range (0)];
    const auto all = rig.page.picked;
    for (auto _ : state)
    {
        rig.page.keyPressed (key);
        state.PauseTiming();
        if (rig.page.notes.size() > (size_t) EditRig::noteCount)
            rig.page.notes.resize ((size_t) EditRig::noteCount); // the duplicate's copies taken back
        rig.page.picked = all;
        rig.page.selected = 0;
        state.ResumeTiming();
    }
}
BENCHMARK (BM_DrawSingKeys500)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
} // namespace
