// The update notice without a display: its card, buttons and texts at the editor's size, what each
// way of closing stores, and the editor's side of the check against a fake feed on 127.0.0.1.

#include "plugin/PluginTestEnvironment.h"
#include "support/FakeHttpServer.h"
#include "ui/look/LookTestSupport.h"

#include "services/UpdateCheck.h"
#include "song/files/AppFolder.h"
#include "ui/UpdateNotice.h"

namespace
{
using sv::plugin::HeadlessHost;

// Drives the notice through the slot its editor owns: showing fills an empty slot, and a button or
// a release outside the card empties it again from a posted message. That is why the tests turn
// the message loop before looking at the slot. The later tests put the update check in front,
// where a reply from a local server fills the slot of the editor that asked first. The check keeps
// state shared by all editors, so it is reset before and after each of those tests.
juce::MouseEvent releaseAt (juce::Component& c, float x, float y)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {}, 1.0f,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &c, &c,
                             juce::Time::getCurrentTime(), { x, y }, juce::Time::getCurrentTime(), 1, false);
}

// Stands in for the editor: a component of the editor's size holding the notice's slot.
struct FakeEditor : juce::Component
{
    // The slot is a member, so a notice still showing is destroyed while its parent component is
    // intact.
    FakeEditor() { setSize (1120, 760); }
    std::unique_ptr<UpdateNotice> updateNotice;
};

struct UpdateNoticeTest : ::testing::Test
{
    SkyvendaleLookAndFeel look;
    FakeEditor editor;

    void SetUp() override
    {
        look.applyTheme (1);
        editor.setLookAndFeel (&look);
    }
    // The notice goes first, while the look it draws with is still set. The look is then detached
    // from the editor before the fixture's members are destroyed.
    void TearDown() override
    {
        editor.updateNotice.reset();
        editor.setLookAndFeel (nullptr);
    }
};

// The 520 x 250 card is centred: (1120 - 520) / 2 = 300 and (760 - 250) / 2 = 255. The buttons run
// from 28 px inside its left edge with gaps of 10, so the last one ends at 648 + 144 = 792, 28 px
// before the right edge. The tag's leading v is dropped from the version shown.
TEST_F (UpdateNoticeTest, CardButtonsAndTextsAtTheEditorsSize)
{
    sv::ui::showUpdateNotice (editor, editor.updateNotice, look.theme, "v0.1.214-beta");
    auto* notice = editor.updateNotice.get();
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->getBounds(), editor.getLocalBounds());
    EXPECT_EQ (notice->version, "0.1.214-beta");
    EXPECT_EQ (notice->card(), juce::Rectangle<float> (300.0f, 255.0f, 520.0f, 250.0f));
    EXPECT_EQ (notice->downloadButton.getBounds(), juce::Rectangle<int> (328, 439, 210, 40));
    EXPECT_EQ (notice->laterButton.getBounds(), juce::Rectangle<int> (548, 439, 90, 40));
    EXPECT_EQ (notice->skipButton.getBounds(), juce::Rectangle<int> (648, 439, 144, 40));
    EXPECT_TRUE ((bool) notice->downloadButton.getProperties()["primary"]);

    const auto d = svtest::drawComponent (*notice);
    for (auto* text : { "UPDATE0.1.214-beta", "There'sanewversionofBrakkensol", "Downloadtheupdate", "Later", "Skipthisversion" })
        EXPECT_NE (d.find (text), nullptr) << text;
    // Just the beginning of the body text is looked for, in a single drawn run.
    bool anyBody = false;
    for (const auto& run : d.runs)
        anyBody = anyBody || run.text.startsWith ("Downloaditandruntheinstaller");
    EXPECT_TRUE (anyBody);
    // Dimmed around the card, the card itself in the panel colour.
    EXPECT_TRUE (svtest::near (d.at (10, 10), juce::Colours::black.withAlpha ((juce::uint8) 0x73), 3));
    EXPECT_GT (d.at (560, 470).getAlpha(), 0xf0);

    // A second offer while one shows changes nothing.
    sv::ui::showUpdateNotice (editor, editor.updateNotice, look.theme, "v0.1.300");
    EXPECT_EQ (editor.updateNotice.get(), notice);
}

// Skipping stores the build, the last number of the version: 214 for v0.1.214. The other two ways
// close the notice and store nothing, so the same update may be offered again.
TEST_F (UpdateNoticeTest, EachWayOfClosingStoresOnlyWhatItShould)
{
    const struct
    {
        const char* name;
        std::function<void (UpdateNotice&)> act;
        int stored; // -1: nothing
    } cases[] = {
        { "skip", [] (UpdateNotice& n) { n.skipButton.triggerClick(); }, 214 },
        { "later", [] (UpdateNotice& n) { n.laterButton.triggerClick(); }, -1 },
        { "release on the dimmed area", [] (UpdateNotice& n) { n.mouseUp (releaseAt (n, 20.0f, 20.0f)); }, -1 },
    };
    for (const auto& c : cases)
    {
        sv::ui::showUpdateNotice (editor, editor.updateNotice, look.theme, "v0.1.214");
        // Showing does nothing while a notice is up, so each case relies on the one before having
        // emptied the slot.
        ASSERT_NE (editor.updateNotice, nullptr) << c.name;
        int stored = -1;
        // Replaces the writing of the setting, so these cases leave the stored settings alone. The
        // lambda refers to a local of this round, which is why the loop is pumped before the round
        // ends.
        editor.updateNotice->storeSkipped = [&] (int build) { stored = build; };
        c.act (*editor.updateNotice);
        HeadlessHost::pumpMessages (50);
        EXPECT_EQ (editor.updateNotice, nullptr) << c.name;
        EXPECT_EQ (stored, c.stored) << c.name;
    }

    // A release inside the card does nothing.
    sv::ui::showUpdateNotice (editor, editor.updateNotice, look.theme, "v0.1.214");
    // (500, 300) is within the card, which covers x 300 to 820 and y 255 to 505.
    editor.updateNotice->mouseUp (releaseAt (*editor.updateNotice, 500.0f, 300.0f));
    HeadlessHost::pumpMessages (50);
    EXPECT_NE (editor.updateNotice, nullptr);
}

// The click is still queued when the slot is refilled, so the pump runs with the second notice in
// place. Comparing the version shows that it's the newer notice that stayed.
TEST_F (UpdateNoticeTest, ALateCloseLeavesANewerNoticeAlone)
{
    sv::ui::showUpdateNotice (editor, editor.updateNotice, look.theme, "v0.1.214");
    editor.updateNotice->laterButton.triggerClick();
    editor.updateNotice.reset(); // replaced before the posted close runs
    sv::ui::showUpdateNotice (editor, editor.updateNotice, look.theme, "v0.1.215");
    HeadlessHost::pumpMessages (50);
    ASSERT_NE (editor.updateNotice, nullptr);
    EXPECT_EQ (editor.updateNotice->version, "0.1.215");
}

TEST_F (UpdateNoticeTest, SkipWritesTheSettingWhenNoCopyIsGiven)
{
    sv::ui::showUpdateNotice (editor, editor.updateNotice, look.theme, "v0.1.217");
    editor.updateNotice->skipButton.triggerClick();
    HeadlessHost::pumpMessages (50);
    EXPECT_EQ ((int) sv::song::files::setting ("skipUpdate", 0), 217);
    // Puts back the value that reads as nothing skipped, since the setting outlives this test.
    sv::song::files::setSetting ("skipUpdate", 0);
}

struct UpdateCheckEditorTest : UpdateNoticeTest
{
    svtest::NoProxyEnvironment noProxy;
    svtest::FakeHttpServer feedServer;

    // The check is reset before the feed is set, so a result left by an earlier test can't answer
    // in place of this server.
    void SetUp() override
    {
        UpdateNoticeTest::SetUp();
        sv::update::resetForTests();
        sv::update::Feed feed;
        feed.address = feedServer.base() + "/latest";
        sv::update::setFeed (feed);
    }
    // The feed is turned away from the local server here, before the server is destroyed with the
    // fixture's members.
    void TearDown() override
    {
        sv::update::resetForTests();
        sv::update::setFeed (svtest::closedUpdateFeed());
        UpdateNoticeTest::TearDown();
    }

    // Returns at the deadline without failing, so the caller has to assert the condition
    // afterwards.
    void pumpUntil (const std::function<bool()>& done, int ms = 5000)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + ms;
        while (!done() && juce::Time::getMillisecondCounterHiRes() < end)
            HeadlessHost::pumpMessages (10);
    }
};

// Both editors ask before the loop turns, so the second request comes while the first is still
// unanswered to them.
TEST_F (UpdateCheckEditorTest, TwoEditorsMakeOneRequestAndOnlyTheFirstShowsIt)
{
    feedServer.on ("/latest", svtest::FakeReply::text (R"({ "tag_name": "v0.1.213" })"));
    FakeEditor second;
    sv::ui::checkForUpdate (editor, editor.updateNotice, look.theme);
    sv::ui::checkForUpdate (second, second.updateNotice, look.theme);
    pumpUntil ([&] { return editor.updateNotice != nullptr; });
    ASSERT_NE (editor.updateNotice, nullptr);
    EXPECT_EQ (editor.updateNotice->version, "0.1.213");
    EXPECT_EQ (second.updateNotice, nullptr);
    EXPECT_EQ (feedServer.requests().size(), 1u);
}

TEST_F (UpdateCheckEditorTest, AnEditorClosedBeforeTheReplyShowsNothingAnywhere)
{
    svtest::FakeReply slow = svtest::FakeReply::text (R"({ "tag_name": "v0.1.213" })");
    slow.delayMs = 300;
    feedServer.on ("/latest", slow);
    auto closing = std::make_unique<FakeEditor>();
    sv::ui::checkForUpdate (*closing, closing->updateNotice, look.theme);
    // The editor must not close until the request has reached the server, or the case of a reply
    // arriving for a closed editor wouldn't be tested.
    ASSERT_TRUE (feedServer.waitForRequests (1, 5000));
    closing.reset();
    sv::ui::checkForUpdate (editor, editor.updateNotice, look.theme); // a later editor: no second check
    // Longer than the reply's delay of 300 ms, so the reply has time to arrive while the loop
    // runs.
    HeadlessHost::pumpMessages (800);
    EXPECT_EQ (editor.updateNotice, nullptr);
    EXPECT_EQ (feedServer.requests().size(), 1u);
}
} // namespace
