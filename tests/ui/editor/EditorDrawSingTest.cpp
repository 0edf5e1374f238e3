// Draw & sing's section switch and play section on an editor over the processor's harness: what they
// change of the processor's transport, section preview, quiet track and guide tone.

#include "plugin/PluginSong.h"
#include "plugin/PluginTestEnvironment.h"

#include "ui/SkyvendaleEditor.h"
#include "ui/pages/drawsing/DrawSingVoiced.h"

namespace
{
using sv::plugin::HeadlessHost;

// A headless processor and editor with a song of two sections open, the chorus starting at bar 4.
// The tests hand each status to the page themselves through tick(), so they need not wait for the
// editor to poll.
struct DrawSingShell
{
    DrawSingShell()
    {
        svtest::skipTheTour();
        const auto folder = svtest::pluginTestFolder().getChildFile ("editor-draw-sing");
        svtest::openIn (p,
                        svtest::makePluginSong (folder, { { "keys", 1 } }, { { "verse", 0, 4, 0.5f }, { "chorus", 4, 4, 0.9f } }, 120.0));
        tick(); // the sections listed, the chorus chosen
    }

    void tick()
    {
        editor.polled = p.song.getStatus();
        editor.drawSing.refresh ({ editor.polled, editor.polledAt });
    }

    // triggerClick only posts the click, so messages must be pumped before its effect can be
    // checked.
    void click (juce::Button& button)
    {
        button.triggerClick();
        HeadlessHost::pumpMessages (5);
    }

    // Puts in place the three things a section switch has to drop: a song preview, track 0 as the
    // quiet track and the guide tone.
    void preview()
    {
        p.previews.playWithSong (std::make_shared<juce::AudioBuffer<float>> (2, 480), 4800);
        p.player.setPreviewTrack (0);
        p.previews.setGuideOn (true);
    }

    // Declaration order matters: the processor comes from the host and the editor refers to the
    // processor, so each is built after, and destroyed before, what it depends on.
    HeadlessHost host;
    SkyvendaleProcessor& p = host.processor();
    SkyvendaleEditor editor{ p };
    DrawSing& page = editor.drawSing;
};

TEST (EditorDrawSing, PlaySectionPlaysTheSongFromTheMarkerWithoutTheSectionPreview)
{
    DrawSingShell shell;
    auto& p = shell.p;
    ASSERT_EQ (shell.page.sectionBox.getSelectedItemIndex(), 1);
    shell.preview();
    // The marker counts beats from the start of the section: 4 bars of 4 beats take 8 s at 120 BPM
    // and 6 beats take 3 s more, so play starts at 11 s, or 528000 samples at 48 kHz.
    shell.page.markerBeat = 6.0;

    shell.click (shell.page.playSectionButton);
    EXPECT_EQ (p.songTransport.nextPosition(), 11.0 * 48000.0) << "bar 4 at 120 BPM and 6 beats on";
    EXPECT_TRUE (p.songTransport.isPlaying());
    EXPECT_FALSE (p.previews.songPreviewHeld());
    EXPECT_EQ (p.player.previewTrack(), 0) << "play section leaves the quiet track alone";

    shell.click (shell.page.playSectionButton);
    EXPECT_FALSE (p.songTransport.isPlaying());
    EXPECT_EQ (shell.page.playSectionButton.getButtonText(), "play section");
}

TEST (EditorDrawSing, ASectionSwitchDropsThePreviewTheQuietTrackAndTheGuide)
{
    // Without a loop the switch clears the quiet track to -1; while an audition loop runs, the
    // quiet track stays at 0.
    for (const bool auditionLoop : { false, true })
    {
        DrawSingShell shell;
        auto& p = shell.p;
        shell.preview();
        if (auditionLoop)
            p.songTransport.auditionLoop (0, 0.0, 4.0);

        // Sent synchronously, so the page has handled the switch before the checks below, with no
        // messages pumped.
        shell.page.sectionBox.setSelectedItemIndex (0, juce::sendNotificationSync);
        EXPECT_FALSE (p.previews.songPreviewHeld()) << auditionLoop;
        EXPECT_EQ (p.player.previewTrack(), auditionLoop ? 0 : -1) << "a track editor's loop keeps its track";
        EXPECT_FALSE (p.previews.isGuideOn());
        p.songTransport.endAuditionLoop();
    }
}

TEST (EditorDrawSing, TheDrawnTrackIsQuietUnderTheReRenderUntilThePageIsLeft)
{
    svtest::ScopedEnv voice ("SV_VOICE", "1"); // the vocals page offers Draw & sing
    for (const bool auditionLoop : { false, true })
    {
        svtest::skipTheTour();
        HeadlessHost host;
        auto& p = host.processor();
        const auto folder = svtest::pluginTestFolder().getChildFile ("editor-draw-sing-quiet");
        svtest::openIn (p, svtest::makePluginSong (folder, { { "keys", 1 }, { "vocal (drawn, chorus)", 2 } },
                                                   { { "verse", 0, 4, 0.5f }, { "chorus", 4, 4, 0.9f } }, 120.0));
        SkyvendaleEditor editor{ p };
        editor.pageContext.showVocalTab (sv::ui::VocalTab::drawSing);
        editor.setPage (sv::ui::Page::vocals);
        auto& page = editor.drawSing;
        const auto tick = [&]
        {
            editor.polled = p.song.getStatus();
            editor.drawSing.refresh ({ editor.polled, editor.polledAt });
        };
        tick();
        // The first tick picks the chorus. With a voiced take set and a preview playing, the
        // second tick makes the chorus's drawn track, index 1, the quiet one.
        page.voiced = std::make_shared<DrawSing::Voiced>();
        p.previews.playWithSong (std::make_shared<juce::AudioBuffer<float>> (2, 480), 0); // the re-render
        tick();
        EXPECT_EQ (p.player.previewTrack(), 1) << auditionLoop;

        if (auditionLoop)
            p.songTransport.auditionLoop (0, 0.0, 4.0);
        editor.setPage (auditionLoop ? sv::ui::Page::studio : sv::ui::Page::write); // other pages end the loop first
        EXPECT_EQ (p.player.previewTrack(), auditionLoop ? 1 : -1) << "a track editor's loop keeps its track";
        p.songTransport.endAuditionLoop();
    }
}
} // namespace
