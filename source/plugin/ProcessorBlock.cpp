// The audio callback as far as the live instrument goes: the host's transport, the instrument on
// the manual weather, its notes as MIDI out and the output limiter. Song playback, the pads, the
// sampler, grains, recording and the master chain join it later.

#include "plugin/SkyvendaleProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
float peakOf (const float* data, int n) noexcept
{
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max (peak, std::abs (data[i]));
    return peak;
}

void raiseTo (std::atomic<float>& meter, float value) noexcept
{
    float seen = meter.load();
    while (value > seen && !meter.compare_exchange_weak (seen, value))
    {
    }
}
} // namespace

void SkyvendaleProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();

    if (getTotalNumInputChannels() > 0 && n > 0)
    {
        float in = 0.0f;
        for (int c = 0; c < getTotalNumInputChannels(); ++c)
            in = std::max (in, peakOf (buffer.getReadPointer (c), n));
        raiseTo (inputPeak, in);
    }

    buffer.clear();
    midi.clear();
    midiOut.count = 0;
    // Nothing runs before prepareToPlay, nor for a block longer than the buffers it sized.
    if (n <= 0 || buffer.getNumChannels() < 1 || n > (int) scratch[0].size())
        return;

    sv::TransportInfo transport;
    if (auto* head = getPlayHead())
        if (auto position = head->getPosition())
        {
            if (auto bpm = position->getBpm(); bpm && *bpm > 0.0)
                hostBpm = *bpm;
            if (auto ppq = position->getPpqPosition())
            {
                transport.ppq = *ppq;
                transport.hasPosition = position->getIsPlaying();
            }
            hostPlaying = position->getIsPlaying();
        }
    transport.bpm = hostBpm.load();
    transport.playing = own (1) > 0.5f; // "play"

    sv::EngineParams params;
    params.key = juce::roundToInt (own (19)) - 1;
    params.scale = juce::roundToInt (own (20)) - 1;
    params.sound = sv::soundForChoice (juce::roundToInt (own (21)));
    params.pad = own (22);
    params.drops = own (23);
    params.bass = own (24);
    params.grain = own (25);
    params.texture = own (26);
    params.sparkle = own (27);
    params.position = own (28);
    params.warmth = own (29);
    params.echo = own (30);
    params.space = own (31);
    params.shimmer = own (32);
    params.atmos = own (33);
    params.gain = own (34);
    params.nostalgia = own (35);
    params.smpStart = own (36);
    params.smpEnd = own (37);
    params.smpTune = own (38);

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : scratch[0].data();
    static const sv::HeldKeys noKeys;
    engine.process (left, right, n, params, transport, noKeys, midiOut);

    for (int i = 0; i < midiOut.count; ++i)
    {
        const auto& e = midiOut.events[i];
        const int time = juce::jlimit (0, n - 1, e.time);
        const int channel = juce::jlimit (1, 16, e.channel);
        midi.addEvent (e.on ? juce::MidiMessage::noteOn (channel, e.note, juce::jlimit (0.0f, 1.0f, e.velocity))
                            : juce::MidiMessage::noteOff (channel, e.note),
                       time);
    }

    limiter.process (left, right, n, limiterGainDb.load());
    raiseTo (outPeakL, peakOf (left, n));
    raiseTo (outPeakR, peakOf (right, n));
}
