/*
 * Chooses a drum kit, one anchor loop and a short list of loops per kind for a target song.
 * pickFromLibrary runs the three steps in that order: the anchor sets the tempo, and the loop step
 * favours its pack and puts its kind first. Each step ranks cheaply by name, key, tempo and seeded
 * chance, then runs the caller's bar, tune and likeness functions on the best loops. All steps
 * share one random stream, so adding, removing or moving a draw changes later picks. The picks
 * point into the library's entries, which must outlive them unmoved.
 */
#include "song/library/LoopPicking.h"

#include "base/DrumNotes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sv::song::inline library
{
namespace
{
    constexpr int maxDrumPacks = 8;
    // This cap and the two below it bound how many loops reach the caller's functions, which may
    // have to open files.
    constexpr int maxAnchorChecks = 16;
    constexpr int maxCandidatesPerKind = 40;
    constexpr int maxAcceptedPerKind = 14;
    constexpr int maxOptions = 5;
    constexpr int censusCap = 6; // per drum kind, so a pack of fifty kicks is no better than one of six

    /** The seeded draws, in the order the scoring makes them. */
    struct Draws
    {
        // Widened to 64 bits before multiplying, so large seeds don't wrap onto one another.
        explicit Draws (juce::uint32 seed) : rng ((juce::int64) ((juce::uint64) seed * 31u + 7u)) {}

        float score()
        {
            const auto u = (juce::uint32) rng.nextInt();
            // The largest integers round up to 2^32 as floats, which would give exactly 1; the
            // limit keeps the draw below it.
            return std::min ((float) u * 0x1.0p-32f, 0.9999999f);
        }

        int pick (int n) { return rng.nextInt (n); }

        juce::Random rng;
    };

    // These kinds are never tuned and need no matching key. Bass is not among them.
    bool isRhythmic (LoopKind k)
    {
        return k == LoopKind::drums || k == LoopKind::percussion || k == LoopKind::fx;
    }

    struct Rules
    {
        const Target& target;
        int styleBit;
        int relativeKey;

        // A style outside 0..30 gives an empty bit that matches no entry. The relative key lies 3
        // semitones up from a minor key and 9 up from a major one: C major (0) gives 9, A minor
        // (9) gives 12, wrapped to 0.
        explicit Rules (const Target& t)
            : target (t), styleBit (t.style >= 0 && t.style < 31 ? 1 << t.style : 0),
              relativeKey (((t.key + (t.minor ? 3 : 9)) % 12 + 12) % 12)
        {
        }

        bool matchesStyle (const LibraryEntry& e) const { return (e.styles & styleBit) != 0; }
        bool exactKey (const LibraryEntry& e) const { return e.key == target.key && e.minor == target.minor; }
        // The mode has to differ: A minor is relative to C major, while A major is not.
        bool relativeKeyMatch (const LibraryEntry& e) const { return e.key == relativeKey && e.minor != target.minor; }
        bool keyFits (const LibraryEntry& e) const { return e.key >= 0 && (exactKey (e) || relativeKeyMatch (e)); }

        int genreWordsIn (const juce::String& text) const
        {
            int n = 0;
            for (auto& w : target.genreWords)
                if (w.isNotEmpty() && text.containsIgnoreCase (w))
                    ++n;
            return n;
        }

        // Relative error at half, same or double time, whichever is smallest. Example: 62 against
        // a target of 120 gives 2 * 62 / 120 - 1, about 0.033.
        double tempoDistance (double b) const
        {
            const double t = target.bpm;
            return std::min ({ std::abs (2 * b / t - 1), std::abs (b / t - 1), std::abs (b / (2 * t) - 1) });
        }
    };

    // Each semitone of shift costs 0.35. Example: likeness 0.8 shifted by 2 gives 1.7 and loses to
    // likeness 0.6 unshifted, which gives 1.8.
    float checkValue (float likeness, int tune)
    {
        return 3.0f * likeness - 0.35f * (float) std::abs (tune);
    }

    // Stable, so equal scores keep their earlier order and a seed repeats its result.
    template <typename Item> void sortByScore (std::vector<std::pair<float, Item>>& items)
    {
        std::stable_sort (items.begin(), items.end(), [] (const auto& a, const auto& b) { return a.first > b.first; });
    }

    //==============================================================================
    void pickDrums (const Library& library, const Rules& rules, const juce::String& preferredPack, Draws& draws, LibraryPicks& picks)
    {
        // Relies on the drum kinds being the first six values of SampleKind, since the kind is
        // used as an array index.
        constexpr int drumKinds = 6; // kick to perc
        std::map<juce::String, std::array<int, drumKinds>> census;
        std::array<std::vector<const LibraryEntry*>, drumKinds> ofKind;
        for (auto& e : library.entries)
        {
            const int k = (int) e.kind;
            if (k < 0 || k >= drumKinds)
                continue;
            // A sample in the target style counts as three, so two of them already fill the cap
            // for their kind.
            census[e.pack][(size_t) k] += rules.matchesStyle (e) ? 3 : 1;
            ofKind[(size_t) k].push_back (&e);
        }

        std::vector<std::pair<float, juce::String>> ranked;
        // The map runs in pack name order, so each pack gets the same draw from a given seed
        // however the entries are ordered.
        for (auto& [pack, count] : census)
        {
            const auto kick = count[(size_t) SampleKind::kick], hat = count[(size_t) SampleKind::hat];
            const auto snare = count[(size_t) SampleKind::snare], clap = count[(size_t) SampleKind::clap];
            // A pack must offer a kick, a hat, and a snare or clap to be ranked as a kit.
            if (kick <= 0 || hat <= 0 || (snare <= 0 && clap <= 0))
                continue;
            float score = 0;
            for (auto c : count)
                score += (float) std::min (c, censusCap);
            score += 12.0f * (float) rules.genreWordsIn (pack);
            // Chance adds up to 14, slightly more than one genre word's 12, so a pack without the
            // word can still come out ahead.
            score += 14.0f * draws.score();
            ranked.emplace_back (score, pack);
        }
        sortByScore (ranked);
        for (size_t i = 0; i < ranked.size() && i < (size_t) maxDrumPacks; ++i)
            picks.drumPacks.add (ranked[i].second);

        // The preferred pack is taken without being ranked; kinds it lacks are filled by sampleOf
        // from elsewhere.
        const auto kitPack = preferredPack.isNotEmpty() ? preferredPack : (ranked.empty() ? juce::String() : ranked.front().second);
        if (kitPack.isEmpty())
            return;
        picks.drumPack = kitPack;

        auto sampleOf = [&] (SampleKind kind) -> juce::String
        {
            const auto& all = ofKind[(size_t) kind];
            std::vector<const LibraryEntry*> inPack, inStyle;
            for (auto* e : all)
            {
                if (e->pack == kitPack)
                    inPack.push_back (e);
                if (rules.matchesStyle (*e))
                    inStyle.push_back (e);
            }
            // The kit's pack comes first, then samples in the style, then the whole library. An
            // empty result therefore means that the library has no sample of this kind at all.
            const auto& from = !inPack.empty() ? inPack : (!inStyle.empty() ? inStyle : all);
            if (from.empty())
                return {};
            return from[(size_t) draws.pick ((int) from.size())]->path;
        };

        struct Row
        {
            int note;
            SampleKind first, fallback;
        };
        static constexpr Row rows[] = {
            { drum::kick, SampleKind::kick, SampleKind::kick },       { drum::snare, SampleKind::snare, SampleKind::clap },
            { drum::clap, SampleKind::clap, SampleKind::snare },      { drum::closedHat, SampleKind::hat, SampleKind::hat },
            { drum::openHat, SampleKind::openHat, SampleKind::hat },  { drum::maracas, SampleKind::perc, SampleKind::hat },
            { drum::sideStick, SampleKind::perc, SampleKind::snare }, { drum::lowTom, SampleKind::perc, SampleKind::kick },
        };
        for (auto& row : rows)
        {
            auto path = sampleOf (row.first);
            // So the fallback kind is reached when the whole library lacks the first kind, not
            // just the kit's pack.
            if (path.isEmpty())
                path = sampleOf (row.fallback);
            if (path.isNotEmpty())
                picks.drumSamples[row.note] = path;
        }
    }

    //==============================================================================
    void pickAnchor (const Library& library, const Rules& rules, const LoopBarsFn& barsOf, const LoopTuneFn& tuneOf,
                     const LikenessFn& likenessOf, Draws& draws, LibraryPicks& picks)
    {
        std::vector<std::pair<float, const LibraryEntry*>> candidates;
        for (auto& e : library.entries)
        {
            if (e.kind != SampleKind::loop || e.loopKind == LoopKind::drums || e.loopKind == LoopKind::bass || !(e.bpm > 0))
                continue;
            const bool exact = rules.exactKey (e);
            // Without a tuning function a loop must already fit: no known key, the target key or
            // its relative. With one, the key is left for tuneOf to judge.
            if (!(e.key < 0 || exact || rules.relativeKeyMatch (e) || tuneOf))
                continue;
            const double d = rules.tempoDistance (e.bpm);
            if (!(d <= 0.1))
                continue;
            // Example: an exact tempo adds 1.2, while a distance of 0.1 takes away 0.8.
            float score = (float) (0.06 - d) * 20.0f;
            score += exact ? 2.0f : 1.0f;
            if (rules.matchesStyle (e))
                score += 1.5f;
            score += draws.score();
            if (rules.genreWordsIn (e.path) > 0)
                score += 3.0f;
            candidates.emplace_back (score, &e);
        }
        sortByScore (candidates);

        float best = -1e9f;
        for (size_t i = 0; i < candidates.size() && i < (size_t) maxAnchorChecks; ++i)
        {
            auto* e = candidates[i].second;
            const int bars = barsOf (e->path, e->bpm);
            if (bars <= 0)
                continue;
            const int tune = tuneOf ? tuneOf (e->path) : 0;
            if (tune == rejectTune)
                continue;
            const float likeness = likenessOf ? likenessOf (e->path) : 0.5f;
            const float check = checkValue (likeness, tune);
            // The first ranking decides just who is checked. On equal checks the earlier,
            // higher-ranked loop stays.
            if (check > best)
            {
                best = check;
                picks.anchor = e;
                picks.anchorBars = bars;
            }
        }
    }

    // Takes half, same or double the anchor's tempo, whichever is nearest the target; a tie keeps
    // the slower. Example: an anchor of 140 and a target of 75 give 70, being 5 away instead of
    // 65.
    double tempoFromAnchor (double anchorBpm, double targetBpm)
    {
        double bpm = anchorBpm / 2;
        if (std::abs (anchorBpm - targetBpm) < std::abs (bpm - targetBpm))
            bpm = anchorBpm;
        if (std::abs (2 * anchorBpm - targetBpm) < std::abs (bpm - targetBpm))
            bpm = 2 * anchorBpm;
        return bpm;
    }

    //==============================================================================
    void pickLoops (const Library& library, const Rules& rules, const LoopBarsFn& barsOf, const LoopTuneFn& tuneOf,
                    const LikenessFn& likenessOf, Draws& draws, LibraryPicks& picks)
    {
        const double t = rules.target.bpm;
        std::array<std::vector<const LibraryEntry*>, numLoopKinds> byKind;
        for (auto& e : library.entries)
        {
            const int k = (int) e.loopKind;
            if (e.kind != SampleKind::loop || !(e.bpm > 0) || k < 0 || k >= numLoopKinds)
                continue;
            const double b = e.bpm;
            const bool tempoFits = std::abs (b / (2 * t) - 1) < 0.1 || std::abs (b / t - 1) < 0.1 || std::abs (2 * b / t - 1) < 0.1;
            if (!tempoFits)
                continue;
            // Without a tuning function, bass and tonal loops need a known key that fits. Unlike
            // in the anchor step, an unknown key is refused.
            if (!(isRhythmic (e.loopKind) || tuneOf || rules.keyFits (e)))
                continue;
            byKind[(size_t) k].push_back (&e);
        }

        // Must not be null: the caller leaves before this step when no anchor was found.
        const auto* anchor = picks.anchor;
        for (int k = 0; k < numLoopKinds; ++k)
        {
            const auto kind = (LoopKind) k;
            auto& list = byKind[(size_t) k];
            if (list.empty())
                continue;

            std::vector<std::pair<float, const LibraryEntry*>> ranked;
            ranked.reserve (list.size());
            for (auto* e : list)
            {
                float score = rules.keyFits (*e) ? 4.0f : 0.0f;
                if (e->pack == anchor->pack)
                    score += 2.5f;
                if (rules.matchesStyle (*e))
                    score += 1.5f;
                score += 2.0f * draws.score();
                if (rules.genreWordsIn (e->path) > 0)
                    score += 3.0f;
                ranked.emplace_back (score, e);
            }
            sortByScore (ranked);
            if (ranked.size() > (size_t) maxCandidatesPerKind)
                ranked.resize ((size_t) maxCandidatesPerKind);

            const bool anchorKind = kind == anchor->loopKind;
            // Moved to the front so the anchor is checked before the accepted list can fill up.
            // The loop it displaces takes its old place.
            if (anchorKind)
            {
                auto at = std::find_if (ranked.begin(), ranked.end(), [&] (const auto& r) { return r.second == anchor; });
                if (at != ranked.end())
                    std::iter_swap (ranked.begin(), at);
            }

            std::vector<LoopOption> accepted;
            for (auto& [score, e] : ranked)
            {
                const int bars = barsOf (e->path, e->bpm);
                if (bars <= 0)
                    continue;
                // Rhythmic loops skip the tuning function, so an unknown key can't reject them.
                const int tune = isRhythmic (kind) ? 0 : (tuneOf ? tuneOf (e->path) : 0);
                if (tune == rejectTune)
                    continue;
                const float likeness = likenessOf ? likenessOf (e->path) : 0.5f;
                accepted.push_back ({ e, bars, tune, likeness });
                if (accepted.size() >= (size_t) maxAcceptedPerKind)
                    break;
            }
            // From here the measured value replaces the first ranking, which still settles ties.
            std::stable_sort (accepted.begin(), accepted.end(),
                              [] (const LoopOption& a, const LoopOption& b)
                              { return checkValue (a.likeness, a.tune) > checkValue (b.likeness, b.tune); });
            if (accepted.size() > (size_t) maxOptions)
                accepted.resize ((size_t) maxOptions);

            // The sort may have moved the anchor, so it is put first again if it is still among
            // the options.
            if (anchorKind)
            {
                auto at = std::find_if (accepted.begin(), accepted.end(), [&] (const LoopOption& o) { return o.entry == anchor; });
                if (at != accepted.end())
                    std::iter_swap (accepted.begin(), at);
            }
            if (!accepted.empty())
                picks.choices.push_back ({ kind, std::move (accepted) });
        }

        // Brings the anchor's kind to the front; being stable, it leaves the others in LoopKind
        // order.
        std::stable_sort (picks.choices.begin(), picks.choices.end(),
                          [&] (const LoopChoice& a, const LoopChoice& b)
                          { return a.kind == anchor->loopKind && b.kind != anchor->loopKind; });
    }
} // namespace

LibraryPicks pickFromLibrary (const Library& library, const Target& target, juce::uint32 seed, const LoopBarsFn& barsOf,
                              const juce::String& preferredPack, const LoopTuneFn& tuneOf, const LikenessFn& likenessOf)
{
    LibraryPicks picks;
    Draws draws (seed);
    const Rules rules (target);

    pickDrums (library, rules, preferredPack, draws, picks);
    // Without a way to count bars no loop can be checked, so the result holds drums alone.
    if (!barsOf)
        return picks;

    pickAnchor (library, rules, barsOf, tuneOf, likenessOf, draws, picks);
    if (picks.anchor == nullptr)
        return picks;

    // This tempo is for the result; pickLoops still compares loops with the target's own tempo.
    picks.bpm = tempoFromAnchor (picks.anchor->bpm, target.bpm);
    pickLoops (library, rules, barsOf, tuneOf, likenessOf, draws, picks);
    return picks;
}

} // namespace sv::song::library
