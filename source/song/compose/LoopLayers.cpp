/*
 * Turns picked library loops into song tracks: which bars of the song play which bars of the loop,
 * with filter moves, chops and level. Options are first ordered, either by putting avoided files
 * last or by comparing each one's chords with the main loop's, which also records whether a choice
 * has to play alone. Building a track then takes the first option as its loop, measures it in song
 * bars, and walks the song's sections. A section gets the loop when both the role's rules and the
 * reference's instruments allow it. The plays-alone flags link the two stages, so they must be set
 * before the tracks are built.
 */
#include "song/compose/LoopLayers.h"

#include "song/library/LoopJudge.h"
#include "song/library/PackSources.h"
#include "song/library/TrackDescription.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace sv::song::inline compose
{
namespace
{
    // One in each of the four bytes: the answer refPresence gives when the reference can't decide,
    // so that it holds no layer back.
    constexpr std::uint32_t allPresent = 0x01010101u;
    constexpr int drumsByte = 0, bassByte = 1, vocalByte = 2, musicByte = 3;
    constexpr float unmeasuredDb = -100.0f;

    // Takes a pointer so that makeLoopLayer can pass a null setup.profile straight in. Levels and
    // presence are read only after this holds.
    bool hasStems (const Profile* profile)
    {
        return profile != nullptr && profile->valid && profile->hasLevels;
    }

    // The 12-bin vector moved up by tune semitones.
    Chroma tuned (const Chroma& chroma, int tune)
    {
        Chroma out{};
        // The remainder of a negative number is negative in C++, so 132 (11 x 12) is added to keep
        // the index in 0..11. With tune 2, bin 0 reads (-2 + 132) % 12 = 10: what was in bin 10
        // has moved up two and wrapped round.
        for (int e = 0; e < 12; ++e)
            out[(size_t) e] = chroma[(size_t) (((e - tune) % 12 + 132) % 12)];
        return out;
    }

    // Pearson correlation; false when either vector is (nearly) flat.
    bool correlation (const Chroma& a, const Chroma& b, double& r)
    {
        double ma = 0, mb = 0;
        for (int i = 0; i < 12; ++i)
        {
            ma += a[(size_t) i];
            mb += b[(size_t) i];
        }
        ma /= 12;
        mb /= 12;
        double va = 0, vb = 0, cov = 0;
        for (int i = 0; i < 12; ++i)
        {
            const double da = a[(size_t) i] - ma, db = b[(size_t) i] - mb;
            va += da * da;
            vb += db * db;
            cov += da * db;
        }
        va /= 12;
        vb /= 12;
        // A flat vector has no variance and would divide by zero below. The isfinite tests are
        // needed as well, because NaN is never less than 1e-12 and would pass. On this path r
        // keeps the caller's value.
        if (!std::isfinite (va) || !std::isfinite (vb) || va < 1e-12 || vb < 1e-12)
            return false;
        r = (cov / 12) / std::sqrt (va * vb);
        return std::isfinite (r);
    }

    // The plays-alone map's key: the choice's kind and its option paths, whatever their order.
    juce::String choiceKey (const LoopChoice& choice)
    {
        // The set sorts the paths and drops duplicates, so a choice keeps its key when
        // rankByChords or putAvoidedLast reorders its options. Adding or removing a path makes a
        // new key, and the stored flag is no longer found.
        std::set<juce::String> paths;
        for (auto& o : choice.options)
            if (o.entry != nullptr)
                paths.insert (o.entry->path);
        juce::String key (juce::String ((int) choice.kind));
        for (auto& p : paths)
            key << "\n" << p;
        return key;
    }

    int presenceByteOf (Role role)
    {
        switch (role)
        {
            case Role::drums:
            case Role::percussion:
                return drumsByte;
            case Role::bass:
                return bassByte;
            case Role::vocal:
                return vocalByte;
            default:
                return musicByte;
        }
    }

    bool presentFor (Role role, std::uint32_t presence)
    {
        // The main loop carries the song: it also fills a section the reference gave to a voice.
        if (role == Role::main)
            return presenceOf (presence, musicByte) || presenceOf (presence, vocalByte);
        return presenceOf (presence, presenceByteOf (role));
    }

    struct Mix
    {
        float db, pan;
    };

    // Base level in dB and pan, before any reference offset. A drum loop sits 7 dB lower when the
    // song has its own kit, since the two then share the beat.
    Mix mixOf (Role role, bool hasKit)
    {
        switch (role)
        {
            case Role::main:
                return { 5.5f, 0.0f };
            case Role::second:
                return { -2.0f, -0.3f };
            case Role::third:
                return { -5.0f, 0.35f };
            case Role::fourth:
                return { -6.0f, -0.45f };
            case Role::bass:
                return { 1.0f, 0.0f };
            case Role::drums:
                return { hasKit ? -4.0f : 3.0f, 0.0f };
            case Role::percussion:
                return { -6.0f, 0.25f };
            case Role::pad:
                return { -7.0f, 0.0f };
            case Role::vocal:
                return { 7.0f, 0.0f };
            case Role::fx:
                return { -3.0f, 0.0f };
        }
        return { 0.0f, 0.0f };
    }

    // How far the reference's stem balance moves a layer of the role, in dB.
    float referenceOffset (Role role, const Profile& p)
    {
        // Levels are read relative to the reference's drums, so its overall loudness cancels out.
        // Bass at -9 with drums at -15 gives 6 - 3 = 3 dB; music 10 dB above the drums gives 8,
        // held to 5.
        const auto& l = p.levels;
        const float drums = l[(size_t) drumsByte];
        switch (role)
        {
            case Role::bass:
                return std::clamp (l[(size_t) bassByte] - drums - 3.0f, -5.0f, 5.0f);
            case Role::vocal:
                // Without the test, a level of -100 would come out of the clamp as a 5 dB cut
                // instead of no change.
                return l[(size_t) vocalByte] > unmeasuredDb ? std::clamp (l[(size_t) vocalByte] - drums, -5.0f, 5.0f) : 0.0f;
            case Role::main:
            case Role::second:
            case Role::third:
            case Role::fourth:
            case Role::pad:
                return std::clamp (l[(size_t) musicByte] - drums - 2.0f, -5.0f, 5.0f);
            default:
                return 0.0f;
        }
    }

    const Library& emptyLibrary()
    {
        // A function static lives until the program ends, so the returned reference stays valid
        // for callers without a library.
        static const Library none;
        return none;
    }
} // namespace

//==================================================================================================
std::string baseName (const std::string& sectionName)
{
    const auto space = sectionName.find (' ');
    return space == std::string::npos ? sectionName : sectionName.substr (0, space);
}

// "verse 2" gives 2, while "verse" and "verse x" both give 1. The result can be 0, for "verse 0",
// and callers have to cope with that.
int sectionNumber (const std::string& sectionName)
{
    const auto space = sectionName.find (' ');
    if (space == std::string::npos)
        return 1;
    long long value = 0;
    size_t i = space + 1, digits = 0;
    // The cap at 1000000000 is applied at each digit, so a long run of digits can't overflow the
    // sum and the result fits an int.
    for (; i < sectionName.size() && sectionName[i] >= '0' && sectionName[i] <= '9'; ++i, ++digits)
        value = std::min (value * 10 + (sectionName[i] - '0'), 1000000000LL);
    return digits == 0 ? 1 : (int) value;
}

std::uint32_t refPresence (const Profile& profile, const std::string& sectionName)
{
    if (!hasStems (&profile))
        return allPresent;
    const juce::String base (juce::CharPointer_UTF8 (baseName (sectionName).c_str()));
    std::vector<const RefSection*> candidates;
    for (auto& s : profile.sections)
        if (s.name == base)
            candidates.push_back (&s);
    if (candidates.empty())
        return allPresent;

    const long long count = (long long) candidates.size();
    // Sections beyond the reference's count start again from its first. With two reference
    // choruses, "chorus 3" gives 2 % 2 = 0, the first one. Adding count before the second
    // remainder covers number 0, where -1 becomes the last candidate instead of a negative index.
    const long long pick = (((long long) sectionNumber (sectionName) - 1) % count + count) % count;
    const auto& present = candidates[(size_t) pick]->present;
    // A section with nothing marked present takes this path too.
    if (!present[drumsByte] && !present[vocalByte] && !present[musicByte])
        return allPresent; // a section of bass alone counts as full
    std::uint32_t word = 0;
    // Byte i is set to 1 for instrument i, the layout presenceOf reads: drums and music alone give
    // 0x01000001.
    for (int i = 0; i < 4; ++i)
        if (present[(size_t) i])
            word |= 1u << (8 * i);
    return word;
}

// Names are compared exactly, so a base name outside these six plays nothing for any role. The fx
// role is false throughout because makeLoopLayer places it by the section that follows, without
// asking here.
bool plays (Role role, const std::string& base, int number, bool lastChorus, bool drumKit)
{
    const bool later = number >= 2;
    const bool intro = base == "intro", verse = base == "verse", pre = base == "pre-chorus", chorus = base == "chorus",
               bridge = base == "bridge", outro = base == "outro";
    switch (role)
    {
        case Role::main:
            return intro || verse || pre || chorus || outro;
        case Role::second:
            return chorus || bridge || (verse && later);
        case Role::third:
            return (chorus || pre) && later;
        case Role::fourth:
            return verse || bridge;
        case Role::bass:
            return verse || pre || chorus;
        case Role::drums:
            return drumKit ? chorus || (verse && later) : verse || pre || chorus;
        case Role::percussion:
            return pre || chorus;
        case Role::pad:
            return intro || pre || bridge || outro || (chorus && lastChorus);
        case Role::vocal:
            return chorus || bridge;
        case Role::fx:
            return false;
    }
    return false;
}

// Picks whichever of half, same or double tempo lands nearest the song's. A loop at 140 in a song
// at 75 gives 0.5, as 70 is 5 away and 140 is 65 away. The comparisons are strict, so a tie keeps
// the earlier factor: 100 against 75 stays at 1.
double tempoFactor (double loopBpm, double songBpm)
{
    const double t = loopBpm, s = songBpm;
    double factor = 1.0;
    if (std::abs (t / 2 - s) < std::abs (t - s))
        factor = 0.5;
    if (std::abs (2 * t - s) < std::abs (factor * t - s))
        factor = 2.0;
    return factor;
}

int songBarsOf (const LoopOption& option, double songBpm, const LoopBarsFn& barsOf)
{
    // Written as a negated comparison so that a NaN tempo is turned away along with zero and
    // negative ones.
    if (option.entry == nullptr || !(option.entry->bpm > 0) || !(songBpm > 0))
        return 0;
    const int bars = barsOf ? barsOf (option.entry->path, option.entry->bpm) : LoopJudge::loopBars (option.entry->path, option.entry->bpm);
    if (bars < 1)
        return 0;
    const double n = bars * tempoFactor (option.entry->bpm, songBpm);
    // Layers are laid in whole song bars, so a fraction can't be used: 4 bars at factor 0.5 give
    // 2, but 5 bars give 2.5 and the result is 0.
    return n >= 1.0 && n == std::floor (n) ? (int) n : 0;
}

void putAvoidedLast (std::vector<LoopChoice>& choices, const juce::StringArray& avoid)
{
    if (avoid.isEmpty())
        return;
    // The partition is stable, so an earlier ranking survives within both groups. An option
    // without an entry has no path to look up and stays with the options that aren't avoided.
    for (auto& choice : choices)
        std::stable_partition (choice.options.begin(), choice.options.end(),
                               [&] (const LoopOption& o) { return o.entry == nullptr || !avoid.contains (o.entry->path); });
}

float chordAgreement (const std::vector<Chroma>& mainChroma, int mainBars, int mainTune, const std::vector<Chroma>& chroma, int bars,
                      int tune)
{
    if (mainChroma.empty() || chroma.empty() || mainBars < 1 || bars < 1)
        return LoopLayers::unknownAgreement;
    const long long mc = (long long) mainChroma.size(), oc = (long long) chroma.size();
    double sum = 0;
    int pairs = 0;
    for (int l = 0; l < 8; ++l)
    {
        // Song bar l is wrapped to the loop's length, then scaled to its chroma list, which may
        // have a different size. With 4 song bars and 8 vectors, l = 5 wraps to 1 and reads vector
        // 2. The wrapped bar is below mainBars, so the index stays below the list's size.
        const auto mainBar = (size_t) ((l % mainBars) * mc / mainBars);
        const auto bar = (size_t) ((l % bars) * oc / bars);
        double r = 0;
        if (correlation (tuned (mainChroma[mainBar], mainTune), tuned (chroma[bar], tune), r))
        {
            sum += r;
            ++pairs;
        }
    }
    // Pairs with a flat vector are left out of the mean rather than counted as zero. A mean
    // correlation of 0.5 maps to 0.75, exactly the aloneBelow limit, so anything weaker marks the
    // loop as clashing.
    return pairs == 0 ? LoopLayers::unknownAgreement : (float) ((sum / pairs + 1.0) / 2.0);
}

//==================================================================================================
LoopLayers::LoopLayers (Song& s, Setup su) : song (s), setup (std::move (su)) {}

int LoopLayers::barsOf (const LoopOption& option) const
{
    return songBarsOf (option, song.bpm, setup.barsOf);
}

// Works on the choices through their pointers and reorders their options in place. The returned
// flags line up with others by index, and a null choice keeps its slot as false.
std::vector<bool> rankByChords (double songBpm, const LoopChoice& mainChoice, const std::vector<LoopChoice*>& others,
                                const juce::StringArray& avoid, const ChromaFn& chromaOf, const LoopBarsFn& barsFn)
{
    auto barsOf = [&] (const LoopOption& o) { return songBarsOf (o, songBpm, barsFn); };
    std::vector<bool> alone (others.size(), false);
    auto chromaFor = [&] (const LoopOption& o)
    { return o.entry != nullptr && chromaOf ? chromaOf (o.entry->path) : std::vector<Chroma>(); };

    std::vector<Chroma> mainChroma;
    int mainBars = 0, mainTune = 0;
    // With no main option the chroma stays empty, and each comparison below returns
    // unknownAgreement.
    if (!mainChoice.options.empty())
    {
        const auto& main = mainChoice.options.front();
        mainBars = barsOf (main);
        mainTune = main.tune;
        mainChroma = chromaFor (main);
    }

    for (size_t c = 0; c < others.size(); ++c)
    {
        auto* choice = others[c];
        if (choice == nullptr)
            continue;
        struct Ranked
        {
            LoopOption option;
            double score;
        };
        std::vector<Ranked> ranked;
        float best = -1.0f;
        for (auto& o : choice->options)
        {
            const float h = chordAgreement (mainChroma, mainBars, mainTune, chromaFor (o), barsOf (o), o.tune);
            best = std::max (best, h);
            const bool avoided = o.entry != nullptr && avoid.contains (o.entry->path);
            // Agreement 0.9, likeness 0.5 and tune -2 score 1.8 + 0.5 - 0.1 = 2.2, or 0.7 when
            // avoided. The penalty is finite, so an avoided option can still come before one that
            // scores more than 1.5 lower.
            ranked.push_back ({ o, 2.0 * h + o.likeness - 0.05 * std::abs (o.tune) - (avoided ? 1.5 : 0.0) });
        }
        std::stable_sort (ranked.begin(), ranked.end(), [] (const Ranked& a, const Ranked& b) { return a.score > b.score; });
        for (size_t i = 0; i < ranked.size(); ++i)
            choice->options[i] = ranked[i].option;
        // best covers all the options, not just the one now in front. The unknown value of 0.6 is
        // below the limit as well, so a choice whose chords couldn't be compared plays alone.
        alone[c] = !ranked.empty() && best >= 0.0f && best < LoopLayers::aloneBelow;
    }
    return alone;
}

// Call this before adding the other layers, since effectiveRole reads the flags stored here.
// Storing them after the ranking is fine, as the key ignores option order.
void LoopLayers::agreeWithMain (const LoopChoice& mainChoice, const std::vector<LoopChoice*>& others, const juce::StringArray& avoid,
                                const ChromaFn& chromaOf)
{
    const auto flags = rankByChords (song.bpm, mainChoice, others, avoid, chromaOf, setup.barsOf);
    for (size_t i = 0; i < others.size(); ++i)
        if (others[i] != nullptr)
            setPlaysAlone (*others[i], flags[i]);
}

// A choice that was never flagged reads as false, so songs that skip agreeWithMain place each
// layer by its given role.
bool LoopLayers::playsAlone (const LoopChoice& choice) const
{
    const auto it = alone.find (choiceKey (choice));
    return it != alone.end() && it->second;
}

void LoopLayers::setPlaysAlone (const LoopChoice& choice, bool isAlone)
{
    alone[choiceKey (choice)] = isAlone;
}

Role LoopLayers::effectiveRole (const LoopChoice& choice, Role role) const
{
    return role != Role::bass && playsAlone (choice) ? Role::fourth : role;
}

std::optional<Part> LoopLayers::makeLoopLayer (const LoopChoice& choice, const juce::String& label, Role role) const
{
    Part part;
    part.name = label.toStdString();
    part.kind = PartKind::libraryLoop;
    for (auto& o : choice.options)
    {
        // A missing entry still adds an empty path, which keeps candidates and candidateTunes the
        // same length and matched by index.
        part.candidates.add (o.entry != nullptr ? o.entry->path : juce::String());
        part.candidateTunes.add (o.tune);
    }
    part.samplePath = part.candidates.isEmpty() ? juce::String() : part.candidates[0];
    part.autoTune = choice.options.empty() ? 0 : choice.options.front().tune;

    // Only the first option decides the length. If it has no whole number of song bars the layer
    // is dropped, even when a later option would fit.
    const int n = choice.options.empty() ? 0 : barsOf (choice.options.front());
    if (n < 1)
        return std::nullopt;
    part.loopBars = n;

    const Role eff = effectiveRole (choice, role);
    // Set when effectiveRole moved the layer to fourth. Bass keeps its role, so the clash check
    // below doesn't apply to it.
    const bool alone = eff != role;
    const bool kit = setup.hasKit;
    const Profile noReference;
    const Profile& profile = setup.profile != nullptr ? *setup.profile : noReference;

    const auto& sections = song.sections;
    // The last section's end is taken as the song's length, which relies on the sections being in
    // song order. barSrc has one entry per song bar: the loop bar to play, or -1 for silence.
    const int songBars = sections.empty() ? 0 : std::max (0, sections.back().startBar + sections.back().bars);
    part.barSrc.assign ((size_t) songBars, -1);
    const int wrap = std::max (1, n);
    int lastChorus = -1;
    for (size_t i = 0; i < sections.size(); ++i)
        if (baseName (sections[i].name) == "chorus")
            lastChorus = (int) i;

    // Guards the writes to barSrc, since a section or a long fx loop may reach outside the song.
    auto inSong = [songBars] (int bar) { return bar >= 0 && bar < songBars; };

    for (size_t i = 0; i < sections.size(); ++i)
    {
        const auto& section = sections[i];
        const int s = section.startBar, b = section.bars, e = s + b;
        if (b <= 0)
            continue; // an empty section has no bars to lay or sweep
        const auto base = baseName (section.name);
        const int number = sectionNumber (section.name);
        const bool isLastChorus = (int) i == lastChorus;
        const std::string next = i + 1 < sections.size() ? baseName (sections[i + 1].name) : std::string();

        if (eff == Role::fx)
        {
            // Counted back from the chorus so that the loop's last bar falls just before it: with
            // e = 16 and n = 4, bars 12 to 15 play 0 to 3. If only two bars come before the
            // chorus, the loop's first two are cut and its ending is kept.
            if (next == "chorus")
                for (int k = 0; k < n; ++k)
                    if (inSong (e - n + k))
                        part.barSrc[(size_t) (e - n + k)] = k;
            continue;
        }

        const auto presence = refPresence (profile, section.name);
        bool playsHere = plays (eff, base, number, isLastChorus, kit) && presentFor (eff, presence);
        // In practice this leaves such a layer only the bridges. It plays as fourth, in verses and
        // bridges, and needs the reference's music; that same music lets the main loop play in the
        // verse, but the main loop never plays in a bridge.
        if (playsHere && alone && plays (Role::main, base, number, isLastChorus, kit) && presentFor (Role::main, presence))
            playsHere = false; // its chords would clash with the main loop

        if (!playsHere)
        {
            // A pad or second layer that is silent just before a chorus marks the last bar for a
            // swell into it. The test on e keeps a negative bar out.
            if (next == "chorus" && (eff == Role::pad || eff == Role::second) && e > 0)
                part.swell.insert (e - 1);
            continue;
        }

        // The loop starts from its first bar in each section: a 4-bar loop over 6 bars plays 0, 1,
        // 2, 3, 0, 1.
        for (int j = 0; j < b; ++j)
            if (inSong (s + j))
                part.barSrc[(size_t) (s + j)] = j % wrap;
        if (next == "chorus")
            part.gap.insert (e - 1);

        auto ramp = [&] (float from, float depth)
        {
            // Runs through bar e, one past the section, because the end value is reached there.
            // Over an 8-bar intro from bar 0 the filter is 0.12 at bar 0, 0.56 at bar 4 and 1.0 at
            // bar 8. b is above 0 here, so the division holds.
            for (int bar = s; bar <= e; ++bar)
                part.barFilter[bar] = from + depth * (float) (bar - s) / (float) b;
        };
        if (eff == Role::pad && base == "outro")
            ramp (1.0f, -0.8f);
        if (eff == Role::second && base == "bridge")
        {
            for (int bar = s; bar < e; ++bar)
                part.barFilter[bar] = 0.4f;
            // Opens the filter again on the bar after the bridge; the loop above stops one bar
            // short of it.
            part.barFilter[e] = 1.0f;
        }
        if (eff == Role::main)
        {
            if (base == "intro")
            {
                ramp (0.12f, 0.88f);
                // Sets the end to exactly 1, whatever the ramp's float sum rounds to.
                part.barFilter[e] = 1.0f;
            }
            else if (base == "outro")
                ramp (1.0f, -0.85f);
            if (base == "verse" && next == "pre-chorus")
                part.stutter.insert (e - 1);
            // Needs at least 8 bars and marks the last but one: a verse over bars 16 to 23 has e =
            // 24 and gets bar 22.
            if (base == "verse" && number >= 2 && b > 7)
                part.chop.insert (e - 2);
            // The eighth bar of the last chorus, marked only when it has at least 16 bars, so the
            // chop falls at the halfway point or earlier.
            if (isLastChorus && b > 15)
                part.chop.insert (s + 7);
        }
    }

    // Keeps gaps only on bars where the layer sounds. inSong has to be tested first, because it
    // protects the index into barSrc, and erase returns the next iterator so that the loop can go
    // on.
    for (auto it = part.gap.begin(); it != part.gap.end();)
        it = !inSong (*it) || part.barSrc[(size_t) *it] < 0 ? part.gap.erase (it) : std::next (it);

    // Uses the effective role, so a layer that plays alone also gets the fourth layer's level and
    // pan, whatever role was asked for.
    const auto mix = mixOf (eff, kit);
    part.mixDb = mix.db + (hasStems (setup.profile) ? referenceOffset (eff, profile) : 0.0f);
    part.pan = mix.pan;

    // A layer with no bars to play is still kept if it has a swell before a chorus.
    const bool heard = std::any_of (part.barSrc.begin(), part.barSrc.end(), [] (int v) { return v >= 0; });
    if (!heard && part.swell.empty())
        return std::nullopt;

    // Cuts at both kinds of slash, as paths may use either, and drops only the last extension. A
    // path without a slash or dot passes through unchanged.
    const auto fileName = part.samplePath.fromLastOccurrenceOf ("/", false, false)
                              .fromLastOccurrenceOf ("\\", false, false)
                              .upToLastOccurrenceOf (".", false, false);
    part.source = PackSources::label (part.samplePath) + fileName;
    // Both texts are built from the part, so this has to come after its bars, marks and mix are
    // set.
    part.remix =
        remixText (part, 0.0, song, setup.library != nullptr ? *setup.library : emptyLibrary(), setup.features) + arrangementText (part);
    if (alone)
        part.remix << ". plays on its own (its chords don't match the main loop's)";
    return part;
}

// The track limit is checked before any work is done. On either failure the song is left as it
// was.
bool LoopLayers::addLoopLayer (const LoopChoice& choice, const juce::String& label, Role role)
{
    if (song.parts.size() >= (size_t) maxTracks)
        return false; // a song holds at most 16 tracks
    auto part = makeLoopLayer (choice, label, role);
    if (!part)
        return false;
    song.parts.push_back (std::move (*part));
    return true;
}
} // namespace sv::song::compose
