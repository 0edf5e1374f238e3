#pragma once

// The ready-made description of each track that the song job publishes (TrackInfo), and the texts
// that say what was done to a library sample when it was placed in a song. Job thread, or any
// thread holding copies of what they read.

#include "base/NoteNames.h"
#include "song/library/Library.h"
#include "song/library/SampleFeatures.h"
#include "song/model/Song.h"
#include "song/model/TrackInfo.h"

#include <juce_core/juce_core.h>

namespace sv::song::inline library
{
/** The note name and " minor" or " major". */
juce::String keyText (int key, bool minor);

/** True when a part's source text names one of the user's library sources. */
bool isLibrarySource (const juce::String& source);

/** The description of one track. library is the job's full library (entries matched by path). */
TrackInfo describeTrack (const Part& part, const juce::File& stem, const Song& song, const Library& library);

/** What was done to the part's sample. tempoChangePercent is the caller's measure of the tempo
    change, used when the library knows no tempo for the sample. features may be null. */
juce::String remixText (const Part& part, double tempoChangePercent, const Song& song, const Library& library,
                        const SampleFeatures* features);

/** ". produced: " and the arrangement devices applied to the part, or empty. */
juce::String arrangementText (const Part& part);

/** The part's silent tick ranges as heard, after its moved clips. */
Spans heardSilence (const Part& part);
} // namespace sv::song::library
