// MIDI input: which instrument each event reaches, the pad mappings, the live instrument's held keys
// and key events, the computer keyboard's notes, the Draw & sing take, and bad input.

#include "PluginTestEnvironment.h"
#include "plugin/ProcessorPeers.h"
#include "support/AllocationCounter.h"

#include <atomic>
#include <functional>
#include <thread>

namespace
{
using sv::plugin::HeadlessHost;

// Takes the value in the parameter's own units and converts it to the 0 to 1 range that the host
// call expects. The id has to exist, because getParameter returns null for an unknown one.
void set (SkyvendaleProcessor& p, const char* id, float value)
{
    auto* q = p.parameters.getParameter (id);
    q->setValueNotifyingHost (q->convertTo0to1 (value));
}

// Raw bytes let the tests send data bytes above 127. The 3 is only an upper limit: MidiBuffer
// works out the real length from the status byte, so a program change is stored as two bytes.
void add (juce::MidiBuffer& midi, int status, int data1, int data2, int position)
{
    const juce::uint8 bytes[3] = { (juce::uint8) status, (juce::uint8) data1, (juce::uint8) data2 };
    midi.addEvent (bytes, 3, position);
}

// The default position of 5 is what the armed track's beat is worked out from. A velocity of 0
// turns the event into a note-off.
juce::MidiBuffer noteOn (int note, int velocity = 100, int position = 5)
{
    juce::MidiBuffer midi;
    add (midi, 0x93, note, velocity, position); // channels are ignored
    return midi;
}

// A song that plays on the built-in transport, so the armed track's notes are stamped into the
// take's ring (no stems: the song stage renders silence).
void rollSong (SkyvendaleProcessor& p)
{
    svtest::transportOf (p).songBpm = 120.0;
    // Ten minutes at 48 kHz, far longer than the few blocks a test runs, so the song does not end
    // during it.
    svtest::transportOf (p).songLength = 48000 * 600;
    svtest::transportOf (p).playFrom = 0.0;
    svtest::transportOf (p).songPlaying = true;
}

// Taking the hits empties the ring, so a second call sees only what was struck since the first.
std::vector<int> padsHit (SkyvendaleProcessor& p)
{
    std::vector<int> pads;
    for (const auto& hit : p.pads.takePadHits())
        pads.push_back (hit.pad);
    return pads;
}

TEST (MidiRouting, DrumNoteForMapsEveryNoteOntoAPad)
{
    // Neighbouring drum sounds share a pad, as 35 with 36 and 40 with 38. The rows from 60 on are
    // notes without a pad of their own, and they agree with a fold by the remainder of 8: 7 and
    // 127 both leave 7 and both give 37.
    const std::pair<int, int> table[] = { { 35, 36 }, { 36, 36 }, { 37, 37 }, { 38, 38 }, { 39, 39 }, { 40, 38 }, { 41, 45 },
                                          { 42, 42 }, { 43, 45 }, { 44, 42 }, { 45, 45 }, { 46, 46 }, { 47, 45 }, { 48, 45 },
                                          { 49, 49 }, { 50, 45 }, { 57, 49 }, { 70, 70 }, { 60, 36 }, { 61, 38 }, { 0, 42 },
                                          { 1, 46 },  { 2, 45 },  { 3, 70 },  { 7, 37 },  { 127, 37 } };
    for (const auto& [in, out] : table)
        EXPECT_EQ (sv::plugin::Pads::drumNoteFor (in), out) << in;
}

// One note-on at sample 5 under each screen state; exactly one receiver gets it.
TEST (MidiRouting, EachNoteReachesOneInstrumentChosenByWhatIsOnScreen)
{
    enum Receiver
    {
        grainsSynth,
        chopPad,
        drumPad,
        armedTrack,
        liveInstrument,
        nobody
    };
    struct Case
    {
        const char* name;
        std::function<void (SkyvendaleProcessor&)> setUp;
        Receiver expected;
        // What the number means depends on the receiver. On the chop panel note 60 is pad (60 -
        // 36) % 16 = 8; on the drum pads it is the pad's note, 36. It stays -1 where no pad is
        // expected.
        int pad = -1;
    };
    // Choosing the track is not enough for the pad panel to count as on screen. It also needs a
    // recent tick, which the panel gives while it is shown.
    const auto freshPanel = [] (SkyvendaleProcessor& p, int track)
    {
        p.pads.setPadTrack (track);
        p.pads.panelTicked();
    };
    const Case cases[] = {
        { "grains page over a chop panel",
          [&] (SkyvendaleProcessor& p)
          {
              // Rivals are set up on purpose: the grains page has to win over a chop panel and a
              // fresh pad panel that could both take the note.
              svtest::soundsOf (p).grainsPageShown = true;
              p.pads.setChopTrack (2);
              freshPanel (p, 1);
          },
          grainsSynth },
        { "chop panel over the pad panel",
          [&] (SkyvendaleProcessor& p)
          {
              p.pads.setChopTrack (2);
              freshPanel (p, 1);
          },
          chopPad, 8 },
        { "pad panel on screen", [&] (SkyvendaleProcessor& p) { freshPanel (p, 1); }, drumPad, 36 },
        { "pad panel hidden for 900 ms falls through to the armed track",
          [&] (SkyvendaleProcessor& p)
          {
              p.pads.setPadTrack (1);
              // Moves the last tick 900 ms into the past, which makes the panel stale without the
              // test having to sleep.
              svtest::padsOf (p).padPanelTime = juce::Time::getMillisecondCounter() - 900;
              svtest::takesOf (p).midiTakeTrack = 3;
          },
          armedTrack },
        { "an armed track closes the pad panel",
          [&] (SkyvendaleProcessor& p)
          {
              freshPanel (p, 1);
              svtest::takesOf (p).midiTakeTrack = 3;
          },
          armedTrack },
        { "pad panel hidden, nothing armed",
          [&] (SkyvendaleProcessor& p)
          {
              p.pads.setPadTrack (1);
              svtest::padsOf (p).padPanelTime = juce::Time::getMillisecondCounter() - 900;
          },
          liveInstrument },
        { "sound page hidden", [] (SkyvendaleProcessor& p) { p.pads.setSoundPageShown (false); }, nobody },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case gets a new processor, so no held key, hit or panel time carries over from the
        // case before.
        HeadlessHost host;
        host.prepare (48000.0, 512);
        auto& p = host.processor();
        p.pads.setSoundPageShown (true);
        svtest::takesOf (p).midiTakeOn = true;
        rollSong (p);
        // Runs after the common settings so that a case can overrule them, as the last one does by
        // hiding the sound page.
        c.setUp (p);
        host.process (512, noteOn (60));

        // Read once into a list, because taking the hits removes them.
        const auto pads = padsHit (p);
        EXPECT_EQ (svtest::soundsOf (p).grains.noteOnCount.load(), c.expected == grainsSynth ? 1 : 0);
        EXPECT_EQ (pads.size(), c.expected == chopPad || c.expected == drumPad ? 1u : 0u);
        if (!pads.empty())
            EXPECT_EQ (pads[0], c.pad);
        EXPECT_EQ (svtest::takesOf (p).takeEventRing.size(), c.expected == armedTrack ? 1 : 0);
        EXPECT_EQ (p.pads.heldKeys().test (60), c.expected == liveInstrument);
        EXPECT_EQ (p.pads.liveKeys().size(), c.expected == liveInstrument ? 1u : 0u);
        SkyvendaleProcessor::TakeEvent e;
        // The ring is popped only where an event is expected; its size has been checked just
        // above.
        if (c.expected == armedTrack && svtest::takesOf (p).takeEventRing.pop (e))
        {
            // At 120 bpm there are 2 beats a second, so sample 5 lies at 5 / 48000 * 2, about
            // 0.000208 beats.
            EXPECT_DOUBLE_EQ (e.time, 5.0 * 120.0 / 60.0 / 48000.0); // the song's beat at sample 5
            EXPECT_EQ (e.note, 60);
            EXPECT_FLOAT_EQ (e.velocity, 100.0f / 127.0f);
            EXPECT_TRUE (e.on);
        }
    }
}

TEST (MidiRouting, PadPanelsMapNotesAndSoundThePadsWithoutWaiting)
{
    HeadlessHost host;
    host.prepare (48000.0, 512);
    auto& p = host.processor();

    p.pads.setChopTrack (0);
    juce::MidiBuffer midi;
    for (int note : { 36, 52, 51, 35, 0 })
        add (midi, 0x90, note, 90, 0);
    add (midi, 0x80, 36, 0, 1); // offs do nothing on a pad panel
    host.process (512, midi);
    // Pads repeat every 16 notes from 36 in both directions: 52 is 16 above and gives 0 again, 35
    // is one below and gives 15, and 0 is 36 below and gives 12. The remainder must therefore
    // never be negative.
    EXPECT_EQ (padsHit (p), (std::vector<int>{ 0, 0, 15, 15, 12 }));

    // The chop panel goes before the pad panel, so it has to be closed for the drum pads to get
    // notes.
    p.pads.setChopTrack (-1);
    p.pads.setPadTrack (4);
    p.pads.panelTicked();
    auto sample = std::make_shared<juce::AudioBuffer<float>> (2, 48000);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (sample->getWritePointer (c), 0.5f, 48000);
    p.pads.drums().setSamples ({ { 36, sample } });
    juce::MidiBuffer drums;
    for (int note : { 60, 61, 57 })
        add (drums, 0x99, note, 127, 3);
    const auto r = host.process (512, drums);
    // Only pad 36 has a sample, yet all three hits are reported: a hit does not depend on the pad
    // making a sound.
    EXPECT_EQ (padsHit (p), (std::vector<int>{ 36, 38, 49 }));
    EXPECT_GT (r.peakLeft, 0.1f) << "pad 36 sounds in the same block";
    // Notes played on pad panels never enter the held set, so the live instrument has nothing left
    // hanging.
    EXPECT_EQ (p.pads.heldKeys().count(), 0u);
}

// The callback writes its pad hits into a ring and never waits for the pad editors: with an
// editor taking hits all the while every hit arrives in order, and with none taking them the
// callback drops what does not fit instead of waiting or growing a list.
TEST (MidiRouting, PadHitsNeverWaitForThePadEditors)
{
    HeadlessHost host;
    host.prepare (48000.0, 512);
    auto& p = host.processor();
    p.pads.setChopTrack (0);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (2048); // as the VST3 wrapper sizes it
    // Runs one block for each hit and adds up the heap calls. The number of the first block sets
    // the pad, so blocks (1, 7) strikes pad 7.
    auto blocks = [&] (int count, int first)
    {
        std::size_t heapCalls = 0;
        for (int b = first; b < first + count; ++b)
        {
            buffer.clear();
            midi.clear();
            add (midi, 0x90, 36 + b % 16, 100, b % 512); // chop pad b % 16
            // Starts counting only after the buffer and the MIDI have been filled, so that the sum
            // covers processBlock and not the test's own work.
            svtest::ScopedAllocationCount counted;
            p.processBlock (buffer, midi);
            heapCalls += counted.count();
        }
        return heapCalls;
    };

    std::atomic<bool> stop{ false };
    std::vector<int> taken;
    std::thread editor (
        [&]
        {
            while (!stop.load())
                for (const auto& hit : p.pads.takePadHits())
                    taken.push_back (hit.pad);
        });
    const auto heapCalls = blocks (3000, 0);
    stop = true;
    // Joined before the leftovers are taken, so that taken has one writer at a time and the last
    // hits land behind those the thread collected.
    editor.join();
    for (int pad : padsHit (p))
        taken.push_back (pad);
    EXPECT_EQ (heapCalls, 0u);
    ASSERT_EQ (taken.size(), 3000u);
    // Hit i came from block i, so the pads must run 0 to 15 over and over. A lost, doubled or
    // swapped hit breaks the pattern at its index.
    for (size_t i = 0; i < taken.size(); ++i)
        ASSERT_EQ (taken[i], (int) (i % 16)) << "hit " << i;

    EXPECT_EQ (blocks (600, 0), 0u) << "nobody takes the hits";
    const auto kept = padsHit (p);
    ASSERT_EQ (kept.size(), (size_t) sv::plugin::Pads::maxPadHits);
    // Block 511 struck pad 511 % 16 = 15. Had later hits pushed out older ones, another block's
    // pad would stand here.
    EXPECT_EQ (kept[511], 511 % 16) << "the oldest are kept, the newest dropped";
    EXPECT_EQ (blocks (1, 7), 0u);
    EXPECT_EQ (padsHit (p), (std::vector<int>{ 7 })) << "room again once taken";
}

TEST (MidiRouting, TheArmedTrackPlaysItsSynthOrThePadsAndKeepsAtMost256Notes)
{
    HeadlessHost host;
    host.prepare (48000.0, 512);
    auto& p = host.processor();
    rollSong (p);
    // The track's synth sounds only if the loaded live track is the armed one, so both are set to
    // 2 here.
    svtest::takesOf (p).midiTakeTrack = 2;
    svtest::soundsOf (p).liveTrackLoaded = true;
    svtest::soundsOf (p).liveTrack = 2;

    juce::MidiBuffer midi;
    add (midi, 0x90, 64, 80, 0);
    add (midi, 0xB0, 123, 0, 1); // neither a note-on nor a note-off: not the armed track's
    add (midi, 0x80, 64, 0, 2);
    host.process (512, midi);
    EXPECT_EQ (svtest::soundsOf (p).trackGrains.noteOnCount.load(), 1);
    EXPECT_EQ (svtest::soundsOf (p).trackGrains.heldNotes.load(), 0);
    // Playing and recording are separate: the synth got the note above, but nothing is kept while
    // midiTakeOn is false.
    EXPECT_EQ (svtest::takesOf (p).blockEventCount, 0) << "no take is running";
    EXPECT_EQ (svtest::takesOf (p).takeEventRing.size(), 0);

    svtest::takesOf (p).midiTakeOn = true;
    juce::MidiBuffer busy;
    // One event on each sample, even ones on and odd ones off. Of these 300, the 44 after the
    // first 256 do not fit.
    for (int i = 0; i < 300; ++i)
        add (busy, i % 2 == 0 ? 0x90 : 0x80, 40 + i % 40, 70, i);
    host.process (512, busy);
    EXPECT_EQ (svtest::takesOf (p).blockEventCount, 0) << "stamped into the take's ring";
    ASSERT_EQ (svtest::takesOf (p).takeEventRing.size(), 256);
    SkyvendaleProcessor::TakeEvent e;
    // Each pop overwrites e, so after the loop it holds the last event kept, number 255. That is
    // odd, so it is a note-off.
    for (int i = 0; i < 256; ++i)
        svtest::takesOf (p).takeEventRing.pop (e);
    EXPECT_FALSE (e.on);
    // The song has already rolled through one block, so the event is at sample 512 + 255 = 767, or
    // about 0.03196 beats.
    EXPECT_DOUBLE_EQ (e.time, (512.0 + 255.0) * 120.0 / 60.0 / 48000.0); // the second block's sample 255
}

TEST (MidiRouting, TheLiveInstrumentHoldsKeysAndGetsKeyEventsInPlayMode)
{
    HeadlessHost host;
    host.prepare (48000.0, 512);
    auto& p = host.processor();
    p.pads.setSoundPageShown (true);

    // "chord": only the held set changes.
    set (p, "keymode", 1.0f);
    host.process (512, noteOn (60));
    EXPECT_TRUE (p.pads.heldKeys().test (60));
    EXPECT_TRUE (p.pads.liveKeys().empty());
    host.process (512, noteOn (60, 0)); // velocity 0 is a note-off
    EXPECT_FALSE (p.pads.heldKeys().any());
    EXPECT_TRUE (p.pads.liveKeys().empty());

    // "play": the events, and an all-notes-off sends offs for the held keys in ascending order.
    set (p, "keymode", 0.0f);
    juce::MidiBuffer midi;
    add (midi, 0x90, 64, 127, 10);
    // Pressed after 64 and on another channel. The offs below still come as 60, then 64, which
    // shows that they follow the note numbers and not the order of playing.
    add (midi, 0x91, 60, 64, 20);
    // Sent on a third channel and still releases both keys, because the held set does not keep
    // channels apart.
    add (midi, 0xB5, 120, 0, 100); // all sound off
    host.process (512, midi);
    ASSERT_EQ (p.pads.liveKeys().size(), 4u);
    EXPECT_EQ (p.pads.liveKeys()[0].time, 10);
    EXPECT_FLOAT_EQ (p.pads.liveKeys()[0].velocity, 1.0f);
    EXPECT_EQ (p.pads.liveKeys()[1].note, 60);
    for (int i : { 2, 3 })
    {
        EXPECT_FALSE (p.pads.liveKeys()[(size_t) i].on);
        EXPECT_EQ (p.pads.liveKeys()[(size_t) i].time, 100);
        EXPECT_EQ (p.pads.liveKeys()[(size_t) i].velocity, 0.0f);
    }
    EXPECT_EQ (p.pads.liveKeys()[2].note, 60);
    EXPECT_EQ (p.pads.liveKeys()[3].note, 64);
    EXPECT_FALSE (p.pads.heldKeys().any());

    // The SOUND page hidden: a note-on is dropped, a note-off still clears its key.
    svtest::padsOf (p).heldKeys.set (62);
    p.pads.setSoundPageShown (false);
    juce::MidiBuffer hidden;
    add (hidden, 0x90, 61, 100, 0);
    add (hidden, 0x80, 62, 0, 1);
    host.process (512, hidden);
    EXPECT_FALSE (p.pads.heldKeys().any());
    ASSERT_EQ (p.pads.liveKeys().size(), 1u);
    EXPECT_EQ (p.pads.liveKeys()[0].note, 62);
    EXPECT_FALSE (p.pads.liveKeys()[0].on);

    host.process (512);
    EXPECT_TRUE (p.pads.liveKeys().empty()) << "emptied every block";
}

TEST (MidiRouting, KeyboardNotesFollowTheHostsSampleZeroEvents)
{
    HeadlessHost host;
    host.prepare (48000.0, 512);
    auto& p = host.processor();
    p.pads.setSoundPageShown (true);
    p.pads.pressKey (62, true);
    // 62 + 128 is 190, and its lower 7 bits are 62, so this releases the key pressed on the line
    // before.
    p.pads.pressKey (62 + 128, false); // the note is masked to 7 bits: 62 again

    juce::MidiBuffer midi;
    add (midi, 0x90, 60, 50, 0);
    add (midi, 0x90, 64, 50, 10);
    host.process (512, midi);
    // The order is the host's event at sample 0, then the two from the keyboard, which also get
    // time 0, then the host's event at sample 10. The list stays sorted by time.
    ASSERT_EQ (p.pads.liveKeys().size(), 4u);
    EXPECT_EQ (p.pads.liveKeys()[0].note, 60);
    EXPECT_EQ (p.pads.liveKeys()[1].note, 62);
    EXPECT_EQ (p.pads.liveKeys()[1].time, 0);
    EXPECT_FLOAT_EQ (p.pads.liveKeys()[1].velocity, 100.0f / 127.0f);
    EXPECT_EQ (p.pads.liveKeys()[2].note, 62);
    EXPECT_FALSE (p.pads.liveKeys()[2].on);
    EXPECT_EQ (p.pads.liveKeys()[3].note, 64);
    // The block took all the waiting key presses, so none can sound a second time.
    EXPECT_EQ (svtest::padsOf (p).keyRing.size(), 0);

    // Without host MIDI they still arrive.
    p.pads.pressKey (67, true);
    host.process (512);
    ASSERT_EQ (p.pads.liveKeys().size(), 1u);
    EXPECT_EQ (p.pads.liveKeys()[0].note, 67);
}

TEST (MidiRouting, TheDrawAndSingTakeStampsNotesAndStartsAfreshOnReset)
{
    HeadlessHost host;
    host.prepare (48000.0, 512);
    auto& p = host.processor();
    svtest::soundsOf (p).grainsPageShown = true; // the take hears every note, whoever plays it
    svtest::takesOf (p).takeNotesOn = true;
    // Only a request: the next audio block carries it out, restarts the clock at 0 and clears the
    // flag.
    svtest::takesOf (p).takeNotesReset = true;
    host.process (512, noteOn (60, 127, 0));
    juce::MidiBuffer second;
    add (second, 0x80, 60, 64, 7);
    add (second, 0xB0, 123, 0, 8); // not a note
    host.process (512, second);

    SkyvendaleProcessor::TakeNote n;
    ASSERT_TRUE (p.takes.nextTakeNote (n));
    EXPECT_EQ (n.time, 0);
    EXPECT_TRUE (n.on);
    ASSERT_TRUE (p.takes.nextTakeNote (n));
    // Times count samples from the start of the take, not of the block: one whole block of 512
    // plus position 7 gives 519.
    EXPECT_EQ (n.time, 512 + 7);
    EXPECT_FALSE (n.on);
    EXPECT_FLOAT_EQ (n.velocity, 64.0f / 127.0f);
    EXPECT_FALSE (p.takes.nextTakeNote (n));

    // Notes the page has not read when the take restarts are dropped by the reader.
    host.process (512, noteOn (61, 100, 3));
    // Note 61 is still unread in the ring here. Each note carries the reset count it was stamped
    // under, so the reader can tell that it belongs to the earlier take and skip it.
    svtest::takesOf (p).takeNotesReset = true;
    host.process (512, noteOn (62, 100, 4));
    EXPECT_FALSE (svtest::takesOf (p).takeNotesReset.load());
    ASSERT_TRUE (p.takes.nextTakeNote (n));
    EXPECT_EQ (n.note, 62);
    EXPECT_EQ (n.time, 4) << "the clock restarted";
    EXPECT_FALSE (p.takes.nextTakeNote (n));

    // A full ring loses the note, nothing else.
    while (svtest::takesOf (p).takeNoteRing.push ({ 0, 1, 0.5f, true, svtest::takesOf (p).takeNotesResets.load() }))
    {
    }
    host.process (512, noteOn (63));
    // A full ring holds one note fewer than it has slots, and the block has neither added nor
    // removed one.
    EXPECT_EQ (svtest::takesOf (p).takeNoteRing.size(), sv::plugin::Takes::takeNoteRingSlots - 1);
    // Notes 60, 61, 62 and 63 all reached the grains, the last even though the take's ring had no
    // room for it.
    EXPECT_EQ (svtest::soundsOf (p).grains.noteOnCount.load(), 4);
}

TEST (MidiRouting, BadInputIsSkippedAndNothingGrows)
{
    HeadlessHost host;
    host.prepare (48000.0, 512);
    auto& p = host.processor();
    p.pads.setSoundPageShown (true);
    // Read before any MIDI arrives, so that both a longer list and a new allocation in the
    // callback would show.
    const auto reserved = svtest::padsOf (p).liveNotes.capacity();

    juce::MidiBuffer midi;
    // A system exclusive message of 300 bytes, far longer than the three-byte events the routing
    // reads, and placed first in the block.
    std::vector<juce::uint8> sysex (300, 0x11);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    midi.addEvent (sysex.data(), (int) sysex.size(), 0);
    add (midi, 0x90, 200, 100, 1); // a data byte with its top bit set: no key of the held set
    add (midi, 0x80, 250, 0, 1);
    add (midi, 0x90, 60, 100, 2);
    add (midi, 0xC0, 5, 0, 3);  // a program change is ignored
    add (midi, 0xE0, 0, 64, 3); // so is pitch bend
    // The positions run from 4 to 503, inside the block and after the events above, so this flood
    // cannot take the place of the note at sample 2.
    for (int i = 0; i < 1100; ++i)
        add (midi, 0x90, i % 128, 100, 4 + i % 500);
    host.process (512, midi);
    EXPECT_EQ (p.pads.liveKeys().size(), reserved) << "events past the reserve are dropped";
    EXPECT_EQ (svtest::padsOf (p).liveNotes.capacity(), reserved);
    // The first entry is the valid note 60, so the bad events ahead of it were skipped without
    // using up room in the list.
    EXPECT_EQ (p.pads.liveKeys()[0].note, 60);
    EXPECT_TRUE (p.pads.heldKeys().test (60));
}

// "play" mode: the keys go to the engine, unless the sampler plays them (or the grains page).
TEST (MidiRouting, TheEngineGetsTheKeysUnlessTheSamplerIsOn)
{
    for (const bool samplerOn : { false, true })
    {
        SCOPED_TRACE (samplerOn ? "sampler on" : "sampler off");
        HeadlessHost host;
        host.prepare (48000.0, 512);
        auto& p = host.processor();
        p.pads.setSoundPageShown (true);
        svtest::soundsOf (p).samplerOn = samplerOn; // with no instrument loaded: silent
        set (p, "atmos", 0.0f);                     // the sample effects' noise bed
        set (p, "nostalgia", 0.0f);
        float peak = 0.0f;
        host.process (512, noteOn (60, 120, 0));
        // Forty blocks are 20480 samples, about 0.43 s, which gives a slow attack time to be
        // heard. The block with the note-on itself is not measured.
        for (int i = 0; i < 40; ++i)
            peak = std::max (peak, host.process (512).peakLeft);
        // With the sampler on, the key goes to a sampler that has nothing to play, so any sound
        // would mean that the engine got the key too.
        if (samplerOn)
            EXPECT_LT (peak, 1.0e-4f);
        else
            EXPECT_GT (peak, 0.001f);
    }
}
} // namespace
