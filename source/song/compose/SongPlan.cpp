/*
 * The plan stage fills a Composition step by step: target, header, scale, title, sections, then
 * one chord progression per section name. Each step reads what earlier ones stored, such as the
 * target's tempo for the section table and the scale for the chords. Random choices in this stage
 * come from c.rng, apart from those inside chooseTarget, so adding, removing or moving a draw
 * changes what follows for the same seed. planSong expects a fresh Composition, because sections
 * are appended and progressions already present are kept. Plans may point into the profile's
 * sections, so the profile must outlive them.
 */
#include "song/compose/SongPlan.h"

#include "song/compose/SongTarget.h"

#include <algorithm>
#include <cmath>

namespace sv::song::inline compose
{
namespace
{
    struct PlanRow
    {
        const char* name;
        int bars;
    };

    // 104 bars in all, for references at 112 bpm or more that are not followed section by section;
    // slowPlan has 72 bars for slower ones. ownPlan, with 100 bars, serves songs without a
    // reference.
    const std::vector<PlanRow> fastPlan{ { "intro", 8 },      { "verse", 16 },  { "pre-chorus", 4 }, { "chorus", 16 }, { "verse", 8 },
                                         { "pre-chorus", 4 }, { "chorus", 16 }, { "bridge", 8 },     { "chorus", 16 }, { "outro", 8 } };
    const std::vector<PlanRow> slowPlan{ { "intro", 4 },      { "verse", 8 },  { "pre-chorus", 4 }, { "chorus", 8 },  { "verse", 8 },
                                         { "pre-chorus", 4 }, { "chorus", 8 }, { "bridge", 8 },     { "chorus", 16 }, { "outro", 4 } };
    const std::vector<PlanRow> ownPlan{ { "intro", 8 },   { "verse", 16 }, { "pre-chorus", 4 }, { "chorus", 16 }, { "verse", 8 },
                                        { "chorus", 16 }, { "bridge", 8 }, { "chorus", 16 },    { "outro", 8 } };

    std::string labelOf (const RefSection& s)
    {
        return s.name.toStdString();
    }

    // A reference is followed section by section only when its shape reads like a song.
    bool followsReference (const std::vector<RefSection>& sections)
    {
        const auto n = sections.size();
        if (n < 5 || n > 12)
            return false;
        int verses = 0, choruses = 0, repeats = 0;
        for (size_t i = 0; i < n; ++i)
        {
            const auto label = labelOf (sections[i]);
            verses += label == "verse" ? 1 : 0;
            choruses += label == "chorus" ? 1 : 0;
            // Counts neighbours with the same label. One such pair is tolerated; more suggest that
            // the sections were cut too finely to copy.
            if (i > 0 && label == labelOf (sections[i - 1]))
                ++repeats;
        }
        return verses >= 1 && choruses >= 1 && choruses <= 4 && repeats <= 1;
    }

    std::vector<Plan> planFromReference (const std::vector<RefSection>& sections)
    {
        // The floor keeps the division below valid when every section has zero energy.
        float loudest = 0.01f;
        for (auto& s : sections)
            loudest = std::max (loudest, s.energy);
        std::vector<Plan> plan;
        for (auto& s : sections)
        {
            // Rounds to whole groups of four bars and holds the result in 4 to 16: 10 bars become
            // 12, 1 becomes 4 and 30 becomes 16.
            const auto bars = std::clamp (4 * (int) std::round (s.bars / 4.0), 4, 16);
            // Energy is relative to the loudest section, which gets 1.0; one half as loud gets 0.6
            // and a silent one 0.2.
            const auto energy = std::clamp (0.2f + 0.8f * (s.energy / loudest), 0.0f, 1.0f);
            plan.push_back ({ labelOf (s), bars, energy, &s });
        }
        return plan;
    }

    // The first section with the same label wins, so all verses of a fixed plan share one
    // reference. Without a match the loudest section stands in; null comes back only for an empty
    // list.
    const RefSection* matchingReference (const std::vector<RefSection>& sections, const std::string& name)
    {
        for (auto& s : sections)
            if (labelOf (s) == name)
                return &s;
        const RefSection* loudest = nullptr;
        for (auto& s : sections)
            if (loudest == nullptr || s.energy > loudest->energy)
                loudest = &s;
        return loudest;
    }

    // With a reference (sections given, possibly none) the third chorus peaks at full energy.
    std::vector<Plan> fixedPlan (const std::vector<PlanRow>& rows, const std::vector<RefSection>* sections)
    {
        std::vector<Plan> plan;
        int choruses = 0;
        for (auto& row : rows)
        {
            Plan p{ row.name, row.bars, sectionEnergy (row.name), nullptr };
            // The counter sits behind the other two tests, so it advances only on choruses of a
            // plan with a reference.
            if (sections != nullptr && p.name == "chorus" && ++choruses == 3)
                p.energy = 1.0f;
            if (sections != nullptr)
                p.ref = matchingReference (*sections, p.name);
            plan.push_back (p);
        }
        return plan;
    }

    std::vector<Plan> chooseSections (const Composition& c)
    {
        if (!c.reference())
            return fixedPlan (ownPlan, nullptr);
        const auto& sections = c.profile.sections;
        if (followsReference (sections))
            return planFromReference (sections);
        // The target's tempo decides here, not the song's, so a fixedBpm in the options does not
        // change the choice of table.
        return fixedPlan (c.target.bpm >= 112.0 ? fastPlan : slowPlan, &sections);
    }

    // Takes the first section of each wanted name and shortens it. The fixed plans all come down
    // to 4 + 8 + 8 + 4 = 24 bars.
    std::vector<Plan> sketchOf (const std::vector<Plan>& plan)
    {
        std::vector<Plan> sketch;
        for (auto* wanted : { "intro", "verse", "chorus", "outro" })
        {
            auto it = std::find_if (plan.begin(), plan.end(), [&] (const Plan& p) { return p.name == wanted; });
            if (it == plan.end())
                continue;
            auto p = *it;
            const auto cap = (p.name == "intro" || p.name == "outro") ? 4 : 8;
            p.bars = std::min (p.bars, cap);
            sketch.push_back (p);
        }
        // Plans from chooseSections contain at least a verse and a chorus, so returning the whole
        // plan is a fallback for other input.
        return sketch.size() >= 2 ? sketch : plan;
    }

    // Lays the sections end to end and numbers the kinds that can recur, as in "verse 2". The plan
    // keeps the bare name, which is the key for progressions and energies.
    void writeSections (Composition& c)
    {
        std::map<std::string, int> counts;
        int bar = 0;
        for (auto& p : c.plan)
        {
            auto name = p.name;
            if (name == "verse" || name == "chorus" || name == "pre-chorus" || name == "bridge")
                name += " " + std::to_string (++counts[p.name]);
            c.song.sections.push_back ({ name, bar, p.bars, p.energy });
            bar += p.bars;
        }
    }

    int nearestDegree (const Scale& scale, int semis)
    {
        int best = 0, bestDistance = 99;
        for (int d = 0; d < 7; ++d)
        {
            // Measures the shorter way round the octave: 11 semitones against step 0 is a distance
            // of 1, not 11. On a tie the lower degree stays.
            const auto diff = std::abs (scale.steps[(size_t) d] - semis) % 12;
            const auto distance = std::min (diff, 12 - diff);
            if (distance < bestDistance)
            {
                best = d;
                bestDistance = distance;
            }
        }
        return best;
    }

    std::vector<int> degreesFromReference (const Composition& c, const RefSection& ref)
    {
        // With vary, roots are read against the reference's own key, so the chords move along with
        // the new key. Otherwise they are read against the song's key and stay near their original
        // pitches.
        const auto from = c.options.vary ? c.profile.key : c.song.key;
        const auto count = std::min<size_t> (ref.chordRoots.size(), 8);
        std::vector<int> degrees;
        int previous = 0;
        for (size_t i = 0; i < count; ++i)
        {
            const auto root = ref.chordRoots[i];
            // A negative root repeats the degree before it, or the tonic at the start, so each
            // chord slot keeps its place.
            if (root >= 0)
                previous = nearestDegree (*c.scale, (((root - from) % 12) + 12) % 12);
            degrees.push_back (previous);
        }
        // Two equal halves are stored once: 0 5 3 4 0 5 3 4 becomes 0 5 3 4.
        if (degrees.size() == 8 && std::equal (degrees.begin(), degrees.begin() + 4, degrees.begin() + 4))
            degrees.resize (4);
        return degrees;
    }

    std::vector<int> progressionFor (Composition& c, const Plan& p)
    {
        std::vector<int> degrees;
        if (p.ref != nullptr)
            degrees = degreesFromReference (c, *p.ref);
        // A single chord is not enough to follow, so it is dropped for a picked progression. These
        // draws happen only on this path, which shifts the later ones.
        if (degrees.size() < 2)
        {
            const auto seed = c.rng.below (1000000);
            degrees = pickProgression (1.0 - 0.6 * p.energy, seed);
            if (degrees.size() == 2)
                degrees = { degrees[0], degrees[1], degrees[0], degrees[1] };
        }

        const auto chance = c.options.vary ? 0.35f : (p.name == "verse" || p.name == "chorus") ? 0.08f : 0.3f;
        // One draw per degree, whether or not it is replaced, so the length of the progression
        // decides how far the generator moves.
        for (auto& d : degrees)
            if (c.rng.chance (chance))
                d = relativeDegree (d);

        // Replaces a chord with a diminished fifth by the degree two steps below: 6 becomes 4 and
        // 1 becomes 6. It runs after the swaps so that their results are checked too.
        for (auto& d : degrees)
            if (c.scale->diminishedFifth (d))
                d = (wrapDegree (d) + 5) % 7;

        // Reached only when the pick itself came back empty, so callers can count on at least one
        // chord.
        if (degrees.empty())
            degrees = { 0, 5, 3, 4 };
        return degrees;
    }
} // namespace

float sectionEnergy (const std::string& name)
{
    if (name == "intro")
        return 0.25f;
    if (name == "verse")
        return 0.5f;
    if (name == "pre-chorus")
        return 0.62f;
    if (name == "chorus")
        return 0.9f;
    if (name == "bridge")
        return 0.55f;
    // Names must match exactly: a numbered name such as "verse 1" also ends up here, so pass the
    // plan's name.
    return 0.3f;
}

juce::String titleFor (Rng& rng, bool minor)
{
    static const char* const calm[12] = { "quiet",  "golden", "paper", "slow", "soft",    "late",
                                          "silver", "little", "faded", "warm", "distant", "sleepy" };
    static const char* const dusk[12] = { "blue", "midnight", "hollow", "grey",   "lonely", "rain",
                                          "cold", "lost",     "dim",    "violet", "far",    "pale" };
    static const char* const noun[16] = { "harbour", "window",   "orchard",    "lantern", "satellite", "porch",  "comet",   "meadow",
                                          "radio",   "postcard", "lighthouse", "garden",  "tide",      "summer", "station", "kite" };
    // Only the chosen list draws, and the adjective draws in its own statement before the noun, so
    // the order is fixed for a seed.
    const auto adjective = minor ? dusk[rng.below (12)] : calm[rng.below (12)];
    return juce::String (adjective) + " " + noun[rng.below (16)];
}

void planSong (Composition& c)
{
    c.target = chooseTarget (c.profile, c.weather, c.options);
    // chooseTarget makes at most two draws, so skipping three covers them; more than three there
    // would need a longer skip here.
    for (int i = 0; i < 3; ++i)
        c.rng.uniform(); // the target drew from a generator of the same seed: never share a draw

    auto& song = c.song;
    song.bpm = c.options.fixedBpm > 0.0 ? c.options.fixedBpm : c.target.bpm;
    if (c.options.fixedKey >= 0)
    {
        song.key = c.options.fixedKey % 12;
        song.minor = c.options.fixedMinor;
    }
    else
    {
        song.key = c.target.key;
        song.minor = c.target.minor;
    }
    song.style = c.target.style;

    // Without a reference, -5 degrees gives 0 and 30 gives 1. Minor therefore turns dorian above
    // 14.25 degrees, and major turns lydian above 19.5.
    const auto brightness = c.reference() ? (double) c.profile.brightness : std::clamp ((c.weather.temperature + 5.0) / 35.0, 0.0, 1.0);
    if (song.minor)
        c.scale = &getScale (brightness > 0.55 ? dorianScale : minorScale);
    else
        c.scale = &getScale (brightness > 0.7 ? lydianScale : majorScale);
    c.busy = c.reference() ? c.profile.busy : 0.35f + 0.3f * std::clamp (c.weather.wind / 50.0f, 0.0f, 1.0f);

    song.title = titleFor (c.rng, song.minor);

    c.plan = chooseSections (c);
    if (!c.options.fullSong)
        c.plan = sketchOf (c.plan);
    writeSections (c);

    // The first section of a name sets the progression for all of that name, using its own energy
    // and reference; later ones make no draws.
    for (auto& p : c.plan)
        if (c.progressions.find (p.name) == c.progressions.end())
            c.progressions[p.name] = progressionFor (c, p);
}
} // namespace sv::song::compose
