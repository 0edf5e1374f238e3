// The live instrument through the audio callback: sound and notes as MIDI out while the host plays,
// incoming MIDI dropped, and nothing run before prepareToPlay.

#include "PluginTestEnvironment.h"

#include "plugin/ProcessorPeers.h"
#include "support/AllocationCounter.h"

namespace
{
using sv::plugin::HeadlessHost;

// Three seconds of audio are run at each rate, rounded down to whole blocks: 281 blocks of 512 at
// 48000 Hz, then 129 of 1024 at 44100 Hz. Peaks are kept as maxima and notes as sums, since one
// block may well be quiet or hold no note-on.
TEST (ProcessBlock, PlayingGivesSoundAndNotes)
{
    for (auto [rate, block] : { std::pair{ 48000.0, 512 }, std::pair{ 44100.0, 1024 } })
    {
        HeadlessHost host;
        host.prepare (rate, block);
        host.playHead.bpm = 96.0;
        host.playHead.playing = true;
        host.processor().pads.setSoundPageShown (true);

        sv::plugin::BlockResult total;
        const int blocks = (int) (3.0 * rate / block);
        for (int i = 0; i < blocks; ++i)
        {
            const auto r = host.process (block);
            ASSERT_TRUE (r.finite) << "block " << i;
            total.peakLeft = std::max (total.peakLeft, r.peakLeft);
            total.peakRight = std::max (total.peakRight, r.peakRight);
            total.noteOns += r.noteOns;
            total.noteOffs += r.noteOffs;
        }
        EXPECT_GT (total.peakLeft, 0.001f) << rate;
        EXPECT_GT (total.peakRight, 0.001f) << rate;
        EXPECT_GT (total.noteOns, 0) << rate;
        // The play head's tempo must have reached the transport by way of the blocks, as the test
        // never sets it there.
        EXPECT_EQ (svtest::transportOf (host.processor()).hostBpm.load(), 96.0);
        EXPECT_GT (svtest::masteringOf (host.processor()).outPeakL.load(), 0.0f);
    }
}

TEST (ProcessBlock, IncomingMidiIsNotPassedThrough)
{
    HeadlessHost host;
    host.prepare (48000.0, 512);
    juce::MidiBuffer in;
    in.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0);
    in.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 10);
    const auto r = host.process (512, in);
    EXPECT_EQ (r.otherMidi, 0);
}

TEST (ProcessBlock, TheMicrophoneRaisesTheInputPeak)
{
    svtest::ScopedEnv env ("SV_DEMO_SCRIPT", nullptr);
    HeadlessHost host (juce::AudioProcessor::wrapperType_Standalone);
    host.prepare (48000.0, 256);
    juce::AudioBuffer<float> mic (2, 256);
    mic.clear();
    // The sample is negative and on the right channel alone, so a peak that ignored sign or read
    // just the left channel would miss the 0.6.
    mic.setSample (1, 100, -0.6f);
    host.process (256, {}, &mic);
    EXPECT_FLOAT_EQ (svtest::takesOf (host.processor()).inputPeak.load(), 0.6f);
}

TEST (ProcessBlock, NothingRunsUnpreparedOrPastThePreparedBuffers)
{
    HeadlessHost host;
    auto& p = host.processor();
    // With "play" on, silence below can't be put down to a stopped instrument.
    p.parameters.getParameter ("play")->setValueNotifyingHost (1.0f);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi); // before prepareToPlay
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);

    host.prepare (48000.0, 512);
    juce::AudioBuffer<float> huge (2, 5000);
    huge.clear();
    p.processBlock (huge, midi); // more than the 4096 samples prepared
    EXPECT_EQ (huge.getMagnitude (0, 5000), 0.0f);
}

TEST (ProcessBlock, TheAudioThreadAllocatesNothing)
{
    HeadlessHost host;
    host.prepare (48000.0, 512);
    host.playHead.bpm = 120.0;
    host.playHead.playing = true;
    host.processor().pads.setSoundPageShown (true);
    // Fifty blocks go by uncounted, so work done just on early blocks doesn't show up in the
    // count.
    for (int i = 0; i < 50; ++i)
        host.process (512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Room for outgoing events is reserved before counting; clear() keeps that storage, so notes
    // written by the processor needn't grow it.
    midi.ensureSize (8192);
    auto& p = host.processor();
    // Counting starts after the buffers exist and spans all 400 blocks, about 4.3 seconds of
    // audio.
    svtest::ScopedAllocationCount count;
    for (int i = 0; i < 400; ++i)
    {
        buffer.clear();
        midi.clear();
        p.processBlock (buffer, midi);
    }
    EXPECT_EQ (count.count(), 0u);
}
} // namespace
