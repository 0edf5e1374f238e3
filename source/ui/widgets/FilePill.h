#pragma once

// A pill that drags ready-made files out of the program, or runs an action when clicked; a click
// without an action shows the first file in the system's file browser. Message thread.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class FilePill : public juce::Component, public juce::SettableTooltipClient
{
public:
    FilePill() = default;
    FilePill (juce::String label, std::function<juce::StringArray()> files);

    /** Whether the pill is drawn active: with an action while enabled, else while it has files. */
    bool isActive() const;

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** The list to drag, made at drag time; may be empty (then the files themselves are dragged). */
    std::function<juce::StringArray()> dragFiles;
    /** Runs on a click in place of revealing; may be empty. */
    std::function<void()> onClick;
    juce::String label;
    /** The files that exist now. Called at every paint, so it must answer from a cached list. */
    std::function<juce::StringArray()> files;
    bool dragging = false;

private:
    juce::StringArray currentFiles() const;
};
