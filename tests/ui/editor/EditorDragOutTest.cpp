// The drag-out row on an editor over the processor's harness: each pill's list, what a drag hands out
// and what a click reveals (through the hand-off, recorded), the locator file made on a counted worker
// when the song changes, and the sections panel opened from the locators pill in FL Studio.

#include "KeysDropsRig.h"

#include "ui/widgets/WidgetKit.h"

#include <gtest/gtest.h>

namespace
{
using svtest::KeysDropsRig;

/** An editor with a song open and the hand-off recorded. */
struct DragOutRig : KeysDropsRig
{
    DragOutRig()
    {
        sv::ui::fileHandOff() = { [this] (const juce::StringArray& paths, juce::Component&) { dragged.push_back (paths); },
                                  [this] (const juce::File& f) { revealed.add (f.getFullPathName()); } };
        openSong ({ { "keys" }, { "bass", 3 }, { "drums", 4, false, sv::song::PartKind::drums } });
        editor->setPage (sv::ui::Page::write);
    }
    ~DragOutRig() { sv::ui::fileHandOff() = saved; }

    juce::MouseEvent at (FilePill& pill, float x) const
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, 10.0f }, {}, 1.0f, 0, 0, 0, 0, &pill, &pill, now,
                                 { 10.0f, 10.0f }, now, 1, false);
    }
    /** A press moved dx px and released: a drag from 6 px on, a click below. */
    void pressMoveRelease (FilePill& pill, float dx)
    {
        pill.mouseDrag (at (pill, 10.0f + dx));
        pill.mouseUp (at (pill, 10.0f + dx));
    }
    FilePill& pill (int which) { return editor->handOff.pills[(size_t) which]; }

    sv::ui::FileHandOff saved = sv::ui::fileHandOff();
    std::vector<juce::StringArray> dragged;
    juce::StringArray revealed;
};

TEST (EditorDragOut, EachPillListsDragsAndRevealsItsOwnFiles)
{
    DragOutRig rig;
    const auto status = rig.p.song.getStatus();
    const auto folder = status.rendered.folder.getFullPathName();
    EXPECT_EQ (rig.pill (HandOffRow::dragMidiPill).files(), juce::StringArray (status.rendered.midi.getFullPathName()));
    EXPECT_EQ (rig.pill (HandOffRow::dragStemsPill).files().size(), 3);
    EXPECT_EQ (rig.pill (HandOffRow::folderPill).files(), juce::StringArray (folder));
    EXPECT_TRUE (rig.pill (HandOffRow::exportPill).files().isEmpty());

    // "drag midi": reveals the rendered MIDI, drags the song MIDI file made for a DAW.
    rig.pressMoveRelease (rig.pill (HandOffRow::dragMidiPill), 5.0f);
    EXPECT_EQ (rig.revealed, juce::StringArray (status.rendered.midi.getFullPathName())) << "5 px is a click";
    rig.pressMoveRelease (rig.pill (HandOffRow::dragMidiPill), 8.0f);
    ASSERT_EQ (rig.dragged.size(), 1u);
    EXPECT_TRUE (rig.dragged[0][0].endsWith (" - midi.mid")) << rig.dragged[0][0];
    EXPECT_TRUE (juce::File (rig.dragged[0][0]).existsAsFile());

    // "drag stems": one existing file per track, in order; "drag mix": the bounce with no master.
    rig.pressMoveRelease (rig.pill (HandOffRow::dragStemsPill), 8.0f);
    ASSERT_EQ (rig.dragged.size(), 2u);
    EXPECT_EQ (rig.dragged[1].size(), 3);
    for (const auto& path : rig.dragged[1])
        EXPECT_TRUE (juce::File (path).existsAsFile()) << path;
    rig.pressMoveRelease (rig.pill (HandOffRow::dragMixPill), 8.0f);
    ASSERT_EQ (rig.dragged.size(), 3u);
    EXPECT_EQ (rig.dragged[2], juce::StringArray (rig.p.mastering.mixNowFile().getFullPathName()));

    // "folder" drags and reveals the folder itself; "export" never drags, its click opens the panel.
    rig.pressMoveRelease (rig.pill (HandOffRow::folderPill), 8.0f);
    EXPECT_EQ (rig.dragged.back(), juce::StringArray (folder));
    rig.pressMoveRelease (rig.pill (HandOffRow::folderPill), 0.0f);
    EXPECT_EQ (rig.revealed[1], folder);
    rig.pressMoveRelease (rig.pill (HandOffRow::exportPill), 8.0f);
    EXPECT_EQ (rig.dragged.size(), 4u);
    EXPECT_NE (rig.editor->handOff.exportPanel, nullptr);
}

TEST (EditorDragOut, WhileTheMasterIsOnTheMixPillDragsTheMasteredFile)
{
    DragOutRig rig;
    auto& pill = rig.pill (HandOffRow::dragMixPill);
    rig.p.mastering.setPreset (0);
    rig.p.mastering.setOn (true);
    rig.editor->pollOnce();
    EXPECT_EQ (pill.label, "drag master") << "set on the write page's tick";
    rig.pressMoveRelease (pill, 8.0f);
    ASSERT_EQ (rig.dragged.size(), 1u);
    const auto mastered = rig.p.mastering.masteredFile();
    EXPECT_TRUE (mastered.existsAsFile());
    EXPECT_EQ (rig.dragged[0], juce::StringArray (mastered.getFullPathName()));

    rig.p.mastering.setOn (false);
    rig.editor->pollOnce();
    EXPECT_EQ (pill.label, "drag mix");
    rig.pressMoveRelease (pill, 8.0f);
    ASSERT_EQ (rig.dragged.size(), 2u);
    EXPECT_EQ (rig.dragged[1], juce::StringArray (rig.p.mastering.mixNowFile().getFullPathName())) << "off again: the bounce";
    EXPECT_NE (rig.dragged[1], rig.dragged[0]);
    rig.waitFor ([] { return true; });
}

TEST (EditorDragOut, TheLocatorFileIsMadeOnACountedWorkerAndAgainAfterAnEdit)
{
    DragOutRig rig;
    auto& pill = rig.pill (HandOffRow::locatorsPill);
    rig.editor->pollOnce();
    ASSERT_TRUE (rig.waitFor ([&] { return !pill.files().isEmpty(); }));
    const juce::File made (pill.files()[0]);
    EXPECT_TRUE (made.getFileName().endsWith (" - locators.mid"));
    EXPECT_TRUE (made.existsAsFile());
    const auto first = made.getLastModificationTime();

    // An edit that moves the song version: the next tick's worker writes the file again.
    const auto version = rig.p.song.getStatus().songVersion;
    juce::Thread::sleep (1100); // past the file system's second
    ASSERT_TRUE (rig.p.song.renameTrack (0, "piano"));
    ASSERT_NE (rig.p.song.getStatus().songVersion, version);
    rig.editor->pollOnce();
    ASSERT_TRUE (rig.waitFor ([&] { return rig.editor->handOff.markersFor.songVersion != version; }));
    EXPECT_GT (made.getLastModificationTime(), first);
    EXPECT_EQ (rig.p.jobs.load(), 0);

    rig.pressMoveRelease (pill, 8.0f);
    ASSERT_EQ (rig.dragged.size(), 1u);
    EXPECT_EQ (rig.dragged[0], juce::StringArray (made.getFullPathName()));
}

TEST (EditorDragOut, InFLStudioTheLocatorsClickListsTheSections)
{
    DragOutRig rig;
    rig.editor->handOff.setHost (sv::ui::Host::flStudio);
    auto& pill = rig.pill (HandOffRow::locatorsPill);
    EXPECT_TRUE (pill.getTooltip().startsWith ("Drag onto FL Studio"));
    rig.pressMoveRelease (pill, 0.0f);
    ASSERT_NE (rig.editor->handOff.sectionsPanel, nullptr);
    auto& panel = *rig.editor->handOff.sectionsPanel;
    EXPECT_EQ (panel.getParentComponent(), rig.editor.get());
    EXPECT_EQ (panel.getBounds(), rig.editor->getLocalBounds());
    EXPECT_EQ (panel.dawName, "FL Studio");
    EXPECT_EQ (panel.sections, (std::vector<std::pair<juce::String, int>>{ { "Verse", 1 } }));
    EXPECT_TRUE (rig.revealed.isEmpty());

    const auto now = juce::Time::getCurrentTime();
    panel.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, {}, 1.0f, 0, 0, 0, 0, &panel,
                                     &panel, now, { 5.0f, 5.0f }, now, 1, false));
    ASSERT_TRUE (rig.waitFor ([&] { return rig.editor->handOff.sectionsPanel == nullptr; }, 5000));
}
} // namespace
