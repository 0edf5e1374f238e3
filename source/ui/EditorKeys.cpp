// The editor's keys: undo, the studio's keys, export, the grains page's keys and the sound page's key piano.

#include "ui/SkyvendaleEditor.h"

#include "ui/Guarded.h"
#include "ui/KeyPiano.h"

namespace
{
/** Sends the piano's events to the audio thread; an event that finds the ring full is lost. */
void pushNotes (SkyvendaleProcessor& processor, const std::vector<sv::ui::keys::NoteEvent>& events)
{
    for (const auto& e : events)
        processor.pads.pressKey (e.note, e.on);
}
} // namespace

bool SkyvendaleEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool command = mods.isCommandDown();
    const auto upper = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());

    // 1. Undo (only with something to undo; else the key goes on) and export.
    if (command && upper == 'Z' && polled.undoLabel.isNotEmpty())
    {
        processor.song.editTrack (-1, sv::song::EditOp::undo);
        repaint();
        return true;
    }
    // The studio's own keys first (a cut with cmd+E while clips are picked); what it leaves goes on.
    if (page == sv::ui::Page::studio && studio.isShowing() && studio.keyPressed (key))
        return true;
    if (command && upper == 'E')
    {
        handOff.openExport();
        return true;
    }

    // 2. The grains page plays the keyboard itself.
    if (page == sv::ui::Page::grains)
        return grainsPage.isVisible() && grainsPage.keyPressed (key);

    // 3. The key piano.
    if (page == sv::ui::Page::sound && !mods.isCtrlDown() && !command)
    {
        auto c = key.getTextCharacter();
        if (c == 0)
            c = (juce::juce_wchar) key.getKeyCode();
        c = juce::CharacterFunctions::toLowerCase (c);
        if (const auto octave = sv::ui::keys::octaveAfter (piano.keyboardOctave, c))
        {
            piano.keyboardOctave = *octave;
            return true;
        }
        return keyStateChanged (true);
    }
    return false;
}

bool SkyvendaleEditor::keyStateChanged (bool)
{
    return sv::ui::guardedOr ("a key change", false,
                              [this]
                              {
                                  const sv::ui::keys::KeyIsDown isDown = piano.keyIsDown != nullptr ? piano.keyIsDown : [] (int code) {
                                      return juce::KeyPress::isKeyCurrentlyDown (code);
                                  };
                                  auto step =
                                      sv::ui::keys::pianoStep (page == sv::ui::Page::sound, piano.keyboardOctave, piano.heldKeys, isDown);
                                  pushNotes (processor, step.events);
                                  piano.heldKeys = std::move (step.held);
                                  return page == sv::ui::Page::sound && !step.events.empty();
                              });
}

void SkyvendaleEditor::releaseHeldKeys()
{
    auto step = sv::ui::keys::pianoStep (false, piano.keyboardOctave, piano.heldKeys, nullptr);
    pushNotes (processor, step.events);
    piano.heldKeys.clear();
}

SkyvendaleEditor::HeldKeysRelease::HeldKeysRelease (SkyvendaleEditor& owner) : editor (owner)
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
    editor.addComponentListener (this);
}

SkyvendaleEditor::HeldKeysRelease::~HeldKeysRelease()
{
    if (window != nullptr)
        window->removeKeyListener (this);
    editor.removeComponentListener (this);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    editor.releaseHeldKeys(); // no key-up will reach a closed editor
}

void SkyvendaleEditor::HeldKeysRelease::componentParentHierarchyChanged (juce::Component&)
{
    // The window holds the keyboard focus, so its key changes never pass through the editor.
    auto* top = editor.getTopLevelComponent();
    if (top == window.getComponent())
        return;
    if (window != nullptr)
        window->removeKeyListener (this);
    window = top != &editor ? top : nullptr;
    if (window != nullptr)
        window->addKeyListener (this);
}

bool SkyvendaleEditor::HeldKeysRelease::keyStateChanged (bool isKeyDown, juce::Component*)
{
    return editor.keyStateChanged (isKeyDown);
}

void SkyvendaleEditor::HeldKeysRelease::globalFocusChanged (juce::Component* focused)
{
    // A key released while another window has the focus never reaches the editor.
    sv::ui::guarded ("the keyboard focus",
                     [&]
                     {
                         auto* top = editor.getTopLevelComponent();
                         const bool ours = focused != nullptr && (focused == top || top->isParentOf (focused));
                         if (!ours)
                             editor.releaseHeldKeys();
                     });
}
