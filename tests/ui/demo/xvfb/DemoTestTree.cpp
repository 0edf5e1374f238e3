/*
 * Turns what reaches the test components into Seen records, kept in order of arrival, so a test
 * can run a script and then read back what landed where. Positions are relative to the component
 * that received the event. The constructor fixes the layout that the scripts' coordinates depend
 * on, so moving a child means changing the tests too.
 */
#include "DemoTestTree.h"

namespace svtest
{
int Recorder::count (const juce::String& kind) const
{
    return (int) std::count_if (seen.begin(), seen.end(), [&kind] (const Seen& s) { return s.kind == kind; });
}

void Recorder::add (const juce::String& kind, const juce::MouseEvent& e)
{
    Seen s;
    s.kind = kind;
    s.at = e.position;
    s.mods = e.mods.getRawFlags();
    s.clicks = e.getNumberOfClicks();
    s.dragged = e.mouseWasDraggedSinceMouseDown();
    seen.push_back (s);
}

void DropTarget::filesDropped (const juce::StringArray& files, int x, int y)
{
    Seen s;
    s.kind = "drop";
    s.at = { (float) x, (float) y };
    s.files = files;
    drops.push_back (s);
}

bool KeyHandler::keyPressed (const juce::KeyPress& key)
{
    Seen s;
    s.kind = "key";
    s.key = key;
    keys.push_back (s);
    // Returning false lets JUCE offer the key to the parent, which is how keyChild and keyParent
    // both record one press.
    return takes;
}

bool KeyHandler::keyStateChanged (bool isKeyDown)
{
    // Counts only the calls that report a key going up.
    releases += isKeyDown ? 0 : 1;
    return takes;
}

DemoTestTree::DemoTestTree()
{
    button.onClick = [this]
    {
        ++clicks;
        repaint();
    };
    addAndMakeVisible (button);
    button.setBounds (20, 20, 150, 40);
    addAndMakeVisible (*text);
    text->setBounds (200, 20, 300, 30);
    addAndMakeVisible (recorder);
    recorder.setBounds (20, 150, 500, 300);
    addAndMakeVisible (keyParent);
    keyParent.setBounds (600, 150, 300, 200);
    keyParent.addAndMakeVisible (keyChild);
    keyChild.setBounds (20, 20, 100, 100);
    addAndMakeVisible (dropParent);
    dropParent.setBounds (600, 400, 300, 200);
    dropParent.addAndMakeVisible (dropChild);
    dropChild.setBounds (20, 20, 100, 100);
    box.addItem ("One", 1);
    box.addItem ("Two (second)", 2);
    box.addItem ("Three", 3);
    addAndMakeVisible (box);
    box.setBounds (200, 650, 200, 28);
    setSize (1120, 760);
}

void DemoTestTree::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff101018));
    // An even count shows lampOff, so a second click switches the lamp back.
    g.setColour (juce::Colour (clicks % 2 == 0 ? lampOff : lampOn));
    g.fillRect (lampArea());
}
} // namespace svtest
