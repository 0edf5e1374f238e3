// The MIDI files handed to a DAW, compared byte for byte with files put together here from the
// MIDI file format itself, and read back where a property matters more than the bytes.

#include "song/model/HandoffMidi.h"
#include "song/model/ChordTracks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>

using namespace sv::song;

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Takes the left side by value and grows that copy, so an expected file can be written as a sum of
// its pieces.
Bytes operator+ (Bytes a, const Bytes& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

/** A variable-length quantity: 7-bit groups, highest first, the top bit on all but the last. */
Bytes vlq (std::uint32_t value)
{
    // Starts with the lowest group, the only one without the top bit, and puts higher groups in
    // front. Zero still gives one byte; 3840 gives 9E 00 and 3839 gives 9D 7F.
    Bytes out{ (std::uint8_t) (value & 0x7F) };
    while ((value >>= 7) != 0)
        out.insert (out.begin(), (std::uint8_t) (0x80 | (value & 0x7F)));
    return out;
}

Bytes be32 (std::uint32_t v)
{
    // MIDI chunk lengths are stored with the highest byte first.
    return { (std::uint8_t) (v >> 24), (std::uint8_t) (v >> 16), (std::uint8_t) (v >> 8), (std::uint8_t) v };
}

Bytes text (const std::string& s)
{
    return Bytes (s.begin(), s.end());
}

/** A meta event with its delta time. */
Bytes meta (std::uint32_t delta, std::uint8_t type, const Bytes& data)
{
    // The length counts the data alone, not the FF, the type or the delta, and is itself a
    // variable-length quantity.
    return vlq (delta) + Bytes{ 0xFF, type } + vlq ((std::uint32_t) data.size()) + data;
}

Bytes chunk (const std::string& id, const Bytes& body)
{
    // The length leaves out the eight bytes of the id and the length field.
    return text (id) + be32 ((std::uint32_t) body.size()) + body;
}

Bytes midiFile (const std::vector<Bytes>& tracks)
{
    // The header body holds format 1, the track count and 0x03C0, which is 960 ticks per quarter
    // note. The count fills only its low byte, enough for up to 255 tracks.
    Bytes out = chunk ("MThd", { 0, 1, 0, (std::uint8_t) tracks.size(), 0x03, 0xC0 });
    for (const auto& t : tracks)
        out = out + chunk ("MTrk", t);
    return out;
}

// Has no delta time of its own, so each track puts one in front of it.
const Bytes endOfTrack{ 0xFF, 0x2F, 0x00 };

Bytes conductorStart (std::uint32_t microseconds, bool minor)
{
    // The tempo takes three bytes, 500000 being 07 A1 20. The time signature stores its
    // denominator as a power of two, so 4, 2 means 4/4. The key signature has no sharps or flats
    // whatever the song, and only its last byte tells minor from major.
    return meta (0, 0x51, { (std::uint8_t) (microseconds >> 16), (std::uint8_t) (microseconds >> 8), (std::uint8_t) microseconds }) +
           meta (0, 0x58, { 4, 2, 1, 96 }) + meta (0, 0x59, { 0, (std::uint8_t) (minor ? 1 : 0) });
}

Bytes bytesOf (const juce::MemoryBlock& block)
{
    // Copies the bytes, so the result stays valid after a temporary block is gone.
    const auto* p = static_cast<const std::uint8_t*> (block.getData());
    return Bytes (p, p + block.getSize());
}

juce::MidiFile readBack (const juce::MemoryBlock& block)
{
    // The stream reads the block in place, without a copy. That works because the block outlives
    // it, and the MidiFile keeps its own events.
    juce::MemoryInputStream in (block, false);
    juce::MidiFile file;
    // EXPECT and not ASSERT, since this function has to return a file even when reading fails.
    EXPECT_TRUE (file.readFrom (in));
    return file;
}

Song introVerse()
{
    Song s;
    s.title = "T";
    s.bpm = 120.0;
    // Start and length are in bars: 8 bars of 4 beats at 960 ticks make 30720 ticks, so the verse
    // starts there and the song ends at 61440.
    s.sections = { { "intro", 0, 8, 0.3f }, { "verse", 8, 8, 0.6f } };
    return s;
}

chords::Chord chord (int root, bool minor, double start, double length, int bass)
{
    // Root and bass are pitch classes from 0 for C, and times are in beats. Diminished and seventh
    // keep their defaults until a test sets them.
    chords::Chord c;
    c.valid = true;
    c.root = root;
    c.minor = minor;
    c.start = start;
    c.length = length;
    c.bass = bass;
    return c;
}
} // namespace

TEST (HandoffMidi, LocatorFileHoldsAMarkerAndCuePointPerSection)
{
    // Each delta counts from the event before it. The cue point shares its marker's tick and so
    // has delta 0, and the end comes another 30720 ticks after the verse. Stored names are lower
    // case, but here they must come out as "Intro" and "Verse".
    const Bytes track = meta (0, 0x03, text ("T sections")) + conductorStart (500000, false) + meta (0, 0x06, text ("Intro")) +
                        meta (0, 0x07, text ("Intro")) + meta (30720, 0x06, text ("Verse")) + meta (0, 0x07, text ("Verse")) + vlq (30720) +
                        endOfTrack;
    EXPECT_EQ (bytesOf (handoffLocatorMidi (introVerse())), midiFile ({ track }));
    // The delta of the second marker is the three bytes 81 F0 00.
    EXPECT_EQ (vlq (30720), (Bytes{ 0x81, 0xF0, 0x00 }));
}

TEST (HandoffMidi, SongFileWritesPlayedPartsAndTheLoopsChords)
{
    auto song = introVerse();
    song.title = "A";
    // 60000000 / 90 is 666666.67, which is cut to 666666 and not rounded up.
    song.bpm = 90.0;
    song.minor = true;
    song.sections = { { "intro", 0, 1, 0.3f }, { "verse", 1, 1, 0.6f } };
    Part drums;
    drums.name = "drums";
    drums.kind = PartKind::drums;
    drums.notes = { { 2.0, 0.0, 130, 0.02f } }; // no length, too high, too quiet
    Part lead;
    lead.name = "lead";
    lead.kind = PartKind::lead;
    // The two notes start together. The first has its pitch raised from -3 to 0 and its velocity
    // held at 127; the second passes unchanged, with 0.5 becoming 64.
    lead.notes = { { 0.0, 1.0, -3, 1.4f }, { 0.0, 1.0, 62, 0.5f } };
    Part loop;
    loop.name = "loop";
    loop.kind = PartKind::libraryLoop;
    // The loop's own notes must not appear as a track. The part only makes the song file carry the
    // chord and bass tracks.
    loop.notes = { { 0.0, 4.0, 60, 0.8f } };
    Part fx;
    fx.name = "transitions";
    // Transitions have a note but get no track either, so leaving them out depends on the kind and
    // not on an empty note list.
    fx.kind = PartKind::transitions;
    fx.notes = { { 0.0, 1.0, 60, 0.8f } };
    // A part with no notes and no special kind, which must not leave an empty track behind.
    Part silent;
    silent.name = "empty";
    song.parts = { drums, loop, lead, fx, silent };
    const std::vector<chords::Chord> progression{ chord (0, false, 0.0, 4.0, 0), chord (9, true, 4.0, 4.0, 9) };

    // Unlike the locator file, the song file keeps the section names as stored and writes markers
    // without cue points.
    const Bytes conductor = meta (0, 0x03, text ("A")) + conductorStart (666666, true) + meta (0, 0x06, text ("intro")) +
                            meta (3840, 0x06, text ("verse")) + vlq (3840) + endOfTrack;
    // Drums go to channel 10, status 99 and 89. Beat 2 is tick 1920, pitch 130 is held at 127,
    // velocity 0.02 is raised to 6, and the missing length becomes one tick so that the note still
    // has an end.
    const Bytes drumTrack =
        meta (0, 0x03, text ("drums")) + vlq (1920) + Bytes{ 0x99, 127, 6 } + vlq (1) + Bytes{ 0x89, 127, 0 } + vlq (0) + endOfTrack;
    // Notes starting together keep their order; the second of each pair runs on the first's status.
    const Bytes leadTrack = meta (0, 0x03, text ("lead")) + vlq (0) + Bytes{ 0x90, 0, 127 } + vlq (0) + Bytes{ 62, 64 } + vlq (959) +
                            Bytes{ 0x80, 0, 0 } + vlq (0) + Bytes{ 62, 0 } + vlq (0) + endOfTrack;
    // Each chord ends one tick early, 3839 and then 1, so a key shared with the next chord is
    // released before it is struck again. Notes after the first of a group carry no status byte.
    // Velocity 89 is 0.7 of 127, rounded.
    const Bytes chordTrack = meta (0, 0x03, text ("chords (from your loops)")) + vlq (0) + Bytes{ 0x90, 60, 89 } + vlq (0) +
                             Bytes{ 64, 89 } + vlq (0) + Bytes{ 67, 89 } + vlq (3839) + Bytes{ 0x80, 60, 0 } + vlq (0) + Bytes{ 64, 0 } +
                             vlq (0) + Bytes{ 67, 0 } + vlq (1) + Bytes{ 0x90, 60, 89 } + vlq (0) + Bytes{ 64, 89 } + vlq (0) +
                             Bytes{ 69, 89 } + vlq (3839) + Bytes{ 0x80, 60, 0 } + vlq (0) + Bytes{ 64, 0 } + vlq (0) + Bytes{ 69, 0 } +
                             vlq (0) + endOfTrack;
    // The bass has channel 2, status 91 and 81, and plays key 36 plus the bass class: 36 for C and
    // 45 for A.
    const Bytes bassTrack = meta (0, 0x03, text ("bass (from your loops)")) + vlq (0) + Bytes{ 0x91, 36, 102 } + vlq (3839) +
                            Bytes{ 0x81, 36, 0 } + vlq (1) + Bytes{ 0x91, 45, 102 } + vlq (3839) + Bytes{ 0x81, 45, 0 } + vlq (0) +
                            endOfTrack;
    // The conductor comes first, then the played parts in song order, then chords and bass,
    // although the loop stands before the lead in the song.
    EXPECT_EQ (bytesOf (handoffSongMidi (song, progression)), midiFile ({ conductor, drumTrack, leadTrack, chordTrack, bassTrack }));

    // Without a loop part there are no chord tracks, whatever chords are given.
    song.parts.erase (song.parts.begin() + 1);
    // Conductor, drums and lead remain.
    EXPECT_EQ (readBack (handoffSongMidi (song, progression)).getNumTracks(), 3);
    // A loop part without notes still brings them, empty but for their names.
    loop.notes.clear();
    // The loop now stands last among the parts; the chord tracks still follow all played parts, so
    // track 3 is the chords.
    song.parts.push_back (loop);
    const auto withLoop = readBack (handoffSongMidi (song, {}));
    ASSERT_EQ (withLoop.getNumTracks(), 5);
    EXPECT_EQ (withLoop.getTrack (3)->getNumEvents(), 2); // the name and the end
}

TEST (HandoffMidi, TempoAndVelocityBytes)
{
    // The result is 60000000 / bpm, cut to a whole number and held to what three bytes can store.
    // 3 BPM would need 20000000 and stops at 0xFFFFFF; 1e9 BPM would give 0 and is raised to 1.
    const struct
    {
        double bpm;
        int microseconds;
    } tempos[] = { { 120.0, 500000 }, { 90.0, 666666 }, { 92.5, 648648 }, { 3.0, 0xFFFFFF }, { 1.0e9, 1 } };
    for (const auto& t : tempos)
        EXPECT_EQ (tempoMicroseconds (t.bpm), t.microseconds) << t.bpm;

    // The velocity is scaled by 127 and rounded, with a floor of 6: 0.5 gives 63.5 and so 64. The
    // floor keeps a quiet note from becoming velocity 0, which MIDI reads as a note-off. NaN must
    // end at the floor too.
    const struct
    {
        float velocity;
        int byte;
    } velocities[] = { { 0.02f, 6 },  { 0.0f, 6 },   { -1.0f, 6 },
                       { 0.05f, 6 },  { 0.5f, 64 },  { 0.7f, 89 },
                       { 1.0f, 127 }, { 1.4f, 127 }, { std::numeric_limits<float>::quiet_NaN(), 6 } };
    for (const auto& v : velocities)
        EXPECT_EQ (handoffVelocity (v.velocity), v.byte) << v.velocity;
}

TEST (HandoffMidi, AnUnusableTempoMakesNoFile)
{
    // NaN and infinity have to be caught as well as zero and negative tempos. The answer is an
    // empty block, not a file with a made-up tempo.
    for (const double bpm : { 0.0, -120.0, std::nan (""), std::numeric_limits<double>::infinity() })
    {
        auto song = introVerse();
        song.bpm = bpm;
        EXPECT_TRUE (handoffSongMidi (song, {}).isEmpty()) << bpm;
        EXPECT_TRUE (handoffLocatorMidi (song).isEmpty()) << bpm;
        EXPECT_TRUE (handoffChordsMidi (song, {}).isEmpty()) << bpm;
    }
}

TEST (HandoffMidi, TimesStayInsideTheFileAndTheEndComesLast)
{
    auto song = introVerse();
    // Sections out of order: the song's length (from the last one) ends before the verse starts.
    song.sections = { { "verse", 8, 8, 0.6f }, { "intro", 0, 4, 0.3f }, { "before", -2, 1, 0.1f } };
    Part lead;
    lead.name = "lead";
    // The first note runs from beat -1 to beat 1 and is cut to start at 0. The others have a NaN
    // start, an endless length or a start too far out for a tick, and have to be dropped whole.
    lead.notes = { { -1.0, 2.0, 60, 0.8f },
                   { std::nan (""), 1.0, 61, 0.8f },
                   { 1.0, std::numeric_limits<double>::infinity(), 62, 0.8f },
                   { 1.0e12, 1.0, 63, 0.8f } };
    song.parts = { lead };

    // Both files have to keep these rules for their first track, with the same end at the verse's
    // tick.
    for (const auto& block : { handoffSongMidi (song, {}), handoffLocatorMidi (song) })
    {
        const auto file = readBack (block);
        const auto& conductor = *file.getTrack (0);
        const auto& last = conductor.getEventPointer (conductor.getNumEvents() - 1)->message;
        EXPECT_TRUE (last.isEndOfTrackMetaEvent());
        // The last section listed ends at bar -1, but the end marker can't come before the verse
        // marker at 8 * 4 * 960.
        EXPECT_EQ (last.getTimeStamp(), 30720.0);
        for (const auto* e : conductor)
            EXPECT_GE (e->message.getTimeStamp(), 0.0);
    }
    // Only the first note is left, moved to the song start and ending where it did.
    const auto file = readBack (handoffSongMidi (song, {}));
    const auto& notes = *file.getTrack (1);
    ASSERT_EQ (notes.getNumEvents(), 4); // name, on, off, end
    EXPECT_EQ (notes.getEventPointer (1)->message.getTimeStamp(), 0.0);
    // The note ended at beat 1, tick 960, less the one tick by which note-offs come early.
    EXPECT_EQ (notes.getEventPointer (2)->message.getTimeStamp(), 959.0);
}

TEST (HandoffMidi, ChordsFileNamesEveryValidChord)
{
    auto song = introVerse();
    song.title = "S";
    // Left invalid, and placed between the two real chords although it starts after them. It must
    // bring neither a marker nor notes.
    chords::Chord nothing;
    nothing.start = 8.0;
    nothing.length = 4.0;
    const std::vector<chords::Chord> progression{ chord (0, false, 0.0, 4.0, 4), nothing, chord (9, true, 4.0, 4.0, 9) };

    // This conductor has no key signature. The bass class 4 under a C chord gives the name "C/E",
    // and the end follows the last marker with delta 0.
    const Bytes conductor = meta (0, 0x03, text ("S - chords")) + meta (0, 0x51, { 0x07, 0xA1, 0x20 }) + meta (0, 0x58, { 4, 2, 1, 96 }) +
                            meta (0, 0x06, text ("C/E")) + meta (3840, 0x06, text ("Am")) + vlq (0) + endOfTrack;
    const auto file = bytesOf (handoffChordsMidi (song, progression));
    const Bytes start = midiFile ({ conductor }); // the header's track count differs; compare the conductor chunk
    const Bytes conductorChunk (start.begin() + 14, start.end());
    // Must hold before the slices below, whose iterators would otherwise run past the end of the
    // file.
    ASSERT_GT (file.size(), 14 + conductorChunk.size());
    // Fourteen bytes: the id, the length 6 and the body, which counts three tracks: conductor,
    // chords and bass.
    EXPECT_EQ (Bytes (file.begin(), file.begin() + 14), (Bytes{ 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 3, 0x03, 0xC0 }));
    EXPECT_EQ (Bytes (file.begin() + 14, file.begin() + 14 + (long) conductorChunk.size()), conductorChunk);

    const auto read = readBack (handoffChordsMidi (song, progression));
    ASSERT_EQ (read.getNumTracks(), 3);
    EXPECT_EQ (read.getTrack (1)->getEventPointer (0)->message.getTextFromTextMetaEvent(), "chords");
    EXPECT_EQ (read.getTrack (2)->getEventPointer (0)->message.getTextFromTextMetaEvent(), "bass");
    // The name, then two triads of three notes with an on and an off each, then the end.
    EXPECT_EQ (read.getTrack (1)->getNumEvents(), 1 + 12 + 1);
    // The bass plays one note per chord, so two chords make four note events.
    EXPECT_EQ (read.getTrack (2)->getNumEvents(), 1 + 4 + 1);
}

TEST (HandoffMidi, SectionDisplayNames)
{
    // Only the first letter is raised: "pre-chorus B" keeps its second word, and an empty name or
    // one that starts with a digit stays as it is.
    const struct
    {
        const char* stored;
        const char* shown;
    } names[] = {
        { "verse", "Verse" }, { "Chorus", "Chorus" }, { "pre-chorus B", "Pre-chorus B" }, { "", "" }, { "7th heaven", "7th heaven" }
    };
    for (const auto& n : names)
        EXPECT_EQ (sectionDisplayName (n.stored), juce::String::fromUTF8 (n.shown)) << n.stored;
}

TEST (ChordTracks, PitchClassesAndNames)
{
    // The seventh's distance is passed even where there is no seventh, so the plain triads also
    // show that it is ignored there.
    const auto make = [] (int root, bool minor, bool dim, bool seventh, int semis, int bass)
    {
        auto c = chord (root, minor, 0.0, 4.0, bass);
        c.diminished = dim;
        c.seventh = seventh;
        c.seventhSemis = semis;
        return c;
    };
    // Classes start from the root and wrap at 12 without sorting: G7 is 7, then 11, 14 as 2 and 17
    // as 5. A bass other than the root adds a slash to the name but leaves the classes alone.
    const struct
    {
        chords::Chord chord;
        std::vector<int> classes;
        const char* name;
    } cases[] = {
        { make (0, false, false, false, 10, 0), { 0, 4, 7 }, "C" },
        { make (9, true, false, false, 10, 9), { 9, 0, 4 }, "Am" },
        { make (11, false, true, true, 10, 11), { 11, 2, 5, 9 }, "Bdim7" },
        { make (0, false, false, true, 11, 0), { 0, 4, 7, 11 }, "Cmaj7" },
        { make (7, false, false, true, 10, 7), { 7, 11, 2, 5 }, "G7" },
        { make (2, true, false, true, 11, 2), { 2, 5, 9, 1 }, "Dm7" },
        { make (0, false, false, false, 10, 4), { 0, 4, 7 }, "C/E" },
        { make (6, true, false, false, 10, 1), { 6, 9, 1 }, "F#m/C#" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (chords::pitchClasses (c.chord), c.classes) << c.name;
        EXPECT_EQ (chords::name (c.chord), c.name);
    }
    // A default chord is not valid and gets a dash for a name.
    EXPECT_EQ (chords::name (chords::Chord{}), "-");
}

TEST (ChordTracks, VoicingFollowsTheMiddleNote)
{
    // C, then A minor (A stays above, within 6 of the centre), then B diminished seventh.
    auto bdim7 = chord (11, false, 8.0, 4.0, 11);
    // The chord is built as major, so it is the diminished flag that has to lower the third to D
    // and the fifth to F.
    bdim7.diminished = bdim7.seventh = true;
    chords::Chord invalid;
    invalid.start = 12.0;
    invalid.length = 4.0;
    juce::MidiMessageSequence chordTrack, bassTrack, markers;
    chords::chordTracks ({ chord (0, false, 0.0, 4.0, 0), chord (9, true, 4.0, 4.0, 9), bdim7, invalid }, chordTrack, bassTrack, &markers);

    // Groups the note-ons by start tick, in track order, so the lists below also check that notes
    // go from low to high.
    std::map<double, std::vector<int>> voiced;
    for (const auto* e : chordTrack)
        if (e->message.isNoteOn())
            voiced[e->message.getTimeStamp()].push_back (e->message.getNoteNumber());
    // Centre 64 after both triads; B D F A around it: 59 62 65 69.
    EXPECT_EQ (voiced[0.0], (std::vector<int>{ 60, 64, 67 }));
    // A could lie at 57 or 69. Around 64 these are 7 below and 5 above, so 69 wins, while C and E
    // keep their keys.
    EXPECT_EQ (voiced[3840.0], (std::vector<int>{ 60, 64, 69 }));
    EXPECT_EQ (voiced[7680.0], (std::vector<int>{ 59, 62, 65, 69 }));
    // Looking up a missing tick above would have added an empty list, so three entries mean that
    // the invalid chord at tick 11520 played nothing.
    EXPECT_EQ (voiced.size(), 3u);
    EXPECT_EQ (markers.getNumEvents(), 3);
    EXPECT_EQ (bassTrack.getNumEvents(), 6);
    // Event 2 is the second chord's note-on, after the first note's on and off: 36 + 9 is 45.
    EXPECT_EQ (bassTrack.getEventPointer (2)->message.getNoteNumber(), 45);
}

TEST (ChordTracks, DescendingChordsClampOntoOneKeyOnce)
{
    // Each chord pulls the centre down until E major seventh has two tones below 52: both land on
    // 52, which sounds once and is paired with its own note-off.
    auto bdim = chord (11, false, 4.0, 4.0, 11);
    bdim.diminished = true;
    auto emaj7 = chord (4, false, 20.0, 4.0, 4);
    emaj7.seventh = true;
    emaj7.seventhSemis = 11;
    // Putting each tone nearest to the last middle note moves that note from 64 through 62, 60 and
    // 58 to 56 over the first five chords, low enough for the sixth to reach the bottom of the
    // range.
    const std::vector<chords::Chord> progression{ chord (0, false, 0.0, 4.0, 0),  bdim,
                                                  chord (9, true, 8.0, 4.0, 9),   chord (3, false, 12.0, 4.0, 3),
                                                  chord (1, false, 16.0, 4.0, 1), emaj7,
                                                  chord (7, false, 24.0, 0.0, 7) }; // no length: nothing
    juce::MidiMessageSequence chordTrack, bassTrack;
    chords::chordTracks (progression, chordTrack, bassTrack, nullptr);

    std::map<double, std::vector<int>> voiced;
    for (int i = 0; i < chordTrack.getNumEvents(); ++i)
    {
        const auto& m = chordTrack.getEventPointer (i)->message;
        if (!m.isNoteOn())
            continue;
        voiced[m.getTimeStamp()].push_back (m.getNoteNumber());
        // The index is -1 when a note-on was not linked to its note-off, so the track has to come
        // back already paired.
        const int off = chordTrack.getIndexOfMatchingKeyUp (i);
        // Stops here because the next line would use -1 as an event index.
        ASSERT_GE (off, 0);
        EXPECT_EQ (chordTrack.getEventPointer (off)->message.getTimeStamp(), m.getTimeStamp() + 3839.0);
    }
    EXPECT_EQ (voiced[16.0 * 960], (std::vector<int>{ 53, 56, 61 }));
    // Four pitch classes but three keys, since 52 is written once.
    EXPECT_EQ (voiced[20.0 * 960], (std::vector<int>{ 52, 56, 59 }));
    EXPECT_EQ (voiced.size(), 6u);
    // Five triads and the three keys left of E major seventh make 18 notes, each with an on and an
    // off.
    EXPECT_EQ (chordTrack.getNumEvents(), 2 * (3 * 5 + 3));
    // Six chords have a bass note; the seventh has no length and adds none.
    EXPECT_EQ (bassTrack.getNumEvents(), 2 * 6);
}

TEST (ChordTracks, EveryNoteIsPairedAndInRangeOverALongProgression)
{
    // A fixed seed lets a failing progression be run again.
    std::mt19937 rng (87);
    std::vector<chords::Chord> progression;
    double beat = 0.0;
    for (int i = 0; i < 400; ++i)
    {
        // Lengths run from 1 to 4 beats, and the bass is drawn apart from the root, so slash
        // chords are common.
        auto c = chord ((int) (rng() % 12), rng() % 2 == 0, beat, (double) (1 + rng() % 4), (int) (rng() % 12));
        c.diminished = rng() % 5 == 0;
        c.seventh = rng() % 3 == 0;
        c.seventhSemis = rng() % 2 == 0 ? 10 : 11;
        c.valid = rng() % 7 != 0;
        progression.push_back (c);
        // Moves on for invalid chords too, which leaves gaps that the voicing has to cross.
        beat += c.length;
    }
    juce::MidiMessageSequence chordTrack, bassTrack;
    chords::chordTracks (progression, chordTrack, bassTrack, nullptr);
    for (auto* track : { &chordTrack, &bassTrack })
    {
        const bool bass = track == &bassTrack;
        for (int i = 0; i < track->getNumEvents(); ++i)
        {
            const auto& m = track->getEventPointer (i)->message;
            // Chord keys must stay from 52 to 76 however far the middle note drifts. The bass has
            // one octave, 36 plus a class from 0 to 11.
            EXPECT_GE (m.getNoteNumber(), bass ? 36 : 52);
            EXPECT_LE (m.getNoteNumber(), bass ? 47 : 76);
            if (i > 0)
            {
                // Equal times are allowed, as the notes of one chord share a tick.
                EXPECT_GE (m.getTimeStamp(), track->getEventPointer (i - 1)->message.getTimeStamp());
            }
            if (m.isNoteOn())
            {
                const int off = track->getIndexOfMatchingKeyUp (i);
                ASSERT_GE (off, 0);
                // Strictly later, so a note of no length fails.
                EXPECT_GT (track->getEventPointer (off)->message.getTimeStamp(), m.getTimeStamp());
            }
        }
    }
}
