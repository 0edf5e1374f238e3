/*
 * Sets lyrics to notes and packs the notes as timed segments for a singing voice. The lyric text
 * is cut into lines first; write then splits each line into words with syllable counts, takes a
 * pitch for each word from the chord sounding at that moment and shapes the line's ending. toScore
 * converts the beats to seconds and closes or marks the gaps between notes. Beats are relative to
 * the section throughout; only the chord lookup adds the section's place in the song. The random
 * draws are made once per call, before the loop, so the lines share them.
 */
#include "song/compose/LyricMelody.h"

#include "song/compose/Rng.h"

#include <algorithm>
#include <cmath>

namespace sv::song::inline compose::lyricmelody
{
namespace
{
    using chords::Chord;
    using Shape = std::array<int, 8>;

    // Chord-tone choices for the words of a line, used cyclically.
    constexpr std::array<Shape, 4> sungShapes{
        { { 1, 2, 3, 3, 2, 1, 2, 1 }, { 2, 3, 4, 3, 2, 2, 1, 0 }, { 0, 1, 2, 3, 2, 3, 2, 1 }, { 2, 2, 3, 2, 1, 2, 1, 0 } }
    };
    constexpr std::array<Shape, 4> rapShapes{
        { { 1, 1, 2, 1, 1, 0, 1, 2 }, { 2, 1, 1, 2, 1, 1, 0, 1 }, { 1, 2, 2, 1, 0, 1, 1, 2 }, { 1, 1, 1, 2, 2, 1, 1, 0 } }
    };

    constexpr int majorSteps[7] = { 0, 2, 4, 5, 7, 9, 11 };
    constexpr int minorSteps[7] = { 0, 2, 3, 5, 7, 8, 10 };

    int wrap12 (int x)
    {
        // In C++ the result of % takes the sign of the left operand, so -1 % 12 is -1; adding 12
        // and reducing again gives 11.
        return ((x % 12) + 12) % 12;
    }

    struct Word
    {
        juce::String text;
        int syllables;
    };

    Chord chordAt (const std::vector<Chord>& list, double t, int key, bool minor)
    {
        // The nudge of 0.01 beats lets a note whose start was rounded to just under a chord change
        // take the new chord: 3.995 is looked up as 4.005.
        for (auto& c : list)
            if (c.valid && c.start <= t + 0.01 && t + 0.01 < c.start + c.length)
                return c;
        // Where no valid chord covers the beat, a chord on the key's root stands in, so callers
        // need no case for a missing chord.
        Chord standBy;
        standBy.valid = true;
        standBy.root = key;
        standBy.minor = minor;
        return standBy;
    }

    bool isChordTone (const Chord& c, int pitch)
    {
        const auto pc = wrap12 (pitch);
        const auto root = wrap12 (c.root);
        // A diminished chord has a minor third whatever its minor flag says, and its fifth is 6
        // semitones up instead of 7.
        return pc == root || pc == wrap12 (root + ((c.minor || c.diminished) ? 3 : 4)) || pc == wrap12 (root + (c.diminished ? 6 : 7)) ||
               (c.seventh && pc == wrap12 (root + c.seventhSemis));
    }

    int pitchFor (const Chord& chord, int choice, int base)
    {
        std::vector<int> candidates;
        // Tones are collected upwards, so choice 0 is the lowest. A C major triad with base 60
        // gives 55, 60, 64, 67 and 72, and choice 3 picks 67. A choice past the end takes the
        // highest.
        for (int p = base - 5; p <= base + 12 && candidates.size() < 6; ++p)
            if (isChordTone (chord, p))
                candidates.push_back (p);
        if (candidates.empty())
            return base;
        return candidates[(size_t) std::clamp (choice, 0, (int) candidates.size() - 1)];
    }

    bool inScale (int pitch, int key, bool minor)
    {
        const auto* steps = minor ? minorSteps : majorSteps;
        const auto degree = wrap12 (pitch - key);
        return std::find (steps, steps + 7, degree) != steps + 7;
    }

    std::vector<Word> wordsOf (const juce::String& line)
    {
        std::vector<Word> words;
        for (auto& w : juce::StringArray::fromTokens (line, " \t", ""))
        {
            if (w.trim().isEmpty())
                continue;
            // A token without letters, such as a lone dash, counts 0 and is dropped, which keeps
            // the syllable sum that write divides by above zero.
            const auto syllables = syllableCount (w);
            if (syllables > 0)
                words.push_back ({ w, syllables });
        }
        return words;
    }

    bool finite (double x)
    {
        return std::isfinite (x);
    }
} // namespace

juce::StringArray sungLines (const juce::String& lyrics)
{
    juce::StringArray lines;
    for (auto& line : juce::StringArray::fromLines (lyrics))
    {
        const auto trimmed = line.trim();
        if (trimmed.isNotEmpty() && !trimmed.startsWith ("["))
            lines.add (trimmed);
    }
    return lines;
}

int syllableCount (const juce::String& word)
{
    // Only a to z are kept, so "don't" is counted as "dont" and punctuation cannot split a vowel
    // run or hide a word's ending.
    std::string letters;
    for (auto ch : word.toLowerCase().toStdString())
        if (ch >= 'a' && ch <= 'z')
            letters.push_back (ch);
    if (letters.empty())
        return 0;

    auto isVowel = [] (char c) { return std::string ("aeiouy").find (c) != std::string::npos; };
    int count = 0;
    bool inRun = false;
    for (auto c : letters)
    {
        const auto vowel = isVowel (c);
        if (vowel && !inRun)
            ++count;
        inRun = vowel;
    }
    auto endsWith = [&] (const char* tail)
    {
        const std::string t (tail);
        return letters.size() >= t.size() && letters.compare (letters.size() - t.size(), t.size(), t) == 0;
    };
    // Takes off a silent final e: "time" has two vowel runs but counts one, while "table" and
    // "coffee" keep two. Words with a single run, such as "the", are left alone.
    if (count > 1 && endsWith ("e") && !endsWith ("le") && !endsWith ("ee"))
        --count;
    // A vowel right before "ing" merges with the i into one run, so "being" gets its second
    // syllable back here. The length test also keeps the index inside the string.
    if (letters.size() > 4 && endsWith ("ing") && isVowel (letters[letters.size() - 4]))
        ++count;
    return std::max (count, 1);
}

std::vector<Line> write (const juce::StringArray& lines, int bars, int key, bool minor, bool rap, const std::vector<Chord>& chordList,
                         double sectionBeat, std::uint32_t seed)
{
    if (lines.isEmpty())
        return {};
    const auto k = wrap12 (key);
    // Lines get whole bars only: 8 bars over 3 lines gives 2 each, and with more lines than bars
    // each line still gets one.
    const auto barsPerLine = std::max (bars / lines.size(), 1);
    // Puts the key note between 55 and 66: key 0 gives 60, key 7 gives 55.
    const auto base = k < 7 ? 48 + k + 12 : 48 + k;
    const auto& shapes = rap ? rapShapes : sungShapes;

    Rng rng ((std::uint64_t) seed * 2654435761ull + 7ull);
    const auto& shapeA = shapes[(size_t) rng.below (4)];
    const auto& shapeB = shapes[(size_t) rng.below (4)];
    const auto u = rng.uniform();

    std::vector<Line> result;
    for (int i = 0; i < lines.size(); ++i)
    {
        Line line;
        const auto words = wordsOf (lines[i]);
        if (words.empty())
        {
            // The empty line keeps result[i] matched to lines[i]; toScore makes no segment for it.
            result.push_back (line);
            continue;
        }

        const auto lineStart = 4.0 * barsPerLine * i;
        const auto usable = 4.0 * barsPerLine - (rap ? 0.5 : 1.0);
        const auto lineEnd = lineStart + usable;
        int syllables = 0;
        for (auto& w : words)
            syllables += w.syllables;
        auto perSyllable = usable / syllables;
        const std::vector<double> sungSteps{ 1.0, 0.5, 0.25 }, rapSteps{ 1.0, 0.75, 0.5, 0.25 };
        // Takes the longest step that fills at most 92% of the usable beats. A sung line of 2 bars
        // has 7, so the limit is 6.44: 8 syllables fail at 1.0 and fit at 0.5. If no step fits,
        // the even split above stays.
        for (auto value : rap ? rapSteps : sungSteps)
            if (syllables * value <= 0.92 * usable)
            {
                perSyllable = value;
                break;
            }

        // The shared draw gives either all sung lines after the first a start half a beat early,
        // or none; the first is exempt because it would begin before the section.
        const bool pickUp = i > 0 && u < (rap ? 0.5f : 0.35f);
        auto at = lineStart - (pickUp ? 0.5 : 0.0);
        const auto& shape = (i % 4 == 2 || i % 4 == 3) ? shapeB : shapeA;
        for (size_t m = 0; m < words.size(); ++m)
        {
            const auto start = at;
            auto length = words[m].syllables * perSyllable;
            at += length;
            const auto chord = chordAt (chordList, start + sectionBeat, k, minor);
            auto pitch = pitchFor (chord, shape[m % 8], base);
            const bool last = m + 1 == words.size();
            if (!last)
            {
                line.notes.push_back ({ start, length, pitch, words[m].text });
                continue;
            }

            // The last word is never cut below its syllables' length. Rapped, it is only raised to
            // half a beat where the line has room; sung, it stretches to the line's end, up to 4
            // beats.
            if (rap)
                length = std::min (std::max (lineEnd - start, length), std::max (0.5, length));
            else
                length = std::max (std::min (lineEnd - start, 4.0), length);

            if (i % 2 == 1)
            {
                // Twelve neighbouring pitches hold the key note exactly once: 64 in key 0 searches
                // 58 to 69 and lands on 60. Every second line so closes on the key note, while the
                // others end on a chord tone.
                for (int p = pitch - 6; p <= pitch + 5; ++p)
                    if (wrap12 (p) == k)
                    {
                        pitch = p;
                        break;
                    }
            }
            else
            {
                pitch = pitchFor (chord, rap ? 2 : 3, base);
            }

            if (!rap && length >= 1.5)
            {
                // Both scales have steps of at most 2 semitones, so one of these two is in the
                // scale: in C major 60 falls to 59, but 67 falls to 65.
                const auto lower = inScale (pitch - 1, k, minor) ? pitch - 1 : pitch - 2;
                line.notes.push_back ({ start, 0.65 * length, pitch, words[m].text });
                Note held{ start + 0.65 * length, length - 0.65 * length, lower, words[m].text };
                held.slur = true;
                line.notes.push_back (held);
            }
            else
            {
                line.notes.push_back ({ start, length, pitch, words[m].text });
            }
        }
        result.push_back (line);
    }
    return result;
}

juce::var toScore (const std::vector<Line>& lines, double bpm)
{
    // Negating the test also catches NaN, for which every ordered comparison is false.
    if (!(bpm > 0.0) || !std::isfinite (bpm))
        bpm = 120.0;
    const auto s = 60.0 / bpm;

    juce::Array<juce::var> segments;
    for (auto& line : lines)
    {
        // Notes with broken times are left out rather than sent as NaN.
        std::vector<const Note*> notes;
        for (auto& n : line.notes)
            if (finite (n.start) && finite (n.length))
                notes.push_back (&n);
        if (notes.empty())
            continue;

        const auto segmentStart = std::max (notes.front()->start, 0.0);
        auto cur = segmentStart;
        juce::Array<juce::var> entries;
        for (auto* n : notes)
        {
            const auto e = std::max (n->start, 0.0);
            // Gaps are measured in beats. Up to 0.02 is ignored, up to 0.15 is added to the note
            // before, and anything longer becomes a rest; at 120 bpm a gap of 0.1 adds 0.05
            // seconds.
            if (e > cur + 0.02 && e <= cur + 0.15 && !entries.isEmpty())
            {
                // The last entry is a sung note here, since a rest is directly followed by its
                // note. The array's var shares this object, so the change shows in the array.
                auto* previous = entries.getReference (entries.size() - 1).getDynamicObject();
                previous->setProperty ("dur", (double) previous->getProperty ("dur") + (e - cur) * s);
            }
            else if (e > cur + 0.15)
            {
                auto* rest = new juce::DynamicObject();
                rest->setProperty ("word", "<SP>");
                rest->setProperty ("pitch", 0);
                rest->setProperty ("dur", (e - cur) * s);
                entries.add (juce::var (rest));
            }
            auto* entry = new juce::DynamicObject();
            entry->setProperty ("word", n->word);
            entry->setProperty ("pitch", n->pitch);
            entry->setProperty ("dur", std::max (n->length, 0.05) * s);
            entry->setProperty ("slur", n->slur);
            entries.add (juce::var (entry));
            cur = e + n->length;
        }

        auto* segment = new juce::DynamicObject();
        segment->setProperty ("start", (int) std::lround (segmentStart * s * 1000.0));
        segment->setProperty ("notes", entries);
        segments.add (juce::var (segment));
    }

    auto* score = new juce::DynamicObject();
    score->setProperty ("segments", segments);
    return juce::var (score);
}
} // namespace sv::song::compose::lyricmelody
