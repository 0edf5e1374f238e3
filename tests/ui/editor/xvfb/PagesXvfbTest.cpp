// The poll's pages on a real display (run under Xvfb): the studio with a master picked, the vocals
// page over a song with vocals, and a file hovering over the editor. PNG snaps kept in the build
// tree's ui-check/pages to look at, and what each shows on screen.

#include "../../support/OnScreen.h"
#include "plugin/PluginSong.h"
#include "plugin/ProcessorPeers.h"
#include "ui/SkyvendaleEditor.h"

#include <gtest/gtest.h>

namespace
{
using svtest::onscreen::pump;

void snap (juce::Component& c, const juce::String& name)
{
    ASSERT_TRUE (svtest::onscreen::snapToFile (c, juce::File (SV_UI_CHECK_DIR).getChildFile ("pages"), name)) << name;
}

TEST (PagesOnScreen, TheMasterSectionTheVocalRowsAndTheDropOverlayShow)
{
    svtest::skipTheTour();

    sv::plugin::HeadlessHost host;
    auto& p = host.processor();
    auto song = svtest::makePluginSong (svtest::pluginTestFolder().getChildFile ("pages-screen"),
                                        { { "drums", 4 }, { "lead vocal", 2 }, { "vocal chops", 2 } });
    song.infos[1].vocal = true;
    song.infos[1].tuned = true;
    svtest::openIn (p, song);
    {
        SkyvendaleEditor editor (p);
        editor.setTopLeftPosition (0, 0);
        editor.addToDesktop (0);
        editor.setVisible (true);
        // The processor's timer hands the new song over, which also clears the master.
        for (int waited = 0; svtest::housekeepingOf (p).newSongCount.load() == 0 && waited < 5000; waited += 50)
            pump (50);
        ASSERT_GT (svtest::housekeepingOf (p).newSongCount.load(), 0);

        // The studio with a master picked: the poll shows its report and the compare button.
        p.mastering.setPreset (0);
        {
            const juce::SpinLock::ScopedLockType lock (svtest::masteringOf (p).masterLock);
            svtest::masteringOf (p).masterText = "-14.0 LUFS, peak -1.0 dBTP";
        }
        editor.setPage (sv::ui::Page::studio);
        pump (200);
        EXPECT_EQ (editor.studioHeader.masterLabel.getText(), "-14.0 LUFS, PEAK -1.0 DBTP");
        EXPECT_TRUE (editor.studioHeader.afterButton.isShowing());
        EXPECT_TRUE (editor.studio.isShowing());
        snap (editor, "studio-master");

        // The vocals page: a row for each vocal track.
        editor.pageContext.showVocalTab (sv::ui::VocalTab::yourVocals);
        pump (200);
        EXPECT_TRUE (editor.vocals.hub.isShowing());
        EXPECT_EQ (editor.vocals.hub.rows.size(), 2u);
        snap (editor, "vocals");

        // A sound hovering over the sound page: the wash and the outline over everything.
        editor.setPage (sv::ui::Page::sound);
        pump (100);
        const juce::StringArray files{ song.infos[0].file };
        const auto before = editor.createComponentSnapshot (editor.getLocalBounds()).getPixelAt (10, 10);
        editor.fileDragEnter (files, 500, 400);
        pump (100);
        EXPECT_TRUE (editor.dragHover);
        const auto over = editor.createComponentSnapshot (editor.getLocalBounds());
        EXPECT_LT (over.getPixelAt (10, 10).getBrightness(), before.getBrightness() + 0.001f);
        snap (editor, "drop-overlay");
        editor.fileDragExit (files);
        EXPECT_FALSE (editor.dragHover);

        editor.removeFromDesktop();
        pump (50);
    }
    host.destroy();
}
} // namespace
