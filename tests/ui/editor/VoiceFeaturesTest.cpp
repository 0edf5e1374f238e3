// The voice features' switch from the setting and the environment.

#include "ui/VoiceFeatures.h"

#include <gtest/gtest.h>

namespace
{
// Checks that a true or non-zero setting, or an environment text that isn't null, turns the voice
// features on by itself, while a missing, false or zero setting with a null text doesn't.
TEST (VoiceFeatures, OnWithTheVoiceLabSettingOrTheEnvironmentOffWithoutBoth)
{
    const struct
    {
        juce::var voiceLab;
        const char* env;
        bool want;
    } cases[] = {
        { juce::var(), nullptr, false }, { false, nullptr, false }, { true, nullptr, true }, { 1, nullptr, true }, { false, "", true },
        { juce::var(), "1", true },      { 0, nullptr, false }
    };
    for (const auto& c : cases)
        EXPECT_EQ (sv::ui::voiceFeaturesOn (c.voiceLab, c.env), c.want) << c.voiceLab.toString() << " / " << (c.env ? c.env : "unset");
}
} // namespace
