/*
 * Derives a take's inner name and vocal flag from the track's name, then picks the audio it is
 * spliced over.
 */
#include "plugin/TakeHandOff.h"

#include "song/render/TakeSplice.h"

namespace sv::plugin
{
TakeHandOff takeHandOff (const TakeTrack& track, const std::function<bool (const juce::File&)>& exists)
{
    TakeHandOff out;
    out.inner = sv::song::render::takeNameOf (track.name);
    out.vocal = sv::song::render::isVocalName (track.name);
    if (juce::File::isAbsolutePath (track.file))
        out.base = juce::File (track.file);
    // Comes second, so an existing part sample overrides the track's file, which is accepted
    // without asking exists.
    if (track.hasPart && track.partName == track.name && juce::File::isAbsolutePath (track.partSample))
        if (const juce::File sample (track.partSample); exists (sample))
            out.base = sample;
    return out;
}
} // namespace sv::plugin
