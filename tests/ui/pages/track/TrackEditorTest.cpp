// The dock's track editor: the track it opens, the drum loop it stops, the drum grid it fills from the
// song, and the grid's edits it follows and commits.

#include "ui/pages/PageFixture.h"

#include "ui/pages/track/TrackEditor.h"

namespace
{
using sv::song::Note;
using svtest::PageTest;

Note hit (double start, int pitch = 36)
{
    return { start, 0.0, pitch, 0.8f, false, -1 };
}

TEST_F (PageTest, TheDockOpensTracksClampedAndStopsTheLoopOnlyForAnotherTrack)
{
    openSong ("dock");
    TrackEditor dock (context, theme);
    EXPECT_EQ (dock.dockTab, -1);
    EXPECT_TRUE (dock.bigDrums);
    EXPECT_TRUE (dock.bigNotes);
    EXPECT_TRUE (dock.drumGrid.biggerButton.getToggleState()) << "the dock starts big";
    EXPECT_EQ (dock.noteGrid.biggerButton.getButtonText(), "smaller");
    dock.select (2);
    EXPECT_EQ (dock.track, 2);
    dock.drumGrid.playOrStop();
    ASSERT_EQ (p.songTransport.auditionLoopTrack(), 2);
    dock.select (2);
    EXPECT_EQ (p.songTransport.auditionLoopTrack(), 2) << "the open track again keeps the loop";
    EXPECT_TRUE (p.songTransport.isPlaying());
    dock.select (40);
    EXPECT_EQ (dock.track, 3);
    EXPECT_EQ (p.songTransport.auditionLoopTrack(), -1);
    EXPECT_EQ (p.player.liveTrack.load(), -1);
    EXPECT_FALSE (p.songTransport.isPlaying());
    dock.select (-5);
    EXPECT_EQ (dock.track, 0);
    EXPECT_EQ (dock.calls.last ("select"), "-5");
}

TEST_F (PageTest, ADrumPartFillsTheDrumGridWhoseEditsAreKeptAndCommittedAfterAQuietSpell)
{
    auto s = svtest::makePluginSong (svtest::pluginTestFolder().getChildFile ("pages").getChildFile ("dock-drums"),
                                     { { "Keys" }, { "Drums", 4, false, sv::song::PartKind::drums } },
                                     { { "intro", 0, 2, 0.3f }, { "verse 1", 2, 4, 0.5f } });
    s.song.parts[1].notes = { hit (9), hit (10, 38) };
    svtest::openIn (p, s);
    TrackEditor dock (context, theme);
    dock.setSize (900, 400);

    dock.select (0);
    EXPECT_FALSE (dock.drumGrid.isVisible()) << "not a drum part";
    dock.select (1);
    auto& grid = dock.drumGrid;
    ASSERT_TRUE (grid.isVisible());
    EXPECT_EQ (grid.track, 1);
    EXPECT_EQ (grid.bars, 6);
    EXPECT_EQ (grid.sections.size(), 2u);
    EXPECT_EQ (grid.notes, s.song.parts[1].notes);
    EXPECT_DOUBLE_EQ (grid.viewStart, 8) << "the view opens on the first note's bar";
    EXPECT_DOUBLE_EQ (grid.viewBeats, 16);
    EXPECT_DOUBLE_EQ (p.songTransport.auditionStart(), 8) << "the visible bars are the loop";

    // an edit not yet sent survives a reload of the same track
    grid.notes.push_back (hit (20, 42));
    grid.pushUndo();
    grid.dirty = true;
    grid.lastEdit = juce::Time::getMillisecondCounter();
    dock.select (1);
    EXPECT_EQ (grid.notes.size(), 3u);
    EXPECT_EQ (grid.undo.size(), 1u);

    const auto& status = context.status();
    dock.refresh ({ status, grid.lastEdit + 300 });
    EXPECT_TRUE (grid.dirty) << "sent only after a quiet spell";
    dock.refresh ({ status, grid.lastEdit + 400 });
    EXPECT_FALSE (grid.dirty);
    EXPECT_TRUE (grid.committing);
    EXPECT_EQ (context.calls.last ("setNotes"), "1, 3");

    // the job's new version reopens the track with its notes and ends the commit
    const int version = status.songVersion;
    for (int i = 0; i < 600 && context.status().songVersion == version; ++i)
        sv::plugin::HeadlessHost::pumpMessages (50);
    ASSERT_NE (context.status().songVersion, version);
    dock.refresh (tick());
    EXPECT_FALSE (grid.committing);
    EXPECT_EQ (grid.notes.size(), 3u);
    EXPECT_EQ (p.song.partView (1).notes.size(), 3u);

    // the play button follows a loop the processor plays
    p.songTransport.auditionLoop (1, 8, 16);
    p.songTransport.playOn();
    dock.refresh (tick());
    EXPECT_EQ (grid.playButton.getButtonText(), "stop");
    p.songTransport.stopHere();
    dock.refresh (tick());
    EXPECT_EQ (grid.playButton.getButtonText(), "play");
}
TEST_F (PageTest, ADrumTrackBringsItsRowsFeelAndKitAndTheRefreshFollowsSwapsAndHits)
{
    auto s = svtest::makePluginSong (svtest::pluginTestFolder().getChildFile ("pages").getChildFile ("dock-kit"),
                                     { { "Keys" }, { "Drums", 4, false, sv::song::PartKind::drums } }, { { "verse", 0, 4, 0.5f } });
    s.song.parts[1].notes = { hit (0), hit (1, 42), hit (2, 51) };
    s.song.drumSamples = { { 60, "/nowhere/perc.wav" } };
    s.song.groove.valid = true;
    s.song.groove.amount = 0.5f;
    svtest::openIn (p, s);
    TrackEditor dock (context, theme);
    dock.setSize (900, 400);
    dock.setVisible (true);
    auto& grid = dock.drumGrid;
    const auto kitLoads = [&] { return argsOf ("launchCounted").size(); };

    dock.select (1);
    EXPECT_EQ (grid.rows, (std::vector<int>{ 60, 51, 46, 42, 39, 38, 36 }));
    EXPECT_EQ (grid.feelButton.getButtonText(), "feel 50%") << "the song's feel";
    EXPECT_EQ (kitLoads(), 1);
    dock.select (1);
    EXPECT_EQ (kitLoads(), 1) << "the same kit is not loaded again";
    dock.select (0);
    dock.select (1);
    EXPECT_EQ (kitLoads(), 2) << "another track empties the kit key";

    context.drumState = { true, { 38 }, "Big Kick 02", 4 };
    context.padHits = { { 70, 0.8f, 1.0, false } };
    const auto at = juce::Time::getMillisecondCounter();
    dock.refresh ({ context.status(), at });
    EXPECT_TRUE (grid.canSwap);
    EXPECT_EQ (grid.voicesWithFx, (std::set<int>{ 38 }));
    EXPECT_EQ (grid.nowMessage, "Big Kick 02");
    EXPECT_EQ (grid.nowUntil, at + 5000);
    EXPECT_EQ (context.calls.last ("routeDrumInput"), "1, true") << "MIDI notes go to the drums while they show";
    EXPECT_EQ (grid.rows.front(), 70) << "a hit of a new voice brings its row";

    // a swapped row is heard once its kit is in
    for (int i = 0; i < 200 && grid.kitGeneration->load() < 2; ++i)
        juce::Thread::sleep (5); // the kit loads above, on their workers
    grid.swappedNote = 38;
    grid.kitGenerationAtSwap = grid.kitGeneration->load();
    dock.refresh ({ context.status(), at });
    EXPECT_TRUE (argsOf ("auditionDrum").isEmpty());
    ++*grid.kitGeneration;
    dock.refresh ({ context.status(), at });
    EXPECT_EQ (argsOf ("auditionDrum"), juce::StringArray ({ "38, 0.9" }));
    EXPECT_EQ (grid.swappedNote, -1);

    dock.setVisible (false);
    dock.refresh ({ context.status(), at });
    EXPECT_EQ (context.calls.last ("routeDrumInput"), "1, false") << "hidden, the drums give MIDI back";
}
} // namespace
