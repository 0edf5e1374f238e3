#pragma once

// The GRAINS page (page 5): the granular synth's controls, its cells and the computer keys that play
// it. It edits the processor's live grain settings in place and hands the synth a copy after every
// change; its own undo history of whole settings sits apart from the song's (Cmd+Z stays the song's).
// Message thread.

#include "ui/look/Theme.h"
#include "ui/pages/common/CallLog.h"
#include "ui/pages/common/Page.h"
#include "ui/pages/grains/GrainsInputRules.h"
#include "ui/pages/grains/GrainsRules.h"
#include "ui/pages/grains/GrainsSongRules.h"
#include "ui/pages/grains/GrainsTrackCut.h"
#include "ui/widgets/Help.h"
#include "ui/widgets/KeptImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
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
    /** Notes follow the keys held now (either letter case); true when any started or ended. */
    bool keyStateChanged (bool isKeyDown) override;

    // The pointer: link dots, cells, the trims and the position on the waveform strip.
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** The cell menu's result for cell, as the menu hands it back (0: dismissed). */
    void cellMenuChosen (int cell, int result);

    /** Reads file on a worker as the grain sound; once it loaded, the settings before become one undo
        step and the trims take the whole sound. tempo above 0 is the sound's tempo; told is shown
        after a load. A file that can't be read changes nothing and says so. */
    void loadFile (const juce::File& file, double tempo = 0.0, const juce::String& told = {});

    /** "Library": the search dialog, then a menu of what matched. */
    void showLibrary();
    /** "From your song": the open song's tracks. */
    void showSongMenu();
    /** The "Library" menu's pick from results (id 1 or more). */
    void libraryChosen (const juce::StringArray& results, int id);

    /** "grains " and the live grain settings as one line of JSON (the scripted demo prints it). */
    juce::String settingsLine();

    /** Entry n of the factory presets and then the user's files, wrapped into range, as one undo
        step; the output level and the trim stay. */
    void pickPreset (int n);
    /** The preset button's menu: the factory presets, then the user's files. */
    void showPresetMenu();
    /** "Save": asks for a name, then savePreset. */
    void showSaveDialog();
    /** Saves the settings as a user preset under the typed name (made legal) on a worker; an empty
        name saves nothing. */
    void savePreset (const juce::String& typed);

    /** "Add to song": the menu of a MIDI track or a recording over the whole song or one section. */
    void addToSong();
    /** The "Add to song" menu's result (0: dismissed), over the sections and tempo it was built from. */
    void addToSongChosen (int result, const std::vector<sv::song::Section>& sections, double tempo);
    /** Adds the grains sound to the song as a Grains MIDI track (at most 16 tracks). */
    void addAsMidiTrack();

    /** Takes that song track's loudest stretch as the grain sound; failures show on the page. */
    void loadTrack (int track);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // Sound files dropped on the page: the first one is loaded. No drags from inside the app.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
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

    // The pointer's drag: 0 none, 1 position, 2 start trim, 3 end trim, 4 a cell.
    int dragMode = 0, dragCell = -1, dragStartChop = -1;
    float dragStartX = 0.0f;
    bool fileOver = false; // a sound file is dragged over the page
    sv::ui::grains::Clipboard clipboard;
    /** Hooks a test sets: the cell menu, the library dialog and the menus of sources are shown
        through these when set, else on screen. */
    std::function<void (juce::PopupMenu&, std::function<void (int)>)> showMenu;
    std::function<void (std::function<void (const juce::String&)>)> askLibrary;
    /** Asks for a preset's name, starting from the text given, and hands the typed name on. */
    std::function<void (const juce::String&, std::function<void (const juce::String&)>)> askPresetName;

    sv::ui::CallLog calls;

    // The fading trail of the grains drawn, one per display slot of the synth.
    std::array<float, sv::ui::PageContext::GrainsLive::slots> grainX{}, grainAlpha{};

private:
    sv::grains::Settings& settings();
    sv::ui::grains::Geometry pageGeometry();
    void showCellMenu (int cell);
    void popUp (juce::PopupMenu& menu, juce::Component* target, std::function<void (int)> chosen);
    void soundLoaded (bool loaded, const juce::String& fileName, const juce::String& told);
    void trackCut (const sv::ui::grains::TrackCut& cut, double tempo);
    void chooseSound();
    void followAddButton();
    void releaseKeysUp();
    void followFocus();

    sv::ui::LoadCalls grainLoads = std::make_shared<std::atomic<unsigned>> (0u); // only the newest load lands
    std::unique_ptr<juce::FileChooser> chooser;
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

    /** A small modal dialog with one text field (start offered, selected) and ok or "Cancel"; answer
        gets the field's text after ok. */
    void askText (const juce::String& title, const juce::String& text, const juce::String& field, const juce::String& start,
                  const juce::String& ok, std::function<void (const juce::String&)> answer);
    void popUpEntries (const std::vector<sv::ui::grains::MenuEntry>& entries, juce::Component& target, std::function<void (int)> chosen);
    void recordIntoSong (int result, const std::vector<sv::song::Section>& sections, double tempo);
    void recorded (bool ok, bool full, const juce::String& label);
    void copyThenAddMidiTrack (sv::grains::SourcePtr source, const juce::String& name, const juce::String& settingsText);

    // The drawing, in its order: the display with the sound on it, the controls' captions and the
    // cells, the link dots, the two panels, the meter and the notes at the top.
    void paintPage (juce::Graphics& g);
    void paintDisplay (juce::Graphics& g, const sv::ui::grains::Geometry& geo, const sv::grains::Source* sound);
    void paintSound (juce::Graphics& g, const sv::ui::grains::Geometry& geo, const sv::grains::SourcePtr& sound,
                     const sv::ui::PageContext::GrainsLive& live);
    void paintGrains (juce::Graphics& g, const sv::ui::grains::Geometry& geo, const sv::ui::PageContext::GrainsLive& live);
    void paintCells (juce::Graphics& g, const sv::ui::grains::Geometry& geo, const sv::grains::Source* sound, int step);
    void paintPanels (juce::Graphics& g);
    void paintMeter (juce::Graphics& g, float peak);
    void paintNotes (juce::Graphics& g);
    // The curves' points, kept so a paint reuses their storage.
    juce::Path shapeCurve, shapeArea, filterCurve;
    // The display's face and the sound's bars, kept as images until what they show changes.
    sv::ui::KeptImage displayBackdrop, waveformBars;
    const sv::ui::Theme* backdropTheme = nullptr;
    float backdropHeight = 0.0f;
    std::weak_ptr<const sv::grains::Source> barsSound;
    sv::ui::grains::Trims barsTrims;
    int barsWidth = 0;
    float barsHeight = 0.0f;
};
