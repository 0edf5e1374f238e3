// What a new song version's hand-over works out from the song job's data: the song's length, the
// vocals and the thinning map (Housekeeping hands it to the stem player).

#include "plugin/SongHandOver.h"

#include "audio/studio/StudioPlayer.h"
#include "song/render/StudioState.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sv::plugin::handover
{
namespace
{
    constexpr float quietEnergy = 0.62f; // sections below this thin their accompaniment
    // Tracks from this index on have no stem slot: they count neither as lead vocals nor as
    // thinning candidates.
    constexpr int numRows = sv::StudioPlayer::numSlots;

    bool namedPerc (const TrackInfo& track)
    {
        return track.name.toLowerCase().contains ("perc");
    }
} // namespace

TrackSends defaultSends (const TrackInfo&)
{
    return {};
}

int songLengthBars (const std::vector<Section>& sections)
{
    if (sections.empty())
        return 1;
    const auto& last = sections.back();
    const long long end = (long long) last.startBar + last.bars;
    // Takes the list's last section as the song's end, so sections must be in order. The sum is
    // 64-bit and capped, so a huge section can't overflow int.
    return end >= 2 ? (int) std::min<long long> (end, std::numeric_limits<int>::max()) : 1;
}

std::vector<std::int64_t> locateCues (const std::vector<Section>& sections, double bpm, int bars)
{
    std::vector<std::int64_t> cues;
    // The negated test also turns away NaN; an infinite tempo would put every cue on frame 0.
    if (!(bpm > 0.0) || !std::isfinite (bpm) || bars <= 0)
        return cues;
    // more than the player's memory could hold for a single stem
    constexpr size_t mostCues = 512;
    // Four beats of 60 / bpm seconds: at 120 bpm a bar lasts 2 s, which is 96000 frames at 48 kHz.
    const double framesPerBar = 240.0 / bpm * sv::StudioPlayer::stemRate;
    std::vector<int> taken;
    auto add = [&] (int bar)
    {
        if (bar >= 0 && bar < bars && cues.size() < mostCues && std::find (taken.begin(), taken.end(), bar) == taken.end())
        {
            taken.push_back (bar);
            cues.push_back (std::llround (bar * framesPerBar));
        }
    };
    for (const auto& section : sections)
        add (section.startBar);
    // Bars already taken keep their earlier, likelier place. With 6 bars and sections at 0 and 3,
    // the order is 0, 3, 4, 2, 1, 5.
    for (int step : { 4, 2, 1 })
        for (int bar = 0; bar < bars && cues.size() < mostCues; bar += step)
            add (bar);
    return cues;
}

bool isVocal (const TrackInfo& track)
{
    return sv::song::isVocalTrackName (track.name);
}

bool hasLeadVocal (const std::vector<TrackInfo>& tracks)
{
    const int count = std::min ((int) tracks.size(), numRows);
    for (int j = 0; j < count; ++j)
        if (isVocal (tracks[(size_t) j]) && !tracks[(size_t) j].name.toLowerCase().contains ("choir"))
            return true;
    return false;
}

bool soundsIn (const Part& part, int start, int end)
{
    if (!part.barSrc.empty())
    {
        const int last = std::min ((int) part.barSrc.size(), end);
        for (int bar = std::max (start, 0); bar < last; ++bar)
            if (part.barSrc[(size_t) bar] >= 0)
                return true;
        // Bar sources decide alone: when none in the range is set, notes and loops are not
        // consulted.
        return false;
    }
    if (!part.notes.empty())
    {
        // Note starts are in beats, so bars [2, 4) cover beats 8 up to 16. A note held over from
        // an earlier bar does not count.
        const double first = 4.0 * start, beyond = 4.0 * end;
        return std::any_of (part.notes.begin(), part.notes.end(), [&] (const auto& n) { return n.start >= first && n.start < beyond; });
    }
    const int length = std::max (part.loopBars, 1);
    // Any overlap counts: a 4-bar loop placed at bar 2 sounds in [5, 8) but not in [6, 8).
    return std::any_of (part.loopStartBars.begin(), part.loopStartBars.end(),
                        [&] (int p) { return p < end && (long long) p + length > start; });
}

std::vector<std::vector<std::uint8_t>> thinningMap (const std::vector<TrackInfo>& tracks, const std::vector<Section>& sections,
                                                    const std::vector<Part>& parts, int bars)
{
    // Every track gets a row, so indices match tracks; those never thinned stay 0.
    std::vector<std::vector<std::uint8_t>> map (tracks.size(), std::vector<std::uint8_t> ((size_t) std::max (bars, 0), 0));

    std::vector<int> candidates;
    const int count = std::min ((int) tracks.size(), numRows);
    for (int j = 0; j < count; ++j)
    {
        const auto& track = tracks[(size_t) j];
        if (!isVocal (track) && (track.family == 1 || track.family == 2 || namedPerc (track)))
            candidates.push_back (j);
    }
    if (candidates.empty())
        return map;

    for (const auto& section : sections)
    {
        // Written so that a NaN energy skips the section.
        if (!(section.energy < quietEnergy))
            continue;
        const int start = section.startBar;
        const int end = (int) std::min<long long> ((long long) start + section.bars, std::numeric_limits<int>::max());
        const int last = std::min (end, bars);
        bool kept = false;
        for (int t : candidates)
        {
            // Parts pair with tracks by index; a track without a part counts as silent.
            if ((int) parts.size() <= t || !soundsIn (parts[(size_t) t], start, end))
                continue;
            // Track order picks the layer kept: if "perc", bass and pad candidates all sound in
            // that order, bass stays while the other two are thinned.
            if (!namedPerc (tracks[(size_t) t]) && !kept)
            {
                kept = true; // the section keeps its first sounding layer
                continue;
            }
            // Clamped to the row at both ends, as a section may start before bar 0 or run past the
            // song's length.
            for (int bar = std::max (start, 0); bar < last; ++bar)
                map[(size_t) t][(size_t) bar] = 1;
        }
    }
    return map;
}

} // namespace sv::plugin::handover
