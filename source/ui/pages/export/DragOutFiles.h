#pragma once

// What the drag-out row's pills hold, as functions of one status copy, the processor's side and the
// host. The file lists only read the copy (they run at every paint); the drags and the markers may
// make their files and wait for them. Message thread, except where a function says any thread.

#include "ui/pages/common/PageContext.h"
#include "ui/pages/export/HostTexts.h"

namespace sv::ui::dragout
{
/** A path that is not empty, exists and is not a directory. Any thread. */
bool isExistingFile (const juce::File& file);

// The file lists: empty without a song, the paths as the status names them otherwise.
juce::StringArray midiFiles (const sv::song::job::Status& status);
juce::StringArray stemFiles (const sv::song::job::Status& status);
juce::StringArray mixFiles (const sv::song::job::Status& status);
juce::StringArray folderFiles (const sv::song::job::Status& status);

// The drags, each only of existing files.
/** The song MIDI file. */
juce::StringArray midiDrag (ProcessorJobs& processor);
/** Every track's file to drag, in track order; a track that can't be printed is left out. */
juce::StringArray stemsDrag (const sv::song::job::Status& status, ProcessorJobs& processor);
/** The mastered file while the master is on, else a bounce of the mix of the moment. */
juce::StringArray mixDrag (ProcessorJobs& processor);

/** The marker file for host, made or reused (none in Bitwig; Ableton's helper device is only
    looked for). Touches the disk: any thread but the audio thread. */
juce::StringArray markerFiles (Host host, const sv::song::job::Status& status, ProcessorJobs& processor);

/** What a cached marker list was made for: it is stale once any of these moved. */
struct MarkerKey
{
    bool songOpen = false;
    int songVersion = -1;
    double rate = -1.0;
    juce::String folder, helper;

    bool operator== (const MarkerKey&) const = default;
};
MarkerKey markerKey (const sv::song::job::Status& status, double rate);

/** The song's chords-and-bass file when it exists, else the song folder (reads the disk). */
juce::StringArray chordsAndBassFiles (const sv::song::job::Status& status);
juce::StringArray chordsAndBassDrag (ProcessorJobs& processor);

/** The "drag mix" pill's label. */
juce::String mixLabel (bool masterOn);

/** name with its first character upper-cased. */
juce::String displayName (const juce::String& name);
/** The sections panel's entries: per section of the open song its display name and first bar from
    1; none without a song. */
std::vector<std::pair<juce::String, int>> sectionEntries (const sv::song::job::Status& status);
/** The sections panel's DAW name for host. */
juce::String sectionsDawName (Host host);
} // namespace sv::ui::dragout
