// The write page on its own: which of its views each page shows, and the AI layer popup it opens over
// its parent with the context's backdrop, closed only by its own posted close.

#include "ui/pages/PageFixture.h"

#include "ui/pages/write/WritePage.h"

namespace
{
using sv::ui::Page;
using svtest::PageTest;

// Checks the write page without the full editor around it, first as a switch between views, then
// as the owner of a popup that lives in the page's parent. Closing the popup takes two steps: its
// callback posts a message, and the popup goes when messages are pumped, provided it is still the
// one the page holds.
TEST_F (PageTest, TheWritePageShowsThePanelOnWriteAndTheSectionViewInItsStudioFormOnStudio)
{
    WritePage write (context, theme);
    const struct
    {
        Page page;
        bool panel, view, inStudio;
    } cases[] = { { Page::write, true, true, false },
                  { Page::studio, false, true, true },
                  { Page::sound, false, false, false },
                  { Page::vocals, false, false, false },
                  { Page::write, true, true, false } };
    for (const auto& c : cases)
    {
        write.showOn (c.page);
        const auto what = "page " + std::to_string (sv::ui::pageNumber (c.page));
        EXPECT_EQ (write.songPanel.isVisible(), c.panel) << what;
        EXPECT_EQ (write.songView.isVisible(), c.view) << what;
        EXPECT_EQ (write.songView.inStudio, c.inStudio) << what;
    }
    EXPECT_EQ (write.songView.barWindow, &write.arrView);
}

TEST_F (PageTest, TheAiLayerPopupCoversTheParentAndOnlyItsOwnPostedCloseRemovesIt)
{
    juce::Component editor;
    editor.setSize (900, 600);
    WritePage write (context, theme);
    // The page needs its parent before the popup opens, since the popup is placed in that parent
    // and takes its bounds.
    editor.addAndMakeVisible (write);
    context.backdrop = juce::Image (juce::Image::ARGB, 8, 8, true);

    write.openAiLayer (1, 2);
    ASSERT_NE (write.layerPopup, nullptr);
    auto* older = write.layerPopup.get();
    EXPECT_EQ (older->getParentComponent(), &editor) << "over the whole editor, not inside the page";
    EXPECT_EQ (older->getBounds(), editor.getLocalBounds());
    EXPECT_TRUE (older->backdrop.isValid());
    EXPECT_EQ (older->firstSection, 1);
    EXPECT_EQ (older->sectionCount, 2);

    auto olderClose = older->onClose;
    olderClose();
    EXPECT_EQ (write.layerPopup.get(), older) << "the close is posted, never run inside the popup's handler";
    // The older popup's close is still waiting in the queue when this one replaces it, so the next
    // pump delivers a stale close.
    write.openAiLayer (0, 3);
    auto* newer = write.layerPopup.get();
    host.pumpMessages (20);
    EXPECT_EQ (write.layerPopup.get(), newer) << "an older popup's close leaves a newer one";
    newer->onClose();
    host.pumpMessages (20);
    EXPECT_EQ (write.layerPopup, nullptr);
    EXPECT_EQ (editor.getNumChildComponents(), 1);
}
} // namespace
