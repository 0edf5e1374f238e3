/*
 * Works out what the preset and song menus offer, what a chosen id stands for and how a new sound
 * file is named. Preset indexes count from 0 across factory presets and user files together, while
 * their menu ids are one higher. addMenu and recordRange must agree that sections have ids from
 * 100 up.
 */
#include "ui/pages/grains/GrainsSongRules.h"

#include "base/SafeFile.h"

namespace sv::ui::grains
{
int wrapPreset (int n, int total)
{
    // C++ keeps the sign in %, so -1 of 12 stays -1 until the total is added, which gives 11.
    return total > 0 ? ((n % total) + total) % total : 0;
}

std::vector<MenuEntry> presetMenu (const std::vector<juce::String>& factory, const juce::StringArray& userFiles, int current)
{
    std::vector<MenuEntry> menu;
    menu.push_back ({ 0, "Brakkensol" });
    const int count = (int) factory.size();
    for (int i = 0; i < count; ++i)
        menu.push_back ({ i + 1, factory[(size_t) i], i == current });
    if (userFiles.isEmpty())
        return menu;
    menu.push_back ({ 0, "Yours" });
    for (int i = 0; i < userFiles.size(); ++i)
        menu.push_back ({ count + i + 1, userFiles[i], count + i == current });
    return menu;
}

std::vector<MenuEntry> addMenu (const std::vector<sv::song::Section>& sections)
{
    std::vector<MenuEntry> menu;
    menu.push_back ({ 0, "Play it with notes" });
    menu.push_back ({ 2, "As a MIDI track: play your grains with notes (keyboard, or write them)" });
    menu.push_back ({ 0, "Record it into your song" });
    menu.push_back ({ 1, "The whole song" });
    for (size_t i = 0; i < sections.size(); ++i)
    {
        const auto& s = sections[i];
        // Bars count from 0 in the section and from 1 in the text: start 4 with 8 bars reads 5-12.
        menu.push_back ({ 100 + (int) i, "Only " + juce::String (s.name) + "  (bars " + juce::String (s.startBar + 1) + "-" +
                                             juce::String (s.startBar + s.bars) + ")" });
    }
    return menu;
}

RecordRange recordRange (int result, const std::vector<sv::song::Section>& sections)
{
    const int section = result - 100;
    if (section >= 0 && section < (int) sections.size())
    {
        const auto& s = sections[(size_t) section];
        return { s.startBar, s.bars, juce::String (s.name) };
    }
    // Takes the last section's end as the song's end, so the sections must be in song order;
    // without any, the range is 0 bars.
    const int end = sections.empty() ? 0 : sections.back().startBar + sections.back().bars;
    return { 0, end, "the whole song" };
}

juce::String shortName (const juce::String& sourceName)
{
    return sourceName.substring (0, 24);
}

juce::File freshGrainsFile (const juce::File& folder, const juce::String& prefix, const juce::String& shortName, juce::uint32 counter)
{
    // The remainder keeps the number to five digits at most: 100007 becomes 7.
    const auto stem = juce::File::createLegalFileName (prefix + shortName + " " + juce::String (counter % 100000u));
    const auto file = folder.getChildFile (sv::safeFileName (stem, "grains") + ".wav");
    return file.exists() ? file.getNonexistentSibling (true) : file;
}
} // namespace sv::ui::grains
