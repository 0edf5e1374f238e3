#include "song/edits/EditHelpers.h"

#include "base/AudioIn.h"
#include "song/analysis/ChopFinder.h"
#include "song/library/PackSources.h"
#include "song/model/DrumNotes.h"

#include <algorithm>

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
    auto read = audioin::read (file, keepMono ? audioin::Layout::keepMono : audioin::Layout::stereo, longestSeconds);
    StereoAudio result;
    result.audio = std::move (read.buffer);
    result.sampleRate = read.sampleRate;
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

juce::String sampleSource (const juce::String& path)
{
    auto name = path.replaceCharacter ('\\', '/').fromLastOccurrenceOf ("/", false, false);
    if (name.containsChar ('.'))
        name = name.upToLastOccurrenceOf (".", false, false);
    return library::PackSources::label (path) + name;
}

std::vector<chords::Chord> chordsPerHalfBar (const std::vector<chords::Chord>& merged, int halfBars)
{
    std::vector<chords::Chord> out ((size_t) std::max (0, halfBars));
    for (size_t h = 0; h < out.size(); ++h)
    {
        const double at = 2.0 * (double) h;
        for (const auto& c : merged)
            if (c.valid && c.start - 0.000001 <= at && at < c.start + c.length - 0.000001)
            {
                out[h] = c;
                out[h].start = at;
                out[h].length = 2.0;
                break;
            }
    }
    return out;
}
} // namespace sv::song::edits
