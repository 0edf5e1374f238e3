// The voice cards: the art they draw, a chosen card's fill and tick, choosing, closing, hover and
// scroll by mouse, the search box, and what the card menu and the file dialogs hand back (called as
// their asynchronous results would be), with pictures written by the test; and "Make voices from a
// recording...": the worker's files sent through a real voice client to the fake helper on 127.0.0.1
// in list order, the status before and after, the cards closed while it runs, a recording nothing reads.

#include "ui/look/LookTestSupport.h"
#include "ui/pages/PageFixture.h"

#include "ui/pages/common/VoiceCards.h"
#include "ui/widgets/VoiceArt.h"

#include "services/VoiceClient.h"
#include "song/files/LoopAudio.h"
#include "support/FakeHttpServer.h"
#include "ui/pages/HelperClientSide.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace
{
using svtest::PageTest;
namespace cards = sv::ai::cards;

// Builds a plain single click at one point: the press position equals the current one and nothing
// was dragged. With no modifiers given, no button flag is set either, so a handler doesn't take it
// for a right-click.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {})
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0, 0, 0, 0, &c, &c,
                             juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
}

TEST (VoiceCards, TheCardsArtIsTheVoiceArt)
{
    const auto cardsArt = svtest::draw (120, 90,
                                        [] (juce::Graphics& g) {
                                            sv::ai::VoicePicker::drawArt (g, { 0.0f, 0.0f, 120.0f, 90.0f }, "Veskar_Rap");
                                        });
    const auto art = svtest::draw (120, 90,
                                   [] (juce::Graphics& g) {
                                       sv::ai::drawVoiceArt (g, { 0.0f, 0.0f, 120.0f, 90.0f }, "Veskar_Rap");
                                   });
    // Three places are compared, the middle, near the lower left and the very corner, so a shifted
    // or differently clipped drawing shows up as well as a wrong colour.
    for (const auto& p : { juce::Point<int> (60, 45), juce::Point<int> (10, 80), juce::Point<int> (0, 0) })
        EXPECT_EQ (cardsArt.at (p.x, p.y), art.at (p.x, p.y));
    // Two empty drawings would match each other too, so the middle must really have been painted.
    EXPECT_NE (cardsArt.at (60, 45).getAlpha(), 0);
}

/** The cards at 1120 x 760 over a chooser of the given voices, in a fresh app folder of their own. */
class VoiceCardsTest : public PageTest
{
protected:
    // Declared before picker, so it outlives it: members are destroyed in reverse order, and the
    // picker is built on this box.
    juce::ComboBox box;
    int changes = 0, closes = 0;
    std::unique_ptr<sv::ai::VoicePicker> picker;
    // createTempFile only picks an unused name; SetUp turns it into a folder and TearDown deletes
    // it with everything the test wrote.
    juce::File app = juce::File::createTempFile ("sv-voice-cards");
    juce::String oldApp;

    // The app folder is switched before the picker is built, so nothing the picker reads or writes
    // lands in the real one. The size set at the end is the one the tests pass to cards::layout,
    // so the two must change together.
    void SetUp() override
    {
        PageTest::SetUp();
        oldApp = std::getenv ("SV_APP_FOLDER");
        app.createDirectory();
        setenv ("SV_APP_FOLDER", app.getFullPathName().toRawUTF8(), 1);
        // Counts only the changes the box announces. Calls made with dontSendNotification leave it
        // alone, so a test can prepare a selection and still expect an exact count.
        box.onChange = [this] { ++changes; };
        picker = std::make_unique<sv::ai::VoicePicker> (context, theme, box, [this] { ++closes; });
        picker->setBounds (0, 0, 1120, 760);
    }

    void TearDown() override
    {
        // The picker goes first, while the box, the context and its app folder are still there.
        picker.reset();
        setenv ("SV_APP_FOLDER", oldApp.toRawUTF8(), 1);
        app.deleteRecursively();
    }

    // Replaces the chooser's list. Item ids start at 1 because a ComboBox keeps 0 for "nothing
    // selected", so "Me" and "Other" get 1 and 2.
    void offer (const juce::StringArray& voices)
    {
        box.clear (juce::dontSendNotification);
        for (int i = 0; i < voices.size(); ++i)
            box.addItem (voices[i], i + 1);
    }

    // Painting is more than a picture here: it refills picker->cards with the cards in sight and
    // clamps picker->scroll, so tests paint before they read either one.
    svtest::Drawing paint() { return svtest::drawComponent (*picker); }

    // The index counts in the shown list, not among the cards in sight, and the current scroll is
    // taken into account. At scroll 78 the centre of card 2 is therefore where card 0 was at
    // scroll 0.
    juce::Point<float> centreOf (int index) const
    {
        return cards::cardBounds (index, cards::layout (1120, 760).grid, picker->scroll).getCentre();
    }

    // The bytes are PNG whatever extension the name carries, so "face.webp" tests how a file is
    // treated by its name while its image still loads. The image has no alpha and PNG loses
    // nothing, so a pixel can later be compared exactly.
    juce::File pngFixture (const juce::String& name, juce::Colour colour) const
    {
        juce::Image image (juce::Image::RGB, 24, 16, false);
        image.clear (image.getBounds(), colour);
        juce::MemoryOutputStream bytes;
        // EXPECT and not ASSERT, since ASSERT returns without a value and can't be used in a
        // function that returns a file.
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, bytes));
        const auto file = app.getChildFile ("fixtures").getChildFile (name);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getDataSize()));
        return file;
    }

    juce::File pictures() const { return app.getChildFile ("voice pictures"); }
};

TEST_F (VoiceCardsTest, TheChosenCardIsFilledInTheAccentAndTicked)
{
    offer ({ "Me", "Other" });
    // Selected silently, as a voice that was already chosen when the cards opened.
    box.setText ("Me", juce::dontSendNotification);
    const auto d = paint();
    const auto grid = cards::layout (1120, 760).grid;
    const auto chosen = cards::cardBounds (0, grid, 0.0f), other = cards::cardBounds (1, grid, 0.0f);
    ASSERT_EQ (picker->cards.size(), 2u);

    // The panel between the two columns, under each card's fill at the same height.
    const int y = (int) chosen.getY() + 6, gapX = (int) chosen.getRight() + 4;
    // The bare panel colour is sampled from the drawing itself, so the two fills below are worked
    // out from what lies under them and hold for the theme in use.
    const auto panel = d.at (gapX, y);
    // Alpha 71 of 255 is about 28 percent of the accent; the unchosen card gets white at 11 of
    // 255, about 4 percent. Sampling 60 px in from the right edge stays left of the mark, whose
    // area starts 32 px in.
    EXPECT_TRUE (svtest::near (d.at ((int) chosen.getRight() - 60, y), panel.overlaidWith (theme->accent.withAlpha ((juce::uint8) 71)), 3));
    EXPECT_TRUE (
        svtest::near (d.at ((int) other.getRight() - 60, y), panel.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 11)), 3));

    // The tick's middle point on the chosen card, a plus on the other.
    const float px = chosen.getRight() - 32.0f, ry = chosen.getY() + 24.0f;
    // With px 32 px in from the right edge and ry 24 px below the top, this is the pixel 23.5 px
    // in and 38 px down. Only its hue is compared, so brightness and alpha are left open.
    const auto tick = d.at ((int) (px + 8.5f), (int) (ry + 14.0f));
    EXPECT_NEAR (tick.getHue(), theme->accentLight.getHue(), 0.05f) << tick.toDisplayString (true);
    const float ox = other.getRight() - 32.0f;
    EXPECT_GT (d.at ((int) (ox + 10.0f), (int) (ry + 10.0f)).getBrightness(), panel.getBrightness() + 0.2f);
    int titlePixels = 0; // "Voices" in white at the inner area's top left (drawn into the kept panel)
    // Counts bright pixels in a 96 x 40 area instead of matching letter shapes, so small
    // differences in how the font is rendered don't matter; more than 40 of the 3840 must be
    // nearly white.
    for (int x = 224; x < 320; ++x)
        for (int ty = 90; ty < 130; ++ty)
            titlePixels += d.at (x, ty).getBrightness() > 0.9f ? 1 : 0;
    EXPECT_GT (titlePixels, 40);
    EXPECT_NE (d.find ("yourrecording"), nullptr);
}

TEST_F (VoiceCardsTest, TheKeptPanelFollowsTheThemeAndTheSize)
{
    const auto first = paint();
    const auto panelAt = juce::Point<int> (600, 120); // inside the panel, right of the title
    // The theme is swapped without a word to the picker, so the next paint has to notice by itself
    // that its kept panel is out of date.
    theme = sv::ui::theme (0);
    const auto second = paint();
    EXPECT_FALSE (svtest::near (first.at (panelAt.x, panelAt.y), second.at (panelAt.x, panelAt.y), 1)) << "drawn again in the new theme";

    picker->setBounds (0, 0, 1600, 1000);
    const auto big = paint();
    EXPECT_EQ (big.image.getWidth(), 1600);
    const auto panel = cards::layout (1600, 1000).panel;
    // The new point is taken from the panel's own corner and the old one is a fixed point inside
    // the panel at 1120 x 760. Both fall on plain panel, so they match only if the panel was drawn
    // again at its new place.
    EXPECT_TRUE (svtest::near (big.at (panel.getX() + 300, panel.getY() + 30), second.at (500, 100), 2))
        << "the panel moved with the new size";
    // Alpha 153 of 255 is black at 60 percent; the point lies left of the panel.
    EXPECT_TRUE (svtest::near (big.at (20, 500), juce::Colours::black.withAlpha ((juce::uint8) 153), 2)) << "the window darkened";
}

TEST_F (VoiceCardsTest, AClickChoosesAndStaysOpenAClickOutsideCloses)
{
    offer ({ "Me", "Other", "Third" });
    paint();
    picker->mouseDown (mouseAt (*picker, centreOf (1)));
    EXPECT_EQ (box.getText(), "Other");
    EXPECT_EQ (changes, 1) << "the owner's change handler runs";
    // The empty second argument is the fallback for a setting that was never stored, so this can't
    // pass unless the choice was really saved.
    EXPECT_EQ (context.setting ("voice", {}).toString(), "Other");
    EXPECT_EQ (closes, 0);

    const auto grid = cards::layout (1120, 760).grid;
    // Three voices fill two rows at the top of the grid. This point is 5 px above the grid's
    // bottom and midway between the columns, so it is inside the panel but on no card.
    picker->mouseDown (mouseAt (*picker, { (float) grid.getCentreX(), (float) grid.getBottom() - 5.0f }));
    EXPECT_EQ (closes, 0) << "the panel between cards does nothing";
    EXPECT_EQ (changes, 1);

    picker->mouseDown (mouseAt (*picker, { 100.0f, 300.0f }));
    EXPECT_EQ (closes, 1);
    // onClick is called directly because triggerClick would only post a message, and the count is
    // read on the next line.
    picker->closeButton.onClick();
    EXPECT_EQ (closes, 2);

    // A voice the chooser no longer holds is still stored, and nothing is selected.
    picker->choose ("Gone");
    EXPECT_EQ (context.setting ("voice", {}).toString(), "Gone");
    // Still the one change from the click on "Other": storing a voice the box doesn't hold must
    // not run the owner's handler.
    EXPECT_EQ (changes, 1);
}

TEST_F (VoiceCardsTest, HoverIsTheIndexInTheShownListAndTheWheelScrolls)
{
    juce::StringArray many;
    // Twenty voices in two columns make ten rows of 78 px, more than the grid can show, so there
    // is something to scroll.
    for (int i = 0; i < 20; ++i)
        many.add ("Voice " + juce::String (i));
    offer (many);
    paint();
    // A negative deltaY moves down the list: half a unit takes the scroll from 0 to 80 px.
    picker->mouseWheelMove (mouseAt (*picker, centreOf (0)), juce::MouseWheelDetails{ 0.0f, -0.5f, false, false, false });
    EXPECT_EQ (picker->scroll, 80.0f);
    // 40 px is about half of a 78 px row, so the first row is cut but not gone.
    picker->scroll = 40.0f;
    paint();
    EXPECT_EQ (picker->cards.front().second, "Voice 0") << "a row partly in sight is drawn";
    picker->scroll = 78.0f; // one row down
    paint();
    EXPECT_EQ (picker->cards.front().second, "Voice 2");
    // Card 2 is now the first one drawn. Hover must be 2, its place in the shown list, and not 0,
    // its place in picker->cards.
    picker->mouseMove (mouseAt (*picker, centreOf (2)));
    EXPECT_EQ (picker->hover, 2) << "the first visible card's index in the shown list";
    picker->mouseMove (mouseAt (*picker, { 10.0f, 10.0f }));
    EXPECT_EQ (picker->hover, -1);

    // Far past the end on purpose: the field takes any value, and the paint brings it back to the
    // furthest scroll that clampScroll allows for 20 cards.
    picker->scroll = 1.0e6f;
    paint();
    EXPECT_EQ (picker->scroll, cards::clampScroll (1.0e6f, 20, cards::layout (1120, 760).grid.getHeight()));
    EXPECT_EQ (picker->cards.back().second, "Voice 19");
    EXPECT_LT (picker->cards.size(), 20u) << "only the cards in sight are drawn";

    // A tab with fewer voices clamps the kept scroll at the next paint; a search goes back to the top.
    box.addItem ("Me - Deep", 21);
    // The highlight is checked on both tabs, since turning one on must also turn the other off.
    picker->madeTab.onClick();
    EXPECT_TRUE ((bool) picker->madeTab.getProperties()["primary"]);
    EXPECT_FALSE ((bool) picker->allTab.getProperties()["primary"]);
    paint();
    EXPECT_EQ (picker->scroll, 0.0f);
    picker->allTab.onClick();
    // Set after the tab change and not painted, so the 0 expected below comes from the search and
    // not from a paint's clamping.
    picker->scroll = 100.0f;
    picker->search.setText ("voice 1");
    // A TextEditor reports its change through a posted message, so the search isn't seen until
    // messages have been pumped.
    host.pumpMessages (5);
    EXPECT_EQ (picker->scroll, 0.0f);
    // "voice 1" finds "Voice 1" and "Voice 10" to "Voice 19", 1 + 10 = 11, and the case of the
    // letters doesn't count.
    EXPECT_EQ (picker->shownVoices().size(), 11u);
}

TEST_F (VoiceCardsTest, RemovedVoicesHideTheirCardsOnlyAndComeBack)
{
    offer ({ "Veskar_Sing", "Me", "Ann" });
    box.setText ("Me", juce::dontSendNotification);
    context.setSetting ("voice", "Me");
    // A stored value of the wrong type must count as an empty list, so the first removal below
    // starts a new one.
    context.setSetting ("hiddenVoices", "not a list");

    picker->menuChosen ("Me", cards::removeVoice);
    // Removing the same voice twice must leave one entry in the list, not two.
    picker->menuChosen ("Me", cards::removeVoice);
    EXPECT_EQ (juce::JSON::toString (context.setting ("hiddenVoices", {}), true), "[\"Me\"]");
    EXPECT_EQ (picker->status, "\"Me\" is removed (right-click any voice to bring it back)");
    EXPECT_EQ (picker->shownVoices(), (std::vector<juce::String>{ "Veskar_Sing", "Ann" }));
    EXPECT_EQ (box.getText(), "Me") << "the chooser, the chip and the saved voice keep it";
    EXPECT_EQ (box.getNumItems(), 3);
    EXPECT_EQ (context.setting ("voice", {}).toString(), "Me");

    // Writes the list directly, with a built-in voice in it that the menu might never have put
    // there. "Me" shows again because this list replaces the earlier one.
    context.setSetting ("hiddenVoices", juce::Array<juce::var>{ "Veskar_Sing", "Ann" });
    EXPECT_EQ (picker->shownVoices(), (std::vector<juce::String>{ "Veskar_Sing", "Me" })) << "a built-in voice never hides";

    picker->menuChosen ("Ann", cards::bringBack);
    // Asked for on "Ann" alone, yet the whole list is emptied, "Veskar_Sing" included: bringing
    // back is for all the removed voices at once.
    EXPECT_EQ (juce::JSON::toString (context.setting ("hiddenVoices", {}), true), "[]");
    EXPECT_EQ (picker->shownVoices().size(), 3u);
}

TEST_F (VoiceCardsTest, APictureIsKeptUnderTheVoicesNameAndRemoved)
{
    // The upper-case extension is deliberate: the kept file must still be named "Me.png".
    const auto png = pngFixture ("face.PNG", juce::Colours::red);
    picker->pictureChosen ("Me", png);
    const auto kept = pictures().getChildFile ("Me.png");
    ASSERT_TRUE (kept.existsAsFile());
    EXPECT_EQ (picker->status, "Me has its picture (and so do the voices made from it)");
    EXPECT_EQ (sv::ai::pictureFileFor ("Me - Deep"), kept) << "its variants find it";

    // Another kind of image is written as a PNG, so it can be found; the earlier picture goes.
    const auto odd = pngFixture ("face.webp", juce::Colours::blue);
    picker->pictureChosen ("Me", odd);
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (kept).isValid());
    // The earlier picture was red, so a blue pixel shows that the file was replaced and not just
    // left in place.
    EXPECT_EQ (juce::ImageFileFormat::loadFrom (kept).getPixelAt (3, 3), juce::Colours::blue);

    // The kept picture chosen again for itself survives its own replacement.
    const auto jpg = pictures().getChildFile ("Me.jpg");
    // Leaves two pictures for one voice side by side. The next call chooses the one already at its
    // destination, so clearing the old pictures must not delete the source.
    ASSERT_TRUE (kept.copyFileTo (jpg));
    picker->pictureChosen ("Me", jpg);
    EXPECT_TRUE (jpg.existsAsFile());
    EXPECT_FALSE (kept.existsAsFile()) << "one picture a voice";

    // Not an image, a folder, or nothing chosen: nothing changes and nothing is said.
    picker->status = {};
    const auto text = app.getChildFile ("fixtures").getChildFile ("notes.png");
    text.replaceWithText ("not a picture");
    // One case for each way to fail: a .png whose content isn't an image, a folder that exists,
    // and the empty File a cancelled dialog gives.
    for (const auto& file : { text, app, juce::File() })
        picker->pictureChosen ("Me", file);
    EXPECT_TRUE (jpg.existsAsFile());
    EXPECT_EQ (picker->status, "");

    picker->menuChosen ("Me", cards::removePicture);
    // Counts the files instead of asking for one name, so a picture left under another extension
    // would be noticed.
    EXPECT_EQ (pictures().getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (VoiceCardsTest, RecordingsAreAddedOrMadeIntoVoices)
{
    const auto take = app.getChildFile ("my take.wav");
    // Four letters are no real recording, but they are enough here: the checks below look at the
    // call and the status set at once, not at any audio.
    take.replaceWithText ("RIFF");
    picker->recordingChosen (take, false);
    EXPECT_EQ (context.calls.last ("addVoice"), take.getFullPathName());
    EXPECT_EQ (picker->status, "Adding \"my take\"...");

    picker->recordingChosen (take, true);
    EXPECT_EQ (picker->status, "Making five voices from \"my take\"...");
    // Still the one call from the plain add: making voices doesn't send the take by itself
    // straight away, it leaves that to the worker's result.
    EXPECT_EQ (context.calls.count ("addVoice"), 1);

    picker->status = {};
    picker->recordingChosen (app.getChildFile ("missing.wav"), false);
    // The app folder exists but is no file, so checking only that the path exists would let it
    // through.
    picker->recordingChosen (app, false);
    EXPECT_EQ (context.calls.count ("addVoice"), 1);
    EXPECT_EQ (picker->status, "");
}

TEST_F (VoiceCardsTest, TheButtonsAreGlassAndTakeNoFocus)
{
    for (auto* b :
         { &picker->allTab, &picker->madeTab, &picker->recordingsTab, &picker->makeButton, &picker->addButton, &picker->closeButton })
    {
        // A property that was never set reads as false, so a button that missed its styling fails
        // here, and its text says which one.
        EXPECT_TRUE ((bool) b->getProperties()["glass"]) << b->getButtonText();
        EXPECT_FALSE (b->getWantsKeyboardFocus()) << b->getButtonText();
    }
    EXPECT_TRUE ((bool) picker->makeButton.getProperties()["ai"]);
    EXPECT_FALSE ((bool) picker->addButton.getProperties()["ai"]);
    EXPECT_TRUE ((bool) picker->allTab.getProperties()["primary"]) << "all voices at the start";
    EXPECT_EQ (picker->search.getTextToShowWhenEmpty(), "Search voices");
    EXPECT_TRUE (picker->getWantsKeyboardFocus()) << "opening focuses the overlay, so the search box keeps its hint";
    EXPECT_EQ (picker->closeButton.getBounds(), cards::layout (1120, 760).close);
}

//==================================================================================================
// Voices made from a recording, sent through a real client to the fake helper.

bool pumpUntil (const std::function<bool()>& done)
{
    // Messages are pumped and not slept through, because the worker's results reach the cards as
    // messages on this thread. The loop gives up after 4000 rounds, and the condition is asked
    // once more at the end, so it must be free of side effects.
    for (int i = 0; i < 4000 && !done(); ++i)
        sv::plugin::HeadlessHost::pumpMessages (5);
    return done();
}

/** The cards over "Me" and one voice made from it, with a real voice client on the fake helper. */
class VoiceCardsVariantsTest : public VoiceCardsTest, protected svtest::HelperClientSide
{
protected:
    // The upload route is in place before the client connects, so no upload can arrive without an
    // answer. It replies with the name it was sent: "Me.wav" gives back a name of "Me.wav".
    void SetUp() override
    {
        VoiceCardsTest::SetUp();
        helper.on ("/api/upload", [] (const svtest::FakeRequest& r)
                   { return svtest::FakeReply::json (juce::JSON::parse ("{ \"name\": \"" + r.query ("name") + "\" }")); });
        connectClient ("Cards-token_7");
        // Joins the two halves under test: a file the cards hand to the context goes on to the
        // real client, which uploads it.
        context.onMadeVoice = [this] (const juce::File& file) { client->addVoice (file); };
        offer ({ "Me", "Me - Deep" });
    }

    // The cards go before the client they feed, and the client stops before the base class deletes
    // the app folder its files are in. The base resets the picker again, which does nothing to an
    // empty pointer.
    void TearDown() override
    {
        picker.reset();
        stopClient();
        VoiceCardsTest::TearDown();
    }

    /** A second of a sung-like C4 in stereo at 44.1 kHz, written outside the voices folder. */
    juce::File recording (const juce::String& name) const
    {
        constexpr double rate = 44100.0;
        juce::AudioBuffer<float> audio (2, (int) rate);
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            float x = 0.0f;
            // Six harmonics with amplitudes 0.3, 0.15, 0.1 and so on add up to at most 0.735, so
            // the 16-bit file never clips. The right channel is half as loud, which makes the file
            // truly stereo.
            for (int h = 1; h <= 6; ++h)
                x += 0.3f / (float) h * (float) std::sin (juce::MathConstants<double>::twoPi * 261.63 * h * i / rate);
            audio.setSample (0, i, x);
            audio.setSample (1, i, 0.5f * x);
        }
        const auto file = app.getChildFile ("recordings").getChildFile (name);
        EXPECT_TRUE (sv::song::writeWav (file, audio, rate, 16));
        return file;
    }

    // Sleeping is enough here because the client works through its commands on its own thread. It
    // waits at most about 20 seconds (4000 x 5 ms), and the count must then be exactly n, so one
    // command too many fails as well.
    bool waitForCommands (int n) const
    {
        for (int i = 0; i < 4000 && client->commandsDone() < n; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        return client->commandsDone() == n;
    }
};

TEST_F (VoiceCardsVariantsTest, TheSixVoicesGoToTheHelperInOrderAndTheCardsShowThemOnTheirTab)
{
    picker->makeVariants (recording ("Me.wav"));
    EXPECT_EQ (picker->status, "Making five voices from \"Me\"...");
    // ASSERT, since everything after this depends on the worker having finished; the status is
    // printed to show where it stopped.
    ASSERT_TRUE (pumpUntil ([this] { return picker->status.startsWith ("Adding"); })) << picker->status;
    EXPECT_EQ (picker->status, "Adding 6 voices made from \"Me\" (they appear here in a moment)");
    EXPECT_EQ (picker->tab, cards::madeFromYours);
    EXPECT_TRUE ((bool) picker->madeTab.getProperties()["primary"]);
    EXPECT_FALSE ((bool) picker->allTab.getProperties()["primary"]);

    ASSERT_TRUE (waitForCommands (6));
    const auto uploads = helper.requestsFor ("/api/upload");
    // The recording itself comes first and its five variants follow, which makes the six in the
    // status line.
    const juce::StringArray names{ "Me.wav", "Me - Deep.wav", "Me - Warm.wav", "Me - Raspy.wav", "Me - Bright.wav", "Me - Airy.wav" };
    // The sizes must agree before the loop, which indexes the uploads by the names.
    ASSERT_EQ ((int) uploads.size(), names.size());
    for (int i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ (uploads[(size_t) i].query ("kind"), "voice") << names[i];
        EXPECT_EQ (uploads[(size_t) i].query ("name"), names[i]);
        EXPECT_TRUE (app.getChildFile ("voices").getChildFile (names[i]).existsAsFile()) << names[i];
    }

    // Painted on "Made from yours": only the made voice's card, and the status line under the grid.
    const auto drawn = svtest::drawComponent (*picker);
    // The chooser still holds only the two voices offered in SetUp, so the six just sent have no
    // cards yet.
    ASSERT_EQ (picker->cards.size(), 1u);
    EXPECT_EQ (picker->cards[0].second, "Me - Deep");
    const auto* line = drawn.startingWith ("Adding 6 voices made from");
    ASSERT_NE (line, nullptr);
    EXPECT_GT (line->baseline, (float) cards::layout (1120, 760).grid.getBottom());
}

TEST_F (VoiceCardsVariantsTest, ClosingTheCardsDuringTheRunStillMakesAndSendsEveryVoice)
{
    picker->makeVariants (recording ("Later.wav"));
    // Destroyed while the run is under way, so the results must reach the context without going
    // through the picker.
    picker.reset();
    // Two waits in order: first for the six calls to be handed over as messages are pumped, then
    // for the client's thread to finish sending them.
    ASSERT_TRUE (pumpUntil ([this] { return argsOf ("addVoice").size() == 6; })) << argsOf ("addVoice").joinIntoString (" | ");
    ASSERT_TRUE (waitForCommands (6));
    EXPECT_EQ (helper.requestsFor ("/api/upload").size(), 6u);
    EXPECT_TRUE (app.getChildFile ("voices").getChildFile ("Later - Airy.wav").existsAsFile());
}

TEST_F (VoiceCardsVariantsTest, ARecordingNothingReadsIsSaidAndNothingIsSent)
{
    // The extension promises audio and the content is plain text, so the failure has to come from
    // reading the file, not from its name.
    const auto garbage = app.getChildFile ("recordings").getChildFile ("memo.m4a");
    ASSERT_TRUE (garbage.getParentDirectory().createDirectory());
    ASSERT_TRUE (garbage.replaceWithText ("not audio at all"));
    picker->makeVariants (garbage);
    // Waits for any status other than the running one, so a wrong message fails at the comparison
    // below instead of running out the wait.
    ASSERT_TRUE (pumpUntil ([this] { return !picker->status.startsWith ("Making"); }));
    EXPECT_EQ (picker->status, "Couldn't read that recording: try a WAV, M4A or MP3");
    EXPECT_EQ (picker->tab, cards::allVoices);
    EXPECT_TRUE (argsOf ("addVoice").isEmpty());
    // Not even an empty folder may be left behind by a recording that couldn't be read.
    EXPECT_FALSE (app.getChildFile ("voices").exists());
}
} // namespace
