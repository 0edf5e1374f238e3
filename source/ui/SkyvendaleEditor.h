#pragma once

// The editor: the one main component of the user interface. It holds only a reference to the
// processor and owns the look and feel, every page and every header, studio and sound-page control,
// and wires each of them to its actions through stored callbacks. It shows one page at a time
// (setPage) and decides what the studio's dock shows (showDock). The window scales it from its
// design size of 1120 x 760. Message thread only.

#include "plugin/SkyvendaleProcessor.h"
#include "ui/EditorSettings.h"
#include "ui/Help.h"
#include "ui/Tour.h"
#include "ui/UpdateNotice.h"
#include "ui/look/SkyvendaleLookAndFeel.h"
#include "ui/pages/ArrView.h"
#include "ui/pages/AutoAdd.h"
#include "ui/pages/DrawSing.h"
#include "ui/pages/Effects.h"
#include "ui/pages/ExportPanel.h"
#include "ui/pages/GrainView.h"
#include "ui/pages/GrainsPage.h"
#include "ui/pages/LayerPopup.h"
#include "ui/pages/SectionsPanel.h"
#include "ui/pages/SongPanel.h"
#include "ui/pages/SongView.h"
#include "ui/pages/SourcesPanel.h"
#include "ui/pages/StudioView.h"
#include "ui/pages/TrackEditor.h"
#include "ui/pages/VocalPanel.h"
#include "ui/pages/VocalsHub.h"
#include "ui/pages/VoicePage.h"
#include "ui/widgets/FilePill.h"
#include "ui/widgets/MeterBar.h"
#include "ui/widgets/PresetBrowser.h"
#include "ui/widgets/Segmented.h"
#include "ui/widgets/Stepper.h"
#include "ui/widgets/processor/DragNotes.h"
#include "ui/widgets/processor/PlayButton.h"
#include "ui/widgets/processor/RecordButton.h"
#include "ui/widgets/processor/SampleView.h"
#include "ui/widgets/processor/SoundKeys.h"
#include "ui/widgets/processor/ThemeDots.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <map>
#include <memory>
#include <vector>

class SkyvendaleEditor : public juce::Component, public juce::FileDragAndDropTarget, public juce::DragAndDropContainer, private juce::Timer
{
public:
    /** Builds every page and control and shows page 0. Only the window builds one. */
    explicit SkyvendaleEditor (SkyvendaleProcessor& processor);
    ~SkyvendaleEditor() override;

    //==============================================================================================
    // The framework's callbacks (their bodies come with the layout, painting, keys and drops).
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    void resized() override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;

    //==============================================================================================
    // Pages and dock (EditorPages.cpp).

    /** Shows page p (0 write, 1 studio, 3 sound, 4 vocals, 5 grains; 2 shows 1) and tells the
        processor and the pages what became visible, so sounds of a hidden page stop. */
    void setPage (int p);
    /** Decides between the track editor and the effects rack in the studio's dock. */
    void showDock();
    /** Whether the voice features (the vocal tabs and the voice page) are offered. */
    bool voiceOn() const;
    /** Re-applies the processor's current theme to the look and feel, the prompt box and every child. */
    void applyTheme();

    //==============================================================================================
    // The actions behind the hooks (EditorActions.cpp). Those marked "later" are stand-ins that
    // their own work fills.
    int keyModeIndex() const;
    void setKeyMode (int index);
    void showVocalTab (int tab);
    int currentDockTab() const; // later
    void showDockTab (int tab); // later
    void themeChanged();
    void showRecordMessage (const juce::String& text);
    bool playsSong() const;
    void runAiLayer();            // later
    void listenToTake (int take); // later
    void mixTakes();              // later
    void masterTargetChanged();   // later
    void toggleMasterCompare();   // later
    void openExport();            // later
    void toggleEffectsBrowser();  // later
    void chooseSample();          // later
    void showOneShotMenu();       // later
    void chopMyVocal();           // later
    void takeTourAgain();
    void repaintSong();
    void addEffectFromBrowser (const juce::String& effect); // later
    void openVocalChain (int track);                        // later
    void refreshSourceRows();                               // later
    void openAiLayer (int firstSection, int sectionCount);  // later
    void grainsToTrack();
    bool grainsPlaying() const;                           // later
    void aiLayerForTrack (int track);                     // later
    juce::String studioStatusText() const;                // later
    std::vector<StudioView::Ghost> pendingGhosts() const; // later
    void studioTrackClicked (int track);                  // later
    void saveLaneHeight (int height);
    int openTrack() const;
    void openMasterEffects();     // later
    bool masterDockShown() const; // later
    void dropEffectOnTrack (int track, const juce::String& effect);
    void drawSingSection (const juce::String& take); // later
    void openTrackEditor (int track);                // later
    void openTrackInStudio (int track);
    void showVocalTabFromHub (int tab);
    void addDrawnTake (const juce::File& take, int section, const juce::String& words, double seconds,
                       const juce::String& voice); // later
    juce::String autoAddText() const;
    void flashStudioMessage (const juce::String& text); // later
    void demoMidi (int note, bool on);                  // later
    void demoCommand (const juce::String& command);     // later
    void voiceDemo();                                   // later
    void startTourAtLaunch();
    void startTour();                                   // later
    void addFx (int track, const juce::String& effect); // later
    void showSectionBars();                             // later

    // The hand-off pills' files (later).
    juce::StringArray midiFiles() const;
    juce::StringArray writeAllMidi();
    juce::StringArray stemFiles() const;
    juce::StringArray stemFilesForDrag();
    juce::StringArray mixFiles() const;
    juce::StringArray mixFileForDrag();
    juce::StringArray locatorFiles() const;
    juce::StringArray songFolderFiles() const;
    juce::StringArray exportPillFiles() const;

    //==============================================================================================
    /** The two meter bars of the studio's master and of the sound page's input. */
    struct MeterPair : public juce::Component
    {
        sv::ui::MeterBallistics left, right;
        void paint (juce::Graphics& g) override;
    };
    struct MasterMeter : public MeterPair
    {
    };
    struct InMeter : public MeterPair
    {
    };
    /** A sound-page knob bound to one parameter (filled in with the sound page). */
    struct Knob : public juce::Component
    {
        juce::String id;
    };

    /** How many update checks this process has launched (at most one). */
    static int updateChecksLaunched();
    /** How many times startTour ran on this editor. */
    int tourStarts = 0;

    //==============================================================================================
    // Members, in construction order.
    int studioSplit = 358;
    bool userSized = false, dockHidden = false, draggingSplit = false;
    int splitAtDragStart = 0;
    SkyvendaleProcessor& processor;
    SkyvendaleLookAndFeel lookAndFeel; // before every widget, so it outlives them
    Segmented keyMode;
    SoundKeys soundKeys;
    PlayButton playButton;
    RecordButton recordButton;
    PresetBrowser presetBrowser;
    SampleView sampleView;
    DragNotes dragNotes;
    SongPanel songPanel;
    SongView songView;
    StudioView studio;
    TrackEditor trackEditor;
    VoicePage voicePage;
    GrainsPage grainsPage;
    std::unique_ptr<UpdateNotice> updateNotice;
    VocalsHub vocalsHub;
    sv::ai::AutoAdd autoAdd;
    std::unique_ptr<sv::ai::LayerPopup> layerPopup;
    DrawSing drawSing;
    int vocalTab = 0;
    Segmented vocalTabs;
    juce::ComboBox keyBox, scaleBox;
    juce::TextButton aiLayerButton{ "AI layer" };
    ArrView arrView;
    juce::ComboBox masterBox;
    juce::TextButton afterButton{ "after" };
    juce::Label masterLabel;
    MasterMeter masterMeter;
    std::array<juce::TextButton, 3> takeButtons;
    juce::TextButton mixTakesButton{ "mix takes" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> keyBoxAttachment, scaleBoxAttachment;
    GrainView grainView;
    SourcesPanel sourcesPanel;
    std::array<FilePill, 6> pills;
    std::unique_ptr<ExportPanel> exportPanel;
    juce::String studioMessage;
    int studioMessageAt = 0;
    std::array<HelpDot, 4> helpDots;
    std::unique_ptr<Tour> tour;
    std::unique_ptr<SectionsPanel> sectionsPanel;
    std::unique_ptr<Stepper> keyStepper, scaleStepper;
    ThemeDots themeDots;
    juce::TextButton loadSampleButton{ "Load sample" }, oneShotButton{ "One-shot instrument" }, chopVocalButton{ "Chop my vocal" };
    juce::String soundNote;
    juce::uint32 soundNoteUntil = 0;
    InMeter inMeter;
    std::vector<std::unique_ptr<Knob>> knobs;
    std::map<juce::String, Knob*> knobsById;
    std::unique_ptr<juce::FileChooser> fileChooser;
    Segmented dockTabs;
    sv::fx::Browser browser;
    sv::fx::Rack rack;
    juce::TextButton effectsButton{ "Effects" }, exportButton{ "Export" };
    bool masterInDock = false;
    int trackBeforeMaster = -1;
    std::unique_ptr<VocalPanel> vocalPanel;

    // Further state, specified with the parts that use it.
    juce::Rectangle<int> studioArea;                         // kept by the layout: where the song's sections show
    juce::Rectangle<int> soundPanelArea{ 28, 84, 500, 644 }; // the sound page's panel
    int page = 0;
    int dockTab = 0;
    bool browserOpen = false;
    juce::Rectangle<int> dockArea;                                        // kept by the layout: the card under the split
    juce::Rectangle<int> instrumentCard, mixCard, textureCard, spaceCard; // the sound page's cards
    bool dockWantsRoom = false;                                           // the open track's editor needs more height (set by the poll)
    juce::Rectangle<float> undoChip;                                      // where the last paint drew the undo chip; empty when none
    juce::String lastUndoLabel;                                           // the undo label the last paint drew
    juce::String nowPlayingLine;                                          // the sound page's now-playing line, rebuilt by the poll
    int automationSeen = 0, masterResetSeen = 0;

    /** The poll's status copy, taken once a tick and read by painting and the actions, so none of
        them waits on the song job's lock; polledAt is the millisecond counter when it was taken. */
    sv::song::SongJob::Status polled;
    juce::uint32 polledAt = 0;

    //==============================================================================================
    // Layout, painting and the sound page's knobs (EditorLayout.cpp, EditorPaint.cpp).

    //==============================================================================================
    // The poll (EditorPoll.cpp).

    /** One tick of the poll, as the timer runs it (tests and the demo drive it). Message thread. */
    void pollOnce() { timerCallback(); }
    /** Tick step 2: finish a stopped track take, drain a MIDI take, carry out a stop request. */
    void pollRecording();
    /** Tick step 4's second half: the "Chop my vocal" button's text and toggle. */
    void pollChopButton();
    /** Tick step 5: the take buttons and "mix takes". */
    void pollTakeButtons();
    /** Tick step 10: the sound page's widgets, or the sample view hidden on other pages. */
    void pollSoundPage();
    /** The editor's hold on the in-memory settings copy: open while any editor is. */
    sv::ui::settings::InUse settingsInUse;

    //==============================================================================================
    // The poll's page refreshes (EditorRefresh.cpp), each called by the tick at its step.
    void refreshStudioMaster();    // page 1: the master section
    void refreshWriteSuggestion(); // pages 0-1: the write suggestion and the write button
    void refreshDock();            // page 1 with a song: the dock
    void refreshVocalsPage();      // page 4: the vocals tabs
    void refreshVoiceFeatures();   // every page: the helper's results and polling
    void refreshAiLayerButton();   // every page: the "AI layer" button

    //==============================================================================================
    // Keys and file drops (EditorKeys.cpp, EditorDrops.cpp).

    //==============================================================================================
    // The sound page's instruments (EditorInstruments.cpp).

    //==============================================================================================
    // Studio and dock actions (EditorDock.cpp).

    //==============================================================================================
    // Takes, mastering and the AI layer popup (EditorTakes.cpp).

    /** The pills in table order. */
    enum Pill
    {
        dragMidiPill,
        dragStemsPill,
        dragMixPill,
        locatorsPill,
        folderPill,
        exportPill
    };

private:
    void timerCallback() override;
    void buildHeader();
    void buildStudioHeader();
    void buildDock();
    void buildPills();
    void startUp();
    /** Starts the process's one release check (later calls, from any editor, do nothing). */
    void checkForUpdate();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SkyvendaleEditor)
};
