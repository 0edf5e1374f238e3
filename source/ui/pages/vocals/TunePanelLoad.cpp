/*
 * Turns a take's file into the pitch track the auto-tune panel draws. trackTake opens the file,
 * cuts its length to the limit, has readMono fold it to one channel and hands that to the tracker.
 * Each early exit returns an empty vector, so a caller tests one thing only.
 */
#include "ui/pages/vocals/TunePanelLoad.h"

#include "base/AudioIn.h"
#include "song/analysis/PitchTrack.h"
#include "song/analysis/Tune.h"

#include <algorithm>
#include <new>

namespace sv::ui::autotune
{
namespace
{
    constexpr int blockFrames = 1 << 16;

    std::vector<float> readMono (juce::AudioFormatReader& reader, juce::int64 frames)
    {
        const bool stereo = reader.numChannels > 1;
        std::vector<float> mono ((size_t) frames);
        juce::AudioBuffer<float> block (2, blockFrames);
        for (juce::int64 at = 0; at < frames; at += blockFrames)
        {
            // The last block is usually shorter: 100000 frames are read as 65536 and then 34464.
            const int n = (int) std::min<juce::int64> (blockFrames, frames - at);
            block.clear();
            // A failed read leaves the block silent: the frames stay unvoiced.
            reader.read (&block, 0, n, at, true, stereo);
            const float* left = block.getReadPointer (0);
            const float* right = block.getReadPointer (1);
            float* out = mono.data() + at;
            if (stereo)
                for (int i = 0; i < n; ++i)
                    out[i] = (left[i] + right[i]) * 0.5f;
            else
                std::copy (left, left + n, out);
        }
        return mono;
    }
} // namespace

std::vector<double> trackTake (const juce::File& take)
{
    try
    {
        if (take == juce::File())
            return {};
        auto opened = sv::audioin::openChecked (take);
        if (opened.reader == nullptr)
            return {};
        const double rate = opened.reader->sampleRate;
        // Written as a negated test so that a NaN rate is refused too, before it reaches the
        // length below.
        if (!(rate > 0.0))
            return {};
        // At 48 kHz the limit is 28,800,000 frames; a shorter take keeps its own length.
        const auto frames = std::min (opened.frames, (juce::int64) (rate * longestTakeSeconds));
        if (frames <= 0)
            return {};
        const auto mono = readMono (*opened.reader, frames);
        return sv::song::tune::track (mono, rate, sv::song::tune::tuningHop (rate));
    }
    catch (const std::bad_alloc&)
    {
        return {}; // too large to hold here: the panel works on without a pitch line
    }
}
} // namespace sv::ui::autotune
