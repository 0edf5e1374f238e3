// The editor window and the editor built headless on the processor's harness: the window's size and
// the settings it writes, the space bar, the construction's settings, texts and once-per-process
// steps, the destructor's disconnection, and the page switch over the page stand-ins.

#include "plugin/PluginSong.h"

#include "song/files/AppFolder.h"
#include "ui/EditorSettings.h"
#include "ui/Guarded.h"
#include "ui/SkyvendaleWindow.h"
#include "ui/demo/Director.h"

#include <memory>

namespace
{
using sv::plugin::HeadlessHost;

// Replaces the whole file, so a key left by an earlier test can't reach the next one. Call it
// before building the window or editor that should see the values, since the stored size, splitter
// and lane height are taken up during construction.
void resetSettings (juce::var settings)
{
    auto file = sv::song::appFolder().getChildFile ("settings.json");
    // The write needs an existing folder, and its result isn't checked, so on a fresh machine the
    // tests would otherwise run without their settings.
    file.getParentDirectory().createDirectory();
    file.replaceWithText (juce::JSON::toString (settings));
}

// Builds a settings object in which the tour counts as done unless the caller says otherwise. The
// passed values are set afterwards, so { "tourDone", false } overrides the default.
juce::var settingsWith (std::initializer_list<std::pair<const char*, juce::var>> values)
{
    // The returned var takes a counted reference to the object, so nothing here deletes it.
    auto* object = new juce::DynamicObject();
    object->setProperty ("tourDone", true);
    for (const auto& [key, value] : values)
        object->setProperty (key, value);
    return juce::var (object);
}

// The caller owns what createEditor returns, hence the unique_ptr. The cast gives null if the
// processor hands back another kind of editor.
std::unique_ptr<SkyvendaleWindow> openWindow (SkyvendaleProcessor& processor)
{
    return std::unique_ptr<SkyvendaleWindow> (dynamic_cast<SkyvendaleWindow*> (processor.createEditor()));
}

TEST (EditorWindow, OpensAtTheDesignSizeWritesNothingUntilAResizeThenAllThreeKeysByTheScaleRule)
{
    resetSettings (settingsWith ({}));
    HeadlessHost host;
    auto window = openWindow (host.processor());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getWidth(), 1120);
    EXPECT_EQ (window->getHeight(), 760);
    EXPECT_EQ (window->editor.getBounds(), juce::Rectangle<int> (0, 0, 1120, 760));
    EXPECT_TRUE (sv::song::setting ("uiScale", {}).isVoid());
    EXPECT_TRUE (sv::song::setting ("uiWidth", {}).isVoid());

    // The scale is the smaller of 900 / 1120 = 0.8036 and 900 / 760 = 1.184. The editor keeps its
    // width of 1120 and gets the spare height: 900 / 0.8036 = 1120.
    window->setSize (900, 900);
    EXPECT_EQ (window->editor.getBounds(), juce::Rectangle<int> (0, 0, 1120, 1120));
    ASSERT_TRUE (sv::ui::settings::flush (5000)); // the background writer applies the settings copy's writes
    EXPECT_NEAR ((double) sv::song::setting ("uiScale", {}), 0.8036, 1.0e-4);
    EXPECT_EQ ((int) sv::song::setting ("uiWidth", {}), 900);
    EXPECT_EQ ((int) sv::song::setting ("uiHeight", {}), 900);
    // the editor fills the window through its transform
    EXPECT_EQ (window->getLocalArea (&window->editor, window->editor.getLocalBounds()), juce::Rectangle<int> (0, 0, 900, 900));

    // Both sides are below the smallest scale of 0.6, so the window stops at 1120 * 0.6 = 672 by
    // 760 * 0.6 = 456.
    window->setBoundsConstrained ({ 0, 0, 600, 400 });
    EXPECT_EQ (window->getWidth(), 672);
    EXPECT_EQ (window->getHeight(), 456);
    ASSERT_TRUE (sv::ui::settings::flush (5000));
    EXPECT_NEAR ((double) sv::song::setting ("uiScale", {}), 0.6, 1.0e-6);

    // 1400 / 1120 and 950 / 760 are both 1.25, so this size leaves no spare room and the transform
    // checked below is exactly that scale. There is no flush before reopening: the new window must
    // find the size without one.
    window->setSize (1400, 950);
    window.reset();
    auto again = openWindow (host.processor()); // a restart opens at the stored size
    EXPECT_EQ (again->getWidth(), 1400);
    EXPECT_EQ (again->getHeight(), 950);
    EXPECT_NEAR (again->editor.getTransform().mat00, 1.25f, 1.0e-6f);
}

TEST (EditorWindow, StoredScaleAndDamagedSizesGiveTheDefaultsAndLimits)
{
    // A scale of 3 is held at 2, giving 2240 by 1520. In the second case the text scale is of no
    // use, and the stored sides are limited separately: 100000 comes down to 8000 and 20 goes up
    // to 456, the height at scale 0.6.
    const struct
    {
        juce::var settings;
        int width, height;
    } cases[] = {
        { settingsWith ({ { "uiScale", 3 } }), 2240, 1520 },
        { settingsWith ({ { "uiScale", "big" }, { "uiWidth", 100000 }, { "uiHeight", 20 } }), 8000, 456 },
    };
    HeadlessHost host;
    for (const auto& c : cases)
    {
        resetSettings (c.settings);
        auto window = openWindow (host.processor());
        EXPECT_EQ (window->getWidth(), c.width);
        EXPECT_EQ (window->getHeight(), c.height);
    }
}

TEST (EditorWindow, TheSpaceBarInTheStandaloneTogglesPlayUnlessATextBoxHasTheFocus)
{
    resetSettings (settingsWith ({}));
    // The wrapper type is what makes the window treat the space bar as its own; the second host
    // below is built without it.
    HeadlessHost standalone (juce::AudioProcessor::wrapperType_Standalone);
    auto window = openWindow (standalone.processor());
    auto& p = standalone.processor();
    auto* play = p.parameters.getParameter ("play");
    window->editor.setPage (sv::ui::Page::sound); // the button plays the live instrument here
    EXPECT_TRUE (window->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_GT (play->getValue(), 0.5f);
    EXPECT_TRUE (window->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_LT (play->getValue(), 0.5f);
    // with a modifier it goes to the editor's own keys, which don't use it (yet)
    EXPECT_FALSE (window->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_LT (play->getValue(), 0.5f);

    HeadlessHost plugin;
    auto pluginWindow = openWindow (plugin.processor());
    pluginWindow->editor.setPage (sv::ui::Page::sound);
    // Returning false tells JUCE the key wasn't used, so it can be passed on, and play must stay
    // off.
    EXPECT_FALSE (pluginWindow->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_LT (plugin.processor().parameters.getParameter ("play")->getValue(), 0.5f);
}

TEST (EditorConstruction, SettingsAreClampedAndTheMasterBoxShowsTheProcessorsTargetSilently)
{
    // The rows cover missing values, both lower limits (200 and 22), both upper limits (4000 and
    // 72), values in range that are kept, and text or a NaN, which fall back to the defaults 358
    // and 42.
    const struct
    {
        juce::var split, lanes;
        int wantSplit, wantLanes;
    } cases[] = { { juce::var(), juce::var(), 358, 42 },
                  { 100, 10, 200, 22 },
                  { 9000, 100, 4000, 72 },
                  { 500, 30, 500, 30 },
                  { "x", std::numeric_limits<double>::quiet_NaN(), 358, 42 } };
    HeadlessHost host;
    // Set once, before any editor exists. Preset 3 must show as id 5 on every pass, so an editor
    // that changed the target while filling its box would fail here.
    host.processor().mastering.setPreset (3);
    for (const auto& c : cases)
    {
        resetSettings (settingsWith ({ { "studioSplit", c.split }, { "laneHeight", c.lanes } }));
        SkyvendaleEditor editor (host.processor());
        EXPECT_EQ (editor.splitter.studioSplit, c.wantSplit);
        EXPECT_EQ (editor.studio.laneHeight, c.wantLanes);
        // An assertion rather than an expectation, because the item texts below are read by index
        // up to 5.
        ASSERT_EQ (editor.studioHeader.masterBox.getNumItems(), 6);
        EXPECT_EQ (editor.studioHeader.masterBox.getSelectedId(), 5);
        EXPECT_EQ (editor.studioHeader.masterBox.getText(), "Master: SoundCloud (-10 LUFS)");
        EXPECT_EQ (editor.studioHeader.masterBox.getItemText (0), "Master: off");
        EXPECT_EQ (editor.studioHeader.masterBox.getItemText (5), "Master: Club / loud (-8 LUFS)");
        EXPECT_EQ (editor.write.songPanel.prompt.getTextToShowWhenEmpty(), "describe it: dark trap 140 in f minor with piano + flute");
        EXPECT_EQ (editor.tourDot.getTooltip(), "Take the tour again");
        EXPECT_EQ (editor.handOff.helpDots[2].title, "Locators");
        EXPECT_TRUE (editor.handOff.pills[HandOffRow::locatorsPill].getTooltip().startsWith ("Your song's tempo and sections as markers"));
        EXPECT_EQ (editor.page, sv::ui::Page::write);
    }
}

TEST (EditorConstruction, OneUpdateCheckPerProcessAndTheTourWhileItIsNotDone)
{
    resetSettings (settingsWith ({ { "tourDone", false } }));
    HeadlessHost host;
    auto first = std::make_unique<SkyvendaleEditor> (host.processor());
    auto second = std::make_unique<SkyvendaleEditor> (host.processor());
    // The count belongs to the process, not to an editor. It is 1 even if earlier tests have
    // already built editors, so the order of the tests doesn't matter.
    EXPECT_EQ (SkyvendaleEditor::updateChecksLaunched(), 1);
    // The tour start is posted rather than run in the constructor, so the counts only move once
    // messages are pumped.
    HeadlessHost::pumpMessages (50);
    EXPECT_EQ (first->tourStarts, 1);
    EXPECT_EQ (second->tourStarts, 1);

    resetSettings (settingsWith ({}));
    // The open editors' settings copy takes the file changed behind it within about a second.
    const auto until = juce::Time::getMillisecondCounter() + 5000;
    // The deadline keeps a copy that never catches up from hanging the run; the check on the last
    // editor's tour would then fail instead.
    while (!(bool) sv::ui::settings::get ("tourDone", false) && juce::Time::getMillisecondCounter() < until)
        juce::Thread::sleep (20);
    SkyvendaleEditor done (host.processor());
    first.reset(); // a posted start finds the editor gone and does nothing
    // Gives a wrongly posted start the chance to run; without pumping, the zero below would prove
    // nothing.
    HeadlessHost::pumpMessages (50);
    EXPECT_EQ (done.tourStarts, 0);
    EXPECT_EQ (SkyvendaleEditor::updateChecksLaunched(), 1);
}

TEST (EditorConstruction, TheDemoSlotsAndTheMessageHookHoldTheEditorOnlyWhileItLives)
{
    resetSettings (settingsWith ({}));
    HeadlessHost host;
    {
        SkyvendaleEditor editor (host.processor());
        EXPECT_FALSE (sv::demo::midiHook());
        EXPECT_FALSE (sv::demo::knownWords (false).contains ("notesLast"));
        EXPECT_TRUE (host.processor().onMessage);
    }
    // The inner scope has destroyed the editor by now, while the processor lives on. A callback
    // left behind would reach into a dead editor.
    EXPECT_FALSE (host.processor().onMessage);
    {
        // Declared before the editor, so the variable is set throughout the editor's construction
        // and destruction. Setting it is enough to fill the demo slots, even with a path that
        // isn't meant to lead to a script.
        svtest::ScopedEnv script ("SV_DEMO_SCRIPT", "/nonexistent.demo");
        SkyvendaleEditor editor (host.processor());
        EXPECT_TRUE (sv::demo::midiHook());
        EXPECT_TRUE (sv::demo::knownWords (false).contains ("notesLast"));
    }
    EXPECT_FALSE (sv::demo::midiHook());
    EXPECT_FALSE (sv::demo::knownWords (false).contains ("notesLast"));
}
} // namespace

namespace
{
TEST (EditorConstruction, AnExceptionInACallbackStopsAtItsBoundary)
{
    int calls = 0;
    const std::function<int (int)> answer = sv::ui::guard ("a test hook",
                                                           [&calls] (int x) -> int
                                                           {
                                                               // Counted before the throw, so the failing call is
                                                               // included in the total of 2 checked at the end.
                                                               ++calls;
                                                               if (x < 0)
                                                                   throw std::runtime_error ("negative");
                                                               return x * 2;
                                                           });
    EXPECT_EQ (answer (4), 8);
    EXPECT_EQ (answer (-1), 0); // the empty value, nothing thrown
    // Throws a plain int, so a guard that caught only std::exception would let it through.
    const std::function<void()> action = sv::ui::guard ("a test action", [] { throw 7; });
    EXPECT_NO_THROW (action());
    EXPECT_EQ (calls, 2);
}
} // namespace
