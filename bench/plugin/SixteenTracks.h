#pragma once

// The song the processor benchmarks open: 16 plain tracks over four sections, without stems, saved
// in folder.

#include "plugin/SkyvendaleProcessor.h"

#include <string>
#include <vector>

namespace svbench
{
inline const char* const sixteenTrackSections[] = { "verse", "chorus", "bridge", "outro" };

inline void openSixteenTracks (SkyvendaleProcessor& p, const juce::File& folder)
{
    sv::song::Song song;
    song.title = "bench";
    song.sections = { { "verse", 0, 8, 0.8f }, { "chorus", 8, 8, 0.9f }, { "bridge", 16, 4, 0.7f }, { "outro", 20, 4, 0.6f } };
    std::vector<sv::song::TrackInfo> infos;
    for (int t = 0; t < 16; ++t)
    {
        sv::song::Part part;
        part.name = "part " + std::to_string (t);
        song.parts.push_back (part);
        sv::song::TrackInfo info;
        info.name = part.name;
        infos.push_back (info);
    }
    p.song.openSong (song, infos, folder);
}
} // namespace svbench
