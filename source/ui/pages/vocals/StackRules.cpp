#include "ui/pages/vocals/StackRules.h"

#include "song/render/VocalStack.h"

namespace sv::ui::stack
{
juce::String fileName (int kind, const juce::String& trackName, juce::int64 milliseconds)
{
    // A name of a thousand characters would fail the write: the kept part stays well inside a
    // file name's limit.
    const auto kept = trackName.retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ()-").substring (0, 120);
    const auto n = ((milliseconds % 100000) + 100000) % 100000;
    return juce::String (sv::song::stack::kindName (kind)) + " of " + kept + " " + juce::String (n) + ".wav";
}

juce::String label (int kind, const juce::String& trackName)
{
    auto name = trackName;
    if (name.startsWith ("vocal (") && name.endsWith (")") && name.length() >= 8)
        name = name.substring (7, name.length() - 1);
    return juce::String (sv::song::stack::kindName (kind)) + ", " + name;
}

juce::String making (int kind, const juce::String& trackName)
{
    return "Making the " + juce::String (sv::song::stack::kindName (kind)) + " of " + trackName + "...";
}

juce::String failed (const juce::String& label)
{
    return "Couldn't make the " + label;
}
} // namespace sv::ui::stack
