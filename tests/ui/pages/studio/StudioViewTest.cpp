// The studio's drop geometry, its rows and mixer on a song of the test's, tracks past the 16 mixer
// slots, its requests reaching the editor through the context, waveform envelopes through the view,
// and freezing a track on the processor's harness.

#include "ui/pages/PageFixture.h"

#include "plugin/ProcessorWorkers.h"
#include "support/AudioFixtures.h"
#include "ui/look/LookTestSupport.h"
#include "ui/look/Theme.h"
#include "ui/pages/studio/StudioView.h"

namespace
{
using svtest::PageTest;
using Col = StudioView::Col;

/** The page fixture with the context's workers and the freeze's processor calls on the harness. */
struct StudioTest : PageTest
{
    // Tests built on this fixture can start background work and place audio for real. Those that
    // call openSong get a song on the processor, while those that use showTracks only fill the
    // context.
    void SetUp() override
    {
        // The base set-up runs first, so that the hooks assigned below are the ones left in place
        // when a test starts.
        PageTest::SetUp();
        // With no song open this gives an empty File, so a caller has to handle having no folder.
        context.folderOf = [this] { return p.song.getStatus().songOpen ? p.song.songFolder() : juce::File(); };
        // Work started here shows in p.jobs, which the tests wait on to reach 0 before they look
        // at files or tracks.
        context.launcher = [this] (std::function<void()> work) { return sv::plugin::launchCounted (p, std::move (work)); };
        context.dragFile = [this] (int track) { return p.mastering.fileToDrag (track); };
        context.onPlaced = [this] (const juce::File& file, int track, int bar) { p.placeAudio (file, track, bar); };
    }

    /** Pumps messages until done or about 10 s have passed. */
    bool waitFor (const std::function<bool()>& done)
    {
        const auto until = juce::Time::getMillisecondCounter() + 10000;
        // Results posted to the message thread arrive only while messages are pumped, so the wait
        // pumps in short slices instead of sleeping.
        while (!done() && juce::Time::getMillisecondCounter() < until)
            sv::plugin::HeadlessHost::pumpMessages (10);
        // The condition is asked once more, so one that came true during the last pump still
        // counts. It can run many times and must have no side effects.
        return done();
    }

    // Counts the tracks of the processor's song, not those in context.shownStatus, so it says
    // nothing about tracks set up with showTracks.
    size_t trackCount() { return p.song.getStatus().trackInfos.size(); }

    /** A status of tracks with these names and groups, no processor song. */
    void showTracks (const std::vector<std::pair<const char*, const char*>>& tracks)
    {
        context.follow = nullptr;
        // Starting from an empty status means a second call replaces the earlier tracks instead of
        // adding to them.
        context.shownStatus = {};
        context.shownStatus.songOpen = true;
        context.shownStatus.song.sections = { { "verse", 0, 4, 0.5f }, { "chorus", 4, 4, 0.9f } };
        for (const auto& [name, group] : tracks)
        {
            sv::song::TrackInfo info;
            info.name = name;
            info.group = group;
            context.shownStatus.trackInfos.push_back (info);
        }
    }
};

// The lanes start at x 310 and end 14 px before the right edge, hence the 324 px added to the
// width. Halfway along them is 512 / 1024 of 12 bars, which is bar 6.
TEST_F (PageTest, StudioAnswersDropsWithAudioTracksAndBarsUnderX)
{
    openSong ("studio");
    StudioView studio (context);
    studio.setSize (1024 + 324, 400); // lanes 1024 px wide from x 310
    EXPECT_TRUE (studio.isAudioTrack (1));
    EXPECT_FALSE (studio.isAudioTrack (0));
    EXPECT_FALSE (studio.isAudioTrack (3)) << "\"vocal chops\" is a MIDI track";
    EXPECT_FALSE (studio.isAudioTrack (-1));
    EXPECT_FALSE (studio.isAudioTrack (4));
    EXPECT_DOUBLE_EQ (studio.barAtX (310.0f + 512.0f), 6.0) << "the whole 12-bar song without a window";

    ArrView window;
    window.firstBar = 4;
    window.visibleBars = 4;
    studio.bars = &window;
    // The middle of the window is 4 + 0.5 * 4 = 6, the same bar as without a window. Only the
    // check at the left edge, 4 instead of 0, tells the two cases apart.
    EXPECT_DOUBLE_EQ (studio.barAtX (310.0f + 512.0f), 6.0);
    EXPECT_DOUBLE_EQ (studio.barAtX (310.0f), 4.0);

    // No track here is in a group, so there are no header rows and each row index equals its track
    // index.
    studio.buildRows();
    EXPECT_EQ (studio.rows.size(), 4u);
    EXPECT_EQ (studio.rowOfTrack[2], 2);
}

// Rows start at y 30 and are 42 px high. A group's members are gathered under its header where the
// first member stands, so strings moves up ahead of drums, and rowOfTrack maps the song's order to
// that painted order.
TEST_F (StudioTest, FoldedTracksHaveNoRowNoColumnsAndNoShownRow)
{
    showTracks ({ { "keys", "Pads" }, { "drums", "" }, { "strings", "Pads" }, { "bass", "" } });
    StudioView studio (context);
    studio.setSize (1000, 90 + 42 * 3); // three rows fit
    studio.buildRows();
    EXPECT_EQ (studio.rows.size(), 5u) << "header, keys, strings, drums, bass";
    EXPECT_EQ (studio.rowOfTrack, (std::vector<int>{ 1, 3, 2, 4 }));
    EXPECT_EQ (studio.membersOf ("Pads"), (std::vector<int>{ 0, 2 }));
    // Group names are matched with their case, so "pads" is not "Pads".
    EXPECT_TRUE (studio.membersOf ("pads").empty());

    // Keys' row (1) is centred at 30 + 42 + 20; grouped, its mute button is indented 10 px.
    EXPECT_EQ (studio.colAt (0, { 30, 92 }), Col::mute);
    // Bass is in no group, so its mute button is hit at x 20 without the indent. Its y of 218 is
    // below the 216 px view: colAt does not ask whether the row is scrolled into sight.
    EXPECT_EQ (studio.colAt (3, { 20, 30 + 4 * 42 + 20 }), Col::mute);
    EXPECT_TRUE (studio.rowShown (0));
    EXPECT_FALSE (studio.rowShown (3)) << "row 4 lies below the three shown";
    // Scrolled to row 3, the view shows rows 3 to 5. The add row is row 5, two rows below the
    // first one shown, hence the 2 * 42 in its y.
    studio.firstRow = 3;
    EXPECT_TRUE (studio.rowShown (3));
    EXPECT_TRUE (studio.rowShown (4)) << "the add row past the tracks";
    EXPECT_EQ (studio.addBounds (4).getY(), 30 + 2 * 42 + 1.0f);
    EXPECT_EQ (studio.rewriteBounds (4).getX(), 138.0f);
    studio.firstRow = 0;

    // Folding leaves the Pads header, drums and bass. The point that hit keys' mute button now
    // lies in the drums' row, yet asking for a folded track there must still give none.
    studio.folded = { "Pads" };
    studio.buildRows();
    EXPECT_EQ (studio.rows.size(), 3u);
    for (const int folded : { 0, 2 })
    {
        EXPECT_EQ (studio.colAt (folded, { 30, 92 }), Col::none) << folded;
        EXPECT_FALSE (studio.rowShown (folded)) << folded;
    }
    EXPECT_EQ (studio.colAt (1, { 20, 30 + 42 + 20 }), Col::mute) << "drums moved up under the folded header";
    EXPECT_EQ (studio.colAt (-1, { 20, 30 + 20 }), Col::none);
}

// Each x is turned into a value by the column or slider it falls in, and the result goes to the
// slot of the given track. Track 0 gets only the mute call, so its mix must keep its defaults.
TEST_F (StudioTest, TheMixerAndFeelWriteTheirSlotsAndANarrowViewWritesNoFeel)
{
    showTracks ({ { "keys", "" }, { "drums", "" } });
    StudioView studio (context);
    studio.setSize (1070, 500);
    studio.setFromX (1, Col::volume, 267);
    studio.setFromX (1, Col::pan, 216);
    studio.setFromX (0, Col::mute, 20);
    EXPECT_FLOAT_EQ (context.mixes[1].gain, -12.0f);
    EXPECT_FLOAT_EQ (context.mixes[1].pan, 1.0f);
    EXPECT_FALSE (context.mixes[0].mute) << "only volume and pan are set from x";
    EXPECT_FLOAT_EQ (context.mixes[0].gain, 0.0f);

    studio.setFeel (1, 382);
    studio.setFeel (3, 872);
    EXPECT_FLOAT_EQ (context.feelValues.bright, -1.0f);
    EXPECT_FLOAT_EQ (context.feelValues.punch, 0.75f);

    // The two feel changes above were recorded too, so the record is cleared for the count below
    // to see only the narrow view.
    context.calls.clear();
    studio.setSize (590, 500);
    for (int feel = 0; feel < 4; ++feel)
        studio.setFeel (feel, 300);
    EXPECT_EQ (context.calls.count ("setFeel"), 0);

    // Nothing has been stored under snapGrid yet, so this checks that snapping is on by default.
    EXPECT_TRUE (studio.snapOn());
    context.setSetting ("snapGrid", false);
    EXPECT_FALSE (studio.snapOn());
}

// In a view 1000 px wide the lanes run from x 310 to 986, 676 px in all. That width stands for one
// bar of 1024 ticks, so the scale stays usable with no song length to divide by.
TEST_F (StudioTest, WithoutASongTheLanesSpanOneBarAndClipsHitFromTheirTopLeft)
{
    StudioView studio (context);
    studio.setSize (1000, 500);
    EXPECT_DOUBLE_EQ (studio.barAtX (310), 0.0);
    EXPECT_DOUBLE_EQ (studio.barAtX (1000 - 14), 1.0);
    EXPECT_EQ (studio.sectionAt (400), -1);
    EXPECT_EQ (studio.tickAtX (310 + 676, false), 1024);

    studio.clipHits = { { 0, 0, 0, 1024, { 310, 30, 100, 40 } },
                        { 1, 0, 0, 1024, { 310, 72, 100, 40 } },
                        { 1, 1, 1024, 2048, { 400, 72, 100, 40 } } };
    // The result is compared by address: clipAt returns a pointer into clipHits, so it must not be
    // kept once that list is rebuilt.
    EXPECT_EQ (studio.clipAt (1, { 310, 72 }), &studio.clipHits[1]);
    // Track 1's two clips overlap from x 400 to 410, so x 405 lies in both and the order of the
    // list decides.
    EXPECT_EQ (studio.clipAt (1, { 405, 80 }), &studio.clipHits[1]) << "the first painted clip wins";
    EXPECT_EQ (studio.clipAt (1, { 500, 80 }), nullptr) << "right edge out";
    EXPECT_EQ (studio.clipAt (0, { 350, 70 }), nullptr) << "bottom edge out";
    EXPECT_EQ (studio.clipAt (2, { 350, 50 }), nullptr);
}

// Slots are tracks 0 to 15. Of the Pads members, 3 is inside and 18 outside, while both Late
// members, 17 and 19, are outside, so one group keeps a header and the other gets none.
TEST_F (StudioTest, TracksPastTheSixteenMixerSlotsGetNoRowHitOrCount)
{
    showTracks ({});
    for (int t = 0; t < 20; ++t)
    {
        sv::song::TrackInfo info;
        info.name = "t" + juce::String (t);
        info.midi = true;
        info.group = t == 3 || t == 18 ? "Pads" : t == 17 || t == 19 ? "Late" : "";
        context.shownStatus.trackInfos.push_back (info);
    }
    // Every track is given a valid part with one note, so a track without a clip hit was left out
    // by the view and not for want of something to paint.
    context.part = [] (int)
    {
        sv::song::job::PartView view;
        view.valid = true;
        view.notes = { { 0.0, 1.0, 60, 0.8f } };
        return view;
    };
    StudioView studio (context);
    // There is room for 18 rows, one more than the 17 expected, so a surplus row would be painted
    // and noticed instead of falling below the edge.
    studio.setSize (1000, 90 + 18 * 42); // every row fits
    // The test does not call buildRows itself, and the clip hits checked below are those of this
    // painting, so it has to come first.
    const auto d = svtest::drawComponent (studio, juce::Colours::black);

    EXPECT_EQ (studio.rows.size(), 17u) << "16 tracks and the Pads header; no header for Late";
    EXPECT_EQ (studio.rowOfTrack.size(), 16u);
    EXPECT_NE (d.find ("16TRACKS"), nullptr);
    EXPECT_NE (d.find ("1TRACKS"), nullptr) << "Pads counts its member in the slots only";
    std::set<int> hitTracks;
    for (const auto& hit : studio.clipHits)
        hitTracks.insert (hit.track);
    EXPECT_EQ (hitTracks.size(), 16u);
    // Sixteen different tracks with 15 as the highest means exactly tracks 0 to 15.
    EXPECT_EQ (*hitTracks.rbegin(), 15);
    for (const auto& run : d.runs)
        EXPECT_FALSE (run.text.startsWith ("+instrument")) << "a full song has no add row";

    // The first call takes in the new state and reports a change. The second sees the same state
    // and must report none, so the order of the two matters.
    EXPECT_TRUE (studio.tickChanges (tick()));
    EXPECT_FALSE (studio.tickChanges (tick()));
}

TEST_F (StudioTest, HelpDotsSitBesideFeelAndInTheHeader)
{
    StudioView studio (context);
    studio.setSize (1000, 500);
    EXPECT_EQ (studio.tracksHelp.getPosition(), juce::Point<int> (88, 4));
    // The dot follows the width of the word FEEL in its font, so the expected x is measured here
    // instead of being written as a fixed number.
    const int feelX = (int) sv::ui::mono (10.0f, true, 0.14f).getStringWidthFloat ("FEEL") + 26;
    EXPECT_EQ (studio.feelHelp.getPosition(), juce::Point<int> (feelX, 476));
    EXPECT_TRUE (studio.feelHelp.isVisible() && studio.tracksHelp.isVisible());
    EXPECT_EQ (studio.feelHelp.title, "Feel");
    EXPECT_TRUE (studio.feelHelp.body.startsWith ("Shape the whole song at once"));
    EXPECT_EQ (studio.tracksHelp.title, "Your tracks");
    EXPECT_TRUE (studio.tracksHelp.body.endsWith ("each lane shows its sound in every section."));
}

// The first request starts a worker and returns null, and requests made before the result arrives
// return null without starting another. A folder or a missing file gives null and starts no worker
// at all.
TEST_F (StudioTest, AnEnvelopeIsReadOnceOnACountedWorkerAndIsThereOnceItArrives)
{
    sv::test::TempFolder folder;
    const auto wav = folder.file ("clip.wav");
    ASSERT_TRUE (sv::test::writeTestWav (wav, sv::test::sine (440.0, 48000.0, 4800), 48000.0));
    StudioView studio (context);
    EXPECT_EQ (studio.envelopeOf (wav), nullptr);
    EXPECT_EQ (studio.envelopeOf (wav), nullptr);
    EXPECT_EQ (context.calls.count ("launchCounted"), 1);
    EXPECT_EQ (studio.envelopeOf (folder.dir), nullptr);
    EXPECT_EQ (studio.envelopeOf (folder.file ("missing.wav")), nullptr);
    EXPECT_EQ (context.calls.count ("launchCounted"), 1);

    // Both conditions are needed: the worker can be finished while its result still waits to be
    // stored on the message thread.
    ASSERT_TRUE (waitFor ([&] { return p.jobs.load() == 0 && studio.envs->storedCount() == 1; }));
    sv::plugin::HeadlessHost::pumpMessages (20); // the posted repaint
    const auto* env = studio.envelopeOf (wav);
    ASSERT_NE (env, nullptr);
    // 4800 samples over 40 peaks is 120 samples a peak. A 440 Hz cycle at 48 kHz takes about 109,
    // so each peak spans a whole cycle and comes close to the sine's full level.
    EXPECT_EQ (env->peak.size(), 40u);
    EXPECT_NEAR (env->peak[10], 0.5f, 0.01f);
}

TEST_F (StudioTest, FreezingCopiesTheTrackAsHeardIntoFrozenAddsItAndMutesTheOriginal)
{
    openSong ("freeze");
    ASSERT_EQ (trackCount(), 4u);
    StudioView studio (context);
    const auto frozen = p.song.songFolder().getChildFile ("frozen");
    const auto stem = juce::File (p.song.getStatus().trackInfos[0].file);

    studio.freezeTrack (0);
    // Waiting for the track as well as the jobs keeps the checks below from running between the
    // end of the copying and the placing of the file.
    ASSERT_TRUE (waitFor ([&] { return trackCount() == 5 && p.jobs.load() == 0; }));
    const auto first = frozen.getChildFile ("Keys (frozen).wav");
    EXPECT_TRUE (first.existsAsFile());
    EXPECT_EQ (first.getSize(), stem.getSize()) << "no effects: the print is the stem";
    EXPECT_EQ (p.song.getStatus().trackInfos[4].name, "layer (Keys (frozen))");
    EXPECT_TRUE (context.mixes[0].mute);
    // Track -1 asks for a new track, and bar 0 puts the copy at the start of the song, in line
    // with the original.
    EXPECT_EQ (argsOf ("placeAudio"), juce::StringArray (first.getFullPathName() + ", -1, 0"));

    // Again: a second file with a counter, and a second new track.
    studio.freezeTrack (0);
    ASSERT_TRUE (waitFor ([&] { return trackCount() == 6 && p.jobs.load() == 0; }));
    EXPECT_EQ (frozen.findChildFiles (juce::File::findFiles, false, "*.wav").size(), 2);
    EXPECT_TRUE (frozen.getChildFile ("Keys (frozen)(2).wav").existsAsFile());
}

// Three kinds of unusable print are tried: no file at all, a path where nothing exists, and a
// folder. Each must still end in a new track holding the stem's audio.
TEST_F (StudioTest, FreezingFallsBackToTheStemWhenNoPrintCanBeMade)
{
    openSong ("freeze-stem");
    StudioView studio (context);
    const auto stem = juce::File (p.song.getStatus().trackInfos[2].file);
    for (const auto& unusable : { juce::File(), p.song.songFolder().getChildFile ("no such print.wav"), p.song.songFolder() })
    {
        context.calls.clear();
        context.dragFile = [unusable] (int) { return unusable; };
        // Each round adds a track to the same song, so the count is taken anew every time.
        const auto before = trackCount();
        studio.freezeTrack (2);
        ASSERT_TRUE (waitFor ([&] { return trackCount() == before + 1 && p.jobs.load() == 0; })) << unusable.getFullPathName();
        // The recorded arguments are joined with ", ", so the path is the text before the first
        // one. Equal sizes stand for equal content here.
        EXPECT_EQ (juce::File (argsOf ("placeAudio")[0].upToFirstOccurrenceOf (", ", false, false)).getSize(), stem.getSize());
    }
    EXPECT_TRUE (context.mixes[2].mute);
}

TEST_F (StudioTest, FreezingDoesNothingWithoutASongForABadIndexOrAFullSong)
{
    StudioView studio (context);
    studio.freezeTrack (0);
    EXPECT_EQ (context.calls.count ("launchCounted"), 0) << "no song";

    openSong ("freeze-none");
    // The song has four tracks, so 4 is the first index past the end.
    for (const int bad : { -1, 4, 100 })
        studio.freezeTrack (bad);
    EXPECT_EQ (context.calls.count ("launchCounted"), 0);

    std::vector<svtest::TrackSpec> sixteen (16, svtest::TrackSpec{ "keys" });
    svtest::openIn (p, svtest::makePluginSong (svtest::pluginTestFolder().getChildFile ("pages").getChildFile ("freeze-full"), sixteen));
    ASSERT_EQ (trackCount(), 16u);
    // Index 3 is valid and a song is open, so only the full song can stop this freeze. The
    // original must then stay unmuted, or the track would fall silent with no copy to replace it.
    studio.freezeTrack (3);
    EXPECT_EQ (context.calls.count ("launchCounted"), 0) << "no room for a 17th track";
    EXPECT_FALSE (context.mixes[3].mute);
    EXPECT_EQ (p.jobs.load(), 0);
}

// Each case runs one request and compares the whole record, so a wrong argument or an extra call
// fails as well as a missing one.
TEST_F (PageTest, StudioRequestsGoThroughTheContext)
{
    StudioView studio (context);
    const struct
    {
        std::function<void()> act;
        const char* call;
        const char* args;
    } cases[] = {
        { [&] { studio.addEffect (2, "eq"); }, "addEffect", "2, eq" },
        { [&] { studio.openInDock (3); }, "openTrackInDock", "3" },
        { [&] { studio.pick (1); }, "pickTrack", "1" },
        { [&] { studio.openMaster(); }, "openMasterEffects", "" },
        { [&] { studio.openDrawn ("chorus take"); }, "openDrawnTake", "chorus take" },
        { [&] { studio.layerFromNotes (0); }, "openAiLayerForTrack", "0" },
        { [&] { studio.grainsToTrack(); }, "grainsToTrack", "" },
    };
    for (const auto& c : cases)
    {
        // Without clearing, the calls of earlier cases would still be in the record and the exact
        // comparison would fail.
        context.calls.clear();
        c.act();
        EXPECT_EQ (context.calls.lines(), juce::StringArray (juce::String (c.call) + " (" + c.args + ")")) << c.call;
    }

    studio.saveLaneHeight (56);
    EXPECT_EQ ((int) context.setting ("laneHeight", 0), 56);

    // These values are set after the view was built, so the checks below also show that it reads
    // the context when asked and keeps no copy from its construction.
    context.shownTrack = 3;
    context.masterShown = true;
    context.grainsLoaded = true;
    context.statusLine = "recording";
    context.lanes = { { 2.0, 8.0, "strings" } };
    EXPECT_EQ (studio.openTrack(), 3);
    EXPECT_TRUE (studio.isMasterOpen());
    EXPECT_TRUE (studio.hasGrainsSound());
    EXPECT_EQ (studio.statusText(), "recording");
    // This stops the test when the list is empty, so the next line cannot index past its end.
    ASSERT_EQ (studio.ghosts().size(), 1u);
    EXPECT_EQ (studio.ghosts()[0].label, "strings");
}
} // namespace
