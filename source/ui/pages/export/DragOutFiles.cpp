/*
 * Builds the lists of full paths that the export page shows or drags out, plus a few labels.
 * Functions that read only the job status mostly list the paths it holds without looking at the
 * disk, while those that ask the processor for a file pass it through ifExisting. An empty list
 * therefore means there is nothing to hand over.
 */
#include "ui/pages/export/DragOutFiles.h"

#include "song/render/SongRender.h"

namespace sv::ui::dragout
{
namespace
{
    juce::StringArray ifExisting (const juce::File& file)
    {
        return isExistingFile (file) ? juce::StringArray (file.getFullPathName()) : juce::StringArray();
    }

    // Checks only that a song is open, so the path may name a file that is not on disk.
    juce::StringArray pathOf (const sv::song::job::Status& status, const juce::File& file)
    {
        return status.songOpen ? juce::StringArray (file.getFullPathName()) : juce::StringArray();
    }

    juce::File chordsAndBassPath (const sv::song::job::Status& status)
    {
        return status.rendered.folder.getChildFile (sv::song::songFileName (status.song.title, "untitled") + " - chords and bass.mid");
    }
} // namespace

// An empty File is turned down before the disk is asked, and a folder does not count as a file.
bool isExistingFile (const juce::File& file)
{
    return file != juce::File() && file.existsAsFile();
}

juce::StringArray midiFiles (const sv::song::job::Status& status)
{
    return pathOf (status, status.rendered.midi);
}

juce::StringArray stemFiles (const sv::song::job::Status& status)
{
    juce::StringArray files;
    if (status.songOpen)
        for (const auto& track : status.trackInfos)
            files.add (track.file);
    return files;
}

juce::StringArray mixFiles (const sv::song::job::Status& status)
{
    return pathOf (status, status.rendered.mix);
}

juce::StringArray folderFiles (const sv::song::job::Status& status)
{
    return pathOf (status, status.rendered.folder);
}

juce::StringArray midiDrag (ProcessorJobs& processor)
{
    return ifExisting (processor.allMidi());
}

// Goes by index because the processor is asked per track. Stems without a file are skipped, so a
// place in the list is not a track number.
juce::StringArray stemsDrag (const sv::song::job::Status& status, ProcessorJobs& processor)
{
    juce::StringArray files;
    for (int i = 0; i < (int) status.trackInfos.size(); ++i)
        files.addArray (ifExisting (processor.fileToDrag (i)));
    return files;
}

juce::StringArray mixDrag (ProcessorJobs& processor)
{
    // With the master on, the mastered file goes first; if it is not there, the drag falls back to
    // the plain mix.
    if (processor.masterOn())
        if (auto mastered = ifExisting (processor.masteredFile()); !mastered.isEmpty())
            return mastered;
    return ifExisting (processor.mixNowFile());
}

// Chooses the marker file by host. Bitwig Studio gets none, and hosts without a format of their
// own leave the switch for the locators MIDI. There is no default case, so the compiler can warn
// about a Host that is not handled.
juce::StringArray markerFiles (Host host, const sv::song::job::Status& status, ProcessorJobs& processor)
{
    if (!status.songOpen)
        return {};
    switch (host)
    {
        case Host::flStudio:
            return ifExisting (processor.flpMarkers());
        case Host::bitwigStudio:
            return {};
        case Host::logic:
        case Host::reaper:
            return ifExisting (processor.cueWav (processor.preparedRate()));
        case Host::abletonLive:
            return status.ableton.isEmpty() ? juce::StringArray() : ifExisting (juce::File (status.ableton));
        case Host::standalone:
        case Host::studioOne:
        case Host::other:
            break;
    }
    return ifExisting (processor.locatorsMidi());
}

// Gathers the song's version, the sample rate and the paths, so two states can be compared. With
// no song open the key is the same whatever the rate. The host is not part of it.
MarkerKey markerKey (const sv::song::job::Status& status, double rate)
{
    if (!status.songOpen)
        return { false, 0, 0.0, {}, {} };
    return { true, status.songVersion, rate, status.rendered.folder.getFullPathName(), status.ableton };
}

// Falls back to the song's folder when the MIDI file is not on disk, where chordsAndBassDrag gives
// an empty list.
juce::StringArray chordsAndBassFiles (const sv::song::job::Status& status)
{
    if (!status.songOpen)
        return {};
    if (const auto file = chordsAndBassPath (status); isExistingFile (file))
        return { file.getFullPathName() };
    return { status.rendered.folder.getFullPathName() };
}

juce::StringArray chordsAndBassDrag (ProcessorJobs& processor)
{
    return ifExisting (processor.chordsAndBassMidi());
}

juce::String mixLabel (bool masterOn)
{
    return masterOn ? "drag master" : "drag mix";
}

juce::String displayName (const juce::String& name)
{
    // "verse" becomes "Verse", and an empty name stays empty.
    return name.substring (0, 1).toUpperCase() + name.substring (1);
}

std::vector<std::pair<juce::String, int>> sectionEntries (const sv::song::job::Status& status)
{
    std::vector<std::pair<juce::String, int>> entries;
    if (status.songOpen)
        for (const auto& section : status.song.sections)
            entries.emplace_back (displayName (juce::String::fromUTF8 (section.name.data(), (int) section.name.size())),
                                  section.startBar + 1);
    return entries;
}

juce::String sectionsDawName (Host host)
{
    // Any host but FL Studio gets the second name.
    return host == Host::flStudio ? "FL Studio" : "Bitwig";
}
} // namespace sv::ui::dragout
