// The storage panel: measured and cleared on counted workers over a small app folder, its drawing
// (the dimmed editor, the card, the size and count lines), the remove button's state at the
// threshold, and closing by the close box, a click around the card and Escape.

#include "support/TempDir.h"
#include "ui/look/LookTestSupport.h"
#include "ui/pages/PageFixture.h"

#include "ui/pages/write/StoragePanel.h"

namespace
{
using svtest::PageTest;

// Runs a storage panel over a temporary app folder with two songs, calling its handlers directly
// and reading its fields. The fixture writes the songs before a panel exists, because a panel
// starts its folder walk without being asked. The walk's figures are awaited by pumping messages,
// so a test can look at the measuring state first and then wait for the result. Close requests
// come back through a callback that counts them, while the panel itself stays alive for further
// input.
const svtest::TextRun* drawn (const svtest::Drawing& d, const juce::String& text)
{
    return d.startingWith (text);
}

// A fatal assertion returns from the function it stands in, so a failed write ends put but not
// SetUp, which goes on to the next file.
void put (const juce::File& f, int bytes)
{
    f.getParentDirectory().createDirectory();
    juce::MemoryBlock block ((size_t) bytes, true);
    ASSERT_TRUE (f.replaceWithData (block.getData(), block.getSize()));
}

// Gives up after 500 pumps, so a result that doesn't come fails the test instead of hanging it.
// The condition is asked once more after the loop, which counts a result delivered by the last
// pump.
template <typename Done> bool waitFor (Done done)
{
    for (int i = 0; i < 500 && !done(); ++i)
        sv::plugin::HeadlessHost::pumpMessages (10);
    return done();
}

// The press position equals the release position and the drag flag is false, so the panel receives
// a plain single click with no modifiers, in its own coordinates.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> at)
{
    const auto p = at.toFloat();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0, 0, 0, 0, &c, &c,
                             juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false);
}

struct StorageTest : PageTest
{
    svtest::TempDir temp;
    juce::File songs;
    juce::File old, open;

    void SetUp() override
    {
        PageTest::SetUp();
        context.appDirectory = temp.getFile();
        songs = context.appDirectory.getChildFile ("Songs");
        old = songs.getChildFile ("Old");
        open = songs.getChildFile ("Open");
        for (const auto& song : { old, open })
        {
            put (song.getChildFile ("stems/01 drums.wav"), 1000);
            put (song.getChildFile ("stems/01 drums (edit 1).wav"), 2000000);
            // The song names the plain drums file and not the edit, which is what makes the
            // 2000000-byte edit an old version that can be cleared.
            song.getChildFile ("song.json").replaceWithText ("{\"stems\": [\"stems/01 drums.wav\"]}");
        }
    }
};

TEST_F (StorageTest, MeasuresClearsTheOldVersionsAndMeasuresAgain)
{
    int closed = 0;
    StoragePanel panel (context, theme, open, [&] { ++closed; });
    panel.setSize (1120, 760);
    auto d = svtest::drawComponent (panel);
    EXPECT_NE (drawn (d, "Measuring..."), nullptr);
    EXPECT_FALSE (panel.removeButton.isEnabled());
    EXPECT_EQ (panel.removeButton.getButtonText(), "Nothing to clear");
    EXPECT_EQ (context.calls.count ("launchCounted"), 1) << "the folders are walked on a counted worker";

    ASSERT_TRUE (waitFor ([&] { return panel.measured; }));
    EXPECT_EQ (panel.songCount, 2);
    EXPECT_EQ (panel.removableBytes, 2000000) << "the open song's old version is spared";
    // The total counts the open song's edit too: 1000 + 2000000 bytes of stems per song, twice,
    // plus two song.json files of equal size.
    EXPECT_EQ (panel.totalBytes, 2 * 2001000 + 2 * old.getChildFile ("song.json").getSize());
    EXPECT_TRUE (panel.removeButton.isEnabled());
    EXPECT_EQ (panel.removeButton.getButtonText(), "Free " + juce::File::descriptionOfSizeInBytes (2000000));
    EXPECT_TRUE ((bool) panel.removeButton.getProperties()["primary"]);

    d = svtest::drawComponent (panel);
    EXPECT_NE (drawn (d, "YOUR SONGS ON THIS COMPUTER"), nullptr);
    EXPECT_NE (drawn (d, juce::File::descriptionOfSizeInBytes (panel.totalBytes)), nullptr);
    EXPECT_NE (drawn (d, "2 songs, kept so you can open"), nullptr);
    EXPECT_NE (drawn (d, "Every song keeps"), nullptr);
    EXPECT_TRUE (svtest::near (d.at (4, 4), juce::Colours::black.withAlpha ((juce::uint8) 0xa8))) << "the editor is dimmed around the card";
    const auto card = panel.card();
    // With the card at (300, 170) and 520 x 420 in size, this is (360, 580): below the buttons,
    // which end at y 560, so the card's own face is sampled.
    const auto inside = d.at (card.getX() + 60, card.getBottom() - 10);
    EXPECT_GT (inside.getAlpha(), 0xf0) << "the card itself is opaque";

    panel.clear();
    EXPECT_EQ (panel.statusText, "Clearing out old versions...");
    panel.clear(); // a second click while clearing does nothing
    // The measured flag was already true before the clear and can't by itself tell the second walk
    // from the first, so the wait also asks for the final status and for nothing left to remove.
    ASSERT_TRUE (waitFor ([&] { return panel.statusText.startsWith ("Done") && panel.measured && panel.removableBytes == 0; }));
    EXPECT_EQ (panel.statusText, "Done: freed " + juce::File::descriptionOfSizeInBytes (2000000) + ".");
    EXPECT_FALSE (old.getChildFile ("stems/01 drums (edit 1).wav").exists());
    EXPECT_TRUE (old.getChildFile ("stems/01 drums.wav").existsAsFile());
    EXPECT_TRUE (open.getChildFile ("stems/01 drums (edit 1).wav").existsAsFile());
    EXPECT_FALSE (panel.removeButton.isEnabled());
    EXPECT_EQ (closed, 0);
}

TEST_F (StorageTest, TheButtonNeedsMoreThanAMebibyteAndOneSongReadsSingular)
{
    StoragePanel panel (context, theme, {}, [] {});
    // The walk has to finish before the fields are set by hand, or its result could overwrite
    // them.
    ASSERT_TRUE (waitFor ([&] { return panel.measured; }));
    panel.setSize (1120, 760);
    struct Case
    {
        juce::int64 bytes;
        bool enabled;
        // The limit is exclusive: exactly 1048576 bytes leaves the button off and one byte more
        // turns it on. The closing zero shows that an enabled button goes back.
        const char* text;
    } cases[] = { { 1048576, false, "Nothing to clear" }, { 1048577, true, "Free 1.0 MB" }, { 0, false, "Nothing to clear" } };
    for (const auto& c : cases)
    {
        panel.removableBytes = c.bytes;
        // Called directly because setting an unchanged size wouldn't trigger it, and the button
        // takes its state and text from removableBytes here.
        panel.resized();
        EXPECT_EQ (panel.removeButton.isEnabled(), c.enabled) << c.bytes;
        EXPECT_EQ (panel.removeButton.getButtonText(), c.text) << c.bytes;
    }
    panel.songCount = 1;
    EXPECT_NE (drawn (svtest::drawComponent (panel), "1 song, kept so you can open"), nullptr);
}

TEST_F (StorageTest, ClosesByItsBoxAroundItsCardAndByPlainEscape)
{
    int closed = 0;
    StoragePanel panel (context, theme, {}, [&] { ++closed; });
    panel.setSize (1120, 760);
    const auto card = panel.card();
    // Centred: (1120 - 520) / 2 = 300 and (760 - 420) / 2 = 170. The buttons sit 34 pixels in from
    // the sides, with 12 between them.
    EXPECT_EQ (card, juce::Rectangle<int> (300, 170, 520, 420));
    EXPECT_EQ (panel.removeButton.getBounds(), juce::Rectangle<int> (334, 516, 220, 44));
    EXPECT_EQ (panel.openButton.getBounds(), juce::Rectangle<int> (566, 516, 220, 44));

    panel.mouseUp (mouseAt (panel, { card.getX() + 60, card.getY() + 140 })); // the explanation
    EXPECT_EQ (closed, 0);
    panel.mouseUp (mouseAt (panel, panel.closeArea.getCentre()));
    EXPECT_EQ (closed, 1);
    panel.mouseUp (mouseAt (panel, { 20, 20 }));
    panel.mouseUp (mouseAt (panel, card.getBottomRight())); // half-open: outside
    EXPECT_EQ (closed, 3);

    // A false return leaves the key to other handlers, so Escape with a modifier must be neither
    // consumed nor counted as a close.
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (closed, 3);
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closed, 4);
    // The outcome isn't checked; the wait gives the walk started by this panel time to end before
    // the panel is destroyed.
    waitFor ([&] { return panel.measured; });
}
} // namespace
