// The voice a chooser shows.

#include "ui/pages/common/VoiceChip.h"

#include <gtest/gtest.h>

namespace
{
TEST (DefaultVoice, FirstChoiceThenSecondThenTheListsFirst)
{
    const juce::StringArray voices{ "anna", "bo" };
    EXPECT_EQ (sv::voice::defaultVoice (voices, "bo", "anna"), "bo");
    EXPECT_EQ (sv::voice::defaultVoice (voices, "cy", "anna"), "anna");
    EXPECT_EQ (sv::voice::defaultVoice (voices, "cy", "dee"), "anna");
    EXPECT_EQ (sv::voice::defaultVoice ({}, "cy", "dee"), "");
}
} // namespace
