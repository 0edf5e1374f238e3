/*
 * Builds three MIDI files in memory from a song: the whole song, its section locators, and a chord
 * progression with its bass. Each builder returns an empty block for an unusable tempo, then
 * starts a named track with the tempo and metre at tick 0, adds its markers and notes, and passes
 * the tracks to one shared writer. Times arrive as bars or beats and are turned into ticks here,
 * except for chords, which chordTracks converts itself.
 */
#include "song/model/HandoffMidi.h"

#include "song/model/ChordTracks.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace sv::song::inline model
{
namespace
{
    // The file header states only this resolution, while chordTracks scales by a 960 of its own,
    // so the two must stay equal.
    constexpr int ticksPerQuarter = 960;
    // 3840 ticks. Song.h has another ticksPerBar of 1024 in the enclosing namespace; this one
    // hides it only inside the unnamed namespace, and in the functions after it the bare name
    // would be ambiguous.
    constexpr double ticksPerBar = 4.0 * ticksPerQuarter;
    constexpr int drumChannel = 10, noteChannel = 1;

    juce::String utf8 (const std::string& text)
    {
        return juce::String::fromUTF8 (text.data(), (int) text.size());
    }

    // Bar 4 gives tick 15360; a negative bar gives 0.
    double barTick (std::int64_t bar)
    {
        return std::clamp ((double) bar * ticksPerBar, 0.0, chords::lastMidiTick);
    }

    // The bytes are the whole event: 0xFF, the type, the payload's length and the payload. The
    // length byte is not computed here, so it must be kept in step with what follows it.
    juce::MidiMessage meta (std::initializer_list<juce::uint8> bytes)
    {
        const std::vector<juce::uint8> data (bytes);
        return juce::MidiMessage (data.data(), (int) data.size(), 0.0);
    }

    /** Tempo, 4/4 (with 1 and 96 as its last bytes) and, when wanted, the key's mode (no sharps
        or flats: the mode is all a DAW needs from it), at tick 0. */
    void addConductor (juce::MidiMessageSequence& track, const Song& song, bool withKey)
    {
        const int us = tempoMicroseconds (song.bpm);
        // The tempo is sent as three bytes, high byte first: 120 BPM is 500000 microseconds, or 07
        // A1 20. The 0xFFFFFF limit in tempoMicroseconds is what makes it fit.
        track.addEvent (meta ({ 0xFF, 0x51, 0x03, (juce::uint8) (us >> 16), (juce::uint8) (us >> 8), (juce::uint8) us }), 0.0);
        // The denominator is stored as a power of two, so 0x02 stands for 4.
        track.addEvent (meta ({ 0xFF, 0x58, 0x04, 0x04, 0x02, 0x01, 0x60 }), 0.0);
        if (withKey)
            track.addEvent (meta ({ 0xFF, 0x59, 0x02, 0x00, (juce::uint8) (song.minor ? 1 : 0) }), 0.0);
    }

    juce::MidiMessageSequence namedTrack (const juce::String& name)
    {
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::textMetaEvent (3, name), 0.0);
        return track;
    }

    /** The end of a track at the song's last bar, never before an event already in it. */
    void addEnd (juce::MidiMessageSequence& track, const Song& song)
    {
        // Reads the time of the latest event, so it has to be called after the markers are in.
        const double end = std::max (barTick (songBars (song.sections)), track.getEndTime());
        track.addEvent (juce::MidiMessage::endOfTrack(), end);
    }

    void addNotes (juce::MidiMessageSequence& track, const Part& part)
    {
        const int channel = part.kind == PartKind::drums ? drumChannel : noteChannel;
        for (const auto& note : part.notes)
        {
            if (!std::isfinite (note.start) || !std::isfinite (note.length))
                continue;
            // Only the start is moved up to 0, not the end: a note at beat -0.5 with length 1
            // sounds from tick 0 to 479.
            const double on = std::max (0.0, note.start * ticksPerQuarter);
            if (on + 1.0 > chords::lastMidiTick)
                continue;
            const double off = std::min (chords::lastMidiTick, std::max (on + 1.0, (note.start + note.length) * ticksPerQuarter - 1.0));
            const int key = std::clamp (note.pitch, 0, 127);
            // handoffVelocity gives at least 6 here, so no note-on has velocity 0, which MIDI
            // reads as a note-off.
            track.addEvent (juce::MidiMessage::noteOn (channel, key, (juce::uint8) handoffVelocity (note.velocity)), on);
            track.addEvent (juce::MidiMessage::noteOff (channel, key, (juce::uint8) 0), off);
        }
    }

    juce::MemoryBlock fileBytes (const std::vector<juce::MidiMessageSequence>& tracks)
    {
        juce::MidiFile file;
        file.setTicksPerQuarterNote (ticksPerQuarter);
        for (const auto& track : tracks)
            file.addTrack (track);
        juce::MemoryBlock bytes;
        juce::MemoryOutputStream out (bytes, false);
        if (!file.writeTo (out, 1))
            return {};
        // The stream may grow the block beyond what was written; flushing trims it to the real
        // size before it is returned.
        out.flush();
        return bytes;
    }
} // namespace

bool handoffTempoUsable (double bpm)
{
    return std::isfinite (bpm) && bpm > 0.0;
}

int tempoMicroseconds (double bpm)
{
    if (!handoffTempoUsable (bpm))
        return 0xFFFFFF;
    // 90 BPM gives 666666. The clamp comes before the cast, so the huge quotient of a tiny tempo
    // cannot overflow the int; tempos below about 3.58 BPM all end at 0xFFFFFF.
    return (int) std::clamp (std::trunc (60000000.0 / bpm), 1.0, (double) 0xFFFFFF);
}

int handoffVelocity (float velocity)
{
    // A NaN velocity counts as the quietest note.
    const double v = !(velocity >= 0.05f) ? 0.05 : std::min ((double) velocity, 1.0);
    // Under the default rounding mode 0.5 gives 63.5 and so 64.
    return std::clamp ((int) std::nearbyint (127.0 * v), 0, 127);
}

juce::String sectionDisplayName (const std::string& name)
{
    const auto text = utf8 (name);
    // The text is decoded first, so a first letter of several bytes is raised as one character; an
    // empty name stays empty.
    return text.substring (0, 1).toUpperCase() + text.substring (1);
}

bool hasLoopPart (const Song& song)
{
    return std::any_of (song.parts.begin(), song.parts.end(), [] (const Part& p) { return p.kind == PartKind::libraryLoop; });
}

juce::MemoryBlock handoffSongMidi (const Song& song, const std::vector<chords::Chord>& loopChords)
{
    if (!handoffTempoUsable (song.bpm))
        return {};
    std::vector<juce::MidiMessageSequence> tracks;
    auto conductor = namedTrack (song.title);
    addConductor (conductor, song, true);
    for (const auto& section : song.sections)
        conductor.addEvent (juce::MidiMessage::textMetaEvent (6, utf8 (section.name)), barTick (section.startBar));
    addEnd (conductor, song);
    tracks.push_back (std::move (conductor));

    for (const auto& part : song.parts)
    {
        if (part.notes.empty() || part.kind == PartKind::libraryLoop || part.kind == PartKind::transitions)
            continue;
        auto track = namedTrack (utf8 (part.name));
        addNotes (track, part);
        tracks.push_back (std::move (track));
    }

    // Decided by the parts and not by the chords, so both tracks are present, holding just their
    // names, even when loopChords is empty.
    if (hasLoopPart (song))
    {
        auto chordTrack = namedTrack ("chords (from your loops)");
        auto bassTrack = namedTrack ("bass (from your loops)");
        chords::chordTracks (loopChords, chordTrack, bassTrack, nullptr);
        tracks.push_back (std::move (chordTrack));
        tracks.push_back (std::move (bassTrack));
    }
    return fileBytes (tracks);
}

juce::MemoryBlock handoffLocatorMidi (const Song& song)
{
    if (!handoffTempoUsable (song.bpm))
        return {};
    auto track = namedTrack (song.title + " sections");
    addConductor (track, song, true);
    for (const auto& section : song.sections)
    {
        const auto name = sectionDisplayName (section.name);
        const double tick = barTick (section.startBar);
        track.addEvent (juce::MidiMessage::textMetaEvent (6, name), tick);
        track.addEvent (juce::MidiMessage::textMetaEvent (7, name), tick);
    }
    addEnd (track, song);
    return fileBytes ({ track });
}

juce::MemoryBlock handoffChordsMidi (const Song& song, const std::vector<chords::Chord>& progression)
{
    if (!handoffTempoUsable (song.bpm))
        return {};
    auto conductor = namedTrack (song.title + " - chords");
    addConductor (conductor, song, false);
    auto chordTrack = namedTrack ("chords");
    auto bassTrack = namedTrack ("bass");
    // The conductor doubles as the marker track, so the chord names land beside the tempo. The
    // note tracks already hold their names at tick 0, and the stable sort keeps these ahead of a
    // first chord at the same tick.
    chords::chordTracks (progression, chordTrack, bassTrack, &conductor);
    return fileBytes ({ conductor, chordTrack, bassTrack });
}
} // namespace sv::song::model
