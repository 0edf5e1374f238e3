/*
 * Turns mouse and key input into edits of a list of melodic notes, plays pitches as they are
 * touched, and paints the rows, notes and piano keys. The frame handles its own bands and passes
 * other presses to the content methods, where a press picks a gesture, drags apply it and the
 * release ends it. Edits push an undo copy first, then change the notes. The selection, dragIndex
 * and the paint order hold positions in the notes vector, not the notes themselves, so code that
 * erases notes must also clear the selection. Typed piano keys stay in heldKeys from press to
 * release.
 */
#include "ui/pages/track/NoteGrid.h"

#include "ui/pages/common/GridTransport.h"
#include "ui/widgets/Guarded.h"

#include <algorithm>
#include <cmath>

namespace grid = sv::ui::grid;
namespace notes = sv::ui::notes;

namespace
{
constexpr float keyColumnVelocity = 0.85f;
constexpr double keyColumnSeconds = 0.6;
constexpr float pianoVelocity = 0.85f, shiftPianoVelocity = 1.0f;
constexpr double pianoSeconds = 8.0; // a held computer key; its release ends the note sooner
constexpr float octaveVelocity = 0.6f;
constexpr double octaveSeconds = 0.25;
const juce::Colour outsideOrange{ 0xfff2a33a };
const juce::Colour darkKey{ 0xff1c1c22 }, lightKey{ 0xffd9d9de }, lightKeyText{ 0xff111114 }, noteName{ 0xff0b1015 };

bool blackKey (int pitch)
{
    // Adding 12 before the second remainder keeps the result in 0 to 11 for negative input as
    // well: -2 gives 10, a black key.
    const int pc = ((pitch % 12) + 12) % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}
} // namespace

NoteGrid::NoteGrid (sv::ui::PageContext& c, const sv::ui::Theme*& t) : GridFrame (c, t, false)
{
    inKeyButton.setClickingTogglesState (true);
    inKeyButton.setToggleState (true, juce::dontSendNotification);
    inKeyButton.setTooltip ("on: notes you move up or down stay in the song's key. off: any note");
    // JUCE flips the toggle before it calls onClick, so the state read here is the new one. Only
    // later draws and moves follow it; notes already placed keep their pitch.
    inKeyButton.onClick = [this]
    {
        inKey = inKeyButton.getToggleState();
        inKeyButton.setButtonText (inKey ? "in key" : "any note");
        repaint();
    };
    addToolbarButton (inKeyButton, false, 4, 84);
}

// Joins two states into one answer: the frame's drag says which band holds the mouse, and only for
// content does the finer gesture count. That gesture can itself be none, as after an Alt-click.
NoteGrid::Drag NoteGrid::dragMode() const
{
    switch (drag)
    {
        case GridFrame::Drag::overview:
            return Drag::overview;
        case GridFrame::Drag::ruler:
            return Drag::ruler;
        case GridFrame::Drag::content:
            return gesture;
        case GridFrame::Drag::none:
            break;
    }
    return Drag::none;
}

notes::Layout NoteGrid::rows() const
{
    // Built afresh on each call from the current size, view and lowest row, so a layout must not
    // be kept across a scroll, zoom or resize.
    return notes::layout (getWidth(), getHeight(), view(), lowestPitch);
}

bool NoteGrid::inNoteColumns (float x) const
{
    return x >= (float) notes::keysRight && x < (float) (notes::keysRight + gridWidth());
}

int NoteGrid::noteAt (juce::Point<float> at, bool& onEnd) const
{
    // Before :: the compiler looks only for namespaces and types, so notes:: is the alias above
    // while the plain notes is the member holding the song's notes.
    const auto hit = notes::noteAt (notes, rows(), at);
    onEnd = hit.onEnd;
    return hit.index;
}

int NoteGrid::toKey (int pitch) const
{
    return notes::toKey (pitch, songKey, minor);
}

void NoteGrid::hear (int pitch, double beats)
{
    // A drag calls this on each move, and lastHeard lets a pitch sound once until another takes
    // over. Callers set it to -1 when the same pitch should sound again.
    if (loopPlays() || pitch == lastHeard)
        return; // the loop plays the notes itself
    lastHeard = pitch;
    context.trackNote (track, pitch, notes::addedVelocity, notes::hearSeconds (beats, context.gridTransport().songBpm()));
}

std::vector<size_t> NoteGrid::notesUnder (juce::Point<float> at) const
{
    const auto l = rows();
    if (!l.inNoteArea (at.y) || !inNoteColumns (at.x))
        return {};
    const auto hit = notes::noteAt (notes, l, at);
    return hit.index < 0 ? std::vector<size_t>() : std::vector<size_t>{ (size_t) hit.index };
}

//==================================================================================================
// The mouse.

void NoteGrid::mouseDown (const juce::MouseEvent& e)
{
    // Focus is needed for keyPressed to get the keys. The resets must come before the frame's
    // mouseDown, since that leads to contentMouseDown, which sets the gesture; done afterwards
    // they would wipe it out.
    grabKeyboardFocus();
    gesture = Drag::none;
    moved = false;
    lastHeard = -1;
    pressPos = e.position;
    GridFrame::mouseDown (e);
}

void NoteGrid::addNote (juce::Point<float> at, const notes::Layout& l)
{
    const double start = notes::addedStart (l.beatAt (at.x), stepsPerBeat);
    // Written as a negated "inside" test so that a start that is not a number is refused too.
    if (!(start >= 0.0 && start < songBeats()))
        return;
    const int row = std::clamp (l.pitchAt (at.y), 0, 127);
    const int pitch = inKey ? toKey (row) : row;
    // Taken before the note is appended, so one undo removes it along with any stretching done in
    // the same press.
    pushUndo();
    notes.push_back ({ start, notes::addedLength (start, newLength, songBeats(), stepsPerBeat), pitch, notes::addedVelocity, false, -1 });
    selected = { notes.size() - 1 };
    dragIndex = (int) notes.size() - 1;
    // Copied after the append on purpose: contentMouseDrag skips indices that dragFrom lacks, so
    // an earlier copy would leave the new note deaf to the drag.
    dragFrom = notes;
    anchorBeat = start;
    anchorPitch = row;
    gesture = Drag::draw;
    hear (pitch, notes.back().length);
    changed();
}

void NoteGrid::contentMouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const auto l = rows();
    if (!l.inNoteArea (p.y))
        return;
    // The key column plays straight through the context, not through hear, so it sounds while the
    // loop plays and on repeated presses of one key.
    if (p.x < (float) notes::keysRight)
    {
        if (p.x >= 0.0f)
            context.trackNote (track, std::clamp (l.pitchAt (p.y), 0, 127), keyColumnVelocity, keyColumnSeconds);
        return;
    }
    if (!inNoteColumns (p.x))
        return;
    const auto hit = notes::noteAt (notes, l, p);
    if (hit.index < 0)
    {
        if (e.mods.isShiftDown())
        {
            gesture = Drag::lasso;
            lassoPos = p;
            repaint();
            return;
        }
        addNote (p, l);
        return;
    }
    const auto i = (size_t) hit.index;
    if (e.mods.isPopupMenu())
    {
        noteMenu (i).showMenuAsync (juce::PopupMenu::Options().withMousePosition(), noteMenuAnswer (i));
        return;
    }
    // Toggles the slide and leaves the gesture at none, so moving the mouse before the release
    // does nothing.
    if (e.mods.isAltDown())
    {
        pushUndo();
        notes[i].slide = !notes[i].slide;
        changed();
        return;
    }
    if (e.mods.isShiftDown())
    {
        // Shift flips membership: erase returns 0 when the note was not selected, and then it is
        // added. A plain press on a note already selected keeps the whole selection, so that a
        // group can be dragged by one of its notes.
        if (selected.erase (i) == 0)
            selected.insert (i);
    }
    else if (selected.count (i) == 0)
    {
        selected = { i };
    }
    // The copy is taken before it is known whether a drag follows; contentMouseUp drops it again
    // after a plain click.
    pushUndo();
    // Drags are computed from this snapshot, never from the last mouse position's result, so
    // limits at the song's edges do not add up and dragging back restores the notes.
    dragFrom = notes;
    anchorBeat = l.beatAt (p.x);
    anchorPitch = l.pitchAt (p.y);
    gesture = hit.onEnd ? Drag::stretch : Drag::move;
    dragIndex = hit.index;
    hear (notes[i].pitch, notes[i].length);
    repaint();
}

void NoteGrid::contentMouseDrag (const juce::MouseEvent& e)
{
    if (gesture == Drag::lasso)
    {
        lassoPos = e.position;
        repaint();
        return;
    }
    if (gesture != Drag::move && gesture != Drag::stretch && gesture != Drag::draw)
        return;
    // The notes can change while the button is held, for instance when Backspace erases the
    // selection, so the index is checked against both lists on each move.
    if (dragIndex < 0 || (size_t) dragIndex >= notes.size() || (size_t) dragIndex >= dragFrom.size())
        return;
    if (!moved)
    {
        // Up to about 2 pixels of travel still counts as a click. Once passed, the threshold no
        // longer applies, so a note can be brought back to where it began.
        if (juce::roundToInt (e.position.getDistanceFrom (pressPos)) <= 2)
            return;
        moved = true;
    }
    const auto l = rows();
    const double song = songBeats(), step = 1.0 / std::max (1, stepsPerBeat);
    const double d = notes::snappedOffset (l.beatAt (e.position.x) - anchorBeat, stepsPerBeat);
    const int rowsMoved = l.pitchAt (e.position.y) - anchorPitch;
    for (auto i : selected)
    {
        if (i >= notes.size() || i >= dragFrom.size())
            continue;
        const auto& from = dragFrom[i];
        auto& n = notes[i];
        if (gesture == Drag::move)
        {
            n.start = notes::movedStart (from.start, d, song, stepsPerBeat);
            n.pitch = notes::movedPitch (from.pitch, rowsMoved, inKey, songKey, minor);
        }
        else
        {
            // A stretch adds the offset to the old length. A drawn note is measured from its own
            // start and includes the step under the pointer: with sixteenths, an offset of 0.5
            // asks for 0.5 + 0.25 = 0.75 beats.
            const double length = gesture == Drag::stretch ? from.length + d : d + step;
            n.length = notes::stretchedLength (length, from.start, song, stepsPerBeat);
        }
    }
    // The note under the mouse speaks for the group: its pitch is the one heard, and its length
    // becomes the length of the next note drawn.
    const auto& dragged = notes[(size_t) dragIndex];
    if (gesture == Drag::move)
        hear (dragged.pitch, dragged.length);
    else
        newLength = dragged.length;
    edited();
}

void NoteGrid::contentMouseUp (const juce::MouseEvent& e)
{
    // Shift is left out because that click was meant to change the selection. A plain click on one
    // note of a group narrows the selection to it, which could not be done on the press without
    // breaking group drags.
    if (gesture == Drag::move && !moved && !e.mods.isShiftDown() && dragIndex >= 0 && (size_t) dragIndex < notes.size())
    {
        if (!undo.empty())
            undo.pop_back(); // a plain click changed nothing
        selected = { (size_t) dragIndex };
    }
    else if (gesture == Drag::lasso)
    {
        const auto picked = notes::lassoed (notes, rows(), pressPos, e.position);
        selected = std::set<size_t> (picked.begin(), picked.end());
    }
    gesture = Drag::none;
    dragIndex = -1;
    repaint();
}

void NoteGrid::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto l = rows();
    if (!l.inNoteArea (e.position.y) || !inNoteColumns (e.position.x))
        return;
    const auto hit = notes::noteAt (notes, l, e.position);
    if (hit.index < 0)
        return;
    // JUCE calls this after the second release, so for plain clicks contentMouseUp has already
    // dropped that press's undo copy and this one stands for the erase.
    pushUndo();
    notes.erase (notes.begin() + hit.index);
    selected.clear();
    edited();
}

void NoteGrid::mouseMove (const juce::MouseEvent& e)
{
    GridFrame::mouseMove (e);
    const auto l = rows();
    auto cursor = juce::MouseCursor::NormalCursor;
    if (l.inNoteArea (e.position.y) && inNoteColumns (e.position.x))
        if (const auto hit = notes::noteAt (notes, l, e.position); hit.index >= 0)
            // The pointing hand: JUCE 7.0.5 builds its dragging hand from a GIF its own decoder misreads.
            cursor = hit.onEnd ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::PointingHandCursor;
    setMouseCursor (cursor);
    repaint();
}

bool NoteGrid::wheelForRows (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Shift or a mostly sideways movement is declined, which leaves the event to the frame's time
    // scrolling.
    if (e.mods.isShiftDown() || std::abs (wheel.deltaX) > std::abs (wheel.deltaY))
        return false;
    // The remainder goes back in with the next event, so small trackpad movements are not lost
    // between calls.
    const auto scrolled = notes::scrollRows ({ lowestPitch, wheelRest }, wheel.deltaY, wheel.isSmooth, rows().rows);
    lowestPitch = scrolled.lowestPitch;
    wheelRest = scrolled.rest;
    repaint();
    return true;
}

//==================================================================================================
// The note menu.

juce::PopupMenu NoteGrid::noteMenu (size_t index) const
{
    juce::PopupMenu menu;
    menu.addItem (1, "Erase this note");
    // The bounds check lets the menu be built for an index that no longer exists; it then offers
    // the wording for a note without slide.
    const bool slides = index < notes.size() && notes[index].slide;
    menu.addItem (2, slides ? "No slide into this note" : "Slide into this note (808 glide)");
    return menu;
}

std::function<void (int)> NoteGrid::noteMenuAnswer (size_t index)
{
    // The index is captured rather than a reference to the note, because the vector may reallocate
    // while the menu is open; notePicked checks it again.
    return [self = juce::Component::SafePointer<NoteGrid> (this), index] (int item)
    {
        sv::ui::guarded ("the piano roll's note menu",
                         [&]
                         {
                             if (self != nullptr) // the grid may have gone while the menu was open
                                 self->notePicked (index, item);
                         });
    };
}

void NoteGrid::notePicked (size_t index, int item)
{
    if ((item != 1 && item != 2) || index >= notes.size())
        return; // dismissed, or the note went while the menu was open
    pushUndo();
    if (item == 1)
        notes.erase (notes.begin() + (std::ptrdiff_t) index);
    else
        notes[index].slide = !notes[index].slide;
    // Erasing shifts the later notes down by one, so remaining indices would point at the wrong
    // notes.
    selected.clear();
    edited();
}

//==================================================================================================
// Keys.

void NoteGrid::eraseSelected()
{
    pushUndo();
    // The set is sorted, and going from the highest index down keeps the lower ones valid. With 1
    // and 3 selected, erasing 1 first would move the other note to 2.
    for (auto i = selected.rbegin(); i != selected.rend(); ++i)
        if (*i < notes.size())
            notes.erase (notes.begin() + (std::ptrdiff_t) *i);
    selected.clear();
    edited();
}

void NoteGrid::arrow (int keyCode, bool shift)
{
    pushUndo();
    const double step = 1.0 / std::max (1, stepsPerBeat);
    // Shift makes a vertical move a whole octave, and below it also switches off the key rule for
    // that move.
    const int rowsMoved = keyCode == juce::KeyPress::upKey ? (shift ? 12 : 1) : keyCode == juce::KeyPress::downKey ? (shift ? -12 : -1) : 0;
    const double offset = keyCode == juce::KeyPress::leftKey ? -step : keyCode == juce::KeyPress::rightKey ? step : 0.0;
    for (auto i : selected)
    {
        if (i >= notes.size())
            continue;
        auto& n = notes[i];
        // Skipped for vertical moves, so that a note lying off the grid keeps its exact start.
        if (offset != 0.0)
            n.start = notes::movedStart (n.start, offset, songBeats(), stepsPerBeat);
        n.pitch = notes::movedPitch (n.pitch, rowsMoved, inKey && !shift, songKey, minor);
    }
    // A single note is sounded, a group is not. Clearing lastHeard makes it sound again even when
    // only its time changed.
    if (selected.size() == 1 && *selected.begin() < notes.size())
    {
        const auto& n = notes[*selected.begin()];
        lastHeard = -1;
        hear (n.pitch, n.length);
    }
    edited();
}

// The order of the tests matters. Undo comes before the modifier check, which would turn it away,
// and that check comes before the plain letters, so a shortcut with Ctrl, Alt or Command never
// plays a note or shifts the octave. Returning false lets JUCE offer the key to other components.
bool NoteGrid::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    auto c = juce::CharacterFunctions::toLowerCase (key.getTextCharacter());
    if (c == 0)
        c = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code);

    // With Ctrl held some systems give a control character as the text: the key code decides then.
    if (mods.isCommandDown() && (c == 'z' || juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code) == 'z'))
    {
        undoLast();
        return true;
    }
    const bool hasSelection = !selected.empty();
    if ((code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey) && !mods.isAnyModifierKeyDown() && hasSelection)
    {
        eraseSelected();
        return true;
    }
    const bool isArrow = code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey || code == juce::KeyPress::upKey ||
                         code == juce::KeyPress::downKey;
    if (isArrow && hasSelection)
    {
        arrow (code, mods.isShiftDown());
        return true;
    }
    if (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;
    if (c == 'z' || c == 'x')
    {
        octave = notes::steppedOctave (octave, c == 'z' ? -1 : 1, is808);
        // Sounds the lowest note of the new octave as feedback: octave 4 gives 12 * 4 + 12 = 60.
        context.trackNote (track, 12 * octave + 12, octaveVelocity, octaveSeconds);
        return true;
    }
    const int index = notes::pianoKey (c);
    if (index < 0)
        return false;
    // A negative octave means none has been chosen yet; the first piano key settles it.
    if (octave < 0)
        octave = notes::startOctave (is808);
    const int pitch = notes::pianoPitch (index, octave);
    if (heldKeys.count (code) > 0)
        return true; // the key's own repeat
    // The pitch is stored with the key because the octave may change while the key is down; the
    // release must end the pitch that was started, not the one the key would give now.
    heldKeys[code] = pitch;
    context.trackNote (track, pitch, mods.isShiftDown() ? shiftPianoVelocity : pianoVelocity, pianoSeconds);
    return true;
}

// JUCE reports that some key changed but not which one, so each held key is polled and those now
// up end their note. Returning false leaves the event open to others.
bool NoteGrid::keyStateChanged (bool)
{
    for (auto held = heldKeys.begin(); held != heldKeys.end();)
    {
        if (juce::KeyPress::isKeyCurrentlyDown (held->first))
        {
            ++held;
            continue;
        }
        context.endTrackNote (track, held->second);
        held = heldKeys.erase (held);
    }
    return false;
}

//==================================================================================================
// Painting.

void NoteGrid::resized()
{
    GridFrame::resized();
    // A new height changes how many rows fit, so the lowest row may have to move to keep the rows
    // within range.
    lowestPitch = notes::clampLowest (lowestPitch, rows().rows);
    repaint();
}

juce::String NoteGrid::hintText() const
{
    // The frame's own message about an edit goes first. hintColour tests the same two flags, so
    // the warning colour never appears with the frame's text.
    if (dirty || committing)
        return GridFrame::hintText();
    return notes::hint (notes::outsideKey (notes, songKey, minor)).text;
}

juce::Colour NoteGrid::hintColour() const
{
    const bool warns = !dirty && !committing && notes::outsideKey (notes, songKey, minor) > 0;
    return warns ? outsideOrange : GridFrame::hintColour();
}

void NoteGrid::paint (juce::Graphics& g)
{
    GridFrame::paint (g);
    // Drawn after the frame, so the keys lie on top of what it painted in the left column.
    paintKeys (g);
}

void NoteGrid::paintBackdrop (juce::Graphics& g)
{
    const auto l = rows();
    const float bottom = (float) notes::noteTop + l.height;
    // Runs one row past the visible count to cover a row cut off at the edge; rows fully outside
    // are skipped below.
    for (int p = lowestPitch; p <= std::min (127, lowestPitch + l.rows); ++p)
    {
        const float top = l.rowTop (p);
        if (top + l.row <= (float) notes::noteTop || top >= bottom)
            continue;
        const bool root = ((p - songKey) % 12 + 12) % 12 == 0;
        const auto shade = root                                 ? theme->accent.withAlpha ((juce::uint8) 0x1a)
                           : notes::inScale (p, songKey, minor) ? juce::Colours::white.withAlpha ((juce::uint8) 0x0b)
                                                                : juce::Colours::black.withAlpha ((juce::uint8) 0x40);
        const auto line = juce::Colours::white.withAlpha ((juce::uint8) (p % 12 == 0 ? 0x1f : 0x09));
        // The rows lie on the frame's opaque background: filled with the blended colours, opaque on
        // whole pixels, they tile without seams and take the renderer's fastest path.
        const auto row = background.overlaidWith (shade);
        const int y0 = juce::roundToInt (top), y1 = juce::roundToInt (top + l.row);
        g.setColour (row);
        g.fillRect (notes::keysRight, y0, l.width, y1 - y0 - 1);
        g.setColour (row.overlaidWith (line));
        g.fillRect (notes::keysRight, y1 - 1, l.width, 1);
    }
}

void NoteGrid::paintContent (juce::Graphics& g)
{
    paintSectionStarts (g);
    paintGridLines (g, 6.0);

    const auto l = rows();
    const float bottom = (float) notes::noteTop + l.height;
    const double viewEnd = viewStart + viewBeats;
    const auto accent = theme->accent;
    g.setFont (sv::ui::mono (8.5f, true, 0.04f));
    // order receives positions sorted by start, leaving the notes themselves in place so that the
    // selection's indices stay true.
    notes::sortByStart (notes, order);
    for (size_t k = 0; k < order.size(); ++k)
    {
        const auto& n = notes[order[k]];
        if (n.start > viewEnd || n.start + n.length < viewStart - 1.0)
            continue;
        const float top = l.rowTop (n.pitch), sx = l.xOf (n.start), ex = l.xOf (n.start + n.length);
        // Leaves a small gap to the neighbours and holds the width to 4 pixels, so a very short
        // note can still be seen when zoomed out.
        const juce::Rectangle<float> box (sx + 0.5f, top + 1.0f, std::max (ex - sx - 1.0f, 4.0f), l.row - 2.0f);
        // The glide runs from the end of the note that starts just before this one in time, so the
        // first note has none. It is drawn ahead of the row check below, so the line still shows
        // when this note's row is scrolled out of sight.
        if (n.slide && k > 0)
        {
            const auto& before = notes[order[k - 1]];
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
            g.drawLine (l.xOf (before.start + before.length) - 1.0f, l.rowTop (before.pitch) + l.row / 2.0f, sx + 2.5f, box.getCentreY(),
                        1.6f);
        }
        if (top + l.row <= (float) notes::noteTop || top >= bottom)
            continue;
        const auto fill = notes::inScale (n.pitch, songKey, minor) ? accent : outsideOrange;
        // Velocity sets the opacity between 0.45 and 1, so soft notes stay readable: 0.5 gives
        // 0.725.
        g.setColour (fill.withAlpha (std::clamp (n.velocity, 0.0f, 1.0f) * 0.55f + 0.45f));
        if (box.getWidth() < 8.0f)
            g.fillRect (box); // too narrow for its corners to show, and far cheaper when zoomed out
        else
            g.fillRoundedRectangle (box, 3.0f);
        if (selected.count (order[k]) > 0)
        {
            g.setColour (juce::Colours::white);
            g.drawRoundedRectangle (box, 3.0f, 1.5f);
        }
        if (box.getWidth() > 26.0f)
        {
            g.setColour (noteName);
            g.drawText (notes::noteText (n.pitch), box.withTrimmedLeft (4.0f).withTrimmedRight (4.0f), juce::Justification::centredLeft,
                        false);
        }
    }

    if (gesture == Drag::lasso)
    {
        // JUCE orders the two corners itself, so the lasso can be pulled in any direction.
        const auto box = juce::Rectangle<float> (pressPos, lassoPos);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1f));
        g.fillRect (box);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x99));
        g.drawRect (box, 1.0f);
    }
}

void NoteGrid::paintKeys (juce::Graphics& g)
{
    const auto l = rows();
    if (l.height <= 0.0f)
        return;
    juce::Graphics::ScopedSaveState keep (g);
    // Keeps partly visible rows from painting over the ruler above or the hint line below; the
    // saved state restores the clip on return.
    g.reduceClipRegion (8, notes::noteTop, 54, (int) l.height);
    g.setFont (sv::ui::mono (8.5f, true, 0.04f));
    const float bottom = (float) notes::noteTop + l.height;
    for (int p = lowestPitch; p <= std::min (127, lowestPitch + l.rows); ++p)
    {
        const float top = l.rowTop (p);
        if (top + l.row <= (float) notes::noteTop || top >= bottom)
            continue;
        const bool dark = blackKey (p);
        g.setColour (dark ? darkKey : lightKey);
        g.fillRect (juce::Rectangle<float> (10.0f, top + 0.5f, 50.0f, l.row - 1.0f));
        // Labels each C and each root of the song's key, leaving the other keys blank.
        if (p % 12 == 0 || ((p - songKey) % 12 + 12) % 12 == 0)
        {
            g.setColour (dark ? juce::Colours::white : lightKeyText);
            g.drawText (notes::noteText (p), juce::Rectangle<float> (14.0f, top + 0.5f, 42.0f, l.row - 1.0f),
                        juce::Justification::centredRight, false);
        }
        if (notes::inScale (p, songKey, minor))
        {
            g.setColour (theme->accent);
            g.fillRect (juce::Rectangle<float> (10.0f, top + 0.5f, 3.0f, l.row - 1.0f));
        }
    }
}
