/*
 * Checks how free text is turned into genre, tempo, key, mode, mood, instruments, texture leans
 * and a summary line. The tests are mostly tables of a prompt and its expected result, since the
 * rules matter chiefly where they meet: a number that may or may not be a tempo, a letter that may
 * or may not be a key, a mood that settles the mode. Further tests hold the genre table to its
 * ranges and feed in text that fits no pattern.
 */
#include "song/compose/PromptParser.h"

#include <gtest/gtest.h>

using namespace sv::song;

namespace
{
struct Case
{
    const char* text;
    bool any;
    const char* genre; // nullptr = none
    // 0 means that no tempo was found.
    double bpm;
    // Semitones above C, from 0 to 11, or -1 for none. Flats are named as sharps in the summary:
    // "db major" is key 1, shown as "C# major".
    int key;
    bool minor;
    int mood;
    std::vector<int> instruments;
    const char* summary;
};
} // namespace

TEST (PromptParser, ReadsTheWorkedExamples)
{
    // A key without a stated mode takes it from the mood: "trap in g" is dark and turns minor,
    // "pop in d" turns major. A stated mode wins, so "happy song in d minor" stays minor. In "lofi
    // 40 85 bpm" the refused 40 uses up the space that 85 needs; the comma in "lofi 40, 85 bpm"
    // leaves one over.
    const Case cases[] = {
        { "describe it: dark trap 140 in f minor with piano + flute",
          true,
          "trap",
          140,
          5,
          true,
          -1,
          { 3, 13 },
          "trap  -  140 bpm  -  F minor  -  keys, woodwind  -  dark" },
        { "", false, nullptr, 0, -1, false, 0, {}, "" },
        { "warm airy", false, nullptr, 0, -1, false, 0, {}, "warm airy" },
        { "uk drill 142", true, "drill", 142, -1, false, -1, {}, "drill  -  142 bpm  -  dark" },
        { "drills", true, "drill", 0, -1, false, -1, {}, "drill  -  dark" },
        { "jazzy lofi", true, "jazz", 0, -1, false, 0, {}, "jazz  -  lofi" },
        { "trap soul", true, "trap", 0, -1, false, -1, {}, "trap  -  dark" },
        { "lofi 40, 85 bpm", true, "lofi", 85, -1, false, 0, {}, "lofi  -  85 bpm  -  lofi" },
        { "lofi 40 85 bpm", true, "lofi", 0, -1, false, 0, {}, "lofi  -  lofi" },
        { "lofi 300", true, "lofi", 0, -1, false, 0, {}, "lofi  -  lofi" },
        { "lofi 1400", true, "lofi", 0, -1, false, 0, {}, "lofi  -  lofi" },
        { "trap in g", true, "trap", 0, 7, true, -1, {}, "trap  -  G minor" },
        { "pop in d", true, "pop", 0, 2, false, 1, {}, "pop  -  D major" },
        { "sad song in the key of d", true, nullptr, 0, 2, true, -1, {}, "D minor" },
        { "happy song in d minor", true, nullptr, 0, 2, true, 1, {}, "D minor" },
        { "i am sad, something in d", true, nullptr, 0, 2, true, -1, {}, "D minor" },
        { "c#m", true, nullptr, 0, 1, true, 0, {}, "C# minor" },
        { "db major", true, nullptr, 0, 1, false, 1, {}, "C# major" },
        { "b flat minor", true, nullptr, 0, 10, true, -1, {}, "A# minor" },
        { "f sharp minor", true, nullptr, 0, 6, true, -1, {}, "F# minor" },
        { "in a flat", true, nullptr, 0, 8, false, 0, {}, "G# major" },
        { "something in a bit", false, nullptr, 0, -1, false, 0, {}, "" },
        { "cb maj", true, nullptr, 0, 11, false, 0, {}, "B major" },
        { "drum and bass with bass", true, "drum & bass", 0, -1, false, -1, { 2 }, "drum & bass  -  dark  -  bass" },
        { "drum and bass", true, "drum & bass", 0, -1, false, -1, {}, "drum & bass  -  dark" },
        { "piano flute piano", true, nullptr, 0, -1, false, 0, { 3, 13 }, "keys, woodwind" },
        { "dark but bright", true, nullptr, 0, -1, false, 1, {}, "bright  -  bright" },
        { "Chill House (120bpm) w/ Vocal Chops!", true, "house", 120, -1, false, 0, { 6 }, "house  -  120 bpm  -  vocal  -  soft" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto p = parsePrompt (c.text);
        EXPECT_EQ (p.any, c.any);
        // The genre is a pointer that may be null, so the other branch swaps in "(none)" to report
        // a mismatch instead of reading through null.
        if (c.genre == nullptr)
            EXPECT_EQ (p.genre, nullptr);
        else
            EXPECT_STREQ (p.genre != nullptr ? p.genre->name : "(none)", c.genre);
        EXPECT_EQ (p.bpm, c.bpm);
        EXPECT_EQ (p.key, c.key);
        EXPECT_EQ (p.minor, c.minor);
        EXPECT_EQ (p.mood, c.mood);
        EXPECT_EQ (p.instruments, c.instruments);
        EXPECT_EQ (p.summary, c.summary);
    }
}

TEST (PromptParser, LengthAndTextureLeans)
{
    struct Lean
    {
        const char* text;
        bool sketch;
        // Each lean is 1, -1 for the opposite, or 0 for not mentioned. Where a prompt names both
        // sides, as in "deep but shiny, hard yet soft", the expected value is that of the second
        // word.
        int dark, plucky, punchy, lofi, warm, airy;
        const char* summary;
    } const cases[] = {
        { "a short idea", true, 0, 0, 0, 0, 0, 0, "" },
        { "quick sketch", true, 0, 0, 0, 0, 0, 0, "" },
        { "gritty plucked heavy vinyl cozy ethereal", false, 1, 1, 1, 1, 1, 1, "dark plucky punchy lofi warm airy" },
        { "crisp lush mellow polished icy", false, -1, -1, -1, -1, -1, 0, "bright smooth soft clean" },
        { "deep but shiny, hard yet soft", false, -1, 0, -1, 0, 0, 0, "bright soft" },
        { "hard-hitting tape hi-fi", false, 0, 0, 1, -1, 0, 0, "punchy clean" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto p = parsePrompt (c.text);
        EXPECT_EQ (p.sketch, c.sketch);
        EXPECT_EQ (p.dark, c.dark);
        EXPECT_EQ (p.plucky, c.plucky);
        EXPECT_EQ (p.punchy, c.punchy);
        EXPECT_EQ (p.lofi, c.lofi);
        EXPECT_EQ (p.warm, c.warm);
        EXPECT_EQ (p.airy, c.airy);
        // Leans and the sketch flag alone do not set any, though leans can still fill the summary.
        // "icy" sets warm to -1 but adds no word to it.
        EXPECT_FALSE (p.any);
        EXPECT_EQ (p.summary, c.summary);
    }
}

TEST (PromptParser, GenreTable)
{
    const auto& table = genres();
    ASSERT_EQ (table.size(), 28u);
    EXPECT_STREQ (table.front().name, "drill");
    EXPECT_STREQ (table.back().name, "indie");
    for (auto& g : table)
    {
        EXPECT_LE (g.bpmLow, g.bpmDefault) << g.name;
        EXPECT_LE (g.bpmDefault, g.bpmHigh) << g.name;
        EXPECT_GE (g.style, 0);
        EXPECT_LE (g.style, 5);
        // Every genre is found by each of its own words.
        for (auto* word : g.words)
        {
            // The spaces around the word check that padding at either end does not hide a genre.
            const auto p = parsePrompt (juce::String ("  ") + word + "  ");
            ASSERT_NE (p.genre, nullptr) << word;
        }
    }
    // Repeated calls return the same object, so pointers to its entries stay usable between calls.
    EXPECT_EQ (&genres(), &table);
}

TEST (PromptParser, OddTextNeverBreaksIt)
{
    for (auto* text : { "   ", "[[[(((", "\xc3\xa9t\xc3\xa9 lofi", "999 bpm 99 bpm", "999, 99 bpm", "a#", "b", "key", "in", "#m", "-" })
    {
        // Some entries hold bytes beyond ASCII, which must be decoded as UTF-8.
        const auto p = parsePrompt (juce::String::fromUTF8 (text));
        // The tempo is either absent or within 50 to 200, both ends included.
        EXPECT_TRUE (p.bpm == 0.0 || (p.bpm >= 50.0 && p.bpm <= 200.0)) << text;
        EXPECT_GE (p.key, -1);
        EXPECT_LT (p.key, 12);
    }
    EXPECT_EQ (parsePrompt ("999 bpm 99 bpm").bpm, 0.0); // the rejected match took the space
    // The comma leaves the space before 99 free, so the second number is still found.
    EXPECT_EQ (parsePrompt ("999, 99 bpm").bpm, 99.0);
    EXPECT_EQ (parsePrompt ("99bpm").bpm, 99.0);
    // Both numbers are allowed here, and the first one is taken.
    EXPECT_EQ (parsePrompt ("at 50 or 200").bpm, 50.0);
    // One step outside each end of the range: both are refused and the tempo stays 0.
    EXPECT_EQ (parsePrompt ("49 bpm or 201 bpm").bpm, 0.0);
    EXPECT_EQ (parsePrompt ("\xc3\xa9t\xc3\xa9 lofi").genre->name, std::string ("lofi"));
}
