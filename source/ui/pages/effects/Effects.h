#pragma once

// The effects browser, the studio dock's effects rack and the chain operation that adds an effect.
// Stand-ins so far: they hold the hooks and fields the editor reaches, paint their names and record
// the calls made on them. Message thread.

#include "ui/look/Theme.h"
#include "ui/pages/common/CallLog.h"
#include "ui/pages/common/PageContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace sv::fx
{
/** Track number that stands for the master chain. */
inline constexpr int masterTrack = 1000;

/** Adds the effect to track 0 to 15 or to the master (1000) and pushes the chain. Message thread. */
void add (sv::ui::PageContext& context, int track, const juce::String& effectId);

/** The calls add got, oldest first ("track, id"), until the chain operations replace it. */
sv::ui::CallLog& addCalls();

class Browser : public juce::Component
{
public:
    Browser (sv::ui::PageContext& context, const sv::ui::Theme*& theme);

    void paint (juce::Graphics& g) override;

    /** A double-click on an effect: it goes on the chain the dock shows. */
    void pick (const juce::String& effectId);

    sv::ui::PageContext& context;
    const sv::ui::Theme*& theme;
    int hoverIndex = -1, pressIndex = -1;
    bool dragging = false;

    sv::ui::CallLog calls;
};

class Rack : public juce::Component, public juce::DragAndDropTarget
{
public:
    Rack (sv::ui::PageContext& context, const sv::ui::Theme*& theme);

    void paint (juce::Graphics& g) override;

    /** Browser drags: a description beginning "fx:". */
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;

    sv::ui::PageContext& context;
    const sv::ui::Theme*& theme;
    /** A track's "more" action: its vocal chain's panel (never the master's). */
    void more (int track);

    int track = -1; // -1 nothing, 0 to 15 a song track, 1000 the master
    bool dropHover = false;
    float scrollX = 0.0f; // horizontal scroll of the devices in pixels

    sv::ui::CallLog calls;
};
} // namespace sv::fx
