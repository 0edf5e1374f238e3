// The vocal chain panel on the pages' harness: knobs heard at once and stored after a quiet pause,
// never while held, at once on close and never into another part; the module switches, the EQ points,
// Escape, the tap's claim, the analysis taken over only when asked for, and the live signal.

#include "ui/look/LookTestSupport.h"
#include "ui/pages/PageFixture.h"

#include "ui/pages/vocals/VocalKnobs.h"
#include "ui/pages/vocals/VocalPanel.h"

#include <cmath>
#include <memory>

namespace
{
using sv::plugin::HeadlessHost;
namespace rules = sv::ui::vocalchain;

// Drives one panel by hand against a real open song: a test changes a control, passes a time to
// tick and then reads three places. The panel's own chain shows what the user sees, the player
// what is heard, and context.stores together with the song what was kept. The first two change at
// once, the last only when a store goes out. Tests that need full control of the job or the audio
// set context.job or context.player to null before calling make, and the context's own fields
// answer instead.
struct VocalPanelTest : svtest::PageTest
{
    // The panel's clock reads this and no test moves it; later times are passed to tick instead. A
    // change is therefore stamped 10000, tick (10600) still waits and tick (10601) stores.
    juce::uint32 now = 10000;
    // The callback only counts and does not destroy the panel, so one test can close the same
    // panel several times.
    int closes = 0;

    // The base must open its harness before a song can be opened in it, and the context gets its
    // pointers last, when both the song and the player are there to point at.
    void SetUp() override
    {
        PageTest::SetUp();
        openSong ("vocal panel");
        context.job = &p.song;
        context.player = &p.player;
    }

    // Builds a panel the way a page would, but with the fixture's clock and a fixed size. Both
    // lambdas capture the fixture, so the panel must not outlive it; as a local of the test body
    // it is gone first. Track 1 is the part named "vocal (lead)".
    std::unique_ptr<VocalPanel> make (int track = 1)
    {
        auto panel = std::make_unique<VocalPanel> (context, track, [this] { ++closes; });
        panel->clock = [this] { return now; };
        // Card positions are worked out from this size. Tests that write 1120, 760 or the point
        // (560, 420) directly depend on it, so change them together.
        panel->setSize (1120, 760);
        return panel;
    }

    // Looks a knob up by module index and label. Knobs of modules that are not selected are found
    // too, so a test can turn one without first clicking its row.
    static VocalPanel::Knob& knob (VocalPanel& panel, int module, const char* name) { return svtest::knobOf (panel, module, name); }

    static juce::MouseEvent mouse (juce::Component& c, juce::Point<float> at,
                                   juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1)
    {
        return svtest::mouseOn (c, at, mods, clicks);
    }

    // Calls the panel's own handlers directly, so JUCE's hit test is skipped and a child button
    // lying at that point does not get the click.
    static void click (VocalPanel& panel, juce::Point<int> at)
    {
        panel.mouseDown (mouse (panel, at.toFloat()));
        panel.mouseUp (mouse (panel, at.toFloat()));
    }

    // Reads the chain kept in the song, not the panel's working copy. It returns a fresh copy, so
    // call it again after a store rather than holding on to an old result.
    sv::song::VocalChain songChain (int track = 1) const { return p.song.vocalChainOf (track); }
};

TEST_F (VocalPanelTest, AKnobIsHeardAtOnceSwitchesItsModuleAndTheChainOnAndIsStoredAfterAQuietPause)
{
    auto panel = make();
    ASSERT_EQ (panel->knobs.size(), 22u);
    EXPECT_FALSE (panel->chain.on);
    EXPECT_EQ (p.player.tapTrack.load(), 1) << "the tap follows the panel's track";
    panel->tick (now);
    EXPECT_EQ (panel->chainButton.getButtonText(), "Chain: off");

    auto& drive = knob (*panel, 2, "drive"); // Saturate is off in a fresh chain
    // The synchronous notification runs the knob's callback inside setValue, so the checks below
    // need neither a tick nor a pumped message.
    drive.setValue (0.7, juce::sendNotificationSync);
    EXPECT_TRUE (panel->chain.on && panel->chain.mods[2]);
    EXPECT_FLOAT_EQ (panel->chain.satDrive, 0.7f);
    // The player has the new drive here while the song, checked further down, still has the old
    // chain: hearing and storing are separate paths.
    const auto heard = p.player.chainParamsOf (1);
    EXPECT_TRUE (heard.on && heard.satOn);
    EXPECT_NEAR (heard.satDrive, 0.7f, 1e-6);
    EXPECT_TRUE (p.player.mixes[1].chainOn.load());
    panel->tick (now);
    EXPECT_EQ (panel->chainButton.getButtonText(), "Chain: on");
    EXPECT_TRUE (panel->chainButton.getToggleState());

    EXPECT_TRUE (context.stores.empty()) << "nothing stored within the pause";
    EXPECT_FALSE (songChain().on);
    // Exactly 600 ms is still inside the pause; it has to be exceeded, which is why 601 is the
    // first time that stores.
    panel->tick (now + 600);
    EXPECT_TRUE (context.stores.empty());
    panel->tick (now + 601);
    ASSERT_EQ (context.stores.size(), 1u);
    EXPECT_FALSE (panel->dirty);
    // The request carries the part's name as well as its index, which lets a store be refused when
    // another part has taken that index.
    EXPECT_EQ (context.stores[0].part, "vocal (lead)");
    EXPECT_FALSE (context.stores[0].analyse);
    EXPECT_TRUE (songChain().on);
    EXPECT_FLOAT_EQ (songChain().satDrive, 0.7f);

    // Its own store is not taken for someone else's: the version comes back with the store.
    HeadlessHost::pumpMessages (20);
    EXPECT_EQ (panel->seenChainVersion, p.song.getStatus().chainVersion);
    EXPECT_FALSE (panel->storing());
}

// The drag callbacks are called directly, as the slider would call them around a mouse drag.
// Between them the change is dirty and heard, but it may not be stored however old it gets.
TEST_F (VocalPanelTest, AHeldKnobStoresNothingAndReleasingItStoresAfterThePause)
{
    auto panel = make();
    auto& amount = knob (*panel, 1, "amount");
    amount.onDragStart();
    amount.setValue (0.9, juce::sendNotificationSync);
    // All three times are past the 600 ms pause, so each tick would store if the hold were not
    // looked at.
    for (juce::uint32 later : { 700u, 5000u, 60000u })
        panel->tick (now + later);
    EXPECT_TRUE (context.stores.empty()) << "held still for a minute";
    amount.onDragEnd();
    // The clock still reads 10000 at the release, so this tick is 60001 ms past any time taken
    // from it.
    panel->tick (now + 60001);
    ASSERT_EQ (context.stores.size(), 1u);
    EXPECT_FLOAT_EQ (songChain().compAmount, 0.9f);
}

// Destroying the panel is the last chance to keep a change, so the store happens there without
// waiting for the pause. The tap is shared by all panels through the player, so a closing panel
// must look whose track it holds before setting it to -1.
TEST_F (VocalPanelTest, ClosingStoresAWaitingChangeAtOnceAndGivesTheTapBackOnlyWhileItHoldsIt)
{
    auto panel = make();
    knob (*panel, 6, "mix").setValue (0.5, juce::sendNotificationSync);
    panel.reset();
    ASSERT_EQ (context.stores.size(), 1u);
    EXPECT_FLOAT_EQ (songChain().reverbMix, 0.5f);
    EXPECT_EQ (p.player.tapTrack.load(), -1);

    // A panel built before the old one goes keeps the tap.
    auto first = make (1);
    // Building the second panel moves the tap from 1 to 3 while the first still lives. When the
    // first goes, it finds a track that is not its own and must leave it, or the new panel's
    // scopes would go dead.
    auto second = make (3);
    first.reset();
    EXPECT_EQ (p.player.tapTrack.load(), 3);
    EXPECT_EQ (context.stores.size(), 1u) << "a clean panel stores nothing";
}

TEST_F (VocalPanelTest, AStoreMadeForOnePartNeverLandsOnAnotherAtItsIndex)
{
    auto panel = make();
    knob (*panel, 0, "mud").setValue (-4.0, juce::sendNotificationSync);
    // Renaming the part while the change waits has the same effect as another part moving to index
    // 1: the index still fits, the name does not.
    p.song.withOpenSong ([] (sv::song::Song& song, sv::song::job::Status&) { song.parts[1].name = "guitar"; });
    panel->tick (now + 601);
    // The request still goes out; the mismatch is caught when it is applied to the song, so the
    // count is 1 although nothing lands.
    ASSERT_EQ (context.stores.size(), 1u);
    EXPECT_FLOAT_EQ (songChain().eqMudDb, 0.0f) << "the other part keeps its chain";
}

TEST_F (VocalPanelTest, DoubleClickOrAltClickSetsAKnobsDefault)
{
    auto panel = make();
    // Each moved value differs from its default, so a gesture that did nothing would fail. The two
    // gestures come in through different handlers: the double-click through mouseDoubleClick, the
    // Alt-click through mouseDown.
    const struct
    {
        int module;
        const char* name;
        double moved, fallback;
        bool alt;
    } cases[] = { { 2, "mix", 0.3, 1.0, false }, { 6, "pre-delay", 90.0, 20.0, false }, { 0, "low cut", 200.0, 90.0, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& k = knob (*panel, c.module, c.name);
        k.setValue (c.moved, juce::sendNotificationSync);
        k.setBounds (0, 0, 60, 60);
        const juce::Point<float> centre (30.0f, 30.0f);
        if (c.alt)
            k.mouseDown (mouse (k, centre, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier)));
        else
            k.mouseDoubleClick (mouse (k, centre, juce::ModifierKeys::leftButtonModifier, 2));
        EXPECT_DOUBLE_EQ (k.getValue(), c.fallback);
        // value points at the float behind the knob. Checking it as well as getValue shows that
        // the reset also reached that setting: pre-delay must not show 20 while 90 stays behind
        // it.
        EXPECT_FLOAT_EQ (*k.value, (float) c.fallback);
    }
    EXPECT_EQ (knob (*panel, 6, "pre-delay").getTextFromValue (20.0), "20 ms");
}

// A module sounds only when both its own flag and the chain's are on, and a switch click works on
// that combined state. With the chain off and mods[1] true, the first click turns the chain on and
// leaves the flag; the second, with both on, clears the flag.
TEST_F (VocalPanelTest, TheModuleSwitchesAndTheChainButtonFollowTheSwitchRule)
{
    auto panel = make();
    const rules::Card card (panel->getWidth(), panel->getHeight());
    // Aims 10 pixels inside the switch's left edge, at half the row's height. The positions come
    // from the same Card rules as the panel's layout, so the clicks follow if the rows move.
    const auto switchOf = [&] (int i) { return juce::Point<int> (card.switchLeft() + 10, card.moduleRow (i).getCentreY()); };

    EXPECT_TRUE (panel->chain.mods[1]);
    click (*panel, switchOf (1)); // on while the chain is off: the chain comes on
    EXPECT_TRUE (panel->chain.on && panel->chain.mods[1]);
    EXPECT_EQ (panel->selected, 1);
    click (*panel, switchOf (1));
    EXPECT_FALSE (panel->chain.mods[1]);
    click (*panel, { card.moduleRow (5).getX() + 20, card.moduleRow (5).getCentreY() }); // the name: selects only
    EXPECT_EQ (panel->selected, 5);
    EXPECT_FALSE (panel->chain.mods[5]);
    EXPECT_TRUE (panel->pingPongButton.isVisible());

    // The delay's own buttons switch nothing on.
    panel->chainButton.onClick();
    EXPECT_FALSE (panel->chain.on);
    panel->pingPongButton.onClick();
    // Picks note index 2 while the chain is off. Unlike a knob, which brings its module and the
    // chain on, the delay's buttons change only their own setting.
    panel->noteButtons[2].onClick();
    EXPECT_FALSE (panel->chain.on);
    EXPECT_FALSE (panel->chain.mods[5]);
    EXPECT_FALSE (panel->chain.delayPingPong);
    EXPECT_EQ (panel->chain.delayNote, 2);
    panel->tick (now);
    EXPECT_EQ (panel->chainButton.getButtonText(), "Chain: off");
    EXPECT_TRUE (panel->noteButtons[2].getToggleState());
    EXPECT_FALSE (panel->noteButtons[1].getToggleState());
    EXPECT_EQ (closes, 0);
}

// Track 20 lies past the last mixer track, 15. Solo clamps to that track, but the chain is not
// sent to it, so track 15 does not start playing through a chain that belongs elsewhere.
TEST_F (VocalPanelTest, PlayNeedsASongAndSoloActsOnTheNearestTrack)
{
    auto panel = make (20);
    // With its first field at 0 the playhead counts as having no song, whatever the second field
    // says; at 48000 Play goes through.
    context.playhead = { 0.0, 100.0, false };
    panel->playButton.onClick();
    EXPECT_EQ (context.calls.count ("playSongFrom"), 0) << "no song loaded";
    panel->tick (now);
    EXPECT_EQ (panel->playButton.getButtonText(), "Play");
    context.playhead = { 48000.0, 100.0, false };
    panel->playButton.onClick();
    EXPECT_EQ (context.calls.count ("playSongFrom"), 1);

    panel->soloButton.onClick();
    EXPECT_TRUE (context.trackMix (15).solo);
    panel->tick (now);
    EXPECT_EQ (panel->soloButton.getButtonText(), "Solo: on");
    EXPECT_TRUE (context.heardVocal.empty()) << "a track beyond 15 is never heard";
}

TEST_F (VocalPanelTest, EqPointsDragOnlyWhileTheEqShowsAndTheCutIgnoresHeight)
{
    auto panel = make();
    const rules::EqPlot plot (rules::Card (panel->getWidth(), panel->getHeight()));
    // The handle positions come as whole pixels, so a frequency read back from one is slightly
    // off. That is why the checks below allow 0.5 Hz.
    const auto cut = rules::eqPoints (plot, panel->chain)[0].toFloat();
    panel->mouseDown (mouse (*panel, cut));
    // Stops the test if the handle was missed, as the drags after it would then prove nothing.
    ASSERT_EQ (panel->dragPoint, 0);
    panel->mouseDrag (mouse (*panel, cut.translated (0.0f, -60.0f)));
    EXPECT_NEAR (panel->chain.eqLowCutHz, 90.0f, 0.5f) << "up and down changes nothing";
    panel->mouseDrag (mouse (*panel, { (float) plot.x (200.0), cut.y }));
    EXPECT_NEAR (panel->chain.eqLowCutHz, 200.0f, 0.5f);
    EXPECT_NEAR (knob (*panel, 0, "low cut").getValue(), 200.0, 0.5) << "the knob follows";
    panel->tick (now + 5000);
    EXPECT_TRUE (context.stores.empty()) << "never while a point is held";
    panel->mouseUp (mouse (*panel, cut));
    EXPECT_EQ (panel->dragPoint, -1);
    EXPECT_EQ (panel->selected, 0);
    // The same time as the tick during the hold, so only the release can have made the difference.
    panel->tick (now + 5000);
    EXPECT_EQ (context.stores.size(), 1u);

    // Another module shows: the points are not there to grab.
    click (*panel, rules::Card (1120, 760).moduleRow (3).getCentre());
    // Presses the very spot that grabbed the cut before; with module 3 selected, dragPoint has to
    // stay at -1.
    panel->mouseDown (mouse (*panel, cut));
    EXPECT_EQ (panel->dragPoint, -1);
}

TEST_F (VocalPanelTest, EscapeClosesOnlyWithoutModifiersHoverMarksAndTheCloseMarkCloses)
{
    auto panel = make();
    // Returning false leaves the key unhandled, so JUCE can offer it to other components and
    // shortcuts.
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::commandModifier, 0)));
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (closes, 0);
    EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closes, 1);
    // Without a callback Escape still counts as handled, and the empty function must not be
    // called.
    panel->onClose = nullptr;
    EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));

    // Hovering marks the close mark and the module row under the mouse.
    panel->mouseMove (mouse (*panel, panel->closeBox.getCentre().toFloat()));
    EXPECT_TRUE (panel->closeHover);
    const auto row = rules::Card (panel->getWidth(), panel->getHeight()).moduleRow (2);
    panel->mouseMove (mouse (*panel, row.getCentre().toFloat()));
    EXPECT_FALSE (panel->closeHover);
    EXPECT_EQ (panel->hovered, 2);
    panel->mouseMove (mouse (*panel, { 5.0f, 5.0f }));
    EXPECT_EQ (panel->hovered, -1);

    // The close mark and a click outside the card close; a click on the card does not.
    panel->onClose = [this] { ++closes; };
    click (*panel, panel->closeBox.getCentre());
    click (*panel, { 5, 5 });
    click (*panel, { 560, 420 });
    // One close from Escape, one from the mark and one from the point (5, 5) outside the card;
    // (560, 420) lies on the card and adds none.
    EXPECT_EQ (closes, 3);
}

// Follows the version number through a whole analysis. A new version is normally just noted in
// seenChainVersion; only while analysing, and only after the panel's own store has come back, does
// it replace the chain on show.
TEST_F (VocalPanelTest, AnAnalysisIsTakenOnlyWhenAskedForAndOnlyOnceTheStoreBeforeItCameBack)
{
    context.job = nullptr; // the job's state as the test sets it
    context.songChain.on = true;
    context.chainJob = { 4, false };
    auto panel = make();
    knob (*panel, 6, "size").setValue (0.9, juce::sendNotificationSync);

    // A chain stored elsewhere is not shown.
    context.songChain.reverbSize = 0.2f;
    context.chainJob.version = 5;
    panel->tick (now);
    EXPECT_FLOAT_EQ (panel->chain.reverbSize, 0.9f);
    EXPECT_EQ (panel->seenChainVersion, 5);

    // Held stores are kept as functions and take effect when the test calls them, which opens a
    // gap between asking for the analysis and the store being made.
    context.holdStores = true;
    panel->analyzeButton.onClick();
    ASSERT_EQ (context.heldStores.size(), 1u);
    EXPECT_TRUE (panel->analysing);
    EXPECT_FALSE (panel->dirty);
    context.chainJob = { 6, true }; // the job moved before the store came back: not taken yet
    panel->tick (now);
    EXPECT_TRUE (panel->analysing);
    context.heldStores[0]();
    ASSERT_EQ (context.stores.size(), 1u);
    ASSERT_TRUE (context.stores[0].chain.has_value()) << "the waiting change goes first";
    EXPECT_FLOAT_EQ (context.stores[0].chain->reverbSize, 0.9f);
    EXPECT_TRUE (context.stores[0].analyse);
    // Delivers the store's completion to the panel. Without it the next tick would still treat the
    // store as under way and would not take version 7.
    HeadlessHost::pumpMessages (20);

    context.songChain.reverbSize = 0.33f;
    context.songChain.analysis = "bright voice\nlots of air";
    context.chainJob = { 7, false };
    // Remembering the count lets the check below ask for exactly one more send, so neither a
    // missing nor a doubled one passes.
    const auto heardBefore = context.heardVocal.size();
    panel->tick (now);
    EXPECT_FALSE (panel->analysing);
    EXPECT_FLOAT_EQ (panel->chain.reverbSize, 0.33f);
    EXPECT_NEAR (knob (*panel, 6, "size").getValue(), 0.33, 1e-6) << "the knobs follow";
    EXPECT_EQ (context.heardVocal.size(), heardBefore + 1) << "heard at once";
    // Moving the knobs to the analysed values must not count as an edit, or the panel would store
    // the song's own chain back to it after the pause.
    EXPECT_FALSE (panel->dirty) << "the song already holds it";
}

// The version stays at 3 throughout, so waiting for a new one alone would never end. The panel
// stops once its store is back and no edits are pending.
TEST_F (VocalPanelTest, AnAnalysisThatChangesNothingStopsTheWaiting)
{
    context.job = nullptr;
    context.chainJob = { 3, false };
    auto panel = make();
    panel->analyzeButton.onClick();
    // An empty chain asks for the analysis alone, so the chain already in the song is not written
    // over.
    EXPECT_FALSE (context.stores[0].chain.has_value()) << "nothing waited to be stored";
    panel->tick (now);
    EXPECT_TRUE (panel->analysing) << "the store has not come back";
    context.chainJob.editsPending = true;
    HeadlessHost::pumpMessages (20);
    panel->tick (now);
    EXPECT_TRUE (panel->analysing) << "the analysis still runs";
    context.chainJob.editsPending = false;
    panel->tick (now);
    EXPECT_FALSE (panel->analysing);
}

TEST_F (VocalPanelTest, TheTapsNewestSamplesBecomeScopesSpectrumAndLevelThenSink)
{
    context.player = nullptr; // the test's own rings
    auto panel = make();
    panel->tick (now);
    EXPECT_EQ (panel->level, -90.0f) << "no audio yet";
    EXPECT_TRUE (std::all_of (panel->spectrum.begin(), panel->spectrum.end(), [] (float s) { return s == -100.0f; }));

    // A sine at bin 64 (750 Hz at 48 kHz), whole periods round the ring, read across its wrap.
    const int write = 1000;
    for (int i = 0; i < rules::tapSize; ++i)
    {
        const float v = 0.5f * std::sin (juce::MathConstants<float>::twoPi * 64.0f * (float) i / 4096.0f);
        context.ringLeft[(size_t) i] = v;
        context.ringRight[(size_t) i] = v;
    }
    context.ringLeft[(size_t) write - 1] = 0.25f; // the newest sample, left only
    // ringWrite is the slot to be filled next, so the newest sample is at 999. The 1024-sample
    // scope starts at 1000 - 1024 = -24, which the mask turns into tapSize - 24; this works
    // because the ring's size is a power of two.
    context.ringWrite = write;
    context.meters = { -6.0f, -2.0f };
    context.playhead.playing = true;
    panel->tick (now);

    ASSERT_EQ (panel->scopeLeft.size(), 1024u);
    EXPECT_FLOAT_EQ (panel->scopeLeft.back(), 0.25f);
    EXPECT_FLOAT_EQ (panel->scopeLeft[0], context.ringLeft[(size_t) ((write - 1024) & (rules::tapSize - 1))]);
    EXPECT_FLOAT_EQ (panel->scopeRight.back(), context.ringRight[(size_t) write - 1]);
    // The level follows the peak: 0.5 gives -6.02 dB, while the RMS of the same sine would give
    // about -9.
    EXPECT_NEAR (panel->level, 20.0f * std::log10 (0.5f), 0.1f);
    const auto peak = std::max_element (panel->spectrum.begin(), panel->spectrum.end()) - panel->spectrum.begin();
    EXPECT_EQ (peak, 64);
    // A sine of 0.5 gathers 0.5 x 2048 in its bin, the Hann window halves that, and dividing by
    // 1024 gives 0.5 again, or -6.02 dB. The bin gets there in a single tick from -100, so the
    // rise is not smoothed.
    EXPECT_NEAR (panel->spectrum[64], 20.0f * std::log10 (0.5f * 2048.0f * 0.5f / 1024.0f), 1.0f) << "a Hann window's sine";
    EXPECT_LT (panel->spectrum[300], -60.0f);
    EXPECT_FLOAT_EQ (panel->reduction[0], -6.0f);
    EXPECT_FLOAT_EQ (panel->reduction[1], -2.0f);

    // No new audio: the spectrum sinks, the reductions go back, the level stays.
    const float top = panel->spectrum[64];
    const float level = panel->level;
    // ringWrite has not moved, which marks the audio as old even though the playhead still says
    // playing.
    panel->tick (now);
    // Each idle tick covers 8 % of the way to -100: from -6.02 to about -13.54. The reduction
    // keeps 85 %, from -6 to -5.1.
    EXPECT_NEAR (panel->spectrum[64], top + (-100.0f - top) * 0.08f, 1e-3);
    EXPECT_FLOAT_EQ (panel->reduction[0], -6.0f * 0.85f);
    EXPECT_EQ (panel->level, level);
}

TEST_F (VocalPanelTest, ThePaintShowsTheChainsStateAndTheSelectedModule)
{
    // Declared before the panel so that it is destroyed after it; the panel only borrows it.
    SkyvendaleLookAndFeel look;
    look.applyTheme (2);
    auto panel = make();
    panel->setLookAndFeel (&look);
    // Each call paints the card again into a new recording, so d has to be refreshed after a
    // change.
    const auto card = [&]
    { return svtest::draw (panel->getWidth(), panel->getHeight(), [&] (juce::Graphics& g) { panel->paintCard (g); }); };
    auto d = card();
    EXPECT_NE (d.find ("VOCALCHAIN"), nullptr);
    EXPECT_NE (d.find ("Vocal(lead)"), nullptr) << "the track's name, its first letter in upper case";
    EXPECT_NE (d.startingWith ("OFF"), nullptr);
    EXPECT_NE (d.startingWith ("Off: flip its switch"), nullptr) << "the chain is off";
    // The names are searched for without their spaces, as are the title and the track's name
    // above.
    for (const auto& m : rules::modules)
        EXPECT_NE (d.find (juce::String (m.name).removeCharacters (" ")), nullptr) << m.name;
    EXPECT_NE (d.startingWith ("Press Analyze"), nullptr);

    // Turning a knob of module 0 brings both the EQ and the chain on, which replaces the "Off"
    // sentence with the EQ's own description.
    knob (*panel, 0, "air").setValue (2.0, juce::sendNotificationSync);
    panel->analyzeButton.onClick();
    d = card();
    EXPECT_NE (d.find ("LISTENINGTOYOURVOCAL..."), nullptr);
    EXPECT_NE (d.startingWith ("Dragthepointsanywhere"), nullptr) << "the EQ's description once it is on";
    panel->setLookAndFeel (nullptr);
}
} // namespace
