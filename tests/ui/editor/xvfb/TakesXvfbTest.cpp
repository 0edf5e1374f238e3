// The studio header's takes and master and the AI layer popup on a real display (run under Xvfb): an
// editor on the desktop with three takes opens the "mix takes" menu from the worker's posted call,
// the master box's list, and the popup over its blurred backdrop. The snaps are kept as PNG files in
// the build tree (ui-check/editor-takes) to be looked at.

#include "plugin/PluginSong.h"
#include "ui/SkyvendaleEditor.h"
#include "ui/support/OnScreen.h"

#include "song/files/AppFolder.h"

namespace
{
using svtest::onscreen::pump;

juce::File snapFolder()
{
    return juce::File (SV_UI_CHECK_DIR).getChildFile ("editor-takes");
}

void save (const juce::Image& image, const char* name)
{
    snapFolder().createDirectory();
    const auto file = snapFolder().getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

// The newest menu window on the desktop, waited for up to 5 s. Snap it at once: without a window
// manager nothing has the focus, and an open menu soon closes itself.
juce::Component* waitForMenu()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int waited = 0; waited < 5000; waited += 2)
    {
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu")
                return c;
        pump (2);
    }
    return nullptr;
}

juce::Image snapOnScreen (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds());
}

TEST (TakesOnScreen, TheMixTakesMenuTheMasterBoxAndThePopupOverItsBackdrop)
{
    svtest::skipTheTour();

    sv::plugin::HeadlessHost host;
    auto& p = host.processor();
    const auto root = svtest::pluginTestFolder().getChildFile ("takes-on-screen");
    std::vector<svtest::PluginSong> songs;
    const std::vector<sv::song::Section> sections{ { "intro", 0, 2, 0.3f }, { "verse", 2, 4, 0.6f }, { "chorus", 6, 4, 0.9f } };
    for (int t = 0; t < 3; ++t)
        songs.push_back (svtest::makePluginSong (root.getChildFile ("Rain (take " + juce::String (t + 1) + ")"),
                                                 { { "drums", 4 }, { "keys", 1 }, { "bass", 3 } }, sections));
    for (int t : { 0, 2, 1 })
        svtest::openIn (p, songs[(size_t) t]);
    songs[0].folder.getChildFile ("song.json").replaceWithText (R"({"song": {"parts": [{"name": "drums", "source": "splice: Dusty_Kit_90"},
                                                 {"name": "Rhodes", "source": "library: Rhodes_Chords_Fmin_90"}]}})");
    p.song.withLock (
        [&] (sv::song::EditArgs&, sv::song::Status& status)
        {
            status.takes.clear();
            for (const auto& s : songs)
                status.takes.add (s.folder);
            status.takeIndex = 1;
        });

    SkyvendaleEditor editor (p);
    editor.setBounds (100, 100, 1120, 760);
    editor.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor.setVisible (true);
    // The take buttons and "mix takes" show on the write page, the master box on the studio's header.
    editor.setPage (sv::ui::Page::write);
    pump (300);
    ASSERT_TRUE (editor.studioHeader.mixTakesButton.isShowing());

    editor.studioHeader.mixTakesButton.triggerClick();
    auto* menu = waitForMenu();
    ASSERT_NE (menu, nullptr) << "the posted call opened the menu";
    EXPECT_GT (menu->getHeight(), 40);
    save (snapOnScreen (*menu), "mix-takes-menu.png");
    EXPECT_EQ (editor.studioHeader.mixTakesModel.submenus.size(), 2u);
    juce::PopupMenu::dismissAllActiveMenus();
    pump (300);

    editor.setPage (sv::ui::Page::studio);
    pump (300);
    ASSERT_TRUE (editor.studioHeader.masterBox.isShowing());
    save (snapOnScreen (editor.studioHeader.masterBox), "master-box.png");
    editor.studioHeader.masterBox.showPopup();
    auto* list = waitForMenu();
    ASSERT_NE (list, nullptr);
    save (snapOnScreen (*list), "master-box-list.png");
    juce::PopupMenu::dismissAllActiveMenus();
    pump (300);

    const auto before = snapOnScreen (editor);
    editor.write.aiLayerForTrack (1);
    pump (300);
    ASSERT_NE (editor.write.layerPopup, nullptr);
    EXPECT_TRUE (editor.write.layerPopup->isShowing());
    EXPECT_TRUE (editor.write.layerPopup->backdrop.isValid());
    const auto over = snapOnScreen (editor);
    save (over, "ai-layer-popup.png");
    // The frosted backdrop changed what the corner shows.
    EXPECT_NE (before.getPixelAt (5, 5), over.getPixelAt (5, 5));

    editor.write.layerPopup->onClose();
    pump (200);
    EXPECT_EQ (editor.write.layerPopup, nullptr);
    editor.removeFromDesktop();
    while (p.jobs.load() > 0)
        pump (20);
}
} // namespace
