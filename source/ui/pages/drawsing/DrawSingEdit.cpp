// Draw & sing's gestures on the canvas and its keys. The decisions are DrawSingEditRules'; here they
// meet the page's members. Message thread.

#include "ui/pages/drawsing/DrawSing.h"

#include "ui/pages/drawsing/DrawSingEditRules.h"
#include "ui/pages/drawsing/DrawSingRules.h"
#include "ui/pages/drawsing/DrawSingVoiced.h"

#include <algorithm>
#include <cmath>

namespace
{
namespace ds = sv::ui::drawsing;

// The strip from here down to ds::rollTop is the ruler: mouseDown takes a press there as setting
// the marker, not as a note gesture.
constexpr float rulerTop = 48.0f;
constexpr double sameBeat = 1e-6; // beats an Option-drag copy must move to stay

/** Linux and Windows: Ctrl is the command key, so a Ctrl press opens the menu as a right press does. */
bool popupPress (const juce::ModifierKeys& mods)
{
    return mods.isPopupMenu() || mods.isCtrlDown();
}

// Notes are named by id wherever a name must outlast an insert, erase or sort, since those shift
// the indexes. This turns an id back into its present index, or -1 when no note has it.
int indexOfId (const std::vector<DrawSing::Note>& notes, int id)
{
    for (int i = 0; i < (int) notes.size(); ++i)
        if (notes[(size_t) i].id == id)
            return i;
    return -1;
}

// Selected is an index, so the sort would leave it on a different note. Its id is read first and
// looked up afterwards: with starts 0, 4, 1 and selected 2, the order becomes 0, 1, 4 and selected
// becomes 1. Notes with equal starts keep their order.
void sortKeeping (std::vector<DrawSing::Note>& notes, int& selected)
{
    const int id = selected >= 0 && selected < (int) notes.size() ? notes[(size_t) selected].id : -1;
    std::stable_sort (notes.begin(), notes.end(), [] (const auto& a, const auto& b) { return a.start < b.start; });
    selected = id >= 0 ? indexOfId (notes, id) : -1;
}
} // namespace

//==================================================================================================
// The selection and the note operations.

std::set<int> DrawSing::selection() const
{
    return ds::selectionOf (notes, selected, picked);
}

// An index outside the notes leaves the selection as it was. Picked and selected are set together,
// so the current note is also the one picked.
void DrawSing::pickOnly (int i)
{
    if (i < 0 || i >= (int) notes.size())
        return;
    picked = { notes[(size_t) i].id };
    selected = i;
}

void DrawSing::deleteSelection()
{
    // The ids are collected before anything is erased, because the selection depends on selected,
    // an index that erasing makes stale.
    const auto ids = selection();
    if (ids.empty())
        return;
    std::erase_if (notes, [&ids] (const Note& n) { return ids.count (n.id) > 0; });
    picked.clear();
    selected = -1;
    untouched = false;
    showTools();
    repaint();
}

void DrawSing::duplicateSelection()
{
    const auto ids = selection();
    if (ids.empty())
        return;
    // The copies get fresh ids through nextId, which is passed by reference and moves on by one
    // for each copy made.
    auto copies = ds::duplicatesOf (notes, ids, ds::snapStep (viewBeats), sectionBeats(), nextId);
    if (copies.empty())
    {
        status = "No room after these notes in this section";
        repaint();
        return;
    }
    // The first copy's id is kept now because the loop below moves the copies out, and the sort
    // then decides where that note ends up. It becomes the current note.
    const int first = copies.front().id;
    picked.clear();
    for (auto& copy : copies)
    {
        picked.insert (copy.id);
        notes.push_back (std::move (copy));
    }
    selected = -1;
    sortKeeping (notes, selected);
    selected = indexOfId (notes, first);
    untouched = false;
    status = juce::String ((int) copies.size()) + " notes copied: drag them anywhere";
    showTools();
    repaint();
}

// Acts on the whole selection, though it needs a valid current note to start. What 4 sets st to
// 0.5, what 3 switches it between 0 and 1, and other values change nothing.
void DrawSing::toggle (int what)
{
    calls.add ("toggle", what);
    if (selected < 0 || selected >= (int) notes.size())
        return;
    const auto ids = selection();
    float value = 0.5f;
    if (what == 3)
    {
        // One note at or below 0 is enough to turn them all on. Values 1, 0 and 0.5 all become 1,
        // and the next call, finding none off, sets them all to 0.
        const bool anyOff =
            std::any_of (notes.begin(), notes.end(), [&ids] (const Note& n) { return ids.count (n.id) > 0 && n.st <= 0.0f; });
        value = anyOff ? 1.0f : 0.0f;
    }
    else if (what != 4)
        return;
    for (auto& n : notes)
        if (ids.count (n.id) > 0)
            n.st = value;
    untouched = false;
    showTools();
    repaint();
}

void DrawSing::splitNote()
{
    calls.add ("splitNote");
    splitNoteAt (getMouseXYRelative());
}

void DrawSing::splitNoteAt (juce::Point<int> mouse)
{
    const auto c = canvas();
    int under = -1;
    double mouseBeat = 0.0;
    // Outside these bounds, or left of beat 0, under stays -1 and splitCut falls back on the
    // marker or the current note.
    if (mouse.x > 17 && mouse.y > 69 && (float) mouse.y < ds::rollTop + c.rollHeight && (float) mouse.x < c.areaRight)
    {
        const auto point = mouse.toFloat();
        mouseBeat = ds::beatAt (c, point.x);
        if (mouseBeat >= 0.0)
            under = noteAt (point);
    }
    const auto cut = ds::splitCut (notes, selected, under, mouseBeat, markerBeat);
    if (cut.index >= 0)
        selected = cut.index; // the note aimed at is current even when it is too short to cut
    if (cut.problem.isNotEmpty())
    {
        status = cut.problem;
        repaint();
        return;
    }
    untouched = false;
    auto& note = notes[(size_t) cut.index];
    const double oldLength = note.length;
    // Order matters: secondPart works out the rest from the note's full length, so the note is
    // shortened only afterwards. The old length is kept above for scaling the cut in the take.
    auto part = ds::secondPart (note, cut.offset, nextId++);
    note.length = cut.offset;
    if (voiced != nullptr)
    {
        // The take is cut alike, so both parts render from it without singing again.
        const std::scoped_lock lock (voiced->segLock);
        // The lock is held to the end of this block, covering the changes to heardNotes, segs and
        // sungById together.
        auto& heard = voiced->heardNotes;
        if (const int h = indexOfId (heard, note.id); h >= 0)
        {
            // The heard note may differ in length from the drawn one, so it is cut at the same
            // share, not the same beat. A cut at 1 of 2 beats falls at 1.5 in a heard note of 3.
            const double heardOffset = cut.offset / oldLength * heard[(size_t) h].length;
            auto heardPart = ds::secondPart (heard[(size_t) h], heardOffset, part.id);
            heard[(size_t) h].length = heardOffset;
            heard.insert (heard.begin() + h + 1, std::move (heardPart));
        }
        voiced->segs.erase (note.id);
        // The stored note is cut only if its start and pitch still match the note on the canvas.
        // The second part is then stored under its own id, before it is moved into notes below.
        if (const auto sent = voiced->sungById.find (note.id);
            sent != voiced->sungById.end() && std::abs (sent->second.start - note.start) <= sameBeat && sent->second.pitch == note.pitch)
        {
            sent->second.length = cut.offset;
            voiced->sungById[part.id] = part;
        }
    }
    // Going in right behind the first part keeps the notes in start order. The insert can move the
    // vector's storage, so the note reference must not be used after this line.
    notes.insert (notes.begin() + cut.index + 1, std::move (part));
    selected = cut.index + 1;
    showTools();
    repaint();
}

// One routine serves both directions: true takes a state from the undo stack and leaves the
// present one on the redo stack, false does the reverse. An empty source stack changes nothing.
void DrawSing::undo (bool back)
{
    calls.add ("undo", back);
    auto& source = back ? undoStack : redoStack;
    auto& target = back ? redoStack : undoStack;
    if (source.empty())
        return;
    target.push_back (notes);
    notes = std::move (source.back());
    source.pop_back();
    // The restored notes become the baseline at once. Otherwise trackChanges would take them for a
    // new edit and push an undo point, which clears the redo stack.
    undoNotes = notes;
    undoKey = noteKey();
    selected = -1;
    showTools();
    repaint();
}

// Finds edits by comparing noteKey with the last one seen, so the editing methods need not report
// their changes. Both this and followHistory must leave the keys matching the notes shown, or a
// change of section would count as an edit.
void DrawSing::trackChanges (juce::uint32 now)
{
    followHistory();
    if (const auto key = noteKey(); key != lastKey)
    {
        lastKey = key;
        lastEditMs = now;
    }
    // While a note is being moved or stretched dragMode is not 0, so no point is pushed until the
    // release and the whole drag becomes one undo step.
    if (lastKey != undoKey && dragMode == 0)
    {
        // The point pushed is undoNotes, the state before the edit. With no key and no notes
        // recorded yet there is nothing to go back to.
        if (undoKey.isNotEmpty() || !undoNotes.empty())
            ds::pushUndoPoint (undoStack, redoStack, undoNotes);
        undoNotes = notes;
        undoKey = lastKey;
    }
    undoButton.setEnabled (!undoStack.empty());
    redoButton.setEnabled (!redoStack.empty());
}

// Gives each section its own undo and redo stacks. When the section changes, the live stacks are
// stored under the old name and those kept for the new name, if there are any, are brought back.
void DrawSing::followHistory()
{
    // By song too, so another song's section of the same name never gets this one's notes.
    const auto* section = ds::sectionAt (context.status(), sectionBox.getSelectedItemIndex());
    const auto name = section != nullptr ? context.songFolder().getFullPathName() + "|" +
                                               juce::String::fromUTF8 (section->name.data(), (int) section->name.size())
                                         : juce::String();
    if (name == historySection)
        return;
    if (historySection.isNotEmpty())
        sectionHistories[historySection] = { std::move (undoStack), std::move (redoStack) };
    // The stacks may just have been moved from, which leaves their contents unspecified. Clearing
    // them makes sure a section without a stored history starts empty.
    undoStack.clear();
    redoStack.clear();
    if (const auto kept = sectionHistories.find (name); kept != sectionHistories.end())
    {
        undoStack = std::move (kept->second.first);
        redoStack = std::move (kept->second.second);
        sectionHistories.erase (kept);
    }
    historySection = name;
    // The notes shown now are where this section's history goes on from, not a change.
    undoNotes = notes;
    // Setting both keys stops trackChanges, which calls this first, from seeing the newly shown
    // notes as an edit.
    undoKey = lastKey = noteKey();
}

juce::StringArray DrawSing::lyricWords() const
{
    return ds::wordsOf (lyricsBox.getText());
}

juce::String DrawSing::nextWord() const
{
    // The number of notes picks the word: with two notes on the canvas, the third drawn gets
    // words[2], the third word.
    return ds::nextWordOf (lyricWords(), (int) notes.size());
}

void DrawSing::previewNote (int i)
{
    previewFromTake (i);
}

void DrawSing::setMarker (const juce::ModifierKeys& mods, float x)
{
    const auto c = canvas();
    // Without Shift the marker goes exactly where the mouse is; with Shift it snaps. Either way
    // markerFor keeps it within the section.
    markerBeat = ds::markerFor (ds::beatAt (c, x), mods.isShiftDown(), ds::snapStep (viewBeats), sectionBeats());
    // If the song is playing, it starts again from the marker. A drag along the ruler comes
    // through here on each move, so playback follows the mouse.
    if (context.songPlayhead().playing)
        context.playSongFrom (ds::playStartSeconds (context.status(), sectionBox.getSelectedItemIndex(), markerBeat) * ds::songRate);
    repaint();
}

//==================================================================================================
// The mouse.

void DrawSing::mouseMove (const juce::MouseEvent& e)
{
    // Repaints only when the hovered handle changes, not on each mouse move.
    const int k = handleAt (e.position);
    if (k != hoverHandle)
    {
        hoverHandle = k;
        repaint();
    }
    setMouseCursor (k >= 0 ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
}

// Decides what the press starts, and the state set here steers mouseDrag and mouseUp. The order of
// the tests settles overlaps: the ruler comes before a handle, a handle before a note, and only a
// plain press on empty roll draws one.
void DrawSing::mouseDown (const juce::MouseEvent& e)
{
    setWantsKeyboardFocus (true);
    if (isShowing()) // off screen (a test's page) there is no focus to take
        grabKeyboardFocus();
    const auto c = canvas();
    const auto p = e.position;
    const int k = handleAt (p);
    if (p.x < ds::gridLeft && k < 0)
        return;
    if (p.x >= ds::gridLeft && p.y >= rulerTop && p.y < ds::rollTop && p.x < ds::gridLeft + c.gridWidth)
    {
        markerDrag = true;
        setMarker (e.mods, p.x);
        return;
    }
    if (k >= 0)
    {
        auto ids = selection();
        if (ids.empty() && selected >= 0 && selected < (int) notes.size())
            ids.insert (notes[(size_t) selected].id);
        if (e.getNumberOfClicks() >= 2)
        {
            for (auto& n : notes)
                if (ids.count (n.id) > 0)
                    ds::setLane (n, k, 0.0f);
            // A double click resets the lane to 0 and ends there. With no handle held, further
            // movement reaches dragNotes, which does nothing while dragMode is 0.
            dragHandle = -1;
            showTools();
        }
        else
        {
            dragHandle = k;
            handleDragY = p.y;
            handleOrigins.clear();
            // Values are recorded as they were at the press. A selected note that stillAsSung
            // turns down gets no entry, so mouseDrag passes it over.
            for (const auto& n : notes)
                if (ids.count (n.id) > 0 && ds::stillAsSung (n, takeNotes()))
                    handleOrigins[n.id] = ds::laneValues (n);
        }
        repaint();
        return;
    }
    if (p.y < ds::rollTop || p.y >= ds::rollTop + c.rollHeight || p.x >= ds::gridLeft + c.gridWidth)
        return;

    untouched = false;
    if (const int i = noteAt (p); i >= 0)
    {
        pressNote (e, i);
        return;
    }
    if (popupPress (e.mods))
    {
        noteMenu (-1);
        return;
    }
    // On Linux and Windows the command key is Ctrl, which popupPress has already caught, so there
    // only Shift starts a band. Shift adds to the picks; Command alone starts from none.
    if (e.mods.isShiftDown() || e.mods.isCommandDown())
    {
        bandActive = true;
        bandFrom = bandTo = p;
        if (!e.mods.isShiftDown())
        {
            picked.clear();
            selected = -1;
        }
        repaint();
        return;
    }

    picked.clear();
    auto note = ds::drawnNote (ds::beatAt (c, p.x), pitchAt (p.y), nextWord(), nextId++, ds::snapStep (viewBeats));
    // A press before beat 0 or past the section's end adds no note, though its id has been used
    // up. Gaps in the ids do no harm, as they only need to differ.
    if (note.start < 0.0 || note.start >= sectionBeats())
        return;
    notes.push_back (std::move (note));
    selected = (int) notes.size() - 1;
    // The same press goes on as a stretch, so dragging sets the new note's length. The note sits
    // at the end of the vector until releaseNotes sorts it.
    dragMode = 2;
    context.pitchBeep (notes.back().pitch);
    repaint();
}

// The menu, the word editor and the Shift toggle finish at the press. What is left starts a move,
// a stretch or, with Option, a move of copies.
void DrawSing::pressNote (const juce::MouseEvent& e, int i)
{
    const bool option = e.mods.isAltDown();
    if (popupPress (e.mods))
    {
        noteMenu (i);
        return;
    }
    if (!option && e.getNumberOfClicks() >= 2)
    {
        showWordEditor (i);
        return;
    }
    if (e.mods.isShiftDown() && !option)
    {
        auto ids = selection();
        const int id = notes[(size_t) i].id;
        const bool removed = ids.erase (id) > 0;
        if (!removed)
            ids.insert (id);
        picked = ids;
        selected = ids.empty() ? -1 : i;
        // When the pressed note leaves the selection, another must become current. The loop runs
        // on to the end, so it is the last picked note in vector order.
        if (removed && !ids.empty())
            for (int j = 0; j < (int) notes.size(); ++j)
                if (ids.count (notes[(size_t) j].id) > 0)
                    selected = j;
        showTools();
        repaint();
        return;
    }

    // Pressing a note that is already picked keeps the whole selection, so the notes can be
    // dragged together.
    if (isPicked (i))
        selected = i;
    else
        pickOnly (i);
    const auto rect = noteRect (notes[(size_t) i]);
    // A press within stretchEdge of the right edge stretches (2), elsewhere it moves (1). Option
    // always moves, since the copies must leave their originals.
    dragMode = !option && rect.getRight() - e.position.x < ds::stretchEdge ? 2 : 1;
    copiedIds.clear();
    if (option)
    {
        const auto ids = selection();
        // The count is fixed before the loop because the loop appends to notes, and only the notes
        // there at the press are to be copied.
        const int existing = (int) notes.size();
        std::set<int> copies;
        for (int j = 0; j < existing; ++j)
            if (ids.count (notes[(size_t) j].id) > 0)
            {
                auto copy = notes[(size_t) j];
                copy.id = nextId++;
                copies.insert (copy.id);
                copiedIds.push_back (copy.id);
                notes.push_back (std::move (copy));
                if (j == i)
                    selected = (int) notes.size() - 1;
            }
        // With the copies picked, dragOrigins below records them and not the originals, so the
        // originals stay in place during the drag.
        picked = copies;
    }
    dragOrigins.clear();
    for (const auto id : selection())
        if (const int j = indexOfId (notes, id); j >= 0)
            dragOrigins[id] = { notes[(size_t) j].start, notes[(size_t) j].pitch };
    // Moves are measured from this beat and pitch, so a note does not jump to put its start under
    // the mouse.
    dragBeat = ds::beatAt (canvas(), e.position.x);
    dragPitch = pitchAt (e.position.y);
    previewNote (selected);
    showTools();
    repaint();
}

void DrawSing::mouseDrag (const juce::MouseEvent& e)
{
    if (markerDrag)
        setMarker (e.mods, e.position.x);
    else if (dragHandle >= 0)
    {
        // The value is worked out each time from the one at the press, not from the last move, so
        // rounding does not build up. Moving the mouse up raises it, as y grows downwards.
        for (auto& n : notes)
            if (const auto origin = handleOrigins.find (n.id); origin != handleOrigins.end())
                ds::setLane (
                    n, dragHandle,
                    ds::laneDragged (dragHandle, origin->second[(size_t) dragHandle], handleDragY - e.position.y, e.mods.isShiftDown()));
        repaint();
    }
    else if (bandActive)
        dragBand (e);
    else
        dragNotes (e);
}

void DrawSing::dragBand (const juce::MouseEvent& e)
{
    bandTo = e.position;
    // Without Shift the picks are rebuilt on each move, so a note the band no longer covers is
    // dropped. With Shift, notes caught once stay picked.
    if (!e.mods.isShiftDown())
        picked.clear();
    const auto c = canvas();
    for (int i = 0; i < (int) notes.size(); ++i)
        if (ds::bandCatches (bandFrom, bandTo, noteRect (notes[(size_t) i]), c.rowHeight))
        {
            picked.insert (notes[(size_t) i].id);
            selected = i;
        }
    if (selected >= 0 && (selected >= (int) notes.size() || picked.count (notes[(size_t) selected].id) == 0))
        selected = -1;
    repaint();
}

// A stretch changes only the current note, a move shifts all those in dragOrigins. Without a valid
// current note or a dragMode, as after a press that started nothing, it returns at once.
void DrawSing::dragNotes (const juce::MouseEvent& e)
{
    if (selected < 0 || selected >= (int) notes.size() || dragMode == 0)
        return;
    const auto c = canvas();
    const double step = ds::snapStep (viewBeats);
    const double beat = ds::beatAt (c, e.position.x);
    auto& current = notes[(size_t) selected];
    if (dragMode == 2)
        current.length = ds::stretchedLength (beat, current.start, step);
    else
    {
        std::vector<ds::MoveOrigin> origins;
        for (const auto& n : notes)
            if (const auto o = dragOrigins.find (n.id); o != dragOrigins.end())
                origins.push_back ({ o->second.first, n.length, o->second.second });
        // One move is found for the group and added to the starts and pitches from the press, so
        // the notes keep their distances even when one of them meets a limit.
        const auto move = ds::clampedMove (origins, beat - dragBeat, pitchAt (e.position.y) - dragPitch, step, sectionBeats());
        // Comparing the pitch before and after means the note sounds when it reaches another row,
        // not on each small mouse move.
        const int pitchBefore = current.pitch;
        for (auto& n : notes)
            if (const auto o = dragOrigins.find (n.id); o != dragOrigins.end())
            {
                n.start = o->second.first + move.dt;
                n.pitch = o->second.second + move.dp;
            }
        if (current.pitch != pitchBefore)
            previewNote (selected);
    }
    repaint();
}

void DrawSing::mouseUp (const juce::MouseEvent&)
{
    if (markerDrag)
    {
        markerDrag = false;
        return;
    }
    if (dragHandle >= 0)
    {
        previewNote (selected);
        dragHandle = -1;
        handleOrigins.clear();
        showTools();
        repaint();
        return;
    }
    if (bandActive)
    {
        bandActive = false;
        if (!picked.empty() && (selected < 0 || selected >= (int) notes.size()))
            for (int i = 0; i < (int) notes.size() && selected < 0; ++i)
                if (picked.count (notes[(size_t) i].id) > 0)
                    selected = i;
        showTools();
        repaint();
        return;
    }
    releaseNotes();
}

// Ends a draw, stretch, move or copy. Setting dragMode back to 0 lets trackChanges record the
// result as an undo point.
void DrawSing::releaseNotes()
{
    dragMode = 0;
    if (!copiedIds.empty())
    {
        const bool movedAway = std::any_of (notes.begin(), notes.end(),
                                            [this] (const Note& n)
                                            {
                                                const auto o = dragOrigins.find (n.id);
                                                return o != dragOrigins.end() &&
                                                       (std::abs (n.start - o->second.first) > sameBeat || n.pitch != o->second.second);
                                            });
        if (movedAway)
        {
            const int count = (int) copiedIds.size();
            status = juce::String (count) + (count == 1 ? " note copied" : " notes copied");
        }
        else
        {
            // Copies that were not moved would lie exactly on their originals, so they are removed
            // again. That leaves nothing selected.
            const std::set<int> copies (copiedIds.begin(), copiedIds.end());
            std::erase_if (notes, [&copies] (const Note& n) { return copies.count (n.id) > 0; });
            picked.clear();
            selected = -1;
        }
        copiedIds.clear();
    }
    dragOrigins.clear();
    // The sort waits for the release because dragNotes relies on selected staying the same index
    // throughout the drag.
    sortKeeping (notes, selected);
    showTools();
    repaint();
}

void DrawSing::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.mods.isCommandDown() || e.mods.isCtrlDown())
    {
        // The two factors cancel out, 0.8 x 1.25 = 1, so a step in and a step out undo each other.
        zoom (wheel.deltaY > 0.0f ? 0.8 : 1.25, e.position.x);
        return;
    }
    // The larger of the two deltas decides the direction. Shift turns an ordinary vertical wheel
    // into a scroll through time.
    const bool sideways = std::abs (wheel.deltaX) > std::abs (wheel.deltaY);
    if (e.mods.isShiftDown() || sideways)
    {
        const float d = sideways ? wheel.deltaX : wheel.deltaY;
        viewStart = ds::scrolledStart (viewStart, viewBeats, d, sectionBeats());
        repaint();
        return;
    }
    if (const int n = ds::wheelRows (wheelAccum, wheel.deltaY, wheel.isSmooth); n != 0)
    {
        topPitch = std::clamp (topPitch + n, ds::lowestTopPitch, ds::highestTopPitch);
        repaint();
    }
}

void DrawSing::mouseMagnify (const juce::MouseEvent& e, float scale)
{
    // The factor passed to zoom is the inverse of the pinch: a scale of 1.25 gives 0.8, the same
    // as one wheel step up. The test also prevents a division by zero.
    if (scale > 0.0f)
        zoom (1.0 / scale, e.position.x);
}

//==================================================================================================
// The keys.

bool DrawSing::keyPressed (const juce::KeyPress& key)
{
    const bool current = selected >= 0 && selected < (int) notes.size();
    // KeyAction is told whether anything is selected, so Delete and Escape count as unused when
    // there is nothing for them to act on.
    switch (ds::keyAction (key, !selection().empty()))
    {
        case ds::KeyAction::none:
            return false;
        case ds::KeyAction::deleteSelection:
            deleteSelection();
            break;
        case ds::KeyAction::dropPick:
            picked.clear();
            selected = -1;
            showTools();
            repaint();
            break;
        case ds::KeyAction::duplicate:
            duplicateSelection();
            break;
        case ds::KeyAction::pickAll:
            pickAll();
            break;
        case ds::KeyAction::undo:
            undo (true);
            break;
        case ds::KeyAction::redo:
            undo (false);
            break;
        case ds::KeyAction::split:
            splitNote();
            break;
        case ds::KeyAction::straighten:
            toggle (3);
            break;
        case ds::KeyAction::hold:
            if (current)
                flipFlag (ds::flipHold);
            break;
        case ds::KeyAction::slide:
            if (current)
                flipFlag (ds::flipSlide);
            break;
        case ds::KeyAction::vibrato:
            if (current)
                flipFlag (ds::flipVibrato);
            break;
    }
    // The key counts as used even if its action found nothing to do, such as hold without a
    // current note. Only KeyAction::none lets JUCE offer it elsewhere.
    return true;
}
