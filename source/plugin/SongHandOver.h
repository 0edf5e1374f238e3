#pragma once

// What the processor works out from a new song version before handing it to the stem player: the
// song's length in bars, which tracks are vocals and the bars in which quiet sections thin out their
// accompaniment (the pump's beats are the song's kicks: sv::song::kickBeatsOf). Plain functions of
// the song job's data.

#include "song/model/Song.h"
#include "song/model/TrackInfo.h"

#include <cstdint>
#include <vector>

namespace sv::plugin::handover
{
using sv::song::Part;
using sv::song::Section;
using sv::song::Song;
using sv::song::TrackInfo;

/** A track's own space, echo, warmth and nostalgia for a new song without a stored mix. Track
    descriptions carry no such amounts, so every track starts neutral. Any thread. */
struct TrackSends
{
    float space = 0.0f, echo = 0.0f, warmth = 0.0f, nostalgia = 0.0f;
};
TrackSends defaultSends (const TrackInfo& track);

/** The last section's end bar when that is 2 or more, else 1 (also without sections). Any thread. */
int songLengthBars (const std::vector<Section>& sections);

/** The stem frames a host's locate is likeliest to land on, likeliest first: every section's first
    bar, then every fourth bar, every second bar and every bar, up to bars (4/4 at bpm). Any thread. */
std::vector<std::int64_t> locateCues (const std::vector<Section>& sections, double bpm, int bars);

/** True when the track's name marks it as a vocal ("vocal", "vox", "voice", "chops", "choir"). */
bool isVocal (const TrackInfo& track);

/** True when a track is a vocal without "choir" in its name among the first 16. Any thread. */
bool hasLeadVocal (const std::vector<TrackInfo>& tracks);

/** Whether part plays anything in bars [start, end): its bar sources when it has any, else its
    notes, else its loop placements. Any thread. */
bool soundsIn (const Part& part, int start, int end);

/** One row per track, one byte per bar (1: thinned). In each section below the quiet energy, the
    non-vocal melodic tracks (groups 1 and 2) and "perc" tracks that sound are thinned, except the
    first sounding one that is not "perc". parts are the job's song parts. Any thread. */
std::vector<std::vector<std::uint8_t>> thinningMap (const std::vector<TrackInfo>& tracks, const std::vector<Section>& sections,
                                                    const std::vector<Part>& parts, int bars);

} // namespace sv::plugin::handover
