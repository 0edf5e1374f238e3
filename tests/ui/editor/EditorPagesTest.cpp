// The page switch on an editor built headless over the processor's harness and the page stand-ins:
// what each page shows, the processor's page flags, "play" and its gesture, the voice client's
// polling switch, the previews, the grains page's held notes and the stand-ins' calls; and the dock.

#include "plugin/PluginSong.h"
#include "plugin/ProcessorPeers.h"

#include "song/files/AppFolder.h"
#include "ui/SkyvendaleEditor.h"

#include <map>
#include <memory>
#include <set>

namespace
{
using sv::plugin::HeadlessHost;
using sv::ui::Page;
using sv::ui::VocalTab;

using svtest::GestureCount;

// Switches pages and dock tabs on a headless editor and compares what is visible, and what the
// processor was told, with the values each test wants. A shell holds one processor with its editor
// and a map from short names to components; visible() turns the map into a set of names, and
// names() turns a written list into the same kind of set. Tests put fields straight into the
// editor and then call setPage or showDock, which is what applies them. The member order matters:
// the editor needs the processor, the map points into the editor, and destruction runs the other
// way round.
struct Shell
{
    Shell() { svtest::skipTheTour(); }

    void openSong()
    {
        const auto folder = svtest::pluginTestFolder().getChildFile ("pages-song");
        svtest::openIn (host.processor(), svtest::makePluginSong (folder, { { "drums", 4 }, { "keys", 1 } }));
    }

    // Reads each component's own visible flag and not its parents', so a piece counts as visible
    // even inside a hidden container. isShowing() would not do here, since it is false for an
    // editor without a window.
    std::set<juce::String> visible() const
    {
        std::set<juce::String> names;
        for (const auto& [name, component] : named)
            if (component->isVisible())
                names.insert (name);
        return names;
    }

    HeadlessHost host;
    SkyvendaleProcessor& p = host.processor();
    SkyvendaleEditor editor{ p };
    // A component missing from this map is not checked by the page table. "after", "rack" and
    // "browser" are in none of the table's lists, so they must be hidden in each of its cases. The
    // first pill and the first help dot stand for their rows.
    const std::map<juce::String, juce::Component*> named{
        { "keyMode", &editor.soundPage.keyMode },
        { "soundKeys", &editor.soundPage.soundKeys },
        { "play", &editor.playButton },
        { "record", &editor.recordButton },
        { "presets", &editor.soundPage.presetBrowser },
        { "songPanel", &editor.write.songPanel },
        { "songView", &editor.write.songView },
        { "studio", &editor.studio },
        { "trackEditor", &editor.dock.trackEditor },
        { "voicePage", &editor.voicePage },
        { "vocalsHub", &editor.vocals.hub },
        { "grainsPage", &editor.grainsPage },
        { "drawSing", &editor.drawSing },
        { "vocalTabs", &editor.vocals.tabs },
        { "keyBox", &editor.studioHeader.keyBox },
        { "masterBox", &editor.studioHeader.masterBox },
        { "after", &editor.studioHeader.afterButton },
        { "pills", &editor.handOff.pills[0] },
        { "pageDots", &editor.handOff.helpDots[0] },
        { "dockTabs", &editor.dock.dockTabs },
        { "effects", &editor.dock.effectsButton },
        { "export", &editor.dock.exportButton },
        { "rack", &editor.dock.rack },
        { "browser", &editor.dock.browser },
        { "grainView", &editor.grainView },
        { "dragNotes", &editor.soundPage.dragNotes },
        { "loadSample", &editor.soundPage.loadSampleButton },
    };
};

// Splits at spaces into a set, so the order of the words and doubled spaces make no difference; an
// empty text gives an empty set.
std::set<juce::String> names (const char* text)
{
    juce::StringArray list;
    list.addTokens (text, " ", "");
    list.removeEmptyStrings();
    std::set<juce::String> set;
    for (const auto& s : list)
        set.insert (s);
    return set;
}

TEST (EditorPages, EachPageShowsItsMembersAndSetsThePageFlags)
{
    const char* sound = "keyMode soundKeys play presets grainView dragNotes loadSample";
    // The first four fields are the set-up and the rest is what must hold after setPage. wantTab
    // can differ from vocalTab: with voice features off, asking for createWithAi ends on
    // yourVocals. The studio appears twice with a song, once by name and once through page number
    // 2, and both must give the same result.
    const struct
    {
        Page page;
        bool song, voice;
        VocalTab vocalTab;
        Page wantPage;
        const char* shown;
        bool soundShown, grainsShown, pollWanted;
        VocalTab wantTab;
    } cases[] = {
        { Page::write, false, false, VocalTab::yourVocals, Page::write, "play songPanel songView pills pageDots", false, false, false,
          VocalTab::yourVocals },
        { Page::studio, false, false, VocalTab::yourVocals, Page::studio, "play songView keyBox masterBox", false, false, false,
          VocalTab::yourVocals },
        { Page::studio, true, false, VocalTab::yourVocals, Page::studio,
          "play record songView studio trackEditor keyBox masterBox dockTabs effects export", false, false, false, VocalTab::yourVocals },
        { sv::ui::pageFromNumber (2), true, false, VocalTab::yourVocals, Page::studio,
          "play record songView studio trackEditor keyBox masterBox dockTabs effects export", false, false, false, VocalTab::yourVocals },
        { Page::sound, true, false, VocalTab::yourVocals, Page::sound, sound, true, false, false, VocalTab::yourVocals },
        { Page::vocals, true, false, VocalTab::createWithAi, Page::vocals, "vocalsHub", false, false, false,
          VocalTab::yourVocals }, // voice features off: the hub only
        { Page::vocals, false, true, VocalTab::yourVocals, Page::vocals, "vocalTabs vocalsHub", false, false, false, VocalTab::yourVocals },
        { Page::vocals, false, true, VocalTab::drawSing, Page::vocals, "vocalTabs drawSing", false, false, false, VocalTab::drawSing },
        { Page::vocals, false, true, VocalTab::createWithAi, Page::vocals, "vocalTabs voicePage", false, false, true,
          VocalTab::createWithAi },
        { Page::grains, false, false, VocalTab::yourVocals, Page::grains, "grainsPage", false, true, false, VocalTab::yourVocals },
    };
    for (const auto& c : cases)
    {
        // Declared before the shell, so the variable is in place while the editor is built and
        // until it is destroyed.
        svtest::ScopedEnv voice ("SV_VOICE", c.voice ? "1" : nullptr);
        Shell shell;
        if (c.song)
            shell.openSong();
        // The tab is stored without switching to it, so setPage alone has to show it or fall back.
        shell.editor.vocals.tab = c.vocalTab;
        shell.editor.setPage (c.page);
        const auto what = "page " + std::to_string (sv::ui::pageNumber (c.page)) + (c.song ? " with a song" : "") +
                          (c.voice ? " voice on" : "") + " tab " + std::to_string (sv::ui::tabNumber (c.vocalTab));
        EXPECT_EQ (shell.editor.page, c.wantPage) << what;
        // Comparing whole sets catches a piece left over from another page as well as a missing
        // one.
        EXPECT_EQ (shell.visible(), names (c.shown)) << what;
        EXPECT_EQ (shell.p.pads.soundPageShown(), c.soundShown) << what;
        EXPECT_EQ (shell.p.sounds.grainsPageOn(), c.grainsShown) << what;
        EXPECT_EQ (shell.editor.grainsPage.onScreen, c.grainsShown) << what;
        EXPECT_EQ (shell.p.voice.pollWanted.load(), c.pollWanted) << what;
        EXPECT_EQ (shell.editor.vocals.tab, c.wantTab) << what;
        // The write page and the studio share one song view, so the flag has to follow each page
        // switch.
        EXPECT_EQ (shell.editor.write.songView.inStudio, c.wantPage == Page::studio) << what;
    }
}

TEST (EditorPages, ThePageComponentsSpanTheEditorShowTheirPiecesAndTakeNoClicksOfTheirOwn)
{
    Shell shell;
    auto& e = shell.editor;
    for (const auto page : { Page::write, Page::vocals })
    {
        e.setPage (page);
        for (auto* container : std::initializer_list<juce::Component*>{ &e.write, &e.vocals, &e.handOff })
        {
            // All three containers stay visible on both pages, even the one whose page is not
            // shown; the switch hides the pieces inside them instead.
            EXPECT_TRUE (container->isVisible()) << sv::ui::pageNumber (page);
            EXPECT_EQ (container->getBounds(), e.getLocalBounds()) << sv::ui::pageNumber (page);
            // A point near the bottom left corner, away from the pieces. The containers lie over
            // one another at full size, so one that claimed such a point would keep clicks from
            // whatever is beneath it.
            EXPECT_FALSE (container->hitTest (2, e.getHeight() - 2)) << sv::ui::pageNumber (page);
        }
    }
    // A piece shown by its page is on screen exactly when its page container would let it be.
    e.setPage (Page::vocals);
    EXPECT_TRUE (e.vocals.hub.isVisible() && e.vocals.hub.getParentComponent() == &e.vocals);
    e.setPage (Page::write);
    EXPECT_TRUE (e.write.songPanel.isVisible() && e.handOff.pills[0].isVisible());
    // getComponentAt finds nothing in a component that is not visible itself.
    e.setVisible (true); // as in its window
    // The panel's bounds are relative to its container, which fills the editor from its origin, so
    // the centre needs no conversion. The hit may be a child of the panel, hence the second half
    // of the check.
    auto* hit = e.getComponentAt (e.write.songPanel.getBounds().getCentre());
    EXPECT_TRUE (hit == &e.write.songPanel || e.write.songPanel.isParentOf (hit)) << "the click reaches the panel through its page";
}

TEST (EditorPages, PlayStopsInAGestureOutsideTheSoundPageAndTheGridLoopOutsideTheStudio)
{
    // The last case sets the page it is already on: "play" stays on without a gesture, but the
    // grid's loop still stops.
    const struct
    {
        Page from, to;
        bool playAfter;
        int gestures;
        bool loopStops;
    } cases[] = {
        { Page::sound, Page::write, false, 1, true },   // sound to write: "play" off
        { Page::studio, Page::sound, true, 0, true },   // studio to sound: "play" stays, the grid's loop stops
        { Page::sound, Page::studio, false, 1, false }, // sound to studio: "play" off, the loop runs on
        { Page::sound, Page::sound, true, 0, true },
    };
    for (const auto& c : cases)
    {
        Shell shell;
        shell.openSong();
        shell.editor.setPage (c.from);
        auto* play = shell.p.parameters.getParameter ("play");
        play->setValueNotifyingHost (1.0f);
        // Attached after "play" is turned on, so that the counts hold just what setPage does.
        GestureCount gestures;
        play->addListener (&gestures);
        // a grid's audition loop playing on track 0
        shell.p.songTransport.auditionLoop (0, 0.0, 4.0);
        shell.p.player.liveTrack = 0;
        shell.p.songTransport.playOn();
        shell.editor.setPage (c.to);
        // The counter is a local that dies before the shell, so the parameter must let go of it
        // first.
        play->removeListener (&gestures);
        EXPECT_EQ (play->getValue() > 0.5f, c.playAfter) << sv::ui::pageNumber (c.from) << " -> " << sv::ui::pageNumber (c.to);
        EXPECT_EQ (gestures.begun, c.gestures) << sv::ui::pageNumber (c.from) << " -> " << sv::ui::pageNumber (c.to);
        // Begun and ended are counted apart, because a gesture left open would tell the host that
        // the parameter is still being held.
        EXPECT_EQ (gestures.ended, c.gestures) << sv::ui::pageNumber (c.from) << " -> " << sv::ui::pageNumber (c.to);
        // A negative track number means that no loop is playing; liveTrack below follows the same
        // rule.
        EXPECT_EQ (shell.p.songTransport.auditionLoopTrack() < 0, c.loopStops)
            << sv::ui::pageNumber (c.from) << " -> " << sv::ui::pageNumber (c.to);
        EXPECT_EQ (shell.p.player.liveTrack.load() < 0, c.loopStops) << sv::ui::pageNumber (c.from) << " -> " << sv::ui::pageNumber (c.to);
        // The transport was started for the loop, so it stops and runs on together with it.
        EXPECT_EQ (shell.p.songTransport.isPlaying(), !c.loopStops) << sv::ui::pageNumber (c.from) << " -> " << sv::ui::pageNumber (c.to);
    }
}

TEST (EditorPages, PreviewsStopUnlessTheVoicePageShowsAndLeavingDrawAndSingDropsItsRender)
{
    svtest::ScopedEnv voice ("SV_VOICE", "1");
    Shell shell;
    auto& p = shell.p;
    // Sets all three kinds of preview going, so that each page switch below shows which it keeps
    // and which it drops. It is called again before each switch, because the one before has
    // already cleared some of them.
    const auto arm = [&p]
    {
        p.previews.playWithSong (std::make_shared<juce::AudioBuffer<float>> (2, 64), 0);
        p.previews.playNote (std::make_shared<juce::AudioBuffer<float>> (1, 64));
        p.previews.setGuideOn (true);
    };

    shell.editor.vocals.tab = sv::ui::VocalTab::createWithAi;
    arm();
    shell.editor.setPage (sv::ui::Page::vocals); // the voice page plays them
    EXPECT_TRUE (p.previews.songPreviewHeld());
    EXPECT_TRUE (p.previews.notePreviewHeld());
    EXPECT_FALSE (p.previews.isGuideOn()); // the guide belongs to Draw & sing

    // The tab changes first; the previews and the render key are set afterwards, so that the
    // setPage below is what gets tested.
    shell.editor.pageContext.showVocalTab (sv::ui::VocalTab::drawSing);
    arm();
    shell.editor.drawSing.renderKey = "verse|60";
    shell.editor.setPage (sv::ui::Page::vocals); // Draw & sing shows: its guide and render stay
    EXPECT_TRUE (p.previews.isGuideOn());
    EXPECT_EQ (shell.editor.drawSing.renderKey, "verse|60");
    // The page is still vocals, but the voice page is not the tab shown, so the song preview goes.
    EXPECT_FALSE (p.previews.songPreviewHeld());

    arm();
    // renderKey still holds "verse|60" from above, so finding it empty afterwards proves that this
    // switch cleared it.
    shell.editor.setPage (sv::ui::Page::write);
    EXPECT_FALSE (p.previews.songPreviewHeld());
    EXPECT_FALSE (p.previews.notePreviewHeld());
    EXPECT_FALSE (p.previews.isGuideOn());
    EXPECT_TRUE (shell.editor.drawSing.renderKey.isEmpty());
}

TEST (EditorPages, LeavingTheGrainsPageLetsGoOfEveryHeldKeyAndTheHeldNote)
{
    // One round with the two keys alone, one with the held note 60 as well, which the page tracks
    // in holding and not in heldNotes.
    for (const bool holding : { false, true })
    {
        Shell shell;
        shell.host.prepare (48000.0, 512);
        auto& page = shell.editor.grainsPage;
        shell.editor.setPage (sv::ui::Page::grains);
        EXPECT_EQ (page.calls.count ("syncControls"), 1);
        EXPECT_TRUE (page.isTimerRunning());

        for (const int note : { 62, 64 })
            svtest::soundsOf (shell.p).grains.queueNote (note, 0.8f, true);
        // The notes above went straight to the engine, so the page's own record is filled in by
        // hand to match; leaving has to clear both.
        page.heldNotes = { 62, 64 };
        if (holding)
            svtest::soundsOf (shell.p).grains.queueNote (60, 0.85f, true);
        page.holding = holding;
        // Queued notes take effect when a block is processed, so the count is read after it: 2
        // keys, or 3 notes with the held one.
        shell.host.process (512);
        ASSERT_EQ (svtest::soundsOf (shell.p).grains.heldNotes.load(), holding ? 3 : 2);

        shell.editor.setPage (sv::ui::Page::write);
        // The releases need a block too before the count can fall to 0.
        shell.host.process (512);
        EXPECT_EQ (svtest::soundsOf (shell.p).grains.heldNotes.load(), 0) << holding;
        EXPECT_TRUE (page.heldNotes.empty());
        EXPECT_FALSE (page.holding);
        EXPECT_FALSE (page.isTimerRunning());
        // One call from showing the page and one from leaving it.
        EXPECT_EQ (page.calls.count ("syncControls"), 2);

        shell.editor.setPage (sv::ui::Page::studio); // already hidden: nothing more
        EXPECT_EQ (page.calls.count ("syncControls"), 2);
    }
}

TEST (EditorPages, TheDockShowsTheRackOnTheEffectsTabPointedAtTheMasterOrTheOpenTrack)
{
    Shell shell;
    shell.openSong();
    auto& e = shell.editor;
    e.dock.dockTab = sv::ui::DockTab::effects;
    e.dock.masterInDock = true;
    e.setPage (sv::ui::Page::studio);
    EXPECT_TRUE (e.dock.rack.isVisible());
    EXPECT_FALSE (e.dock.trackEditor.isVisible());
    // 1000 is the track number that points the rack at the master.
    EXPECT_EQ (e.dock.rack.track, 1000);

    // Given a value other than 0 so that the reset shows when the rack moves from the master to
    // track 1.
    e.dock.rack.scrollX = 120.0f;
    e.dock.masterInDock = false;
    e.dock.trackEditor.track = 1;
    e.showDock();
    EXPECT_EQ (e.dock.rack.track, 1);
    EXPECT_EQ (e.dock.rack.scrollX, 0.0f);
    // The rack takes the track editor's place, so the two must not be visible together.
    EXPECT_EQ (e.dock.rack.getBounds(), e.dock.trackEditor.getBounds());

    // A hidden dock overrides the tab: the effects tab is still chosen here, yet neither piece
    // shows.
    e.splitter.dockHidden = true;
    e.showDock();
    EXPECT_FALSE (e.dock.rack.isVisible());
    EXPECT_FALSE (e.dock.trackEditor.isVisible());

    e.splitter.dockHidden = false;
    e.dock.dockTab = sv::ui::DockTab::sample;
    e.showDock();
    EXPECT_TRUE (e.dock.trackEditor.isVisible());
    EXPECT_FALSE (e.dock.rack.isVisible());
}
} // namespace

namespace
{
TEST (EditorPages, AKeyChangeStillQueuedWhenTheEditorClosesIsDropped)
{
    HeadlessHost host;
    auto& p = host.processor();
    // Held by pointer, unlike the shell's editor, so that it can close while the processor lives
    // on.
    auto editor = std::make_unique<SkyvendaleEditor> (p);
    // The synchronous notification runs the box's handler inside this call, so the key change is
    // already posted when the editor is destroyed on the next line.
    editor->studioHeader.keyBox.setSelectedItemIndex (5, juce::sendNotificationSync); // posts the song's key change
    editor.reset();
    HeadlessHost::pumpMessages (20); // the posted call must not reach the closed editor's pages
    // An empty queue shows that the change was dropped and did not reach the song by another way.
    EXPECT_TRUE (p.song.queuedEdits().empty());
}
} // namespace
