// A stack's words on the hub: the file name keeps only safe characters and the clock's last five
// digits, the label cuts "vocal (X)" to X, and the hub's sentences.

#include "ui/pages/vocals/StackRules.h"

#include <gtest/gtest.h>

namespace
{
namespace stack = sv::ui::stack;

TEST (StackRules, FileNamesAndLabelsFollowTheTracksName)
{
    struct Case
    {
        int kind;
        const char* track;
        juce::int64 ms;
        const char* file;
        const char* label;
    };
    const Case cases[] = {
        { 0, "vocal (take 2)", 1234567, "double of vocal (take 2) 34567.wav", "double, take 2" },
        { 0, "lead!", 42, "double of lead 42.wav", "double, lead!" },
        { 3, "../etc/vox: é-1", 100000, "gospel choir of etcvox -1 0.wav", "gospel choir, ../etc/vox: é-1" },
        { 1, "vocal ()", 7, "harmony above of vocal () 7.wav", "harmony above, " },
        { 2, "vocal (x", 7, "harmony below of vocal (x 7.wav", "harmony below, vocal (x" },
        { 5, "my vocal (dry)", 99999, "shout choir of my vocal (dry) 99999.wav", "shout choir, my vocal (dry)" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (stack::fileName (c.kind, juce::CharPointer_UTF8 (c.track), c.ms), c.file) << c.track;
        EXPECT_EQ (stack::label (c.kind, juce::CharPointer_UTF8 (c.track)), juce::String (juce::CharPointer_UTF8 (c.label))) << c.track;
    }
    EXPECT_LT (stack::fileName (0, juce::String::repeatedString ("a", 5000), 1).length(), 160) << "a long name stays a legal file name";
}

TEST (StackRules, TheHubsSentences)
{
    EXPECT_EQ (stack::making (0, "vocal (take 2)"), "Making the double of vocal (take 2)...");
    EXPECT_EQ (stack::failed ("kids choir, lead"), "Couldn't make the kids choir, lead");
}
} // namespace
