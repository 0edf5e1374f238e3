// The vocal chain panel on the editor's own context over audio blocks: the dock's button opens it on
// the vocal, the played stem moves its spectrum, level and reduction, which sink once stopped; its
// chain waits for its own store (the housekeeping leaves it), and "Analyze" stores a waiting change
// before the analysis.

#include "plugin/PluginSong.h"
#include "plugin/PluginTestEnvironment.h"

#include "song/render/ChainParams.h"
#include "ui/SkyvendaleEditor.h"
#include "ui/pages/vocals/VocalKnobs.h"
#include "ui/pages/vocals/VocalPanel.h"

#include <algorithm>
#include <memory>

namespace
{
using sv::plugin::HeadlessHost;

// Runs the panel inside a real editor over a headless processor, so that the dock, player, song
// store and housekeeping all take part. SetUp opens a two-track song whose second track, index 1,
// is the vocal that the tests work on. open() then presses the dock's button, and each test
// changes knobs, feeds audio through blocks() and calls the panel's tick() by hand with a time of
// its choosing. Stores and analyses finish later, so pumpUntil() has to run the message loop
// before their results are read.
struct VocalPanelLive : ::testing::Test
{
    HeadlessHost host;
    SkyvendaleProcessor& p = host.processor();
    std::unique_ptr<SkyvendaleEditor> editor;

    void SetUp() override
    {
        svtest::skipTheTour();
        editor = std::make_unique<SkyvendaleEditor> (p);
        auto s = svtest::makePluginSong (svtest::pluginTestFolder().getChildFile ("vocal-live"), { { "Keys" }, { "vocal (lead)", 2 } },
                                         { { "verse", 0, 2, 0.8f } }, 120.0, 3.0);
        s.infos[1].vocal = true;
        svtest::openIn (p, s);
        host.prepare (48000.0, 512);
        p.setNonRealtime (true); // the stems' reads wait for their frames
        // The housekeeping tick hands the opened song to the player.
        ASSERT_TRUE (pumpUntil ([this] { return p.songTransport.length() > 0; }, 10000));
    }
    // The editor is destroyed before the messages are pumped, so whatever it left queued is
    // delivered while the host still lives.
    void TearDown() override
    {
        editor.reset();
        HeadlessHost::pumpMessages (20);
    }

    // Sets the dock's track directly and calls the button's handler, so no mouse or layout is
    // involved. The returned reference belongs to the dock and dies when vocalPanel is reset.
    VocalPanel& open()
    {
        auto& dock = editor->dock.trackEditor;
        dock.track = 1;
        dock.chainButton.onClick();
        auto* panel = dynamic_cast<VocalPanel*> (dock.vocalPanel.get());
        EXPECT_NE (panel, nullptr);
        return *panel;
    }

    static VocalPanel::Knob& knob (VocalPanel& panel, int module, const char* name) { return svtest::knobOf (panel, module, name); }

    // Time is counted in pumped slices of 20 ms, not read from a clock: a limit of 10000 allows
    // 500 rounds. The last done() catches a condition that came true during the final slice.
    static bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 60000)
    {
        for (int waited = 0; waited < timeoutMs; waited += 20)
        {
            if (done())
                return true;
            HeadlessHost::pumpMessages (20);
        }
        return done();
    }

    void blocks (int count)
    {
        for (int i = 0; i < count; ++i)
            host.process (512);
    }
};

TEST_F (VocalPanelLive, APlayedVocalMovesTheSpectrumLevelAndReductionWhichSinkOnceStopped)
{
    auto& panel = open();
    EXPECT_EQ (panel.getParentComponent(), editor.get()) << "over the whole editor";
    EXPECT_EQ (panel.getBounds(), editor->getLocalBounds());
    EXPECT_EQ (p.player.tapTrack.load(), 1);
    knob (panel, 1, "amount").setValue (1.0, juce::sendNotificationSync); // the compressor at full, the chain on
    panel.tick (juce::Time::getMillisecondCounter());
    EXPECT_EQ (panel.level, -90.0f) << "nothing played yet";

    // 40 blocks of 512 frames are 20480 frames, about 0.43 s at 48 kHz, which is more than the
    // 1024 samples the scope is expected to hold.
    editor->pageContext.playSongFrom (0.0);
    blocks (40);
    panel.tick (juce::Time::getMillisecondCounter());
    const float top = *std::max_element (panel.spectrum.begin(), panel.spectrum.end());
    EXPECT_GT (top, -60.0f);
    EXPECT_GT (panel.level, -40.0f);
    EXPECT_EQ (panel.scopeLeft.size(), 1024u);
    EXPECT_LT (panel.reduction[0], -0.1f) << "the compressor works on the vocal";

    editor->pageContext.stopSong();
    blocks (2);
    // Taken after the stop but before the next ticks. Reductions are negative, so sinking back
    // towards 0 dB must give a greater value than this one.
    const float reduced = panel.reduction[0];
    for (int i = 0; i < 5; ++i)
        panel.tick (juce::Time::getMillisecondCounter());
    EXPECT_LT (*std::max_element (panel.spectrum.begin(), panel.spectrum.end()), top);
    EXPECT_GT (panel.reduction[0], reduced);

    editor->dock.trackEditor.vocalPanel.reset();
    EXPECT_EQ (p.player.tapTrack.load(), -1) << "the tap goes back with the panel";
}

TEST_F (VocalPanelLive, TheHousekeepingLeavesThePanelsChainToItsOwnStoreWhichDropsTheHeldChain)
{
    auto& panel = open();
    EXPECT_FALSE (p.mastering.heldTrackChain (1).has_value()) << "the song's own chain is not held";
    knob (panel, 6, "mix").setValue (0.6, juce::sendNotificationSync);
    ASSERT_TRUE (p.mastering.heldTrackChain (1).has_value());
    EXPECT_TRUE (p.player.mixes[1].chainOn.load());
    // Called directly while the knob's change still waits, the moment at which housekeeping could
    // take the held chain for its own work.
    p.housekeeping.tick();
    EXPECT_FALSE (p.song.vocalChainOf (1).on) << "not stored behind the panel's pause";
    EXPECT_TRUE (p.mastering.heldTrackChain (1).has_value()) << "still what the track plays";

    // A time 700 ms ahead passes the 600 ms quiet period without sleeping. The tick only starts
    // the store, hence the wait that follows.
    panel.tick (juce::Time::getMillisecondCounter() + 700);
    ASSERT_TRUE (pumpUntil ([&] { return !panel.storing(); }));
    EXPECT_FLOAT_EQ (p.song.vocalChainOf (1).reverbMix, 0.6f);
    EXPECT_FALSE (p.mastering.heldTrackChain (1).has_value());
    EXPECT_EQ (panel.seenChainVersion, p.song.getStatus().chainVersion);
}

TEST_F (VocalPanelLive, AnalyzeStoresAWaitingChangeFirstThenTakesTheAnalysedChain)
{
    auto& panel = open();
    // The base for counting versions: the waiting change's store adds one and the analysis adds
    // another, so the test expects before + 1 and then before + 2.
    const int before = p.song.getStatus().chainVersion;
    knob (panel, 3, "frequency").setValue (8000.0, juce::sendNotificationSync);
    panel.analyzeButton.onClick();
    EXPECT_TRUE (panel.analysing);
    ASSERT_TRUE (pumpUntil ([&] { return !panel.storing(); }));
    EXPECT_EQ (panel.seenChainVersion, before + 1) << "its own store, not taken for the analysis";
    EXPECT_FLOAT_EQ (p.song.vocalChainOf (1).deessWhereHz, 8000.0f) << "stored before the analysis";

    // The analysis is a second wait because the flag stays set through the store. Only once it
    // clears are the chain and its version final.
    ASSERT_TRUE (pumpUntil ([&] { return !panel.analysing; }));
    EXPECT_EQ (p.song.getStatus().message, "vocal analysed: its chain is set up");
    EXPECT_EQ (p.song.getStatus().chainVersion, before + 2);
    EXPECT_EQ (panel.chain, p.song.vocalChainOf (1)) << "the analysis's chain taken over";
    EXPECT_TRUE (panel.chain.analysis.isNotEmpty());
    EXPECT_FALSE (panel.dirty);
    EXPECT_EQ (sv::song::paramsFrom (panel.chain).deessFreq, p.player.chainParamsOf (1).deessFreq) << "and heard";
}
} // namespace
