// The look with real windows, run under Xvfb: a shown popup menu, the framework's audio device
// selector and alert windows.

#include "../support/OnScreen.h"
#include "ui/look/LookTestSupport.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace
{
using svtest::onscreen::pump;

using Lnf = SkyvendaleLookAndFeel;

// Walks the component tree depth first and appends each match to found, parents before their
// children. root itself is not tested, and found is not cleared first.
template <typename Type> void collect (juce::Component& root, std::vector<Type*>& found)
{
    for (auto* child : root.getChildren())
    {
        if (auto* match = dynamic_cast<Type*> (child))
            found.push_back (match);
        // A match is searched as well, so a Type nested inside another Type is also found.
        collect (*child, found);
    }
}

TEST (LookOnScreen, AShownPopupMenuUsesTheLook)
{
    juce::Component editor;
    // lnf is declared after editor and so is destroyed before it, which is why the test has to end
    // with uninstall.
    Lnf lnf;
    lnf.install (editor);
    lnf.applyTheme (2);

    juce::PopupMenu menu;
    menu.addSectionHeader ("Song");
    menu.addItem (1, "Open song");
    menu.addItem (2, "Save", true, true);
    menu.addSeparator();
    menu.addItem (3, "Delete", false);
    juce::PopupMenu sub;
    sub.addItem (4, "Stems");
    menu.addSubMenu ("Export", sub);
    // Looked at straight away: without a window manager the process never has the focus, so the
    // framework soon dismisses its menus.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ 200, 200, 10, 10 }));

    juce::Component* window = nullptr;
    // The loop has no break, so the last showing window wins. No pump is needed first, as
    // showMenuAsync creates its window before it returns.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); c != nullptr && c->isShowing() && c != &editor)
            window = c;
    ASSERT_NE (window, nullptr);
    // The menu's options name only a screen area and no component, so the menu can't take the look
    // from editor. This holds only if install made lnf the default look.
    EXPECT_EQ (&window->getLookAndFeel(), &lnf);

    auto d = svtest::drawComponent (*window);
    // Without a compositor the framework makes the window opaque and paints it white first.
    const auto under = window->isOpaque() ? juce::Colours::white : juce::Colours::transparentBlack;
    // Alpha 0xFB is 251 of 255, so about 1.6% of what lies under the panel shows through. That is
    // why the expected colour depends on whether the window is opaque.
    const auto panel = under.overlaidWith (lnf.menuBaseColour().withAlpha ((juce::uint8) 0xFB));
    // x = 3 lies inside the 7 px border, clear of any row's text or highlight, and half way down
    // is clear of the corners.
    EXPECT_TRUE (svtest::near (d.at (3, window->getHeight() / 2), panel, 3)) << d.at (3, window->getHeight() / 2).toString();
    // Recorded text is looked up without its spaces. The header added as "Song" is looked up in
    // capitals because the look draws it that way.
    const auto* item = d.find ("Opensong");
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (item->typeface, "Space Grotesk");
    EXPECT_EQ (item->style, "Medium");
    EXPECT_FLOAT_EQ (item->height, 13.5f);
    const auto* header = d.find ("SONG");
    ASSERT_NE (header, nullptr);
    EXPECT_EQ (header->typeface, "Space Mono");
    // The rows are as wide as the widest text plus 52, inside the 7 px border.
    EXPECT_GE (window->getWidth(), (int) sv::ui::font (13.5f, sv::ui::medium, 0).getStringWidthFloat ("Open song") + 52 + 14);

    juce::PopupMenu::dismissAllActiveMenus();
    // The dismissed window is deleted through the message loop, so it has to run while lnf is
    // still installed.
    pump (100);
    lnf.uninstall (editor);
}

TEST (LookOnScreen, ComboBoxesInTheDeviceSelectorUseSpaceGroteskLight)
{
    Lnf lnf;
    juce::AudioDeviceManager devices;
    juce::AudioDeviceSelectorComponent selector (devices, 0, 2, 0, 2, true, true, true, false);
    selector.setLookAndFeel (&lnf);
    selector.setSize (500, 400);
    pump (50);

    std::vector<juce::ComboBox*> boxes;
    collect (selector, boxes);
    // Without a box the loop below would pass having checked nothing.
    ASSERT_FALSE (boxes.empty());
    for (auto* box : boxes)
    {
        const auto f = lnf.getComboBoxFont (*box);
        EXPECT_EQ (f.getTypefacePtr()->getName(), "Space Grotesk");
        EXPECT_EQ (f.getTypefacePtr()->getStyle(), "Light");
        EXPECT_FLOAT_EQ (f.getHeight(), 14.0f);
    }

    juce::Component page;
    juce::ComboBox elsewhere;
    page.addAndMakeVisible (elsewhere);
    elsewhere.setSize (200, 30);
    // The qualified call skips the override and gets the framework's own font, which a box outside
    // a device selector must keep.
    EXPECT_EQ (lnf.getComboBoxFont (elsewhere), lnf.juce::LookAndFeel_V4::getComboBoxFont (elsewhere));
    selector.setLookAndFeel (nullptr);
}

// Uses the same font the alert test measures with, so a line starts (width - text width) / 2 into
// the layout.
juce::TextLayout centredLayout (const juce::String& text, float width)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (text, sv::ui::font (14.0f, sv::ui::light, 0.0f), juce::Colours::white);
    juce::TextLayout layout;
    layout.createLayout (s, width);
    return layout;
}

TEST (LookOnScreen, AlertBoxPanelBarAndTextWidth)
{
    Lnf lnf;
    juce::AlertWindow alert ("Delete the song?", "The stems and the song file go to the bin.", juce::MessageBoxIconType::NoIcon);
    alert.setLookAndFeel (&lnf);

    // The text spans the alert less 24 px a side: a layout 300 wide drawn centred in that span.
    // Narrower than 48 px the span is 0 wide.
    const struct
    {
        int width;
        float span;
    } cases[] = { { 348, 300.0f }, { 100, 52.0f }, { 48, 0.0f }, { 40, 0.0f } };
    for (const auto& c : cases)
    {
        alert.setSize (c.width, 120);
        auto layout = centredLayout ("Gone", 300.0f);
        auto d = svtest::draw (std::max (c.width, 1), 120,
                               [&] (juce::Graphics& g) {
                                   // The text area's x of 5 and width of 10 match neither the 24
                                   // px margin nor the span, so the x check below fails if the
                                   // look places the text by them. Only its top, 30, is checked.
                                   lnf.drawAlertBox (g, alert, { 5, 30, 10, 40 }, layout);
                               });
        const auto* run = d.find ("Gone");
        ASSERT_NE (run, nullptr) << c.width;
        const auto textWidth = sv::ui::font (14.0f, sv::ui::light, 0.0f).getStringWidthFloat ("Gone");
        // The 300s cancel out, leaving the text centred on 24 + span / 2. At width 100 that is 24
        // + 26 = 50, the middle of the alert; at width 40 the span stops at 0 and the centre is
        // 24, not 20.
        EXPECT_NEAR (run->x, 24.0f + (c.span - 300.0f) / 2.0f + (300.0f - textWidth) / 2.0f, 1.0f) << c.width;
        EXPECT_GT (run->baseline, 30.0f) << c.width;
        // x = 40 is outside a 40 px image and within the 14 px corner of a 48 px one, so the bar
        // is sampled only on the wider alerts.
        if (c.width >= 100)
        {
            EXPECT_TRUE (svtest::near (d.at (40, 2), lnf.theme->accent, 3)) << c.width; // the accent bar
            EXPECT_EQ (d.at (0, 0).getAlpha(), 0) << c.width;                           // corner 14
        }
    }
    alert.setLookAndFeel (nullptr);
}

// Draws the same alert once in each of four themes, with a fresh look each time, and saves a
// picture named after the theme.
TEST (LookOnScreen, AlertPicturesForEachTheme)
{
    const auto folder = svtest::galleryFolder();
    folder.createDirectory();
    for (int i = 0; i < 4; ++i)
    {
        Lnf lnf;
        lnf.applyTheme (i);
        juce::AlertWindow alert ("Delete the song?", "The stems and the song file go to the bin. This can't be undone.",
                                 juce::MessageBoxIconType::NoIcon);
        alert.setLookAndFeel (&lnf);
        alert.addButton ("Delete", 1);
        alert.addButton ("Keep", 0);
        auto d = svtest::drawComponent (alert, juce::Colour (0xFF000000));
        EXPECT_NE (d.find ("Deletethesong?"), nullptr);
        const auto file = folder.getChildFile (juce::String ("alert-") + lnf.theme->name + ".png");
        // FileOutputStream appends to a file that exists, so an earlier run's picture has to go
        // first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (d.image, out));
        alert.setLookAndFeel (nullptr);
    }
}
} // namespace
