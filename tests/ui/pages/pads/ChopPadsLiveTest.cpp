// The chop pads panel on the editor's own context and the processor over audio blocks: the dock's
// button opens it on the open vocal, MIDI notes from C1 up play pads 1 to 16 and wrap after, and
// closing it gives the notes back with the pads silent.

#include "plugin/PluginSong.h"
#include "plugin/PluginTestEnvironment.h"

#include "ui/SkyvendaleEditor.h"
#include "ui/pages/pads/ChopPanel.h"

#include <memory>

namespace
{
using sv::plugin::HeadlessHost;

struct ChopPadsLive : ::testing::Test
{
    HeadlessHost host;
    SkyvendaleProcessor& p = host.processor();
    std::unique_ptr<SkyvendaleEditor> editor;

    void SetUp() override
    {
        svtest::skipTheTour();
        editor = std::make_unique<SkyvendaleEditor> (p);
        auto s = svtest::makePluginSong (svtest::pluginTestFolder().getChildFile ("chops-live"), { { "Keys" }, { "vocal chops", 2 } });
        // The vocal is its own stem, cut into 16 chops of 25 ms.
        auto& part = s.song.parts[1];
        part.kind = sv::song::PartKind::lead;
        part.samplePath = s.infos[1].file;
        for (int i = 0; i < 16; ++i)
            part.chops.push_back ({ 0.03 * i, 0.025, 0.0 });
        svtest::openIn (p, s);
        host.prepare (48000.0, 512);
    }
    void TearDown() override
    {
        editor.reset();
        HeadlessHost::pumpMessages (20);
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
