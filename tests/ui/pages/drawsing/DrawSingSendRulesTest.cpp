// What Draw & sing sends the helper: phrases, words and bends of the sorted notes, the runs of changed
// notes and their windows, the key table, the reference pitch, the token, the tag and the request.

#include "ui/pages/drawsing/DrawSingSendRules.h"
#include "ui/pages/drawsing/NoteMaker.h"

#include <gtest/gtest.h>

namespace
{
namespace ds = sv::ui::drawsing;
using ds::Note;

Note note (double start, double length, int pitch = 60, const char* word = "la")
{
    return svtest::note (start, length, pitch, word, 0);
}

std::vector<size_t> phraseSizes (const std::vector<ds::Line>& phrases)
{
    std::vector<size_t> sizes;
    for (const auto& p : phrases)
        sizes.push_back (p.notes.size());
    return sizes;
}

TEST (DrawSingSendRules, ARestOfABeatAfterTheLatestEndOpensAPhrase)
{
    EXPECT_EQ (phraseSizes (ds::phrasesOf ({ note (0, 1), note (1, 1), note (3.5, 0.5) })), (std::vector<size_t>{ 2, 1 }));
    EXPECT_EQ (phraseSizes (ds::phrasesOf ({ note (0, 1), note (1.99, 0.51) })), (std::vector<size_t>{ 2 }));
    EXPECT_EQ (phraseSizes (ds::phrasesOf ({ note (0, 4), note (1, 0.5), note (4.5, 1) })), (std::vector<size_t>{ 3 }))
        << "the long first note's end counts, not the short note's before the third";
    EXPECT_EQ (phraseSizes (ds::phrasesOf ({ note (3, 1) })), (std::vector<size_t>{ 1 }));
    EXPECT_TRUE (ds::phrasesOf ({}).empty());
}

TEST (DrawSingSendRules, HeldNotesAddNoWordAndSlidesComeFromThePreviousPitch)
{
    auto la = note (0, 1, 60, "la");
    auto lo = note (1, 1, 64, "lo");
    lo.slur = true;
    auto blank = note (2, 1, 62, "");
    EXPECT_EQ (ds::wordsOf ({ la, lo }), juce::StringArray ("la"));
    EXPECT_EQ (ds::wordsOf ({ la, lo, blank }).joinIntoString (" "), "la ") << "an empty word stays a word";

    la.sl = true; // the first note has nothing to slide from
    lo.sl = true;
    lo.v = 1.0f;
    const auto bends = ds::bendsOf ({ la, lo, blank }, 0.5);
    ASSERT_EQ (bends.size(), 3u);
    EXPECT_EQ (bends[0].slide, 0.0f);
    EXPECT_EQ (bends[1].slide, -4.0f);
    EXPECT_EQ (bends[1].vibrato, 1.0f);
    EXPECT_EQ (bends[2].slide, 0.0f) << "no slide flag";
    EXPECT_DOUBLE_EQ (bends[1].start, 0.5);
    EXPECT_DOUBLE_EQ (bends[1].end, 1.0);
}

TEST (DrawSingSendRules, RunsOfChangedNotesGetWindowsBetweenTheirNeighbours)
{
    // Ten one-beat notes a beat apart with half-beat rests, at 120 BPM (0.5 s a beat): note i at 1.5 i.
    std::vector<Note> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back (note (1.5 * i, 1.0));

    struct Case
    {
        const char* what;
        std::vector<int> changed;
        std::vector<size_t> runs;
        std::vector<std::pair<double, double>> windows;
    } cases[] = {
        { "one in the middle", { 4 }, { 1 }, { { 2.85, 3.75 } } }, // from 3.0 - 0.15 to its end + 0.3, cut at the next start
        { "the first", { 0 }, { 1 }, { { 0.0, 0.75 } } },          // never before 0; the next note starts at 0.75
        { "two neighbours", { 2, 3 }, { 2 }, { { 1.35, 3.0 } } },
        { "two apart", { 2, 5 }, { 1, 1 }, { { 1.35, 2.25 }, { 3.6, 4.5 } } },
        { "the last", { 9 }, { 1 }, { { 6.6, 7.55 } } }, // nothing after: its end + 0.3
        { "all", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }, { 10 }, { { 0.0, 7.55 } } },
    };
    for (const auto& c : cases)
    {
        std::vector<bool> kept (ten.size(), true);
        for (int i : c.changed)
            kept[(size_t) i] = false;
        const auto runs = ds::changedRuns (ten, kept, 0.5);
        EXPECT_EQ (runs.changed, (int) c.changed.size()) << c.what;
        EXPECT_EQ (phraseSizes (runs.phrases), c.runs) << c.what;
        ASSERT_EQ (runs.windows.size(), c.windows.size()) << c.what;
        for (size_t i = 0; i < c.windows.size(); ++i)
        {
            EXPECT_NEAR (runs.windows[i].first, c.windows[i].first, 1e-9) << c.what;
            EXPECT_NEAR (runs.windows[i].second, c.windows[i].second, 1e-9) << c.what;
        }
    }

    // A changed note a beat or more after the run's end starts a run of its own.
    const auto split = ds::changedRuns ({ note (0, 1), note (2, 1) }, { false, false }, 0.5);
    EXPECT_EQ (phraseSizes (split.phrases), (std::vector<size_t>{ 1, 1 }));

    // Squeezed between a note ending just after it starts and one starting at its end: never under 0.05 s.
    const auto squeezed = ds::changedRuns ({ note (0, 2.1), note (2, 0.05), note (2.02, 1) }, { true, false, true }, 0.5);
    ASSERT_EQ (squeezed.windows.size(), 1u);
    EXPECT_NEAR (squeezed.windows[0].first, 1.05, 1e-9) << "the previous note's end, later than start - 0.15";
    EXPECT_NEAR (squeezed.windows[0].second, 1.10, 1e-9) << "raised from the next start 1.01";
}

TEST (DrawSingSendRules, TheHelperHearsTheRelativeMinorAndTheMiddlePitch)
{
    EXPECT_EQ (ds::helperKey (0, false), "A");
    EXPECT_EQ (ds::helperKey (9, true), "A");
    EXPECT_EQ (ds::helperKey (11, false), "G#");
    EXPECT_EQ (ds::helperKey (2, true), "D");

    EXPECT_EQ (ds::referencePitch ({ note (0, 1, 72), note (1, 1, 60), note (2, 1, 67), note (3, 1, 64) }), 67);
    EXPECT_EQ (ds::referencePitch ({ note (0, 1, 50), note (1, 1, 70), note (2, 1, 55) }), 55);
    EXPECT_EQ (ds::referencePitch ({}), -1);
}

TEST (DrawSingSendRules, TokensAreTwelveLowerCaseHexDigits)
{
    const struct
    {
        juce::uint64 random;
        const char* token;
    } cases[] = {
        { 0x0123456789abcdefull, "123456789abc" }, // the leading zero is no digit of the number
        { 0xffffffffffffffffull, "ffffffffffff" },
        { 0xabcull, "000000000abc" },
        { 0, "000000000000" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ds::tokenFrom (c.random), c.token);
    juce::uint64 next = 0xabc;
    EXPECT_EQ (ds::freshToken ([&next] { return next++; }, [] (const juce::String& t) { return t == "000000000abc"; }), "000000000abd")
        << "a token a take already holds is drawn again";
    EXPECT_EQ (ds::jobTag (12.0, "chorus 2", "00aa11bb22cc"), "drawn|12.000|chorus 2|00aa11bb22cc");
    EXPECT_EQ (ds::jobTag (5.0 / 3.0, "a|b", "t"), "drawn|1.667|a|b|t") << "the token stays the last field";
}

TEST (DrawSingSendRules, TheRequestAsksForOneQuickTakeOfTheScore)
{
    auto score = juce::JSON::parse (R"({"segments": [], "reference_pitch": 67})");
    auto r = ds::singRequest ({ { "la", "", "lo" }, "Ada", "drawn|1.000|chorus|t", 11, false, 97.5, true, score });
    EXPECT_EQ (r.lyrics, "la  lo");
    EXPECT_EQ (r.style, "");
    EXPECT_EQ (r.voice, "Ada");
    EXPECT_EQ (r.key, "G#");
    EXPECT_EQ (r.bpm, 97.5);
    EXPECT_EQ (r.takes, 1);
    EXPECT_EQ (r.results, 1);
    EXPECT_EQ (r.runs, 3);
    EXPECT_FLOAT_EQ (r.tune, 0.95f);
    EXPECT_FALSE (r.clean);
    EXPECT_TRUE (r.consent);
    EXPECT_EQ (r.tag, "drawn|1.000|chorus|t");
    EXPECT_EQ (r.take, juce::File());
    EXPECT_TRUE (r.layer.isEmpty());
    EXPECT_TRUE (r.quick);
    EXPECT_EQ (r.loopBars, 0);
    EXPECT_FALSE (r.sectionAudio) << "the page names the section";
    ASSERT_TRUE (r.melodies);
    const auto melodies = r.melodies();
    ASSERT_TRUE (melodies.isArray());
    ASSERT_EQ (melodies.size(), 1);
    EXPECT_EQ ((int) melodies[0]["reference_pitch"], 67);
}
} // namespace
