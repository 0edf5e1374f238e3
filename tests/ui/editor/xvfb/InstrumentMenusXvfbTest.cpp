// The sound page's two menus on a real display (run under Xvfb): the one-shot menu of a small
// library and the chop menu open beside their buttons on the editor's window; their snapshots are
// written to "ui-check/instrument-menus" in the build tree to be looked at.

#include "../../support/OnScreen.h"
#include "plugin/HeadlessHost.h"
#include "services/UpdateCheck.h"
#include "song/library/Library.h"
#include "ui/SkyvendaleWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace
{
using svtest::onscreen::pump;

/** The process's app folder and home in a folder of their own; nothing reaches the network. */
struct Sandbox
{
    Sandbox()
    {
        folder.getChildFile ("app").createDirectory();
        folder.getChildFile ("home").createDirectory();
        setenv ("HOME", folder.getChildFile ("home").getFullPathName().toRawUTF8(), 1);
        setenv ("SV_APP_FOLDER", folder.getChildFile ("app").getFullPathName().toRawUTF8(), 1);
        setenv ("SV_WEATHER_SEARCH_BASE", "http://127.0.0.1:9", 1);
        setenv ("SV_WEATHER_BASE", "http://127.0.0.1:9", 1);
        sv::update::Feed closed;
        closed.address = "http://127.0.0.1:9/releases/latest";
        sv::update::setFeed (closed);
        folder.getChildFile ("app/settings.json").replaceWithText ("{\"tourDone\": true}");
    }
    ~Sandbox() { folder.deleteRecursively(); }

    juce::File folder = juce::File::createTempFile ("sv-menus");
};

/** The desktop's window other than main, once there is one (at most 5 s). */
juce::Component* waitForMenu (const juce::Component* main)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int waited = 0; waited < 5000; waited += 20)
    {
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != main && c->isShowing() && c->getHeight() > 20)
                return c;
        pump (20);
    }
    return nullptr;
}

/** Writes c's snapshot as NAME.png and answers whether it shows more than one colour. */
bool snap (juce::Component& c, const juce::String& name)
{
    const auto image = c.createComponentSnapshot (c.getLocalBounds());
    const auto out = juce::File (SV_UI_CHECK_DIR).getChildFile ("instrument-menus").getChildFile (name + ".png");
    out.getParentDirectory().createDirectory();
    out.deleteFile();
    juce::FileOutputStream stream (out);
    juce::PNGImageFormat().writeImageToStream (image, stream);
    const auto first = image.getPixelAt (1, 1);
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            if (image.getPixelAt (x, y) != first)
                return true;
    return false;
}

TEST (InstrumentMenusOnScreen, TheOneShotAndChopMenusOpenBesideTheirButtons)
{
    Sandbox sandbox;
    sv::plugin::HeadlessHost host (juce::AudioProcessor::wrapperType_Standalone);
    auto& p = host.processor();
    sv::song::Library library;
    for (const char* name : { "Glass Bell C", "Felt Keys", "Soft Pluck A" })
    {
        sv::song::LibraryEntry e;
        e.path = "/home/me/Samples/Keys/" + juce::String (name) + ".wav";
        e.pack = "Keys";
        e.kind = sv::song::SampleKind::melodicShot;
        library.entries.push_back (e);
    }
    p.songWork.setLibrary (p.song, library);

    std::unique_ptr<juce::AudioProcessorEditor> window (p.createEditor());
    auto& editor = dynamic_cast<SkyvendaleWindow&> (*window).editor;
    window->setTopLeftPosition (40, 40);
    window->addToDesktop (0);
    window->setVisible (true);
    editor.setPage (sv::ui::Page::sound);
    pump (200);

    const struct
    {
        const char* name;
        std::function<void()> open;
        juce::Component& button;
    } menus[] = {
        { "one-shot-menu", [&] { editor.soundPage.showOneShotMenu(); }, editor.soundPage.oneShotButton },
        { "chop-menu", [&] { editor.soundPage.chopMyVocal(); }, editor.soundPage.chopVocalButton },
    };
    for (const auto& m : menus)
    {
        m.open();
        auto* menu = waitForMenu (window.get());
        ASSERT_NE (menu, nullptr) << m.name;
        pump (100);
        EXPECT_GT (menu->getWidth(), 100) << m.name;
        EXPECT_TRUE (snap (*menu, m.name)) << m.name;
        // Anchored to its button: it opens right above or below it.
        const auto button = m.button.getScreenBounds();
        EXPECT_LT (std::abs (menu->getScreenBounds().getCentreX() - button.getCentreX()), 400) << m.name;
        juce::PopupMenu::dismissAllActiveMenus();
        pump (200);
    }
    window.reset();
    host.destroy();
}
} // namespace
