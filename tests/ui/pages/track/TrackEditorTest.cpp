// The dock's track editor: the track it opens, the drum loop it stops, the drum grid it fills from the
// song, and the grid's edits it follows and commits.

#include "ui/pages/PageFixture.h"

#include "ui/pages/track/TrackEditor.h"

#include <atomic>

namespace
{
using sv::song::Note;
using svtest::PageTest;

// A drum hit has no length, so only its start and pitch vary. The default pitch is 36, the lowest
// row of the drum grid.
Note hit (double start, int pitch = 36)
{
    return { start, 0.0, pitch, 0.8f, false, -1 };
}

// Gives a song a folder of its own under the tests' folder, so that tests with different names do
// not write over each other's songs.
juce::File dockFolder (const juce::String& name)
{
    return svtest::pluginTestFolder().getChildFile ("pages").getChildFile (name);
}

// The processor's grid transport with the song's rolling and its play head set by the test.
struct RollingTransport final : sv::ui::GridTransport
{
    // Keeps only a reference, so the wrapped transport has to outlive this one.
    explicit RollingTransport (sv::ui::GridTransport& r) : real (r) {}
    bool songRolling() const override { return rolling; }
    bool playSwitch() const override { return real.playSwitch(); }
    // Turns beats into samples at 48 kHz: at 120 bpm, 24 beats are 12 seconds, or 576000.
    double songPosition() const override { return beats * 60.0 / real.songBpm() * 48000.0; }
    double songBpm() const override { return real.songBpm(); }
    int loopTrack() const override { return real.loopTrack(); }
    int previewTrack() const override { return real.previewTrack(); }
    void setAuditionPattern (std::vector<LiveDrums::Hit> hits, double start, double length) override
    {
        real.setAuditionPattern (std::move (hits), start, length);
    }
    void setLoopRange (double start, double length) override { real.setLoopRange (start, length); }
    void startLoop (int track, double start, double length, double from) override { real.startLoop (track, start, length, from); }
    void endLoop() override { real.endLoop(); }

    // Apart from the rolling flag and the position, calls are passed on to this one, so loops and
    // patterns still reach the processor.
    sv::ui::GridTransport& real;
    bool rolling = false;
    double beats = 0.0; // the play head
};

TEST_F (PageTest, TheDockOpensTracksClampedAndStopsTheLoopOnlyForAnotherTrack)
{
    openSong ("dock");
    TrackEditor dock (context, theme);
    // No track has been opened yet, and -1 stands for no tab.
    EXPECT_EQ (dock.dockTab, -1);
    EXPECT_TRUE (dock.bigDrums);
    EXPECT_TRUE (dock.bigNotes);
    EXPECT_TRUE (dock.drumGrid.biggerButton.getToggleState()) << "the dock starts big";
    // The button's text names what a click would do, so it reads "smaller" while the grid is big.
    EXPECT_EQ (dock.noteGrid.biggerButton.getButtonText(), "smaller");
    dock.select (2);
    EXPECT_EQ (dock.track, 2);
    dock.drumGrid.playOrStop();
    ASSERT_EQ (p.songTransport.auditionLoopTrack(), 2);
    dock.select (2);
    EXPECT_EQ (p.songTransport.auditionLoopTrack(), 2) << "the open track again keeps the loop";
    EXPECT_TRUE (p.songTransport.isPlaying());
    // The song has four tracks, so 40 is held at index 3. That differs from the open track 2, so
    // the loop has to end.
    dock.select (40);
    EXPECT_EQ (dock.track, 3);
    EXPECT_EQ (p.songTransport.auditionLoopTrack(), -1);
    EXPECT_EQ (p.player.liveTrack.load(), -1);
    EXPECT_FALSE (p.songTransport.isPlaying());
    dock.select (-5);
    EXPECT_EQ (dock.track, 0);
    // The log holds the number as it was asked for, before it was held at 0.
    EXPECT_EQ (dock.calls.last ("select"), "-5");
}

TEST_F (PageTest, ADrumPartFillsTheDrumGridWhoseEditsAreKeptAndCommittedAfterAQuietSpell)
{
    auto s = svtest::makePluginSong (svtest::pluginTestFolder().getChildFile ("pages").getChildFile ("dock-drums"),
                                     { { "Keys" }, { "Drums", 4, false, sv::song::PartKind::drums } },
                                     { { "intro", 0, 2, 0.3f }, { "verse 1", 2, 4, 0.5f } });
    // The first hit at beat 9 decides the view: it lies in the bar that starts at beat 8.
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
    // These fields are set by hand to what an edit with the mouse would leave behind: an undo
    // copy, the dirty flag and the time of the edit.
    grid.pushUndo();
    grid.dirty = true;
    grid.lastEdit = juce::Time::getMillisecondCounter();
    dock.select (1);
    // The song still has two hits. Reading them in again would lose the third, which has not been
    // sent.
    EXPECT_EQ (grid.notes.size(), 3u);
    EXPECT_EQ (grid.undo.size(), 1u);

    const auto& status = context.status();
    // refresh takes its time from the tick, so the test steps past the 350 ms without sleeping.
    dock.refresh ({ status, grid.lastEdit + 300 });
    EXPECT_TRUE (grid.dirty) << "sent only after a quiet spell";
    dock.refresh ({ status, grid.lastEdit + 400 });
    EXPECT_FALSE (grid.dirty);
    EXPECT_TRUE (grid.committing);
    // The recorded values are the track and the number of notes sent.
    EXPECT_EQ (context.calls.last ("setNotes"), "1, 3");

    // the job's new version reopens the track with its notes and ends the commit
    const int version = status.songVersion;
    // Waits up to 30 seconds and pumps messages meanwhile, so that work meant for the message
    // thread can run while the job finishes. The old version was copied first because status is a
    // reference that changes underneath.
    for (int i = 0; i < 600 && context.status().songVersion == version; ++i)
        sv::plugin::HeadlessHost::pumpMessages (50);
    ASSERT_NE (context.status().songVersion, version);
    // The flag falls only on this tick, when the dock sees the new version and opens the track
    // again with what the job wrote.
    dock.refresh (tick());
    EXPECT_FALSE (grid.committing);
    EXPECT_EQ (grid.notes.size(), 3u);
    EXPECT_EQ (p.song.partView (1).notes.size(), 3u);

    // the play button follows a loop the processor plays
    p.songTransport.auditionLoop (1, 8, 16);
    // The loop is started on the processor and not with the grid's button, so the button can learn
    // of it only from the refresh.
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
    // The file does not exist. Only the sample's note, which brings a row, and the attempt to load
    // the kit matter here.
    s.song.drumSamples = { { 60, "/nowhere/perc.wav" } };
    s.song.groove.valid = true;
    s.song.groove.amount = 0.5f;
    svtest::openIn (p, s);
    TrackEditor dock (context, theme);
    dock.setSize (900, 400);
    // The MIDI routing checked below depends on the dock being visible, and a JUCE component
    // starts out hidden.
    dock.setVisible (true);
    auto& grid = dock.drumGrid;
    // Counts the recorded launches of background work, which is how a kit load shows from outside.
    const auto kitLoads = [&] { return argsOf ("launchCounted").size(); };

    dock.select (1);
    // The usual five voices are joined by 51 from the song's hits and 60 from its samples, and
    // sorted from the highest pitch down.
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
    // The message's end is reckoned from the tick's time, so it lasts 5 seconds from the refresh
    // that brought it.
    EXPECT_EQ (grid.nowUntil, at + 5000);
    EXPECT_EQ (context.calls.last ("routeDrumInput"), "1, true") << "MIDI notes go to the drums while they show";
    // Pitch 70 is in neither the song nor its kit. It comes from the pad hit above and is sorted
    // in above 60.
    EXPECT_EQ (grid.rows.front(), 70) << "a hit of a new voice brings its row";

    // a swapped row is heard once its kit is in
    for (int i = 0; i < 200 && grid.kitGeneration->load() < 2; ++i)
        juce::Thread::sleep (5); // the kit loads above, on their workers
    // Both earlier kit loads have to be counted before the generation is noted. One that finished
    // later would raise it and pass for the swapped kit.
    grid.swappedNote = 38;
    grid.kitGenerationAtSwap = grid.kitGeneration->load();
    dock.refresh ({ context.status(), at });
    // The generation is still the one noted at the swap, so the new sample is not in yet and
    // nothing may sound.
    EXPECT_TRUE (argsOf ("auditionDrum").isEmpty());
    // Stands in for the end of the swapped kit's load. The next refresh plays the row once and
    // then forgets it.
    ++*grid.kitGeneration;
    dock.refresh ({ context.status(), at });
    EXPECT_EQ (argsOf ("auditionDrum"), juce::StringArray ({ "38, 0.9" }));
    EXPECT_EQ (grid.swappedNote, -1);

    // The grid still has its drum track open, so visibility alone decides who gets the MIDI notes.
    dock.setVisible (false);
    dock.refresh ({ context.status(), at });
    EXPECT_EQ (context.calls.last ("routeDrumInput"), "1, false") << "hidden, the drums give MIDI back";
}

TEST_F (PageTest, TheDockIsBuiltWithItsButtonsAndLaidOutAroundTheBand)
{
    TrackEditor dock (context, theme);
    dock.setSize (1000, 400);
    const struct
    {
        // Held by reference, so the table checks the dock's own buttons and copies none of them.
        juce::TextButton& button;
        const char* text;
        bool visible;
        const char* property;
    } buttons[] = {
        { dock.prevButton, "<", true, "" },
        { dock.nextButton, ">", true, "" },
        { dock.swapButton, "Swap sample", true, "primary" },
        { dock.reverseButton, "Reverse", false, "" },
        { dock.pitchDownButton, "-", true, "" },
        { dock.pitchUpButton, "+", true, "" },
        { dock.muteButton, "M", true, "warn" },
        { dock.soloButton, "S", true, "" },
        { dock.loveButton, "Love it", false, "" },
        { dock.notThisButton, "Not this", false, "warn" },
        { dock.sliceButton, "Slice into hits", false, "" },
        { dock.chainButton, "Vocal chain", false, "primary" },
        { dock.chopButton, "Chop pads", false, "primary" },
        { dock.tuneButton, "Auto-tune", false, "primary" },
        { dock.padsButton, "Drum pads", false, "primary" },
    };
    for (const auto& b : buttons)
    {
        EXPECT_EQ (b.button.getButtonText(), b.text);
        EXPECT_EQ (b.button.getParentComponent(), &dock) << b.text;
        EXPECT_EQ (b.button.isVisible(), b.visible) << b.text;
        // A button that took the keyboard focus on a click would cut the roll off from its piano
        // keys.
        EXPECT_FALSE (b.button.getWantsKeyboardFocus()) << b.text;
        // Checks both properties on each button, so a wrongly set one is found as well as one left
        // out. A property that was never set reads as false.
        for (const char* property : { "primary", "warn" })
            EXPECT_EQ ((bool) b.button.getProperties()[property], juce::String (property) == b.property) << b.text << " " << property;
    }
    EXPECT_TRUE (dock.sliceButton.getTooltip().startsWith ("Turn this drum loop into hits"));
    EXPECT_EQ (dock.notThisButton.getTooltip(), "Not this: swaps it now, and it won't be picked again");
    EXPECT_FALSE (dock.drumGrid.isVisible());
    EXPECT_FALSE (dock.noteGrid.isVisible());
    EXPECT_EQ (dock.vocalPanel, nullptr);
    EXPECT_EQ (dock.voice, -1);

    // These positions are the ones headerLayout gives for a width of 1000, here seen on the real
    // buttons.
    EXPECT_EQ (dock.nextButton.getX(), 960);
    EXPECT_EQ (dock.soloButton.getX(), 908);
    EXPECT_EQ (dock.muteButton.getX(), 862);
    EXPECT_EQ (dock.swapButton.getBounds(), juce::Rectangle<int> (706, 7, 140, 40));
    EXPECT_EQ (dock.pitchUpButton.getX(), 574);
    EXPECT_EQ (dock.pitchDownButton.getX(), 464);
    // The height is 400 less the 62 px above and the 32 px below the band. Both grids share the
    // place.
    EXPECT_EQ (dock.drumGrid.getBounds(), juce::Rectangle<int> (0, 62, 1000, 306));
    EXPECT_EQ (dock.noteGrid.getBounds(), dock.drumGrid.getBounds());
    EXPECT_EQ (dock.sliceButton.getBounds(), juce::Rectangle<int> (850, 72, 138, 28));
}

TEST_F (PageTest, APartRemovedBeforeTheOpenOneDropsTheGridsEditsInsteadOfGivingThemToItsNeighbour)
{
    auto s = svtest::makePluginSong (
        dockFolder ("dock-moved"),
        { { "Keys" }, { "Drums", 4, false, sv::song::PartKind::drums }, { "Percussion", 4, false, sv::song::PartKind::drums } },
        { { "verse", 0, 4, 0.5f } });
    // The hits of the two drum parts differ in number and pitch, so the grid's notes tell which
    // part they came from.
    s.song.parts[1].notes = { hit (0) };
    s.song.parts[2].notes = { hit (1, 38), hit (2, 38) };
    svtest::openIn (p, s);
    TrackEditor dock (context, theme);
    dock.setSize (900, 400);
    dock.select (1);
    auto& grid = dock.drumGrid;
    grid.notes.push_back (hit (4, 42));
    grid.pushUndo();
    grid.dirty = true;
    grid.lastEdit = juce::Time::getMillisecondCounter();

    // "Drums" went away: track 1 now names "Percussion"
    context.part = [this] (int t) { return p.song.partView (t >= 1 ? t + 1 : t); };
    // Only the context's view of the song shifts: track 1 now reads the part stored at index 2,
    // while the song itself is untouched. The name and the kind have to shift together to describe
    // the same part.
    context.kindOf = [this] (int t) { return p.song.partKind (t >= 1 ? t + 1 : t); };
    // The index is the same as before, so only the part's name can show that another part is there
    // now.
    dock.select (1);
    EXPECT_EQ (grid.partName, "Percussion");
    EXPECT_EQ (grid.notes, s.song.parts[2].notes);
    EXPECT_FALSE (grid.dirty);
    EXPECT_TRUE (grid.undo.empty());
    // A full second after the edit an unsent change would be long due, so an empty record means
    // that it was dropped and not merely delayed.
    dock.refresh ({ context.status(), grid.lastEdit + 1000 });
    EXPECT_TRUE (argsOf ("setNotes").isEmpty()) << "nothing is written over the neighbour";
}

TEST_F (PageTest, TheDrumViewFitsTheSongAndTheRowsAddOtherNotesAboveTheKnownOnes)
{
    const struct
    {
        // One bar can show only its 4 beats. Beat 41 opens the view at its bar, 40. Beat 254 lies
        // in the bar at 252, but a view of 16 beats from there would pass the end at 256, so it
        // starts at 240.
        int bars;
        double firstHit, start, beats;
    } cases[] = { { 1, 0, 0, 4 }, { 64, 41, 40, 16 }, { 64, 254, 240, 16 } };
    for (const auto& c : cases)
    {
        // The folder's name takes in both numbers, since two of the cases have 64 bars.
        auto s = svtest::makePluginSong (dockFolder ("dock-view-" + juce::String (c.bars) + "-" + juce::String (c.firstHit)),
                                         { { "Drums", 4, false, sv::song::PartKind::drums } }, { { "verse", 0, c.bars, 0.5f } });
        s.song.parts[0].notes = { hit (c.firstHit, 50), hit (c.firstHit + 1, 51) };
        s.song.drumSamples = { { 60, "/nowhere/perc.wav" } };
        svtest::openIn (p, s);
        TrackEditor dock (context, theme);
        dock.setSize (900, 400);
        dock.select (0);
        EXPECT_DOUBLE_EQ (dock.drumGrid.viewStart, c.start) << c.bars << " bars";
        EXPECT_DOUBLE_EQ (dock.drumGrid.viewBeats, c.beats) << c.bars << " bars";
        // Pitch 50 is neither a usual voice nor in the kit, so the hit alone brings its row,
        // sorted in between 51 and 46.
        EXPECT_EQ (dock.drumGrid.rows, (std::vector<int>{ 60, 51, 50, 46, 42, 39, 38, 36 }));
    }
}

TEST_F (PageTest, AnEmptyMidi808OpensInTheRollCentredOnItsLowRegister)
{
    auto s = svtest::makePluginSong (dockFolder ("dock-808"),
                                     { { "808", 3, false, sv::song::PartKind::bass }, { "Lead", 2, false, sv::song::PartKind::lead } },
                                     { { "verse", 0, 4, 0.5f } });
    // Both parts are without notes, so the MIDI flag alone gets them into the roll.
    s.song.parts[0].midi = true;
    s.song.parts[1].midi = true;
    svtest::openIn (p, s);
    TrackEditor dock (context, theme);
    dock.setSize (900, 400);
    dock.select (0);
    ASSERT_TRUE (dock.notesShown);
    EXPECT_TRUE (dock.noteGrid.isVisible());
    EXPECT_TRUE (dock.noteGrid.is808);
    // 182 / 12 gives 15 whole rows and half of that is 7, so the lowest pitch is 29 for the 808
    // and 53 for the lead.
    const int rows = 182 / 12; // the band's 306 pixels less the roll's 124, rows of 12
    EXPECT_EQ (dock.noteGrid.lowestPitch, 36 - rows / 2);
    dock.select (1);
    EXPECT_EQ (dock.noteGrid.lowestPitch, 60 - rows / 2);
    EXPECT_EQ (argsOf ("loadTrackSound"), juce::StringArray ({ "0", "1" }));
}

TEST_F (PageTest, ThePlayingSongPullsTheViewToItsPlayheadOnlyOnceItLeavesTheView)
{
    auto s = svtest::makePluginSong (dockFolder ("dock-follow"), { { "Drums", 4, false, sv::song::PartKind::drums } },
                                     { { "verse", 0, 16, 0.5f } });
    s.song.parts[0].notes = { hit (8) };
    svtest::openIn (p, s);
    // The wrapper has to be in the context before the dock opens a track, and it is declared
    // before the dock so that it outlives it.
    RollingTransport transport (grids);
    context.transport = &transport;
    TrackEditor dock (context, theme);
    dock.setSize (900, 400);
    dock.select (0);
    auto& grid = dock.drumGrid;
    ASSERT_DOUBLE_EQ (grid.viewStart, 8);
    dock.refresh (tick()); // the song's edits seen: no reload below
    // Lies ahead of the real time, so the moments set for the last look at the view come after the
    // one that opening the track may have left.
    const auto at = juce::Time::getMillisecondCounter() + 5000;
    transport.rolling = true;

    const struct
    {
        // When the view moves, the play head ends up a twentieth of the view from its left edge:
        // 40 - 0.8 = 39.2. For 63.9 that would be 63.1, but a view of 16 beats must start by 48 to
        // stay inside 64.
        double head, sinceView, start;
    } cases[] = {
        { 24.0, 2000, 8 },                // exactly at the view's end: still in view
        { 7.995, 2000, 8 },               // within the margin before it
        { 7.98, 2000, 7.98 - 0.05 * 16 }, // 0.02 before the start
        { 40.0, 1500, 8 },                // the user looked within 1500 ms
        { 40.0, 1501, 40 - 0.05 * 16 },   //
        { 63.9, 2000, 48 },               // held inside the song
    };
    for (const auto& c : cases)
    {
        // The previous case may have moved the view, so each one starts again from beats 8 to 24.
        grid.viewStart = 8;
        grid.viewBeats = 16;
        grid.lastView = at - (juce::uint32) c.sinceView;
        transport.beats = c.head;
        dock.refresh ({ context.status(), at });
        EXPECT_NEAR (grid.viewStart, c.start, 1e-9) << "play head " << c.head << " after " << c.sinceView << " ms";
    }
    // The play head is still at 63.9, outside the view, and the last look is 5 seconds old. Only
    // the stopped song keeps the view in place.
    transport.rolling = false;
    grid.viewStart = 8;
    grid.lastView = at - 5000;
    dock.refresh ({ context.status(), at });
    EXPECT_DOUBLE_EQ (grid.viewStart, 8) << "a stopped song leaves the view";
}

TEST_F (PageTest, TheHeaderMirrorsTheRatingMuteAndSoloWithoutClickingThem)
{
    openSong ("dock-header");
    TrackEditor dock (context, theme);
    dock.setSize (900, 400);
    int clicks = 0;
    // Replaces the real handlers with a counter, so a refresh that clicks a button is noticed.
    for (auto* b : { &dock.loveButton, &dock.notThisButton, &dock.muteButton, &dock.soloButton })
        b->onClick = [&] { ++clicks; };
    dock.select (1);
    context.ratings[1] = 1;
    context.mixes[1].mute = true;
    dock.refresh (tick());
    EXPECT_TRUE (dock.loveButton.getToggleState());
    EXPECT_FALSE (dock.notThisButton.getToggleState());
    EXPECT_TRUE (dock.muteButton.getToggleState());
    EXPECT_FALSE (dock.soloButton.getToggleState());
    context.ratings[1] = -1;
    // The four values are gain, pan, mute and solo, so mute goes off and solo on in one step.
    context.mixes[1] = { 0.0f, 0.0f, false, true };
    dock.refresh (tick());
    EXPECT_FALSE (dock.loveButton.getToggleState());
    EXPECT_TRUE (dock.notThisButton.getToggleState());
    EXPECT_FALSE (dock.muteButton.getToggleState());
    EXPECT_TRUE (dock.soloButton.getToggleState());
    // A toggle set with a notification would run the handler and rate, mute or solo the track
    // again on a mere refresh.
    EXPECT_EQ (clicks, 0);
}

TEST_F (PageTest, ACalmPrintedTrackHasItsFileMadeOnceAndNeverBesideAnotherJob)
{
    openSong ("dock-print");
    TrackEditor dock (context, theme);
    dock.setSize (900, 400);
    // Atomic because dragFile is called from a background job while the test's thread reads the
    // values.
    std::atomic<int> prints{ 0 }, printedTrack{ -1 };
    context.dragFile = [&] (int t)
    {
        printedTrack = t;
        ++prints;
        return juce::File();
    };
    // Waits up to 2 seconds for the background jobs to end. It is needed before a count is
    // checked, as a print may still be running, and before a refresh, as a running job holds a
    // print back.
    const auto settled = [&]
    {
        for (int i = 0; i < 400 && context.backgroundJobs() > 0; ++i)
            juce::Thread::sleep (5);
    };
    dock.select (1);
    settled();
    const auto at = juce::Time::getMillisecondCounter();
    dock.refresh ({ context.status(), at });
    dock.refresh ({ context.status(), at + 5000 });
    settled();
    EXPECT_EQ (prints.load(), 0) << "a dry track has nothing to print";

    context.rackMixes[1].space = 0.5f;
    // This tick is the first to see the new mix, so the calm is counted from at + 6000. The next
    // one comes exactly 1200 ms later.
    dock.refresh ({ context.status(), at + 6000 });
    dock.refresh ({ context.status(), at + 7200 });
    settled();
    EXPECT_EQ (prints.load(), 0) << "1200 ms of calm is not yet more";
    context.otherJobs = 1;
    // After 1300 ms the print would be due, so only the other job holds it back. It is put off and
    // not dropped, as the tick after the job shows.
    dock.refresh ({ context.status(), at + 7300 });
    EXPECT_EQ (prints.load(), 0) << "never beside a kit load or an export";
    context.otherJobs = 0;
    dock.refresh ({ context.status(), at + 7400 });
    settled();
    EXPECT_EQ (prints.load(), 1);
    EXPECT_EQ (printedTrack.load(), 1);
    dock.refresh ({ context.status(), at + 9000 });
    settled();
    EXPECT_EQ (prints.load(), 1) << "once per signature";

    context.rackMixes[1].space = 0.6f;
    // Again the first tick only notes the new signature, and the second, 1300 ms later, prints it.
    dock.refresh ({ context.status(), at + 9100 });
    dock.refresh ({ context.status(), at + 10400 });
    settled();
    EXPECT_EQ (prints.load(), 2) << "a new mix prints again after its calm";
}

TEST_F (PageTest, APickedDrumVoiceLastsOnlyWhileItsDrumTrackIsOpen)
{
    openSong ("dock-voice");
    TrackEditor dock (context, theme);
    dock.setSize (900, 400);
    dock.select (2);
    // Calls what the grid calls when a row is picked. The dock keeps the voice and hands it back
    // to the grid, so both fields have to agree.
    dock.drumGrid.onPick (38);
    EXPECT_EQ (dock.voice, 38);
    EXPECT_EQ (dock.drumGrid.pickedNote, 38);
    dock.refresh (tick());
    EXPECT_EQ (dock.voice, 38) << "the drum track is still open";
    // Opening another track clears both fields, or the voice would stay picked over a part that
    // has no such row.
    dock.select (0);
    EXPECT_EQ (dock.voice, -1);
    EXPECT_EQ (dock.drumGrid.pickedNote, -1);

    // a track that stops being drums under the dock gives the voice up on the next tick
    dock.select (2);
    dock.pickVoice (42);
    // Every track now reports a melodic part, and no select follows. The refresh alone has to
    // notice that the open track is no longer drums.
    context.kindOf = [] (int) { return std::optional<sv::song::PartKind> (sv::song::PartKind::lead); };
    dock.refresh (tick());
    EXPECT_EQ (dock.voice, -1);
}
} // namespace
