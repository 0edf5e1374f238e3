// The export panel on an editor built headless: Cmd+E and the dock's export button open one panel over
// the whole editor, only with a song open, and a closed panel is removed after the event that closed it.

#include "KeysDropsRig.h"

#include <gtest/gtest.h>

namespace
{
using svtest::KeysDropsRig;

const juce::KeyPress commandE ('e', juce::ModifierKeys::commandModifier, 0);

TEST (EditorExport, CommandEOpensOnePanelOverTheEditorWithASongOpen)
{
    KeysDropsRig rig;
    auto& editor = *rig.editor;
    EXPECT_TRUE (editor.keyPressed (commandE));
    EXPECT_EQ (editor.handOff.exportPanel, nullptr) << "no song: nothing opens";

    rig.openSong();
    EXPECT_TRUE (editor.keyPressed (commandE));
    ASSERT_NE (editor.handOff.exportPanel, nullptr);
    auto* panel = editor.handOff.exportPanel.get();
    EXPECT_EQ (panel->getParentComponent(), &editor);
    EXPECT_EQ (panel->getBounds(), editor.getLocalBounds());
    EXPECT_TRUE (panel->isVisible());

    editor.keyPressed (commandE);
    editor.dock.exportButton.onClick();
    EXPECT_EQ (editor.handOff.exportPanel.get(), panel) << "an open panel stays";

    EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (editor.handOff.exportPanel.get(), panel) << "removed after its own key handler";
    for (int i = 0; i < 100 && editor.handOff.exportPanel != nullptr; ++i)
        sv::plugin::HeadlessHost::pumpMessages (10);
    EXPECT_EQ (editor.handOff.exportPanel, nullptr);

    editor.dock.exportButton.onClick();
    EXPECT_NE (editor.handOff.exportPanel, nullptr) << "the dock's button opens it too";
}
} // namespace
