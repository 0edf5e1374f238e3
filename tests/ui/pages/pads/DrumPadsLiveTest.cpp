// The drum pads panel on the editor's own context: the dock's button opens it over the editor and its
// Escape closes it on a later turn; over audio blocks MIDI notes land on the pads' sounds and glow
// them, and a take records them only while the transport runs.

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
} // namespace
