#pragma once

// The VOCALS page's hub (page 4, tab 0): a row per vocal track and six tiles that make or add a
// vocal. Its rows, tiles, voice chooser and helper buttons follow the song and the voice helper (the
// rebuild and tick the poll runs); its panels, stacks, layout and drawing are stand-ins so far that
// paint its name and record the calls made on it. Message thread.

#include "services/VoiceSnapshot.h"
#include "ui/look/Theme.h"
#include "ui/pages/common/CallLog.h"
#include "ui/pages/common/Page.h"
#include "ui/pages/common/VoiceChip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/** One add-a-vocal tile of the hub. */
class HubTile : public juce::Component
{
public:
    HubTile (const sv::ui::Theme*& theme, int icon, juce::String title, juce::String subtitle, bool ai);

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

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

    /** Opens a panel of the track over the editor: 0 the vocal chain, 1 chop pads, 2 auto-tune. */
    void open (int kind, int track);

    /** The stack menu of a vocal row ("Stack it..."), shown at its button; makeStack starts the
        picked stack (doubles, harmonies or a choir) as a new track. */
    void showStackMenu (int track, juce::Component& button);
    void makeStack (int track, int menuItem);

    /** The voice helper application, or an empty file when it is not installed. */
    static juce::File helperApp();

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::String status;
    const sv::ui::Theme*& theme;
    std::vector<std::unique_ptr<Row>> rows;
    juce::String rowsKey; // the signature of the rows last built
    juce::OwnedArray<HubTile> tiles;
    juce::ComboBox voiceBox;
    juce::StringArray voiceNames;
    sv::ai::VoiceChip chip;
    juce::TextButton getButton{ "Get Brakkensol Voice" }, openButton{ "Open Brakkensol Voice" };
    std::unique_ptr<juce::Component> panel; // the panel opened over the editor, if any

    sv::voice::Snapshot voiceCopy; // the voice client's snapshot as the tick last copied it
    int voiceSeen = -1;            // its counter then
    // Whether the helper application is installed, found off the message thread (Apple Silicon
    // only): -1 not known yet, 0 or 1; and when the last look started.
    std::shared_ptr<std::atomic<int>> helperInstalled = std::make_shared<std::atomic<int>> (-1);
    juce::uint32 helperLookedAt = 0;

    sv::ui::CallLog calls;
};
