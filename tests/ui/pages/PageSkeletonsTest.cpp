// The pages built on the processor's harness: a theme change reaches them, and the calls the editor
// makes on them are recorded with their arguments.

#include "PageFixture.h"
#include "ui/look/LookTestSupport.h"

#include "ui/pages/drawsing/AutoAdd.h"
#include "ui/pages/drawsing/DrawSing.h"
#include "ui/pages/export/ExportPanel.h"
#include "ui/pages/export/SectionsPanel.h"
#include "ui/pages/grains/GrainsPage.h"
#include "ui/pages/voice/VoicePage.h"
#include "ui/pages/write/LayerPopup.h"
#include "ui/pages/write/SongPanel.h"

#include <memory>

namespace
{
using svtest::PageTest;

/** Whether some fully covered pixel of the drawing has the colour (glyph stems are). */
bool hasPixel (const svtest::Drawing& d, juce::Colour colour)
{
    // The scan ends at the first match. A half-covered glyph edge blends text and background, so
    // the alpha test and the small tolerance keep such pixels from passing for the text colour.
    for (int y = 0; y < d.image.getHeight(); ++y)
        for (int x = 0; x < d.image.getWidth(); ++x)
            if (auto c = d.at (x, y); c.getAlpha() == 255 && svtest::near (c, colour, 3))
                return true;
    return false;
}

TEST_F (PageTest, AThemeChangeReachesAPageAtItsNextPaint)
{
    // The page is built while the fixture's pointer names theme 2. Below, only that pointer
    // changes and no method of the page is called, so the test passes only if the page reads the
    // pointer again when it paints; a page that kept the old theme would still draw the old
    // colour.
    GrainsPage page (context, theme);
    page.setSize (400, 200);
    theme = sv::ui::theme (0);
    const auto d = svtest::drawComponent (page);
    EXPECT_TRUE (hasPixel (d, sv::ui::theme (0)->textDim));
    // The old colour's absence can be checked only when the two themes' dim text colours differ by
    // more than the match tolerance; otherwise the new text would count as the old.
    if (!svtest::near (sv::ui::theme (0)->textDim, sv::ui::theme (2)->textDim, 3))
        EXPECT_FALSE (hasPixel (d, sv::ui::theme (2)->textDim));
}

TEST (CallLog, RecordsNamesAndArgumentsInOrderAndStaysBounded)
{
    sv::ui::CallLog log;
    // Arguments of mixed types become one line: parts are joined by ", ", a string array's items
    // by "|", and booleans are spelled out.
    log.add ("setSong", juce::StringArray{ "VERSE", "CHORUS" }, 1, juce::String ("D minor"), 0.5, true);
    log.add ("refresh");
    log.add ("setSong", juce::StringArray{}, 0, "", -1.0, false);
    EXPECT_EQ (log.count ("setSong"), 2);
    EXPECT_EQ (log.count ("tick"), 0);
    // The empty array and the empty string keep their places in the line, which is why it starts
    // with a comma and has two commas with nothing but a space between them; -1.0 is written as
    // -1.
    EXPECT_EQ (log.last ("setSong"), ", 0, , -1, false");
    EXPECT_EQ (log.last ("tick"), "");
    EXPECT_EQ (log.lines()[0], "setSong (VERSE|CHORUS, 1, D minor, 0.5, true)");
    EXPECT_EQ (log.lines()[1], "refresh ()");

    // Three times the limit forces old entries out. The newest must survive, so the last argument
    // is 3 x maxEntries - 1.
    for (size_t i = 0; i < 3 * sv::ui::CallLog::maxEntries; ++i)
        log.add ("refresh", (int) i);
    EXPECT_LE (log.all().size(), sv::ui::CallLog::maxEntries);
    EXPECT_EQ (log.last ("refresh"), juce::String (3 * (int) sv::ui::CallLog::maxEntries - 1)) << "the newest calls are kept";
}

TEST_F (PageTest, TheEditorsCallsAreRecordedWithTheirArguments)
{
    VoicePage voice (context, theme);
    voice.setSong ({ "VERSE 1", "CHORUS" }, 5, "D minor", "120 BPM");
    EXPECT_EQ (voice.calls.last ("setSong"), "VERSE 1|CHORUS, 5, D minor, 120 BPM");
    // Two section names leave 1 as the highest index, so 5 becomes 1 in the box, while the log
    // above keeps the 5 that was passed in.
    EXPECT_EQ (voice.sectionBox.getSelectedItemIndex(), 1) << "the index is clamped";
    EXPECT_EQ (voice.keyText, "D minor");

    sv::voice::Snapshot snap;
    snap.connected = true;
    snap.voices = { "anna", "anna.prompt", "bo" };
    snap.counter = 7;
    // The choice is made before the snapshot arrives, so filling the list with "anna" and "bo" has
    // to carry the text over instead of resetting it.
    voice.voiceBox.setText ("bo", juce::dontSendNotification);
    voice.setSnapshot (snap);
    EXPECT_EQ (voice.calls.last ("setSnapshot"), "true, anna|anna.prompt|bo, 7");
    EXPECT_EQ (voice.voiceBox.getNumItems(), 2) << "prompt files are not voices";
    EXPECT_EQ (voice.voiceBox.getText(), "bo") << "the chosen voice stays while it is offered";

    DrawSing draw (context, theme);
    const auto take = svtest::pluginTestFolder().getChildFile ("take.wav");
    draw.useRecording (take, 2, "la la", -1.0, "anna");
    EXPECT_EQ (draw.calls.last ("useRecording"), take.getFullPathName() + ", 2, la la, -1, anna");
    EXPECT_EQ (draw.takeVoice, "anna");
    // triggerClick only posts a message, so the click is handled during the pump and not before
    // it.
    draw.playSectionButton.triggerClick();
    host.pumpMessages (5);
    EXPECT_EQ (draw.calls.count ("playSection"), 1) << "the space bar's click reaches the page";

    GrainsPage grains (context, theme);
    grains.syncControls();
    grains.loadTrack (3);
    EXPECT_TRUE (grains.keyPressed (juce::KeyPress ('a'))) << "a plays C3";
    // The whole log is compared, not single entries, so an extra call or a changed order fails
    // too. The key goes in as 'a' and is recorded as "A".
    EXPECT_EQ (grains.calls.lines(), (juce::StringArray{ "syncControls ()", "loadTrack (3)", "keyPressed (A)" }));

    sv::ai::AutoAdd collector;
    collector.tick (context);
    EXPECT_EQ (collector.calls.count ("tick"), 1);
}

TEST_F (PageTest, OverlaysAskTheirOwnerToCloseThem)
{
    // One counter serves all three overlays, so each expectation below is a running total and also
    // shows that the steps before it closed nothing extra.
    int closed = 0;
    auto close = [&] { ++closed; };

    SectionsPanel sections ({ { "Verse", 1 }, { "Chorus", 9 } }, "FL Studio", close);
    EXPECT_FALSE (sections.keyPressed (juce::KeyPress ('x')));
    EXPECT_TRUE (sections.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closed, 1);

    ExportPanel exporter (context, close);
    exporter.cancelButton.triggerClick();
    host.pumpMessages (5);
    EXPECT_EQ (closed, 2);

    sv::ai::LayerPopup popup (context, theme, 0, 2, close);
    // The presses below depend on this size: (560, 380) is the exact middle of 1120 x 760 and
    // lands on the card, while (10, 10) is in the corner outside it.
    popup.setSize (1120, 760);
    const auto press = [&] (float x, float y)
    {
        // The popup is both the event's component and its original component, so the position is
        // in the popup's own coordinates. The handler is called directly, so no messages need
        // pumping before the counter is read.
        popup.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {}, 1.0f, 0, 0, 0, 0, &popup,
                                           &popup, juce::Time::getCurrentTime(), { x, y }, juce::Time::getCurrentTime(), 1, false));
    };
    press (560, 380);
    EXPECT_EQ (closed, 2) << "a press on the card keeps the popup";
    press (10, 10);
    EXPECT_EQ (closed, 3);
}
} // namespace
