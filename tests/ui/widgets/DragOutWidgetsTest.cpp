// The drag-out controls: the recent-notes pill and the file pill, through a file hand-off that
// notes drags and reveals in place of the window system's.

#include "WidgetTestSupport.h"
#include "ui/EditorControls.h"

#include "PluginTestEnvironment.h"

#include "plugin/HeadlessHost.h"
#include "plugin/ProcessorPeers.h"
#include "ui/widgets/FilePill.h"
#include "ui/widgets/processor/DragNotes.h"

namespace
{
using namespace svtest;
using sv::plugin::HeadlessHost;

/** Moves the pointer through the given distances from a press at (40, 15), then releases. */
void press (juce::Component& c, std::initializer_list<float> distances)
{
    // The factors 0.6 and 0.8 form a 3-4-5 triangle, so a move lies exactly d pixels from the
    // press: 5 becomes (3, 4). The press travels inside the events as their down position; no
    // mouseDown is sent.
    const juce::Point<float> down (40.0f, 15.0f);
    for (const float d : distances)
        c.mouseDrag (mouseAt (c, down.translated (d * 0.6f, d * 0.8f), down));
    // The release lands one pixel from the press whatever came before, so a widget has to remember
    // that it dragged and can't judge by where the pointer ends.
    c.mouseUp (mouseAt (c, down.translated (1.0f, 0.0f), down));
}

TEST (FilePill, DragStartsAtSixPixelsRoundedAndOncePerPress)
{
    HandOffLog handOff;
    FilePill pill ("stems", [] { return juce::StringArray ("/tmp/a.wav", "/tmp/b.wav"); });
    pill.setSize (200, 30);
    // 5.49 rounds to 5, one short of the threshold of 6, so the release counts as a click and
    // reveals the first of the two files.
    press (pill, { 3.0f, 5.0f, 5.49f });
    EXPECT_TRUE (handOff.drags.empty());
    EXPECT_EQ (handOff.reveals, std::vector<juce::String>{ "/tmp/a.wav" }); // no drag: a click reveals

    // The first move starts the drag; those at 9 and 40 pixels belong to the same press and must
    // not start another.
    press (pill, { 5.5f, 9.0f, 40.0f }); // 5.5 rounds to 6
    ASSERT_EQ (handOff.drags.size(), 1u);
    EXPECT_EQ (handOff.drags[0], juce::StringArray ("/tmp/a.wav", "/tmp/b.wav"));
    EXPECT_EQ (handOff.reveals.size(), 1u); // a drag is not a click
    EXPECT_FALSE (pill.dragging);

    press (pill, { 6.0f }); // the next press drags again
    EXPECT_EQ (handOff.drags.size(), 2u);

    // Files supplied at drag time take precedence over the list given to the constructor.
    pill.dragFiles = [] { return juce::StringArray ("/tmp/mix.wav"); };
    press (pill, { 7.0f });
    EXPECT_EQ (handOff.drags.back(), juce::StringArray ("/tmp/mix.wav"));
    pill.dragFiles = [] { return juce::StringArray(); }; // nothing to drag at drag time
    // A move past the threshold with nothing to drag isn't turned into a click either: the drags
    // stay at 3 and the reveals at 1.
    press (pill, { 7.0f });
    EXPECT_EQ (handOff.drags.size(), 3u);
    EXPECT_EQ (handOff.reveals.size(), 1u);
}

TEST (FilePill, AnEmptyPillIsDimmedAndNeitherDragsNorRevealsUntilFilesAppear)
{
    HandOffLog handOff;
    juce::StringArray files;
    // The list is captured by reference, so the pill sees files added later without being told.
    FilePill pill ("mix", [&] { return files; });
    pill.setSize (200, 30);
    EXPECT_FALSE (pill.isActive());
    const auto dim = drawComponent (pill);
    // The fill has half its opacity here, alpha 0x80, and full opacity below once a file exists.
    EXPECT_TRUE (near (dim.at (40, 5), juce::Colour (0x80232326)));
    EXPECT_TRUE (near (dim.at (2, 15), juce::Colour (0xFF2C2C30)));
    press (pill, { 8.0f, 20.0f });
    EXPECT_TRUE (handOff.drags.empty());
    EXPECT_TRUE (handOff.reveals.empty());

    // files that appear during a press are dragged at the next move
    pill.mouseDrag (mouseAt (pill, { 50.0f, 15.0f }, juce::Point<float> (40.0f, 15.0f)));
    // The earlier move, 10 pixels out, found no files and must not use up the press; the next one,
    // at 12 pixels, drags.
    files.add ("/tmp/mix.wav");
    pill.mouseDrag (mouseAt (pill, { 52.0f, 15.0f }, juce::Point<float> (40.0f, 15.0f)));
    pill.mouseUp (mouseAt (pill, { 52.0f, 15.0f }, juce::Point<float> (40.0f, 15.0f)));
    EXPECT_EQ (handOff.drags.size(), 1u);
    EXPECT_TRUE (pill.isActive());
    EXPECT_TRUE (near (drawComponent (pill).at (40, 5), juce::Colour (0xFF232326)));
    EXPECT_TRUE (textOf (drawComponent (pill)).contains ("MIX"));
}

TEST (FilePill, AnActionWinsOverFilesAndFollowsTheEnabledState)
{
    HandOffLog handOff;
    int clicks = 0;
    FilePill pill ("export", [] { return juce::StringArray ("/tmp/a.wav"); });
    pill.onClick = [&] { ++clicks; };
    pill.setSize (200, 30);
    // With no moves in the list this is a bare release, which runs the action and leaves the file
    // unrevealed.
    press (pill, {});
    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (handOff.reveals.empty());

    FilePill action ("open", [] { return juce::StringArray(); });
    action.onClick = [&] { ++clicks; };
    // An action alone makes a pill active, even with no files, until the pill is disabled.
    EXPECT_TRUE (action.isActive());
    action.setEnabled (false);
    EXPECT_FALSE (action.isActive());
}

TEST (DragNotes, AnUnusableExportSaysSoAndAFileIsDraggedOncePerPress)
{
    HandOffLog handOff;
    HeadlessHost host;
    auto& p = host.processor();
    EditorControls notesControls{ p };
    DragNotes notes (notesControls);
    notes.setSize (240, 30);
    EXPECT_EQ (notes.text(), "notes appear here as it plays");
    // The prompt text depends on the count of recent notes, so setting it stands for notes having
    // been played.
    svtest::handOffOf (p).recentCount = 3;
    EXPECT_EQ (notes.text(), "drag notes into your song");

    press (notes, { 5.0f }); // too short: no export, no message
    EXPECT_TRUE (notes.message.isEmpty());
    press (notes, { 6.0f, 12.0f }); // nothing to export yet (an empty file)
    EXPECT_EQ (notes.text(), "press play first, then drag");
    EXPECT_TRUE (handOff.drags.empty());
    EXPECT_FALSE (notes.dragging);
    EXPECT_TRUE (textOf (drawComponent (notes)).contains ("pressplayfirst"));
}

TEST (DragNotes, OnlyAnExistingFileIsDraggedAndItClearsTheMessage)
{
    HandOffLog handOff;
    HeadlessHost host;
    EditorControls notesControls{ host.processor() };
    DragNotes notes (notesControls);
    const auto folder = pluginTestFolder().getChildFile ("notes");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("recent notes.mid");
    ASSERT_TRUE (file.replaceWithText ("MThd"));
    // An empty path, a missing file and a folder are all refused, so existing on disk isn't
    // enough: it has to be a file.
    for (const auto& unusable : { juce::File(), folder.getChildFile ("missing.mid"), folder })
    {
        // Cleared each round so that a message left by the previous path can't satisfy the check.
        notes.message.clear();
        notes.handOut (unusable);
        EXPECT_EQ (notes.message, DragNotes::playFirst) << unusable.getFullPathName();
    }
    EXPECT_TRUE (handOff.drags.empty());
    // The message of the last refusal is still set at this point, so finding it empty afterwards
    // shows that a successful hand-out clears it.
    notes.handOut (file);
    EXPECT_TRUE (notes.message.isEmpty());
    ASSERT_EQ (handOff.drags.size(), 1u);
    EXPECT_EQ (handOff.drags[0], juce::StringArray (file.getFullPathName()));
}
} // namespace
