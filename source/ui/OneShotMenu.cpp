/*
 * Builds the one-shot menu in stages: library entries are filtered to candidates, grouped by pack
 * for the packs switched on, then laid out as rows with item ids. The ids are indexes into the
 * model's paths, which is how oneShotChoice can judge a menu result from the path count alone.
 */
#include "ui/OneShotMenu.h"

#include "song/library/DisplayNames.h"
#include "song/library/PackSources.h"

#include <algorithm>

namespace sv::ui
{
std::vector<OneShotCandidate> oneShotCandidates (const std::vector<sv::song::LibraryEntry>& entries)
{
    std::vector<OneShotCandidate> out;
    for (const auto& e : entries)
    {
        if (e.kind != sv::song::SampleKind::melodicShot && e.kind != sv::song::SampleKind::bass808)
            continue;
        if (e.bpm > 0.0 || e.loopKind != sv::song::LoopKind::none)
            continue;
        // The whole path is searched, folders included, so a file in a "Drums" folder is dropped
        // whatever its own name.
        const auto lower = e.path.toLowerCase();
        if (lower.contains ("loop") || lower.contains ("fill") || lower.contains ("drum"))
            continue;
        out.push_back ({ e.path, e.pack, (int) sv::song::PackSources::kindOf (e.path) });
    }
    return out;
}

std::set<std::pair<int, juce::String>> oneShotPacks (const std::vector<OneShotCandidate>& candidates)
{
    std::set<std::pair<int, juce::String>> packs;
    for (const auto& c : candidates)
        packs.emplace (c.source, c.pack);
    return packs;
}

std::map<juce::String, juce::StringArray> groupOneShots (const std::vector<OneShotCandidate>& candidates,
                                                         const std::set<std::pair<int, juce::String>>& packsOn)
{
    std::map<juce::String, juce::StringArray> packs;
    // The filter tells sources apart but the grouping goes by pack name alone, so same-named packs
    // from two sources share one row. A pack gets an entry only with its first path, so no group
    // is empty.
    for (const auto& c : candidates)
        if (packsOn.count ({ c.source, c.pack }) > 0)
            packs[c.pack].add (c.path);
    for (auto& [pack, paths] : packs)
        std::stable_sort (paths.begin(), paths.end(),
                          [] (const juce::String& a, const juce::String& b) { return a.compareIgnoreCase (b) < 0; });
    return packs;
}

OneShotMenuModel oneShotMenuModel (const std::map<juce::String, juce::StringArray>& packs, bool samplerOn)
{
    OneShotMenuModel model;
    model.offItem = samplerOn;
    // Two blank entries make the first file's id 2. With packs of three and two files, all shown,
    // the ids are 2 to 4 and then 5 to 6. Files past the limit get no id.
    model.paths.add ({});
    model.paths.add ({});
    for (const auto& [pack, files] : packs)
    {
        OneShotMenuModel::Pack row;
        const int n = files.size();
        const int shown = std::min (n, oneShotsShownPerPack);
        row.items.reserve ((size_t) shown);
        for (int i = 0; i < shown; ++i)
        {
            row.items.push_back ({ model.paths.size(), sv::song::niceName (sv::song::PackSources::fileTitle (files[i])) });
            model.paths.add (files[i]);
        }
        if (n > oneShotsShownPerPack)
            row.more = "(" + juce::String (n - oneShotsShownPerPack) + " more in this pack)";
        row.title = sv::song::niceName (pack) + "   (" + juce::String (n) + ")";
        model.packs.push_back (std::move (row));
    }
    if (model.packs.empty())
        model.notice = "No melodic one-shots found in your sample folders";
    return model;
}

OneShotChoice oneShotChoice (int result, int pathCount)
{
    if (result == oneShotOffId)
        return OneShotChoice::samplerOff;
    // For those five files pathCount is 7, so 2 to 6 load and 7 does nothing.
    if (result >= 2 && result < pathCount)
        return OneShotChoice::loadInstrument;
    return OneShotChoice::nothing;
}
} // namespace sv::ui
