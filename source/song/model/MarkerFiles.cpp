/*
 * Describes a song's sections for programs that take markers from other sources than MIDI. One
 * path writes a small FL Studio project: events go into a stream of their own, which is then
 * wrapped in a header and a sized data chunk. The other computes sample positions for a WAV with
 * cue points and writes no audio. Both depend on the tempo check in HandoffMidi and place sections
 * by their first bar in 4/4.
 */
#include "song/model/MarkerFiles.h"

#include "song/model/HandoffMidi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace sv::song::inline model
{
namespace
{
    constexpr int flTicksPerBeat = 96;
    constexpr const char* flVersion = "20.8.4.2576";
    constexpr std::int32_t flBuild = 2576;
    constexpr double highestCueRate = 768000.0;

    // Event ids: below 64 carry a byte, below 128 an int16, below 192 an int32, the rest a sized payload.
    enum FlEvent : juce::uint8
    {
        numerator = 17,
        denominator = 18,
        markerNumerator = 33,
        markerDenominator = 34,
        arrangementFlag = 36,
        arrangementIndex = 99,
        arrangementEnd = 100,
        markerPosition = 148,
        tempo = 156,
        build = 159,
        title = 194,
        version = 199,
        markerName = 205,
        arrangementData = 233,
        arrangementName = 241,
    };

    // Collects events as an id followed by its value. The id's range fixes the width of the value,
    // but no method checks it, so the caller has to pick the one that fits: tempo is 156 and needs
    // intEvent, title is 194 and needs a sized payload.
    struct FlWriter
    {
        juce::MemoryOutputStream out;

        void byteEvent (juce::uint8 id, juce::uint8 value)
        {
            out.writeByte ((char) id);
            out.writeByte ((char) value);
        }
        void wordEvent (juce::uint8 id, std::int16_t value)
        {
            out.writeByte ((char) id);
            out.writeShort (value); // little-endian
        }
        void intEvent (juce::uint8 id, std::int32_t value)
        {
            out.writeByte ((char) id);
            out.writeInt (value);
        }
        void dataEvent (juce::uint8 id, const void* data, size_t size)
        {
            out.writeByte ((char) id);
            // The size in 7-bit groups, lowest first, the top bit set on all but the last.
            auto left = (std::uint64_t) size;
            // A size of 200 is written as C8 01. The loop runs at least once, so an empty payload
            // still gets its size byte of 0.
            do
            {
                auto group = (juce::uint8) (left & 0x7F);
                left >>= 7;
                out.writeByte ((char) (left != 0 ? group | 0x80 : group));
            } while (left != 0);
            out.write (data, size);
        }
        void textEvent (juce::uint8 id, const juce::String& text)
        {
            // UTF-16LE code units and a zero unit.
            juce::MemoryOutputStream units;
            for (auto p = text.toUTF16(); !p.isEmpty(); ++p)
            {
                const auto c = (juce::uint32) *p;
                if (c < 0x10000)
                    units.writeShort ((short) c);
                else
                {
                    // Code points above 0xFFFF become two units: U+1F600 leaves 0xF600 after the
                    // subtraction, which gives D83D and DE00.
                    units.writeShort ((short) (0xD800 + ((c - 0x10000) >> 10)));
                    units.writeShort ((short) (0xDC00 + ((c - 0x10000) & 0x3FF)));
                }
            }
            units.writeShort (0);
            dataEvent (id, units.getData(), units.getDataSize());
        }
    };

    std::int32_t flTempo (double bpm)
    {
        // Halves away from zero, kept within an int32.
        const double value = std::round (bpm * 1000.0);
        // Clamped while still a double, because casting a value outside the int32 range is
        // undefined.
        return (std::int32_t) std::clamp (value, (double) std::numeric_limits<std::int32_t>::min(),
                                          (double) std::numeric_limits<std::int32_t>::max());
    }

    std::int32_t flBarPosition (int bar)
    {
        // Widened before multiplying, so a large bar cannot overflow: bar 8 gives 3072, and a
        // negative bar counts as 0.
        const auto ticks = (std::int64_t) std::max (bar, 0) * 4 * flTicksPerBeat;
        return (std::int32_t) std::min<std::int64_t> (ticks, std::numeric_limits<std::int32_t>::max());
    }

} // namespace

juce::MemoryBlock flMarkerProject (const Song& song)
{
    if (!handoffTempoUsable (song.bpm))
        return {};
    FlWriter events;
    // The version goes out as plain bytes, unlike the UTF-16 texts; the extra byte is its
    // terminating zero.
    events.dataEvent (version, flVersion, std::strlen (flVersion) + 1);
    events.intEvent (build, flBuild);
    events.intEvent (tempo, flTempo (song.bpm));
    events.byteEvent (numerator, 4);
    events.byteEvent (denominator, 4);
    events.textEvent (title, song.title);
    events.wordEvent (arrangementIndex, 0);
    events.textEvent (arrangementName, "Arrangement");
    events.byteEvent (arrangementFlag, 0);
    events.dataEvent (arrangementData, nullptr, 0);
    for (const auto& section : song.sections)
    {
        // Nothing in these four events says which marker they belong to except their order, so
        // they must stay together.
        events.intEvent (markerPosition, flBarPosition (section.startBar));
        events.byteEvent (markerNumerator, 4);
        events.byteEvent (markerDenominator, 4);
        events.textEvent (markerName, sectionDisplayName (section.name));
    }
    events.wordEvent (arrangementEnd, 0);

    juce::MemoryOutputStream file;
    file.write ("FLhd", 4);
    // The byte count of the three shorts that follow.
    file.writeInt (6);
    file.writeShort (0);
    file.writeShort (0);
    file.writeShort (flTicksPerBeat);
    file.write ("FLdt", 4);
    // The chunk's size comes before its content, which is why the events are gathered in a
    // separate stream first.
    file.writeInt ((int) events.out.getDataSize());
    file << events.out.getMemoryBlock();
    return file.getMemoryBlock();
}

double cueWavRate (double processorRate)
{
    // Exactly 8000, a rate above 768000 and a value that is not finite all give 48000.
    return std::isfinite (processorRate) && processorRate > 8000.0 && processorRate <= highestCueRate ? processorRate : 48000.0;
}

CueWavPlan cueWavPlan (const Song& song, double processorRate)
{
    CueWavPlan plan;
    plan.rate = cueWavRate (processorRate);
    if (!handoffTempoUsable (song.bpm))
        return plan;
    // Eight bars at 120 BPM last 16 seconds, which is 768000 samples at 48 kHz.
    const double length = std::round (plan.rate * ((double) std::max (songBars (song.sections), 0) * 4.0 * 60.0 / song.bpm));
    // Also stops an infinite length from a tiny tempo before the cast to an integer. The plan then
    // keeps its rate but stays unusable, with no samples or markers.
    if (!(length <= (double) maxCueWavSamples))
        return plan;
    plan.samples = (std::int64_t) length;
    for (const auto& section : song.sections)
    {
        // Each position is worked out from the song start, so rounding errors do not add up from
        // section to section.
        const double position = std::round ((double) std::max (section.startBar, 0) * 4.0 * 60.0 / song.bpm * plan.rate);
        plan.markers.push_back ({ (std::int64_t) std::min (position, (double) maxCueWavSamples), sectionDisplayName (section.name) });
    }
    // A song without sections gets here too: its plan is usable, with 0 samples and no markers.
    plan.usable = true;
    return plan;
}
} // namespace sv::song::model
