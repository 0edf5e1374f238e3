/*
 * Answers questions about the recorded calls by scanning the entries, and supplies the shared
 * painting and theme lookup.
 */
#include "ui/pages/common/CallLog.h"

#include "ui/look/SkyvendaleLookAndFeel.h"

namespace sv::ui
{
// Counts just the entries still held: add drops the older half once the log is full, so early
// calls may be missing.
int CallLog::count (const juce::String& name) const
{
    int n = 0;
    for (const auto& c : entries)
        n += c.name == name ? 1 : 0;
    return n;
}

// Searches from the newest entry back; a call without arguments also gives an empty string.
juce::String CallLog::last (const juce::String& name) const
{
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->name == name)
            return it->args;
    return {};
}

juce::StringArray CallLog::lines() const
{
    juce::StringArray out;
    for (const auto& c : entries)
        out.add (c.name + " (" + c.args + ")");
    return out;
}

void paintSkeleton (juce::Graphics& g, juce::Rectangle<int> bounds, const Theme& theme, const juce::String& name)
{
    g.setColour (theme.textDim);
    g.setFont (font (16.0f, medium, 0.0f));
    g.drawText (name, bounds, juce::Justification::centred, true);
}

const Theme& themeOf (const juce::Component& c)
{
    if (auto* look = dynamic_cast<SkyvendaleLookAndFeel*> (&c.getLookAndFeel()))
        return *look->theme;
    return *theme (0);
}
} // namespace sv::ui
