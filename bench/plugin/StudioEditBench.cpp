// The studio's editing on the message thread: a moved MIDI clip's rewrite of a 2000-note part
// (target: microseconds), and whole gestures on a 16-track studio (targets under 1 ms each): a clip's
// edge dragged and released, a body moved, a volume drag, the wheel over the rows and a key.

#include "plugin/HeadlessHost.h"
#include "ui/pages/common/FakePageContext.h"
#include "ui/pages/studio/StudioEditRules.h"
#include "ui/pages/studio/StudioView.h"
#include "ui/pages/studio/StudioViewRules.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
void BM_StudioMidiMoveOfTwoThousandNotes (benchmark::State& state)
{
    // At four beats a bar the last note starts at beat 249.875, so the part fills 62.5 of the 64
    // bars. Pitches cycle through 36 to 83.
    std::vector<sv::song::Note> notes;
    for (int i = 0; i < 2000; ++i)
        notes.push_back ({ i * 0.125, 0.1, 36 + i % 48, 0.8f }); // 64 bars of 32nd notes
    // With 1024 ticks to a bar, the call's figures are 16 bars and 4 bars.
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::ui::studio::moveNotes (notes, 0, 16 * 1024, 4 * 1024.0, false));
}
BENCHMARK (BM_StudioMidiMoveOfTwoThousandNotes)->Unit (benchmark::kMicrosecond);

/** A studio of 16 tracks over 64 bars with a clip per section painted on each lane; its calls go to the
    fake's log, not a song job. */
struct EditedStudio
{
    // The order matters: the view's rows are built from the status, so the tracks go in first, and
    // rowY needs those rows before the clip boxes can be placed.
    EditedStudio()
    {
        auto& status = context.shownStatus;
        status.songOpen = true;
        status.song.bpm = 120.0;
        for (int s = 0; s < 8; ++s)
            status.song.sections.push_back ({ "part", s * 8, 8, 0.5f });
        for (int t = 0; t < 16; ++t)
        {
            sv::song::TrackInfo info;
            info.name = "track " + juce::String (t + 1);
            // Tracks 0 to 7 have no group; 8 to 11 share "group 2" and 12 to 15 "group 3".
            info.group = t < 8 ? juce::String() : "group " + juce::String (t / 4);
            status.trackInfos.push_back (info);
        }
        studio = std::make_unique<StudioView> (context);
        studio->setSize (1600, 1000);
        studio->buildRows();
        // No paint runs here, so the clip boxes that a press is tested against are filled in by
        // hand.
        for (int t = 0; t < 16; ++t)
            for (int s = 0; s < 8; ++s)
            {
                StudioView::ClipHit hit;
                hit.track = t;
                hit.section = s;
                hit.firstTick = s * 8192;
                hit.endTick = (s + 1) * 8192;
                hit.bounds = { xOf (hit.firstTick), rowY (t) - 20.0f, xOf (hit.endTick) - xOf (hit.firstTick), 40.0f };
                studio->clipHits.push_back (hit);
            }
    }

    // The 1600 must match the width set above and the 64 bars the eight sections. A section of
    // 8192 ticks is then 159.5 pixels wide and a bar about 20.
    float xOf (int tick) const { return sv::ui::studio::laneLeft + (float) tick / (64.0f * 1024.0f) * (1600.0f - 324.0f); }
    float rowY (int track) const
    {
        return sv::ui::studio::rowBox (studio->rowIndexOf (track), studio->firstRow, studio->laneHeight, 1600).getCentreY();
    }

    // The last argument marks the mouse as dragged only when it has left the point of the press.
    juce::MouseEvent event (juce::Point<float> at, juce::Point<float> down, int clicks = 1)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0, 0, 0, 0, studio.get(), studio.get(),
                                 juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), clicks, at != down);
    }

    // Drag and release both keep from as their press point, so the view sees the whole distance
    // moved.
    void gesture (juce::Point<float> from, juce::Point<float> to)
    {
        studio->mouseDown (event (from, from));
        studio->mouseDrag (event (to, from));
        studio->mouseUp (event (to, from));
    }

    // Declared in order of dependence: the context uses the host's parameters and the view the
    // context, so destruction runs view first, host last.
    sv::plugin::HeadlessHost host;
    svtest::FakePageContext context{ host.processor().parameters };
    std::unique_ptr<StudioView> studio;
};

void BM_StudioClipEdgeDragAndRelease (benchmark::State& state)
{
    EditedStudio s;
    const float y = s.rowY (3);
    // Two pixels before tick 16384 lies inside the end of the second clip, not on its border with
    // the third; the drag ends one bar earlier.
    for (auto _ : state)
        s.gesture ({ s.xOf (2 * 8192) - 2.0f, y }, { s.xOf (2 * 8192 - 1024), y });
}
BENCHMARK (BM_StudioClipEdgeDragAndRelease)->Unit (benchmark::kMicrosecond);

void BM_StudioClipBodyMove (benchmark::State& state)
{
    EditedStudio s;
    const float y = s.rowY (5);
    // The press is 3000 ticks, about 58 pixels, into the second clip, well away from both edges,
    // and moves two bars right.
    for (auto _ : state)
        s.gesture ({ s.xOf (8192 + 3000), y }, { s.xOf (8192 + 3000 + 2048), y });
}
BENCHMARK (BM_StudioClipBodyMove)->Unit (benchmark::kMicrosecond);

void BM_StudioVolumeDrag (benchmark::State& state)
{
    EditedStudio s;
    const float y = s.rowY (2);
    for (auto _ : state)
        s.gesture ({ 250.0f, y }, { 280.0f, y });
}
BENCHMARK (BM_StudioVolumeDrag)->Unit (benchmark::kMicrosecond);

void BM_StudioWheelAndKey (benchmark::State& state)
{
    EditedStudio s;
    // The braces zero the fields that are not set below.
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 0.05f;
    const juce::Point<float> at (800.0f, 300.0f);
    for (auto _ : state)
    {
        s.studio->mouseWheelMove (s.event (at, at), wheel);
        benchmark::DoNotOptimize (s.studio->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    }
}
BENCHMARK (BM_StudioWheelAndKey)->Unit (benchmark::kMicrosecond);
} // namespace
