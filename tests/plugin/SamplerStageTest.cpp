// The sampler in the audio callback: its controls from the knobs, which keys it plays, its release,
// a one-channel output, and a busy block (full MIDI, keyboard ring, 32 voices, pad hits) that
// allocates nothing while another thread keeps swapping the pads' samples and the sampler's layers.

#include "PluginTestEnvironment.h"

#include "plugin/ProcessorPeers.h"
#include "support/AllocationCounter.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using sv::plugin::HeadlessHost;

// Takes a value in the parameter's own units and converts it to the 0 to 1 the setter wants, so
// callers can write 140 for "grain".
void set (SkyvendaleProcessor& p, const char* id, float value)
{
    auto* q = p.parameters.getParameter (id);
    q->setValueNotifyingHost (q->convertTo0to1 (value));
}

// One stereo layer holding a 220 Hz sine at half scale, the same in both channels. The default
// three seconds make 144000 frames, longer than the held notes here need.
std::vector<sv::Sampler::Layer> sineLayer (double seconds = 3.0)
{
    const int frames = (int) (seconds * 48000.0);
    auto sample = std::make_shared<juce::AudioBuffer<float>> (2, frames);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            sample->setSample (c, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / 48000.0));
    sv::Sampler::Layer layer;
    layer.sample = sample;
    return { layer };
}

// A single event on channel 1 at the first sample of the block. The velocity matters for a note-on
// alone.
juce::MidiBuffer note (int number, bool on, int velocity = 100)
{
    juce::MidiBuffer midi;
    midi.addEvent (on ? juce::MidiMessage::noteOn (1, number, (juce::uint8) velocity) : juce::MidiMessage::noteOff (1, number), 0);
    return midi;
}

// Counts voices that are fading out as well, since a released voice stays active until its fade
// ends. An octave layer is a voice of its own.
int activeVoices (const SkyvendaleProcessor& p)
{
    int count = 0;
    for (const auto& v : p.sounds.samplerVoices())
        count += v.active ? 1 : 0;
    return count;
}

// The sound page playing the sampler with a loaded instrument, in "play" keyboard mode.
struct SamplerHost
{
    HeadlessHost host;
    // Bound to the host declared just above, so that order must stay: members are built in the
    // order they are declared. A copied SamplerHost would still point at the first one's
    // processor.
    SkyvendaleProcessor& p = host.processor();

    explicit SamplerHost (int block = 512)
    {
        host.prepare (48000.0, block);
        p.pads.setSoundPageShown (true);
        svtest::soundsOf (p).sampler.setLayers (sineLayer());
        svtest::soundsOf (p).samplerOn = true;
    }
};

TEST (SamplerStage, ControlsFollowTheKnobs)
{
    struct Case
    {
        const char* knob;
        float value;
        // A pointer to member lets each row name the control it expects to move, so one loop can
        // check them all.
        std::atomic<float> sv::Sampler::*control;
        float expected;
    };
    // The rows fit simple formulas. Release is "grain" in milliseconds times 1.3: 140 gives 0.182
    // s and 400 gives 0.52 s. The start amount is (position - 0.3) / 0.7, so 0.65 gives 0.35 / 0.7
    // = 0.5. "sparkle" at 0.3 adds no octave, and at 1 it adds one at 0.42.
    const Case cases[] = {
        { "grain", 140.0f, &sv::Sampler::releaseSeconds, 0.182f }, { "grain", 20.0f, &sv::Sampler::releaseSeconds, 0.026f },
        { "grain", 400.0f, &sv::Sampler::releaseSeconds, 0.52f },  { "sparkle", 0.3f, &sv::Sampler::octaveGain, 0.0f },
        { "sparkle", 1.0f, &sv::Sampler::octaveGain, 0.42f },      { "position", 0.3f, &sv::Sampler::startAmount, 0.0f },
        { "position", 1.0f, &sv::Sampler::startAmount, 1.0f },     { "position", 0.65f, &sv::Sampler::startAmount, 0.5f },
        { "texture", 0.5f, &sv::Sampler::detuneCents, 5.0f },
    };
    SamplerHost s;
    for (const auto& c : cases)
    {
        set (s.p, c.knob, c.value);
        // Setting the knob alone changes nothing in the sampler; the controls are brought up to
        // date by the callback, so one block must run.
        s.host.process (512);
        EXPECT_NEAR ((svtest::soundsOf (s.p).sampler.*c.control).load(), c.expected, 1.0e-5f) << c.knob << " " << c.value;
    }
}

TEST (SamplerStage, PlayModeKeysStartVoicesWithTheOctaveLayerAboveSparkle)
{
    SamplerHost s;
    set (s.p, "sparkle", 0.3f);
    auto r = s.host.process (512, note (60, true));
    // At "sparkle" 0.3 the octave gain is 0 and the key costs one voice. At 1.0 below, the same
    // kind of key starts two.
    EXPECT_EQ (activeVoices (s.p), 1);
    EXPECT_GT (r.peakLeft, 0.01f);
    s.host.process (512, note (60, false));

    set (s.p, "sparkle", 1.0f);
    s.host.process (512, note (64, true, 127));
    const sv::Sampler::Voice* base = nullptr;
    const sv::Sampler::Voice* octave = nullptr;
    // A local copy, because base and octave point into it and are used after the loop.
    const auto voices = s.p.sounds.samplerVoices();
    // Note 60 may still be fading at this point, so releasing voices are passed over to find the
    // two of note 64.
    for (const auto& v : voices)
        if (v.active && !v.releasing)
            (v.octaveUp ? octave : base) = &v;
    ASSERT_NE (base, nullptr);
    ASSERT_NE (octave, nullptr);
    EXPECT_EQ (octave->note, 64);
    EXPECT_NEAR (octave->gain / base->gain, 0.42f, 1.0e-5f);
    // An octave up reads the sample twice as fast, hence 2. The 0.01 leaves about 9 cents for
    // detune.
    EXPECT_NEAR (octave->increment / base->increment, 2.0, 0.01); // within the texture's detune
}

TEST (SamplerStage, ChordModeAndTheGrainsPageKeepKeysFromTheSampler)
{
    {
        SamplerHost s;
        set (s.p, "keymode", 1.0f);
        s.host.process (512, note (60, true));
        EXPECT_EQ (activeVoices (s.p), 0) << "chord";
        // The key did arrive and is held; it was just not given to the sampler.
        EXPECT_TRUE (s.p.pads.heldKeys().test (60));
    }
    {
        SamplerHost s;
        svtest::soundsOf (s.p).grainsPageShown = true;
        s.host.process (512, note (60, true));
        EXPECT_EQ (activeVoices (s.p), 0) << "grains page";
        // The same note went to the grain synth instead, so it wasn't lost.
        EXPECT_EQ (svtest::soundsOf (s.p).grains.noteOnCount.load(), 1);
    }
}

// The fade is exponential with the release as its time constant, and the voice ends at 1/2000 of
// its level. That takes 0.182 * ln 2000, about 1.38 s or 1038 blocks of 64. Small blocks matter,
// as the end is seen only at block edges: the tolerance of one and a half blocks is 2 ms.
TEST (SamplerStage, AReleasedVoiceFadesOverReleaseTimesLn2000)
{
    SamplerHost s (64);
    set (s.p, "grain", 140.0f); // 0.182 s
    s.host.process (64, note (60, true));
    for (int i = 0; i < 20; ++i) // past the 2 ms attack
        s.host.process (64);
    ASSERT_EQ (activeVoices (s.p), 1);
    s.host.process (64, note (60, false));
    // Starts at 1 because the block with the note-off already fades. The cap of 2000 blocks, about
    // 2.7 s, ends the loop if a voice never stops.
    int blocks = 1;
    while (activeVoices (s.p) > 0 && blocks < 2000)
    {
        s.host.process (64);
        ++blocks;
    }
    EXPECT_NEAR (blocks * 64 / 48000.0, 0.182 * std::log (2000.0), 64 / 48000.0 * 1.5);
}

TEST (SamplerStage, DropsScalesTheSamplerAndAOneChannelOutputHearsIt)
{
    SamplerHost s;
    set (s.p, "drops", 0.0f);
    float peak = 0.0f;
    set (s.p, "atmos", 0.0f);     // the effects' own noise bed
    set (s.p, "nostalgia", 0.0f); // and crackle
    s.host.process (512, note (60, true));
    for (int i = 0; i < 4; ++i)
        peak = std::max (peak, s.host.process (512).peakLeft);
    // The voice is running, so the silence comes from the level and not from a note that failed to
    // start.
    EXPECT_EQ (activeVoices (s.p), 1);
    EXPECT_LT (peak, 1.0e-4f) << "\"drops\" at 0 silences the sampler";

    set (s.p, "drops", 0.7f);
    // No new note is sent: the one from above is still held. By the last block it has run for
    // about 0.27 s, well inside the three-second sample.
    juce::AudioBuffer<float> mono (1, 512);
    juce::MidiBuffer midi;
    float monoPeak = 0.0f;
    for (int i = 0; i < 20; ++i)
    {
        mono.clear();
        midi.clear();
        s.p.processBlock (mono, midi);
        monoPeak = std::max (monoPeak, mono.getMagnitude (0, 0, 512));
    }
    EXPECT_GT (monoPeak, 0.05f);
    EXPECT_LT (monoPeak, 4.0f);
}

// Everything MIDI can ask of one block at once, every block: 256 events (notes for the sampler,
// all-notes-off, SysEx), a full keyboard ring, 32 sampler voices with their octave layers, and pad
// hits on both pad sets; another thread swaps pad samples and sampler layers all the while.
TEST (SamplerStage, TheAudioThreadAllocatesNothingOnABusyMidiBlock)
{
    SamplerHost s;
    auto& p = s.p;
    set (p, "sparkle", 1.0f);
    auto drum = std::make_shared<juce::AudioBuffer<float>> (2, 24000);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (drum->getWritePointer (c), 0.2f, 24000);
    // All 128 note numbers share one buffer, so a hit on any key finds a sample and loading costs
    // little memory.
    std::map<int, std::shared_ptr<juce::AudioBuffer<float>>> kit;
    for (int n = 0; n < 128; ++n)
        kit[n] = drum;
    p.pads.drums().setSamples (kit);
    p.pads.chops().setSamples (kit);

    // Blocks take turns: sixteen notes (32 voices with their octave layers), then an all-notes-off
    // that sets them all releasing; both carry offs for keys not played, controllers and SysEx to
    // 256 events. (An off in the block of its own note-on would end that voice before it sounds.)
    std::array<juce::MidiBuffer, 2> busy;
    // A SysEx message has to open with 0xF0 and close with 0xF7; the 38 bytes between are filler
    // below 0x80, as MIDI data bytes must be.
    std::vector<juce::uint8> sysex (40, 0x22);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    for (int b = 0; b < 2; ++b)
        for (int i = 0; i < 256; ++i)
        {
            // The branches are tried in order, so the notes and the all-notes-off win over the
            // filler. Notes use keys 48 to 63 and the stray offs keys 100 to 119, so they never
            // meet. Filler sits at i * 2, at most 510, which keeps it inside the 512-sample block.
            auto& midi = busy[(size_t) b];
            if (b == 0 && i < 16)
                midi.addEvent (juce::MidiMessage::noteOn (1 + i % 16, 48 + i, (juce::uint8) 90), i);
            else if (b == 1 && i == 255)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 500);
            else if (i % 32 == 5)
                midi.addEvent (sysex.data(), (int) sysex.size(), i * 2);
            else if (i % 2 == 0)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, i % 128), i * 2);
            else
                midi.addEvent (juce::MidiMessage::noteOff (1, 100 + i % 20), i * 2);
        }

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (16384);
    // Runs the given number of blocks and returns the allocations made inside processBlock alone:
    // refilling the buffers and the keyboard ring comes before the count starts, and its value is
    // read before the pad hits are taken. Every run starts on the block with the notes.
    auto run = [&] (int blocks)
    {
        std::size_t total = 0;
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            midi.clear();
            // A length of -1 means all events from sample 0 on, copied with no shift in time.
            midi.addEvents (busy[(size_t) (i % 2)], 0, -1, 0);
            // The work is in the condition: keys are pushed until the ring refuses one or every
            // slot has been tried, so the body is empty.
            for (int k = 0; k < sv::plugin::Pads::keyRingSlots && p.pads.pressKey (110 + k % 10, false); ++k)
            {
            }
            svtest::ScopedAllocationCount count;
            p.processBlock (buffer, midi);
            total += count.count();
            p.pads.takePadHits();
        }
        return total;
    };

    EXPECT_EQ (run (1), 0u) << "the sampler and the live instrument";
    // One block is enough to fill the sampler: 16 notes with an octave layer each make 32 voices.
    // It is checked here because a run of 20 ends on the all-notes-off block.
    EXPECT_EQ (activeVoices (p), sv::Sampler::numVoices);
    EXPECT_EQ (run (20), 0u) << "the sampler and the live instrument";
    p.pads.setPadTrack (2);
    p.pads.panelTicked();
    EXPECT_EQ (run (20), 0u) << "the drum pad panel";
    p.pads.setChopTrack (3);
    EXPECT_EQ (run (20), 0u) << "the chop panel";
    // Both panels are closed again, so the next run measures the armed track and the takes without
    // them.
    p.pads.setChopTrack (-1);
    p.pads.setPadTrack (-1);
    svtest::takesOf (p).midiTakeTrack = 1;
    svtest::takesOf (p).midiTakeOn = true;
    svtest::takesOf (p).takeNotesOn = true;
    EXPECT_EQ (run (20), 0u) << "the armed track and both takes";
    svtest::takesOf (p).midiTakeTrack = -1;
    svtest::soundsOf (p).grainsPageShown = true;
    EXPECT_EQ (run (20), 0u) << "the grains page";
    svtest::soundsOf (p).grainsPageShown = false;

    std::atomic<bool> stop{ false };
    std::atomic<int> swaps{ 0 };
    // Builds fresh half-second layers on each round, so this thread allocates all the time. The
    // count in run must therefore cover just the thread that calls processBlock, or it could never
    // be 0.
    std::thread swapper (
        [&]
        {
            while (!stop.load())
            {
                svtest::soundsOf (p).sampler.setLayers (sineLayer (0.5));
                p.pads.drums().setSamples (kit);
                p.pads.chops().setSamples (kit);
                ++swaps;
            }
        });
    p.pads.setChopTrack (3);
    // The result is kept and checked after the join: a std::thread still joinable when destroyed
    // ends the program, so nothing should leave the test before then.
    const auto allocated = run (200);
    stop = true;
    swapper.join();
    EXPECT_EQ (allocated, 0u) << "while another thread swaps the sounds";
    // Without at least one swap the zero above would say nothing about sharing with another
    // thread.
    EXPECT_GT (swaps.load(), 0);
}
} // namespace
