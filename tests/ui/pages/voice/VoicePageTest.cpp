// The voice page's chooser filled from the voice client's snapshot: rebuilt only when the offered
// voices change, keeping the choice, then the saved voice, then the first.

#include "ui/pages/PageFixture.h"

#include "ui/pages/voice/VoicePage.h"

namespace
{
using svtest::PageTest;

sv::voice::Snapshot snapshotOf (const juce::StringArray& voices, int counter)
{
    sv::voice::Snapshot s;
    s.connected = true;
    s.voices = voices;
    s.counter = counter;
    return s;
}

juce::String itemsOf (const juce::ComboBox& box)
{
    juce::StringArray items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (box.getItemText (i) + "=" + juce::String (box.getItemId (i)));
    return items.joinIntoString (",");
}

TEST_F (PageTest, TheVoiceChooserFollowsTheSnapshotsVoices)
{
    VoicePage page (context, theme);
    page.setBounds (0, 0, 900, 600);
    int changes = 0;
    page.voiceBox.onChange = [&] { ++changes; };
    context.setSetting ("voice", "Zed");

    page.setSnapshot (snapshotOf ({ "Veskar_Sing", "Me", "x.PROMPT", "Me - Deep", "y.prompt" }, 1));
    EXPECT_EQ (itemsOf (page.voiceBox), "Veskar_Sing=1,Me=2,Me - Deep=3") << "prompt files are not voices";
    EXPECT_EQ (page.voiceBox.getText(), "Veskar_Sing") << "neither a choice nor the saved voice: the first";
    EXPECT_EQ (page.snapshot.counter, 1);

    // Job progress alone: the same voices leave the chooser alone, even against the saved voice.
    page.voiceBox.setText ("Me", juce::dontSendNotification);
    context.setSetting ("voice", "Me - Deep");
    const int laidOut = page.calls.count ("resized");
    page.setSnapshot (snapshotOf ({ "Veskar_Sing", "Me", "x.PROMPT", "Me - Deep" }, 2));
    EXPECT_EQ (page.voiceBox.getText(), "Me");
    EXPECT_EQ (page.snapshot.counter, 2) << "the copy is kept every time";
    EXPECT_EQ (page.calls.count ("resized"), laidOut + 1) << "and the page laid out again";

    // Reordered: rebuilt, the choice kept.
    page.setSnapshot (snapshotOf ({ "Me - Deep", "Me", "Veskar_Sing" }, 3));
    EXPECT_EQ (itemsOf (page.voiceBox), "Me - Deep=1,Me=2,Veskar_Sing=3");
    EXPECT_EQ (page.voiceBox.getText(), "Me");

    // The choice gone: the saved voice while it is offered, else the first, else nothing.
    page.setSnapshot (snapshotOf ({ "Ann", "Me - Deep" }, 4));
    EXPECT_EQ (page.voiceBox.getText(), "Me - Deep");
    context.setSetting ("voice", "Gone");
    page.setSnapshot (snapshotOf ({ "Bo", "Cy" }, 5));
    EXPECT_EQ (page.voiceBox.getText(), "Bo");
    page.setSnapshot (snapshotOf ({}, 6));
    EXPECT_EQ (page.voiceBox.getText(), "");
    EXPECT_EQ (page.voiceBox.getNumItems(), 0);
    EXPECT_EQ (changes, 0) << "filling the chooser never runs its change handler";
}
} // namespace
