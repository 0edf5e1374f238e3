#pragma once

// The song job's two requests that do more than call one operation: analysing a reference
// recording (kept in the status for the next write; no song is written), and writing a song,
// several times over when the options ask for takes. Job thread only.

#include "song/job/EditContext.h"
#include "song/job/WriteRequest.h"
#include "song/library/Library.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace sv::song::inline work
{
class SongWriter;

namespace requests
{
    /** Reads and analyses a reference. Stage 0 with the profile in the status, or stage 5 with the
        reason; an earlier reference stays when the new one can't be used. Throws std::bad_alloc
        when the recording can't be held. */
    void analyseReference (EditContext& context, const juce::File& recording);

    /** Writes the request's song, and its further takes: each take avoids the samples of those
        before it, keeps the first take's tempo, key and style, and lands in its own folder. The
        take folders' song files list them all, and reopen opens the first take again at the end. */
    void writeTakes (SongWriter& writer, EditContext& context, const WriteRequest& request,
                     const std::function<void (const juce::File& folder)>& reopen);

    /** What a take after this song should not repeat: its sample paths, and "pack:" + the pack of
        each of its drum samples that is a library entry. Added to list, each once. */
    void addAvoided (const Song& song, const Library& library, juce::StringArray& list);

    inline constexpr double maxReferenceSeconds = 8.0 * 60.0;
} // namespace requests
} // namespace sv::song::work
