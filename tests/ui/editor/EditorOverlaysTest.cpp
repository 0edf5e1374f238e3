// The editor's own overlays and demonstrations, headless on the processor's harness: the guided tour
// from its start to "tourDone", and the voice page's demonstration state.

#include "plugin/PluginTestEnvironment.h"

#include "song/files/AppFolder.h"
#include "ui/EditorSettings.h"
#include "ui/SkyvendaleEditor.h"

#include <memory>

namespace
{
using sv::plugin::HeadlessHost;

// Builds the editor on a headless processor and checks the page or overlay it comes up with, given
// settings.json and the environment. Each test writes settings.json before it builds the host and
// the editor, then pumps messages, because clicks and the finished tour's deletion run from the
// message queue. The file is replaced whole, so nothing an earlier test stored in it carries over.
void useSettings (bool tourDone)
{
    auto file = sv::song::appFolder().getChildFile ("settings.json");
    file.getParentDirectory().createDirectory();
    file.replaceWithText (tourDone ? "{ \"tourDone\": true }" : "{}");
}

TEST (EditorTour, ShowsAtTheFirstStartAndTenNextsFinishIt)
{
    useSettings (false);
    HeadlessHost host;
    SkyvendaleEditor editor (host.processor());
    editor.setSize (1120, 760);
    HeadlessHost::pumpMessages (50);
    ASSERT_NE (editor.tour, nullptr);
    EXPECT_TRUE (editor.tour->isVisible());
    EXPECT_EQ (editor.tour->getBounds(), editor.getLocalBounds());
    EXPECT_EQ (editor.tour->index, 0);
    EXPECT_EQ (editor.tour->steps.size(), 10u);

    // A step shows its page: step 7 is the sound page, with the sound panel highlighted.
    editor.tour->go (7);
    EXPECT_EQ (editor.page, sv::ui::Page::sound);
    // The tour covers the editor from its origin, so these are editor coordinates: x 28 to 528 and
    // y 84 to 728 inside the 1120 by 760 set above.
    EXPECT_EQ (editor.tour->targetArea, juce::Rectangle<int> (28, 84, 500, 644));
    editor.tour->go (0);

    auto* shown = editor.tour.get();
    // From step 0, nine clicks reach step 9 and the tenth finishes the tour. triggerClick only
    // posts the click, so each one needs its own pump. The last pump also deletes the tour, so
    // shown must not be used after the loop.
    for (int i = 0; i < 10; ++i)
    {
        shown->next.triggerClick();
        HeadlessHost::pumpMessages (10);
    }
    ASSERT_TRUE (sv::ui::settings::flush (5000));
    EXPECT_TRUE ((bool) sv::song::setting ("tourDone", false));
    EXPECT_EQ (editor.page, sv::ui::Page::write);
    EXPECT_EQ (editor.tour, nullptr) << "the finished tour is deleted after its click";

    // "?" starts it again; a restart replaces the shown tour at step 0.
    editor.takeTourAgain();
    ASSERT_NE (editor.tour, nullptr);
    editor.tour->go (4);
    editor.startTour();
    EXPECT_EQ (editor.tour->index, 0);
    // One start as the editor opened, one from takeTourAgain and one from startTour make 3.
    EXPECT_EQ (editor.tourStarts, 3);
}

TEST (EditorTour, ARestartBeforeTheFinishedTourIsDeletedStays)
{
    useSettings (true);
    HeadlessHost host;
    SkyvendaleEditor editor (host.processor());
    HeadlessHost::pumpMessages (20);
    EXPECT_EQ (editor.tour, nullptr) << "no tour once it is done";
    editor.startTour();
    // Step 9 is the last of the ten, so a single click finishes the tour.
    editor.tour->go (9);
    editor.tour->next.triggerClick();
    HeadlessHost::pumpMessages (1); // the click runs; the deletion is posted behind it
    editor.startTour();
    auto* restarted = editor.tour.get();
    HeadlessHost::pumpMessages (30);
    EXPECT_EQ (editor.tour.get(), restarted);
    EXPECT_TRUE (restarted->isVisible());
}

TEST (EditorVoiceDemo, OpensTheVoicePageOnItsMadeUpState)
{
    useSettings (true);
    HeadlessHost host;
    {
        svtest::ScopedEnv demo ("SV_VOICE_DEMO", "1");
        svtest::ScopedEnv voice ("SV_VOICE", "1");
        SkyvendaleEditor editor (host.processor());
        HeadlessHost::pumpMessages (50);
        EXPECT_EQ (editor.page, sv::ui::Page::vocals);
        EXPECT_EQ (editor.vocals.tab, sv::ui::VocalTab::createWithAi);
        ASSERT_EQ (editor.voicePage.snapshot.jobs.size(), 1u);
        EXPECT_EQ (editor.voicePage.snapshot.jobs[0].title, "Hold me close");
        EXPECT_EQ (editor.voicePage.snapshot.jobs[0].results.size(), 1u);
        EXPECT_EQ (editor.voicePage.calls.count ("setSong"), 1);
        EXPECT_TRUE (editor.voicePage.calls.last ("setSong").contains ("Chorus 1   (bars 33 to 40, 16 s)"));
    }
    // The same processor with both variables out of scope: the demonstration must not outlast its
    // own editor.
    SkyvendaleEditor plain (host.processor());
    HeadlessHost::pumpMessages (50);
    EXPECT_EQ (plain.page, sv::ui::Page::write);
    EXPECT_TRUE (plain.voicePage.snapshot.jobs.empty());
}
} // namespace
