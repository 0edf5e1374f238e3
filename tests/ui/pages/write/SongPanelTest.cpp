// The song key boxes: their choices, the parameters they follow and the key change they queue on
// the song job.

#include "ui/pages/PageFixture.h"

#include "ui/pages/write/SongPanel.h"

namespace
{
using sv::song::EditOp;
using svtest::PageTest;

void setChoice (SkyvendaleProcessor& p, const char* id, int index)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 ((float) index));
}

TEST_F (PageTest, KeyBoxesListTheChoicesAndFollowTheirParameters)
{
    juce::ComboBox keyBox, modeBox;
    std::unique_ptr<ComboAttachment> keyAttachment, modeAttachment;
    setUpKeyBoxes (context, keyBox, modeBox, keyAttachment, modeAttachment);

    ASSERT_EQ (keyBox.getNumItems(), 13);
    EXPECT_EQ (keyBox.getItemText (0), "Auto key");
    EXPECT_EQ (keyBox.getItemText (12), "B");
    EXPECT_EQ (modeBox.getItemText (2), "Minor");
    EXPECT_FALSE (keyBox.getWantsKeyboardFocus());
    EXPECT_FALSE (modeBox.getMouseClickGrabsKeyboardFocus());

    setChoice (p, "songkey", 4);
    setChoice (p, "songmode", 2);
    host.pumpMessages (5);
    EXPECT_EQ (keyBox.getSelectedItemIndex(), 4) << "a preset or the host moves the box";
    EXPECT_EQ (modeBox.getText(), "Minor");

    keyBox.setSelectedItemIndex (7, juce::sendNotificationSync);
    EXPECT_EQ ((int) p.parameters.getRawParameterValue ("songkey")->load(), 7);
}

TEST_F (PageTest, AKeyBoxChangeRekeysTheOpenSongAndKeepsTheBoxsOwnHandler)
{
    juce::ComboBox keyBox, modeBox;
    std::unique_ptr<ComboAttachment> keyAttachment, modeAttachment;
    int ownHandler = 0;
    keyBox.onChange = [&] { ++ownHandler; };
    setUpKeyBoxes (context, keyBox, modeBox, keyAttachment, modeAttachment);
    ownHandler = 0; // the attachment's first update may have run it

    // Without a song nothing is queued.
    keyBox.setSelectedItemIndex (3, juce::sendNotificationSync);
    host.pumpMessages (10);
    EXPECT_EQ (ownHandler, 1);

    // Drums alone: the key change moves no notes, so the job applies it at once.
    auto s = svtest::makePluginSong (svtest::pluginTestFolder().getChildFile ("pages").getChildFile ("key-change"),
                                     { { "Drums", 4, false, sv::song::PartKind::drums } });
    s.song.key = 2;
    s.song.minor = true;
    svtest::openIn (p, s);
    const auto songReaches = [&] (int key, bool minor)
    {
        for (int i = 0; i < 400; ++i)
        {
            const auto status = p.song.getStatus();
            if (status.song.key == key && status.song.minor == minor)
                return true;
            host.pumpMessages (25);
        }
        return false;
    };
    modeBox.setSelectedItemIndex (1, juce::sendNotificationSync); // Major, the key on Auto: the song's D
    EXPECT_TRUE (songReaches (2, false));
    keyBox.setSelectedItemIndex (5, juce::sendNotificationSync); // E
    EXPECT_TRUE (songReaches (4, false));
    EXPECT_EQ (ownHandler, 2);
}

TEST_F (PageTest, TheSourcesLinkOpensTheSourcesPanel)
{
    SongPanel panel (context, theme);
    panel.sourcesClicked();
    EXPECT_EQ (context.calls.count ("openSources"), 1);
}
} // namespace
