/*
 * Picks the sample a drum voice steps to next, and writes groove and per-voice effect settings
 * into the song or part it is handed. A swap runs in three steps: find the home pack, build the
 * candidate list with it, then move an index through that list. No position is stored between
 * swaps; it is found again from the current sample, so equal inputs must give the same list order.
 */
#include "song/edits/DrumEdits.h"

#include "base/DrumNotes.h"

#include <algorithm>
#include <array>

namespace sv::song::inline edits
{
SampleKind drumSampleKind (int note)
{
    switch (note)
    {
        case drum::kick:
            return SampleKind::kick;
        case drum::snare:
            return SampleKind::snare;
        case drum::clap:
            return SampleKind::clap;
        case drum::closedHat:
            return SampleKind::hat;
        case drum::openHat:
            return SampleKind::openHat;
        case drum::crash:
            return SampleKind::crash;
        default:
            return SampleKind::perc;
    }
}

juce::String drumSwapHomePack (const std::map<int, juce::String>& kit, int note,
                               const std::function<juce::String (const juce::String&)>& packOf)
{
    std::map<juce::String, std::pair<int, int>> votes; // pack -> (voices, lowest voice)
    for (const auto& [voice, path] : kit)
    {
        if (voice == note)
            continue;
        if (const auto pack = packOf (path); pack.isNotEmpty())
        {
            // A pack's first vote starts at count 0 with this voice as its lowest, so the
            // increment below makes it 1.
            auto& [count, lowest] = votes.try_emplace (pack, 0, voice).first->second;
            ++count;
            lowest = std::min (lowest, voice);
        }
    }

    juce::String best;
    std::pair<int, int> bestVote{ 0, 0 };
    // More votes win, and equal votes go to the pack with the lower voice: with A at (2, 38) and B
    // at (2, 36), B is chosen. The starting count of 0 lets the first pack in.
    for (const auto& [pack, vote] : votes)
        if (vote.first > bestVote.first || (vote.first == bestVote.first && vote.second < bestVote.second))
        {
            best = pack;
            bestVote = vote;
        }
    if (best.isNotEmpty())
        return best;
    const auto own = kit.find (note);
    return own != kit.end() ? packOf (own->second) : juce::String();
}

std::vector<juce::String> drumSwapCandidates (const std::vector<LibraryEntry>& usable, int note, const juce::String& currentPack,
                                              juce::uint32 seed, const std::function<int (const juce::String&)>& ratingOf)
{
    const auto kind = drumSampleKind (note);
    std::vector<juce::String> samePack, otherPacks;
    for (const auto& entry : usable)
    {
        if (entry.kind != kind || (ratingOf && ratingOf (entry.path) < 0))
            continue;
        (entry.pack == currentPack ? samePack : otherPacks).push_back (entry.path);
    }

    // By character codes, so the order doesn't depend on the locale or letter case rules.
    const auto byPath = [] (const juce::String& a, const juce::String& b) { return a.compare (b) < 0; };
    // Sorting has to come before the shuffle, which moves entries by position: otherwise the order
    // of the library's entries would change the result.
    std::sort (samePack.begin(), samePack.end(), byPath);
    std::sort (otherPacks.begin(), otherPacks.end(), byPath);
    if (otherPacks.size() >= 2)
        shuffleForDrumSwap (otherPacks, (std::uint64_t) seed * 31u + (std::uint64_t) (std::int64_t) note);

    samePack.insert (samePack.end(), otherPacks.begin(), otherPacks.end());
    return samePack;
}

void shuffleForDrumSwap (std::vector<juce::String>& list, std::uint64_t state)
{
    for (size_t i = list.size(); i >= 2; --i)
    {
        state = state * 25214903917ull + 11u;
        // Scales a 32-bit value to 0..i-1 without a modulo: 0x80000000 with i = 6 gives 3.
        const auto j = (size_t) ((((state >> 16) & 0xffffffffull) * (std::uint64_t) i) >> 32);
        std::swap (list[i - 1], list[j]);
    }
}

int drumSwapIndex (const std::vector<juce::String>& list, const juce::String& current, int direction)
{
    jassert (!list.empty());
    int position = -1;
    for (int i = 0; i < (int) list.size(); ++i)
        if (list[(size_t) i] == current)
            position = i;
    if (position < 0)
        return 0;
    const int count = (int) list.size();
    const int step = direction < 0 ? -1 : 1;
    // The remainder of a negative number is negative in C++, so count is added before the second
    // modulo: from 0 back in a list of 5, -1 becomes 4.
    return ((position + step) % count + count) % count;
}

void applyDrumFeel (Song& song, float feel)
{
    auto& groove = song.groove;
    groove.amount = feel;
    // The amount is already set, so a song with a groove keeps its timing and accents. Once filled
    // in below, the groove counts as valid and later calls change only the amount.
    if (groove.valid)
        return;

    // Per style: dusty, boom bap, trap, house, brushes, electronic.
    constexpr std::array<float, 6> swing16{ 0.25f, 0.18f, 0.0f, 0.1f, 0.2f, 0.0f };
    constexpr std::array<float, 6> swing8{ 0.0f, 0.0f, 0.0f, 0.0f, 0.15f, 0.0f };
    constexpr std::array<float, 6> snareLate{ 0.06f, 0.05f, 0.0f, 0.0f, 0.0f, 0.0f };
    constexpr std::array<float, 6> humanizeMs{ 6.0f, 5.0f, 2.0f, 2.0f, 7.0f, 1.0f };
    const int s = song.style;
    // A style outside 0..5 must not index the tables; it gets no swing, no late snare and a
    // humanising of 4 ms.
    const bool known = s >= 0 && s < 6;

    groove.valid = true;
    groove.swing16 = known ? swing16[(size_t) s] : 0.0f;
    groove.swing8 = known ? swing8[(size_t) s] : 0.0f;
    groove.snareLate = known ? snareLate[(size_t) s] : 0.0f;
    groove.humanizeMs = known ? humanizeMs[(size_t) s] : 4.0f;
    groove.kickLate = 0.0f;
    constexpr std::array<float, 4> accentBeat{ 1.0f, 0.65f, 0.85f, 0.65f };
    for (size_t i = 0; i < groove.accent.size(); ++i)
        groove.accent[i] = accentBeat[i % 4];
}

void applyVoiceFx (Part& part, const std::map<int, VoiceFx>& effects)
{
    // Only voices named in effects are touched; the part's other entries stay, and an empty map
    // changes nothing.
    for (const auto& [voice, fx] : effects)
    {
        if (fx.isDefault())
            part.voiceFx.erase (voice);
        else
            part.voiceFx[voice] = fx;
    }
}
} // namespace sv::song::edits
