#include "song/compose/LyricMelody.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sv::song;
using namespace sv::song::lyricmelody;
using sv::song::chords::Chord;

namespace
{
Chord chord (int root, bool minor, double start, double length)
{
    Chord c;
    c.valid = true;
    c.root = root;
    c.minor = minor;
    c.start = start;
    c.length = length;
    return c;
}

bool isTone (const Chord& c, int pitch)
{
    const auto pc = ((pitch % 12) + 12) % 12;
    return pc == c.root || pc == (c.root + (c.minor ? 3 : 4)) % 12 || pc == (c.root + 7) % 12;
}

juce::var firstSegment (const juce::var& score)
{
    return score["segments"][0];
}
} // namespace

TEST (LyricMelody, SungLinesSkipTagsAndBlanks)
{
    EXPECT_EQ (sungLines ("[Chorus]\n\n  hello world  "), juce::StringArray ({ "hello world" }));
    EXPECT_EQ (sungLines ("one\r\ntwo\r\n [bridge]\n\tthree\t"), juce::StringArray ({ "one", "two", "three" }));
    EXPECT_TRUE (sungLines ("").isEmpty());
}

TEST (LyricMelody, SyllableCounts)
{
    const std::pair<const char*, int> cases[] = {
        { "day", 1 },       { "going", 2 },  { "love", 1 },  { "little", 2 }, { "free", 1 }, { "singing", 2 }, { "the", 1 },
        { "beautiful", 3 }, { "rhythm", 1 }, { "Love,", 1 }, { "123", 0 },    { "&", 0 },    { "hmm", 1 },     { "seeing", 2 },
    };
    for (auto [word, count] : cases)
        EXPECT_EQ (syllableCount (word), count) << word;
}

TEST (LyricMelody, EightWordsInTwoBars)
{
    const auto lines = write ({ "one two three four five six sev'n ten" }, 2, 0, false, false, {}, 0.0, 11);
    ASSERT_EQ (lines.size(), 1u);
    const auto& notes = lines[0].notes;
    // Seven words of half a beat, then the last word held to beat 7 and split 0.65 / 0.35.
    ASSERT_EQ (notes.size(), 9u);
    for (size_t i = 0; i < 7; ++i)
    {
        EXPECT_DOUBLE_EQ (notes[i].start, 0.5 * (double) i);
        EXPECT_DOUBLE_EQ (notes[i].length, 0.5);
        EXPECT_FALSE (notes[i].slur);
    }
    const auto held = 7.0 - 3.5;
    EXPECT_DOUBLE_EQ (notes[7].start, 3.5);
    EXPECT_DOUBLE_EQ (notes[7].length, 0.65 * held);
    EXPECT_DOUBLE_EQ (notes[8].start, 3.5 + 0.65 * held);
    EXPECT_DOUBLE_EQ (notes[8].start + notes[8].length, 7.0);
    EXPECT_TRUE (notes[8].slur);
    EXPECT_EQ (notes[7].word, "ten");
    EXPECT_EQ (notes[8].word, "ten");
    // One step down the C major scale: a semitone below E or B, else a whole tone.
    const auto drop = notes[7].pitch - notes[8].pitch;
    EXPECT_EQ (drop, (notes[7].pitch % 12 == 0 || notes[7].pitch % 12 == 5) ? 1 : 2);
    // Even lines end on a chord tone: C major stands in for the missing chords.
    EXPECT_TRUE (isTone (chord (0, false, 0, 0), notes[7].pitch));
}

TEST (LyricMelody, LinesShareTheBarsAndFollowTheChords)
{
    // Am for the first four bars of the section, F after; the section starts at song beat 32.
    const std::vector<Chord> list{ chord (9, true, 32.0, 16.0), chord (5, false, 48.0, 16.0) };
    const juce::StringArray four{ "walking down the river", "under city lights", "nothing left to say", "only you tonight" };
    for (std::uint32_t seed = 0; seed < 30; ++seed)
    {
        for (bool rap : { false, true })
        {
            const auto lines = write (four, 8, 9, true, rap, list, 32.0, seed);
            ASSERT_EQ (lines.size(), 4u);
            const auto pickUp = lines[1].notes.front().start < 8.0;
            for (size_t i = 0; i < 4; ++i)
            {
                const auto& notes = lines[i].notes;
                ASSERT_FALSE (notes.empty());
                const auto lineStart = 8.0 * (double) i;
                // Every line after the first has the pick-up, or none does.
                EXPECT_DOUBLE_EQ (notes.front().start, lineStart - (i > 0 && pickUp ? 0.5 : 0.0));
                EXPECT_LE (notes.back().start + notes.back().length, lineStart + 8.0 - (rap ? 0.5 : 1.0) + 1e-9);
                for (size_t n = 0; n + 1 < notes.size(); ++n)
                {
                    EXPECT_DOUBLE_EQ (notes[n].start + notes[n].length, notes[n + 1].start);
                    const auto& covering = notes[n].start + 32.0 < 48.0 - 0.01 ? list[0] : list[1];
                    if (!notes[n].slur)
                        EXPECT_TRUE (isTone (covering, notes[n].pitch)) << seed << " line " << i << " note " << n;
                }
                for (auto& n : notes)
                {
                    EXPECT_GE (n.pitch, 57 - 6);
                    EXPECT_LE (n.pitch, 57 + 12);
                    EXPECT_EQ (n.r, -1.0f);
                }
                // Odd lines end on the tonic A.
                if (i % 2 == 1)
                    EXPECT_EQ ((notes.back().slur ? notes[notes.size() - 2] : notes.back()).pitch % 12, 9);
            }
            EXPECT_EQ (write (four, 8, 9, true, rap, list, 32.0, seed), lines);
        }
    }

    // Five lines over four bars still get a bar each.
    const auto five = write ({ "a b", "c d", "e f", "g h", "i j" }, 4, 0, false, false, {}, 0.0, 1);
    ASSERT_EQ (five.size(), 5u);
    EXPECT_NEAR (five[4].notes.front().start, 16.0, 0.5 + 1e-9);
}

TEST (LyricMelody, UnsingableLinesAndNoLines)
{
    const auto lines = write ({ "123 &", "la la" }, 4, 0, false, false, {}, 0.0, 2);
    ASSERT_EQ (lines.size(), 2u);
    EXPECT_TRUE (lines[0].notes.empty());
    EXPECT_FALSE (lines[1].notes.empty());
    const auto score = toScore (lines, 90.0);
    EXPECT_EQ (score["segments"].size(), 1);
    EXPECT_TRUE (write ({}, 4, 0, false, false, {}, 0.0, 2).empty());
}

TEST (LyricMelody, RapLastWordStaysShort)
{
    const auto lines = write ({ "yeah" }, 1, 0, false, true, {}, 0.0, 4);
    ASSERT_EQ (lines[0].notes.size(), 1u);
    // One syllable of a beat; the line could hold 3.5, but a rap word stops at max(0.5, its length).
    EXPECT_DOUBLE_EQ (lines[0].notes[0].length, 1.0);
}

TEST (LyricMelody, ScoreGapsRestsAndTempo)
{
    Line line;
    line.notes.push_back ({ 1.0, 1.0, 60, "hold" });
    line.notes.push_back ({ 2.1, 0.5, 62, "on" });  // 0.1 beat gap: the previous word takes it
    line.notes.push_back ({ 3.1, 0.01, 64, "to" }); // 0.5 beat gap: a rest first; too short: 0.05
    Note slurred{ 3.11, 1.0, 62, "to" };
    slurred.slur = true;
    line.notes.push_back (slurred); // starts where "to" ends: nothing between

    const auto score = toScore ({ line }, 120.0);
    const auto segment = firstSegment (score);
    EXPECT_EQ ((int) segment["start"], 500);
    const auto* notes = segment["notes"].getArray();
    ASSERT_NE (notes, nullptr);
    ASSERT_EQ (notes->size(), 5);
    EXPECT_EQ ((*notes)[0]["word"].toString(), "hold");
    EXPECT_NEAR ((double) (*notes)[0]["dur"], 1.1 * 0.5, 1e-9);
    EXPECT_NEAR ((double) (*notes)[1]["dur"], 0.25, 1e-9);
    EXPECT_EQ ((*notes)[2]["word"].toString(), "<SP>");
    EXPECT_EQ ((int) (*notes)[2]["pitch"], 0);
    EXPECT_NEAR ((double) (*notes)[2]["dur"], 0.5 * 0.5, 1e-9);
    EXPECT_FALSE ((*notes)[2].hasProperty ("slur"));
    EXPECT_NEAR ((double) (*notes)[3]["dur"], 0.05 * 0.5, 1e-9);
    EXPECT_TRUE ((bool) (*notes)[4]["slur"]);
    // Keys in the order the helper reads them.
    EXPECT_TRUE (juce::JSON::toString ((*notes)[1], true).startsWith ("{\"word\": \"on\", \"pitch\": 62, \"dur\": "));
    EXPECT_TRUE (juce::JSON::toString ((*notes)[1], true).endsWith (", \"slur\": false}"));

    // No usable tempo reads as 120; broken note times are left out, never sent as NaN.
    Line broken = line;
    broken.notes.push_back ({ std::nan (""), 1.0, 60, "x" });
    broken.notes.push_back ({ 9.0, std::numeric_limits<double>::infinity(), 60, "y" });
    for (double bpm : { 0.0, -5.0, std::nan ("") })
    {
        const auto text = juce::JSON::toString (toScore ({ broken }, bpm), true);
        EXPECT_EQ (text, juce::JSON::toString (score, true)) << bpm;
    }
}
