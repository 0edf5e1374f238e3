/*
 * Turns a recording or an audio file into the guide take: the chosen section's stretch on two
 * channels, its peak levelled to takePeak. recordedTake cuts straight from the capture; a file
 * goes first through fileTakeSpan, which says what stretch to read, then fileTake, which expects
 * that stretch from sample 0 of its buffer. Both refuse less than a second or a silent stretch
 * with a note and no audio. The other functions time the count-in, name takes, pick audio files
 * and count lyric lines.
 */
#include "ui/pages/voice/VoiceTakeRules.h"

#include "base/SafeFile.h"

#include <algorithm>
#include <cmath>

namespace sv::ui::voicepage
{
namespace
{
    float peakOver (const juce::AudioBuffer<float>& audio, int first, int count)
    {
        float peak = 0.0f;
        if (audio.hasBeenCleared())
            return peak;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            peak = std::max (peak, audio.getMagnitude (c, first, count));
        return peak;
    }

    // Both channels of source's stretch (a mono source on both), its peak levelled to takePeak.
    juce::AudioBuffer<float> levelled (const juce::AudioBuffer<float>& source, int first, int count, float peak)
    {
        // The source must have at least one channel and a peak above 0, for the channel index and
        // the division below. A peak at half of takePeak gives a gain of 2.
        juce::AudioBuffer<float> out (2, count);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, 0, source, std::min (c, source.getNumChannels() - 1), first, count);
        out.applyGain (takePeak / peak);
        return out;
    }

    double halvesToEven (double seconds)
    {
        return std::nearbyint (seconds); // the default rounding mode rounds halves to even
    }
} // namespace

double countInSeconds (double bpm)
{
    // One bar of four beats: 2 s at 120 bpm, and 6 s at 40 bpm or slower.
    return 240.0 / std::max (bpm, 40.0);
}

double recordingStart (const SectionChoice& section, double bpm)
{
    // A section at 1 s with a 2 s bar records from 0, so its count-in is shorter.
    return std::max (0.0, section.start - countInSeconds (bpm));
}

PreparedTake recordedTake (const juce::AudioBuffer<float>* capture, int captured, double rate, const SectionChoice& s, double recordFrom)
{
    PreparedTake take;
    const int n = std::max (0, captured);
    // The capture begins at recordFrom, so the count-in is cut off here: a section at 16 s
    // recorded from 14 s at 48000 Hz begins at sample 96000. Both numbers stay within what was
    // captured when recording stopped early.
    const int first = std::clamp ((int) std::round ((s.start - recordFrom) * rate), 0, n);
    const int count = std::min ((int) std::round (s.length * rate), n - first);
    if (!(rate > 0.0) || count < (int) rate)
    {
        take.note = "too short: keep going to the end of the section";
        return take;
    }
    // A buffer that holds less than the stretch is treated as silence, so nothing is read past its
    // end.
    const bool held = capture != nullptr && capture->getNumChannels() > 0 && capture->getNumSamples() >= first + count;
    const float peak = held ? peakOver (*capture, first, count) : 0.0f;
    if (!(peak >= silentPeak))
    {
        take.note = "no sound came in: Options > Audio settings, pick your mic and untick Mute audio input";
        return take;
    }
    take.audio = levelled (*capture, first, count, peak);
    // The cut can fall inside running sound, so a 5 ms ramp, 240 samples at 48000 Hz, avoids a
    // click.
    const int fade = std::min ((int) (rate * 0.005), count);
    for (int c = 0; c < 2; ++c)
        take.audio.applyGainRamp (c, 0, fade, 0.0f, 1.0f);
    take.seconds = s.length;
    return take;
}

bool isBounce (const SectionChoice& s, double fileSeconds)
{
    return s.start > 0.5 && fileSeconds >= s.start + s.length - 0.5;
}

FileSpan fileTakeSpan (const SectionChoice& s, double rate, juce::int64 frames)
{
    FileSpan span;
    if (!(rate > 0.0))
        return span;
    span.bounce = isBounce (s, (double) frames / rate);
    span.from = span.bounce ? (juce::int64) (s.start * rate) : 0;
    // The file may end up to half a second before the section: with a section at 30 s lasting 20
    // s, a 49.5 s bounce at 48000 Hz gives from 1440000 and count 936000, not 960000.
    span.count = (int) std::max<juce::int64> (0, std::min ((juce::int64) (s.length * rate), frames - span.from));
    return span;
}

PreparedTake fileTake (const juce::AudioBuffer<float>& read, double rate, const FileSpan& span)
{
    PreparedTake take;
    take.bounce = span.bounce;
    if (!(rate > 0.0) || span.count < (int) rate || read.getNumChannels() < 1 || read.getNumSamples() < span.count)
    {
        take.note = "That recording is too short for this section";
        return take;
    }
    const float peak = peakOver (read, 0, span.count);
    if (!(peak >= silentPeak))
    {
        take.note = "That recording is silent in this section";
        return take;
    }
    take.audio = levelled (read, 0, span.count, peak);
    take.seconds = span.count / rate;
    return take;
}

juce::String takeNameLabel (const juce::String& sectionName)
{
    juce::String kept;
    for (auto c : sectionName)
        if (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128)
            kept << juce::String::charToString (c);
        else if (c == ' ' || c == '\'' || c == '-')
            kept << juce::String::charToString (c);
    return kept.trim();
}

juce::String recordedTakeName (juce::Time time)
{
    // Dots part the time because Windows file names can't hold a colon.
    return "take " + time.formatted ("%Y-%m-%d %H.%M.%S") + ".wav";
}

juce::String fileTakeName (const juce::File& source, const juce::String& sectionName)
{
    const auto stem = source.getFileNameWithoutExtension().substring (0, 40);
    return sv::safeFileName (stem + " (" + takeNameLabel (sectionName) + ").wav", "take.wav", 240);
}

juce::String takeNote (double seconds, const juce::String& sectionName, bool bounce)
{
    return "Your take: " + juce::String ((int) halvesToEven (seconds)) + " s over " + sectionName +
           (bounce ? " (cut from the full song)" : "");
}

bool isTakeFileName (const juce::String& name)
{
    for (const auto* ext : { ".wav", ".aif", ".aiff", ".flac", ".mp3", ".m4a", ".caf" })
        if (name.endsWithIgnoreCase (ext))
            return true;
    return false;
}

int firstTakeFile (const juce::StringArray& names)
{
    for (int i = 0; i < names.size(); ++i)
        if (isTakeFileName (names[i]))
            return i;
    return -1;
}

int lyricLines (const juce::String& words)
{
    int lines = 0;
    // Blank lines and headings such as "[chorus]" don't count as sung lines.
    for (const auto& line : juce::StringArray::fromLines (words))
        if (const auto t = line.trim(); t.isNotEmpty() && !t.startsWith ("["))
            ++lines;
    return lines;
}
} // namespace sv::ui::voicepage
