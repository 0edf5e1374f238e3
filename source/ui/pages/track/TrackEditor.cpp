#include "ui/pages/track/TrackEditor.h"

#include <algorithm>
#include <cmath>

namespace grid = sv::ui::grid;

TrackEditor::TrackEditor (sv::ui::PageContext& c, const sv::ui::Theme*& t) : Page (c), theme (t), drumGrid (c, t), noteGrid (c, t)
{
    addChildComponent (drumGrid);
    addChildComponent (noteGrid);
    // The dock starts big.
    drumGrid.biggerButton.setToggleState (bigDrums, juce::dontSendNotification);
    noteGrid.biggerButton.setButtonText (bigNotes ? "smaller" : "bigger");
    drumGrid.onBigger = [this]
    {
        bigDrums = !bigDrums;
        drumGrid.biggerButton.setToggleState (bigDrums, juce::dontSendNotification);
        context.navigator().relayout();
    };
    noteGrid.onBigger = [this]
    {
        bigNotes = !bigNotes;
        noteGrid.biggerButton.setButtonText (bigNotes ? "smaller" : "bigger");
        context.navigator().relayout();
    };
}

bool TrackEditor::gridsCommitted() const
{
    return !drumGrid.dirty && !drumGrid.committing && !noteGrid.dirty && !noteGrid.committing;
}

void TrackEditor::select (int t)
{
    calls.add ("select", t);
    if (t != track)
    {
        drumGrid.stopLoop(); // the processor's loop of any grid ends with it
        noteGrid.stopLoop();
    }
    const int count = (int) context.status().trackInfos.size();
    track = count < 1 || t < 0 ? 0 : std::min (t, count - 1);
    notesShown = false;
    const bool isDrums = count > 0 && context.partKind (track) == sv::song::PartKind::drums;
    if (isDrums)
        loadDrumGrid();
    drumGrid.setVisible (isDrums);
    noteGrid.setVisible (false);
    repaint();
}

void TrackEditor::loadDrumGrid()
{
    auto view = context.partView (track);
    const bool same = drumGrid.track == track && drumGrid.songTitle == view.title;
    drumGrid.track = track;
    drumGrid.songTitle = view.title;
    drumGrid.bars = std::max (1, view.songBars);
    drumGrid.sections = view.sections;
    if (!view.valid)
        return;
    if (!same || !(drumGrid.dirty || drumGrid.committing))
        drumGrid.notes = std::move (view.notes);
    if (!same)
    {
        // A fresh start on another track: no undo, no pick, the view on the first note's bar.
        drumGrid.undo.clear();
        drumGrid.pickStart = drumGrid.pickEnd = -1.0;
        drumGrid.dirty = false;
        const double first = drumGrid.notes.empty() ? 0.0 : std::floor (drumGrid.notes.front().start / 4.0) * 4.0;
        const double song = drumGrid.songBeats();
        drumGrid.viewBeats = std::clamp (song, grid::minViewBeats, 16.0);
        drumGrid.viewStart = std::clamp (first, 0.0, std::max (0.0, song - drumGrid.viewBeats));
        drumGrid.lastView = juce::Time::getMillisecondCounter();
        drumGrid.sendLoop();
    }
    drumGrid.committing = false;
    drumGrid.repaint();
}

void TrackEditor::refresh (const sv::ui::Tick& tick)
{
    calls.add ("refresh");
    if (tick.status.songVersion != seenEdits)
    {
        seenEdits = tick.status.songVersion;
        select (track);
    }
    if (drumGrid.isVisible() && drumGrid.track >= 0)
    {
        drumGrid.followLoopState();
        drumGrid.followPlayhead (tick.at);
        if (drumGrid.dirty && sv::ui::grid::elapsedMs (drumGrid.lastEdit, tick.at) > (int) commitAfterMs)
        {
            drumGrid.dirty = false;
            drumGrid.committing = true;
            context.setNotes (drumGrid.track, drumGrid.notes);
            drumGrid.repaint();
        }
    }
}

void TrackEditor::paint (juce::Graphics& g)
{
    sv::ui::paintSkeleton (g, getLocalBounds(), *theme, "TrackEditor");
}

void TrackEditor::resized()
{
    drumGrid.setBounds (getLocalBounds());
    noteGrid.setBounds (getLocalBounds());
    calls.add ("resized", getWidth(), getHeight(), dockTab);
}
