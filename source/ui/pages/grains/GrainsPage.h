#pragma once

// The GRAINS page (page 5): the granular synth's controls, its cells and the computer keys that play
// it. It edits the processor's live grain settings in place and hands the synth a copy after every
// change; its own undo history of whole settings sits apart from the song's (Cmd+Z stays the song's).
// Message thread.

#include "ui/look/Theme.h"
#include "ui/pages/common/CallLog.h"
#include "ui/pages/common/Page.h"
#include "ui/pages/grains/GrainsRules.h"
#include "ui/widgets/Help.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <set>
#include <vector>

class GrainsPage : public sv::ui::pages::Page, public juce::FileDragAndDropTarget, public juce::DragAndDropTarget, public juce::Timer
{
public:
    GrainsPage (sv::ui::PageContext& context, const sv::ui::Theme*& theme);
    ~GrainsPage() override;

    /** One of the six large dials: which settings value it edits and the link dot drawn under it. */
    struct Knob
    {
        juce::Slider dial;
        int index = -1;
        juce::Rectangle<float> dot;
    };

    /** The page switch: shown, the page's timer runs and its controls follow the grain settings;
        hidden, the notes its keys hold end and "Hold note" lets go. Only a change does anything. */
    void shown (bool isShown) override;

    /** Sets every control from the grain settings, the page's state and the poll's status; sends no
        change notifications, so no control's own action runs. */
    void syncControls();

    /** Records the settings to return to; call before changing them. Clears the way forward. */
    void beginChange();
    /** The "undo" and "redo" buttons: a whole settings record back or forward; nothing at the end. */
    void undo();
    void redo();

    /** The page's computer keyboard; true when it used the key. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** "grains " and the live grain settings as one line of JSON (the scripted demo prints it). */
    juce::String settingsLine();

    /** Adds the grains sound to the song as a Grains MIDI track (at most 16 tracks). */
    void addAsMidiTrack();

    /** Takes that song track's loudest stretch as the grain sound; failures show on the page. */
    void loadTrack (int track);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // The editor's own drop rules load a sound dropped on this page; the page takes no drags itself.
    bool isInterestedInFileDrag (const juce::StringArray&) override { return false; }
    void filesDropped (const juce::StringArray&, int, int) override {}
    bool isInterestedInDragSource (const SourceDetails&) override { return false; }
    void itemDropped (const SourceDetails&) override {}

    std::function<void (const juce::String&)> onMessage; // a short message shown on the page
    const sv::ui::Theme*& theme;

    std::array<Knob, sv::grains::numKnobs> knobs; // grains, length, position, space, chaos, tune
    juce::Slider outputDial, lowCutDial, highCutDial, resDial, driveDial, mixDial;
    juce::TextButton presetButton, prevPresetButton{ "<" }, nextPresetButton{ ">" };
    juce::TextButton saveButton{ "Save" }, loadButton{ "Load sound" }, songButton{ "From your song" }, libraryButton{ "Library" },
        addButton{ "Add to song" }, holdButton{ "Hold note" };
    std::array<juce::TextButton, 3> modeButtons;  // hold, step, keys
    std::array<juce::TextButton, 2> chopsButtons; // 8, 16
    juce::TextButton slowerButton{ "<" }, fasterButton{ ">" };
    juce::TextButton resetButton{ "reset" }, undoButton{ "undo" }, redoButton{ "redo" }, syncButton{ "sync" };
    juce::TextButton shapePrevButton{ "<" }, shapeNextButton{ ">" };
    juce::TextButton reverseButton{ "reverse" }, chokeButton{ "choke" }, lowCutButton{ "low cut" }, highCutButton{ "high cut" };
    HelpDot helpDot;

    int presetIndex = 0;
    bool changed = false;  // the settings differ from the picked preset (" *" after its name)
    int selectedCell = 0;  // the cell the six dials show and edit; negative for none
    bool holding = false;  // "Hold note" is on
    bool onScreen = false; // the page is the editor's visible page
    sv::ui::grains::History history;
    std::set<int> heldNotes; // notes held by computer keys
    juce::String message;
    juce::uint32 messageTime = 0;
    bool busy = false; // the grains are being recorded into the song
    int lastSyncCount = 0;

    sv::ui::CallLog calls;

private:
    sv::grains::Settings& settings();
    /** What syncControls does; the page's own changes call it directly (the call log keeps the
        calls made on the page from outside). */
    void followSettings();

    juce::String presetShown; // the preset text followSettings last set, with presetMarked its " *"
    bool presetMarked = false;
    /** After every change: the synth gets a copy, the preset shows " *", the controls follow. */
    void changeTail();
    /** A settings button's click: one undo step, the change, the tail. */
    void change (const std::function<void (sv::grains::Settings&)>& edit);

    void buildKnobs();
    void buildSmallDials();
    void buildButtons();
    void addButtonWithTip (juce::TextButton& button, const char* tooltip, std::function<void()> click);
    double songTempo() const;
};
