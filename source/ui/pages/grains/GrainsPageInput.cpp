// The grains page's input: the pointer on the link dots, the cells and the waveform strip, the cell
// menu, the computer keys, the 33 ms tick and sound files dropped on the page.

#include "ui/pages/grains/GrainsPage.h"

#include "ui/widgets/Guarded.h"

namespace
{
namespace rules = sv::ui::grains;

// The strength of notes started by cell presses and by the computer keys alike; their note-offs go
// out with 0.
constexpr float noteOnVelocity = 0.85f;

// An unscoped enum, so its values convert straight to the page's int dragMode; the numbers have to
// agree with the list beside that member in the header.
enum DragMode
{
    noDrag = 0,
    positionDrag = 1,
    trimStartDrag = 2,
    trimEndDrag = 3,
    cellDrag = 4
};

// Asks for both letter cases, because a key code can stand for either one; a character without an
// upper case is simply asked about twice.
bool keyDown (char key)
{
    return juce::KeyPress::isKeyCurrentlyDown ((int) key) ||
           juce::KeyPress::isKeyCurrentlyDown ((int) juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key));
}
} // namespace

// Worked out afresh on each call from the page's size and chop count, so pointer handling and
// painting agree on the layout and nothing has to be refreshed after a resize or a new chop count.
rules::Geometry GrainsPage::pageGeometry()
{
    return rules::geometry (getWidth(), getHeight(), rules::chopCount (settings()));
}

void GrainsPage::mouseMove (const juce::MouseEvent& e)
{
    const auto pointer = rules::pointerAt (pageGeometry(), settings(), context.grainsSoundLoaded(), e.position.x, e.position.y);
    switch (pointer)
    {
        case rules::Pointer::resize:
            setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
            break;
        case rules::Pointer::text:
            setMouseCursor (juce::MouseCursor::IBeamCursor);
            break;
        case rules::Pointer::hand:
            setMouseCursor (juce::MouseCursor::PointingHandCursor);
            break;
        case rules::Pointer::normal:
            setMouseCursor (juce::MouseCursor::NormalCursor);
            break;
    }
}

void GrainsPage::mouseDown (const juce::MouseEvent& e)
{
    // JUCE asserts when a component that isn't showing asks for the keyboard focus.
    if (isShowing())
        grabKeyboardFocus();
    std::array<juce::Rectangle<float>, sv::grains::numKnobs> dots;
    for (size_t k = 0; k < knobs.size(); ++k)
        dots[k] = knobs[k].dot;
    const auto g = pageGeometry();
    const auto press = rules::pressAt (g, dots, settings(), context.grainsSoundLoaded(), e.position.x, e.position.y);
    switch (press.kind)
    {
        case rules::PressKind::linkDot:
            // The undo record has to be taken before the edit, since it holds the settings to go
            // back to; changeTail then passes the result on.
            beginChange();
            rules::toggleLink (settings(), press.index);
            changeTail();
            return;
        case rules::PressKind::cell:
            if (e.mods.isPopupMenu())
            {
                // The menu press leaves the selection and the drag state as they were.
                showCellMenu (press.index);
                return;
            }
            selectedCell = press.index;
            syncControls();
            dragMode = cellDrag;
            dragCell = press.index;
            // The stored chop can lie above the current count: a stored 12 with 8 chops starts the
            // drag from 7.
            dragStartChop = juce::jlimit (0, g.chops - 1, settings().cellChop[(size_t) press.index]);
            dragStartX = e.position.x;
            // The note sounds until mouseUp. Cell 2 plays firstKeyNote + 2.
            if (settings().mode == sv::grains::modeKeys)
                context.grainsNote (rules::firstKeyNote + press.index, noteOnVelocity, true);
            // No undo step here, because a press alone edits nothing; mouseDrag takes one when the
            // chop really changes.
            repaint();
            return;
        case rules::PressKind::trimStart:
            // Taken once at the press, so the trim's whole drag goes back with one undo.
            beginChange();
            dragMode = trimStartDrag;
            return;
        case rules::PressKind::trimEnd:
            beginChange();
            dragMode = trimEndDrag;
            return;
        case rules::PressKind::position:
            beginChange();
            dragMode = positionDrag;
            // Runs the first drag step at once, so a plain click moves the position too.
            mouseDrag (e);
            return;
        case rules::PressKind::none:
            return;
    }
}

// Carries on what mouseDown started: dragMode picks the edit, which goes straight into the live
// settings, and changeTail follows it. The early returns skip that tail because nothing changed.
void GrainsPage::mouseDrag (const juce::MouseEvent& e)
{
    const auto g = pageGeometry();
    const float f = g.fractionAt (e.position.x);
    auto& s = settings();
    switch (dragMode)
    {
        case trimStartDrag:
            rules::dragTrimStart (s, f);
            break;
        case trimEndDrag:
            rules::dragTrimEnd (s, f);
            break;
        case positionDrag:
            rules::dragPosition (s, f, selectedCell);
            break;
        case cellDrag:
        {
            // Cells can be dragged to another chop in step mode alone; in keys mode the note just
            // keeps sounding.
            if (s.mode != sv::grains::modeStep || dragCell < 0)
                return;
            const auto cell = (size_t) juce::jlimit (0, sv::grains::maxChops - 1, dragCell);
            // Reckoned from the chop and the pointer position at the press, so the result depends
            // on the total distance and not on how many drag events arrived.
            const int chop = rules::chopAfterDrag (dragStartChop, e.position.x - dragStartX, g.cellWidth, g.chops);
            if (chop == s.cellChop[cell])
                return;
            // One drag makes one undo step: only a step that still holds the chop now is taken again.
            if (!history.canUndo() || history.newest().cellChop[cell] == s.cellChop[cell])
                beginChange();
            s.cellChop[cell] = chop;
            break;
        }
        default:
            return;
    }
    changeTail();
}

void GrainsPage::mouseUp (const juce::MouseEvent&)
{
    // Ends the note of the cell that was pressed, even when the pointer has left it by now.
    if (dragMode == cellDrag && settings().mode == sv::grains::modeKeys && dragCell >= 0)
        context.grainsNote (rules::firstKeyNote + dragCell, 0.0f, false);
    dragMode = noDrag;
    dragCell = -1;
}

void GrainsPage::showCellMenu (int cell)
{
    const auto& s = settings();
    juce::PopupMenu copy;
    copy.addItem (rules::copyEverything, "Everything");
    copy.addItem (rules::copySpace, "Only space");
    copy.addItem (rules::copyChaos, "Only chaos");
    copy.addItem (rules::copyPosition, "Only position");
    copy.addItem (rules::copyGrain, "Only grain (rate and length)");
    juce::PopupMenu menu;
    menu.addSubMenu ("Copy", copy);
    menu.addItem (rules::paste, "Paste", clipboard.holds);
    menu.addItem (rules::copyToAll, "Copy to all");
    menu.addSeparator();
    // The item is worded as the action, so a cell that is on offers "Disable step".
    const bool on = s.cellOn[(size_t) juce::jlimit (0, sv::grains::maxChops - 1, cell)];
    menu.addItem (rules::switchStep, on ? "Disable step" : "Enable step", s.mode == sv::grains::modeStep);
    // The menu answers later, when the page may already be gone; the safe pointer is null by then.
    juce::Component::SafePointer<GrainsPage> self (this);
    popUp (menu, nullptr,
           [self, cell] (int result)
           {
               if (self != nullptr)
                   self->cellMenuChosen (cell, result);
           });
}

void GrainsPage::cellMenuChosen (int cell, int result)
{
    if (result == 0)
        return;
    // Results that leave the settings alone, such as filling the clipboard, must not add an undo
    // step or send the synth a new copy.
    if (!rules::menuChanges (result))
    {
        rules::runCellMenu (settings(), clipboard, cell, result);
        return;
    }
    beginChange();
    rules::runCellMenu (settings(), clipboard, cell, result);
    changeTail();
}

void GrainsPage::popUp (juce::PopupMenu& menu, juce::Component* target, std::function<void (int)> chosen)
{
    // Wrapped before the branch, so the test hook and the real menu both answer through the same
    // guard.
    auto guarded = sv::ui::guard ("a grains menu", std::move (chosen));
    if (showMenu)
    {
        showMenu (menu, std::move (guarded));
        return;
    }
    // Without a target component JUCE opens the menu at the mouse pointer.
    auto options = juce::PopupMenu::Options();
    if (target != nullptr)
        options = options.withTargetComponent (target);
    menu.showMenuAsync (options, std::move (guarded));
}

bool GrainsPage::keyPressed (const juce::KeyPress& key)
{
    calls.add ("keyPressed", key.getTextDescription());
    const auto mods = key.getModifiers();
    if (mods.isCtrlDown() || mods.isCommandDown())
        return false; // the song's undo and the editor's shortcuts stay theirs
    // Some presses carry no text character; the key code stands in for it then.
    const auto c = key.getTextCharacter() != 0 ? key.getTextCharacter() : (juce::juce_wchar) key.getKeyCode();
    const int note = rules::keyNote (c);
    if (note < 0)
        return false;
    // Also true when keyStateChanged started the note first: both share heldNotes, so one press
    // sounds once. Returning true keeps the repeat from travelling on to other components.
    if (heldNotes.count (note) > 0)
        return true; // a key repeat
    heldNotes.insert (note);
    context.grainsNote (note, noteOnVelocity, true);
    return true;
}

// JUCE doesn't say which key moved, so each note key is compared with heldNotes, and only the
// differences start or end notes.
bool GrainsPage::keyStateChanged (bool)
{
    bool moved = false;
    for (size_t i = 0; i < rules::noteKeys.size(); ++i)
    {
        const int note = rules::firstKeyNote + (int) i;
        const bool down = keyDown (rules::noteKeys[i]);
        const bool held = heldNotes.count (note) > 0;
        if (held && !down)
        {
            heldNotes.erase (note);
            context.grainsNote (note, 0.0f, false);
            moved = true;
        }
        else if (down && !held)
        {
            heldNotes.insert (note);
            context.grainsNote (note, noteOnVelocity, true);
            moved = true;
        }
    }
    return moved;
}

// Ends held notes whose keys are up and starts none. The tick calls it because a key let go while
// another component or window has the focus may not reach keyStateChanged.
void GrainsPage::releaseKeysUp()
{
    for (auto it = heldNotes.begin(); it != heldNotes.end();)
    {
        const int note = *it;
        const int key = note - rules::firstKeyNote;
        // A held note outside the key table has no key to ask about, so it is ended at once.
        if (key >= 0 && key < (int) rules::noteKeys.size() && keyDown (rules::noteKeys[(size_t) key]))
        {
            ++it;
            continue;
        }
        context.grainsNote (note, 0.0f, false);
        // erase hands back the next element; stepping on from the erased iterator would be
        // undefined.
        it = heldNotes.erase (it);
    }
}

// Brings the keyboard back to the page when another part of the same window has it, so the note
// keys go on working. Text fields and modal dialogs keep the focus.
void GrainsPage::followFocus()
{
    if (!isShowing())
        return;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // A focused child is good enough, since JUCE passes keys it doesn't use up to its parents.
    if (focused == this || (focused != nullptr && isParentOf (focused)))
        return;
    if (juce::Component::getCurrentlyModalComponent() != nullptr || dynamic_cast<juce::TextEditor*> (focused) != nullptr)
        return;
    if (focused == nullptr || focused->getTopLevelComponent() == getTopLevelComponent())
        grabKeyboardFocus();
}

void GrainsPage::timerCallback()
{
    if (!onScreen)
        return;
    // Only a difference matters, so several changes between two ticks cost one sync.
    if (const int count = context.automationChangeCount(); count != lastSyncCount)
    {
        lastSyncCount = count;
        syncControls();
        repaint();
    }
    followFocus();
    releaseKeysUp();
    // Repaints just the moving parts; paintPage tests the clip region and skips costly sections
    // outside them.
    for (const auto& area : rules::tickRegions (getWidth(), getHeight(), outputDial.getBounds()))
        if (!area.isEmpty())
            repaint (area);
    if (rules::messageExpired (message, messageTime, juce::Time::getMillisecondCounter()))
    {
        message.clear();
        repaint();
    }
    followAddButton();
}

bool GrainsPage::isInterestedInFileDrag (const juce::StringArray& files)
{
    // The same search as in filesDropped, so a drag without a sound file is turned down before the
    // drop.
    return rules::firstSoundPath (files).has_value();
}

void GrainsPage::fileDragEnter (const juce::StringArray&, int, int)
{
    fileOver = true;
    repaint();
}

void GrainsPage::fileDragExit (const juce::StringArray&)
{
    fileOver = false;
    repaint();
}

void GrainsPage::filesDropped (const juce::StringArray& files, int, int)
{
    // The drop ends the drag, so the highlight goes even when no file is loaded.
    fileOver = false;
    // juce::File expects an absolute path, so anything else is left out.
    if (const auto path = rules::firstSoundPath (files); path.has_value() && juce::File::isAbsolutePath (*path))
        loadFile (juce::File (*path));
    repaint();
}
