/*
 * Gives the edits shared conversions between files, paths, bars and words, each taking its input
 * by argument and keeping nothing between calls. Audio goes through one reader that has two paths,
 * a plain read from the file's start and a seek for a later start, and the chop search runs on
 * what that reader returns. Failures come back as empty values, so a caller tests the result
 * instead of catching an error.
 */
#include "song/edits/EditHelpers.h"

#include "base/AudioIn.h"
#include "base/DrumNotes.h"
#include "song/analysis/ChopFinder.h"
#include "song/library/PackSources.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace sv::song::inline edits
{
void recut (Part& part, const Song& song)
{
    // A length of 0 or 1 becomes 1, which keeps the modulo below defined and makes each sounding
    // bar 0.
    const int length = part.loopBars < 2 ? 1 : part.loopBars;
    const int count = (int) part.barSrc.size();
    // With a 4-bar loop, a 6-bar section starting at bar 8 gets 0 1 2 3 0 1. Bars outside the
    // sections keep their old numbers.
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

StereoAudio readStereo (const juce::File& file, double longestSeconds, bool keepMono, double startSeconds)
{
    StereoAudio result;
    // Written as a negated comparison so that a NaN start also takes the plain read.
    if (!(startSeconds > 0.0))
    {
        auto read = audioin::read (file, keepMono ? audioin::Layout::keepMono : audioin::Layout::stereo, longestSeconds);
        result.audio = std::move (read.buffer);
        result.sampleRate = read.sampleRate;
        return result;
    }

    if (!(longestSeconds > 0.0))
        return result;
    const auto opened = audioin::openChecked (file);
    if (opened.reader == nullptr)
        return result;
    const double rate = opened.sampleRate;
    // The cap keeps the product inside the 64-bit range before the cast; 1.5 s at 44100 Hz is
    // frame 66150.
    const auto start = (juce::int64) std::floor (std::min (startSeconds * rate, 9.0e18));
    const double longest = std::min (longestSeconds * rate, (double) std::numeric_limits<int>::max() - 1.0);
    // A start past the end makes the difference negative; it becomes 0 frames and is turned away
    // below.
    const auto frames = (int) std::min<juce::int64> (std::max<juce::int64> (0, opened.frames - start), (juce::int64) longest);
    const bool mono = opened.reader->numChannels < 2;
    const int channels = keepMono && mono ? 1 : 2;
    // The size is worked out in 64 bits, since channels times frames times 4 bytes can exceed an
    // int.
    if (frames < 1 || (juce::int64) channels * frames * (juce::int64) sizeof (float) > audioin::mostDecodedBytes)
        return result;
    result.audio.setSize (channels, frames);
    result.audio.clear();
    if (!opened.reader->read (&result.audio, 0, frames, start, true, true))
    {
        result.audio.setSize (0, 0);
        return result;
    }
    if (mono && channels == 2)
        result.audio.copyFrom (1, 0, result.audio, 0, 0, frames);
    // Set only once the read has succeeded, so a failed seek leaves the rate at 0 along with the
    // empty buffer.
    result.sampleRate = rate;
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

juce::String nameFromWords (const juce::String& words, int longest, int kept, const juce::String& fallback)
{
    auto name = words.trim();
    // One pass in list order: "make a dark pad" becomes "dark pad", but "a make pad" stops at
    // "make pad" because "make " was tried before "a ".
    for (const char* lead : { "create ", "make ", "a ", "an " })
        if (name.startsWithIgnoreCase (lead))
            name = name.substring ((int) std::strlen (lead)).trim();
    if (name.length() > longest)
        name = name.substring (0, kept).trim() + "..";
    return name.isEmpty() ? fallback : name;
}

juce::String sampleSource (const juce::String& path)
{
    auto name = path.replaceCharacter ('\\', '/').fromLastOccurrenceOf ("/", false, false);
    // Only the last dot counts: "kick.v2.wav" gives "kick.v2".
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
        // The small tolerance absorbs rounding at the borders: a chord starting at 4.0000005
        // counts for beat 4, one ending there does not.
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
