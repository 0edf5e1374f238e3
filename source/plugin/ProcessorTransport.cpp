// The track editor's audition loop in the song stage: the drum pads' pattern over the loop's beats,
// through the stem player in place of its track or on their own. Audio thread; nothing here
// allocates or waits.

#include "plugin/ProcessorBlockParts.h"

#include <algorithm>
#include <cmath>

using namespace sv::plugin::block;

bool SkyvendaleProcessor::startAuditionLoop (int n, double fromBeat, double toBeat) noexcept
{
    auto& padLeft = blockBuffers[4];
    auto& padRight = blockBuffers[5];
    if ((int) padLeft.size() < n || (int) padRight.size() < n)
        return false;
    std::fill_n (padLeft.data(), n, 0.0f);
    std::fill_n (padRight.data(), n, 0.0f);
    pads.drums().process (padLeft.data(), padRight.data(), n, preparedRate(), true, fromBeat, toBeat, 1.0f);
    // The stem player plays them in place of its audition track, through that track's mix.
    player.liveLeft = padLeft.data();
    player.liveRight = padRight.data();
    return true;
}

void SkyvendaleProcessor::playAuditionLoop (float* left, float* right, int n, int track, double fromBeat, double toBeat) noexcept
{
    const auto& mix = player.mixes[(size_t) std::clamp (track, 0, sv::StudioPlayer::numSlots - 1)];
    const float gain = mix.mute.load() ? 0.0f : gainOf (mix.gain.load());
    pads.drums().process (left, right, n, preparedRate(), true, fromBeat, toBeat, gain);
}
