// The drum grid's requests through the editor's page context: typed drums kept as pad hits by the next
// block, MIDI routed to the drums and handed back, sound swaps and the feel stored for the song job,
// what the dock reads of a drum track, and the kit worker on the processor's counted jobs.

#include "plugin/PluginSong.h"
#include "plugin/PluginTestEnvironment.h"

#include "ui/SkyvendaleEditor.h"
#include "ui/pages/track/DrumGrid.h"

#include <memory>

namespace
{
using sv::plugin::HeadlessHost;

struct DrumContext : ::testing::Test
{
    HeadlessHost host;
    SkyvendaleProcessor& p = host.processor();
    std::unique_ptr<SkyvendaleEditor> editor;

    void SetUp() override
    {
        svtest::skipTheTour();
        editor = std::make_unique<SkyvendaleEditor> (p);
    }
    void TearDown() override
    {
        editor.reset();
        HeadlessHost::pumpMessages (20);
    }

    /** Keys and a drum part, the drum part's own kit as given. */
    void openDrums (const char* name, std::map<int, juce::String> ownKit = {})
    {
        auto s = svtest::makePluginSong (svtest::pluginTestFolder().getChildFile ("editor-drums").getChildFile (name),
                                         { { "Keys" }, { "Drums", 4, false, sv::song::PartKind::drums } });
        s.song.drumSamples = { { 36, "/nowhere/kick.wav" } };
        s.song.parts[1].kit = std::move (ownKit);
        s.song.parts[1].voiceFx[38] = { -6, 0, 0, 0, 0, 0, 0, 0 };
        s.song.parts[1].notes = { { 0.0, 0.25, 36, 0.8f, false, -1 } };
        svtest::openIn (p, s);
    }
};

TEST_F (DrumContext, TypedDrumsAreKeptAsPadHitsByTheNextBlockAndMidiFollowsTheRouting)
{
    auto& context = editor->pageContext;
    host.prepare (48000.0, 512);
    (void) p.pads.takePadHits();
    context.playDrumKey (38, 0.85f);
    EXPECT_TRUE (p.pads.takePadHits().empty()) << "the audio thread keeps them";
    host.process (512);
    auto hits = p.pads.takePadHits();
    ASSERT_EQ (hits.size(), 1u);
    EXPECT_EQ (hits[0].pad, 38);
    EXPECT_FLOAT_EQ (hits[0].velocity, 0.85f);
    EXPECT_EQ (context.takePadHits().size(), 0u);

    // a burst past the ring keeps what fits and never blocks
    for (int i = 0; i < 200; ++i)
        context.playDrumKey (42, 1.0f);
    host.process (512);
    EXPECT_EQ (context.takePadHits().size(), (size_t) sv::plugin::Pads::editorHitSlots - 1);

    // MIDI notes play the drums while the grid routes them
    juce::MidiBuffer note;
    note.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
    context.routeDrumInput (2, true);
    host.process (512, note);
    hits = p.pads.takePadHits();
    ASSERT_EQ (hits.size(), 1u);
    EXPECT_EQ (hits[0].pad, 36) << "note 60 plays the kick";
    context.routeDrumInput (3, false);
    EXPECT_EQ (p.pads.padTrack(), 2) << "another track's hand-back leaves the routing";
    context.routeDrumInput (2, false);
    EXPECT_EQ (p.pads.padTrack(), -1);
    host.process (512, note);
    EXPECT_TRUE (p.pads.takePadHits().empty());
}

TEST_F (DrumContext, SwapsAndTheFeelAreStoredForTheJobAndTheDockReadsTheTrack)
{
    auto& context = editor->pageContext;
    openDrums ("state");
    p.song.noteDrumSwap ("Big Kick 02");
    auto state = context.drumTrackState (1);
    EXPECT_TRUE (state.canSwap);
    EXPECT_EQ (state.voicesWithFx, (std::set<int>{ 38 }));
    EXPECT_EQ (state.swappedIn, "Big Kick 02");
    EXPECT_EQ (state.swapCount, 1);
    EXPECT_TRUE (context.drumTrackState (9).canSwap) << "a track that is not there has no kit of its own";

    context.swapDrumSound (1, 42, 5);
    context.setDrumFeel (1, 0.5f);
    const auto args = p.song.editArgs();
    ASSERT_EQ (args.drumSwaps.count (1), 1u);
    EXPECT_EQ (args.drumSwaps.at (1), (std::pair<int, int>{ 42, 1 }));
    EXPECT_FLOAT_EQ (args.drumFeel, 0.5f);

    openDrums ("own-kit", { { 36, "/nowhere/own.wav" } });
    EXPECT_FALSE (context.drumTrackState (1).canSwap) << "a kit of its own is not swapped";
}

TEST_F (DrumContext, TheKitWorkerRunsAsACountedJobAndStoresItsGain)
{
    openDrums ("kit");
    const sv::ui::Theme* theme = sv::ui::theme (0);
    DrumGrid grid (editor->pageContext, theme);
    grid.track = 1;
    grid.loadKit();
    for (int i = 0; i < 4000 && (grid.kitGeneration->load() < 1 || p.jobs.load() != 0); ++i)
        juce::Thread::sleep (5);
    ASSERT_EQ (grid.kitGeneration->load(), 1);
    EXPECT_EQ (p.jobs.load(), 0);
    const auto lengths = p.pads.drums().sampleLengths();
    for (int note : { 36, 38, 39, 42, 46, 45, 37, 70, 49 })
        EXPECT_EQ (lengths.count (note), 1u) << note;
    const auto gains = p.song.editArgs().kitGains;
    ASSERT_EQ (gains.count (1), 1u);
    EXPECT_GE (gains.at (1), 0.05f);
    EXPECT_LE (gains.at (1), 8.0f);
}
} // namespace
