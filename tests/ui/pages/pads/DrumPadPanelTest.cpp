// The drum pads panel on the pages' fixture: its keys and clicks, the take cycle of Record, Play and
// the transport, a take written when the panel closes, the part's loss, the open flag's claims, and the
// opener that hosts, replaces and closes panels.

#include "ui/pages/PageFixture.h"

#include "ui/EditorControls.h"
#include "ui/pages/pads/DrumPadPanel.h"
#include "ui/pages/pads/PadMouse.h"
#include "ui/pages/pads/PanelOpener.h"

namespace
{
using sv::plugin::HeadlessHost;
using Notes = std::vector<sv::song::Note>;

// The tests call the panel's key, mouse and timer handlers directly, so nothing waits for a
// running message loop. What the panel would read from the processor is set by hand in the
// fixture's context, and a tick makes the panel take it up. What comes back is seen in three
// places: the context's call log, the list of written parts and the count of close requests. The
// panel's own fields and button texts are compared as well, and the texts change on a tick.
class DrumPadPanelTest : public svtest::PageTest
{
protected:
    static constexpr int drums = 2; // the fixture song's drum part
    // The panel asks to be closed through a callback that merely counts here, so it stays alive
    // and can go on being tested after a request.
    int closes = 0;
    // Each entry is a part index with the whole note list handed over for it. The song itself is
    // not changed, so a later take in the same test starts from the same notes.
    std::vector<std::pair<int, Notes>> written;
    // Declared last so that it is destroyed first: a panel going away mid-take still calls into
    // the list above.
    std::unique_ptr<DrumPadPanel> panel;

    void SetUp() override
    {
        PageTest::SetUp();
        openSong ("drum-pads");
        context.onNotes = [this] (int track, Notes notes) { written.emplace_back (track, std::move (notes)); };
        panel = makePanel();
    }

    std::unique_ptr<DrumPadPanel> makePanel()
    {
        // The pixel positions in the click test rest on this size: a 900 x 640 card centred in
        // 1120 x 760 starts at (110, 60).
        auto made = std::make_unique<DrumPadPanel> (context, drums, [this] { ++closes; });
        made->setBounds (0, 0, 1120, 760);
        return made;
    }

    juce::StringArray hits() const { return argsOf ("hitDrumPad"); }

    /** One tick with these hits kept by the processor since the last. */
    void tickWith (std::vector<sv::ui::PadHit> kept)
    {
        context.padHits = std::move (kept);
        panel->timerCallback();
    }

    juce::MouseEvent click (juce::Point<float> at) { return svtest::padMouse (*panel, at); }
};

TEST_F (DrumPadPanelTest, PadKeysHitTheirDrumsShiftHarderAndNeverWithTheCommandKeys)
{
    const struct
    {
        juce::KeyPress key;
        bool handled;
        const char* hit; // the hitDrumPad call, or nullptr for none
    } cases[] = {
        { juce::KeyPress ('s', {}, 's'), true, "46, 0.85" },
        { juce::KeyPress ('S', juce::ModifierKeys::shiftModifier, 'S'), true, "46, 1" },
        { juce::KeyPress ('s', juce::ModifierKeys::commandModifier, 's'), false, nullptr },
        { juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier, 's'), false, nullptr },
        { juce::KeyPress ('z', {}, 'z'), true, "36, 0.85" },
        { juce::KeyPress ('e', {}, 'e'), true, "37, 0.85" },
        { juce::KeyPress ('q', {}, 'q'), true, "49, 0.85" },
        { juce::KeyPress ('k', {}, 'k'), false, nullptr },
    };
    for (const auto& c : cases)
    {
        // No key is released between cases, so the held set is emptied by hand. Otherwise a key
        // could count as a repeat of an earlier case and be consumed without a hit.
        panel->heldKeys.clear();
        // For a refused key the count is compared, because the last logged call would still be the
        // hit of an earlier case.
        const int before = hits().size();
        EXPECT_EQ (panel->keyPressed (c.key), c.handled) << c.key.getTextDescription();
        if (c.hit == nullptr)
            EXPECT_EQ (hits().size(), before) << c.key.getTextDescription();
        else
            EXPECT_EQ (context.calls.last ("hitDrumPad"), c.hit) << c.key.getTextDescription();
    }
}

TEST_F (DrumPadPanelTest, AHeldKeyHitsOnceUntilItIsReleased)
{
    const juce::KeyPress x ('x', {}, 'x');
    EXPECT_TRUE (panel->keyPressed (x));
    EXPECT_TRUE (panel->keyPressed (x)) << "the repeat is consumed";
    EXPECT_EQ (hits(), juce::StringArray ({ "38, 0.85" }));
    // The panel looks up which of its held keys are still down. It finds none, forgets x, and the
    // next press counts as a new one.
    panel->keyStateChanged (false); // no key is down in a test
    EXPECT_TRUE (panel->keyPressed (x));
    EXPECT_EQ (hits().size(), 2);
}

TEST_F (DrumPadPanelTest, ClicksHitByHeightAndCloseOutsideTheCardOrOnTheCloseMark)
{
    // The card is 900 x 640 at (110, 60); pads of 147 px 14 apart, the kick bottom left.
    const auto kick = panel->padBounds (0);
    EXPECT_EQ (kick, juce::Rectangle<int> (142, 486, 147, 147));
    // Pads count from the bottom left, three to a row, so pad 8 is two steps right and two up. A
    // step is 147 + 14 = 161 px, which gives x 142 + 322 = 464 and y 486 - 322 = 164.
    EXPECT_EQ (panel->padBounds (8).getTopLeft(), juce::Point<int> (142 + 2 * 161, 164)) << "the rim top right";

    panel->mouseDown (click (kick.getTopLeft().toFloat() + juce::Point<float> (10.0f, 0.0f)));
    panel->mouseDown (click ({ (float) kick.getCentreX(), (float) kick.getBottom() }));
    ASSERT_EQ (hits().size(), 1) << "the bottom edge is outside the pad";
    EXPECT_EQ (hits()[0], "36, 1");
    // Velocity falls to 0.45 at the bottom edge, so half a pixel above it is slightly more, and
    // just the start of the text is compared.
    panel->mouseDown (click ({ (float) kick.getCentreX(), (float) kick.getBottom() - 0.5f }));
    EXPECT_TRUE (context.calls.last ("hitDrumPad").startsWith ("36, 0.45"));

    panel->mouseDown (click ({ 600.0f, 650.0f })); // in the card, on no pad
    EXPECT_EQ (closes, 0);
    EXPECT_EQ (panel->closeBox, juce::Rectangle<int> (960, 84, 30, 30));
    panel->mouseDown (click ({ 975.0f, 99.0f }));
    EXPECT_EQ (closes, 1);
    panel->mouseDown (click ({ 50.0f, 50.0f }));
    EXPECT_EQ (closes, 2);
    EXPECT_EQ (hits().size(), 2);
}

TEST_F (DrumPadPanelTest, ATakeRecordsOnlyWhileTheSongPlaysAndJoinsTheBeatWhenItStops)
{
    context.live.songLength = 48000 * 60;
    // A copy of the notes before any take, for the size check below: a written part holds the old
    // notes and the new ones together.
    const auto before = p.song.partView (drums).notes;
    panel->toggleRecord();
    EXPECT_EQ (panel->status, "Recording: press Play (or play your DAW) and play the pads");
    // The last field says whether the song was running when the pad was hit, and the third is the
    // beat. Here the hit was heard while the song stood.
    tickWith ({ { 36, 0.9f, 0.0, false } });
    EXPECT_EQ (panel->recordButton.getButtonText(), "Record: on");
    EXPECT_TRUE (panel->takeHits.empty()) << "heard with the song standing: played, never recorded";
    EXPECT_EQ (panel->lastHit.count (36), 1u) << "but it glows";

    context.live.playing = true;
    tickWith ({ { 38, 0.8f, 4.13, true }, { 42, 0.5f, 5.0, true } });
    EXPECT_EQ (panel->recordButton.getButtonText(), "Recording...");
    EXPECT_EQ (panel->playButton.getButtonText(), "Stop");
    EXPECT_EQ (panel->takeHits.size(), 2u);
    EXPECT_TRUE (written.empty());

    context.live.playing = false;
    // The take ends when a tick sees the transport standing, so the flag alone writes nothing.
    tickWith ({});
    ASSERT_EQ (written.size(), 1u) << "the stop ends the take";
    EXPECT_EQ (written[0].first, drums);
    EXPECT_EQ (written[0].second.size(), before.size() + 2);
    // Snap is on from the start: 4.13 is nearer to 4.25 than to 4.0, so the hit lands there with
    // the length of one sixteenth, 0.25 beats.
    EXPECT_TRUE (std::any_of (written[0].second.begin(), written[0].second.end(),
                              [] (const sv::song::Note& n) { return n.pitch == 38 && n.start == 4.25 && n.length == 0.25; }));
    EXPECT_EQ (panel->status, "Added 2 hits to the drums (Undo takes them back)");
    EXPECT_TRUE (panel->armed);
    EXPECT_EQ (panel->recordButton.getButtonText(), "Record: on") << "armed for the next run";
    EXPECT_TRUE (panel->takeHits.empty());

    // Record off mid-run ends the take at once; a take without hits writes nothing.
    context.live.playing = true;
    tickWith ({ { 36, 1.0f, 9.0, true } });
    panel->toggleRecord();
    EXPECT_EQ (written.size(), 2u);
    EXPECT_EQ (panel->recordButton.getButtonText(), "Recording...") << "the texts follow on the next tick";
    tickWith ({});
    EXPECT_EQ (panel->recordButton.getButtonText(), "Record");
    // On and off again without a tick between them, so the take holds no hits and the write count
    // must stay at 2.
    panel->toggleRecord();
    panel->toggleRecord();
    EXPECT_EQ (written.size(), 2u);
    EXPECT_EQ (panel->status, "Recording: press Play (or play your DAW) and play the pads") << "an empty take leaves the status";

    panel->toggleSnap();
    tickWith ({});
    EXPECT_EQ (panel->snapButton.getButtonText(), "Snap: off");
}

TEST_F (DrumPadPanelTest, ClosingDuringATakeWritesItAndALostPartGetsNothing)
{
    // The flag stays set through both halves, so the second panel's take is running too when its
    // part is lost.
    context.live.playing = true;
    panel->toggleRecord();
    tickWith ({ { 36, 1.0f, 6.0, true } });
    panel.reset();
    ASSERT_EQ (written.size(), 1u) << "closing mid-take writes it";

    // The part at the index becomes another one: the panel closes and its take goes nowhere.
    panel = makePanel();
    panel->toggleRecord();
    tickWith ({ { 36, 1.0f, 7.0, true } });
    context.follow = nullptr;
    // The song keeps its drum part; just the context's answer changes, to a part with another name
    // and kind at the same index.
    context.part = [this] (int track)
    {
        auto view = p.song.partView (track);
        view.name = "Keys";
        view.kind = sv::song::PartKind::chords;
        return view;
    };
    // The changed answer comes with a new song version, and a single tick is then enough for the
    // panel to ask for its close, disarm and drop the take.
    ++context.shownStatus.songVersion;
    tickWith ({});
    EXPECT_EQ (closes, 1);
    EXPECT_FALSE (panel->armed);
    // Destroying a panel writes a take it still holds, as the first half shows, so an unchanged
    // count proves that the hit at beat 7 was dropped.
    panel.reset();
    EXPECT_EQ (written.size(), 1u);
}

TEST_F (DrumPadPanelTest, SpacePlaysOnlyASongThatIsLoadedAndEscapeAsksToClose)
{
    EditorControls controls{ p };
    context.processorControls = &controls;
    const juce::KeyPress space (juce::KeyPress::spaceKey);
    EXPECT_TRUE (panel->keyPressed (space)) << "consumed without a song too";
    EXPECT_FALSE (p.songTransport.isPlaying());

    p.songTransport.setLength (48000 * 60);
    // The context's live state is set by hand and does not come from the real transport, so both
    // are given the length.
    context.live.songLength = 48000 * 60;
    EXPECT_TRUE (panel->keyPressed (space));
    EXPECT_TRUE (p.songTransport.isPlaying());
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (p.songTransport.isPlaying());

    EXPECT_FALSE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (closes, 0);
    EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closes, 1);
    p.songTransport.stopHere();
}

TEST_F (DrumPadPanelTest, TheOpenFlagStaysWithTheNewestPanelAndTheTickRoutesMidi)
{
    EXPECT_TRUE (context.drumPadsOpen());
    // Made while the first panel still exists, so two claims on the flag overlap and the older one
    // is given up first.
    auto second = makePanel();
    panel.reset();
    EXPECT_TRUE (context.drumPadsOpen()) << "an older panel's release leaves the newer one open";
    second.reset();
    EXPECT_FALSE (context.drumPadsOpen());

    panel = makePanel();
    EXPECT_EQ (panel->name, "Drums");
    tickWith ({});
    EXPECT_EQ (context.calls.last ("routeDrumInput"), juce::String (drums) + ", true");
}

TEST_F (DrumPadPanelTest, TheOpenerHostsOverTheEditorOrTheTopmostAncestorAndClosesOnALaterTurn)
{
    panel.reset();
    juce::Component editor, page, dock;
    editor.setBounds (0, 0, 1120, 760);
    page.setBounds (0, 400, 1120, 360);
    editor.addAndMakeVisible (page);
    page.addAndMakeVisible (dock);
    // Declared after the components, so a panel still held when a check ends the test early is
    // destroyed before the editor that hosts it.
    std::unique_ptr<juce::Component> holder;
    juce::Component* heldWhenMade = nullptr;
    std::function<void()> firstClose;
    // Notes what the holder contains at the moment of building, and keeps the first panel's close
    // so that it can be called after that panel has been replaced.
    const auto make = [&] (std::function<void()> close) -> std::unique_ptr<juce::Component>
    {
        heldWhenMade = holder.get();
        if (!firstClose)
            firstClose = close;
        return std::make_unique<DrumPadPanel> (context, drums, std::move (close));
    };

    auto* first = sv::ui::pads::openPanel (dock, holder, &editor, make, true);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getParentComponent(), &editor);
    EXPECT_EQ (first->getBounds(), editor.getLocalBounds());
    EXPECT_TRUE (first->isVisible());

    juce::Component elsewhere;
    auto* outside = sv::ui::pads::openPanel (dock, holder, &elsewhere, make, false);
    EXPECT_EQ (heldWhenMade, nullptr) << "the held panel goes before the new one is built";
    EXPECT_EQ (outside->getParentComponent(), &editor) << "not the editor's child: the topmost ancestor";

    firstClose(); // the replaced panel's close, arriving late
    // The close acts on a later message, so without pumping the next check would pass before
    // anything could have been removed.
    HeadlessHost::pumpMessages (30);
    ASSERT_EQ (holder.get(), outside) << "it leaves the newer panel";

    // Escape runs inside the panel's own method. Deleting the panel there would return into a
    // destroyed object, hence the later turn.
    ASSERT_TRUE (static_cast<DrumPadPanel*> (outside)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (holder.get(), outside) << "never removed inside its own call";
    HeadlessHost::pumpMessages (30);
    EXPECT_EQ (holder, nullptr);

    juce::Component alone;
    auto* own = sv::ui::pads::openPanel (alone, holder, nullptr, make, false);
    EXPECT_EQ (own->getParentComponent(), &alone) << "without a parent, the owner itself";
    // This component was declared after the holder and would be destroyed before it, so the panel
    // is released while its parent still exists.
    holder.reset();
}
} // namespace
