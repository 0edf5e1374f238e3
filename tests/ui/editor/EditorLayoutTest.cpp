// The editor's layout: the pure layout pass (every rectangle from the size, page and flags), the
// header's tab hit test, the split zone and drag, the chip, dock and status texts; then an editor on
// the processor's harness: its children where the layout puts them, the mouse on the split and tabs.

#include "plugin/PluginSong.h"

#include "song/files/AppFolder.h"
#include "ui/EditorLayoutRules.h"
#include "ui/EditorSettings.h"
#include "ui/SkyvendaleEditor.h"

#include <functional>

namespace
{
using sv::ui::Page;
namespace ly = sv::ui::layout;
using Rect = juce::Rectangle<int>;

// This is the common starting point of the pure layout tests: a song open on the studio page at
// the design size. Each test then changes just the fields it is about, and the rest keep the
// defaults of Input.
ly::Input studioPage (int w = 1120, int h = 760)
{
    ly::Input in;
    in.width = w;
    in.height = h;
    in.page = Page::studio;
    in.songOpen = true;
    return in;
}

// Every rectangle a layout holds, named for the messages.
std::vector<std::pair<juce::String, Rect>> allRects (const ly::Layout& l)
{
    // The list is written out by hand, so a rectangle added to Layout has to be added here as well
    // or the check for negative sizes won't see it.
    std::vector<std::pair<juce::String, Rect>> all{
        { "themeDots", l.themeDots },
        { "headerHelpDot", l.headerHelpDot },
        { "overlay", l.overlay },
        { "songPanel", l.songPanel },
        { "browser", l.browser },
        { "studioArea", l.studioArea },
        { "dockArea", l.dockArea },
        { "studio", l.studio },
        { "songView", l.songView },
        { "trackEditor", l.trackEditor },
        { "dockTabs", l.dockTabs },
        { "effects", l.effectsButton },
        { "export", l.exportButton },
        { "play", l.playButton },
        { "record", l.recordButton },
        { "aiLayer", l.aiLayerButton },
        { "scaleBox", l.scaleBox },
        { "keyBox", l.keyBox },
        { "after", l.afterButton },
        { "mixTakes", l.mixTakesButton },
        { "masterBox", l.masterBox },
        { "masterMeter", l.masterMeter },
        { "masterLabel", l.masterLabel },
        { "vocalTabs", l.vocalTabs },
        { "vocalPages", l.vocalPages },
        { "grainsPage", l.grainsPage },
        { "instrumentCard", l.instrumentCard },
        { "presetBrowser", l.presetBrowser },
        { "soundKeys", l.soundKeys },
        { "loadSample", l.loadSampleButton },
        { "oneShot", l.oneShotButton },
        { "chop", l.chopVocalButton },
        { "inMeter", l.inMeter },
        { "keyStepper", l.keyStepper },
        { "scaleStepper", l.scaleStepper },
        { "keyMode", l.keyMode },
        { "sampleView", l.sampleView },
        { "dragNotes", l.dragNotes },
        { "mixCard", l.mixCard },
        { "textureCard", l.textureCard },
        { "spaceCard", l.spaceCard },
        { "grainView", l.grainView },
    };
    // Pills, takes and knobs come from containers, so their names carry the index or id to tell
    // them apart in a failure message.
    for (size_t i = 0; i < l.pills.size(); ++i)
        all.emplace_back ("pill " + juce::String ((int) i), l.pills[i]);
    for (size_t i = 0; i < l.takeButtons.size(); ++i)
        all.emplace_back ("take " + juce::String ((int) i), l.takeButtons[i]);
    for (const auto& [id, r] : l.knobs)
        all.emplace_back ("knob " + id, r);
    return all;
}

TEST (EditorLayoutRules, StudioAndDockAreasFollowThePageTheBrowserTheDockFlagsAndTheSplit)
{
    // The page area runs from x 28 to 1092 and y 84 to 728. The dock starts 10 below the studio:
    // 84 + 358 + 10 = 452, leaving 728 - 452 = 276. An open browser takes 206 plus a gap of 12, so
    // the studio starts at 246. A hidden dock keeps a strip of 40, and the studio gets 688 - 10 -
    // 84 = 594.
    const struct
    {
        const char* what;
        Page page;
        int split;
        bool browser, hidden, wantsRoom, userSized;
        Rect studio, dock;
    } cases[] = {
        { "default split", Page::studio, 358, false, false, false, false, { 28, 84, 1064, 358 }, { 28, 452, 1064, 276 } },
        { "browser open", Page::studio, 358, true, false, false, false, { 246, 84, 846, 358 }, { 246, 452, 846, 276 } },
        { "dock hidden", Page::studio, 358, false, true, false, false, { 28, 84, 1064, 594 }, { 28, 688, 1064, 40 } },
        { "dock wants room", Page::studio, 358, false, false, true, false, { 28, 84, 1064, 232 }, { 28, 326, 1064, 402 } },
        { "wants room after a drag", Page::studio, 358, false, false, true, true, { 28, 84, 1064, 358 }, { 28, 452, 1064, 276 } },
        { "wants room, a small split", Page::studio, 210, false, false, true, false, { 28, 84, 1064, 210 }, { 28, 304, 1064, 424 } },
        { "stored 4000: no drag limit", Page::studio, 4000, false, false, false, false, { 28, 84, 1064, 4000 }, { 28, 4094, 1064, 0 } },
        { "write page", Page::write, 358, true, true, true, false, { 28, 442, 1064, 286 }, { 28, 738, 1064, 0 } },
        { "sound page", Page::sound, 358, false, false, false, false, { 28, 442, 1064, 286 }, { 28, 738, 1064, 0 } },
    };
    for (const auto& c : cases)
    {
        auto in = studioPage();
        in.page = c.page;
        in.studioSplit = c.split;
        in.browserOpen = c.browser;
        in.dockHidden = c.hidden;
        in.dockWantsRoom = c.wantsRoom;
        // dockWantsRoom caps the studio at 232, so 358 shrinks but 210 stays as it is. Once
        // userSized is set the cap no longer applies and the user's split wins.
        in.userSized = c.userSized;
        const auto l = ly::compute (in);
        // Off the studio page the split and the dock flags have no say: the area is 442 to 728,
        // and the dock's top at 738 lies below the page's end, so its height is held at 0.
        EXPECT_EQ (l.studioArea, c.studio) << c.what;
        EXPECT_EQ (l.dockArea, c.dock) << c.what;
    }
}

TEST (EditorLayoutRules, EveryPieceSitsWhereTheRulesPutItAtTheDesignSize)
{
    // The four layouts differ only in page, plus the voice flag. Most rectangles are filled in
    // whatever the page, which is why the browser is read from a layout where it is closed and the
    // grains page from the vocals one.
    const auto studio = ly::compute (studioPage());
    auto writeIn = studioPage();
    writeIn.page = Page::write;
    const auto write = ly::compute (writeIn);
    auto soundIn = studioPage();
    soundIn.page = Page::sound;
    const auto sound = ly::compute (soundIn);
    auto vocalsIn = studioPage();
    vocalsIn.page = Page::vocals;
    // With the voice on, the vocal pages start 40 lower, at 124 instead of 84, and still end at
    // 728, which leaves 604.
    vocalsIn.voiceOn = true;
    const auto vocals = ly::compute (vocalsIn);

    // Rows repeat at a fixed step, which helps when a number has to change. Pills step by 162 (154
    // and a gap of 8), so pill 5 is at 102 + 5 * 162 = 912. Takes step by 86, from 712 to 884, and
    // the mix button follows at 970. In the space card knobs step by 76: nostalgia is four steps
    // right of warmth at 856 and gain six at 1008, so their order on screen differs from their
    // order in the id list.
    const struct
    {
        const char* what;
        Rect got, want;
    } cases[] = {
        { "theme dots", studio.themeDots, { 1000, 726, 92, 24 } },
        { "song panel", studio.songPanel, { 28, 84, 1064, 342 } },
        { "browser", studio.browser, { 28, 84, 206, 644 } },
        { "studio view", studio.studio, { 30, 166, 1060, 272 } },
        { "studio song view", studio.songView, { 332, 118, 752, 50 } },
        { "track editor", studio.trackEditor, { 46, 486, 1028, 234 } },
        { "dock tabs", studio.dockTabs, { 734, 460, 340, 24 } },
        { "effects", studio.effectsButton, { 262, 93, 96, 30 } },
        { "export", studio.exportButton, { 366, 93, 90, 30 } },
        { "studio play", studio.playButton, { 178, 90, 30, 30 } },
        { "record", studio.recordButton, { 216, 90, 30, 30 } },
        { "ai layer", studio.aiLayerButton, { 44, 126, 282, 34 } },
        { "scale box", studio.scaleBox, { 982, 96, 92, 26 } },
        { "key box", studio.keyBox, { 846, 96, 128, 26 } },
        { "after", studio.afterButton, { 750, 96, 72, 26 } },
        { "mix takes", studio.mixTakesButton, { 970, 96, 104, 26 } },
        { "take 1", studio.takeButtons[0], { 712, 96, 78, 26 } },
        { "take 2", studio.takeButtons[1], { 798, 96, 78, 26 } },
        { "take 3", studio.takeButtons[2], { 884, 96, 78, 26 } },
        { "master box (236 at most)", studio.masterBox, { 506, 96, 236, 26 } },
        { "master meter", studio.masterMeter, { 480, 92, 13, 34 } },
        { "master label", studio.masterLabel, { 466, 96, 6, 26 } },
        { "write song view", write.songView, { 40, 488, 1040, 182 } },
        { "write play", write.playButton, { 46, 676, 40, 40 } },
        { "pill 0", write.pills[0], { 102, 678, 154, 36 } },
        { "pill 5", write.pills[5], { 912, 678, 154, 36 } },
        { "sound play", sound.playButton, { 50, 670, 40, 40 } },
        { "in meter", sound.inMeter, { 488, 406, 9, 30 } },
        { "drag notes", sound.dragNotes, { 296, 674, 210, 36 } },
        { "mix card", sound.mixCard, { 544, 84, 548, 158 } },
        { "space card", sound.spaceCard, { 544, 574, 548, 154 } },
        { "grain view", sound.grainView, { 564, 308, 508, 92 } },
        { "pad", sound.knobs.at ("pad"), { 556, 124, 174, 112 } },
        { "bass", sound.knobs.at ("bass"), { 904, 124, 174, 112 } },
        { "texture", sound.knobs.at ("texture"), { 556, 418, 131, 132 } },
        { "grain", sound.knobs.at ("grain"), { 818, 410, 131, 146 } },
        { "position", sound.knobs.at ("position"), { 949, 418, 131, 132 } },
        { "warmth", sound.knobs.at ("warmth"), { 552, 614, 76, 108 } },
        { "nostalgia", sound.knobs.at ("nostalgia"), { 856, 614, 76, 108 } },
        { "gain", sound.knobs.at ("gain"), { 1008, 614, 76, 108 } },
        { "vocal pages, voice on", vocals.vocalPages, { 28, 124, 1064, 604 } },
        { "grains page", vocals.grainsPage, { 28, 84, 1064, 644 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.got, c.want) << c.what;
    // A dot sits 24 left of its pill's right edge and 10 below its top: 102 + 154 - 24 = 232. The
    // dots have their own index: dot 2 belongs to pill 3, hence the three steps of 162.
    EXPECT_EQ (write.pillDots[0], juce::Point<int> (232, 688));
    EXPECT_EQ (write.pillDots[2], juce::Point<int> (232 + 3 * 162, 688));
    // Together with the names read above, this catches a knob id that the layout gives no
    // rectangle.
    EXPECT_EQ (sound.knobs.size(), ly::knobIds.size());
    EXPECT_TRUE (studio.studioPage && studio.browserShown == false && studio.dockTabsShown);
}

TEST (EditorLayoutRules, TheBrowserAndTheDockTabsShowOnlyWithASongOnTheStudioPage)
{
    // Twelve combinations run with browserOpen set throughout, so whenever the browser is not
    // shown, the page or the missing song is the reason.
    for (const auto page : { Page::write, Page::studio, Page::sound })
        for (const bool song : { false, true })
            for (const bool hidden : { false, true })
            {
                auto in = studioPage();
                in.page = page;
                in.songOpen = song;
                in.dockHidden = hidden;
                in.browserOpen = true;
                const auto l = ly::compute (in);
                EXPECT_EQ (l.browserShown, page == Page::studio && song) << sv::ui::pageNumber (page) << song;
                // Hiding the dock removes its tabs but leaves the browser, which is why only this
                // line depends on hidden.
                EXPECT_EQ (l.dockTabsShown, page == Page::studio && song && !hidden) << sv::ui::pageNumber (page) << song << hidden;
            }
}

TEST (EditorLayoutRules, NoWidthOrHeightGoesBelowZeroWhateverTheHostMakesTheSize)
{
    // The smallest sizes are less than the fixed margins. At a height of 100 the page area would
    // be 100 - 84 - 32 = -16 without a clamp, and a host may set such a size despite the editor's
    // limits.
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{ { 0, 0 }, { 200, 100 }, { 600, 400 }, { 1120, 760 }, { 2400, 1600 } })
        for (const auto page : { Page::write, Page::studio, Page::sound, Page::vocals, Page::grains })
            for (const bool browser : { false, true })
            {
                auto in = studioPage (w, h);
                in.page = page;
                in.browserOpen = browser;
                for (const auto& [name, r] : allRects (ly::compute (in)))
                {
                    EXPECT_GE (r.getWidth(), 0) << name << " at " << w << "x" << h << " page " << sv::ui::pageNumber (page);
                    EXPECT_GE (r.getHeight(), 0) << name << " at " << w << "x" << h << " page " << sv::ui::pageNumber (page);
                }
            }
}

TEST (EditorLayoutRules, TabsAreHitWithinTheirWidenedBoundsAndMapToTheirPages)
{
    const int xs[] = { 300, 386, 480, 574, 668 };
    const int widths[] = { 64, 72, 72, 72, 64 };
    const Page pages[] = { Page::write, Page::studio, Page::vocals, Page::grains, Page::sound };
    for (int i = 0; i < ly::tabCount; ++i)
    {
        EXPECT_EQ (ly::tabBounds (i), Rect (xs[i], 20, widths[i], 30));
        EXPECT_EQ (ly::tabPage (i), pages[i]);
    }
    // An index outside the tabs gives an empty rectangle or an empty optional, so a miss from
    // tabAt, which is -1, can be passed on without a check.
    EXPECT_TRUE (ly::tabBounds (5).isEmpty());
    EXPECT_FALSE (ly::tabPage (-1).has_value());

    // A tab is hit up to 8 pixels beyond its sides and 10 above and below. Tab 0 spans 300 to 364
    // and 20 to 50, so it takes x 292 to 371 and y 10 to 59. The far edges are exclusive, so 372
    // and 60 miss. The widened tabs still leave gaps: 466 is past tab 1 and tab 2 begins at 472.
    const struct
    {
        int x, y, tab;
    } clicks[] = {
        { 300, 5, -1 },  { 292, 10, 0 }, { 372, 30, -1 }, { 371, 59, 0 }, { 371, 60, -1 }, { 291, 30, -1 }, { 378, 30, 1 },
        { 466, 30, -1 }, { 472, 30, 2 }, { 559, 30, 2 },  { 566, 30, 3 }, { 653, 30, 3 },  { 660, 30, 4 },  { 739, 30, 4 },
        { 740, 30, -1 }, { 332, 35, 0 }, { 422, 35, 1 },  { 516, 35, 2 }, { 610, 35, 3 },  { 700, 35, 4 },
    };
    for (const auto& c : clicks)
        EXPECT_EQ (ly::tabAt (c.x, c.y), c.tab) << c.x << ", " << c.y;
}

TEST (EditorLayoutRules, TheSplitZoneAndDragKeepTheStudioBetweenItsLimitsAndHideTheDockPastThem)
{
    // The zone reaches from 3 above the studio's bottom to 12 below it, y 439 to 454 here, and so
    // covers the gap of 10 before the dock. Sideways it is exactly the studio's width, with 1092
    // already outside.
    const Rect studio (28, 84, 1064, 358); // bottom 442
    EXPECT_TRUE (ly::inSplitZone (studio, 28, 439));
    EXPECT_TRUE (ly::inSplitZone (studio, 1091, 454));
    EXPECT_FALSE (ly::inSplitZone (studio, 28, 438));
    EXPECT_FALSE (ly::inSplitZone (studio, 28, 455));
    EXPECT_FALSE (ly::inSplitZone (studio, 27, 445));
    EXPECT_FALSE (ly::inSplitZone (studio, 1092, 445));

    // The split is the start plus the drag, rounded and then limited. 358 - 157.6 = 200.4 gives
    // 200 and 358 - 157.4 = 200.6 gives 201. The upper limit at height 760 is 524.
    const struct
    {
        float dy;
        int split;
        bool hidden;
    } drags[] = {
        { 0.0f, 358, false },    { -208.0f, 200, false }, // 150 stops at 200
        { -158.4f, 200, false }, { -157.6f, 200, false }, { -157.4f, 201, false },
        { 100.0f, 458, false },  { 166.0f, 524, false },  { 200.0f, 524, false }, // past H - 236
        { 216.0f, 524, false },  { 217.0f, 524, true },                           // past H - 186 the dock hides
    };
    for (const auto& d : drags)
    {
        // Between 524 and 574 the split just stays at its limit. 358 + 216 = 574 still shows the
        // dock and 575 hides it, with the split left at 524 so that there is a usable height to
        // come back to.
        const auto got = ly::dragSplit (358, d.dy, 760);
        EXPECT_EQ (got.studioSplit, d.split) << d.dy;
        EXPECT_EQ (got.dockHidden, d.hidden) << d.dy;
    }
}

TEST (EditorLayoutRules, ChipTextsAndWidths)
{
    // Whole tempos drop the decimal and others are rounded to one place. A tempo of 1 already
    // counts as none, and so does NaN, which compares false with everything and so needs its own
    // row.
    const struct
    {
        double bpm;
        const char* text;
        bool active;
    } tempos[] = {
        { 120.0, "120 BPM", true },
        { 120.5, "120.5 BPM", true },
        { 87.26, "87.3 BPM", true },
        { 1.0, "NO DAW TEMPO", false },
        { 0.0, "NO DAW TEMPO", false },
        { -5.0, "NO DAW TEMPO", false },
        { std::nan (""), "NO DAW TEMPO", false },
    };
    for (const auto& t : tempos)
    {
        const auto chip = ly::tempoChip (t.bpm);
        EXPECT_EQ (chip.text, t.text) << t.bpm;
        EXPECT_EQ (chip.active, t.active) << t.bpm;
    }
    // A running scan wins over the count, so 500 samples already found don't show until it is
    // done.
    EXPECT_EQ (ly::libraryChip (true, 500).text, "SCANNING LIBRARY");
    EXPECT_FALSE (ly::libraryChip (true, 500).active);
    EXPECT_EQ (ly::libraryChip (false, 0).text, "0 SAMPLES");
    EXPECT_FALSE (ly::libraryChip (false, 0).active);
    EXPECT_EQ (ly::libraryChip (false, 1234).text, "1234 SAMPLES");
    EXPECT_TRUE (ly::libraryChip (false, 1234).active);

    EXPECT_EQ (ly::undoChipText ("delete Drums", true), "UNDO DELETE DRUMS");
    EXPECT_EQ (ly::undoChipText ("delete Drums", false), "");
    EXPECT_EQ (ly::undoChipText ("", true), "");

    const auto font = ly::chipFont();
    const juce::String shortText = "UNDO MUTE";
    // The width is rounded up so that a fraction of a pixel never cuts the text. Undo chips add 26
    // around it and status chips 30, and the result is then limited to the room passed in.
    const int shortWidth = (int) std::ceil (font.getStringWidthFloat (shortText));
    EXPECT_EQ (ly::undoChipWidth (shortText, 360), shortWidth + 26);
    EXPECT_EQ (ly::statusChipWidth (shortText, 360), shortWidth + 30);
    EXPECT_EQ (ly::undoChipWidth (shortText, 50), 50);
    EXPECT_EQ (ly::statusChipWidth (shortText, 0), 0);
    const auto longText = ly::undoChipText ("change the sound of the long named track number twelve", true);
    // The text has to be too wide for 260 or the next check would prove nothing. With 360 on
    // offer, the result of 260 then shows the undo chip's own cap.
    ASSERT_GT (font.getStringWidthFloat (longText) + 26.0f, 260.0f);
    EXPECT_EQ (ly::undoChipWidth (longText, 360), 260);
}

TEST (EditorLayoutRules, TheDockCaption)
{
    // The middle dot is outside ASCII, so it goes through fromUTF8. A juce::String built directly
    // from a char literal expects ASCII only.
    const auto dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
    // Hidden is tested first: both flags are set here and the hidden text wins over the master's.
    // The track index counts from 0, so 2 of 5 reads as track 3 further down.
    EXPECT_EQ (ly::dockCaption (true, true, 2, 5),
               "THE OPEN TRACK IS HIDDEN" + dot + "CLICK A TRACK, OR DOUBLE-CLICK THE LINE ABOVE, TO SHOW IT");
    EXPECT_EQ (ly::dockCaption (false, true, 2, 5),
               "MASTER CHANNEL: THE WHOLE SONG GOES THROUGH IT" + dot + "DRAG THE LINE ABOVE FOR MORE ROOM, DOUBLE-CLICK IT TO HIDE THIS");
    EXPECT_EQ (ly::dockCaption (false, false, 2, 5),
               "TRACK 3 OF 5" + dot + "DRAG THE LINE ABOVE FOR MORE ROOM, DOUBLE-CLICK IT TO HIDE THIS");
}

//==================================================================================================
// The editor itself.

struct Editor
{
    // The settings file must be on disk before the editor is made, because the editor takes its
    // stored split from there. That is why the editor is a pointer filled in at the end of this
    // constructor and not a plain member. Settings passed in replace the whole file, so a caller
    // has to include tourDone itself.
    explicit Editor (juce::var settings = juce::JSON::parse ("{\"tourDone\": true}"))
    {
        auto file = sv::song::appFolder().getChildFile ("settings.json");
        file.getParentDirectory().createDirectory();
        file.replaceWithText (juce::JSON::toString (settings));
        editor = std::make_unique<SkyvendaleEditor> (host.processor());
    }

    // The song gets two tracks. The status is copied into the editor's polled field by hand so
    // that the next layout or paint sees the open song without waiting for the editor's own poll.
    void openSong()
    {
        const auto folder = svtest::pluginTestFolder().getChildFile ("layout-song");
        svtest::openIn (host.processor(), svtest::makePluginSong (folder, { { "drums", 4 }, { "keys", 1 } }));
        editor->polled = host.processor().song.getStatus();
    }

    juce::MouseEvent event (juce::Component& on, float x, float y, juce::Point<float> downAt, bool dragged, int clicks = 1)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, juce::ModifierKeys::leftButtonModifier, 1.0f,
                                 juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                 juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &on, &on,
                                 juce::Time::getCurrentTime(), downAt, juce::Time::getCurrentTime(), clicks, dragged);
    }

    // The events go straight to the editor's handlers with the editor as their component, so it
    // takes them as its own and not as a child's. x stays fixed, since the split moves only up and
    // down.
    void drag (float x, float y, float toY)
    {
        auto& e = *editor;
        e.mouseDown (event (e, x, y, { x, y }, false));
        e.mouseDrag (event (e, x, toY, { x, y }, true));
        e.mouseUp (event (e, x, toY, { x, y }, true));
    }

    // The host is declared first and so destroyed last, after the editor that uses its processor.
    sv::plugin::HeadlessHost host;
    std::unique_ptr<SkyvendaleEditor> editor;
};

TEST (EditorLayout, ChildrenGoWhereTheLayoutPutsThem)
{
    Editor shell;
    shell.openSong();
    auto& e = *shell.editor;
    e.setPage (sv::ui::Page::studio);
    EXPECT_EQ (e.studioArea, Rect (28, 84, 1064, 358));
    EXPECT_EQ (e.dock.dockArea, Rect (28, 452, 1064, 276));
    EXPECT_EQ (e.studio.getBounds(), Rect (30, 166, 1060, 272));
    EXPECT_EQ (e.dock.trackEditor.getBounds(), Rect (46, 486, 1028, 234));
    EXPECT_EQ (e.playButton.getBounds(), Rect (178, 90, 30, 30));
    EXPECT_TRUE (e.dock.dockTabs.isVisible());

    // The flag is set directly, which moves nothing by itself. Setting the same page again runs
    // the layout that applies it.
    e.dock.browserOpen = true;
    e.setPage (sv::ui::Page::studio);
    EXPECT_TRUE (e.dock.browser.isVisible());
    EXPECT_EQ (e.studioArea.getX(), 246);

    e.setPage (sv::ui::Page::sound);
    EXPECT_FALSE (e.dock.browser.isVisible());
    EXPECT_EQ (e.soundPage.instrumentCard, Rect (28, 84, 500, 644));
    EXPECT_EQ (e.playButton.getBounds(), Rect (50, 670, 40, 40));
    EXPECT_EQ (e.soundPage.knobsById.at ("grain")->getBounds(), Rect (818, 410, 131, 146));
    // The slider's bounds are in the knob's coordinates, hence the origin 0, 0: it fills the knob,
    // and the whole area can be dragged.
    EXPECT_EQ (e.soundPage.knobsById.at ("grain")->slider.getBounds(), Rect (0, 0, 131, 146));
    ASSERT_NE (e.soundPage.keyStepper, nullptr);
    EXPECT_EQ (e.soundPage.keyStepper->getBounds(), Rect (50, 484, 145, 32));
    EXPECT_EQ (e.soundPage.spaceCard, Rect (544, 574, 548, 154));

    // The page spans the editor, so its controls keep the editor's coordinates and a click on one
    // reaches it (a page of no size would clip every one of them away).
    EXPECT_EQ (e.soundPage.getBounds(), e.getLocalBounds());
    // getComponentAt finds only visible components, so the editor has to be shown for the hit
    // tests.
    e.setVisible (true);
    for (juce::Component* c : { (juce::Component*) &e.soundPage.loadSampleButton, (juce::Component*) &e.soundPage.chopVocalButton,
                                (juce::Component*) &e.soundPage.knobsById.at ("grain")->slider })
        EXPECT_EQ (e.getComponentAt (e.getLocalPoint (c, juce::Point<int> (4, 4))), c) << c->getName();

    // A host that ignores the size limits.
    e.setSize (300, 200);
    for (auto* child : e.getChildren())
        EXPECT_GE (child->getWidth(), 0);
    e.setSize (1120, 760);
}

TEST (EditorLayout, TheSplitDragsStoresItsHeightAndADoubleClickFoldsTheDock)
{
    // 9000 is cut to 4000 when it is loaded, far above what a drag allows at this height (760 -
    // 236 = 524).
    Editor shell (juce::JSON::parse ("{\"tourDone\": true, \"studioSplit\": 9000}"));
    shell.openSong();
    auto& e = *shell.editor;
    e.setPage (sv::ui::Page::studio);
    // A stored height beyond the drag limits is kept until the user drags.
    EXPECT_EQ (e.splitter.studioSplit, 4000);
    EXPECT_EQ (e.studioArea.getHeight(), 4000);
    EXPECT_EQ (e.dock.dockArea.getHeight(), 0);

    // These fields are written directly, so resized is called to lay the children out from them.
    e.splitter.studioSplit = 358;
    e.dock.dockWantsRoom = true;
    e.resized();
    EXPECT_EQ (e.studioArea.getHeight(), 232); // room for the dock until the user drags

    // Grabbed on the line under the studio: 232 + 100.
    shell.drag (500.0f, 318.0f, 418.0f);
    // The press at 318 is 2 below the studio's bottom of 84 + 232 = 316, inside the zone. The drag
    // starts from the height on screen, 232, not from the split of 358, so the line doesn't jump
    // when grabbed. userSized then lifts the cap of 232, although dockWantsRoom is still set.
    EXPECT_TRUE (e.splitter.userSized);
    EXPECT_FALSE (e.splitter.dragging);
    EXPECT_EQ (e.splitter.studioSplit, 332);
    EXPECT_EQ (e.studioArea.getHeight(), 332);
    EXPECT_EQ ((int) sv::ui::settings::get ("studioSplit", 0), 332);

    // The studio now ends at 84 + 332 = 416, so the press moves to 418. A drag of -408 would give
    // a negative height and stops at 200.
    shell.drag (500.0f, 418.0f, 10.0f);
    EXPECT_EQ (e.splitter.studioSplit, 200);
    shell.drag (500.0f, 286.0f, 750.0f); // 200 + 464 = 664 > H - 186
    EXPECT_TRUE (e.splitter.dockHidden);
    EXPECT_EQ (e.splitter.studioSplit, 524);
    // The studio grows to 594 while the split stays 524. The two differ as long as the dock is
    // hidden, so code that needs the height on screen must read studioArea and not the split.
    EXPECT_EQ (e.studioArea.getHeight(), 594);
    EXPECT_FALSE (e.dock.trackEditor.isVisible());
    EXPECT_FALSE (e.dock.dockTabs.isVisible());

    // The zone follows the studio to its new bottom at 84 + 594 = 678, so the line can still be
    // reached at 683 to bring the dock back.
    const auto zoneY = (float) e.studioArea.getBottom() + 5.0f;
    e.mouseDoubleClick (shell.event (e, 500.0f, zoneY, { 500.0f, zoneY }, false, 2));
    EXPECT_FALSE (e.splitter.dockHidden);
    EXPECT_EQ (e.studioArea.getHeight(), 524);
    EXPECT_TRUE (e.dock.trackEditor.isVisible());

    // A press on a child in the zone, or on the editor away from it, starts no drag.
    e.mouseDown (shell.event (e.studio, 500.0f, (float) e.studioArea.getBottom(), {}, false));
    EXPECT_FALSE (e.splitter.dragging);
    e.mouseDown (shell.event (e, 500.0f, 300.0f, { 500.0f, 300.0f }, false));
    EXPECT_FALSE (e.splitter.dragging);
    e.mouseUp (shell.event (e, 500.0f, 300.0f, { 500.0f, 300.0f }, false));
    // A release without a drag before it leaves the stored height as the last real drag set it.
    EXPECT_EQ ((int) sv::ui::settings::get ("studioSplit", 0), 524);

    // Off the studio page the zone is nothing.
    e.setPage (sv::ui::Page::write);
    // The press is on the bottom of the current studio area, where it would start a drag on the
    // studio page, so only the page can be what stops it.
    const auto before = e.splitter.studioSplit;
    shell.drag (500.0f, (float) e.studioArea.getBottom(), 100.0f);
    EXPECT_EQ (e.splitter.studioSplit, before);
}

TEST (EditorLayout, ATabClickOnTheEditorSwitchesPagesAndAClickElsewhereDoesNot)
{
    Editor shell;
    auto& e = *shell.editor;
    // The clicks build on each other: those that miss every tab, 300, 5 and 372, 30, expect the
    // page of the click before, which shows that a miss changes nothing.
    const struct
    {
        float x, y;
        Page page;
    } clicks[] = { { 422, 35, Page::studio }, { 516, 35, Page::vocals }, { 300, 5, Page::vocals }, { 610, 35, Page::grains },
                   { 372, 30, Page::grains }, { 700, 35, Page::sound },  { 292, 10, Page::write } };
    for (const auto& c : clicks)
    {
        e.mouseDown (shell.event (e, c.x, c.y, { c.x, c.y }, false));
        e.mouseUp (shell.event (e, c.x, c.y, { c.x, c.y }, false));
        EXPECT_EQ (e.page, c.page) << c.x << ", " << c.y;
    }
    // The same place on a child is the child's.
    e.mouseDown (shell.event (e.write.songPanel, 422.0f, 35.0f, { 422.0f, 35.0f }, false));
    EXPECT_EQ (e.page, sv::ui::Page::write);
}
} // namespace

namespace
{
// Polls every 20 ms for about 20 seconds of sleeping, then tries once more so that a change during
// the last sleep still counts. It blocks the calling thread and runs no message loop, so the
// condition must be one that another thread can fulfil.
bool waitFor (const std::function<bool()>& done)
{
    for (int waited = 0; waited < 20000; waited += 20)
    {
        if (done())
            return true;
        juce::Thread::sleep (20);
    }
    return done();
}

TEST (EditorLayout, AClickOnTheUndoChipUndoesTheLastEditAndAClickWhereNoneIsDoesNothing)
{
    Editor shell;
    shell.openSong();
    auto& e = *shell.editor;
    auto& job = shell.host.processor().song;
    e.setPage (sv::ui::Page::studio);
    ASSERT_EQ (job.getStatus().trackInfos.size(), 2u);

    // No chip painted yet: a click where it would be is nothing.
    juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
    {
        juce::Graphics g (image);
        e.paint (g);
    }
    // Painting sets the chip's area, and an empty area means there is no chip to click. The clicks
    // in this test therefore depend on a paint having run first.
    ASSERT_TRUE (e.undoChip.area.isEmpty());
    // At the design width this is 1120 - 392 + 20 = 748, just right of the last tab's zone, which
    // ends before 740, so the click can't switch pages by accident.
    const float chipX = (float) e.getWidth() - 392.0f + 20.0f;
    e.mouseDown (shell.event (e, chipX, 35.0f, { chipX, 35.0f }, false));
    e.mouseUp (shell.event (e, chipX, 35.0f, { chipX, 35.0f }, false));

    // The edit is carried out elsewhere and not within this call, so the test waits until both the
    // track count and the undo label have changed.
    job.editTrack (1, sv::song::EditOp::deleteTrack);
    // The track list and the undo entry may land a moment apart.
    ASSERT_TRUE (waitFor (
        [&]
        {
            const auto status = job.getStatus();
            return status.trackInfos.size() == 1u && status.undoLabel.isNotEmpty();
        }));
    // The chip is painted from the polled copy, so the copy has to be renewed before the second
    // paint or the chip would still be absent.
    e.polled = job.getStatus();
    ASSERT_TRUE (e.polled.undoLabel.isNotEmpty());
    {
        juce::Graphics g (image);
        e.paint (g);
    }
    ASSERT_FALSE (e.undoChip.area.isEmpty());
    const auto centre = e.undoChip.area.getCentre();
    e.mouseDown (shell.event (e, centre.x, centre.y, centre, false));
    e.mouseUp (shell.event (e, centre.x, centre.y, centre, false));
    // The undo is asynchronous as well, so the return of the second track is waited for. The page
    // check after it shows that the click was not also taken as a tab's.
    EXPECT_TRUE (waitFor ([&] { return job.getStatus().trackInfos.size() == 2u; }));
    EXPECT_EQ (e.page, sv::ui::Page::studio);
}
} // namespace
