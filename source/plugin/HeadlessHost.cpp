/*
 * Plays a host's part for one processor: prepare sets the rate and the largest block, process runs
 * a block in place and measures it, and the play head moves on only afterwards, so the processor
 * sees the position of the block's start. The same audio and MIDI buffers carry input in and
 * results out, so each process call overwrites the last results. Once destroy has run, the
 * processor is gone and neither prepare nor process may be called.
 */
#include "plugin/HeadlessHost.h"

#include <cmath>

namespace juce
{
// The Linux message loop's one-message step; the public loop runners need modal loops, which the
// build leaves off.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace sv::plugin
{
juce::Optional<juce::AudioPlayHead::PositionInfo> FakePlayHead::getPosition() const
{
    if (!reportsPosition)
        return {};
    PositionInfo info;
    if (bpm)
        info.setBpm (*bpm);
    info.setPpqPosition (ppq);
    info.setIsPlaying (playing);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature{ 4, 4 });
    return info;
}

void FakePlayHead::advance (int numSamples, double sampleRate) noexcept
{
    // Samples over rate give seconds, times bpm / 60 beats: 24000 samples at 48000 Hz and 120 bpm
    // add 1.0.
    if (playing && bpm && sampleRate > 0.0)
        ppq += numSamples / sampleRate * *bpm / 60.0;
}

void HeadlessHost::setBuildKind (juce::AudioProcessor::WrapperType kind)
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = kind;
}

HeadlessHost::HeadlessHost (juce::AudioProcessor::WrapperType kind)
{
    setBuildKind (kind);
    instance = std::make_unique<SkyvendaleProcessor>();
    instance->setPlayHead (&playHead);
}

HeadlessHost::~HeadlessHost()
{
    // Runs while playHead still exists, since the processor was given a pointer to it; after an
    // earlier destroy() it does nothing.
    destroy();
}

void HeadlessHost::destroy()
{
    instance.reset();
}

void HeadlessHost::prepare (double sampleRate, int blockSize)
{
    rate = sampleRate;
    maxBlock = blockSize;
    auto& p = *instance;
    p.enableAllBuses();
    p.setRateAndBufferSizeDetails (sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);
    const int channels = std::max (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
    buffer.setSize (channels, blockSize);
    midi.ensureSize (2048); // as the VST3 wrapper sizes its buffer
}

BlockResult HeadlessHost::process (int numSamples, const juce::MidiBuffer& midiIn, const juce::AudioBuffer<float>* input)
{
    BlockResult result;
    auto& p = *instance;
    // After prepare with 512, a request for 1024 runs 512; before any prepare, the limit is 0.
    numSamples = juce::jlimit (0, maxBlock, numSamples);
    // The last argument keeps the allocated memory when a block is shorter.
    buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);
    buffer.clear();
    if (input != nullptr)
        for (int c = 0; c < std::min (p.getTotalNumInputChannels(), input->getNumChannels()); ++c)
            buffer.copyFrom (c, 0, *input, c, 0, std::min (numSamples, input->getNumSamples()));
    midi.clear(); // keeps its storage, as a wrapper's buffer does
    midi.addEvents (midiIn, 0, -1, 0);

    const auto start = juce::Time::getHighResolutionTicks();
    p.processBlock (buffer, midi);
    result.milliseconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1000.0;
    playHead.advance (numSamples, rate);

    const int outs = p.getTotalNumOutputChannels();
    // Channel 0 gives the left peak; all later channels share the right one.
    for (int c = 0; c < std::min (outs, buffer.getNumChannels()); ++c)
    {
        const float* data = buffer.getReadPointer (c);
        float peak = 0.0f;
        for (int i = 0; i < numSamples; ++i)
        {
            if (!std::isfinite (data[i]))
                result.finite = false;
            else
                peak = std::max (peak, std::abs (data[i]));
        }
        (c == 0 ? result.peakLeft : result.peakRight) = std::max (c == 0 ? result.peakLeft : result.peakRight, peak);
    }
    for (const auto m : midi)
    {
        // A note-on with velocity 0 counts as a note-off here.
        const auto message = m.getMessage();
        if (message.isNoteOn())
            ++result.noteOns;
        else if (message.isNoteOff())
            ++result.noteOffs;
        else
            ++result.otherMidi;
    }
    return result;
}

void HeadlessHost::pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    // The queue is emptied at least once, even for 0 milliseconds.
    do
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounterHiRes() < end);
}
} // namespace sv::plugin
