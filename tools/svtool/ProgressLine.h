#pragma once

// The progress line svtool's song job commands print on standard error: stage, progress and
// message, whenever one of them changes.

#include "song/job/SongJob.h"

#include <iostream>

namespace svtool
{
struct ProgressLine
{
    int stage = -1;
    int percent = -1;
    juce::String message;

    /** Prints the status when it differs from the last one printed; returns it. */
    const sv::song::SongJob::Status& update (const sv::song::SongJob::Status& s)
    {
        const int p = juce::roundToInt (s.progress * 100.0f);
        if ((int) s.stage != stage || p != percent || s.message != message)
        {
            stage = (int) s.stage;
            percent = p;
            message = s.message;
            std::cerr << "[" << stage << "] " << juce::String (s.progress, 2) << " " << message << std::endl;
        }
        return s;
    }
};
} // namespace svtool
