/*
 * Loads a recording, transposes it if asked, and adds it to the output from the first sample,
 * stopping at whichever of song, buffer or recording ends first.
 */
#include "song/render/RecordingSource.h"

#include "song/files/LoopAudio.h"
#include "song/render/TimeStretch.h"

#include <algorithm>

namespace sv::song::inline render
{
void renderRecordingSource (const Part& track, const SourceContext& context, juce::AudioBuffer<float>& out)
{
    constexpr double longestRecordingSeconds = 900.0;
    auto recording = loadAudio (track.samplePath, context.sampleRate, 1.0, longestRecordingSeconds);
    if (recording.getNumSamples() < 1)
        return;

    // The recording's own length is passed as the target, so the pitch changes but the timing
    // holds. Parts with "vocal" in the name ask for their formants to be kept.
    if (track.pitchSemis != 0)
    {
        const juce::String name (track.name);
        const bool keepFormants = name.startsWith ("vocal (") || name.containsIgnoreCase ("vocal");
        recording = stretchAndPitch (recording, recording.getNumSamples(), track.pitchSemis, context.sampleRate, false, keepFormants);
    }

    const int count = std::min ({ context.length, out.getNumSamples(), recording.getNumSamples() });
    if (count < 1)
        return;
    for (int ch = 0; ch < std::min (2, out.getNumChannels()); ++ch)
        out.addFrom (ch, 0, channelOrLast (recording, ch), count);
}
} // namespace sv::song::render
