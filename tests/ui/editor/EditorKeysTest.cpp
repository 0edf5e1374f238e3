// The editor's keys: the key piano's step as a pure function over the keyboard's state, and on an
// editor built headless: undo and export with the command key, the grains page's keys, the octave
// keys, each key ending the note it started, and held notes ended on leaving the page, on losing
// the keyboard focus and when the editor closes.

#include "KeysDropsRig.h"

#include "ui/KeyPiano.h"

#include <gtest/gtest.h>

namespace
{
namespace keys = sv::ui::keys;
using Events = std::vector<keys::NoteEvent>;
using svtest::KeysDropsRig;

// The set is copied into the lambda, so the returned predicate stays usable after the argument is
// gone. Codes match exactly: 'a' and 'A' are separate entries.
keys::KeyIsDown held (std::set<int> codes)
{
    return [codes] (int code) { return codes.count (code) > 0; };
}

juce::KeyPress plain (juce::juce_wchar c)
{
    return juce::KeyPress ((int) c, juce::ModifierKeys(), c);
}

// The text character is 0 here, while plain() passes the character itself, so an editor key made
// this way is known by its code and its command modifier.
juce::KeyPress command (juce::juce_wchar c)
{
    return juce::KeyPress ((int) c, juce::ModifierKeys::commandModifier, 0);
}

// The wanted notes follow 60 + semitone + 12 * octave. For example, ';' at octave 3 is 60 + 16 +
// 36 = 112, and 'j' at octave 1 is 60 + 11 + 12 = 83.
TEST (KeyPiano, EachKeyPlaysItsSemitoneAtTheOctave)
{
    const struct
    {
        std::set<int> down;
        int octave;
        Events want;
        const char* what;
    } cases[] = {
        { { 'a' }, 0, { { 60, true } }, "'a' is middle C" },
        { { 'a' }, 3, { { 96, true } }, "three octaves up" },
        { { 'a' }, -3, { { 24, true } }, "three octaves down" },
        { { ';' }, 3, { { 112, true } }, "the row's last key at the top" },
        { { 'A' }, 0, { { 60, true } }, "Shift or Caps Lock: the upper-case key plays too" },
        { { 'a', 'e', 'j' }, 1, { { 72, true }, { 75, true }, { 83, true } }, "a chord, in row order" },
        { { 'q', 'z', ' ' }, 0, {}, "keys off the row play nothing" },
        { {}, 0, {}, "nothing held" },
    };
    for (const auto& c : cases)
    {
        // With no notes held before the step, each piano key that is down counts as new, so events
        // and held keys must come out equal in number.
        const auto step = keys::pianoStep (true, c.octave, {}, held (c.down));
        EXPECT_EQ (step.events, c.want) << c.what;
        EXPECT_EQ (step.held.size(), c.want.size()) << c.what;
    }
    // Unclamped, these would be 60 + 16 + 108 = 184 and 60 + 0 - 108 = -48.
    EXPECT_EQ (keys::pianoNote (16, 9), 127) << "clamped to MIDI's range";
    EXPECT_EQ (keys::pianoNote (0, -9), 0);
}

TEST (KeyPiano, AKeyEndsTheNoteItStartedAndOtherPagesEndThemAll)
{
    // held 'a' at octave 0; the octave went up before it came up
    auto step = keys::pianoStep (true, 0, {}, held ({ 'a' }));
    // Each step takes the held keys the step before returned. That map is the only memory between
    // calls, as pianoStep keeps no state.
    step = keys::pianoStep (true, 1, step.held, held ({ 'a' }));
    EXPECT_TRUE (step.events.empty()) << "a key still down sends nothing again";
    step = keys::pianoStep (true, 1, step.held, held ({}));
    EXPECT_EQ (step.events, (Events{ { 60, false } }));
    EXPECT_TRUE (step.held.empty());

    // 's' at 74 was started an octave up (62 + 12), while the step below runs at octave 0. The
    // offs must therefore come from the stored notes and not be worked out again from the octave.
    const keys::HeldKeys two{ { 'a', 60 }, { 's', 74 } };
    step = keys::pianoStep (false, 0, two, held ({ 'a', 's' }));
    EXPECT_EQ (step.events, (Events{ { 60, false }, { 74, false } })) << "off the page every held note ends, even keys still down";
    EXPECT_TRUE (step.held.empty());
}

TEST (KeyPiano, TheOctaveKeysStopAtThreeEachWay)
{
    int up = 0, downward = 0;
    for (int i = 0; i < 5; ++i)
    {
        // The result is dereferenced without a check, so an octave key must return a value even at
        // the limit: the fourth and fifth presses give 3 again, not an empty optional.
        up = *keys::octaveAfter (up, 'x');
        downward = *keys::octaveAfter (downward, 'z');
    }
    EXPECT_EQ (up, 3);
    EXPECT_EQ (downward, -3);
    EXPECT_FALSE (keys::octaveAfter (0, 'a').has_value());
}

TEST (EditorKeys, TheSoundPagesPianoSendsNotesAndEachKeyEndsItsOwn)
{
    KeysDropsRig rig;
    auto& editor = *rig.editor;
    editor.setPage (sv::ui::Page::sound);

    // The piano reads which keys are down from the rig's set, not from the KeyPress, so the set
    // has to change before the editor is called.
    rig.down = { 'a' };
    EXPECT_TRUE (editor.keyPressed (plain ('a')));
    EXPECT_EQ (rig.drain(), (std::vector<std::pair<int, bool>>{ { 60, true } }));

    EXPECT_TRUE (editor.keyPressed (plain ('x')));
    EXPECT_EQ (editor.piano.keyboardOctave, 1);
    rig.down = {};
    EXPECT_TRUE (editor.keyStateChanged (false));
    EXPECT_EQ (rig.drain(), (std::vector<std::pair<int, bool>>{ { 60, false } })) << "off for 60, not 72";

    // The octave is still 1 from the 'x' above, so 's' plays 62 + 12 = 74.
    rig.down = { 'S' };
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('s', juce::ModifierKeys::shiftModifier, 'S')));
    EXPECT_EQ (rig.drain(), (std::vector<std::pair<int, bool>>{ { 74, true } }));
    EXPECT_FALSE (editor.keyStateChanged (true)) << "no change, no event";

    // From octave 1 the five presses go 0, -1, -2, -3, -3. 'S' stays down throughout and keeps its
    // note 74.
    for (int i = 0; i < 5; ++i)
        editor.keyPressed (plain ('z'));
    EXPECT_EQ (editor.piano.keyboardOctave, -3);

    // leaving the page: the next key change ends the held note
    editor.setPage (sv::ui::Page::write);
    // 'S' is still in rig.down, so it is the page that ends the note. The call returns false
    // although it sends an event, because off the sound page the key isn't the piano's to use.
    EXPECT_FALSE (editor.keyStateChanged (false));
    EXPECT_EQ (rig.drain(), (std::vector<std::pair<int, bool>>{ { 74, false } }));
    EXPECT_TRUE (editor.piano.heldKeys.empty());
    EXPECT_FALSE (editor.keyPressed (plain ('a'))) << "no piano off the sound page";
}

TEST (EditorKeys, AFullRingDropsTheEventAndTheKeyStaysHeld)
{
    KeysDropsRig rig;
    rig.editor->setPage (sv::ui::Page::sound);
    // Presses are queued until pressKey refuses one, which leaves the ring full with nothing
    // draining it.
    while (rig.p.pads.pressKey (1, true))
    {
    }
    rig.down = { 'a' };
    EXPECT_TRUE (rig.editor->keyStateChanged (true));
    EXPECT_EQ (rig.drain().size(), (size_t) sv::plugin::Pads::keyRingSlots - 1) << "the new event was lost";
    rig.down = {};
    rig.editor->keyStateChanged (false);
    // The lost note-on still left 'a' among the held keys, so its release sends an off. A key must
    // not be forgotten just because its event found no room.
    EXPECT_EQ (rig.drain(), (std::vector<std::pair<int, bool>>{ { 60, false } }));
}

TEST (EditorKeys, UndoNeedsAnUndoLabelAndExportAlwaysTakesTheKey)
{
    KeysDropsRig rig;
    auto& editor = *rig.editor;
    editor.setPage (sv::ui::Page::sound);
    // 'z' is also the octave-down key, so a piano that wrongly took Cmd+Z would show up as octave
    // -1.
    rig.down = { 'z', 'Z' };

    std::vector<std::pair<int, sv::song::EditOp>> pairs;
    bool used = true;
    // The key press and the read of the queue share one hold of the song's lock, so whoever needs
    // that lock to take edits can't empty the queue in between.
    rig.p.song.withLock (
        [&] (sv::song::EditArgs&, sv::song::Status&)
        {
            used = editor.keyPressed (command ('z'));
            pairs = rig.p.song.queuedEdits();
        });
    EXPECT_FALSE (used) << "nothing to undo: the key falls through, and with Cmd held the piano doesn't take it";
    EXPECT_TRUE (pairs.empty());
    EXPECT_EQ (editor.piano.keyboardOctave, 0);
    EXPECT_TRUE (rig.drain().empty());

    // The label is set by hand in the editor's polled copy while the song itself has no edit to
    // undo, which shows that the editor decides by that copy.
    editor.polled.undoLabel = "undo volume keys";
    rig.p.song.withLock (
        [&] (sv::song::EditArgs&, sv::song::Status&)
        {
            used = editor.keyPressed (command ('Z'));
            pairs = rig.p.song.queuedEdits();
        });
    EXPECT_TRUE (used);
    EXPECT_EQ (pairs, (std::vector<std::pair<int, sv::song::EditOp>>{ { -1, sv::song::EditOp::undo } }));

    for (const auto p : { sv::ui::Page::write, sv::ui::Page::studio, sv::ui::Page::sound, sv::ui::Page::vocals, sv::ui::Page::grains })
    {
        editor.setPage (p);
        EXPECT_TRUE (editor.keyPressed (command ('e'))) << "page " << sv::ui::pageNumber (p);
    }
}

TEST (EditorKeys, TheGrainsPageGetsTheKeysWhileItShows)
{
    KeysDropsRig rig;
    auto& editor = *rig.editor;
    editor.setPage (sv::ui::Page::grains);
    const auto before = editor.grainsPage.calls.count ("keyPressed");
    EXPECT_TRUE (editor.keyPressed (plain ('a'))) << "the page plays C3 with it";
    EXPECT_EQ (editor.grainsPage.calls.count ("keyPressed"), before + 1);
    EXPECT_EQ (editor.grainsPage.heldNotes, (std::set<int>{ 60 }));
    EXPECT_TRUE (rig.drain().empty()) << "the live instrument's keys hear nothing";
}

TEST (EditorKeys, HeldNotesEndWhenTheFocusLeavesAndWhenTheEditorCloses)
{
    KeysDropsRig rig;
    rig.editor->setPage (sv::ui::Page::sound);
    rig.down = { 'a', 'w' };
    rig.editor->keyStateChanged (true);
    EXPECT_EQ (rig.drain().size(), 2u);

    // A focus change to a component inside the editor keeps the notes. Only nullptr, with the
    // focus gone elsewhere, ends them.
    rig.editor->heldKeysRelease.globalFocusChanged (rig.editor.get());
    EXPECT_TRUE (rig.drain().empty()) << "the focus stayed in the editor's window";
    rig.editor->heldKeysRelease.globalFocusChanged (nullptr);
    EXPECT_EQ (rig.drain(), (std::vector<std::pair<int, bool>>{ { 60, false }, { 61, false } }));

    // Both keys are still in rig.down, so the next key change starts their notes afresh, giving
    // the closing editor something to end.
    rig.editor->keyStateChanged (true);
    EXPECT_EQ (rig.drain().size(), 2u);
    // The rig outlives its editor, so the offs sent during destruction can still be drained.
    rig.editor.reset();
    EXPECT_EQ (rig.drain(), (std::vector<std::pair<int, bool>>{ { 60, false }, { 61, false } }));
}
TEST (EditorKeys, KeyChangesOfTheWindowReachThePiano)
{
    KeysDropsRig rig;
    rig.editor->setPage (sv::ui::Page::sound);
    {
        // The window is declared after the rig and dies first, so the editor is taken out of it
        // before the scope ends.
        juce::Component window;
        window.addAndMakeVisible (*rig.editor);
        // Joining a parent is enough to make heldKeysRelease follow the top component, and leaving
        // it clears the pointer again.
        EXPECT_EQ (rig.editor->heldKeysRelease.window.getComponent(), &window);
        rig.down = { 'd' };
        EXPECT_TRUE (rig.editor->heldKeysRelease.keyStateChanged (true, &window)) << "as the window's key listener";
        rig.down = {};
        EXPECT_TRUE (rig.editor->heldKeysRelease.keyStateChanged (false, &window));
        EXPECT_EQ (rig.drain(), (std::vector<std::pair<int, bool>>{ { 64, true }, { 64, false } }));
        window.removeChildComponent (rig.editor.get());
        EXPECT_EQ (rig.editor->heldKeysRelease.window.getComponent(), nullptr);
    }
}
} // namespace
