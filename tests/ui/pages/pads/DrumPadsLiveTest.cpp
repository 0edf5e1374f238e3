// The pad panels on the editor's own context. The drum pads: the dock's button opens them over the
// editor and their Escape closes them on a later turn; over audio blocks MIDI notes land on the pads'
// sounds and glow them, and a take records them only while the transport runs. The chop pads: opened
// on the open vocal, MIDI notes from C1 up play pads 1 to 16 and wrap after, and closing them gives the
// notes back with the pads silent.

#include "plugin/PluginSong.h"
#include "plugin/PluginTestEnvironment.h"

#include "ui/SkyvendaleEditor.h"
#include "ui/pages/pads/ChopPanel.h"
#include "ui/pages/pads/DrumPadPanel.h"

#include <memory>

namespace
{
using sv::plugin::HeadlessHost;

struct DrumPadsLive : ::testing::Test
{
    HeadlessHost host;
    SkyvendaleProcessor& p = host.processor();
    std::unique_ptr<SkyvendaleEditor> editor;

    void SetUp() override
    {
        svtest::skipTheTour();
        editor = std::make_unique<SkyvendaleEditor> (p);
        auto s = svtest::makePluginSong (svtest::pluginTestFolder().getChildFile ("pads-live"),
                                         { { "Keys" }, { "Drums", 4, false, sv::song::PartKind::drums } });
        svtest::openIn (p, s);
        host.prepare (48000.0, 512);
    }
    void TearDown() override
    {
        editor.reset();
        HeadlessHost::pumpMessages (20);
    }

    /** Notes 60, 61 and 44 in one block: a kick, a snare and a hat. */
    static juce::MidiBuffer threeNotes()
    {
        juce::MidiBuffer notes;
        notes.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
        notes.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100), 100);
        notes.addEvent (juce::MidiMessage::noteOn (1, 44, (juce::uint8) 64), 200);
        return notes;
    }
};

TEST_F (DrumPadsLive, TheDocksButtonOpensThePanelOverTheEditorAndItsEscapeClosesItLater)
{
    auto& dock = editor->dock.trackEditor;
    dock.track = 1; // the drum part open in the dock
    ASSERT_TRUE (dock.padsButton.onClick != nullptr);
    dock.padsButton.onClick();
    auto* panel = dynamic_cast<DrumPadPanel*> (dock.padPanel.get());
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->track, 1);
    EXPECT_EQ (panel->getParentComponent(), editor.get());
    EXPECT_EQ (panel->getBounds(), editor->getLocalBounds());
    EXPECT_TRUE (p.pads.padPanelOpen());

    dock.chopButton.onClick(); // a drum track has no vocal: its panel says so and holds the notes while open
    ASSERT_NE (dynamic_cast<ChopPanel*> (dock.chopPanel.get()), nullptr);
    EXPECT_EQ (p.pads.chopTrack(), 1);
    dock.chopPanel.reset();
    EXPECT_EQ (p.pads.chopTrack(), -1);

    ASSERT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (dock.padPanel.get(), panel);
    HeadlessHost::pumpMessages (40);
    EXPECT_EQ (dock.padPanel, nullptr);
    EXPECT_FALSE (p.pads.padPanelOpen());

    // Again, closed on its close mark.
    dock.padsButton.onClick();
    panel = dynamic_cast<DrumPadPanel*> (dock.padPanel.get());
    ASSERT_NE (panel, nullptr);
    const auto mark = panel->closeBox.getCentre().toFloat();
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    panel->mouseDown ({ source, mark, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, panel, panel,
                        juce::Time::getCurrentTime(), mark, juce::Time::getCurrentTime(), 1, false });
    HeadlessHost::pumpMessages (40);
    EXPECT_EQ (dock.padPanel, nullptr);
}

TEST_F (DrumPadsLive, MidiNotesGlowTheirPadsAndRecordOnlyWhileTheTransportRuns)
{
    DrumPadPanel panel (editor->pageContext, 1, [] {});
    panel.setBounds (0, 0, 1120, 760);
    (void) p.pads.takePadHits();
    panel.timerCallback(); // the tick routes MIDI to the pads
    host.process (512, threeNotes());
    panel.timerCallback();
    const auto now = juce::Time::getMillisecondCounter();
    ASSERT_EQ (panel.lastHit.size(), 3u);
    for (const int note : { 36, 38, 42 })
        EXPECT_GT (sv::ui::pads::glow (now, panel.lastHit[note]), 0.5f) << "pad " << note << " glows";

    panel.toggleRecord();
    host.process (512, threeNotes());
    panel.timerCallback();
    EXPECT_TRUE (panel.takeHits.empty()) << "the transport stands";

    p.songTransport.setTempo (120.0);
    p.songTransport.setLength (48000 * 60);
    p.songTransport.playOn();
    host.process (512);
    host.process (512, threeNotes());
    panel.timerCallback();
    ASSERT_EQ (panel.takeHits.size(), 3u);
    EXPECT_EQ (panel.takeHits[0].pad, 36);
    EXPECT_EQ (panel.takeHits[1].pad, 38);
    EXPECT_EQ (panel.takeHits[2].pad, 42);
    EXPECT_GT (panel.takeHits[2].beat, panel.takeHits[0].beat) << "each at its place in the block";

    p.songTransport.stopHere();
    host.process (512);
    panel.timerCallback();
    EXPECT_EQ (panel.status, "Added 3 hits to the drums (Undo takes them back)");
    EXPECT_TRUE (panel.takeHits.empty());
}

/** The same editor on a song whose "vocal chops" is its own stem, cut into 16 chops of 25 ms. */
struct ChopPadsLive : DrumPadsLive
{
    void SetUp() override
    {
        DrumPadsLive::SetUp();
        auto s = svtest::makePluginSong (svtest::pluginTestFolder().getChildFile ("chops-live"), { { "Keys" }, { "vocal chops", 2 } });
        auto& part = s.song.parts[1];
        part.kind = sv::song::PartKind::lead;
        part.samplePath = s.infos[1].file;
        for (int i = 0; i < 16; ++i)
            part.chops.push_back ({ 0.03 * i, 0.025, 0.0 });
        svtest::openIn (p, s);
    }

    static int activeVoices (SkyvendaleProcessor& p)
    {
        int active = 0;
        for (const auto& v : p.pads.chops().voicesSnapshot())
            active += v.active ? 1 : 0;
        return active;
    }
};

TEST_F (ChopPadsLive, MidiFromC1PlaysPadsOneToSixteenAndWrapsAndClosingHandsTheNotesBack)
{
    auto& dock = editor->dock.trackEditor;
    dock.track = 1;
    dock.chopButton.onClick();
    auto* panel = dynamic_cast<ChopPanel*> (dock.chopPanel.get());
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getParentComponent(), editor.get());
    for (int i = 0; i < 400 && panel->loading; ++i)
        HeadlessHost::pumpMessages (5);
    ASSERT_FALSE (panel->loading);
    ASSERT_EQ (panel->chops.size(), 16u);
    EXPECT_EQ (p.pads.chopTrack(), 1);
    EXPECT_EQ (p.pads.chops().sampleLengths().size(), 16u);

    (void) p.pads.takePadHits();
    juce::MidiBuffer notes;
    for (int i = 0; i < 16; ++i)
        notes.addEvent (juce::MidiMessage::noteOn (1, 36 + i, (juce::uint8) 100), i * 20);
    host.process (512, notes);
    host.process (512);
    EXPECT_EQ (activeVoices (p), 16);
    panel->timerCallback();
    for (int i = 0; i < 16; ++i)
        EXPECT_NE (panel->hitMs[(size_t) i], 0u) << "pad " << i + 1;

    panel->hitMs = {};
    juce::MidiBuffer wrap;
    wrap.addEvent (juce::MidiMessage::noteOn (1, 52, (juce::uint8) 100), 0);
    host.process (512, wrap);
    panel->timerCallback();
    EXPECT_NE (panel->hitMs[0], 0u);
    EXPECT_EQ (panel->picked, 0);
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ (panel->hitMs[(size_t) i], 0u) << "pad " << i + 1;

    dock.chopPanel.reset();
    EXPECT_EQ (p.pads.chopTrack(), -1);
    EXPECT_TRUE (p.pads.chops().sampleLengths().empty());
}
} // namespace
