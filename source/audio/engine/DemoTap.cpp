/*
 * Frames go in through write on one thread and out to a file writer through drainInto on another,
 * while the fifo hands each side the index ranges it may touch. Until the first tap() call,
 * tapIfBuilt returns nullptr and setSampleRate only stores the rate for the constructor.
 */
#include "audio/engine/DemoTap.h"

namespace sv::demo
{
namespace
{
    std::atomic<AudioTap*> builtTap{ nullptr };
    std::atomic<double> preparedRate{ 48000.0 };
} // namespace

AudioTap::AudioTap()
{
    sampleRate = preparedRate.load();
    buffer.clear();
}

void AudioTap::write (const float* left, const float* right, int numFrames) noexcept
{
    // The scope publishes the frames when it is destroyed, so both copies must happen while it
    // lives.
    const auto scope = fifo.write (std::min (numFrames, fifo.getFreeSpace()));
    if (scope.blockSize1 > 0)
    {
        buffer.copyFrom (0, scope.startIndex1, left, scope.blockSize1);
        buffer.copyFrom (1, scope.startIndex1, right, scope.blockSize1);
    }
    // The part past the wrap: 100 frames with 60 slots left put 40 at the start.
    if (scope.blockSize2 > 0)
    {
        buffer.copyFrom (0, scope.startIndex2, left + scope.blockSize1, scope.blockSize2);
        buffer.copyFrom (1, scope.startIndex2, right + scope.blockSize1, scope.blockSize2);
    }
}

int AudioTap::drainInto (juce::AudioFormatWriter& writer)
{
    const auto scope = fifo.read (fifo.getNumReady());
    if (scope.blockSize1 > 0)
        writer.writeFromAudioSampleBuffer (buffer, scope.startIndex1, scope.blockSize1);
    if (scope.blockSize2 > 0)
        writer.writeFromAudioSampleBuffer (buffer, scope.startIndex2, scope.blockSize2);
    return scope.blockSize1 + scope.blockSize2;
}

AudioTap& tap()
{
    static AudioTap theTap;
    builtTap.store (&theTap);
    return theTap;
}

void setSampleRate (double rate) noexcept
{
    preparedRate = rate;
    if (auto* built = builtTap.load())
        built->sampleRate = rate;
}

AudioTap* tapIfBuilt() noexcept
{
    return builtTap.load();
}
} // namespace sv::demo
