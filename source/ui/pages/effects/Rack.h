#pragma once

// The studio dock's effects rack for a song track or the master: a channel strip (volume, pan,
// bypass, drag mode and the handle that drags the audio out) and, in a scrolled area, one device per
// effect that is on, with its power, remove and MORE buttons and its knobs. Effects dragged from the
// browser are added. Chain knobs are heard at once and reach the song once, when the press ends.
// Everything goes through the PageContext. Message thread.

#include "ui/look/Theme.h"
#include "ui/pages/common/CallLog.h"
#include "ui/pages/common/PageContext.h"
#include "ui/pages/effects/RackRules.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <vector>

namespace sv::fx
{
class Rack : public juce::Component, public juce::DragAndDropTarget
{
public:
    using Dev = RackDevice;
    using Knob = RackKnob;

    Rack (sv::ui::PageContext& context, const sv::ui::Theme*& theme);
    ~Rack() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    /** Browser drags: a description beginning "fx:". */
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;

    /** The devices to show, laid out afresh. */
    std::vector<Dev> layout() const;
    /** The right end of the devices' content, unscrolled (see sv::fx::contentRight). */
    float contentRight() const;
    /** How far the devices scroll at most for the current width. */
    float largestScroll() const;
    static juce::StringArray knobNames (const juce::String& id) { return sv::fx::knobNames (id); }

    /** Knob index of effect id as a 0..1 position; 0 with nothing shown. */
    float value (const juce::String& id, int knob) const;
    /** Sets a knob from a 0..1 position: a mix amount stored, or the chain heard at once and kept in
        editChain until the press ends. Nothing with nothing shown. */
    void setValue (const juce::String& id, int knob, float position);

    /** A MORE press with the track; the context's vocal chain panel until replaced. */
    std::function<void (int)> onMore;
    /** Calls onMore with track, when it is set. */
    void more (int track);
    bool fileDragStarted = false; // a drag-out began in this press

    sv::ui::PageContext& context;
    const sv::ui::Theme*& theme;

    int track = -1; // -1 nothing, 0 to 15 a song track, 1000 the master
    bool dropHover = false;
    juce::String dragId; // what the press turns: "~vol", "~pan" or an effect id
    int dragKnob = -1;
    float dragStart = 0.0f;
    sv::song::VocalChain editChain; // the chain being turned, while chainDirty
    bool chainDirty = false;
    float scrollX = 0.0f; // horizontal scroll of the devices in pixels
    bool scrollDragging = false;
    float scrollStart = 0.0f;

    sv::ui::CallLog calls;

protected:
    /** Drags file out of the program; tests record it instead. */
    virtual void startFileDrag (const juce::File& file);

private:
    bool isMaster() const { return track == masterTrack; }
    sv::song::VocalChain chainNow() const;
    void commitChain();
    void pressStrip (StripPart part, const juce::MouseEvent& e);
    void pressDevices (juce::Point<float> at);
    void prepareFileDrag();
    void fileReady (int press, const juce::File& file);

    void paintRack (juce::Graphics& g);
    void paintStrip (juce::Graphics& g, const RackMix& mix) const;
    void paintScrollBar (juce::Graphics& g, float right) const;
    void paintDevice (juce::Graphics& g, const Dev& device, const sv::song::VocalChain& chain, const RackMix& mix) const;
    void paintDropSlot (juce::Graphics& g, const std::vector<Dev>& devices) const;
    void paintKnob (juce::Graphics& g, juce::Point<float> centre, float radius, float position, bool fromTop) const;

    int presses = 0;                               // counts presses, so a file made for an earlier one is dropped
    bool onHandle = false;                         // the current press began on the drag handle
    juce::File dragFile;                           // the file the current press drags out, once its worker made it
    mutable std::map<float, juce::Path> knobBacks; // a knob's background arc by radius, stroked once and moved into place

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Rack)
};
} // namespace sv::fx
