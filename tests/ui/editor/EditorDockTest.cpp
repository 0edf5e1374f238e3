// The studio's and the dock's actions on an editor built headless over the processor's harness: the
// tests call the hooks the editor installed on the page stand-ins, as the pages will, and check the
// editor's fields and the stand-ins' recorded calls. The split rule and the status line are tables
// over their pure functions.

#include "plugin/PluginSong.h"

#include "plugin/ProcessorPeers.h"
#include "song/files/AppFolder.h"
#include "ui/EditorSettings.h"
#include "ui/SkyvendaleEditor.h"
#include "ui/pages/studio/DockRules.h"

#include <memory>

namespace
{
using sv::plugin::HeadlessHost;
namespace dock = sv::ui::dock;

// Pumps the message loop until done() holds or about five seconds pass.
template <typename F> bool pumpUntil (F done)
{
    // done() is asked before each pump, so a condition that already holds costs no wait, and once
    // more at the end. It runs repeatedly, so it must not have side effects.
    for (int i = 0; i < 250 && !done(); ++i)
        HeadlessHost::pumpMessages (20);
    return done();
}

// A plain struct rather than a fixture: a table test can build a fresh host and editor for each
// row, and a test that needs no song just leaves out openSong().
struct Dock
{
    Dock() { svtest::skipTheTour(); }

    // Two tracks, two sections; the poll's copy is taken as the tick would.
    void openSong()
    {
        const auto folder = svtest::pluginTestFolder().getChildFile ("dock-song");
        song = svtest::makePluginSong (folder, { { "drums", 4 }, { "keys", 1 } }, { { "verse", 0, 2, 0.8f }, { "chorus", 2, 2, 0.9f } });
        // The order matters: the song is opened, its status is copied into polled, which the
        // studio reads, and only then is the studio page shown.
        svtest::openIn (p, song);
        poll();
        editor.setPage (sv::ui::Page::studio);
    }

    void poll() { editor.polled = p.song.getStatus(); }

    HeadlessHost host;
    SkyvendaleProcessor& p = host.processor();
    // Held by pointer so that a test can destroy the editor while the processor lives on. The
    // reference below names the same object, so nothing may go through it after owned.reset().
    std::unique_ptr<SkyvendaleEditor> owned = std::make_unique<SkyvendaleEditor> (p);
    SkyvendaleEditor& editor = *owned;
    svtest::PluginSong song;
};

TEST (DockRules, OpeningATrackGivesTheDockAtLeast440Pixels)
{
    // The rows fit a dock of height - split - 116. At 760 / 358 that is 286, so the split becomes
    // 760 - 116 - 440 = 204. At 700 it would be 144, which the lower limit raises to 200, leaving
    // a dock of 384. The same limit lifts the split of 100 in the last row. userSized turns true
    // when the split moves and otherwise keeps its value.
    const struct
    {
        int height, split;
        bool userSized;
        int wantSplit;
        bool wantUserSized;
    } cases[] = {
        { 760, 358, false, 204, true },  // 286 pixels of dock: up to exactly 440
        { 700, 358, false, 200, true },  // a short editor: the split stops at 200
        { 760, 204, false, 204, false }, // exactly 440 already
        { 1000, 358, false, 358, false }, { 1000, 358, true, 358, true }, { 760, 205, false, 204, true }, // one pixel short
        { 400, 100, false, 200, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (dock::splitForTrackEditor (c.height, { c.split, c.userSized }), (dock::Split{ c.wantSplit, c.wantUserSized }))
            << c.height << " / " << c.split;
}

TEST (DockRules, TheStatusLineShowsTheFirstThatAppliesAndSurvivesTheCounterWrap)
{
    // The largest value of the 32-bit counter. Ages are unsigned differences, so they stay right
    // when the counter starts again at 0: from wrap - 100 to 500 is 101 + 500 = 601 ms. For the
    // same reason a time 1000 ms ahead of now gives a huge age and counts as expired.
    const juce::uint32 wrap = 0xffffffffu;
    // The collector's text comes before the recording, then the message, then the notice. The
    // message shows while it is younger than 8000 ms and the notice while it is younger than 7000
    // ms; each limit has a row on either side.
    const struct
    {
        const char* collector;
        bool recording;
        const char* message;
        juce::uint32 messageAt;
        const char* notice;
        juce::uint32 noticeAt, now;
        const char* want;
    } cases[] = {
        { "Adding the AI layer...", true, "Take saved", 1000, "Added", 1000, 1000, "Adding the AI layer..." },
        { "", true, "Take saved", 1000, "Added", 1000, 1000, "RECORDING" },
        { "", false, "Take saved", 1000, "Added", 1000, 1000 + 7999, "Take saved" },
        { "", false, "Take saved", 1000, "Added", 3000, 1000 + 8000, "Added" }, // the notice is 6000 ms old
        { "", false, "Take saved", 1000, "Added", 2001, 9000, "Added" },        // 6999 ms
        { "", false, "Take saved", 1000, "Added", 2000, 9000, "" },             // 7000 ms
        { "", false, "", 1000, "Added", 1000, 1000, "Added" },
        { "", false, "", 0, "", 0, 0, "" },
        { "", false, "Take saved", wrap - 100, "", 0, 500, "Take saved" }, // 601 ms across the wrap
        { "", false, "Take saved", wrap - 100, "", 0, 8000, "" },          // 8101 ms across the wrap
        { "", false, "", 0, "Added", wrap, 6998, "Added" },
        { "", false, "Take saved", 5000, "", 0, 4000, "" }, // a time ahead of now reads as long ago
    };
    for (const auto& c : cases)
    {
        dock::StatusInputs in;
        in.collectorText = c.collector;
        in.recording = c.recording;
        in.message = c.message;
        in.messageAt = c.messageAt;
        in.notice = c.notice;
        in.noticeAt = c.noticeAt;
        in.now = c.now;
        EXPECT_EQ (dock::statusLine (in), juce::String (c.want)) << c.messageAt << " " << c.noticeAt << " " << c.now;
    }
}

TEST (EditorDock, AnEffectGoesToTheMasterWhileItsChainIsInTheDockAndToALaneAfterAClick)
{
    Dock d;
    auto& e = d.editor;
    // The master chain goes by track number 1000, while the lanes count from 0.
    const auto on = [&d] (int track, const char* id) { return sv::fx::isOn (d.p, track, id); };

    // No song: the master's effects don't open.
    e.studio.openMaster();
    EXPECT_FALSE (e.dock.masterInDock);

    d.openSong();
    e.studio.openMaster();
    EXPECT_TRUE (e.dock.masterInDock);
    EXPECT_EQ (e.dock.dockTab, sv::ui::DockTab::effects);
    EXPECT_TRUE (e.studio.isMasterOpen());
    EXPECT_TRUE (e.dock.rack.isVisible());
    EXPECT_EQ (e.dock.rack.track, 1000);

    // With the master chain picked and the Effects tab in front, a pick in the browser goes to the
    // master.
    e.dock.browser.pick ("reverb");
    EXPECT_TRUE (on (1000, "reverb"));
    EXPECT_FALSE (on (0, "reverb"));

    // Folded away, the dock doesn't show the master chain, though it is still the rack's.
    e.splitter.dockHidden = true;
    EXPECT_FALSE (e.studio.isMasterOpen());
    e.splitter.dockHidden = false;

    // A drop on a lane adds to that track and shows it; the master chain stays the rack's choice.
    e.studio.addEffect (0, "eq");
    EXPECT_TRUE (on (0, "eq"));
    EXPECT_FALSE (on (1000, "eq"));
    EXPECT_TRUE (e.dock.masterInDock);
    EXPECT_EQ (e.dock.dockTab, sv::ui::DockTab::effects);

    // Hidden first, so that the click has to bring the dock back. The click also takes the rack
    // off the master, which sends the next browser pick to track 1.
    e.splitter.dockHidden = true;
    e.studio.pick (1);
    EXPECT_FALSE (e.dock.masterInDock);
    EXPECT_FALSE (e.splitter.dockHidden);
    EXPECT_EQ (e.page, sv::ui::Page::studio);
    EXPECT_EQ (e.dock.trackEditor.calls.last ("select"), "1");
    EXPECT_EQ (e.dock.rack.track, 1);
    e.dock.browser.pick ("delay");
    EXPECT_TRUE (on (1, "delay"));

    // On the Sample tab a browser pick goes to the open track even with the master chain picked.
    e.studio.openMaster();
    // openMaster() brings up the Effects tab, so the Sample tab has to be chosen after it.
    e.dock.showDockTab (sv::ui::tabNumber (sv::ui::DockTab::sample));
    e.dock.browser.pick ("chorus");
    EXPECT_TRUE (on (1, "chorus"));
    EXPECT_FALSE (on (1000, "chorus"));
    EXPECT_EQ (e.dock.dockTab, sv::ui::DockTab::effects);

    // Lanes outside the song's tracks change nothing.
    e.dock.dockTab = sv::ui::DockTab::sample;
    e.splitter.dockHidden = true;
    for (const int lane : { 2, -1, 1000 })
        e.studio.addEffect (lane, "eq");
    EXPECT_FALSE (on (2, "eq"));
    EXPECT_FALSE (on (1000, "eq"));
    EXPECT_EQ (e.dock.dockTab, sv::ui::DockTab::sample);
    EXPECT_TRUE (e.splitter.dockHidden);
}

TEST (EditorDock, OpeningATrackInTheDockShowsItsSampleAndMakesRoom)
{
    const struct
    {
        int height, split, wantSplit;
        bool wantUserSized;
    } cases[] = { { 760, 358, 204, true }, { 700, 358, 200, true }, { 1000, 358, 358, false } };
    for (const auto& c : cases)
    {
        Dock d;
        d.openSong();
        auto& e = d.editor;
        e.setSize (1120, c.height);
        e.splitter.studioSplit = c.split;
        // The starting state differs from what opening should leave, except for masterInDock:
        // opening a track keeps the master as the rack's choice.
        e.splitter.dockHidden = true;
        e.dock.dockTab = sv::ui::DockTab::effects;
        e.dock.masterInDock = true;
        e.dock.trackEditor.dockTab = 1; // another view than the sample
        e.dock.trackEditor.calls.clear();
        // The calls were cleared just above, so the one select counted comes from here and not
        // from opening the song.
        e.studio.openInDock (0); // already the open track: selected again
        EXPECT_EQ (e.dock.trackEditor.calls.count ("select"), 1);
        EXPECT_EQ (e.splitter.studioSplit, c.wantSplit) << c.height;
        EXPECT_EQ (e.splitter.userSized, c.wantUserSized) << c.height;
        EXPECT_FALSE (e.splitter.dockHidden);
        EXPECT_EQ (e.dock.dockTab, sv::ui::DockTab::sample);
        EXPECT_TRUE (e.dock.masterInDock);
        EXPECT_EQ (e.dock.trackEditor.dockTab, 0);
        EXPECT_EQ (e.dock.trackEditor.calls.last ("resized").fromLastOccurrenceOf (", ", false, false), "0");
        EXPECT_TRUE (e.dock.trackEditor.isVisible());
        // Hidden although masterInDock is true: the tab decides what is seen, the flag only whose
        // chain the rack holds.
        EXPECT_FALSE (e.dock.rack.isVisible());
    }
}

TEST (EditorDock, TheDockTabsSwitchViewsAndGrainsKeepsTheTab)
{
    Dock d;
    d.openSong();
    auto& e = d.editor;
    e.dock.trackEditor.select (1);

    // A view other than the first, so that keeping it and resetting it can be told apart below.
    e.dock.trackEditor.dockTab = 2;
    e.dock.dockTabs.onPick (1); // "Effects" keeps the track editor's view
    EXPECT_EQ (e.dock.currentDockTab(), sv::ui::tabNumber (sv::ui::DockTab::effects));
    EXPECT_EQ (e.dock.trackEditor.dockTab, 2);
    EXPECT_TRUE (e.dock.rack.isVisible());

    // Grains is a page and not a view of the dock: the pick loads the open track there and leaves
    // the current tab on Effects, so the rack is back on return to the studio.
    e.dock.dockTabs.onPick (2); // "Grains"
    EXPECT_EQ (e.grainsPage.calls.last ("loadTrack"), "1");
    EXPECT_EQ (e.page, sv::ui::Page::grains);
    EXPECT_TRUE (e.grainsPage.isVisible());
    EXPECT_EQ (e.dock.currentDockTab(), sv::ui::tabNumber (sv::ui::DockTab::effects));
    e.setPage (sv::ui::Page::studio);
    EXPECT_TRUE (e.dock.rack.isVisible());

    e.dock.dockTabs.onPick (0); // "Sample" brings the first view back
    EXPECT_EQ (e.dock.currentDockTab(), sv::ui::tabNumber (sv::ui::DockTab::sample));
    EXPECT_EQ (e.dock.trackEditor.dockTab, 0);
    EXPECT_TRUE (e.dock.trackEditor.isVisible());
    EXPECT_FALSE (e.dock.rack.isVisible());
}

TEST (EditorDock, EffectsTwiceLeavesTheBrowserClosedAndTheButtonPlain)
{
    Dock d;
    d.openSong();
    auto& e = d.editor;
    // The "primary" property has to follow browserOpen, so both are checked after each click.
    e.dock.effectsButton.onClick();
    EXPECT_TRUE (e.dock.browserOpen);
    EXPECT_TRUE (static_cast<bool> (e.dock.effectsButton.getProperties()["primary"]));
    e.dock.effectsButton.onClick();
    EXPECT_FALSE (e.dock.browserOpen);
    EXPECT_FALSE (static_cast<bool> (e.dock.effectsButton.getProperties()["primary"]));
}

TEST (EditorDock, PlayAndChordSetKeymodeInsideAGestureEveryTime)
{
    struct Recorder : juce::AudioProcessorParameter::Listener
    {
        // One list for both callbacks, so that the order of values and gesture edges can be
        // checked and not just their number.
        juce::StringArray events;
        void parameterValueChanged (int, float v) override { events.add (juce::String (v)); }
        void parameterGestureChanged (int, bool starting) override { events.add (starting ? "begin" : "end"); }
    };
    Dock d;
    auto& e = d.editor;
    auto* mode = d.p.parameters.getParameter ("keymode");
    ASSERT_NE (mode, nullptr);
    Recorder recorder;
    mode->addListener (&recorder);
    e.soundPage.keyMode.onPick (1);
    EXPECT_EQ (e.soundPage.keyMode.current(), 1);
    // Picking the mode that is already chosen still sends a whole begin, value and end, which is
    // why the expected list holds the group with 1 twice.
    e.soundPage.keyMode.onPick (1);
    EXPECT_EQ (e.keyModeIndex(), 1);
    e.soundPage.keyMode.onPick (0);
    EXPECT_EQ (e.keyModeIndex(), 0);
    // The parameter belongs to the processor in d, which is destroyed after recorder, so it must
    // not keep a pointer to it.
    mode->removeListener (&recorder);
    EXPECT_EQ (recorder.events.joinIntoString (" "), "begin 1 end begin 1 end begin 0 end");
}

TEST (EditorDock, TheStatusLineAndGhostsReadTheCollectorTheTakesTheSentencesAndTheNotice)
{
    Dock d;
    d.openSong();
    auto& e = d.editor;
    auto& p = d.p;
    EXPECT_EQ (e.studio.statusText(), "");

    e.polled.note = "Added strings";
    e.polled.noteTime = juce::Time::getMillisecondCounter();
    EXPECT_EQ (e.studio.statusText(), "Added strings");

    p.onMessage ("Take 2 saved"); // the processor's sentences reach the studio through the editor
    EXPECT_EQ (e.studio.statusText(), "Take 2 saved");
    // Aged by the message's full 8000 ms instead of waiting. The notice set above is only moments
    // old, so it shows again.
    e.studioMessage.at = (int) (juce::Time::getMillisecondCounter() - 8000);
    EXPECT_EQ (e.studio.statusText(), "Added strings");

    // Either flag alone is enough for RECORDING. Each is cleared at the end of its round, so the
    // next one is tested by itself.
    for (auto* flag : { &svtest::takesOf (p).recording, &svtest::takesOf (p).midiTakeOn })
    {
        flag->store (true);
        EXPECT_EQ (e.studio.statusText(), "RECORDING");
        e.drawSing.autoAdd.status = "Collecting the AI layer...";
        EXPECT_EQ (e.studio.statusText(), "Collecting the AI layer...");
        e.drawSing.autoAdd.status = {};
        flag->store (false);
    }

    EXPECT_TRUE (e.studio.ghosts().empty());
    // Each pending addition becomes one ghost with the same start, length and label, in the same
    // order.
    e.drawSing.autoAdd.pending = { { 2.0, 8.0, "strings" }, { 0.0, 4.0, "drawn" } };
    const auto ghosts = e.studio.ghosts();
    ASSERT_EQ (ghosts.size(), 2u);
    EXPECT_EQ (ghosts[0].start, 2.0);
    EXPECT_EQ (ghosts[0].length, 8.0);
    EXPECT_EQ (ghosts[0].label, "strings");
    EXPECT_EQ (ghosts[1].label, "drawn");

    EXPECT_FALSE (e.studio.hasGrainsSound());
    ASSERT_TRUE (p.sounds.loadGrainSound (juce::File (d.song.infos[1].file)));
    EXPECT_TRUE (e.studio.hasGrainsSound());
}

TEST (EditorDock, TheRacksKnobsStripAndBypassReachTheProcessorAndTheSongOnlyAtTheRelease)
{
    Dock d;
    d.openSong();
    auto& e = d.editor;
    auto& rack = e.dock.rack;
    // A fixed size, because the presses on the strip below are aimed at fixed points.
    rack.setSize (1000, 190);
    // Builds the events by hand. down is where the button was pressed, and the last argument marks
    // the event as a drag once the two points differ.
    const auto mouse = [&rack] (juce::Point<float> at, juce::Point<float> down)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0, 0, 0, 0, &rack, &rack,
                                 juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), 1, at != down);
    };

    e.studio.addEffect (1, "reverb");
    ASSERT_EQ (rack.track, 1);
    const auto layout = rack.layout();
    ASSERT_EQ (layout.size(), 1u);
    const auto knob = layout[0].knobs[0].area.getCentre(); // MIX
    const float mix = d.p.song.vocalChainOf (1).reverbMix;
    // Up is towards smaller y. The expected change fits a whole range of 160 pixels: 40 / 160 =
    // 0.25.
    const auto up = knob - juce::Point<float> (0, 40);

    rack.mouseDown (mouse (knob, knob));
    rack.mouseDrag (mouse (up, knob));
    // During the drag the new value is in the held chain and in the player's parameters, while the
    // song's own chain keeps the old one. The release writes it to the song and drops the held
    // copy.
    ASSERT_TRUE (d.p.mastering.heldTrackChain (1).has_value()) << "heard at once";
    EXPECT_FLOAT_EQ (d.p.mastering.heldTrackChain (1)->reverbMix, mix + 0.25f);
    EXPECT_FLOAT_EQ (d.p.player.chainParamsOf (1).reverbMix, mix + 0.25f);
    EXPECT_EQ (d.p.song.vocalChainOf (1).reverbMix, mix) << "the song waits for the release";
    rack.mouseUp (mouse (up, knob));
    EXPECT_FLOAT_EQ (d.p.song.vocalChainOf (1).reverbMix, mix + 0.25f);
    EXPECT_FALSE (d.p.mastering.heldTrackChain (1).has_value());

    // The strip writes the track's mix row; the master's bypass is its chain's.
    rack.mouseDown (mouse ({ 200, 50 }, { 200, 50 }));
    EXPECT_TRUE (d.p.player.mixes[1].fxBypass.load());
    // The fader covers 36 dB in 160 pixels, so 74 - 58 = 16 pixels up make 16 / 160 * 36 = 3.6 dB.
    rack.mouseDown (mouse ({ 48, 74 }, { 48, 74 }));
    rack.mouseDrag (mouse ({ 48, 58 }, { 48, 74 }));
    rack.mouseUp (mouse ({ 48, 58 }, { 48, 74 }));
    EXPECT_NEAR (d.p.player.mixes[1].gain.load(), 16.0f / 160.0f * 36.0f, 1e-4f) << "0 dB up a tenth of the 36";

    e.studio.openMaster();
    ASSERT_EQ (rack.track, 1000);
    // The same point as for the track, but here the press sets the chain's bypass. The bus's own
    // fxBypass stays off, and rackMix has to report the chain's.
    rack.mouseDown (mouse ({ 200, 50 }, { 200, 50 }));
    EXPECT_TRUE (d.p.mastering.chainBypassed());
    EXPECT_FALSE (d.p.mastering.bus().fxBypass.load());
    EXPECT_EQ (e.pageContext.rackMix (1000).fxBypass, true);
    rack.mouseDown (mouse ({ 200, 50 }, { 200, 50 }));
    EXPECT_FALSE (d.p.mastering.chainBypassed());
}

TEST (EditorDock, ALaterVocalChainReplacesTheOpenOneAndAPostedCloseRemovesOnlyItsOwn)
{
    Dock d;
    d.openSong();
    auto& e = d.editor;

    e.dock.rack.more (1);
    // A SafePointer turns null when its component is deleted, so it can tell whether the first
    // panel still exists.
    juce::Component::SafePointer<VocalPanel> first (e.dock.vocalPanel.get());
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getParentComponent(), &e);
    EXPECT_EQ (first->getBounds(), e.getLocalBounds());
    EXPECT_TRUE (first->isVisible());

    first->onClose(); // posted: the panel asking isn't deleted inside its own call
    EXPECT_NE (first, nullptr);
    // The first panel's close is still in the message queue. When it arrives, it has to find its
    // own panel gone and leave the open one alone. The track numbers only tell the panels apart
    // here; the song has just tracks 0 and 1.
    e.dock.rack.more (2); // replaces it before the close arrives
    EXPECT_EQ (first, nullptr);
    ASSERT_NE (e.dock.vocalPanel, nullptr);
    EXPECT_EQ (e.dock.vocalPanel->track, 2);
    HeadlessHost::pumpMessages (30);
    ASSERT_NE (e.dock.vocalPanel, nullptr); // the first panel's close leaves the second

    e.dock.vocalPanel->onClose();
    EXPECT_TRUE (pumpUntil ([&e] { return e.dock.vocalPanel == nullptr; }));

    // A close still posted when the editor goes does nothing.
    e.dock.rack.more (3);
    e.dock.vocalPanel->onClose();
    // From here on e refers to a deleted editor, and the pump below delivers the close that was
    // posted for it.
    d.owned.reset();
    HeadlessHost::pumpMessages (30);
}

TEST (EditorDock, DrawAndSingFindsTheSectionTrimmedAndTheTakesByTheUntrimmedText)
{
    svtest::ScopedEnv voice ("SV_VOICE", "1");
    using Notes = std::vector<DrawSing::Note>;
    // Each list has its own pitch, so the first note on the page tells which one was taken.
    const Notes spaced{ { 0.0, 1.0, 64 } }, unspaced{ { 0.0, 1.0, 67 } }, later{ { 1.0, 1.0, 69 } }, drawn{ { 0.0, 2.0, 60 } };
    // The section is looked up by the trimmed text and the takes by the text as given, both
    // ignoring case. So " Chorus" finds section 1 but passes over "drawnchorus.wav", which
    // "chorus" does match.
    const struct
    {
        const char* text;
        Notes before;
        int wantSection;
        Notes want;
    } cases[] = {
        { " Chorus", {}, 1, spaced },   // only j1's take holds " chorus"
        { "chorus", {}, 1, unspaced },  // j1's and j2's takes: the last in token order wins; j3's notes are empty
        { "verse", {}, 0, later },      // j4's take
        { " Chorus", drawn, 1, drawn }, // notes there already: only the section
        { "bridge", {}, -1, {} },       // no such section: only the tab
    };
    for (const auto& c : cases)
    {
        Dock d;
        d.openSong();
        auto& e = d.editor;
        auto& page = e.drawSing;
        page.sectionBox.addItem ("verse", 1);
        page.sectionBox.addItem ("chorus", 2);
        page.notes = c.before;
        // Sung notes and takes are joined by their token. A take whose notes are empty (j3) is
        // passed over, and notes without a take (j5) can't be found, since the text is matched
        // against the take's path.
        page.sungNotes = { { "j1", spaced }, { "j2", unspaced }, { "j3", {} }, { "j4", later }, { "j5", spaced } };
        svtest::takesOf (d.p).drawTakes = { { "j1", "/takes/drawn Chorus 1.wav" },
                                            { "j2", "/takes/drawnchorus.wav" },
                                            { "j3", "/takes/the chorus.wav" },
                                            { "j4", "/takes/verse take.wav" } }; // j5 has no take

        e.studio.openDrawn (c.text);
        EXPECT_EQ (e.page, sv::ui::Page::vocals) << c.text;
        EXPECT_EQ (e.vocals.tab, sv::ui::VocalTab::drawSing) << c.text;
        EXPECT_TRUE (page.isVisible()) << c.text;
        EXPECT_EQ (page.notes.size(), c.want.size()) << c.text;
        if (!c.want.empty() && !page.notes.empty())
            EXPECT_EQ (page.notes[0].pitch, c.want[0].pitch) << c.text;
        EXPECT_EQ (page.sectionBox.getSelectedItemIndex(), c.wantSection) << c.text;
        if (c.wantSection >= 0)
        {
            // The box reports its new choice through the message loop, so the call has to be
            // waited for.
            EXPECT_TRUE (pumpUntil ([&page] { return page.calls.count ("sectionChanged") > 0; })) << c.text;
            EXPECT_EQ (page.calls.last ("sectionChanged"), juce::String (c.wantSection)) << c.text;
        }
    }
}

TEST (EditorDock, ATakeForDrawAndSingSwitchesTheTabEvenWhenItsFileIsGone)
{
    svtest::ScopedEnv voice ("SV_VOICE", "1");
    Dock d;
    d.openSong();
    auto& e = d.editor;
    const auto gone = svtest::pluginTestFolder().getChildFile ("deleted take.wav");
    // The path is handed on even though there is no such file, so a take deleted in the meantime
    // still opens the tab.
    e.voicePage.openInDrawSing (gone, 1, "la la", 0.0, "Veskar");
    EXPECT_EQ (e.page, sv::ui::Page::vocals);
    EXPECT_EQ (e.vocals.tab, sv::ui::VocalTab::drawSing);
    EXPECT_TRUE (e.drawSing.isVisible());
    EXPECT_EQ (e.drawSing.calls.last ("useRecording"), gone.getFullPathName() + ", 1, la la, 0, Veskar");
}

TEST (EditorDock, TheSourceRowsComeFromAWorkerAndOnlyTheNewestRequestShows)
{
    Dock d;
    auto& e = d.editor;
    const auto laidOut = e.dock.sourcesPanel.calls.count ("resized"); // the editor's layout sizes it too
    // Two requests before any rows arrive. The layout count may rise by only one below, so the
    // older request's rows have to be dropped.
    e.write.songPanel.sourcesClicked();
    e.write.songPanel.sourcesClicked();
    EXPECT_TRUE (pumpUntil ([&] { return d.p.jobs.load() == 0 && e.dock.sourcesPanel.isVisible(); }));
    // Gives late rows of the older request time to arrive, which would raise the count.
    HeadlessHost::pumpMessages (30);
    EXPECT_EQ (e.dock.sourcesPanel.calls.count ("resized"), laidOut + 1);
    EXPECT_EQ (e.dock.sourcesPanel.firstRow, 0);
    EXPECT_EQ (e.dock.sourcesPanel.rows.size(), d.p.songWork.packRows (d.p.song).size());
    // The last child lies in front of its siblings, so this checks that the panel is on top.
    EXPECT_EQ (e.getIndexOfChildComponent (&e.dock.sourcesPanel), e.getNumChildComponents() - 1);

    // Scrolled down and opened again: back at the top.
    e.dock.sourcesPanel.firstRow = 5;
    e.write.songPanel.sourcesClicked();
    EXPECT_TRUE (pumpUntil ([&] { return e.dock.sourcesPanel.calls.count ("resized") == laidOut + 2; }));
    EXPECT_EQ (e.dock.sourcesPanel.firstRow, 0);

    // An editor closed before its rows arrive is left alone.
    e.write.songPanel.sourcesClicked();
    d.owned.reset();
    // Asks only the processor, since the editor is gone. Once the job has ended, the pump below
    // delivers what it posted, which has to cope without an editor.
    EXPECT_TRUE (pumpUntil ([&] { return d.p.jobs.load() == 0; }));
    HeadlessHost::pumpMessages (30);
}

TEST (EditorDock, TheLaneHeightIsStoredInTheSettings)
{
    Dock d;
    d.editor.studio.saveLaneHeight (57);
    // The new value can be read at once, but the file may be written later, so the test polls it.
    // Until the file parses to an object with the property, the condition is false and the wait
    // goes on.
    EXPECT_EQ (static_cast<int> (sv::ui::settings::get ("laneHeight", 0)), 57);
    const auto file = sv::song::appFolder().getChildFile ("settings.json");
    EXPECT_TRUE (pumpUntil (
        [&file]
        {
            const auto json = juce::JSON::parse (file);
            return json.hasProperty ("laneHeight") && json["laneHeight"].isInt() && (int) json["laneHeight"] == 57;
        }));
}

TEST (EditorDock, ThePlayButtonPlaysTheSongExceptOnTheSoundPage)
{
    Dock d;
    auto& e = d.editor;
    for (const auto page : { sv::ui::Page::write, sv::ui::Page::studio, sv::ui::Page::sound, sv::ui::Page::vocals, sv::ui::Page::grains })
    {
        e.setPage (page);
        // One comparison checks both directions: true on the other pages listed, false on the
        // sound page.
        EXPECT_EQ (e.playButton.playsSong(), page != sv::ui::Page::sound) << sv::ui::pageNumber (page);
    }
}
} // namespace
