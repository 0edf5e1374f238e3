// The editor installs the look and feel with the processor's theme, and takes it down again.

#include "PluginTestEnvironment.h"

#include "ui/look/SkyvendaleLookAndFeel.h"

#include <memory>

namespace
{
using sv::plugin::HeadlessHost;

// Opens and closes the editor once for each stored theme number and checks that its look, the
// global default look and the accent colour belong to the theme chosen.
TEST (EditorLook, TheEditorAppliesTheProcessorsThemeClampedAndRemovesItsLookWhenClosed)
{
    HeadlessHost host;
    const struct
    {
        int stored;
        const char* name;
    } cases[] = { { 0, "violet" }, { 2, "amber" }, { 9, "sky" }, { -3, "violet" } }; // restored unclamped
    for (const auto& c : cases)
    {
        // Set before the editor is created, which is when it is clamped: 9 ends at the last theme,
        // sky, and -3 at the first, violet.
        host.processor().theme = c.stored;
        std::unique_ptr<juce::AudioProcessorEditor> editor (host.processor().createEditor());
        ASSERT_NE (editor, nullptr);
        auto* look = dynamic_cast<SkyvendaleLookAndFeel*> (&editor->getLookAndFeel());
        ASSERT_NE (look, nullptr);
        EXPECT_STREQ (look->theme->name, c.name) << c.stored;
        EXPECT_EQ (look->findColour (juce::ScrollBar::thumbColourId), look->theme->accent.withAlpha ((juce::uint8) 0x80));
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), look);

        editor.reset();
        // The global default must not keep pointing at a look whose editor has been destroyed.
        EXPECT_EQ (dynamic_cast<SkyvendaleLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    }
}
} // namespace
