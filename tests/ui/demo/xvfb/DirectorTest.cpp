// The demo director against a live component tree on an X display (ctest runs this under xvfb-run),
// with a stepped clock: each tick advances it 16 ms, so glide and wait times are exact.

#include "DemoTestTree.h"

#include "ui/demo/DemoStart.h"
#include "ui/demo/DemoWords.h"
#include "ui/demo/Director.h"

#include "audio/engine/DemoTap.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace juce
{
// The Linux message loop's one-message step; the public loop runners need modal loops, which the
// build leaves off.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace svtest
{
namespace
{
    // Empties the message queue five times with short sleeps between, because X events and posted
    // messages can arrive just after the queue ran dry. One pass could miss a focus change or a
    // button's delayed click.
    void pump()
    {
        for (int i = 0; i < 5; ++i)
        {
            while (juce::dispatchNextMessageOnSystemQueue (true))
            {
            }
            juce::Thread::sleep (2);
        }
    }

    // A delayed call the director asked for. It is kept instead of run, so a test can check the
    // delay and make the call when it likes.
    struct Later
    {
        int ms;
        std::function<void()> call;
    };

    class DirectorTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The offset makes tree and screen coordinates differ, so a mix-up of the two shows in
            // the recorded positions.
            tree.setTopLeftPosition (40, 30);
            // The tree gets a native window of its own, which keyboard focus and popup menus need.
            tree.addToDesktop (0);
            tree.setVisible (true);
            pump();
        }

        void TearDown() override
        {
            // The director goes first, while the tree it was built on is still whole. The MIDI
            // hook is shared by the whole process and may hold references to a test's locals, so
            // it is emptied before the next test.
            director.reset();
            juce::PopupMenu::dismissAllActiveMenus();
            sv::demo::midiHook() = nullptr;
            tree.removeFromDesktop();
            pump();
        }

        sv::demo::Director& start (const juce::StringArray& script, juce::File folder = {}, int captureWidth = 2240)
        {
            sv::demo::Director::Seams seams;
            seams.clock = [this] { return clock; };
            seams.quit = [this] { ++quits; };
            seams.later = [this] (int ms, std::function<void()> call) { laters.push_back ({ ms, std::move (call) }); };
            // The new director is built before the assignment destroys the old one, so both exist
            // for a moment. A test that needs the old one gone first calls director.reset(). The
            // clock is not set back, but getReadyAt counts from the director's own start.
            director = std::make_unique<sv::demo::Director> (tree, script, folder, captureWidth, seams);
            return *director;
        }

        // Ticks every 16 ms until ms have passed (the first tick at the current time).
        void run (double ms)
        {
            // Both ends are included: run (0) is one tick and run (48) is four, at 0, 16, 32 and
            // 48. The clock is left one step past the last tick, so the next run carries on
            // without repeating a time.
            const double end = clock + ms;
            while (clock <= end)
            {
                director->timerCallback();
                // Messages are handled after each tick, so whatever the tick posted has arrived
                // before the next one.
                pump();
                clock += 16.0;
            }
        }

        double elapsed() const { return clock - 1000.0; }

        DemoTestTree tree;
        std::unique_ptr<sv::demo::Director> director;
        double clock = 1000.0;
        int quits = 0;
        std::vector<Later> laters;
    };

    juce::Colour pixelAt (const juce::Image& image, int x, int y)
    {
        return image.getPixelAt (x, y);
    }
} // namespace

TEST_F (DirectorTest, MoveThenClickLandsAfterTheGlideWithTheLeftButton)
{
    start ({ "move 100 200", "click" });
    // The last tick is at 784 ms, one step before the glide ends. The next run starts at exactly
    // 800 ms, where the pointer arrives and the click can go out.
    run (784);
    EXPECT_EQ (tree.recorder.count ("down"), 0) << "the click waits for the 800 ms glide";
    EXPECT_NE (director->getPointer(), juce::Point<float> (100.0f, 200.0f));
    run (48);
    EXPECT_EQ (director->getPointer(), juce::Point<float> (100.0f, 200.0f));
    ASSERT_EQ (tree.recorder.count ("down"), 1);
    ASSERT_EQ (tree.recorder.count ("up"), 1);
    const auto& down =
        *std::find_if (tree.recorder.seen.begin(), tree.recorder.seen.end(), [] (const Seen& s) { return s.kind == "down"; });
    EXPECT_EQ (down.at, juce::Point<float> (80.0f, 50.0f)); // the recorder sits at (20, 150)
    EXPECT_EQ (down.mods, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (down.clicks, 1);
    EXPECT_GE (director->getReadyAt(), 800.0 + 120.0) << "a click waits 120 ms";
    // The glide told the recorder where the pointer went.
    EXPECT_GT (tree.recorder.count ("move"), 10);
}

TEST_F (DirectorTest, ClickWithTheRightButtonModPressesTheRightButtonOnly)
{
    // "right" replaces the left button for the click, and shift goes along with it. A bare "mods"
    // clears both, so the second click is a plain left one.
    start ({ "move 100 200 16", "mods right shift", "click", "mods", "click" });
    run (400);
    std::vector<int> downs, ups;
    // Moves are skipped, as the glide's end also sends them to the recorder.
    for (const auto& s : tree.recorder.seen)
        if (s.kind == "down")
            downs.push_back (s.mods);
        else if (s.kind == "up")
            ups.push_back (s.mods);
    const int right = juce::ModifierKeys::rightButtonModifier, shift = juce::ModifierKeys::shiftModifier;
    EXPECT_EQ (downs, (std::vector<int>{ right | shift, juce::ModifierKeys::leftButtonModifier }));
    EXPECT_EQ (ups, (std::vector<int>{ shift, 0 })) << "the release holds no button";
}

TEST_F (DirectorTest, GlideEasesInAndOut)
{
    start ({ "move 800 0 1000" });
    const auto from = director->getPointer();
    // The tick at 256 ms is 0.256 of the glide, still in the first half, where the curve is 4t^3.
    // That gives about 0.067, so the pointer has covered under 7 % of the way after a quarter of
    // the time.
    run (256); // t = 0.256 at the last tick
    const float early = (director->getPointer().x - from.x) / (800.0f - from.x);
    EXPECT_NEAR (early, 4.0 * 0.256 * 0.256 * 0.256, 1e-4);
    run (1000);
    EXPECT_FALSE (director->isMoving());
    EXPECT_EQ (director->getPointer(), juce::Point<float> (800.0f, 0.0f));
}

TEST_F (DirectorTest, ButtonsGetTriggeredClicksAndTextBoxesTakeTypedText)
{
    // (95, 40) is the middle of the button and (350, 35) the middle of the text box. A 16 ms glide
    // lasts one tick, so the pointer jumps there without touching the recorder in between.
    start ({ "move 95 40 16", "click", "move 350 35 16", "click", "type hi", "type a b", "paste !", "char <space>", "char xyz" });
    run (100);
    EXPECT_EQ (tree.clicks, 1);
    EXPECT_EQ (tree.recorder.seen.size(), 0u);
    run (200);
    // The click on the box made it the target that the text commands write to. The check comes
    // first because the rest means nothing without it.
    ASSERT_EQ (director->getTextTarget(), tree.text.get());
    run (1000);
    // The parts are "hi", "a b", "!", a space from <space>, and only the first letter of "xyz".
    EXPECT_EQ (tree.text->getText(), "hia b! x");
    // "type hi" became its four lines right after it, in reading order.
    const auto& lines = director->getLines();
    const int typeLine = lines.indexOf ("type hi");
    ASSERT_GE (typeLine, 0);
    EXPECT_EQ (lines[typeLine + 1], "char h");
    EXPECT_EQ (lines[typeLine + 2], "wait 35");
    EXPECT_EQ (lines[typeLine + 3], "char i");
    EXPECT_EQ (lines[typeLine + 4], "wait 35");
    // Three lines on from "type a b", past "char a" and its wait, comes the blank. It is spelled
    // out, because a bare space would be split away as a separator.
    EXPECT_EQ (lines[lines.indexOf ("type a b") + 3], "char <space>");
}

TEST_F (DirectorTest, TextCommandsWithTheTextBoxGoneDoNothing)
{
    start ({ "move 350 35 16", "click", "wait 50", "type hi", "paste x", "char y", "key return", "midi 60" });
    run (200);
    ASSERT_NE (director->getTextTarget(), nullptr);
    // Destroys the box while it is the target. The director has to notice this by itself, since a
    // plain pointer would now dangle.
    tree.text.reset();
    run (500);
    EXPECT_EQ (director->getTextTarget(), nullptr);
    // The script ran to its end without failing. The count comes from getLines(), not from the
    // script, because "type" adds lines of its own.
    EXPECT_EQ (director->getNextLine(), director->getLines().size());
    // With the MIDI hook empty, "midi 60" plays nothing and so must not schedule a note end
    // either.
    EXPECT_TRUE (laters.empty());
}

TEST_F (DirectorTest, KeyCommandReachesTheTextBox)
{
    int returns = 0, escapes = 0;
    tree.text->onReturnKey = [&returns] { ++returns; };
    tree.text->onEscapeKey = [&escapes] { ++escapes; };
    // "key other" is no known key name here and arrives as escape, which the second counter shows.
    start ({ "move 350 35 16", "click", "key return", "key other" });
    run (300);
    EXPECT_EQ (returns, 1);
    EXPECT_EQ (escapes, 1);
}

TEST_F (DirectorTest, DragSendsDownDragsAlongTheGlideThenUpWhereItEnds)
{
    start ({ "move 100 200 16", "wait 20", "drag 300 400 500" });
    run (64);
    ASSERT_EQ (tree.recorder.count ("down"), 1);
    // "drag" added a "release" line after itself, and that line waits for the glide like any
    // other.
    EXPECT_EQ (director->getLines()[director->getNextLine()], "release");
    // The drag can't start before 36 ms (16 for the move, 20 for the wait), so its 500 ms can't be
    // over before 536. This run stops at 512 and the next goes on to 592.
    run (440);
    EXPECT_EQ (tree.recorder.count ("up"), 0) << "still gliding";
    run (64);
    ASSERT_EQ (tree.recorder.count ("up"), 1);
    const auto& up = tree.recorder.seen.back();
    EXPECT_EQ (up.kind, "up");
    // The drag ends at (300, 400) in the tree, less the recorder's corner at (20, 150).
    EXPECT_EQ (up.at, juce::Point<float> (280.0f, 250.0f));
    EXPECT_TRUE (up.dragged);
    EXPECT_EQ (up.mods, 0);
    const int drags = tree.recorder.count ("drag");
    // There is one drag event per tick: 500 / 16 is 31 in whole numbers, with one allowed to fall
    // at the edge.
    EXPECT_GE (drags, 500 / 16 - 1);
    for (const auto& s : tree.recorder.seen)
        if (s.kind == "drag")
            EXPECT_EQ (s.mods, juce::ModifierKeys::leftButtonModifier);
}

TEST_F (DirectorTest, PressWithCommandReachesTheParentsAndReleasesTheKey)
{
    // (700, 230) lies in keyChild, which sits at (620, 170) in the tree. It returns false for each
    // key, so keyParent hears the same presses and releases.
    start ({ "move 700 230 16", "mods cmd", "press z", "mods", "press space", "mods shift alt", "press delete" });
    run (100);
    // At this point the first press is down and up again, and the second is down only: two keys,
    // one release.
    ASSERT_EQ (tree.keyChild.keys.size(), 2u) << "the second press waits for the first one's release";
    EXPECT_EQ (tree.keyChild.releases, 1);
    run (300);
    ASSERT_EQ (tree.keyChild.keys.size(), 3u);
    ASSERT_EQ (tree.keyParent.keys.size(), 3u);
    EXPECT_EQ (tree.keyParent.keys[0].key, juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 'z'));
    EXPECT_EQ (tree.keyParent.keys[0].key.getModifiers().getRawFlags(), juce::ModifierKeys::ctrlModifier) << "Ctrl on Linux";
    EXPECT_EQ (tree.keyParent.keys[1].key, juce::KeyPress (juce::KeyPress::spaceKey, 0, ' '));
    // Only the key code is compared, since shift and alt are set by then. "delete" stands for
    // backspace.
    EXPECT_EQ (tree.keyParent.keys[2].key.getKeyCode(), juce::KeyPress::backspaceKey);
    EXPECT_EQ (director->getMods(), juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier);
    // Each press was released; the child passes releases on as it passes keys.
    EXPECT_EQ (tree.keyChild.releases, 3);
    EXPECT_EQ (tree.keyParent.releases, 3);
    EXPECT_FALSE (sv::demo::keyHeld (juce::KeyPress::spaceKey));
}

TEST_F (DirectorTest, AKeyHeldDownStaysHeldUntilItsUp)
{
    // "down" and "up" split a press in two, so the script can do other things while the key is
    // held. Here the wait runs between them.
    start ({ "move 700 230 16", "press a down", "wait 500", "press a up" });
    run (300);
    EXPECT_EQ (tree.keyParent.keys.size(), 1u);
    EXPECT_EQ (tree.keyParent.releases, 0);
    // keyHeld answers for the scripted keys, so code that polls the keyboard sees the same state
    // as code that gets key events.
    EXPECT_TRUE (sv::demo::keyHeld ('a'));
    EXPECT_FALSE (sv::demo::keyHeld ('b'));
    run (400);
    EXPECT_EQ (tree.keyParent.releases, 1);
    EXPECT_FALSE (sv::demo::keyHeld ('a'));
    EXPECT_EQ (tree.keyParent.keys.size(), 1u) << "the release is no second press";
}

TEST_F (DirectorTest, KeyGoesToTheFocusedComponentWhereverThePointerIs)
{
    // A plain component takes no focus unless told to, so this must come before the grab. The pump
    // lets the window system confirm the focus, and the assertion stops the test if it didn't.
    tree.keyChild.setWantsKeyboardFocus (true);
    tree.keyChild.grabKeyboardFocus();
    pump();
    ASSERT_TRUE (tree.keyChild.hasKeyboardFocus (false));
    // (100, 600) is bare tree, with no child under it. "press" in the tests above reached the
    // component under the pointer; "key" must not depend on it.
    start ({ "move 100 600 16", "key escape", "key tab" });
    run (100);
    ASSERT_EQ (tree.keyChild.keys.size(), 2u);
    EXPECT_EQ (tree.keyChild.keys[0].key, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (tree.keyParent.keys.size(), 2u) << "the child passes keys on to its parent";
    EXPECT_EQ (tree.recorder.seen.size(), 0u);
}

TEST_F (DirectorTest, DropGoesToTheFirstInterestedParent)
{
    // The pointer is over dropChild, which refuses files, so the search goes up to dropParent. The
    // blanks around the path are trimmed, and the file need not exist.
    start ({ "move 650 450 16", "drop  sounds/kick.wav " });
    run (100);
    ASSERT_EQ (tree.dropParent.drops.size(), 1u);
    EXPECT_EQ (tree.dropParent.drops[0].files,
               juce::StringArray (juce::File::getCurrentWorkingDirectory().getChildFile ("sounds/kick.wav").getFullPathName()));
    // The drop point is relative to the parent that takes it: (650, 450) less (600, 400), not less
    // the child's corner.
    EXPECT_EQ (tree.dropParent.drops[0].at, juce::Point<float> (50.0f, 50.0f));
    EXPECT_GE (director->getReadyAt(), 120.0);
}

TEST_F (DirectorTest, DoubleClickIsTwoPressesThenTheDoubleAndWheelTakesTheMods)
{
    start ({ "move 100 200 16", "mods shift", "dclick", "wheel 0.5 -1" });
    run (200);
    juce::StringArray kinds;
    std::vector<int> clicks;
    for (const auto& s : tree.recorder.seen)
        if (s.kind != "move")
        {
            kinds.add (s.kind);
            clicks.push_back (s.clicks);
        }
    EXPECT_EQ (kinds, (juce::StringArray{ "down", "up", "down", "up", "double", "wheel" }));
    // The second press and release already count 2 clicks, as does the double click after them. A
    // wheel event has no clicks.
    EXPECT_EQ (clicks, (std::vector<int>{ 1, 1, 2, 2, 2, 0 }));
    for (const auto& s : tree.recorder.seen)
    {
        // Shift is set, yet a double click leaves it out, unlike a single click, which carries the
        // mods.
        if (s.kind == "double" || s.kind == "down")
            EXPECT_EQ (s.mods, juce::ModifierKeys::leftButtonModifier) << "left button only, not the mods";
        if (s.kind == "wheel")
        {
            EXPECT_FLOAT_EQ (s.wheel.deltaX, 0.5f);
            EXPECT_FLOAT_EQ (s.wheel.deltaY, -1.0f);
            EXPECT_TRUE (s.wheel.isSmooth);
            EXPECT_FALSE (s.wheel.isReversed);
            EXPECT_EQ (s.mods, juce::ModifierKeys::shiftModifier) << "the wheel takes what mods set";
        }
    }
}

TEST_F (DirectorTest, MidiReachesItsHook)
{
    std::vector<std::pair<int, bool>> notes;
    sv::demo::midiHook() = [&notes] (int note, bool on) { notes.emplace_back (note, on); };
    start ({ "midi 60", "midi 62 2000" });
    // A note takes no script time, so one tick runs both lines.
    run (0);
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0], std::make_pair (60, true));
    ASSERT_EQ (laters.size(), 2u);
    // 500 ms is the length of a note whose line gives none.
    EXPECT_EQ (laters[0].ms, 500);
    EXPECT_EQ (laters[1].ms, 2000);
    laters[0].call();
    EXPECT_EQ (notes.back(), std::make_pair (60, false));
    // A note that ends after the slot was emptied does nothing.
    sv::demo::midiHook() = nullptr;
    laters[1].call();
    EXPECT_EQ (notes.size(), 3u);
}

TEST_F (DirectorTest, DoRunsTheRegisteredWordWithItsArguments)
{
    std::vector<sv::demo::WordCall> calls;
    // The word is registered only as long as this object lives, so pick must stay in scope
    // although nothing below names it. An empty string returned from the action means success;
    // other text is the reason for failure.
    auto pick = sv::demo::Word::action ("pickFile",
                                        [&calls] (const sv::demo::WordCall& call)
                                        {
                                            calls.push_back (call);
                                            return juce::String();
                                        });
    start ({ "do pickFile", "do pickFile  sounds/my kick.wav ", "mods shift" });
    run (0);
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_TRUE (calls[0].args.isEmpty());
    // args is split at blanks, without empty words, while rest keeps the inner blank. A file name
    // with spaces in it therefore has to be taken from rest.
    EXPECT_EQ (calls[1].args, (juce::StringArray{ "sounds/my", "kick.wav" }));
    EXPECT_EQ (calls[1].rest, "sounds/my kick.wav");
    EXPECT_EQ (director->getMods(), juce::ModifierKeys::shiftModifier);
    EXPECT_FALSE (director->hasFailed());
}

TEST_F (DirectorTest, AnUnknownOrFailingWordStopsTheScriptWithItsName)
{
    struct Case
    {
        juce::StringArray script;
        const char* why;
    };
    auto known = sv::demo::Word::action ("known", [] (const sv::demo::WordCall&) { return juce::String(); });
    auto refusing = sv::demo::Word::action ("refusing", [] (const sv::demo::WordCall& call) { return "no file " + call.rest; });
    // One case for each way to stop: a word nobody registered, a word that gives a reason, an
    // unknown condition, and a menu choice with no menu open. The "mods shift" after each shows
    // whether the script went on.
    const Case cases[] = {
        { { "do known", "do missing 1", "mods shift" }, "no do word \"missing\" (known: known, refusing)" },
        { { "do refusing a.wav", "mods shift" }, "do refusing: no file a.wav" },
        { { "wait nothing", "mods shift" }, "no wait word \"nothing\"" },
        { { "menu Open", "mods shift" }, "no popup menu is open to choose \"Open\" from" },
    };
    for (const auto& c : cases)
    {
        quits = 0;
        start (c.script);
        // Standard error is captured around the run alone. Each capture must be fetched before the
        // next one starts, as GoogleTest allows one at a time.
        testing::internal::CaptureStderr();
        run (50);
        const auto said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE (director->hasFailed()) << c.why;
        // The run has four ticks, so this also shows that the later ones don't quit again.
        EXPECT_EQ (quits, 1) << "the run ends at once, not at its time limit";
        EXPECT_EQ (director->getMods(), 0) << "no later line runs";
        EXPECT_NE (said.find ("demo: failed at line"), std::string::npos) << said;
        EXPECT_NE (said.find (c.why), std::string::npos) << said;
        // Removes the failed director before the next case builds its own.
        director.reset();
    }
}

TEST_F (DirectorTest, WaitForAWordHoldsTheScriptUntilItHoldsOrFailsAfterItsTime)
{
    bool open = false;
    auto song = sv::demo::Word::condition ("song", [&open] { return open; });
    auto never = sv::demo::Word::condition ("never", [] { return false; });
    // "wait song" has no time and outlasts this run's 1000 ms; the others give their own limit in
    // milliseconds.
    start ({ "wait song", "mods shift", "wait song 200", "mods alt", "wait never 300", "mods" });
    run (1000);
    EXPECT_EQ (director->getMods(), 0) << "waits as long as the song is not open";
    EXPECT_FALSE (director->hasFailed());
    open = true;
    // The first tick after the change passes both song waits and both mods lines, and so starts
    // the 300 ms of "wait never" at 1008 ms.
    run (32);
    EXPECT_EQ (director->getMods(), juce::ModifierKeys::altModifier) << "a condition that holds takes no time";
    testing::internal::CaptureStderr();
    // Stops at 1296 ms, 288 ms into that wait. The next tick, at 1312, is past the limit and
    // fails.
    run (250);
    EXPECT_FALSE (director->hasFailed());
    run (100);
    const auto said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE (director->hasFailed());
    EXPECT_NE (said.find ("\"never\" did not hold within 300 ms"), std::string::npos) << said;
    EXPECT_EQ (director->getMods(), juce::ModifierKeys::altModifier);
}

TEST_F (DirectorTest, AWaitWordKeepsItsStateBetweenLooks)
{
    // As "wait playing" does: it holds once what it watches moved since its last look.
    auto moved = sv::demo::Word::condition ("moved",
                                            [looks = 0]() mutable
                                            {
                                                ++looks;
                                                return looks >= 3;
                                            });
    start ({ "wait moved", "mods shift" });
    run (100);
    EXPECT_FALSE (director->hasFailed());
    EXPECT_EQ (director->getMods(), juce::ModifierKeys::shiftModifier);
}

TEST_F (DirectorTest, ALaterWordOfTheSameNameAnswersUntilItGoes)
{
    juce::StringArray heard;
    const auto saying = [&heard] (const char* who)
    {
        return [&heard, who] (const sv::demo::WordCall&)
        {
            heard.add (who);
            return juce::String();
        };
    };
    auto first = sv::demo::Word::action ("w", saying ("first"));
    {
        auto second = sv::demo::Word::action ("w", saying ("second"));
        sv::demo::runWord ("w", {});
        // Moving the handle must carry the registration along: the word still answers, and the
        // emptied second must not remove it when it goes. At the end of the block moved takes the
        // word away, and first answers again.
        auto moved = std::move (second);
        sv::demo::runWord ("w", {});
    }
    sv::demo::runWord ("w", {});
    EXPECT_EQ (heard, (juce::StringArray{ "second", "second", "first" }));
    // Assigning an empty handle drops the last "w", so runWord finds nothing to call and returns
    // no value.
    first = {};
    EXPECT_FALSE (sv::demo::runWord ("w", {}).has_value());
    EXPECT_FALSE (sv::demo::knownWords (false).contains ("w"));
}

TEST_F (DirectorTest, AClickOnAComboBoxsLabelOpensItsMenuAndMenuChooses)
{
    // (300, 664) is the middle of the combo box, where its label covers it. The click therefore
    // hits the label, and the box has to learn of it. The wait gives the menu time to open.
    start ({ "move 300 664 16", "click", "wait 100", "menu Two (second)" });
    run (400);
    EXPECT_FALSE (director->hasFailed());
    EXPECT_EQ (tree.box.getSelectedId(), 2) << "the box's own change ran";
}

TEST_F (DirectorTest, MenuChoosesTheItemThroughTheMenuAndEscapeClosesIt)
{
    // -1 means the menu's handler has not run, while 0 is what JUCE passes when a menu closes
    // without a choice. The last step relies on telling them apart.
    int chosen = -1;
    const auto show = [&chosen, this]
    {
        juce::PopupMenu sub;
        sub.addItem (10, "Deep");
        juce::PopupMenu menu;
        menu.addItem (1, "First item");
        menu.addItem (2, "Second item (with blanks)");
        menu.addItem (3, "Off item", false);
        menu.addSubMenu ("More", sub);
        const auto anchor = tree.localAreaToGlobal (juce::Rectangle<int> (300, 500, 1, 1));
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (anchor), [&chosen] (int result) { chosen = result; });
        // The menu opens asynchronously, so its window must be up before the script looks for the
        // item.
        pump();
    };

    show();
    start ({ "menu Second item (with blanks)" });
    run (200);
    EXPECT_EQ (chosen, 2) << "the menu's own handler ran";
    EXPECT_FALSE (director->hasFailed());

    chosen = -1;
    show();
    // "Deep" exists only once "More" has opened its sub-menu, so the two lines can't be swapped.
    start ({ "menu More", "menu Deep" });
    run (300);
    EXPECT_EQ (chosen, 10) << "a sub-menu opened and its item chosen";

    chosen = -1;
    show();
    start ({ "menu Off item" });
    testing::internal::CaptureStderr();
    run (50);
    auto said = testing::internal::GetCapturedStderr();
    EXPECT_NE (said.find ("the menu item \"Off item\" can't be chosen"), std::string::npos) << said;

    // The failed choice left the menu open. The next two scripts use that same menu, which is why
    // show() is not called again.
    director.reset();
    start ({ "menu Fourth" });
    testing::internal::CaptureStderr();
    run (50);
    said = testing::internal::GetCapturedStderr();
    EXPECT_NE (said.find ("no menu item \"Fourth\"; the open menus hold: First item, Second item (with blanks)"), std::string::npos)
        << said;

    director.reset();
    start ({ "key escape" });
    run (100);
    EXPECT_EQ (chosen, 0) << "escape reached the open menu, which closed choosing nothing";
}

TEST_F (DirectorTest, CommentsBlanksAndUnknownLinesTakeNoTime)
{
    start ({ "# a comment", "", "   ", "bogus 1 2", "mods shift", "wait", "mods alt", "move  100 200" });
    run (0);
    EXPECT_EQ (director->getMods(), juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (director->getNextLine(), 6) << "everything before the wait ran in the first tick";
    EXPECT_EQ (director->getReadyAt(), 0.0) << "wait alone waits 0";
    run (16);
    EXPECT_EQ (director->getMods(), juce::ModifierKeys::altModifier);
    run (400);
    // Two spaces: the empty word is x, so the glide goes to (0, 100) over 200 ms.
    EXPECT_EQ (director->getPointer(), juce::Point<float> (0.0f, 100.0f));
}

TEST_F (DirectorTest, EndStopsAndQuitsOnceAndLaterLinesNeverRun)
{
    start ({ "end", "mods shift" });
    // The tests call timerCallback by hand, so a real timer is started to give "end" something to
    // stop. One second is long enough that it does not fire during the run.
    director->startTimer (1000);
    run (0);
    EXPECT_EQ (quits, 1);
    EXPECT_FALSE (director->isTimerRunning());
    EXPECT_EQ (director->getMods(), 0);
}

TEST_F (DirectorTest, SnapsAreNamedCleanedAndSizedByTheVariable)
{
    auto folder = juce::File::createTempFile ("sv-demo-snaps");
    folder.createDirectory();
    start ({ "snap", "wait 100", "snap Intro-1" }, folder);
    // The variable is changed between the two snaps, which shows that it is read at each snap and
    // not when the director is built. 100 is raised to 640.
    setenv ("SV_SNAP_WIDTH", "100", 1);
    run (0);
    setenv ("SV_SNAP_WIDTH", "1120", 1);
    run (200);
    unsetenv ("SV_SNAP_WIDTH");
    const auto first = juce::ImageFileFormat::loadFrom (folder.getChildFile ("snap-.png"));
    const auto second = juce::ImageFileFormat::loadFrom (folder.getChildFile ("snap-ntro-1.png"));
    EXPECT_EQ (first.getWidth(), 640);
    // The height keeps the tree's shape: 760 * 640 / 1120 is 434.3, cut to 434.
    EXPECT_EQ (first.getHeight(), 434);
    EXPECT_EQ (second.getWidth(), 1120);
    EXPECT_EQ (second.getHeight(), 760);
    // At 1120 wide one pixel is one unit of the tree, and (1000, 70) is the middle of the lamp.
    // PNG loses nothing, so the colour can be compared exactly.
    EXPECT_EQ (pixelAt (second, 1000, 70).getARGB(), DemoTestTree::lampOff);
    folder.deleteRecursively();
}

TEST_F (DirectorTest, RenderShowsTheTreeAndThePopupMenuOverIt)
{
    start ({ "move 95 40 16", "click" });
    run (200);
    const auto image = director->render (2240);
    ASSERT_EQ (image.getWidth(), 2240);
    ASSERT_EQ (image.getHeight(), 1520);
    // At twice the size the middle of the lamp, (1000, 70), is at (2000, 140).
    EXPECT_EQ (pixelAt (image, 2000, 140).getARGB(), DemoTestTree::lampOn) << "the click switched the lamp";

    juce::PopupMenu menu;
    menu.addItem (1, "First item");
    menu.addItem (2, "Second item");
    const auto anchor = tree.localAreaToGlobal (juce::Rectangle<int> (300, 500, 1, 1));
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (anchor));
    juce::Component* menuWindow = nullptr;
    auto& desktop = juce::Desktop::getInstance();
    // The menu is a desktop window of its own and not a child of the tree, so it is found as the
    // other window on the desktop.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (desktop.getComponent (i) != &tree)
            menuWindow = desktop.getComponent (i);
    ASSERT_NE (menuWindow, nullptr);
    // Brings the menu's screen position into the tree's coordinates. It must lie wholly inside the
    // tree, or the pointer and the pixels below would miss it.
    const auto area = tree.getLocalArea (nullptr, menuWindow->getScreenBounds());
    ASSERT_TRUE (tree.getLocalBounds().contains (area));

    // The pointer over the menu finds its first item, not the tree under it.
    start ({ "move " + juce::String (area.getCentreX()) + " " + juce::String (area.getY() + area.getHeight() / 4) + " 16" });
    run (32);
    juce::Point<float> local;
    auto* target = director->targetAt (local);
    EXPECT_EQ (target->getTopLevelComponent(), menuWindow);
    EXPECT_NE (target, menuWindow) << "the item inside the menu window";

    const auto withMenu = director->render (1120);
    bool differs = false;
    // The picture from before the menu, halved to the size of the new one. At that size area can
    // be used directly as pixel positions, and any difference inside it comes from the menu.
    const auto before = image.rescaled (1120, 760);
    for (int y = area.getY() + 2; y < area.getBottom() - 2 && !differs; y += 3)
        for (int x = area.getX() + 2; x < area.getRight() - 2 && !differs; x += 3)
            differs = withMenu.getPixelAt (x, y) != before.getPixelAt (x, y);
    EXPECT_TRUE (differs) << "the menu is painted at its place";
}

TEST_F (DirectorTest, OnlyOneDirectorRunsPerProcess)
{
    // A director built directly, not through startDemo, counts as live all the same.
    start ({});
    std::unique_ptr<sv::demo::Director> second;
    sv::demo::startDemo (&tree, second);
    EXPECT_EQ (second, nullptr);
    sv::demo::startDemo (nullptr, second);
    EXPECT_EQ (second, nullptr);
    EXPECT_EQ (sv::demo::Director::liveCount(), 1);
}
// Removes its folder even when an assertion ends the test early. It goes at the end of the test
// body, before TearDown destroys the director, so a script that is still running must be stopped
// by then.
struct TempFolder
{
    juce::File dir = juce::File::createTempFile ("sv-demo-capture");
    TempFolder() { dir.createDirectory(); }
    ~TempFolder() { dir.deleteRecursively(); }
};

TEST_F (DirectorTest, FramesEvery33MsOrOncePerSecondInsideACutThenTheDescription)
{
    TempFolder folder;
    start ({ "wait 200", "mark cutstart", "wait 3000", "mark cutend", "wait 100", "end" }, folder.dir, 640);
    run (3500);
    ASSERT_EQ (quits, 1);

    const auto description = juce::JSON::parse (folder.dir.getChildFile ("capture.json").loadFileAsString());
    auto* object = description.getDynamicObject();
    ASSERT_NE (object, nullptr);
    juce::StringArray keys;
    for (const auto& p : object->getProperties())
        keys.add (p.name.toString());
    EXPECT_EQ (keys, (juce::StringArray{ "w", "h", "duration", "frames", "log", "drawCursor" })) << "no audio keys without audio";
    // The description gives the tree's own size, not the 640 pixels of the saved frames.
    EXPECT_EQ ((int) description["w"], 1120);
    EXPECT_EQ ((int) description["h"], 760);
    EXPECT_EQ (folder.dir.getChildFile ("capture.json").loadFileAsString().trim().containsChar ('\n'), false);

    const auto* frames = description["frames"].getArray();
    ASSERT_NE (frames, nullptr);
    ASSERT_GT (frames->size(), 8);
    EXPECT_EQ ((int) (*frames)[0], 0) << "the first tick takes a frame";
    int widestGap = 0, gapsNearASecond = 0;
    for (int i = 1; i < frames->size(); ++i)
    {
        const int gap = (int) (*frames)[i] - (int) (*frames)[i - 1];
        EXPECT_GE (gap, 0);
        widestGap = std::max (widestGap, gap);
        // A frame is taken at the first tick after its time is due, so a second becomes a little
        // more than 1000 ms: ticks of 16 ms make it 1008.
        gapsNearASecond += (gap >= 1000 && gap < 1040) ? 1 : 0;
    }
    EXPECT_LE (widestGap, 1040);
    EXPECT_GE (gapsNearASecond, 2) << "one frame a second inside the cut";
    EXPECT_LE ((int) (*frames)[1], 48) << "33 ms apart outside it (16 ms ticks)";

    // Every frame written before the description, at 640 wide.
    for (int i = 0; i < frames->size(); ++i)
        EXPECT_TRUE (folder.dir.getChildFile (juce::String (i) + ".jpg").existsAsFile()) << i;
    const auto first = juce::ImageFileFormat::loadFrom (folder.dir.getChildFile ("0.jpg"));
    EXPECT_EQ (first.getWidth(), 640);
    EXPECT_EQ (first.getHeight(), 434);

    juce::StringArray marks;
    for (const auto& entry : *description["log"].getArray())
        if (entry.hasProperty ("mark"))
            marks.add (entry["mark"].toString());
    EXPECT_EQ (marks, (juce::StringArray{ "cutstart", "cutend" }));
}

TEST_F (DirectorTest, WithoutAFolderNothingIsWrittenAndEndStillQuits)
{
    start ({ "wait 100", "end" });
    director->startAudio();
    EXPECT_FALSE (director->isCapturingAudio());
    EXPECT_FALSE (sv::demo::tap().on.load());
    run (200);
    EXPECT_EQ (quits, 1);
    EXPECT_TRUE (director->getFrames().isEmpty());
}

TEST_F (DirectorTest, TheTapsAudioGoesIntoTheWavAndTheDescription)
{
    TempFolder folder;
    auto& tap = sv::demo::tap();
    // Set before startAudio, because the rate goes into the WAV file.
    tap.sampleRate = 44100.0;
    std::vector<float> left (512, 0.25f), right (512, -0.25f);
    tap.write (left.data(), right.data(), 512); // left over from an earlier arm: discarded
    start ({ "wait 300", "end" }, folder.dir, 640);
    director->startAudio();
    ASSERT_TRUE (director->isCapturingAudio());
    EXPECT_TRUE (tap.on.load());
    // The old block must be dropped when the capture starts, or the recording would begin with
    // sound from before it and hold 26112 frames.
    EXPECT_EQ (tap.framesWaiting(), 0);
    for (int block = 0; block < 50; ++block)
    {
        tap.write (left.data(), right.data(), 512);
        // Draining after ten blocks keeps at most 5120 frames waiting. Five runs of two ticks
        // reach 144 ms, so the 300 ms wait is still on when the last block is written.
        if (block % 10 == 9)
            run (16); // the ticks drain as they go
    }
    run (400);
    ASSERT_EQ (quits, 1);
    EXPECT_FALSE (tap.on.load());

    const auto description = juce::JSON::parse (folder.dir.getChildFile ("capture.json").loadFileAsString());
    EXPECT_EQ (description["audio"].toString(), "audio.wav");
    EXPECT_DOUBLE_EQ ((double) description["audioRate"], 44100.0);
    EXPECT_TRUE (description.hasProperty ("audioStart"));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (folder.dir.getChildFile ("audio.wav").createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    // 50 blocks of 512 frames: nothing lost between the drains, nothing counted twice.
    EXPECT_EQ (reader->lengthInSamples, 25600);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
}

TEST_F (DirectorTest, ClosedBeforeEndLeavesAReadableWavAndNoDescription)
{
    TempFolder folder;
    auto& tap = sv::demo::tap();
    std::vector<float> block (256, 0.1f);
    start ({ "wait 5000" }, folder.dir, 640);
    director->startAudio();
    tap.write (block.data(), block.data(), 256);
    run (100);
    // No tick follows this block, so it is still waiting in the tap when the director goes.
    // Closing ends the file properly but does not drain once more.
    tap.write (block.data(), block.data(), 256);
    director.reset();
    EXPECT_FALSE (tap.on.load());
    // Only "end" writes the description, so its absence marks a capture that was cut short.
    EXPECT_FALSE (folder.dir.getChildFile ("capture.json").exists());
    EXPECT_TRUE (folder.dir.getChildFile ("0.jpg").existsAsFile());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (folder.dir.getChildFile ("audio.wav").createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 256) << "what was drained before the close";
}
} // namespace svtest

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // The framework installs its forgiving X error handlers only in an application; a bare Xvfb lacks
    // some window-manager atoms, and the default handler would end the process on the first such error.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    // Has to come after createInstance is set, and must outlive the tests, since components and
    // their messages depend on it.
    juce::ScopedJuceInitialiser_GUI gui;
    const int result = RUN_ALL_TESTS();
    return result;
}
