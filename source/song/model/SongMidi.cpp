#include "song/model/SongMidi.h"

#include "base/SafeFile.h"

#include <algorithm>
#include <cmath>

namespace sv::song::inline model
{
namespace
{
    constexpr double ticksPerBar = 4.0 * midiTicksPerQuarter;

    // Ticks kept inside what a MIDI file's delta times can say.
    double toTick (double beats)
    {
        const double t = std::round (beats * midiTicksPerQuarter);
        return std::isfinite (t) ? juce::jlimit (0.0, 2.0e9, t) : 0.0;
    }

    juce::String text (const std::string& s)
    {
        return juce::String::fromUTF8 (s.c_str());
    }
} // namespace

std::vector<MidiNote> midiNotes (const std::vector<Note>& notes)
{
    std::vector<MidiNote> out;
    out.reserve (notes.size());
    for (const auto& n : notes)
    {
        MidiNote m;
        m.key = juce::jlimit (0, 127, n.pitch);
        const float v = std::isfinite (n.velocity) ? juce::jlimit (0.05f, 1.0f, n.velocity) : 1.0f;
        m.velocity = (juce::uint8) juce::roundToInt (127.0f * v);
        m.on = toTick (n.start);
        // One tick short, so a note that follows directly starts after it; but at least one tick long.
        m.off = std::max (m.on + 1.0, toTick (n.start + n.length) - 1.0);
        out.push_back (m);
    }
    std::stable_sort (out.begin(), out.end(),
                      [] (const MidiNote& a, const MidiNote& b) { return a.key != b.key ? a.key < b.key : a.on < b.on; });

    // One key sounds once at a time: hits at one tick merge (the loudest, the longest), and a note
    // still sounding when its key strikes again ends there, so every note-off follows its own note-on.
    std::vector<MidiNote> merged;
    merged.reserve (out.size());
    for (const auto& m : out)
    {
        if (!merged.empty() && merged.back().key == m.key)
        {
            auto& last = merged.back();
            if (last.on == m.on)
            {
                last.velocity = std::max (last.velocity, m.velocity);
                last.off = std::max (last.off, m.off);
                continue;
            }
            last.off = std::min (last.off, m.on);
        }
        merged.push_back (m);
    }
    std::stable_sort (merged.begin(), merged.end(), [] (const MidiNote& a, const MidiNote& b) { return a.on < b.on; });
    return merged;
}

juce::MidiFile songMidi (const Song& song)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (midiTicksPerQuarter);

    juce::MidiMessageSequence first;
    first.addEvent (juce::MidiMessage::textMetaEvent (3, song.title), 0.0);
    const double bpm = song.bpm > 0.0 && std::isfinite (song.bpm) ? song.bpm : 120.0;
    first.addEvent (juce::MidiMessage::tempoMetaEvent ((int) std::min (60000000.0 / bpm, 16777215.0)), 0.0);
    const juce::uint8 timeSignature[] = { 0xff, 0x58, 0x04, 4, 2, 1, 96 };
    first.addEvent (juce::MidiMessage (timeSignature, (int) sizeof (timeSignature)), 0.0);
    const juce::uint8 keySignature[] = { 0xff, 0x59, 0x02, 0, (juce::uint8) (song.minor ? 1 : 0) };
    first.addEvent (juce::MidiMessage (keySignature, (int) sizeof (keySignature)), 0.0);
    for (const auto& s : song.sections)
        first.addEvent (juce::MidiMessage::textMetaEvent (6, text (s.name)), toTick (s.startBar * 4.0));
    first.addEvent (juce::MidiMessage::endOfTrack(), toTick (songBars (song.sections) * 4.0));
    file.addTrack (first);

    for (const auto& part : song.parts)
    {
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::textMetaEvent (3, text (part.name)), 0.0);
        const int channel = part.kind == PartKind::drums ? 10 : 1;
        for (const auto& n : midiNotes (part.notes))
        {
            track.addEvent (juce::MidiMessage::noteOn (channel, n.key, n.velocity), n.on);
            track.addEvent (juce::MidiMessage::noteOff (channel, n.key, (juce::uint8) 0), n.off);
        }
        // Stable: a note-off stays before a note-on of the same key at the same tick.
        track.sort();
        track.updateMatchedPairs();
        file.addTrack (track);
    }
    return file;
}

bool writeMidi (const Song& song, const juce::File& file)
{
    juce::MemoryOutputStream stream;
    if (!songMidi (song).writeTo (stream))
        return false;
    return sv::replaceFileAtomically (file, stream.getData(), stream.getDataSize());
}
} // namespace sv::song::model
