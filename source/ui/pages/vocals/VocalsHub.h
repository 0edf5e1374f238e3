#pragma once

// The VOCALS page's hub (page 4, tab 0): a row per vocal track with its waveform and buttons, six
// tiles that make or add a vocal, the voice chip and the voice helper's status. Its rows, tiles, voice
// chooser and helper buttons follow the song and the voice helper (the rebuild and tick the poll
// runs); the panels it opens cover the editor; a row's stack is sung on a counted worker and added
// as a new track (VocalsHubStack.cpp).
// Message thread, except the waveform readers (counted workers that touch only the shared cache).

#include "services/VoiceSnapshot.h"
#include "ui/look/Theme.h"
#include "ui/pages/common/CallLog.h"
#include "ui/pages/common/Page.h"
#include "ui/pages/common/VoiceChip.h"
#include "ui/pages/vocals/VocalsHubRules.h"
#include "ui/widgets/KeptImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

/** One add-a-vocal tile of the hub. */
class HubTile : public juce::Component, public juce::SettableTooltipClient
{
public:
    HubTile (const sv::ui::Theme*& theme, int icon, juce::String title, juce::String subtitle, bool ai);

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** Icon 0-5 (notes and pen, speech bubble, microphone, scissors, a smooth wave, a staircase) as
        lines in colour inside r. */
    static void drawIcon (juce::Graphics& g, juce::Rectangle<float> r, int icon, juce::Colour colour);

    std::function<void()> onClick;
    bool ai;
    const sv::ui::Theme*& theme;
    int icon;
    juce::String title, subtitle;
};

class VocalsHub : public sv::ui::pages::Page
{
public:
    /** One vocal track's row. */
    struct Row
    {
        int track = -1;
        juce::String name, source, file;
        juce::Rectangle<int> area;
        juce::TextButton chainButton{ "Vocal chain" }, padsButton{ "Chop pads" }, tuneButton{ "Auto-tune" }, studioButton{ "In Studio" },
            stackButton{ "Stack it..." };
    };

    /** The waveform envelopes of the rows' files by version (waveKey), shared with their readers. */
    struct Waves
    {
        std::mutex lock;
        std::map<juce::String, std::vector<float>> peaks; // finished; never changed once stored
        std::set<juce::String> pending;                   // being read
    };

    VocalsHub (sv::ui::PageContext& context, const sv::ui::Theme*& theme);
    ~VocalsHub() override;

    /** The open song's tracks that are vocals (either vocal flag) or named "vocal chops". */
    std::vector<int> vocalTracks() const;

    /** Rebuilds the rows when the vocal tracks changed; the tick after it. Each poll tick while the
        hub shows. */
    void rebuild();
    void tick();
    void refresh (const sv::ui::Tick& tick) override;

    /** The poll's rebuild from its status copy: when the vocal tracks' signature differs from
        rowsKey, stores it and builds the rows afresh; true when it did. */
    bool rebuild (const sv::song::job::Status& status);
    /** The poll's tick after it: the tiles, the voice chooser, the chip and the helper buttons. */
    void tick (const sv::song::job::Status& status);
    /** Copies the voice client's snapshot into voiceCopy when its counter moved since the last
        copy; true when it did. */
    bool copyVoiceSnapshot();

    /** Opens a panel of the track over the whole editor (the top-level component without one),
        replacing any: 0 the vocal chain, 1 chop pads, any other auto-tune. */
    void open (int kind, int track);

    /** The envelope of file's current version; null for a missing file or a folder, and while it is
        read (a read starts on a counted worker; a repaint is posted when it is stored). */
    const std::vector<float>* waveOf (const juce::File& file);

    /** A tile's click (0-5, the tile order); a disabled tile never calls it. */
    void tileClicked (int tile);
    /** The chooser's answer for tile 3, 4 or 5: its action runs for an existing file, never for a
        folder or a cancel (an empty file). */
    void fileChosen (int tile, const juce::File& file);

    /** The helper's page on the maker's site. */
    static juce::String helperPage();
    /** The message box that explains the voice helper on this computer (shown asynchronously). */
    void explainHelper();

    /** The stack menu of a vocal row ("Stack it..."), shown at its button; makeStack starts the
        picked stack (doubles, harmonies or a choir) as a new track: nothing for a track the song
        lacks or while one is made; its sentence in status meanwhile, then nothing or why not. */
    void showStackMenu (int track, juce::Component& button);
    static juce::PopupMenu stackMenu();
    void makeStack (int track, int menuItem);
    /** A stack's end, back on the message thread while the hub lives. */
    void stackMade (bool ok, bool full, const juce::String& label);

    /** The voice helper application, or an empty file when it is not installed. */
    static juce::File helperApp();

    /** Draws the kept drawing of the hub, drawn anew when what it shows changed (drawnKey). */
    void paint (juce::Graphics& g) override;
    void resized() override;
    /** Everything paint shows, drawn afresh. */
    void paintHub (juce::Graphics& g);
    /** What the drawing shows, as one text: a change draws it anew. */
    juce::String drawnKey();

    juce::String status;
    std::shared_ptr<std::atomic<bool>> stacking = std::make_shared<std::atomic<bool>> (false);
    const sv::ui::Theme*& theme;
    std::vector<std::unique_ptr<Row>> rows;
    juce::String rowsKey; // the signature of the rows last built
    juce::OwnedArray<HubTile> tiles;
    juce::ComboBox voiceBox;
    juce::StringArray voiceNames;
    sv::ai::VoiceChip chip;
    juce::TextButton getButton{ "Get Brakkensol Voice" }, openButton{ "Open Brakkensol Voice" };
    std::shared_ptr<Waves> waves = std::make_shared<Waves>();
    std::unique_ptr<juce::FileChooser> chooser; // the last tile's, kept alive while it is open
    std::unique_ptr<juce::Component> panel;     // the panel opened over the editor, if any
    int panelSerial = 0;                        // panels opened: a close removes only its own
    sv::ui::KeptImage drawing;                  // the hub as last drawn
    juce::String drawingKey;                    // what it showed

    sv::voice::Snapshot voiceCopy; // the voice client's snapshot as the tick last copied it
    int voiceSeen = -1;            // its counter then
    // Whether the helper application is installed, found off the message thread (Apple Silicon
    // only): -1 not known yet, 0 or 1; and when the last look started.
    std::shared_ptr<std::atomic<int>> helperInstalled = std::make_shared<std::atomic<int>> (-1);
    juce::uint32 helperLookedAt = 0;

    // What reaches outside the program; tests stand in for them. showBox shows a box and calls back
    // with 1 for its first button; choose launches the chooser; openOutside opens an address in the
    // browser or an application as a document.
    std::function<void (const sv::ui::hub::HelperBox&, std::function<void (int)>)> showBox;
    std::function<void (juce::FileChooser&, std::function<void (const juce::File&)>)> choose;
    std::function<void (const juce::String&)> openOutside;
    // The stack menu at its button, calling back with the item picked (0 dismissed).
    std::function<void (juce::PopupMenu, juce::Component&, std::function<void (int)>)> showMenu;

    sv::ui::CallLog calls;
};
