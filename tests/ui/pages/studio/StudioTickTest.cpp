// The studio's poll tick on the fake context: an idle studio asks for no paint; every change of what it
// draws asks for one (once, or on every tick while the clock moves it); meters paint while they fall
// and rest after; an envelope that arrives paints; the play position paints only while a playhead shows.

#include "ui/pages/PageFixture.h"

#include "support/AudioFixtures.h"
#include "ui/pages/studio/StudioView.h"

namespace
{
/** Five tracks at 120 bpm: Keys and Strings in the folded group Pads, a vocal, Drums and a MIDI Lead;
    every row and the add row fit. */
struct StudioTickTest : svtest::PageTest
{
    std::unique_ptr<StudioView> studio;
    // The view holds a pointer to this window, so TearDown destroys the view while the window
    // still exists.
    ArrView window;
    // The clock handed to the view. It moves in tick() alone, so meters fall by simulated time
    // however fast the test runs.
    juce::uint32 now = 1000;

    void SetUp() override
    {
        PageTest::SetUp();
        context.follow = nullptr;
        // A reference to the status the context hands out: what a test changes in it is seen by
        // the next tick.
        auto& s = context.shownStatus;
        s.songOpen = true;
        s.songVersion = 1;
        s.song.bpm = 120.0;
        s.song.sections = { { "verse", 0, 4, 0.5f }, { "chorus", 4, 4, 0.9f } };
        const struct
        {
            const char* name;
            const char* group;
            bool midi;
        } tracks[] = { { "Keys", "Pads", false },
                       { "Strings", "Pads", false },
                       { "vocal (lead)", "", false },
                       { "Drums", "", false },
                       { "Lead", "", true } };
        for (const auto& t : tracks)
        {
            sv::song::TrackInfo info;
            info.name = t.name;
            info.group = t.group;
            info.midi = t.midi;
            s.trackInfos.push_back (info);
        }
        context.live.songLength = 16 * 96000; // 16 bars of 2 s
        // The loop has a length from the start, two bars, and moving its start to 96000 later
        // still leaves one bar.
        context.live.loopEnd = 2 * 96000;
        window.visibleBars = 4;

        studio = std::make_unique<StudioView> (context);
        // Room for six lanes; the folded header, the three tracks outside it and the add row take
        // five.
        studio->setSize (1000, 90 + 6 * 42);
        studio->folded = { "Pads" };
        studio->bars = &window;
        // Nothing here paints the view, so its rows are built by hand before the first tick.
        studio->buildRows();
    }

    void TearDown() override
    {
        // The view goes before the base fixture takes down what it was built on.
        studio.reset();
        PageTest::TearDown();
    }

    /** One poll tick, 33 ms after the last. */
    bool tick()
    {
        // The clock moves first, so each tick sees a later time than the one before.
        now += 33;
        // tickChanges compares what the studio would draw with the tick before and tells whether
        // to paint. Asking uses the change up: a second call with nothing new gives false.
        return studio->tickChanges ({ context.status(), now });
    }

    /** Ticks until one asks for no paint; false when none does within 200 ticks. */
    bool settle()
    {
        // 200 ticks are 6.6 s of simulated time, longer than a meter's fall and the hold of its
        // peak. The quiet tick that ends the loop is used up too.
        for (int i = 0; i < 200; ++i)
            if (!tick())
                return true;
        return false;
    }
};

TEST_F (StudioTickTest, AnIdleStudioPaintsOnceAndThenNoMore)
{
    // With no earlier tick to compare with, the first one counts as a change.
    EXPECT_TRUE (tick()) << "nothing painted yet";
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE (tick()) << i;
}

TEST_F (StudioTickTest, EveryChangeOfWhatItDrawsPaintsAndWhatItDoesNotDrawPaintsNothing)
{
    // Names what the two ticks after a change must give: none is false, once is true and then
    // false, everyTick is true twice.
    enum Paints
    {
        none,
        once,
        everyTick // the clock moves it: paints until undone
    };
    auto& s = context.shownStatus;
    auto& v = *studio;
    // The changes pile up, so their order matters: a track is armed before recording starts, a
    // clip drag begins before it moves on, and the group is unfolded before the rows scroll, since
    // unfolding makes more rows than fit. Recording and the ghost lane have an undo because they
    // would paint on without end; a meter comes to rest by itself.
    const struct
    {
        const char* what;
        std::function<void()> change;
        Paints paints;
        std::function<void()> undo;
    } cases[] = {
        // The status copy; the direct setters change a track without a new song version.
        { "a new song version", [&] { ++s.songVersion; }, once, {} },
        { "edits pending", [&] { s.editsPending = true; }, once, {} },
        { "a track locked", [&] { s.trackInfos[3].locked = true; }, once, {} },
        { "a track's colour", [&] { s.trackInfos[3].colour = 0x3366ff; }, once, {} },
        { "a track renamed", [&] { s.trackInfos[3].name = "Beat"; }, once, {} },
        { "a silenced span", [&] { s.trackInfos[2].silent.add (0, 1024); }, once, {} },
        { "a split point", [&] { s.trackInfos[2].splits.insert (512); }, once, {} },
        { "a track moved into a group", [&] { s.trackInfos[3].group = "Beat"; }, once, {} },
        { "a section longer", [&] { s.song.sections[1].bars = 8; }, once, {} },
        { "the tempo", [&] { s.song.bpm = 100.0; }, once, {} },
        { "a status field the studio doesn't draw", [&] { s.message = "rendering", s.progress = 0.5f; }, none, {} },
        { "a section renamed", [&] { s.song.sections[0].name = "intro"; }, none, {} },
        // The processor's values.
        { "a volume", [&] { context.mixes[3].gain = -6.0f; }, once, {} },
        { "a pan", [&] { context.mixes[3].pan = 0.5f; }, once, {} },
        { "a folded track muted (its header's chip)", [&] { context.mixes[0].mute = true; }, once, {} },
        { "a solo", [&] { context.mixes[2].solo = true; }, once, {} },
        { "the feel", [&] { context.feelValues.bright = -0.5f; }, once, {} },
        { "the auto mix", [&] { context.feelValues.autoMix = false; }, once, {} },
        { "a master effect on",
          [&] {
              // 1000 stands for the master, whose effects are listed in its row.
              context.effectsOn.insert ({ 1000, "eq" });
          },
          once,
          {} },
        { "a track's effect on",
          [&] {
              // The same set, but an entry for a track: the studio does not draw these, so its key
              // has to leave them out.
              context.effectsOn.insert ({ 3, "comp" });
          },
          none,
          {} },
        { "the master volume", [&] { context.live.masterGain = -3.0f; }, once, {} },
        { "the loop switched on", [&] { context.live.loopOn = true; }, once, {} },
        { "the loop moved", [&] { context.live.loopStart = 96000; }, once, {} },
        { "the MIDI input track", [&] { context.live.midiTrack = 4; }, once, {} },
        { "the armed track", [&] { context.live.recordTrack = 2; }, once, {} },
        { "recording on the armed vocal", [&] { context.live.recording = true; }, everyTick, [&] { context.live.recording = false; } },
        { "a drum track's meter",
          [&] {
              // The peak is given once and then falls over many ticks, which is why the second
              // tick must paint as well.
              context.trackPeaks[3] = { 0.5f, 0.2f };
          },
          everyTick,
          {} },
        { "a folded track's meter",
          [&] {
              // Keys is hidden in the folded group. The header shows the mute of its tracks but no
              // meter, so even a loud peak must not cause a paint.
              context.trackPeaks[0] = { 0.9f, 0.9f };
          },
          none,
          {} },
        { "the master's level", [&] { v.masterLevel = 0.5f; }, once, {} },
        // The editor's.
        { "the theme", [&] { context.theme = 3; }, once, {} },
        { "the status text", [&] { context.statusLine = "swapped Keys"; }, once, {} },
        { "a ghost lane on its way",
          [&] {
              // Without the undo this lane would ask for a paint on every tick and settle() would
              // run out.
              context.lanes = { { 1.0, 4.0, "strings" } };
          },
          everyTick, [&] { context.lanes.clear(); } },
        { "the open track", [&] { context.shownTrack = 3; }, once, {} },
        { "the master's effects shown", [&] { context.masterShown = true; }, once, {} },
        { "snap off", [&] { context.setSetting ("snapGrid", false); }, once, {} },
        // The view's own state.
        { "the mouse moved",
          [&] {
              v.mouse = { 250.0f, 120.0f };
          },
          once,
          {} },
        { "a hovered track", [&] { v.hoverTrack = 3; }, once, {} },
        { "the add button hovered", [&] { v.hoverAdd = true; }, once, {} },
        { "a pan being dragged", [&] { v.colDragTrack = 3, v.colDragKind = StudioView::Col::pan; }, once, {} },
        { "a clip dragged", [&] { v.clipDragging = true, v.dragTrack = 3, v.newStart = 1024, v.newEnd = 2048; }, once, {} },
        { "the clip drag moved on", [&] { v.newStart = 2048, v.newEnd = 3072; }, once, {} },
        { "a track dragged into a group", [&] { v.trackDragging = v.dropChangesGroup = true, v.dropGroup = "Pads"; }, once, {} },
        { "an effect dragged over a lane", [&] { v.fxDropTarget = 3; }, once, {} },
        { "a picked track", [&] { v.pickedTracks.insert (2); }, once, {} },
        { "a picked clip",
          [&] {
              v.pickedClips.insert ({ 2, 0, 4096 });
          },
          once,
          {} },
        { "the group unfolded", [&] { v.folded.clear(); }, once, {} },
        { "the rows scrolled", [&] { v.firstRow = 1; }, once, {} },
        { "the lane height", [&] { v.laneHeight = 24; }, once, {} },
        { "the bar window scrolled", [&] { window.firstBar = 2.0; }, once, {} },
        { "the view resized", [&] { v.setSize (1200, v.getHeight()); }, once, {} },
    };

    // Uses up the first paint, so that each case is the sole cause of the paint that follows it.
    ASSERT_TRUE (settle());
    for (const auto& c : cases)
    {
        c.change();
        EXPECT_EQ (tick(), c.paints != none) << c.what;
        if (c.paints == once)
            EXPECT_FALSE (tick()) << c.what << ": one paint shows it";
        if (c.paints == everyTick)
            EXPECT_TRUE (tick()) << c.what << ": it moves on the next tick too";
        // An empty std::function tests as false, so cases with {} skip this.
        if (c.undo)
            c.undo();
        // An undo may ask for a paint of its own; settling takes it up before the next case
        // begins.
        ASSERT_TRUE (settle()) << c.what;
    }
}

TEST_F (StudioTickTest, AMeterPaintsWhileItFallsAndOnceMoreWhenItsHeldPeakDrops)
{
    ASSERT_TRUE (settle());
    context.trackPeaks[3] = { 0.5f, 0.5f };
    std::vector<bool> paints;
    // The record should read: a run of paints while the level falls, quiet while the peak line
    // holds, one paint as it drops, then quiet to the end.
    for (int i = 0; i < 120; ++i) // about 4 s
        paints.push_back (tick());

    // The first quiet tick marks the end of the fall; 20 ticks are 0.66 s.
    const auto firstQuiet = std::find (paints.begin(), paints.end(), false);
    EXPECT_GE (firstQuiet - paints.begin(), 20) << "the level falls for a good part of a second";
    // The search starts at the first quiet tick, so the paints of the fall are not taken for the
    // drop. If no tick was quiet, both searches end at end() and the assertion stops the test
    // before peakDrop + 1 is formed.
    const auto peakDrop = std::find (firstQuiet, paints.end(), true);
    ASSERT_NE (peakDrop, paints.end()) << "the held peak line goes when its hold ends";
    EXPECT_EQ (std::count (peakDrop + 1, paints.end(), true), 0) << "then the meter rests: no paint";
}

TEST_F (StudioTickTest, ThePlayPositionPaintsOnlyWhileAPlayheadShows)
{
    ASSERT_TRUE (settle());
    // One bar into the song, a change that would show at once if a playhead were drawn.
    context.live.playPosition = 96000;
    EXPECT_FALSE (tick()) << "stopped, no play bar: no playhead to move";

    context.live.playing = true;
    EXPECT_TRUE (tick());
    for (int i = 0; i < 3; ++i)
    {
        // 1600 samples are a sixtieth of a bar. The lanes are 1000 - 324 = 676 px for four bars,
        // so the playhead moves about 2.8 px each time.
        context.live.playPosition += 1600;
        EXPECT_TRUE (tick()) << "playing, tick " << i;
    }
    context.live.playing = false;
    EXPECT_TRUE (tick()) << "the playhead goes";
    EXPECT_FALSE (tick());

    // The play bar makes the playhead show, but playPosition still places it, so the move to 0
    // below paints.
    studio->playBar = 1.0; // a position set on the ruler keeps a faint playhead
    EXPECT_TRUE (tick());
    EXPECT_FALSE (tick());
    context.live.playPosition = 0;
    EXPECT_TRUE (tick());

    // The tempo paints once as a changed value. After that the position has no bar to stand on, so
    // moving it changes nothing drawn.
    context.shownStatus.song.bpm = 0.0;
    EXPECT_TRUE (tick()) << "the tempo changed";
    context.live.playPosition = 96000;
    EXPECT_FALSE (tick()) << "no tempo, no playhead";
}

TEST_F (StudioTickTest, AnEnvelopeThatArrivesPaints)
{
    // The folder stays in scope until the envelope is stored, as the background work reads the
    // file from it.
    sv::test::TempFolder folder;
    const auto wav = folder.file ("vocal.wav");
    ASSERT_TRUE (sv::test::writeTestWav (wav, sv::test::sine (440.0, 48000.0, 4800), 48000.0));
    ASSERT_TRUE (settle());
    // Only the path changes, the song version does not, so the path itself has to be part of what
    // the tick compares.
    context.shownStatus.trackInfos[2].file = wav.getFullPathName();
    EXPECT_TRUE (tick()) << "a new stem";
    EXPECT_EQ (context.calls.count ("launchCounted"), 1) << "the tick asked for its envelope";

    const auto until = juce::Time::getMillisecondCounter() + 10000;
    // The result needs the message loop to arrive, so it is pumped for up to 10 s; the assertion
    // after the loop tells a timeout from success.
    while (studio->envs->storedCount() < 1 && juce::Time::getMillisecondCounter() < until)
        sv::plugin::HeadlessHost::pumpMessages (10);
    ASSERT_EQ (studio->envs->storedCount(), 1u);
    // Nothing in the status has changed since the last tick, so the stored envelope alone has to
    // ask for this paint, and just once.
    EXPECT_TRUE (tick()) << "its envelope arrived";
    EXPECT_FALSE (tick());
}
} // namespace
