/*
 * Reads a file block by block, mixes its channels to mono and folds each run of frames into one
 * highest and one lowest value, from which the peak list follows at the end. The step from
 * envelopeStep sets the point count, the block size and the point a frame falls in, so all three
 * must use the same value.
 */
#include "song/analysis/WaveEnvelope.h"

#include "base/AudioIn.h"

#include <algorithm>
#include <cmath>

namespace sv::song::inline analysis
{
namespace
{
    constexpr double pointsPerSecond = 400.0;
    constexpr int pointsPerBlock = 256;
} // namespace

int envelopeStep (double sampleRate)
{
    const double frames = sampleRate / pointsPerSecond;
    // 44100 Hz gives 110.25 and so a step of 110. The cap of 2^20 keeps a block of 256 steps, 2^28
    // frames, within an int.
    return frames >= 1.0 && std::isfinite (frames) ? (int) std::min (frames, (double) (1 << 20)) : 1;
}

WaveEnvelope readEnvelope (const juce::File& file)
{
    WaveEnvelope env;
    auto opened = audioin::openChecked (file);
    if (opened.reader == nullptr)
        return env;
    auto& reader = *opened.reader;

    const int step = envelopeStep (opened.sampleRate);
    const std::int64_t length = std::max<std::int64_t> (opened.frames, 0);
    // Rounds up so that a partial last run gets its own point: 1000 frames at step 110 make 10. A
    // file with no frames still gets one point.
    const auto points = (size_t) std::max<std::int64_t> (1, (length + step - 1) / step);
    env.sampleRate = opened.sampleRate;
    env.length = length;
    env.high.assign (points, 0.0f);
    env.low.assign (points, 0.0f);

    const int channels = std::max (opened.channels, 0);
    const int block = pointsPerBlock * step;
    juce::AudioBuffer<float> buffer (std::max (channels, 1), block);
    const float scale = 1.0f / (float) std::max (channels, 1);
    for (std::int64_t at = 0; at < length;)
    {
        const int count = (int) std::min<std::int64_t> (block, length - at);
        buffer.clear();
        if (channels > 0 && !reader.read (buffer.getArrayOfWritePointers(), std::min (channels, buffer.getNumChannels()), at, count))
            break; // what was read stays; the rest reads as silence
        for (int m = 0; m < count; ++m)
        {
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c)
                sum += buffer.getSample (c, m);
            const float v = sum * scale;
            const auto index = (size_t) ((at + m) / step);
            if (index >= points)
                break;
            env.high[index] = std::max (env.high[index], v);
            env.low[index] = std::min (env.low[index], v);
        }
        at += count;
    }

    env.peak.resize (points);
    for (size_t i = 0; i < points; ++i)
        env.peak[i] = std::max (-env.low[i], env.high[i]);
    return env;
}
} // namespace sv::song::analysis
