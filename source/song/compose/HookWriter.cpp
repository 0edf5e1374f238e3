/*
 * Writes a hook into the sections hookSections picks, either as a sung-style melody (write) or as
 * a pattern of sample slices (writeChops). Both make all their random draws before the note loops,
 * so the same figure repeats through every chosen section and only the chords and phrase ends vary
 * it. Pitches are fitted to the chord that chordAt finds, and `where` receives the section names
 * for display.
 */
#include "song/compose/HookWriter.h"

#include "song/compose/Rng.h"

#include <algorithm>
#include <cmath>

namespace sv::song::inline compose::hook
{
namespace
{
    using chords::Chord;

    // Onsets in beats within a two-bar phrase.
    const std::vector<std::vector<double>> rhythms{
        { 0, 0.75, 1.5, 2, 3, 4, 4.75, 5.5, 6.5 },      { 0.5, 1, 1.5, 2.5, 3.5, 4.5, 5, 5.5, 6 },  { 0, 1, 1.75, 2.5, 4, 5, 5.75, 6.5, 7 },
        { 0, 0.5, 1.5, 2, 2.75, 4, 4.5, 5.5, 6, 6.75 }, { 0.75, 1.5, 2.25, 3, 4.75, 5.5, 6.25, 7 },
    };

    // One-bar chop motifs: onsets in beats, and per onset which chord tone it takes.
    struct Motif
    {
        // The two lists must have equal length, since one index reads both.
        std::vector<double> onsets;
        std::vector<int> choices;
    };
    const std::vector<Motif> motifs{
        { { 0, 0.75, 1.5, 2.5, 3 }, { 2, 2, 1, 2, 0 } },   { { 0, 0.5, 1.5, 2, 2.75, 3.5 }, { 1, 2, 2, 1, 1, 0 } },
        { { 0.5, 1, 1.75, 2.5, 3.5 }, { 2, 3, 2, 1, 1 } }, { { 0, 0.75, 1.5, 2, 3 }, { 0, 0, 2, 1, 2 } },
        { { 0, 1.5, 2, 2.5, 3.5 }, { 2, 1, 2, 3, 2 } },    { { 0, 0.25, 0.75, 1.5, 2.5, 3.25 }, { 1, 1, 2, 2, 1, 0 } },
        { { 0.75, 1.5, 2.25, 3 }, { 2, 1, 1, 0 } },        { { 0, 0.75, 1, 1.5, 2.25, 3 }, { 2, 2, 1, 2, 1, 1 } },
    };

    constexpr int majorSteps[7] = { 0, 2, 4, 5, 7, 9, 11 };
    constexpr int minorSteps[7] = { 0, 2, 3, 5, 7, 8, 10 };

    int wrap12 (int x)
    {
        return ((x % 12) + 12) % 12;
    }

    // The key folded into -6..5, so hooks sit around middle C.
    int foldedKey (const Song& song)
    {
        // Key 7 becomes -5, which puts the melody's tonic at 55 instead of 67.
        const auto k = wrap12 (song.key);
        return k < 6 ? k : k - 12;
    }

    bool wholeBeat (double t)
    {
        return std::abs (t - std::round (t)) <= 0.01;
    }

    Chord chordAt (const std::vector<Chord>& list, double t, const Song& song)
    {
        // Shifting both comparisons by 0.01 lets a time just short of a boundary count for the
        // chord that begins there, without two adjoining chords both matching. The first match
        // wins.
        for (auto& c : list)
            if (c.valid && c.start <= t + 0.01 && t + 0.01 < c.start + c.length)
                return c;
        // Where no chord covers the time, the triad on the song's key stands in.
        Chord standBy;
        standBy.valid = true;
        standBy.root = wrap12 (song.key);
        standBy.minor = song.minor;
        return standBy;
    }

    bool isChordTone (const Chord& c, int pitch)
    {
        const auto pc = wrap12 (pitch);
        const auto root = wrap12 (c.root);
        return pc == root || pc == wrap12 (root + ((c.minor || c.diminished) ? 3 : 4)) || pc == wrap12 (root + (c.diminished ? 6 : 7)) ||
               (c.seventh && pc == wrap12 (root + c.seventhSemis));
    }

    // "chorus 2" -> "choruses", "drop" -> "drops", "melody" -> "melodies".
    juce::String plural (juce::String name)
    {
        // Dropping the number first lets hookPlaces merge "chorus 1" and "chorus 2" into one
        // entry.
        name = name.trimCharactersAtEnd ("0123456789 ");
        if (name.isEmpty())
            return "sections";
        const auto lower = name.toLowerCase();
        if (lower.endsWith ("s") || lower.endsWith ("x") || lower.endsWith ("ch") || lower.endsWith ("sh"))
            return name + "es";
        // Only a y after a consonant changes, so "day" would become "days".
        if (lower.length() > 1 && lower.endsWith ("y") && !juce::String ("aeiou").containsChar (lower[lower.length() - 2]))
            return name.dropLastCharacters (1) + "ies";
        return name + "s";
    }
} // namespace

std::vector<size_t> hookSections (const Song& song)
{
    std::vector<size_t> taken;
    for (size_t i = 0; i < song.sections.size(); ++i)
    {
        const auto name = juce::String (song.sections[i].name).toLowerCase();
        if (name.startsWith ("chorus") || name.startsWith ("drop") || name.startsWith ("hook"))
            taken.push_back (i);
    }
    if (!taken.empty())
        return taken;

    // With no section named as a hook, those within 0.05 of the highest energy are taken: of 0.5,
    // 0.78 and 0.8, the last two.
    float loudest = 0.0f;
    for (auto& s : song.sections)
        loudest = std::max (loudest, s.energy);
    for (size_t i = 0; i < song.sections.size(); ++i)
        if (song.sections[i].energy >= loudest - 0.05f)
            taken.push_back (i);
    return taken;
}

juce::String hookPlaces (const Song& song, const std::vector<size_t>& sections)
{
    juce::StringArray names;
    for (auto i : sections)
        names.addIfNotAlreadyThere (plural (juce::String (song.sections[i].name)));
    return names.joinIntoString (", ");
}

std::vector<Note> write (const Song& song, const std::vector<Chord>& chordList, std::uint32_t seed, juce::String& where)
{
    const auto sections = hookSections (song);
    where = hookPlaces (song, sections);
    if (song.sections.empty())
        return {};

    const auto* steps = song.minor ? minorSteps : majorSteps;
    const auto base = 60 + foldedKey (song);
    // Maps a scale degree to a pitch, with the octave rounded down for negative degrees: in C
    // major, -1 gives 60 - 12 + 11 = 59.
    auto pitchOf = [&] (int g)
    {
        const auto octave = g >= 0 ? g / 7 : -((-g + 6) / 7);
        return base + 12 * octave + steps[((g % 7) + 7) % 7];
    };

    // The added constant differs from the one in writeChops, so one seed starts the two writers at
    // different generator states.
    Rng rng ((std::uint64_t) seed * 2654435761ull + 17ull);
    const auto& rhythm = rhythms[(size_t) rng.below (5)];
    const auto n = (int) rhythm.size();
    // Lies in 1 to n - 2, so the leap never falls on the first or last onset.
    const auto peak = rng.below (n - 2) + 1;
    std::vector<int> step ((size_t) n, 0);
    for (int i = 0; i < n; ++i)
    {
        // Both values are drawn even for the first onset and the peak, which ignore them; skipping
        // them would shift the later draws and change the melody a seed gives.
        const auto r1 = rng.uniform();
        const auto r2 = rng.uniform();
        if (i == 0)
            continue; // the phrase starts on its start degree
        // The line rises in the first half and falls in the second. The peak leaps 3 or 4 degrees
        // up or 3 down, and an r2 below 0.25 repeats the degree.
        if (i == peak)
            step[(size_t) i] = i < n / 2 ? 3 + rng.below (2) : -3;
        else if (r2 >= 0.25f)
            step[(size_t) i] = (r1 < 0.65f ? 1 : 2) * (i < n / 2 ? 1 : -1);
    }
    const auto startDegree = rng.below (3) + 2;

    std::vector<Note> notes;
    for (auto index : sections)
    {
        const auto& section = song.sections[index];
        // An odd last bar gets no phrase of its own, but a one-bar section still gets one, cut off
        // at its end.
        const auto phrases = std::max (section.bars / 2, 1);
        const auto end = 4.0 * (section.startBar + section.bars);
        for (int p = 0; p < phrases; ++p)
        {
            const auto phraseStart = 4.0 * (section.startBar + 2 * p);
            const bool cadence = p % 4 == 3 || p == phrases - 1;
            auto g = startDegree;
            for (int j = 0; j < n; ++j)
            {
                const auto t = phraseStart + rhythm[(size_t) j];
                if (t >= end)
                    break;
                g += step[(size_t) j];
                // g carries over from note to note, so the last three notes of every third phrase
                // in four climb by 1, 2 and 3 degrees in total.
                if (p % 4 == 2 && j >= n - 3)
                    ++g;

                const bool onBeat = wholeBeat (t);
                if (onBeat)
                {
                    const auto chord = chordAt (chordList, t, song);
                    // Tries the nearest degrees first, up before down. The shift stays in g, so
                    // later notes move on from the fitted degree; if nothing fits, g is left
                    // alone.
                    for (auto delta : { 0, 1, -1, 2, -2, 3, -3 })
                        if (isChordTone (chord, pitchOf (g + delta)))
                        {
                            g += delta;
                            break;
                        }
                }

                const auto next = j + 1 < n ? phraseStart + rhythm[(size_t) j + 1] : phraseStart + 8.0;
                const bool last = j == n - 1 || next >= end;
                // Runs after the chord fitting, so the cadence overrides it: degree 5 goes to 7,
                // degree 3 to 0.
                if (last && cadence)
                    g = 7 * (int) std::round (g / 7.0);
                // Bounds the running degree as well as this note; in C major the range is 55 to
                // 77.
                g = std::clamp (g, -3, 10);

                auto length = (last && cadence) ? std::min (2.0, end - t) : std::min (1.0, next - t);
                length = std::max (length * 0.95, 0.2);
                notes.push_back ({ t, length, pitchOf (g), onBeat ? 0.85f : 0.68f, false, -1 });
                if (last)
                    break;
            }
        }
    }
    return notes;
}

std::vector<Note> writeChops (const Song& song, const std::vector<Chord>& chordList, const std::vector<ChopSlice>& slices,
                              std::uint32_t seed, juce::String& where)
{
    // Returns before `where` is written, so the caller's text stays as it was.
    if (slices.empty())
        return {};
    std::vector<int> usable;
    for (size_t i = 0; i < slices.size(); ++i)
        if (slices[i].pitch > 0.0)
            usable.push_back ((int) i);
    // Slices without a pitch are used only when there is no pitched one at all.
    if (usable.empty())
        for (size_t i = 0; i < slices.size(); ++i)
            usable.push_back ((int) i);

    Rng rng ((std::uint64_t) seed * 2654435761ull + 91ull);
    const auto& motif = motifs[(size_t) rng.below (8)];
    const auto m = (int) motif.onsets.size();
    const auto poolSize = std::min (2 + rng.below (2), (int) usable.size());
    // Shuffles from the end down, so the first poolSize entries become a random pick without
    // repeats.
    for (auto k = (int) usable.size(); k >= 2; --k)
        std::swap (usable[(size_t) k - 1], usable[(size_t) rng.below (k)]);
    // Depends only on the onset's place in the motif, so each bar reuses the same slices: with a
    // pool of 3, onset 1 with choice 2 gives 9 % 3 = 0, the first in the pool.
    auto sliceFor = [&] (int i) { return usable[(size_t) ((7 * i + motif.choices[(size_t) i]) % poolSize)]; };

    const auto sections = hookSections (song);
    where = hookPlaces (song, sections);
    const auto f = foldedKey (song);
    const auto base = 63 + f;
    const auto tonic = 60 + f;

    std::vector<Note> notes;
    for (auto index : sections)
    {
        const auto& section = song.sections[index];
        const auto end = 4.0 * (section.startBar + section.bars);
        for (int b = 0; b < section.bars; ++b)
        {
            const auto barStart = 4.0 * (section.startBar + b);
            const bool cadence = b % 4 == 3 || b == section.bars - 1;
            // A cadence bar drops the last two onsets to make room for a longer final note, but
            // keeps at least two: 6 become 4, 4 become 2.
            const auto plays = cadence ? std::max (m - 2, 2) : m;
            for (int i = 0; i < plays; ++i)
            {
                const auto t = barStart + motif.onsets[(size_t) i];
                if (t >= end)
                    break;
                // The last onset runs to the first one of the next bar, or to the bar line in a
                // cadence.
                const auto next = i + 1 < plays ? barStart + motif.onsets[(size_t) i + 1]
                                  : cadence     ? barStart + 4.0
                                                : barStart + 4.0 + motif.onsets[0];

                const auto chord = chordAt (chordList, t, song);
                std::vector<int> candidates;
                // Collects chord tones from the lowest up, which the motif's choices then index:
                // over a C major chord in C they are 60, 64, 67, 72 and 76, so choice 2 is 67.
                for (int p = base - 4; p <= base + 14 && candidates.size() < 6; ++p)
                    if (isChordTone (chord, p))
                        candidates.push_back (p);
                auto pitch =
                    candidates.empty() ? base : candidates[(size_t) std::clamp (motif.choices[(size_t) i], 0, (int) candidates.size() - 1)];
                auto length = std::min (0.5, next - t);
                // The closing chop takes the tonic whatever the chord is, and may last up to 1.5
                // beats before the shortening below.
                if (cadence && i == plays - 1)
                {
                    pitch = tonic;
                    length = std::min (1.5, end - t);
                }
                length = std::max (length * 0.92, 0.15);
                notes.push_back ({ t, length, pitch, wholeBeat (motif.onsets[(size_t) i]) ? 0.9f : 0.74f, false, sliceFor (i) });
            }
        }
    }
    return notes;
}
} // namespace sv::song::compose::hook
