/*
 * Checks the pure helpers behind the demo script: splitting a line into words and numbers,
 * expanding typed text, easing a glide, naming snapshots, choosing image widths and reading the
 * script file. They need no window, so plain values go in and results are compared, mostly from
 * tables of cases. The word rules matter most, since an extra space shifts each later argument by
 * one place.
 */
#include "ui/demo/DemoScript.h"

#include <gtest/gtest.h>

namespace
{
TEST (DemoScript, WordsSplitAtEverySingleSpace)
{
    EXPECT_EQ (sv::demo::wordsOf ("move 100 200"), juce::StringArray ({ "move", "100", "200" }));
    // A double space leaves an empty word between its neighbours, so "100" moves from place 1 to
    // place 2.
    EXPECT_EQ (sv::demo::wordsOf ("move  100 200"), juce::StringArray ({ "move", "", "100", "200" }));
    EXPECT_EQ (sv::demo::wordsOf ("end"), juce::StringArray ("end"));
    EXPECT_EQ (sv::demo::wordsOf ("snap "), juce::StringArray ({ "snap", "" }));
}

TEST (DemoScript, NumbersAreReadFromAWordsStart)
{
    // The double space makes word 4 empty, which puts -3 at 5 and 60.9 at 6. Index 9 lies past the
    // end and reads as 0, like a word without a number.
    const auto words = sv::demo::wordsOf ("x 12.5 7px abc  -3 60.9");
    const struct
    {
        int index;
        double number;
        int integer;
    } cases[] = { { 1, 12.5, 12 }, { 2, 7.0, 7 }, { 3, 0.0, 0 }, { 4, 0.0, 0 }, { 5, -3.0, -3 }, { 6, 60.9, 60 }, { 9, 0.0, 0 } };
    for (const auto& c : cases)
    {
        EXPECT_DOUBLE_EQ (sv::demo::numberAt (words, c.index), c.number) << c.index;
        EXPECT_EQ (sv::demo::integerAt (words, c.index), c.integer) << c.index;
    }
}

TEST (DemoScript, RestOfTheLineKeepsItsSpaces)
{
    EXPECT_EQ (sv::demo::restOf ("type hi there", "type"), "hi there");
    EXPECT_EQ (sv::demo::restOf ("type", "type"), "");
    // Only one space after the command is dropped; the second belongs to the text.
    EXPECT_EQ (sv::demo::restOf ("paste  x", "paste"), " x");
}

TEST (DemoScript, TypeBecomesACharAndAWaitPerCharacter)
{
    EXPECT_EQ (sv::demo::typedLines ("hi"), juce::StringArray ({ "char h", "wait 35", "char i", "wait 35" }));
    EXPECT_EQ (sv::demo::typedLines ("a b"), juce::StringArray ({ "char a", "wait 35", "char <space>", "wait 35", "char b", "wait 35" }));
    EXPECT_TRUE (sv::demo::typedLines ("").isEmpty());
}

TEST (DemoScript, EaseStartsSlowTurnsAtHalfAndEndsSlow)
{
    const struct
    {
        double t, e;
    } cases[] = { { 0.0, 0.0 }, { 0.25, 0.0625 }, { 0.5, 0.5 }, { 0.75, 0.9375 }, { 1.0, 1.0 } };
    for (const auto& c : cases)
        EXPECT_NEAR (sv::demo::ease (c.t), c.e, 1e-12) << c.t;
    for (double t = 0.0; t < 1.0; t += 0.01)
        EXPECT_LE (sv::demo::ease (t), sv::demo::ease (t + 0.01));
}

TEST (DemoScript, SnapshotNamesKeepOnlyLowerCaseLettersDigitsDashAndUnderscore)
{
    const struct
    {
        const char* name;
        // Capitals are dropped, not lowered, so "Intro-1" loses its I. Dots and slashes go too,
        // which keeps a name from leaving the folder.
        const char* file;
    } cases[] = { { "Intro-1", "snap-ntro-1.png" },
                  { "", "snap-.png" },
                  { "a_b-2", "snap-a_b-2.png" },
                  { "../../etc/x", "snap-etcx.png" },
                  { "ü ß", "snap-.png" } };
    for (const auto& c : cases)
        EXPECT_EQ (sv::demo::snapFileName (juce::CharPointer_UTF8 (c.name)), c.file) << c.name;
}

TEST (DemoScript, SnapAndCaptureWidthsFromTheirVariables)
{
    const struct
    {
        // Only an unset variable gives the defaults. A set one is read as a number, 0 if there is
        // none, and held between 640 and 12000.
        const char* value;
        int snap, capture;
    } cases[] = { { nullptr, 5272, 2240 }, { "", 640, 640 },       { "abc", 640, 640 }, { "20000", 12000, 12000 },
                  { "100", 640, 640 },     { "1120", 1120, 1120 }, { "-5", 640, 640 },  { "99999999999999", 12000, 12000 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (sv::demo::snapWidthFrom (c.value), c.snap) << (c.value ? c.value : "unset");
        EXPECT_EQ (sv::demo::captureWidthFrom (c.value), c.capture) << (c.value ? c.value : "unset");
    }
}

TEST (DemoScript, ScriptsAreReadUpToOneMegabyte)
{
    auto folder = juce::File::createTempFile ("sv-demo-script");
    folder.createDirectory();
    const auto script = folder.getChildFile ("a.demo");
    script.replaceWithText ("wait 10\r\nmove 1 2\n\n# c\n");
    const auto lines = sv::demo::readScript (script.getFullPathName());
    ASSERT_GE (lines.size(), 4);
    // Only the first four lines are compared, as the final line end may add an empty one.
    EXPECT_EQ (juce::StringArray (lines.begin(), 4), juce::StringArray ({ "wait 10", "move 1 2", "", "# c" }));

    const auto before = juce::File::getCurrentWorkingDirectory();
    folder.setAsCurrentWorkingDirectory();
    EXPECT_EQ (sv::demo::readScript ("a.demo"), lines) << "relative to the working directory";
    before.setAsCurrentWorkingDirectory();

    EXPECT_TRUE (sv::demo::readScript (folder.getChildFile ("missing.demo").getFullPathName()).isEmpty());
    EXPECT_TRUE (sv::demo::readScript (folder.getFullPathName()).isEmpty()) << "a folder is no script";
    const auto big = folder.getChildFile ("big.demo");
    // Each repeat has 7 characters, so one more than the limit divided by 7 is sure to exceed it.
    big.replaceWithText (juce::String::repeatedString ("wait 1\n", (int) (sv::demo::maxScriptBytes / 7) + 1));
    EXPECT_TRUE (sv::demo::readScript (big.getFullPathName()).isEmpty());
    folder.deleteRecursively();
}
} // namespace
