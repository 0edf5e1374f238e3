// The editor's own painting, drawn into an image on an editor over the processor's harness, in every
// theme and on every page: the gradient's ends, the header rule, the current tab's underline only,
// the cards' outlines and fills, the chips' dots and the undo chip it records for the mouse.

#include "plugin/PluginSong.h"

#include "plugin/ProcessorPeers.h"
#include "song/files/AppFolder.h"
#include "ui/EditorLayoutRules.h"
#include "ui/SkyvendaleEditor.h"

namespace
{
namespace ly = sv::ui::layout;

// Members are built in declaration order: the processor reference needs the host, and the editor
// needs the processor. They are destroyed in reverse, so the editor goes before the processor it
// was built on.
struct Shell
{
    Shell() { svtest::skipTheTour(); }

    // Calls the editor's own paint() directly, so child components are not drawn and each pixel
    // comes from that method alone. The image starts transparent, and every call returns a fresh
    // one.
    juce::Image paint()
    {
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g (image);
        editor.paint (g);
        return image;
    }

    // Sets the index on the processor, then applies it. theme() follows the pointer held by the
    // look-and-feel, so read it again after this call.
    void useTheme (int index)
    {
        p.theme = index;
        editor.applyTheme();
    }

    const sv::ui::Theme& theme() const { return *editor.lookAndFeel.theme; }

    sv::plugin::HeadlessHost host;
    SkyvendaleProcessor& p = host.processor();
    SkyvendaleEditor editor{ p };
};

// The largest difference over red, green and blue; alpha is ignored. (10, 20, 30) against (12, 15,
// 30) gives 5.
int distance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()) });
}

// A macro, so that a failure is reported at the line of the calling test. It evaluates its
// arguments more than once, so pass only expressions without side effects.
#define EXPECT_COLOUR(image, x, y, want, tolerance)                                                                                        \
    EXPECT_LE (distance ((image).getPixelAt ((x), (y)), (want)), (tolerance))                                                              \
        << "at (" << (x) << ", " << (y) << "): " << (image).getPixelAt ((x), (y)).toDisplayString (false) << " not "                       \
        << (want).toDisplayString (false)

// The colour expected where top is drawn at this opacity on an opaque base: a channel of 100 under
// 200 at 0.8 gives 180.
juce::Colour over (juce::Colour base, juce::Colour top, float alpha)
{
    return base.interpolatedWith (top, alpha);
}

TEST (EditorPaint, BackgroundRuleAndTheCurrentTabsUnderlineInEveryThemeOnEveryPage)
{
    Shell shell;
    for (int theme = 0; theme < sv::ui::themeCount; ++theme)
    {
        shell.useTheme (theme);
        const auto& t = shell.theme();
        for (const auto page :
             { sv::ui::Page::write, sv::ui::Page::studio, sv::ui::Page::vocals, sv::ui::Page::grains, sv::ui::Page::sound })
        {
            SCOPED_TRACE (juce::String ("theme ") + t.name + " page " + juce::String (sv::ui::pageNumber (page)));
            shell.editor.setPage (page);
            const auto image = shell.paint();
            EXPECT_COLOUR (image, 5, 0, t.backgroundTop, 2);
            EXPECT_COLOUR (image, 5, 759, t.backgroundBottom, 2);
            // The gradient is sampled at pixel centres over a height of 760: row 68 lies at 68.5 /
            // 760, about 0.09 of the way down.
            const auto background68 = t.backgroundTop.interpolatedWith (t.backgroundBottom, 68.5f / 760.0f);
            // The rule is the line colour at 0.8 over the gradient; four rows further down the
            // plain gradient must be back.
            EXPECT_COLOUR (image, 5, 68, over (background68, t.line, 0.8f), 3);
            EXPECT_COLOUR (image, 5, 72, t.backgroundTop.interpolatedWith (t.backgroundBottom, 72.5f / 760.0f), 2);

            for (int tab = 0; tab < ly::tabCount; ++tab)
            {
                const int x = ly::tabBounds (tab).getCentreX();
                if (ly::tabPage (tab) == page)
                {
                    EXPECT_COLOUR (image, x, 66, t.text, 2);
                    EXPECT_COLOUR (image, x, 67, t.text, 2);
                    // The underline fills rows 66 and 67. Row 65 has to be far from the text
                    // colour, which fixes the top edge of the underline.
                    EXPECT_GT (distance (image.getPixelAt (x, 65), t.text), 40);
                }
                else
                {
                    EXPECT_GT (distance (image.getPixelAt (x, 67), t.text), 40) << "tab " << tab;
                }
            }
        }
    }
}

TEST (EditorPaint, CardsOnEachPageAreFilledAndOutlined)
{
    Shell shell;
    const auto& t = shell.theme();

    shell.editor.setPage (sv::ui::Page::write);
    auto image = shell.paint();
    const auto studio = shell.editor.studioArea;
    EXPECT_COLOUR (image, studio.getX(), studio.getCentreY(), t.line, 2);
    EXPECT_COLOUR (image, studio.getCentreX(), studio.getCentreY(), t.panel, 2);

    // The studio page without a song: the empty card over the page.
    shell.editor.setPage (sv::ui::Page::studio);
    // Makes sure the studio component is hidden, so that the empty card is the case painted next.
    ASSERT_FALSE (shell.editor.studio.isVisible());
    image = shell.paint();
    EXPECT_COLOUR (image, 28, 600, t.line, 2);
    EXPECT_COLOUR (image, 900, 650, t.panel, 2);

    shell.editor.setPage (sv::ui::Page::sound);
    image = shell.paint();
    for (const auto& card : { shell.editor.soundPage.instrumentCard, shell.editor.soundPage.mixCard, shell.editor.soundPage.textureCard,
                              shell.editor.soundPage.spaceCard })
    {
        EXPECT_COLOUR (image, card.getX(), card.getCentreY(), t.line, 2);
        // getRight() is one past the last column: a card at x 28 and 100 wide has right 128, and
        // its outline is at 127.
        EXPECT_COLOUR (image, card.getRight() - 1, card.getCentreY(), t.line, 2);
        EXPECT_COLOUR (image, card.getRight() - 20, card.getBottom() - 20, t.panel, 2);
    }
    // The pages with pages of their own paint no cards of the editor's.
    shell.editor.setPage (sv::ui::Page::grains);
    image = shell.paint();
    // The same point that lay on the empty card's outline on the studio page.
    EXPECT_GT (distance (image.getPixelAt (28, 600), t.line), 3);
}

TEST (EditorPaint, TheStudioWithASongDrawsTheDockCardAndTheGrip)
{
    Shell shell;
    const auto folder = svtest::pluginTestFolder().getChildFile ("paint-song");
    svtest::openIn (shell.p, svtest::makePluginSong (folder, { { "drums", 4 }, { "keys", 1 } }));
    auto& e = shell.editor;
    // Nothing polls in this test, so the editor's status copy is taken by hand once the song is
    // open.
    e.polled = shell.p.song.getStatus();
    e.setPage (sv::ui::Page::studio);
    const auto& t = shell.theme();
    auto image = shell.paint();
    const auto dock = e.dock.dockArea;
    EXPECT_COLOUR (image, dock.getX(), dock.getCentreY(), t.line, 2);
    const auto background = [&] (int y) { return t.backgroundTop.interpolatedWith (t.backgroundBottom, ((float) y + 0.5f) / 760.0f); };
    const int gripX = e.studioArea.getX() + e.studioArea.getWidth() / 2, gripY = e.studioArea.getBottom() + 4;
    EXPECT_COLOUR (image, gripX, gripY, over (background (gripY), t.textDim, 0.45f), 4);
    // Dragging doubles the grip's opacity from 0.45 to 0.9. It needs a second paint, as the first
    // image keeps the old state.
    e.splitter.dragging = true;
    image = shell.paint();
    EXPECT_COLOUR (image, gripX, gripY, over (background (gripY), t.textDim, 0.9f), 4);
    e.splitter.dragging = false;
}

TEST (EditorPaint, TheTempoChipsDotIsTheAccentOnlyWithAHostTempo)
{
    Shell shell;
    const auto& t = shell.theme();
    // The chip ends 32 from the right edge and its dot sits 14 in from its left. In an editor 1200
    // wide, a chip of 100 has its dot at 1200 - 32 - 100 + 14 = 1082. The width depends on the
    // text, so each text needs its own point.
    const auto dotCentre = [&] (const juce::String& text)
    {
        const int width = ly::statusChipWidth (text, 360);
        return juce::Point<int> (shell.editor.getWidth() - 32 - width + 14, 35);
    };

    svtest::transportOf (shell.p).hostBpm = 120.0;
    auto image = shell.paint();
    auto at = dotCentre ("120 BPM");
    EXPECT_COLOUR (image, at.x, at.y, t.accent, 3);

    // A host tempo of 0 counts as none: the text changes, and the dot turns to dim text over the
    // chip's panel fill.
    svtest::transportOf (shell.p).hostBpm = 0.0;
    image = shell.paint();
    at = dotCentre ("NO DAW TEMPO");
    EXPECT_COLOUR (image, at.x, at.y, over (t.panel, t.textDim, 0.6f), 3);
}

TEST (EditorPaint, TheUndoChipIsDrawnAndRecordedOnlyWithALabelAndASong)
{
    Shell shell;
    auto& e = shell.editor;
    e.polled.undoLabel = "delete Drums";
    e.polled.songOpen = false;
    shell.paint();
    // Without a song the chip's area is emptied, though its label is still recorded.
    EXPECT_TRUE (e.undoChip.area.isEmpty());
    EXPECT_EQ (e.undoChip.label, "delete Drums");

    e.polled.songOpen = true;
    shell.paint();
    ASSERT_FALSE (e.undoChip.area.isEmpty());
    EXPECT_EQ (e.undoChip.area.getHeight(), 30.0f);
    EXPECT_LT (e.undoChip.area.getWidth(), 260.0f);
    EXPECT_LE (e.undoChip.area.getRight(), (float) e.getWidth() - 32.0f);

    e.polled.undoLabel = "change the sound of the long named track number twelve and more";
    shell.paint();
    // Cut to what the tempo and library chips leave of the row (and never past 260).
    EXPECT_EQ (e.undoChip.area.getX(), (float) e.getWidth() - 392.0f);
    EXPECT_LE (e.undoChip.area.getWidth(), 260.0f);

    // An empty label has to clear what the last paint recorded, both area and label, although the
    // song is still open.
    e.polled.undoLabel = {};
    shell.paint();
    EXPECT_TRUE (e.undoChip.area.isEmpty());
    EXPECT_TRUE (e.undoChip.label.isEmpty());
}

TEST (EditorPaint, TheWordmarkIsBuiltOnceCentredOnY34)
{
    Shell shell;
    shell.paint();
    const auto bounds = shell.editor.wordmark.getBounds();
    ASSERT_FALSE (bounds.isEmpty());
    EXPECT_NEAR (bounds.getCentreY(), 34.0f, 0.5f);
    EXPECT_LT (bounds.getX(), 32.0f); // it leans right from x 32
    EXPECT_GT (bounds.getX(), 20.0f);
    shell.useTheme (2);
    shell.paint();
    // Compared exactly: a change of theme may recolour the wordmark but must not move or resize
    // it.
    EXPECT_EQ (shell.editor.wordmark.getBounds(), bounds);
}
} // namespace
