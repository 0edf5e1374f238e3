/*
 * Reads a take's parts from its song file and turns them into a menu whose item ids lead back to
 * picks. Where nothing can be read, readTakeParts gives an empty list, not an error. buildModel
 * numbers the items while it fills picks, toMenu passes the numbers on unchanged, and pickFor
 * looks the result up, so it needs the same model the menu was made from.
 */
#include "ui/pages/studio/TakesMenu.h"

#include "base/JsonText.h"
#include "song/library/DisplayNames.h"

namespace sv::ui::takes
{
std::vector<TakePart> readTakeParts (const juce::File& takeFolder)
{
    std::vector<TakePart> parts;
    if (takeFolder == juce::File())
        return parts;
    const auto file = takeFolder.getChildFile ("song.json");
    if (!file.existsAsFile() || file.getSize() > maxSongFileBytes)
        return parts;
    const auto root = sv::base::readJsonFile (file);
    // A missing key or a root that is no object falls through to an empty value, which has no
    // array.
    const auto* list = root.getProperty ("song", {}).getProperty ("parts", {}).getArray();
    if (list == nullptr)
        return parts;
    for (const auto& part : *list)
        parts.push_back ({ part.getProperty ("name", {}).toString(), part.getProperty ("source", {}).toString() });
    return parts;
}

Model buildModel (const juce::StringArray& openTrackNames, const std::vector<TakeParts>& takes)
{
    Model model;
    for (const auto& take : takes)
    {
        Submenu sub;
        sub.title = "from take " + juce::String (take.take + 1);
        for (int p = 0; p < (int) take.parts.size(); ++p)
        {
            const auto& part = take.parts[(size_t) p];
            int k = -1;
            // Backwards, so with "KICK", "BASS", "KICK" open a part named "KICK" gets k = 2.
            for (int t = openTrackNames.size() - 1; t >= 0 && k < 0; --t)
                if (openTrackNames[t] == part.name) // letter case counts
                    k = t;
            // The pick goes in before its item, whose id is then size() - 1. The first id is
            // therefore 1; 0 is what a dismissed PopupMenu returns.
            model.picks.push_back ({ k, take.take, p });
            sub.items.push_back ({ (int) model.picks.size() - 1, part.name + (k < 0 ? "  (adds it)" : "  (replaces this take's)") + "   " +
                                                                     sv::song::niceSource (part.source) });
        }
        model.submenus.push_back (std::move (sub));
    }
    return model;
}

juce::PopupMenu toMenu (const Model& model)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("use a track from another take");
    for (const auto& sub : model.submenus)
    {
        juce::PopupMenu items;
        for (const auto& item : sub.items)
            items.addItem (item.id, item.text);
        menu.addSubMenu (sub.title, items);
    }
    return menu;
}

std::optional<Pick> pickFor (const Model& model, int result)
{
    if (result <= 0 || result >= (int) model.picks.size())
        return std::nullopt;
    return model.picks[(size_t) result];
}
} // namespace sv::ui::takes
