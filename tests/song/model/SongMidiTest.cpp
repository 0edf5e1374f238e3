/*
 * Checks the MIDI export by writing songs to disk and reading the bytes back with JUCE's own
 * reader, so the tests see what another program would see. The first track carries the name,
 * tempo, metre, mode and section markers, and each part follows as a track of its own. Times are
 * in ticks at 960 to the quarter note, so a 4/4 bar has 3840. The tests build on twoSections, add
 * parts where they need notes, and look events up with findEvent or walk a track in order.
 */
#include "song/model/SongMidi.h"

#include <gtest/gtest.h>
#include <map>
#include <tuple>

using namespace sv::song;

namespace
{
/** The song's MIDI file written to disk and read back by the framework's own reader. */
juce::MidiFile roundTrip (const Song& song)
{
    const auto file = juce::File::createTempFile (".mid");
    EXPECT_TRUE (writeMidi (song, file));
    juce::FileInputStream in (file);
    juce::MidiFile read;
    EXPECT_TRUE (read.readFrom (in));
    file.deleteFile();
    return read;
}

// Returns the first match in track order, or nullptr. The pointer belongs to the sequence, so the
// MidiFile has to outlive it.
const juce::MidiMessageSequence::MidiEventHolder* findEvent (const juce::MidiMessageSequence& seq,
                                                             const std::function<bool (const juce::MidiMessage&)>& match)
{
    for (int i = 0; i < seq.getNumEvents(); ++i)
        if (match (seq.getEventPointer (i)->message))
            return seq.getEventPointer (i);
    return nullptr;
}

Song twoSections()
{
    Song s;
    s.title = "night drive";
    s.bpm = 120.0;
    // The sections end at bar 24, which also sets the expected length of the first track.
    s.sections = { { "intro", 0, 8, 0.3f }, { "verse", 8, 16, 0.6f } };
    return s;
}
} // namespace

TEST (SongMidi, FirstTrackHoldsTempoMetreModeAndMarkers)
{
    auto song = twoSections();
    song.minor = true;
    const auto midi = roundTrip (song);
    EXPECT_EQ (midi.getTimeFormat(), 960);
    // A song without parts still has its first track, and part n is found at track n + 1.
    ASSERT_EQ (midi.getNumTracks(), 1);
    const auto& first = *midi.getTrack (0);

    auto* name = findEvent (first, [] (auto& m) { return m.isTrackNameEvent(); });
    ASSERT_NE (name, nullptr);
    EXPECT_EQ (name->message.getTextFromTextMetaEvent(), "night drive");
    auto* tempo = findEvent (first, [] (auto& m) { return m.isTempoMetaEvent(); });
    ASSERT_NE (tempo, nullptr);
    EXPECT_NEAR (tempo->message.getTempoSecondsPerQuarterNote(), 0.5, 1e-9);
    auto* metre = findEvent (first, [] (auto& m) { return m.isTimeSignatureMetaEvent(); });
    ASSERT_NE (metre, nullptr);
    const auto* metreData = metre->message.getMetaEventData();
    // The second byte is a power of two: 2 stands for 2^2 = 4, so the metre is 4/4.
    EXPECT_EQ (std::vector<int> (metreData, metreData + 4), (std::vector<int>{ 4, 2, 1, 96 }));
    auto* key = findEvent (first, [] (auto& m) { return m.isKeySignatureMetaEvent(); });
    ASSERT_NE (key, nullptr);
    EXPECT_EQ (key->message.getKeySignatureNumberOfSharpsOrFlats(), 0);
    EXPECT_FALSE (key->message.isKeySignatureMajorKey());

    std::vector<std::pair<juce::String, double>> markers;
    // Type 6 is a marker. The type must be checked too, since the track name also counts as a text
    // event.
    for (int i = 0; i < first.getNumEvents(); ++i)
        if (first.getEventPointer (i)->message.isTextMetaEvent() && first.getEventPointer (i)->message.getMetaEventType() == 6)
            markers.emplace_back (first.getEventPointer (i)->message.getTextFromTextMetaEvent(),
                                  first.getEventPointer (i)->message.getTimeStamp());
    ASSERT_EQ (markers.size(), 2u);
    EXPECT_EQ (markers[0], std::make_pair (juce::String ("intro"), 0.0));
    EXPECT_EQ (markers[1], std::make_pair (juce::String ("verse"), 30720.0));
    // The track lasts until the song ends, not just to its last marker: 24 * 3840 = 92160.
    EXPECT_EQ (first.getEndTime(), 92160.0);

    song.bpm = 90.0;
    song.minor = false;
    const auto slower = roundTrip (song);
    const auto* t90 = findEvent (*slower.getTrack (0), [] (auto& m) { return m.isTempoMetaEvent(); });
    const auto* d = t90->message.getMetaEventData();
    // The tempo is three bytes, highest first, in microseconds per quarter note: 60000000 / 90 =
    // 666666.67, cut to 666666.
    EXPECT_EQ ((d[0] << 16) | (d[1] << 8) | d[2], 666666);
    EXPECT_TRUE (findEvent (*slower.getTrack (0), [] (auto& m) { return m.isKeySignatureMetaEvent(); })->message.isKeySignatureMajorKey());
}

TEST (SongMidi, NotesLandOnTheirTicksAndChannels)
{
    auto song = twoSections();
    Part bass;
    bass.name = "bass";
    bass.kind = PartKind::bass;
    // The second note starts on the same key exactly where the first one ends, at beat 2.
    bass.notes = { { 1.5, 0.5, 40, 1.0f }, { 2.0, 1.0, 40, 0.5f } };
    Part drums;
    drums.name = "drums";
    drums.kind = PartKind::drums;
    drums.notes = { { 0.0, 0.25, 36, 0.01f } };
    Part empty;
    // A part without notes keeps its named track, so the tracks after it do not move up.
    empty.name = "pad";
    Part odd;
    odd.name = "odd";
    odd.notes = { { 4.0, 0.0, 130, 0.8f }, { 5.0, 1.0, -5, std::nanf ("") } }; // zero length, out-of-range pitches
    song.parts = { bass, drums, empty, odd };

    const auto midi = roundTrip (song);
    ASSERT_EQ (midi.getNumTracks(), 5);

    const auto& b = *midi.getTrack (1);
    auto* on = findEvent (b, [] (auto& m) { return m.isNoteOn(); });
    ASSERT_NE (on, nullptr);
    EXPECT_EQ (on->message.getTimeStamp(), 1440.0);
    EXPECT_EQ (on->message.getChannel(), 1);
    EXPECT_EQ (on->message.getVelocity(), 127);
    auto* off = findEvent (b, [] (auto& m) { return m.isNoteOff (true); });
    ASSERT_NE (off, nullptr);
    // The note ends at 2.0 * 960 = 1920, but its note-off comes one tick earlier, so the key is
    // free when it is struck again at 1920.
    EXPECT_EQ (off->message.getTimeStamp(), 1919.0);
    EXPECT_EQ (off->message.getVelocity(), 0);

    auto* hit = findEvent (*midi.getTrack (2), [] (auto& m) { return m.isNoteOn(); });
    ASSERT_NE (hit, nullptr);
    EXPECT_EQ (hit->message.getChannel(), 10);
    // 0.01 * 127 is about 1, but velocities do not go below 6. A note-on with velocity 0 would
    // count as a note-off.
    EXPECT_EQ (hit->message.getVelocity(), 6);

    const auto& pad = *midi.getTrack (3);
    int notes = 0;
    for (int i = 0; i < pad.getNumEvents(); ++i)
        notes += pad.getEventPointer (i)->message.isNoteOnOrOff() ? 1 : 0;
    EXPECT_EQ (notes, 0);
    EXPECT_NE (findEvent (pad, [] (auto& m) { return m.isTrackNameEvent() && m.getTextFromTextMetaEvent() == "pad"; }), nullptr);

    // Clamped pitches, and a zero-length note whose note-off does not come before its note-on.
    auto o = *midi.getTrack (4);
    o.updateMatchedPairs();
    std::vector<int> keys;
    for (int i = 0; i < o.getNumEvents(); ++i)
    {
        const auto* e = o.getEventPointer (i);
        if (!e->message.isNoteOn())
            continue;
        keys.push_back (e->message.getNoteNumber());
        ASSERT_NE (e->noteOffObject, nullptr);
        EXPECT_GE (e->noteOffObject->message.getTimeStamp(), e->message.getTimeStamp());
        // The second note's velocity is NaN, and it still has to come out as an audible note.
        EXPECT_GE (e->message.getVelocity(), 6);
    }
    EXPECT_EQ (keys, (std::vector<int>{ 127, 0 }));
}

// A drum track's duplicate hits at one instant, a hit shorter than a tick and a note struck again
// while it still sounds: each key sounds once at a time, every note-off after its own note-on.
TEST (SongMidi, EachKeySoundsOnceAtATime)
{
    auto song = twoSections();
    Part drums;
    drums.name = "drums";
    drums.kind = PartKind::drums;
    // A start at beat 1.0002 is tick 960.19 and falls on 960 together with the hit at beat 1. Key
    // 38 is struck again at beat 2.5 while its first note would last until beat 4.
    drums.notes = { { 0.0, 0.25, 36, 0.5f }, { 0.0, 0.5, 36, 0.9f },  { 1.0, 0.0001, 36, 0.7f }, { 1.0002, 0.25, 36, 0.7f },
                    { 2.0, 2.0, 38, 0.7f },  { 2.5, 0.25, 38, 0.7f }, { 2.0, 0.1, 42, 0.7f },    { 3.0, 0.0001, 42, 0.7f } };
    song.parts = { drums };
    const auto midi = roundTrip (song);
    ASSERT_EQ (midi.getNumTracks(), 2);
    const auto& t = *midi.getTrack (1);

    std::map<int, double> sounding; // key -> tick of its note-on
    // Key, start tick, end tick and velocity, with -1 as the end while the note is still open.
    std::vector<std::tuple<int, double, double, int>> notes;
    for (int i = 0; i < t.getNumEvents(); ++i)
    {
        const auto& m = t.getEventPointer (i)->message;
        if (m.isNoteOn())
        {
            // Where a note is cut at the tick of the next strike, the note-off must come first in
            // the track, or the key would still be sounding here.
            EXPECT_EQ (sounding.count (m.getNoteNumber()), 0u) << "key " << m.getNoteNumber() << " struck while sounding";
            sounding[m.getNoteNumber()] = m.getTimeStamp();
            notes.emplace_back (m.getNoteNumber(), m.getTimeStamp(), -1.0, m.getVelocity());
        }
        else if (m.isNoteOff())
        {
            auto on = sounding.find (m.getNoteNumber());
            ASSERT_NE (on, sounding.end()) << "a note-off without its note-on at " << m.getTimeStamp();
            EXPECT_GT (m.getTimeStamp(), on->second);
            // Closes the open note of this key; earlier notes of the same key already have an end
            // and are left alone.
            for (auto& n : notes)
                if (std::get<0> (n) == m.getNoteNumber() && std::get<2> (n) < 0)
                    std::get<2> (n) = m.getTimeStamp();
            sounding.erase (on);
        }
    }
    EXPECT_TRUE (sounding.empty());
    // In order of note-on. The first hit takes its velocity from 0.9 * 127 = 114 and its end from
    // 0.5 * 960 - 1 = 479. A cut note ends right on the new strike, at 2400, without the one-tick
    // gap, and does not resume after it.
    const std::vector<std::tuple<int, double, double, int>> expected{
        { 36, 0.0, 479.0, 114 },    // the two hits at one instant: the loudest, the longest
        { 36, 960.0, 1199.0, 89 },  // within a tick is one instant too
        { 38, 1920.0, 2400.0, 89 }, // cut where it strikes again
        { 42, 1920.0, 2015.0, 89 }, { 38, 2400.0, 2639.0, 89 }, { 42, 2880.0, 2881.0, 89 }, // shorter than a tick: one tick
    };
    EXPECT_EQ (notes, expected);
}

TEST (SongMidi, UnwritableFileIsReported)
{
    const auto dir = juce::File::createTempFile ("");
    // The path's parent is an ordinary file, so nothing can be created below it and writing has to
    // fail, whatever rights the user running the test has.
    ASSERT_TRUE (dir.replaceWithText ("a file, not a folder"));
    EXPECT_FALSE (writeMidi (twoSections(), dir.getChildFile ("song.mid")));
    dir.deleteFile();
}
