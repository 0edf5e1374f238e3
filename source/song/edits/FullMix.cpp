/*
 * Has the whole mix rendered anew from the stems and records the resulting file in the job's
 * status.
 */
#include "song/edits/FullMix.h"

#include "song/render/MixRebuild.h"

namespace sv::song::inline edits
{
bool rebuildFullMix (EditContext& context, const Song& song, const std::vector<TrackInfo>& trackInfos)
{
    const auto folder = context.songFolder();
    if (folder == juce::File())
        return false;
    const auto mix = render::rebuildMix (song, trackInfos, folder, context.session().render.sampleRate);
    if (mix == juce::File())
        return false;
    // Locked only for this assignment, after the slow rebuild; failures above leave the old mix
    // named.
    context.withLock ([&] (EditArgs&, Status& status) { status.rendered.mix = mix; });
    return true;
}
} // namespace sv::song::edits
