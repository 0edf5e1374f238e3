/*
 * Decides what the hub's rows, voice chooser and helper buttons should show, from plain values and
 * without touching a widget. The indices that vocalTracks picks go into both signature and
 * rowPlans, which skip any index outside the list they are given. Nothing is kept between calls,
 * so the caller holds the previous signature and voice list to compare with.
 */
#include "ui/pages/vocals/VocalsHubRows.h"

#include "song/library/DisplayNames.h"
#include "ui/pages/common/VoiceChip.h"

namespace sv::ui::hub
{
std::vector<int> vocalTracks (const std::vector<sv::song::TrackInfo>& infos)
{
    std::vector<int> out;
    for (int t = 0; t < (int) infos.size(); ++t)
    {
        const auto& info = infos[(size_t) t];
        if (info.vocal || info.tuned || info.name == "vocal chops")
            out.push_back (t);
    }
    return out;
}

juce::String signature (const std::vector<sv::song::TrackInfo>& infos, const std::vector<int>& tracks, bool songOpen)
{
    juce::String key;
    for (const int t : tracks)
    {
        if (t < 0 || t >= (int) infos.size())
            continue;
        const auto& info = infos[(size_t) t];
        // A tuned track 3 named "lead" with source "ai" in an open song gives "3leadai1;1".
        key << t << info.name << info.source << (info.tuned ? "1" : "0") << ";";
    }
    key << (songOpen ? "1" : "0");
    return key;
}

std::vector<RowPlan> rowPlans (const std::vector<sv::song::TrackInfo>& infos, const std::vector<int>& tracks)
{
    std::vector<RowPlan> rows;
    for (const int t : tracks)
    {
        if (t < 0 || t >= (int) infos.size())
            continue;
        const auto& info = infos[(size_t) t];
        RowPlan row;
        row.track = t;
        row.name = info.name;
        row.source = sv::song::library::niceSource (info.source);
        row.file = info.file;
        row.pads = info.name == "vocal chops"; // exact: a renamed "Vocal Chops" has no pads
        row.tune = info.tuned;
        rows.push_back (std::move (row));
    }
    return rows;
}

VoiceChoice chooseVoice (const juce::StringArray& voices, const juce::StringArray& filled, const juce::String& boxText,
                         const juce::String& saved)
{
    VoiceChoice choice;
    // A changed list always brings a text to show. With the same list, the saved voice is shown
    // only if it is in the list and differs from the box; otherwise show stays empty.
    if (voices != filled)
    {
        choice.refill = true;
        choice.show = sv::voice::defaultVoice (voices, {}, saved);
    }
    else if (saved.isNotEmpty() && saved != boxText && filled.contains (saved))
        choice.show = saved;
    return choice;
}

HelperButtons helperButtons (bool appleSilicon, bool installed, bool connected)
{
    // The two can't both be true, since one needs the helper installed and the other needs it
    // absent.
    return { appleSilicon && !connected && !installed, installed && !connected };
}
} // namespace sv::ui::hub
