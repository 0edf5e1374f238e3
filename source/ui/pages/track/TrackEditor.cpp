/*
 * Keeps two grids, the drum grid and the piano roll, in step with a song that is edited elsewhere.
 * select() clamps the track, asks the context for the part and loads the grids that fit it;
 * refresh() runs select() on the same track again whenever the song version moves, then sends
 * edits back with setNotes() after a pause. Each grid's dirty flag means edits not yet sent, and
 * committing means sent but not yet reloaded; while either is set, reloading the same part keeps
 * the grid's own notes.
 */
#include "ui/pages/track/TrackEditor.h"

#include "ui/pages/track/TrackEditorRules.h"

#include <algorithm>
#include <cmath>

namespace dock = sv::ui::trackdock;
namespace grid = sv::ui::grid;

// theme is a reference to the caller's pointer, shared with both grids, so they all see a new
// theme as soon as that pointer is changed. The pointer must outlive the editor.
TrackEditor::TrackEditor (sv::ui::PageContext& c, const sv::ui::Theme*& t) : Page (c), theme (t), drumGrid (c, t), noteGrid (c, t)
{
    sliceButton.setTooltip (
        "Turn this drum loop into hits you can edit on the drum grid: kick, snare, hats, each with its own sound from the loop");
    chainButton.setTooltip (
        "This vocal's chain: EQ, compress, saturate, de-ess, air & width, delay and reverb. Analyze sets it up for you.");
    chopButton.setTooltip (
        "This vocal's chops as 16 pads: play them with your mouse, computer keys or a MIDI controller, record what you play, "
        "and move the chops on the waveform");
    tuneButton.setTooltip (
        "Your tuned vocal's Auto-tune: key and scale, retune speed, humanize, the notes it tunes to, and its pitch line");
    padsButton.setTooltip (
        "Your kit on pads: play the drums with your mouse, computer keys or a MIDI controller, and record what you play into the drums");
    loveButton.setTooltip ("Love this sound: later songs lean toward it, its pack, and sounds like it");
    notThisButton.setTooltip ("Not this: swaps it now, and it won't be picked again");

    for (auto* b : { &swapButton, &chainButton, &chopButton, &tuneButton, &padsButton })
        b->getProperties().set ("primary", true);
    for (auto* b : { &muteButton, &notThisButton })
        b->getProperties().set ("warn", true);

    // The dock starts big.
    drumGrid.biggerButton.setToggleState (bigDrums, juce::dontSendNotification);
    // This button names the size a click leads to, while the drum grid's button shows the present
    // state as a toggle.
    noteGrid.biggerButton.setButtonText (bigNotes ? "smaller" : "bigger");
    drumGrid.onBigger = [this] { toggleBigDrums(); };
    noteGrid.onBigger = [this] { toggleBigNotes(); };
    drumGrid.onPick = [this] (int note) { pickVoice (note); };

    // The grids and the tool buttons show as the painting decides; the header's buttons show at once.
    for (juce::Component* child :
         std::initializer_list<juce::Component*>{ &drumGrid, &noteGrid, &sliceButton, &chainButton, &chopButton, &tuneButton, &padsButton })
        addChildComponent (child);
    for (auto* b : { &prevButton, &nextButton, &swapButton, &reverseButton, &pitchDownButton, &pitchUpButton, &muteButton, &soloButton,
                     &loveButton, &notThisButton })
    {
        addAndMakeVisible (b);
        // A click on a header button leaves the keyboard focus where it was, so the drum grid goes
        // on hearing the computer keys.
        b->setMouseClickGrabsKeyboardFocus (false);
    }
    // Hidden only until the first paint of a song with tracks, when showControls() shows them.
    for (auto* b : { &loveButton, &notThisButton, &reverseButton })
        b->setVisible (false);
    for (auto* b : { &prevButton, &nextButton, &swapButton, &reverseButton, &pitchDownButton, &pitchUpButton, &muteButton, &soloButton,
                     &loveButton, &notThisButton, &sliceButton, &chainButton, &chopButton, &tuneButton, &padsButton })
        b->setWantsKeyboardFocus (false);
    connectControls();

    // Each tool button opens its panel over the editor, held here until the panel closes.
    using Panel = sv::ui::Navigator::TrackPanel;
    // Each click handler copies the kind and the holder's address, which stays good because the
    // holder is a member, but reads track when clicked. The panel therefore opens for the track
    // open at that moment.
    for (auto [button, kind, holder] :
         { std::tuple{ &chainButton, Panel::vocalChain, &vocalPanel }, std::tuple{ &chopButton, Panel::chopPads, &chopPanel },
           std::tuple{ &tuneButton, Panel::autoTune, &tunePanel }, std::tuple{ &padsButton, Panel::drumPads, &padPanel } })
        button->onClick = [this, kind = kind, holder = holder] { context.navigator().openTrackPanel (kind, *this, *holder, track); };
}

bool TrackEditor::gridsCommitted() const
{
    return !drumGrid.dirty && !drumGrid.committing && !noteGrid.dirty && !noteGrid.committing;
}

bool TrackEditor::drumTrack() const
{
    // partKind() may hold no kind at all; that compares unequal to drums, so such a track counts
    // as not a drum track.
    return context.partKind (track) == sv::song::PartKind::drums;
}

void TrackEditor::pickVoice (int note)
{
    // voice and the grid's pickedNote must stay equal, so a new pick goes through here rather than
    // setting either one alone.
    voice = note;
    if (drumGrid.pickedNote != note)
    {
        drumGrid.pickedNote = note;
        drumGrid.repaint();
    }
    repaint();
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
        if (voice >= 0)
            pickVoice (-1);
    }
    const int count = (int) context.status().trackInfos.size();
    // With 5 tracks, 7 becomes 4 and -1 becomes 0; an empty song also gives 0, which is then no
    // valid index.
    track = count < 1 || t < 0 ? 0 : std::min (t, count - 1);
    // Drops a ruler drag under way, since its bars belong to the song as it was. mouseDrag() and
    // mouseUp() return early once pickFrom is below 0. This also happens when refresh() reloads
    // the open track.
    pickFrom = pickTo = -1;
    auto view = count > 0 ? context.partView (track) : sv::song::job::PartView{};
    const auto editors = dock::editorsFor (count > 0 ? context.partKind (track) : std::nullopt, view);
    // A part the roll shows stays in it when its last note is erased there, so the erase can be undone.
    const bool stillInRoll =
        notesShown && view.valid && dock::samePart (noteGrid.track, noteGrid.songTitle, noteGrid.partName, track, view);
    // stillInRoll needs the old notesShown and the part the roll still holds, so it is worked out
    // before this line and before loadNoteGrid() overwrite them.
    notesShown = editors.notes || stillInRoll;
    // The drum grid loads first because loadNoteGrid() takes the view over by move.
    if (editors.drums)
        loadDrumGrid (view);
    if (notesShown)
        loadNoteGrid (std::move (view));
    drumGrid.setVisible (editors.drums);
    // When a part qualifies for both grids the drum grid is the one seen; the roll is loaded but
    // stays hidden, as both fill the same band.
    noteGrid.setVisible (notesShown && !editors.drums);
    layOut();
    repaint();
}

// Callers assign the grid's notes before this, because the view is placed by the front note.
void TrackEditor::startAfresh (GridFrame& g)
{
    // No undo, no pick, the view on the first note's bar.
    g.undo.clear();
    g.pickStart = g.pickEnd = -1.0;
    g.dirty = false;
    // Rounds down to a multiple of 4 beats: a first note at 9.5 gives 8.
    const double first = g.notes.empty() ? 0.0 : std::floor (g.notes.front().start / 4.0) * 4.0;
    const double song = g.songBeats();
    g.viewBeats = std::clamp (song, grid::minViewBeats, 16.0);
    // In a 32-beat song the view is 16 beats long, so 8 stays 8, while a first note at 30 gives 28
    // and is pulled back to 16, where the view ends with the song. The inner max keeps the upper
    // limit from falling below 0 when the song is shorter than the view, which std::clamp does not
    // allow.
    g.viewStart = std::clamp (first, 0.0, std::max (0.0, song - g.viewBeats));
    g.lastView = juce::Time::getMillisecondCounter();
    g.sendLoop();
    g.repaint();
}

void TrackEditor::loadDrumGrid (const sv::song::job::PartView& view)
{
    // Same part: same index, song and name; a part removed before it must not get its edits.
    const bool same = dock::samePart (drumGrid.track, drumGrid.songTitle, drumGrid.partName, track, view);
    // From here the grid names the new part, so the comparison above has to come first. An invalid
    // view still updates these fields but leaves the notes, kit and flags as they were.
    drumGrid.track = track;
    drumGrid.songTitle = view.title;
    drumGrid.partName = view.name;
    drumGrid.bars = std::max (1, view.songBars);
    drumGrid.sections = view.sections;
    if (!view.valid)
        return;
    drumGrid.feel = context.status().song.groove;
    drumGrid.updateFeelText();
    const auto kitKey = view.changeKey + "|" + view.title + "|" + juce::String (track);
    // Edits reload the open track often, so the kit is loaded only when its key differs. select()
    // empties the key to force a load for another track.
    if (kitKey != drumGrid.kitKey)
    {
        drumGrid.kitKey = kitKey;
        drumGrid.loadKit();
    }
    // Another part always brings its own notes. For the same part the view's notes are taken only
    // when nothing is unsent or on its way, or a reload would wipe out a stroke just painted.
    if (!same || !(drumGrid.dirty || drumGrid.committing))
        drumGrid.notes = view.notes;
    if (!same)
        startAfresh (drumGrid);
    // Cleared only after the notes were chosen: the first reload after a commit still keeps the
    // grid's notes, and the next one takes the view's unless there are new edits.
    drumGrid.committing = false;
    // Built from the grid's notes rather than the view's, so the rows also cover edits the song
    // does not have yet.
    drumGrid.rows = sv::ui::drums::buildRows (drumGrid.notes, view.drumSamples);
    drumGrid.repaint();
}

// The view comes by value so that its notes can be moved into the roll; nothing may read
// view.notes after that.
void TrackEditor::loadNoteGrid (sv::song::job::PartView view)
{
    auto& roll = noteGrid;
    const bool same = dock::samePart (roll.track, roll.songTitle, roll.partName, track, view);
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
        // The selection belongs to the old part's notes; reloading the same part keeps it.
        roll.selected.clear();
        startAfresh (roll);
        roll.lowestPitch = sv::ui::notes::centredLowest (roll.notes, roll.is808, roll.getHeight());
    }
    roll.committing = false;
    roll.repaint();
}

bool TrackEditor::focusTaken() const
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == nullptr)
        return false;
    // The focused component may be anywhere in the program, so typing in a field outside this
    // editor also keeps its keys.
    if (dynamic_cast<juce::TextEditor*> (focused) != nullptr || dynamic_cast<juce::ComboBox*> (focused) != nullptr)
        return true;
    // A holder is null while its panel is closed. isParentOf() looks through all levels, so focus
    // on a control deep inside a panel counts too.
    for (auto* panel : { vocalPanel.get(), tunePanel.get(), chopPanel.get(), padPanel.get() })
        if (panel != nullptr && (panel == focused || panel->isParentOf (focused)))
            return true;
    return false;
}

void TrackEditor::followDrums (juce::uint32 at)
{
    auto& g = drumGrid;
    const bool showing = isVisible() && g.isVisible() && context.partKind (g.track) == sv::song::PartKind::drums;
    if (!showing)
    {
        // Repeated on each tick while the drums are hidden, so the input never stays routed to a
        // grid that is out of sight.
        if (g.track >= 0)
            context.routeDrumInput (g.track, false);
        return;
    }

    // MIDI notes and the computer keys go to the drums while they show; the pad panels take them first.
    const bool panelOpen = context.chopPadsTakeNotes() || context.drumPadsOpen();
    context.routeDrumInput (g.track, true);
    // With a pad panel open the hits are not fetched here and the focus is left alone.
    if (!panelOpen)
    {
        // Tried again on each tick, so the drums regain the keys once a text field or panel gives
        // them up. JUCE can focus only a component that is on screen, hence isShowing().
        if (!focusTaken() && juce::Component::getCurrentlyFocusedComponent() != &g && g.isShowing())
            g.grabKeyboardFocus();
        g.takeHits (context.takePadHits());
    }

    const auto state = context.drumTrackState (g.track);
    if (state.canSwap != g.canSwap)
    {
        g.canSwap = state.canSwap;
        g.repaint();
    }
    if (state.voicesWithFx != g.voicesWithFx)
    {
        g.voicesWithFx = state.voicesWithFx;
        g.repaint();
    }
    // The count tells one swap from the next even if both carry the same message. The notice lasts
    // 5 seconds: seen at 12000, it ends at 17000.
    if (state.swapCount != g.nowCount)
    {
        g.nowCount = state.swapCount;
        g.nowMessage = state.swappedIn;
        g.nowUntil = at + 5000;
        g.repaint();
    }
    // A swapped row is heard once its new kit is in, and never over the loop.
    if (g.swappedNote >= 0 && g.kitGeneration->load() != g.kitGenerationAtSwap && !g.loopPlays())
    {
        context.auditionDrum (g.swappedNote, 0.9f);
        // Clearing the note makes it sound once per swap. While the loop plays the note stays
        // pending, and it is heard after the loop stops.
        g.swappedNote = -1;
    }
}

void TrackEditor::refresh (const sv::ui::Tick& tick)
{
    calls.add ("refresh");
    const bool drums = drumTrack();
    if (voice >= 0 && !drums)
        pickVoice (-1);
    // Runs before the grids are followed, so that they work on reloaded notes.
    if (tick.status.songVersion != seenEdits)
    {
        seenEdits = tick.status.songVersion;
        select (track);
    }
    // Called even when the grid is hidden, because followDrums() is also what switches the drum
    // input off.
    if (drumGrid.track >= 0)
        followDrums (tick.at);
    if (drumGrid.isVisible() && drumGrid.track >= 0)
    {
        drumGrid.followLoopState();
        drumGrid.followPlayhead (tick.at);
        // Drum edits are sent even mid-drag: a long paint stroke is heard as it grows.
        if (dock::commitDue (drumGrid.dirty, false, drumGrid.lastEdit, tick.at))
        {
            // From here until the reload, committing protects the notes in place of dirty. An edit
            // made in between sets dirty again and is sent by a later commit.
            drumGrid.dirty = false;
            drumGrid.committing = true;
            context.setNotes (drumGrid.track, drumGrid.notes);
            drumGrid.repaint();
        }
    }
    if (notesShown && noteGrid.track >= 0)
        followNotes (tick.at);
    followHeader();
    // Comes after the reload because the signature includes seenEdits.
    warmPrinted (tick.at);
}

void TrackEditor::followNotes (juce::uint32 at)
{
    auto& roll = noteGrid;
    roll.followLoopState();
    roll.followPlayhead (at);
    // Never mid-drag: the notes are sent once the gesture ends and the user pauses.
    if (dock::commitDue (roll.dirty, roll.drag != GridFrame::Drag::none, roll.lastEdit, at))
    {
        roll.dirty = false;
        roll.committing = true;
        // What is sent is the result of committed(); the roll's own list stays as it is.
        context.setNotes (roll.track, sv::ui::notes::committed (roll.notes));
        roll.repaint();
    }
}

void TrackEditor::followHeader()
{
    const int rating = context.ratingOf (track);
    const auto mix = context.trackMix (std::clamp (track, 0, 15));
    const auto mirror = [this] (juce::Button& b, bool on)
    {
        if (b.getToggleState() == on)
            return;
        // Without a notification the click handler does not run; otherwise mirroring a rating or a
        // mute would queue it as a new edit.
        b.setToggleState (on, juce::dontSendNotification);
        repaint (b.getBounds());
    };
    // One signed rating drives both buttons: above 0 lights the first, below 0 the second, and 0
    // neither.
    mirror (loveButton, rating > 0);
    mirror (notThisButton, rating < 0);
    mirror (muteButton, mix.mute);
    mirror (soloButton, mix.solo);
}

void TrackEditor::warmPrinted (juce::uint32 at)
{
    const auto mix = context.rackMix (std::clamp (track, 0, 15));
    const bool isPrinted = dock::printed (mix);
    auto key = dock::printSignature (mix, track, seenEdits, isPrinted);
    // Any change restarts the wait, so a knob being turned keeps pushing the warm-up back. If the
    // mix last changes at 5000, the file is started at the first tick after 6200 with no other job
    // running.
    if (key != printedKey)
    {
        printedKey = std::move (key);
        printedKeyTime = at;
        printedStarted = false;
    }
    if (!dock::warmUpDue (isPrinted, printedStarted, printedKeyTime, at, context.backgroundJobs()))
        return;
    // The worker holds only the track: the dock may be gone before the file is made, and the
    // processor keeps the file in its cache for the drags and freezes that follow.
    const int printedTrack = track;
    // A launch that is refused leaves this false, so the next tick tries again.
    printedStarted = context.launchCounted ([printedTrack] (sv::ui::ProcessorJobs& jobs) { (void) jobs.fileToDrag (printedTrack); });
}

void TrackEditor::resized()
{
    layOut();
    calls.add ("resized", getWidth(), getHeight(), dockTab);
}

// The panel buttons are not placed here but in showControls(), during painting, since their slots
// depend on the open track.
void TrackEditor::layOut()
{
    const int w = getWidth(), h = getHeight();
    const auto header = dock::headerLayout (w, h);
    prevButton.setBounds (header.prev);
    nextButton.setBounds (header.next);
    soloButton.setBounds (header.solo);
    muteButton.setBounds (header.mute);
    swapButton.setBounds (header.swap);
    pitchUpButton.setBounds (header.pitchUp);
    pitchDownButton.setBounds (header.pitchDown);
    const auto band = dock::bandBounds (w, h);
    drumGrid.setBounds (band);
    noteGrid.setBounds (band);
    sliceButton.setBounds (dock::sliceBounds (w));
}
