#pragma once

// The editor: the one main component of the user interface. It holds only a reference to the
// processor and owns the look and feel, every page and every header, studio and sound-page control,
// and wires each of them to its actions through stored callbacks. It shows one page at a time
// (setPage) and decides what the studio's dock shows (showDock). The window scales it from its
// design size of 1120 x 760. Message thread only.

#include "plugin/SkyvendaleProcessor.h"
#include "ui/EditorContext.h"
#include "ui/EditorControls.h"
#include "ui/EditorLayoutRules.h"
#include "ui/EditorSettings.h"
#include "ui/KeyPiano.h"
#include "ui/StudioDock.h"
#include "ui/Tour.h"
#include "ui/UpdateNotice.h"
#include "ui/demo/DemoWords.h"
#include "ui/look/SkyvendaleLookAndFeel.h"
#include "ui/pages/drawsing/DrawSing.h"
#include "ui/pages/export/HandOffRow.h"
#include "ui/pages/grains/GrainsPage.h"
#include "ui/pages/sound/GrainView.h"
#include "ui/pages/sound/SoundPage.h"
#include "ui/pages/studio/DockRules.h"
#include "ui/pages/studio/StudioHeader.h"
#include "ui/pages/studio/StudioView.h"
#include "ui/pages/studio/TakesMenu.h"
#include "ui/pages/vocals/VocalsPage.h"
#include "ui/pages/voice/VoicePage.h"
#include "ui/pages/write/WritePage.h"
#include "ui/widgets/Help.h"
#include "ui/widgets/Segmented.h"
#include "ui/widgets/processor/PlayButton.h"
#include "ui/widgets/processor/RecordButton.h"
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

    /** Shows page p and tells the processor and the pages what became visible, so sounds of a
        hidden page stop. */
    void setPage (sv::ui::Page p);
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
    void themeChanged();
    void showRecordMessage (const juce::String& text);
    bool playsSong() const;
    void takeTourAgain();
    void repaintSong();
    void flashStudioMessage (const juce::String& text); // later
    void demoMidi (int note, bool on);                  // later
    void demoCommand (const juce::String& command);     // later
    std::vector<sv::demo::Word> demoWords;              // the scripted demo's words, only for a script
    void voiceDemo();                                   // later
    void startTourAtLaunch();
    void startTour(); // later

    //==============================================================================================
    /** How many update checks this process has launched (at most one). */
    static int updateChecksLaunched();
    /** How many times startTour ran on this editor. */
    int tourStarts = 0;

    //==============================================================================================
    // Members, in construction order.
    sv::ui::layout::Splitter splitter;
    SkyvendaleProcessor& processor;
    /** The poll's status copy, taken once a tick and read by painting, the actions and the pages
        (through the context), so none of them waits on the song job's lock; polledAt is the
        millisecond counter when it was taken. */
    sv::song::SongJob::Status polled;
    juce::uint32 polledAt = 0;
    EditorContext pageContext{ *this, processor }; // what the pages reach the editor and the processor through
    EditorControls controls{ processor };          // what the shared widgets reach the processor through
    SkyvendaleLookAndFeel lookAndFeel;             // before every widget, so it outlives them
    sv::ui::sound::SoundPage soundPage;
    PlayButton playButton;
    RecordButton recordButton;
    WritePage write;
    StudioView studio;
    VoicePage voicePage;
    GrainsPage grainsPage;
    std::unique_ptr<UpdateNotice> updateNotice;
    VocalsPage vocals;
    DrawSing drawSing;
    sv::ui::studio::StudioHeader studioHeader;
    GrainView grainView;
    HandOffRow handOff;
    sv::ui::dock::Flash studioMessage; // a sentence of the processor's on the studio's status line
    HelpDot tourDot{ {}, {} };         // the header's "?": the tour again
    std::unique_ptr<Tour> tour;
    ThemeDots themeDots;
    sv::ui::StudioDock dock;

    // Further state, specified with the parts that use it.
    juce::Rectangle<int> studioArea; // kept by the layout: where the song's sections show
    sv::ui::Page page = sv::ui::Page::write;
    sv::ui::layout::UndoChip undoChip;
    int automationSeen = 0;

    //==============================================================================================
    // Layout and painting (EditorLayout.cpp, EditorPaint.cpp).

    juce::Path wordmark; // the header's slanted name, built by the first paint
    void paintHeader (juce::Graphics& g, const sv::ui::Theme& theme);
    void paintChips (juce::Graphics& g, const sv::ui::Theme& theme);
    void paintStudioPage (juce::Graphics& g, const sv::ui::Theme& theme);

    //==============================================================================================
    // The poll (EditorPoll.cpp).

    /** One tick of the poll, as the timer runs it (tests and the demo drive it). Message thread. */
    void pollOnce() { timerCallback(); }
    /** The pages that show, each refreshed with the tick's one status copy (polled). */
    void refreshPages();
    /** Tick step 2: finish a stopped track take, drain a MIDI take, carry out a stop request. */
    void pollRecording();
    /** The editor's hold on the in-memory settings copy: open while any editor is. */
    sv::ui::settings::InUse settingsInUse;

    //==============================================================================================
    // The poll's page refreshes (EditorRefresh.cpp), each called by the tick at its step.
    void refreshStudioMaster();  // page 1: the header's master section, the mix pill and the studio's level
    void refreshDock();          // page 1 with a song: the dock
    void refreshVoiceFeatures(); // every page: the helper's results and polling
    void refreshAiLayerButton(); // every page: the "AI layer" button

    //==============================================================================================
    // Keys and file drops (EditorKeys.cpp, EditorDrops.cpp).
    sv::ui::keys::Piano piano;
    bool dragHover = false; // files are dragged over the editor
    std::shared_ptr<std::atomic<unsigned>> dropLoads =
        std::make_shared<std::atomic<unsigned>> (0u); // a newer drop's load supersedes one being read
    /** Shows the drop menu; tests put their own to read the menu and choose for the user. */
    std::function<void (const juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void (int)>)> showDropMenu;

    /** Handles the drop menu's choice for file (0: dismissed); every result repaints. */
    void dropMenuChosen (int item, const juce::File& file);
    /** Ends every held piano note. */
    void releaseHeldKeys();

    /** Brings key changes that reach the editor's window (which holds the focus) to the piano, and
        ends the held notes when the focus leaves that window and when the editor goes. */
    struct HeldKeysRelease : juce::FocusChangeListener, juce::KeyListener, juce::ComponentListener
    {
        explicit HeldKeysRelease (SkyvendaleEditor& owner);
        ~HeldKeysRelease() override;
        void globalFocusChanged (juce::Component* focused) override;
        bool keyPressed (const juce::KeyPress&, juce::Component*) override { return false; }
        bool keyStateChanged (bool isKeyDown, juce::Component*) override;
        void componentParentHierarchyChanged (juce::Component&) override;
        SkyvendaleEditor& editor;
        juce::Component::SafePointer<juce::Component> window; // where the key listener sits
    };
    HeldKeysRelease heldKeysRelease{ *this };

    //==============================================================================================

private:
    void timerCallback() override;
    void buildHeader();
    void buildStudioHeader();
    void startUp();
    /** Starts the process's one release check (later calls, from any editor, do nothing). */
    void checkForUpdate();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SkyvendaleEditor)
};
