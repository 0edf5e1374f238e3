// What the processor hands to a DAW: the recent-notes MIDI file and the DAW-helper callback it
// gives the song job.

#include "PluginTestEnvironment.h"
#include "plugin/ProcessorPeers.h"

namespace
{
using sv::plugin::HeadlessHost;

// Exports played notes as a MIDI file and runs the song helper callback, checking the returned
// paths and what lies on disk. Each test points an environment variable at its own Folder, which
// has a unique name and is deleted at the end of the scope. Folder is declared before the
// ScopedEnv and the host, so it is destroyed after them and the directory exists for as long as
// the processor does. Notes reach the exporter either through keep, which fills the recent list
// directly, or by processing blocks.
struct Folder
{
    Folder() { folder.createDirectory(); }
    ~Folder() { folder.deleteRecursively(); }
    juce::File folder = svtest::pluginTestFolder().getChildFile ("handoff-" + juce::Uuid().toString());
};

// Replaces the whole recent list under recentLock, so a test can choose the notes without running
// audio. The lock is released on return, before the test calls the exporter.
void keep (SkyvendaleProcessor& p, std::vector<SkyvendaleProcessor::RecNote> notes)
{
    const juce::SpinLock::ScopedLockType hold (svtest::handOffOf (p).recentLock);
    svtest::handOffOf (p).recentNotes = std::move (notes);
}

TEST (Handoff, RecentNotesAreNamedByThePlaceKeyAndScale)
{
    Folder tmp;
    const svtest::ScopedEnv tmpdir ("TMPDIR", tmp.folder.getFullPathName().toRawUTF8());
    HeadlessHost host;
    auto& p = host.processor();

    EXPECT_EQ (p.handOff.exportRecentNotes(), juce::File()); // nothing played yet
    // With no notes the export returns an empty File and doesn't even create the folder.
    EXPECT_FALSE (tmp.folder.getChildFile ("Brakkensol").exists());

    // One matched pair on note 60, an on at 3.5 and its off at 9.2, is enough for a file to be
    // written.
    keep (p, { { 3.5, 1, 60, 0.8f, true }, { 9.2, 1, 60, 0.0f, false } });
    p.engine.shownState.keyRoot = 21; // taken modulo 12: A
    p.engine.shownState.mode = 4;
    {
        const juce::SpinLock::ScopedLockType hold (svtest::skyOf (p).placeLock);
        svtest::skyOf (p).city = "Tokyo";
    }
    const auto file = p.handOff.exportRecentNotes();
    EXPECT_EQ (file, tmp.folder.getChildFile ("Brakkensol").getChildFile ("Brakkensol - Tokyo - A Minor.mid"));
    EXPECT_TRUE (file.existsAsFile());

    {
        const juce::SpinLock::ScopedLockType hold (svtest::skyOf (p).placeLock);
        // The name is given as UTF-8 explicitly, since a plain char pointer would not be decoded
        // that way. Its slash would split the path; the check on the parent directory shows that
        // it didn't open a subfolder.
        svtest::skyOf (p).city = juce::CharPointer_UTF8 ("São Paulo/Centro");
    }
    p.engine.shownState.keyRoot = 1;
    p.engine.shownState.mode = 0;
    const auto odd = p.handOff.exportRecentNotes();
    EXPECT_EQ (odd.getParentDirectory(), tmp.folder.getChildFile ("Brakkensol"));
    EXPECT_TRUE (odd.getFileName().startsWith (juce::CharPointer_UTF8 ("Brakkensol - São Paulo"))) << odd.getFileName();
    EXPECT_TRUE (odd.getFileName().endsWith (" - C# Major.mid")) << odd.getFileName();
}

TEST (Handoff, WhatTheLiveInstrumentPlayedBecomesAFile)
{
    Folder tmp;
    const svtest::ScopedEnv tmpdir ("TMPDIR", tmp.folder.getFullPathName().toRawUTF8());
    HeadlessHost host;
    auto& p = host.processor();
    host.prepare (48000.0, 512);
    p.pads.setSoundPageShown (true); // the SOUND page open and "play" on: the engine plays its own music
    p.parameters.getParameter ("play")->setValueNotifyingHost (1.0f);
    // 94 * 4 = 376 blocks of 512 are 192512 samples, just over four seconds at 48000.
    for (int i = 0; i < 94 * 4; ++i) // four seconds of the live weather instrument
        host.process (512);
    // Checked before exporting, so a silent instrument is told apart from an export that fails.
    ASSERT_GT (svtest::handOffOf (p).recentCount.load(), 0);

    const auto file = p.handOff.exportRecentNotes();
    ASSERT_TRUE (file.existsAsFile());
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    ASSERT_TRUE (midi.readFrom (in));
    ASSERT_EQ (midi.getNumTracks(), 1);
    int ons = 0, offs = 0;
    for (const auto* e : *midi.getTrack (0))
    {
        // isNoteOn ignores an on with velocity 0 and isNoteOff counts it, so the totals match
        // whichever way an off is stored. Equal totals also mean that no note is left hanging,
        // even one still sounding at the last block.
        ons += e->message.isNoteOn() ? 1 : 0;
        offs += e->message.isNoteOff() ? 1 : 0;
    }
    EXPECT_GT (ons, 0);
    EXPECT_EQ (ons, offs);
}

TEST (Handoff, TheSongJobCallsTheProcessorsHelperWhichWritesIntoTheAppAndMaxFolders)
{
    Folder documents;
    const svtest::ScopedEnv docs ("SV_DOCUMENTS_FOLDER", documents.folder.getFullPathName().toRawUTF8());
    HeadlessHost host;
    auto& p = host.processor();

    // Only the documents folder is redirected by this test. The app folder comes from
    // SV_APP_FOLDER, which has to be set before the test runs, as getenv returns null otherwise.
    const auto device = p.songWork.context (p.song).songHelper ({}, {});
    const auto app = juce::File (juce::String::fromUTF8 (std::getenv ("SV_APP_FOLDER")));
    EXPECT_EQ (device, app.getChildFile ("Ableton Helper").getChildFile ("Brakkensol Song Helper.amxd"));
    EXPECT_TRUE (device.existsAsFile());
    EXPECT_TRUE (app.getChildFile ("Ableton Helper").getChildFile ("sv_helper.js").existsAsFile());
    EXPECT_TRUE (documents.folder.getChildFile ("Max 8/Library/sv_helper.js").existsAsFile());
    EXPECT_TRUE (documents.folder.getChildFile ("Max 9/Library/sv_helper.js").existsAsFile());
}
} // namespace
