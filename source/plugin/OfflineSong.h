#pragma once

// What the processor's offline renders (master, mix bounce, prints, section renders) share.

#include "plugin/SkyvendaleProcessor.h"

namespace sv::plugin::offline
{
/** The song's stems in track order; a track without an absolute path renders silence. */
inline juce::Array<juce::File> stemsOf (const sv::song::SongJob::Status& status)
{
    juce::Array<juce::File> stems;
    for (const auto& track : status.trackInfos)
        stems.add (juce::File::isAbsolutePath (track.file) ? juce::File (track.file) : juce::File());
    return stems;
}

/** The whole song mixed down at 48 kHz with the live mixes, pump and feel. Any thread but the audio thread. */
inline juce::AudioBuffer<float> mixDown (SkyvendaleProcessor& p, const sv::song::SongJob::Status& status)
{
    return sv::StudioPlayer::bounce (stemsOf (status), p.player.mixes, status.song.bpm, &p.player, 0, -1);
}
} // namespace sv::plugin::offline
