/*
 * Picks a few effect samples of each kind by score and pins them to section starts as the hits of
 * one new part. makeTransitions calls choose once per kind, counts the choruses, then walks the
 * sections and lets each base name decide the hits. The picks share one Rng, so the calls to
 * choose must keep their order. at turns a running count into a list entry and gives an empty path
 * for an empty list, which the add lambda drops.
 */
#include "song/compose/Transitions.h"

#include "song/compose/LoopLayers.h"
#include "song/compose/Rng.h"

#include <algorithm>

namespace sv::song::inline compose
{
namespace
{
    struct FxList
    {
        SampleKind kind;
        int most;
    };

    // Drawn in this order from one random state, so each list's draw depends on those before it.
    constexpr FxList risersList{ SampleKind::riser, 2 }, swellsList{ SampleKind::reverseSwell, 2 }, impactsList{ SampleKind::impact, 2 },
        crashesList{ SampleKind::crash, 1 }, downliftersList{ SampleKind::downlifter, 2 }, subDropsList{ SampleKind::subDrop, 1 };

    juce::StringArray choose (const Library& usable, FxList list, Rng& rng, const juce::StringArray& songPacks,
                              const juce::StringArray& genreWords)
    {
        struct Scored
        {
            juce::String path;
            double score;
        };
        std::vector<Scored> scored;
        for (const auto* entry : usable.fxOfKind (list.kind))
        {
            // The random part stays below 2, so a sample from the song's packs, at 3 or more,
            // always beats one with neither bonus. A pack sample at 3.2 can still lose to a word
            // match at 3.7; one with both bonuses starts at 5 and beats either alone.
            double score = 2.0 * (double) rng.uniform(); // uniform() stays below 1
            if (songPacks.contains (entry->pack))
                score += 3.0;
            for (auto& word : genreWords)
                if (word.isNotEmpty() && entry->path.containsIgnoreCase (word))
                {
                    score += 2.0;
                    break;
                }
            scored.push_back ({ entry->path, score });
        }
        // Stable, so equal scores keep library order and the same inputs give the same track.
        std::stable_sort (scored.begin(), scored.end(), [] (const Scored& a, const Scored& b) { return a.score > b.score; });
        juce::StringArray paths;
        for (size_t i = 0; i < scored.size() && paths.size() < list.most; ++i)
            paths.add (scored[i].path);
        return paths;
    }

    // The list's entry at i modulo its size; empty for an empty list.
    juce::String at (const juce::StringArray& list, long long i)
    {
        if (list.isEmpty())
            return {};
        // In C++ the remainder keeps the sign of i, so n is added before the second modulo: i = -1
        // with n = 2 gives 1.
        const long long n = list.size();
        return list[(int) ((i % n + n) % n)];
    }
} // namespace

Part makeTransitions (const Library& usable, const Song& song, juce::uint32 seed, const juce::StringArray& songPacks,
                      const juce::StringArray& genreWords)
{
    // Widened to 64 bits first, so the product can't wrap for a large seed.
    Rng rng ((std::uint64_t) seed * 97u + 11u);
    const auto risers = choose (usable, risersList, rng, songPacks, genreWords);
    const auto swells = choose (usable, swellsList, rng, songPacks, genreWords);
    const auto impacts = choose (usable, impactsList, rng, songPacks, genreWords);
    const auto crashes = choose (usable, crashesList, rng, songPacks, genreWords);
    const auto downlifters = choose (usable, downliftersList, rng, songPacks, genreWords);
    const auto subDrops = choose (usable, subDropsList, rng, songPacks, genreWords);

    Part part;
    part.name = "transitions";
    part.kind = PartKind::transitions;
    part.candidate = 0;

    // Counted ahead, because the loop below must know which chorus is the last.
    long long choruses = 0;
    for (auto& s : song.sections)
        if (baseName (s.name) == "chorus")
            ++choruses;

    long long k = 0;
    for (size_t i = 0; i < song.sections.size(); ++i)
    {
        const auto& section = song.sections[i];
        const double beat = section.startBar * 4.0;
        auto add = [&] (const juce::String& path, bool lands, float db)
        {
            if (beat >= 0.0 && path.isNotEmpty())
                part.fxHits.push_back ({ path, beat, lands, db });
        };

        const auto base = baseName (section.name);
        if (base == "chorus")
        {
            const long long m = k + 1;
            // With both lists filled, risers lead into the first and third chorus and swells into
            // the second and fourth. If one list is empty, the other serves each chorus.
            if (!swells.isEmpty() && (risers.isEmpty() || k % 2 == 1))
                add (at (swells, m), true, -30.0f);
            else if (!risers.isEmpty())
            {
                add (at (risers, m), true, -29.0f);
                // A softer swell joins the riser of the last chorus. With three choruses that
                // happens at k = 2, m = 3; with four, the last one takes the swell branch above
                // instead.
                if (m == choruses && !swells.isEmpty())
                    add (at (swells, k + 2), true, -33.0f);
            }
            add (at (impacts, m), false, -27.0f);
            add (at (crashes, 0), false, -32.0f);
            // A lone chorus is both first and last and still gets a single drop.
            if (k == 0 || m == choruses)
                add (at (subDrops, 0), false, -28.0f);
            k = m;
        }
        else if (base == "bridge" || base == "outro" || (base == "verse" && sectionNumber (section.name) >= 2))
            add (at (downlifters, (long long) i), false, -33.0f);
        else if (base == "verse" && i > 0)
        {
            // Reached by a verse numbered below 2 that isn't the song's first section.
            if (!swells.isEmpty())
                add (at (swells, 0), true, -34.0f);
            else
                add (at (crashes, 0), false, -34.0f);
        }
    }

    juce::StringArray placed;
    if (!risers.isEmpty())
        placed.add ("risers landing on each chorus");
    if (!swells.isEmpty())
        placed.add ("reverse swells");
    if (!impacts.isEmpty() || !crashes.isEmpty())
        placed.add ("impacts / crashes on the downbeat");
    if (!subDrops.isEmpty())
        placed.add ("sub drops");
    if (!downlifters.isEmpty())
        placed.add ("downlifters where the energy drops");

    // usedText in WriteSteps.cpp shows what follows the first ": ", so the prefix must keep this
    // form.
    if (!part.fxHits.empty())
        part.source = "library: " + juce::String ((int) part.fxHits.size()) + " transition fx";
    part.remix = "placed by Brakkensol: " + placed.joinIntoString (", ") + ". swap for a different set";
    return part;
}
} // namespace sv::song::compose
