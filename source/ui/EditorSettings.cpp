#include "ui/EditorSettings.h"

#include "song/files/AppFolder.h"

namespace sv::ui::settings
{
juce::var get (const juce::String& key, const juce::var& fallback)
{
    return sv::song::setting (key, fallback);
}

void set (const juce::String& key, const juce::var& value)
{
    sv::song::setSetting (key, value);
}
} // namespace sv::ui::settings
