#include "song/edits/EditHelpers.h"

#include "song/analysis/ChopFinder.h"
#include "song/library/PackSources.h"
#include "song/model/DrumNotes.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace sv::song::inline edits
{
void recut (Part& part, const Song& song)
{
    const int length = part.loopBars < 2 ? 1 : part.loopBars;
    const int count = (int) part.barSrc.size();
    for (const auto& section : song.sections)
        for (int bar = std::max (0, section.startBar); bar < section.startBar + section.bars && bar < count; ++bar)
            if (part.barSrc[(size_t) bar] >= 0)
                part.barSrc[(size_t) bar] = (bar - section.startBar) % length;
}

juce::String kitLabel (const LibraryPicks& picks)
{
    if (picks.drumSamples.empty())
        return "splice: ";
    const auto kick = picks.drumSamples.find (drum::kick);
    return PackSources::label (kick != picks.drumSamples.end() ? kick->second : picks.drumSamples.begin()->second);
}

StereoAudio readStereo (const juce::File& file, double longestSeconds, bool keepMono)
{
    StereoAudio result;
    if (!file.existsAsFile() || !(longestSeconds > 0.0))
        return result;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || !(reader->sampleRate > 0.0) || reader->lengthInSamples <= 0 || reader->numChannels < 1)
        return result;

    const double longest = std::min (longestSeconds * reader->sampleRate, (double) std::numeric_limits<int>::max() - 1.0);
    const auto frames = (int) std::min<juce::int64> (reader->lengthInSamples, (juce::int64) longest);
    if (frames < 1)
        return result;

    const bool stereo = reader->numChannels > 1;
    juce::AudioBuffer<float> audio (stereo || !keepMono ? 2 : 1, frames);
    audio.clear();
    if (!reader->read (&audio, 0, frames, 0, true, stereo))
        return result;
    if (!stereo && audio.getNumChannels() == 2)
        audio.copyFrom (1, 0, audio, 0, 0, frames);

    result.audio = std::move (audio);
    result.sampleRate = reader->sampleRate;
    return result;
}

std::vector<ChopSlice> findChopsIn (const juce::String& path)
{
    if (!juce::File::isAbsolutePath (path))
        return {};
    const auto source = readStereo (juce::File (path), chopSearchSeconds);
    if (source.audio.getNumSamples() == 0)
        return {};
    return chops::find (source.audio, source.sampleRate);
}
} // namespace sv::song::edits
