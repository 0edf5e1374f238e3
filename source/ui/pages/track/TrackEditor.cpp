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
        drumGrid.kitKey = {}; // another track's kit and sound load again
        noteGrid.soundKey = {};
    }
    const int count = (int) context.status().trackInfos.size();
    track = count < 1 || t < 0 ? 0 : std::min (t, count - 1);
    const bool isDrums = count > 0 && context.partKind (track) == sv::song::PartKind::drums;
    auto view = count > 0 ? context.partView (track) : sv::song::job::PartView{};
    // A part the roll shows stays in it when its last note is erased there, so the erase can be undone.
    const bool stillInRoll = notesShown && view.valid && noteGrid.track == track && noteGrid.songTitle == view.title;
    notesShown = sv::ui::notes::opensInRoll (view) || stillInRoll;
    if (isDrums)
        loadDrumGrid();
    if (notesShown)
        loadNoteGrid (std::move (view));
    drumGrid.setVisible (isDrums);
    noteGrid.setVisible (notesShown && !isDrums);
    repaint();
}

void TrackEditor::startAfresh (GridFrame& grid)
{
    // No undo, no pick, the view on the first note's bar.
    grid.undo.clear();
    grid.pickStart = grid.pickEnd = -1.0;
    grid.dirty = false;
    const double first = grid.notes.empty() ? 0.0 : std::floor (grid.notes.front().start / 4.0) * 4.0;
    const double song = grid.songBeats();
    grid.viewBeats = std::clamp (song, grid::minViewBeats, 16.0);
    grid.viewStart = std::clamp (first, 0.0, std::max (0.0, song - grid.viewBeats));
    grid.lastView = juce::Time::getMillisecondCounter();
    grid.sendLoop();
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
    drumGrid.feel = context.status().song.groove;
    drumGrid.updateFeelText();
    const auto kitKey = view.changeKey + "|" + view.title + "|" + juce::String (track);
    if (kitKey != drumGrid.kitKey)
    {
        drumGrid.kitKey = kitKey;
        drumGrid.loadKit();
    }
    if (!same || !(drumGrid.dirty || drumGrid.committing))
        drumGrid.notes = std::move (view.notes);
    if (!same)
        startAfresh (drumGrid);
    drumGrid.committing = false;
    drumGrid.rows = sv::ui::drums::buildRows (drumGrid.notes, view.drumSamples);
    drumGrid.repaint();
}

void TrackEditor::loadNoteGrid (sv::song::job::PartView view)
{
    auto& roll = noteGrid;
    const bool same = roll.track == track && roll.songTitle == view.title;
    roll.track = track;
    roll.songTitle = view.title;
    roll.partName = view.name;
    roll.bars = std::max (1, view.songBars);
    roll.sections = view.sections;
    roll.songKey = view.key;
    roll.minor = view.minor;
    roll.is808 = view.kind == sv::song::PartKind::bass;
    if (!view.valid)
        return;
    const auto soundKey = view.changeKey + "|" + view.samplePath + "|" + view.title + "|" + juce::String (track);
    if (soundKey != roll.soundKey)
    {
        roll.soundKey = soundKey;
        context.loadTrackSound (track); // the notes are heard in the track's own sound
    }
    if (!same || !(roll.dirty || roll.committing))
        roll.notes = std::move (view.notes);
    if (!same)
    {
        roll.selected.clear();
        startAfresh (roll);
        roll.lowestPitch = sv::ui::notes::centredLowest (roll.notes, roll.is808, roll.getHeight());
    }
    roll.committing = false;
    roll.repaint();
}

void TrackEditor::followDrums (juce::uint32 at)
{
    auto& grid = drumGrid;
    const bool showing = isVisible() && grid.isVisible() && context.partKind (grid.track) == sv::song::PartKind::drums;
    if (!showing)
    {
        if (grid.track >= 0)
            context.routeDrumInput (grid.track, false);
        return;
    }

    // MIDI notes and the computer keys go to the drums while they show.
    const bool chopPads = context.chopPadsTakeNotes();
    context.routeDrumInput (grid.track, true);
    if (!chopPads)
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        const bool typing = dynamic_cast<juce::TextEditor*> (focused) != nullptr || dynamic_cast<juce::ComboBox*> (focused) != nullptr;
        if (!typing && focused != &grid)
            grid.grabKeyboardFocus();
        grid.takeHits (context.takePadHits());
    }

    const auto state = context.drumTrackState (grid.track);
    if (state.canSwap != grid.canSwap)
    {
        grid.canSwap = state.canSwap;
        grid.repaint();
    }
    if (state.voicesWithFx != grid.voicesWithFx)
    {
        grid.voicesWithFx = state.voicesWithFx;
        grid.repaint();
    }
    if (state.swapCount != grid.nowCount)
    {
        grid.nowCount = state.swapCount;
        grid.nowMessage = state.swappedIn;
        grid.nowUntil = at + 5000;
        grid.repaint();
    }
    // A swapped row is heard once its new kit is in, and never over the loop.
    if (grid.swappedNote >= 0 && grid.kitGeneration->load() != grid.kitGenerationAtSwap && !grid.loopPlays())
    {
        context.auditionDrum (grid.swappedNote, 0.9f);
        grid.swappedNote = -1;
    }
}

void TrackEditor::refresh (const sv::ui::Tick& tick)
{
    calls.add ("refresh");
    if (tick.status.songVersion != seenEdits)
    {
        seenEdits = tick.status.songVersion;
        select (track);
    }
    if (drumGrid.track >= 0)
        followDrums (tick.at);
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
    if (notesShown && noteGrid.track >= 0)
        followNotes (tick.at);
}

void TrackEditor::followNotes (juce::uint32 at)
{
    auto& roll = noteGrid;
    roll.followLoopState();
    roll.followPlayhead (at);
    // Never mid-drag: the notes are sent once the gesture ends and the user pauses.
    if (roll.dirty && roll.drag == GridFrame::Drag::none && sv::ui::grid::elapsedMs (roll.lastEdit, at) > (int) commitAfterMs)
    {
        roll.dirty = false;
        roll.committing = true;
        context.setNotes (roll.track, sv::ui::notes::committed (roll.notes));
        roll.repaint();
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
