#pragma once

// The section view: the song's sections as blocks, on the WRITE page and as a strip over the studio.
// A stand-in so far: it follows the song's sections, runs its "+ AI layer" action, paints its name
// and records the calls made on it. Message thread.

#include "song/model/ArrangeItem.h"
#include "ui/pages/common/ArrView.h"
#include "ui/pages/common/CallLog.h"
#include "ui/pages/common/Page.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <set>
#include <vector>

class SongView : public sv::ui::pages::Page
{
public:
    explicit SongView (sv::ui::PageContext& context);

    /** Follows the song's sections and the buttons' state; every poll tick on pages 0 and 1. */
    void refresh (const sv::ui::Tick& tick) override;

    /** The "+ AI layer" click: the picked sections, else the selected one, else all, as one run;
        nothing while a rearrangement waits to be sent or applied. */
    void aiLayerClicked();

    juce::String shownName (int index) const;
    juce::Rectangle<float> blockRect (int index) const;
    void showAddMenu();

    void paint (juce::Graphics& g) override;
    void resized() override;

    ArrView* barWindow = nullptr;
    bool inStudio = false;
    std::set<int> picked;
    std::vector<sv::song::arrange::Item> shape; // the working arrangement shown as blocks
    bool edited = false;                        // the shape holds changes not yet sent
    bool rebuilding = false;                    // the shape was sent; the new version is awaited
    int lastEditMs = 0;
    int seenChange = -1;
    int selected = -1;
    bool voiceOn = false; // set by the editor's poll: the voice features are on

    juce::TextButton addButton{ "+ section" }, duplicateButton{ "duplicate" }, removeButton{ "remove" }, undoButton{ "undo" };
    juce::TextButton aiLayerButton{ "+ AI layer" };

    sv::ui::CallLog calls;
};
