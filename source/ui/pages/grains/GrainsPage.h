#pragma once

// The GRAINS page (page 5): the granular synth's controls, its cells and the computer keys that play
// it. A stand-in so far: it holds the state the editor's page switch reaches, paints its name and
// records the calls made on it. Message thread.

#include "ui/look/Theme.h"
#include "ui/pages/common/CallLog.h"
#include "ui/pages/common/Page.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <set>

class GrainsPage : public sv::ui::pages::Page, public juce::Timer
{
public:
    GrainsPage (sv::ui::PageContext& context, const sv::ui::Theme*& theme);
    ~GrainsPage() override;

    /** The page switch: shown, the page's timer runs and its controls follow the grain settings;
        hidden, the notes its keys hold end and "Hold note" lets go. Only a change does anything. */
    void shown (bool isShown) override;

    /** Sets every control from the processor's grain settings; sends no change notifications. */
    void syncControls();

    /** The page's computer keyboard; true when it used the key. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** Adds the grains sound to the song as a Grains MIDI track (at most 16 tracks). */
    void addAsMidiTrack();

    /** Takes that song track's loudest stretch as the grain sound; failures show on the page. */
    void loadTrack (int track);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    std::function<void (const juce::String&)> onMessage; // a short message shown on the page
    const sv::ui::Theme*& theme;
    bool holding = false;    // "Hold note" is on
    bool onScreen = false;   // the page is the editor's visible page
    std::set<int> heldNotes; // notes held by computer keys
    juce::String message;
    juce::uint32 messageTime = 0;

    sv::ui::CallLog calls;
};
