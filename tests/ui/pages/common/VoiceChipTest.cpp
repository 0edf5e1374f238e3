// The voice chip: the voice a chooser shows and how a chooser is refilled, the chip's drawing from
// the chooser's text, its poll, and the cards it opens over the editor and closes after their handler.

#include "ui/look/LookTestSupport.h"
#include "ui/pages/PageFixture.h"

#include "ui/pages/common/VoiceChip.h"

#include <gtest/gtest.h>

namespace
{
using svtest::PageTest;

// Builds a one-click mouse event on c, with both points in c's own coordinates. The last argument
// marks it as dragged whenever the release point differs from the press point.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at, juce::Point<float> down)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0, 0, 0, 0, &c, &c,
                             juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), 1, at != down);
}

// Joins text and id in item order, as in "anna=1,bo=2", so a single comparison catches a wrong
// name, a wrong id or a wrong order.
juce::StringArray itemsOf (const juce::ComboBox& box)
{
    juce::StringArray items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (box.getItemText (i) + "=" + juce::String (box.getItemId (i)));
    return items;
}

TEST (DefaultVoice, FirstChoiceThenSecondThenTheListsFirst)
{
    const juce::StringArray voices{ "anna", "bo" };
    EXPECT_EQ (sv::voice::defaultVoice (voices, "bo", "anna"), "bo");
    EXPECT_EQ (sv::voice::defaultVoice (voices, "cy", "anna"), "anna");
    EXPECT_EQ (sv::voice::defaultVoice (voices, "cy", "dee"), "anna");
    // A match that ignored case would find BO and return "bo"; getting "anna" shows the fall to
    // the list's first name.
    EXPECT_EQ (sv::voice::defaultVoice (voices, "BO", "ANNA"), "anna") << "names compare exactly";
    EXPECT_EQ (sv::voice::defaultVoice ({}, "cy", "dee"), "");
}

TEST (VoiceBox, PromptFilesAreNeverOffered)
{
    // The ending counts in any case, but it has to be an ending with its dot: "prompt" has no dot
    // and "z.prompt.wav" ends in something else, so both stay.
    EXPECT_EQ (sv::voice::offeredVoices ({ "a.prompt", "Me", "x.PROMPT", "y.Prompt", "prompt", "z.prompt.wav" }),
               juce::StringArray ({ "Me", "prompt", "z.prompt.wav" }));
}

TEST (VoiceBox, TheSameListLeavesTheChooserAloneAndAnotherRebuildsIt)
{
    juce::ComboBox box;
    int changes = 0;
    box.onChange = [&] { ++changes; };

    EXPECT_TRUE (sv::voice::refillVoiceBox (box, { "anna", "bo" }, "bo"));
    EXPECT_EQ (itemsOf (box).joinIntoString (","), "anna=1,bo=2");
    EXPECT_EQ (box.getText(), "bo") << "nothing chosen yet: the saved voice";

    // Moves the choice away from the saved voice "bo", so the checks below can tell a kept choice
    // from a fall back to the saved one.
    box.setText ("anna", juce::dontSendNotification);
    EXPECT_FALSE (sv::voice::refillVoiceBox (box, { "anna", "bo" }, "bo")) << "the same names in the same order";
    EXPECT_EQ (box.getText(), "anna");

    EXPECT_TRUE (sv::voice::refillVoiceBox (box, { "bo", "anna" }, "bo")) << "a reordered list rebuilds";
    EXPECT_EQ (itemsOf (box).joinIntoString (","), "bo=1,anna=2");
    EXPECT_EQ (box.getText(), "anna") << "and keeps the choice";

    // "bo" wins here although it stands second, because the saved voice comes before the list's
    // first name. In the next list "bo" is missing too, which leaves "cy".
    EXPECT_TRUE (sv::voice::refillVoiceBox (box, { "cy", "bo" }, "bo"));
    EXPECT_EQ (box.getText(), "bo") << "the choice gone: the saved voice";
    EXPECT_TRUE (sv::voice::refillVoiceBox (box, { "cy", "dee" }, "bo"));
    EXPECT_EQ (box.getText(), "cy") << "neither: the first";
    EXPECT_TRUE (sv::voice::refillVoiceBox (box, {}, "bo"));
    EXPECT_EQ (box.getText(), "");
    EXPECT_EQ (changes, 0) << "refilling never notifies";
}

// Nests the chip in a page inside a window, so the click tests can tell which ancestor receives
// the cards. The chip is declared last and therefore destroyed first, while the chooser it was
// built on and both parents still exist.
class VoiceChipTest : public PageTest
{
protected:
    juce::ComboBox box;
    juce::Component window; // the chip's topmost parent
    juce::Component page;
    std::unique_ptr<sv::ai::VoiceChip> chip;

    void SetUp() override
    {
        PageTest::SetUp();
        chip = std::make_unique<sv::ai::VoiceChip> (context, theme, box);
        window.setBounds (0, 0, 900, 640);
        page.setBounds (20, 40, 600, 500);
        window.addAndMakeVisible (page);
        page.addAndMakeVisible (*chip);
        chip->setBounds (10, 10, 286, 58);
    }

    // Paints straight through paintAs with the hover state given, so no mouse has to be over the
    // chip. The canvas has the chip's size, 286 by 58, which makes the pixel positions in the
    // tests chip coordinates.
    svtest::Drawing drawChip (bool hovered)
    {
        return svtest::draw (chip->getWidth(), chip->getHeight(), [&] (juce::Graphics& g) { chip->paintAs (g, hovered); });
    }
};

TEST_F (VoiceChipTest, WithoutAVoiceItAsksForOneOverAPlaceholder)
{
    const auto plain = drawChip (false);
    // The drawn texts are looked up with their spaces left out. This has to be an ASSERT because
    // the height check below dereferences the result.
    ASSERT_NE (plain.find ("Pickavoice"), nullptr);
    EXPECT_NE (plain.find ("addarecordingofyoutostart"), nullptr);
    EXPECT_NEAR (plain.find ("Pickavoice")->height, 14.0f, 0.01f);
    // The body (white at 13 of 255), and the placeholder art over it (white at 20 more).
    EXPECT_NEAR (plain.at (275, 8).getAlpha(), 13, 1);
    // One translucent layer over another: 20 * (255 - 13) / 255 is 18 in whole numbers, so about
    // 31 is expected, with 2 of slack for rounding.
    EXPECT_NEAR (plain.at (29, 29).getAlpha(), 13 + 20 * (255 - 13) / 255, 2);
    EXPECT_EQ (plain.at (0, 0).getAlpha(), 0) << "the body's rounded corner";

    const auto hovered = drawChip (true);
    EXPECT_NEAR (hovered.at (275, 8).getAlpha(), 23, 1);
    EXPECT_GT (hovered.at (1, 29).getAlpha(), plain.at (1, 29).getAlpha()) << "a brighter outline";
}

TEST_F (VoiceChipTest, AVoiceIsShownByItsArtAndDisplayTexts)
{
    box.addItem ("Me - Deep", 1);
    box.setText ("Me - Deep", juce::dontSendNotification);
    const auto d = drawChip (false);
    // The literal is split after \xb7 because the D of "Deep" is a hex digit and would otherwise
    // be read as part of the escape.
    const auto* title = d.find (juce::String::fromUTF8 ("Me\xc2\xb7"
                                                        "Deep"));
    ASSERT_NE (title, nullptr);
    EXPECT_GE (title->x, 62.0f) << "the text column starts 10 px right of the art";
    EXPECT_NE (d.find ("low,full,baritone"), nullptr);
    EXPECT_EQ (d.at (29, 29).getAlpha(), 255) << "the art, not the placeholder";
    // The chevron, in the dim text colour, at (r's right - 16, the middle).
    const auto stroke = d.at (269, 31);
    EXPECT_GT (stroke.getAlpha(), 120);
    // The stroke's edge may cover the pixel partly, so alpha is set to full first and the colour
    // alone is compared, within 40.
    EXPECT_TRUE (svtest::near (stroke.withAlpha ((juce::uint8) 255), theme->textDim, 40)) << stroke.toDisplayString (true);
}

TEST_F (VoiceChipTest, ThePollRepaintsOnlyForANewChooserText)
{
    // The poll is called by hand, so the test does not wait for a timer. An empty chooser matches
    // the chip's empty start.
    chip->timerCallback();
    EXPECT_EQ (chip->shownVoice, "");
    box.setText ("bo", juce::dontSendNotification);
    chip->timerCallback();
    EXPECT_EQ (chip->shownVoice, "bo");
    box.setText ("Bo", juce::dontSendNotification);
    chip->timerCallback();
    EXPECT_EQ (chip->shownVoice, "Bo") << "compared exactly";
}

TEST_F (VoiceChipTest, AClickOpensTheCardsOverTheWholeTopParentInFront)
{
    // Added after the page and so in front of it. The cards must go in front of this one as well,
    // which makes them the window's last child.
    juce::Component later;
    window.addAndMakeVisible (later);
    chip->mouseUp (mouseAt (*chip, { 40.0f, 20.0f }, { 40.0f, 20.0f }));
    ASSERT_NE (chip->picker, nullptr);
    EXPECT_EQ (chip->picker->getParentComponent(), &window);
    EXPECT_EQ (chip->picker->getBounds(), window.getLocalBounds());
    EXPECT_TRUE (chip->picker->isVisible());
    EXPECT_EQ (window.getChildComponent (window.getNumChildComponents() - 1), chip->picker.get()) << "in front";

    // The editor, when the chip is inside it, takes them instead.
    context.overlay = &page;
    // Clicked again with the first cards still open: the new ones replace them in picker and land
    // on the page, which holds the chip.
    chip->mouseUp (mouseAt (*chip, { 40.0f, 20.0f }, { 40.0f, 20.0f }));
    EXPECT_EQ (chip->picker->getParentComponent(), &page);
    EXPECT_EQ (window.getIndexOfChildComponent (chip->picker.get()), -1) << "the earlier cards went";
    juce::Component elsewhere;
    context.overlay = &elsewhere;
    chip->mouseUp (mouseAt (*chip, { 40.0f, 20.0f }, { 40.0f, 20.0f }));
    EXPECT_EQ (chip->picker->getParentComponent(), &window) << "an editor the chip is not in is no host";
}

TEST_F (VoiceChipTest, AReleaseAfterDraggingOffTheChipOpensNothing)
{
    // Both presses are inside the chip, so the release point decides: x = 300 is past the width of
    // 286, and y = -1 is above the top.
    chip->mouseUp (mouseAt (*chip, { 300.0f, 20.0f }, { 40.0f, 20.0f }));
    chip->mouseUp (mouseAt (*chip, { 40.0f, -1.0f }, { 40.0f, 20.0f }));
    EXPECT_EQ (chip->picker, nullptr);
}

TEST_F (VoiceChipTest, TheCardsCloseOnlyAfterTheirOwnHandlerReturned)
{
    box.addItem ("bo", 1);
    chip->mouseUp (mouseAt (*chip, { 40.0f, 20.0f }, { 40.0f, 20.0f }));
    ASSERT_NE (chip->picker, nullptr);
    // This handler belongs to a button on the cards, so deleting them inside it would destroy the
    // function that is still running. The close therefore waits for a message, which pumpMessages
    // delivers below.
    chip->picker->closeButton.onClick(); // as its click would
    EXPECT_NE (chip->picker, nullptr) << "still there inside the handler";
    host.pumpMessages (5);
    EXPECT_EQ (chip->picker, nullptr);
    EXPECT_EQ (window.getNumChildComponents(), 1);

    // A choice on the cards reaches the chip at its next poll, without the owner doing anything.
    chip->mouseUp (mouseAt (*chip, { 40.0f, 20.0f }, { 40.0f, 20.0f }));
    chip->picker->choose ("bo");
    chip->timerCallback();
    EXPECT_EQ (chip->shownVoice, "bo");

    // A close asked for after the chip went does nothing.
    chip->picker->onClose();
    // The close was requested while the chip lived and is still queued. Resetting before pumping
    // makes the message arrive after the chip is gone, and it must not touch it.
    chip.reset();
    host.pumpMessages (5);
}
} // namespace
