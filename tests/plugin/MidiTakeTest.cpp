// The MIDI take: events paired into notes and merged into the armed MIDI part at the stop.

#include "TakeRig.h"
#include "plugin/ProcessorPeers.h"

namespace
{
using svtest::TakeRig;
using EditOp = sv::song::EditOp;
using Event = SkyvendaleProcessor::TakeEvent;

// Track 0 is a MIDI part that already holds one note and track 1 is left as an ordinary part, so a
// take can be aimed at either kind. A test plays a take in with record() and collects the result
// with stop().
struct MidiRig : TakeRig
{
    MidiRig() : TakeRig ({ { "keys" }, { "vocal (lead)" } })
    {
        song.song.parts[0].midi = true;
        // Beats 2 to 3 at pitch 48, which no test plays, so this note can be told from the
        // recorded ones wherever the merge puts it.
        song.song.parts[0].notes = { { 2.0, 1.0, 48, 0.7f, false, -1 } };
        svtest::openIn (p(), song);
    }

    /** Starts recording mode into track, as the record button does, with events already played. */
    void record (int track, const std::vector<Event>& events)
    {
        auto& processor = p();
        // Both stores are emptied, the ring and the list it drains into, so a second take in the
        // same rig starts without events from the first.
        svtest::takesOf (processor).takeEventRing.clear();
        svtest::takesOf (processor).takeEvents.clear();
        svtest::takesOf (processor).takeEventsTrack = track;
        svtest::takesOf (processor).midiTakeOn = true;
        // The events go only into the ring, so stopRecording() has to drain it before it can pair
        // them.
        for (const auto& e : events)
            svtest::takesOf (processor).takeEventRing.push (e);
    }

    /** Stops recording and reads the queued pairs and the notes stored for track 0. */
    std::pair<Pairs, std::vector<sv::song::Note>> stop()
    {
        Pairs pairs;
        std::vector<sv::song::Note> notes;
        // The stop and both reads happen inside one withLock() call, and the results are copied
        // into locals that outlive it.
        p().song.withLock (
            [&] (sv::song::EditArgs& args, sv::song::Status&)
            {
                p().takes.stopRecording();
                pairs = p().song.queuedEdits();
                notes = args.notes[0];
            });
        return { pairs, notes };
    }
};

TEST (MidiTake, EventsBecomeNotesMergedIntoThePartInStartOrder)
{
    MidiRig rig;
    rig.record (0, {
                       { 0.0, 60, 0.8f, true },
                       { 0.02, 60, 0.0f, false }, // a tap: 0.0625 beats
                       { 1.0, 62, 0.01f, true },  // too soft: 0.05
                       { 1.5, 62, 0.0f, false },
                       { 3.0, 64, 1.5f, true }, // too hard: 1
                       { 3.5, 64, 0.0f, false },
                   });
    const auto [pairs, notes] = rig.stop();
    // The three notes reach track 0 as one queued notes edit, not as one edit per note.
    EXPECT_EQ (pairs, (TakeRig::Pairs{ { 0, EditOp::notes } }));
    ASSERT_EQ (notes.size(), 4u);
    EXPECT_EQ (notes[0], (sv::song::Note{ 0.0, 0.0625, 60, 0.8f, false, -1 }));
    EXPECT_EQ (notes[1], (sv::song::Note{ 1.0, 0.5, 62, 0.05f, false, -1 }));
    EXPECT_EQ (notes[2], (sv::song::Note{ 2.0, 1.0, 48, 0.7f, false, -1 })) << "the part's own note, in start order";
    EXPECT_EQ (notes[3], (sv::song::Note{ 3.0, 0.5, 64, 1.0f, false, -1 }));
    // Only recorded notes are counted: 3, although the part now holds 4.
    EXPECT_EQ (rig.messages, juce::StringArray ("Recorded 3 notes into keys"));
    EXPECT_FALSE (svtest::takesOf (rig.p()).midiTakeOn.load());
    EXPECT_TRUE (svtest::takesOf (rig.p()).takeEvents.empty());
}

TEST (MidiTake, HeldAndRepeatedNotesCloseWhereTheTakeSays)
{
    MidiRig rig;
    rig.record (0, {
                       { 0.5, 67, 0.5f, true },
                       { 1.0, 60, 0.6f, true },
                       { 2.0, 60, 0.7f, true }, // closes the first 60 at its onset
                       { 4.0, 72, 0.4f, true },
                       { 4.1, 72, 0.0f, false },
                   });
    const auto [pairs, notes] = rig.stop();
    ASSERT_EQ (notes.size(), 5u);
    EXPECT_EQ (notes[0].pitch, 67);
    // This 67 never gets a note-off, so it ends at the take's last event: 4.1 - 0.5 = 3.6 beats.
    EXPECT_NEAR (notes[0].length, 3.6, 1e-9) << "held: to the last event";
    EXPECT_EQ (notes[1], (sv::song::Note{ 1.0, 1.0, 60, 0.6f, false, -1 }));
    // The own note and the second 60 both start at beat 2, and the own one comes first.
    EXPECT_EQ (notes[2].pitch, 48) << "the part's own note";
    EXPECT_EQ (notes[3].pitch, 60);
    EXPECT_EQ (notes[3].start, 2.0);
    EXPECT_NEAR (notes[3].length, 2.1, 1e-9);
    EXPECT_EQ (notes[4].pitch, 72);
    EXPECT_NEAR (notes[4].length, 0.1, 1e-9);
    EXPECT_EQ (rig.messages, juce::StringArray ("Recorded 4 notes into keys"));

    MidiRig late;
    late.record (0, { { 0.0, 50, 0.5f, true }, { 3.9, 50, 0.0f, false }, { 4.0, 52, 0.5f, true } });
    const auto [ignored, heldShort] = late.stop();
    ASSERT_EQ (heldShort.size(), 3u);
    // The 52 starts on the last event, so closing it there would give 4.0 - 4.0 = 0 beats. A held
    // note is raised to 0.25, more than the 0.0625 a released tap gets.
    EXPECT_EQ (heldShort[2], (sv::song::Note{ 4.0, 0.25, 52, 0.5f, false, -1 })) << "at least a quarter beat";
    EXPECT_EQ (late.messages, juce::StringArray ("Recorded 2 notes into keys"));
}

TEST (MidiTake, TakesThatAddNothingChangeNothing)
{
    const struct
    {
        const char* label;
        int track;
        std::vector<Event> events;
    } cases[] = {
        { "only note-offs", 0, { { 1.0, 60, 0.0f, false }, { 2.0, 61, 0.0f, false } } },
        { "no events", 0, {} },
        { "not a MIDI part", 1, { { 0.0, 60, 0.8f, true }, { 1.0, 60, 0.0f, false } } },
        { "no such track", 7, { { 0.0, 60, 0.8f, true } } },
        { "no track armed", -1, { { 0.0, 60, 0.8f, true } } },
    };
    for (const auto& c : cases)
    {
        MidiRig rig;
        rig.record (c.track, c.events);
        const auto [pairs, notes] = rig.stop();
        EXPECT_TRUE (pairs.empty()) << c.label;
        EXPECT_TRUE (rig.messages.isEmpty()) << c.label;
        // Recording mode ends even when the take adds nothing.
        EXPECT_FALSE (svtest::takesOf (rig.p()).midiTakeOn.load()) << c.label;
    }

    MidiRig one;
    one.record (0, { { 0.0, 60, 0.8f, true }, { 1.0, 60, 0.0f, false } });
    one.stop();
    EXPECT_EQ (one.messages, juce::StringArray ("Recorded 1 note into keys"));
}

TEST (MidiTake, TheStopHandsARunningAudioTakeOnAndDoesNothingWhenRecordingIsOff)
{
    MidiRig rig;
    auto& p = rig.p();
    // An audio take is running and the end mark is set, but midiTakeOn is still off, so the first
    // stop must leave these flags as they are.
    svtest::takesOf (p).recording = true;
    svtest::takesOf (p).midiTakeEnded = true;
    rig.stop(); // recording mode is off
    EXPECT_TRUE (svtest::takesOf (p).recording.load());
    EXPECT_FALSE (svtest::takesOf (p).recordKeep.load());
    EXPECT_TRUE (svtest::takesOf (p).midiTakeEnded.load());

    // With recording mode on, even an empty MIDI take ends the audio take: recording drops,
    // recordKeep is raised and the end mark is cleared.
    rig.record (0, {});
    rig.stop();
    EXPECT_FALSE (svtest::takesOf (p).recording.load());
    EXPECT_TRUE (svtest::takesOf (p).recordKeep.load());
    EXPECT_FALSE (svtest::takesOf (p).midiTakeEnded.load());
}

TEST (MidiTake, DrainingMovesEveryWaitingEventInOrder)
{
    MidiRig rig;
    auto& p = rig.p();
    // Events 0 to 4094 fit and the later ones are dropped, so the last one kept has time 4094.
    for (int i = 0; i < 5000; ++i) // more than the ring holds: it keeps 4095
        svtest::takesOf (p).takeEventRing.push ({ (double) i, 60, 0.5f, true });
    p.takes.drainMidiTake();
    ASSERT_EQ (svtest::takesOf (p).takeEvents.size(), 4095u);
    EXPECT_EQ (svtest::takesOf (p).takeEvents.back().time, 4094.0);
    // The first drain made room in the ring, and the second appends to the list: 4095 + 1 = 4096.
    svtest::takesOf (p).takeEventRing.push ({ 9.0, 61, 0.5f, false });
    p.takes.drainMidiTake();
    ASSERT_EQ (svtest::takesOf (p).takeEvents.size(), 4096u);
    EXPECT_EQ (svtest::takesOf (p).takeEvents.back().note, 61);
}
} // namespace
