#include "ui/pages/sound/OneShotMenu.h"

#include "song/library/DisplayNames.h"
#include "song/library/PackSources.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

namespace sv::ui
{
namespace
{
    /** The path's bytes with backslashes as slashes and ASCII letters in lower case: one pass per
        entry instead of the framework's slower case-blind searches (the library may hold tens of
        thousands of entries, and the menu is built on the click). */
    std::string foldedPath (const juce::String& path)
    {
        std::string s (path.toRawUTF8());
        for (auto& c : s)
        {
            if (c == '\\')
                c = '/';
            else if (c >= 'A' && c <= 'Z')
                c = (char) (c - 'A' + 'a');
        }
        return s;
    }

    /** The path in upper case as bytes: byte order then is the order compareIgnoreCase gives. */
    std::string upperKey (const juce::String& path)
    {
        std::string s (path.toRawUTF8());
        for (auto& c : s)
        {
            if ((unsigned char) c >= 0x80)
                return path.toUpperCase().toStdString(); // beyond ASCII: the framework's case table
            if (c >= 'a' && c <= 'z')
                c = (char) (c - 'a' + 'A');
        }
        return s;
    }

    /** PackSources::kindOf of a folded path. */
    int sourceOf (const std::string& folded)
    {
        if (folded.find ("/wavs/samples/") != std::string::npos)
            return sv::song::PackSources::wavs;
        if (folded.find ("/splice/") != std::string::npos)
            return sv::song::PackSources::splice;
        return sv::song::PackSources::folder;
    }
} // namespace

std::vector<OneShotCandidate> oneShotCandidates (const std::vector<sv::song::LibraryEntry>& entries)
{
    std::vector<OneShotCandidate> out;
    for (const auto& e : entries)
    {
        if (e.kind != sv::song::SampleKind::melodicShot && e.kind != sv::song::SampleKind::bass808)
            continue;
        if (e.bpm > 0.0 || e.loopKind != sv::song::LoopKind::none)
            continue;
        const auto folded = foldedPath (e.path);
        if (folded.find ("loop") != std::string::npos || folded.find ("fill") != std::string::npos ||
            folded.find ("drum") != std::string::npos)
            continue;
        out.push_back ({ e.path, e.pack, sourceOf (folded) });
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
    // Sorted by a key of the path in upper case, compared by bytes: the order compareIgnoreCase
    // gives (it compares characters in upper case), without case-folding on every comparison. Each
    // pack's switch is looked up once, through a hash of its name.
    struct PackState
    {
        std::array<signed char, 3> on{ -1, -1, -1 }; // per source: -1 not looked up yet
        int bucket = -1;
    };
    std::unordered_map<juce::String, PackState> states;
    std::vector<std::pair<juce::String, std::vector<std::pair<std::string, const juce::String*>>>> buckets;
    for (const auto& c : candidates)
    {
        auto& state = states[c.pack];
        auto& on = state.on[(size_t) juce::jlimit (0, 2, c.source)];
        if (on < 0)
            on = packsOn.count ({ c.source, c.pack }) > 0 ? 1 : 0;
        if (on == 0)
            continue;
        if (state.bucket < 0)
        {
            state.bucket = (int) buckets.size();
            buckets.push_back ({ c.pack, {} });
        }
        buckets[(size_t) state.bucket].second.emplace_back (upperKey (c.path), &c.path);
    }
    std::map<juce::String, std::vector<std::pair<std::string, const juce::String*>>> keyed;
    for (auto& [pack, files] : buckets)
        keyed.emplace (pack, std::move (files));

    std::map<juce::String, juce::StringArray> packs;
    for (auto& [pack, files] : keyed)
    {
        std::stable_sort (files.begin(), files.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
        auto& paths = packs[pack];
        paths.ensureStorageAllocated ((int) files.size());
        for (const auto& file : files)
            paths.add (*file.second);
    }
    return packs;
}

OneShotMenuModel oneShotMenuModel (const std::map<juce::String, juce::StringArray>& packs, bool samplerOn)
{
    OneShotMenuModel model;
    model.offItem = samplerOn;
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
    if (result >= 2 && result < pathCount)
        return OneShotChoice::loadInstrument;
    return OneShotChoice::nothing;
}
} // namespace sv::ui
