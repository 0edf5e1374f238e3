#pragma once

// A small component tree the scripted demo is tested against: a button that switches a lamp's colour,
// a text box, an event recorder, a drop target with an uninterested child, and a key handler whose child
// passes keys on. 1120 x 760, like the editor.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace svtest
{
/** One event a test component received. */
struct Seen
{
    juce::String kind; // "down", "up", "drag", "move", "double", "wheel", "key", "drop"
    juce::Point<float> at;
    int mods = 0;
    int clicks = 0;
    bool dragged = false;
    juce::KeyPress key;
    juce::MouseWheelDetails wheel{};
    juce::StringArray files;
};

class Recorder : public juce::Component
{
public:
    std::vector<Seen> seen;
    void mouseDown (const juce::MouseEvent& e) override { add ("down", e); }
    void mouseUp (const juce::MouseEvent& e) override { add ("up", e); }
    void mouseDrag (const juce::MouseEvent& e) override { add ("drag", e); }
    void mouseMove (const juce::MouseEvent& e) override { add ("move", e); }
    void mouseDoubleClick (const juce::MouseEvent& e) override { add ("double", e); }
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w) override
    {
        add ("wheel", e);
        seen.back().wheel = w;
    }
    int count (const juce::String& kind) const;

private:
    void add (const juce::String& kind, const juce::MouseEvent& e);
};

class DropTarget : public juce::Component, public juce::FileDragAndDropTarget
{
public:
    explicit DropTarget (bool interested) : wants (interested) {}
    std::vector<Seen> drops;
    bool isInterestedInFileDrag (const juce::StringArray&) override { return wants; }
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    bool wants;
};

class KeyHandler : public juce::Component
{
public:
    explicit KeyHandler (bool uses) : takes (uses) {}
    std::vector<Seen> keys;
    int releases = 0;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;

private:
    bool takes;
};

class DemoTestTree : public juce::Component
{
public:
    DemoTestTree();
    void paint (juce::Graphics& g) override;

    juce::TextButton button{ "lamp" };
    std::unique_ptr<juce::TextEditor> text = std::make_unique<juce::TextEditor> ("text");
    Recorder recorder;
    DropTarget dropParent{ true }, dropChild{ false };
    KeyHandler keyParent{ true }, keyChild{ false };
    juce::ComboBox box{ "box" }; // "One", "Two (second)", "Three"
    int clicks = 0;

    static constexpr juce::uint32 lampOff = 0xff2040c0, lampOn = 0xffe0a020;
    static juce::Rectangle<int> lampArea() { return { 950, 20, 100, 100 }; }
};
} // namespace svtest
