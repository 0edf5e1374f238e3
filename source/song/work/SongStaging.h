#pragma once

// A new song is written into a hidden folder of its own under "Songs" and takes its title's
// folder only once its "song.json" is there, so a killed write never leaves a folder that takes a
// title and never opens. Staging folders of runs that ended are removed at the next start, and
// the hidden temporaries a killed stem write leaves at the next opening of its song.

#include <juce_core/juce_core.h>

namespace sv::song::inline work::staging
{
/** A new, not yet created hidden folder in songs for one write, named for this process. */
juce::File newStagingFolder (const juce::File& songs);

/** Whether a song can be written into songs: it is made when missing, and a staging folder is
    made there and removed again. */
bool canWriteSongs (const juce::File& songs);

/** True for the name of a staging folder. */
bool isStagingName (const juce::String& name);

/** Removes the staging folders in songs whose process no longer runs. Returns how many. */
int removeLeftStaging (const juce::File& songs);

/** Moves staging onto folder, or onto folder's title numbered " 2", " 3"... when another folder
    took the name meanwhile; folder becomes the one used. False when it couldn't move. */
bool placeStaged (const juce::File& staging, juce::File& folder);

/** Removes the hidden temporaries of killed stem and file writes in a song folder and its
    "stems", leaving those a running process is still writing (isLiveTemporary). Returns how many. */
int removeTemporaries (const juce::File& songFolder);
} // namespace sv::song::work::staging
