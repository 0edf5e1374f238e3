/*
 * Turns a downloaded take into a stereo 24-bit WAV at 48000 Hz that lines up with the song. fit()
 * runs the chain in order: read within limits, bend the pitch at the take's own rate, resample,
 * then write. A plain take is written after streamed silence for its lead-in, while a take that
 * replaces parts of an earlier one is first mixed with it in memory. Nothing is shared between
 * calls, and a failed read or write comes back as false.
 */
#include "ui/pages/drawsing/AutoAddFit.h"

#include "base/AudioIn.h"
#include "base/SafeFile.h"
#include "song/analysis/TuneApply.h"
#include "song/files/WavFileWriter.h"
#include "ui/pages/drawsing/AutoAddRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sv::ai::collect
{
namespace
{
    constexpr double songRate = 48000.0;
    constexpr int silenceBlock = 8192;

    bool readTake (const juce::File& file, juce::AudioBuffer<float>& take, double& rate)
    {
        sv::audioin::Limits limits;
        limits.highestRate = highestRate;
        auto opened = sv::audioin::openChecked (file, limits);
        // Written as a negated comparison so that a NaN rate is refused as well as zero or a
        // negative one.
        if (opened.reader == nullptr || !(opened.sampleRate > 0.0))
            return false;
        rate = opened.sampleRate;
        // Checked before reading, so an overlong file never gets a sample buffer.
        if ((double) opened.frames > rate * longestSeconds)
            return false;
        return sv::audioin::read (*opened.reader, (int) opened.frames, sv::audioin::Layout::stereo, take);
    }

    /** Writes leadIn silent samples (streamed, never held whole) and then buffer. */
    bool writeWav (const juce::File& target, juce::int64 leadIn, const juce::AudioBuffer<float>& buffer)
    {
        return sv::replaceFileAtomically (
            target,
            [&] (const juce::File& temporary)
            {
                sv::song::files::WavFileWriter writer (temporary, songRate, 2, 24);
                if (!writer.isOpen())
                    return false;
                if (leadIn > 0)
                {
                    juce::AudioBuffer<float> silence (2, silenceBlock);
                    silence.clear();
                    // A lead-in of 20000 samples goes out as 8192, 8192 and 3616.
                    for (juce::int64 left = leadIn; left > 0; left -= silenceBlock)
                        if (!writer.write (silence.getArrayOfReadPointers(), (int) std::min<juce::int64> (left, silenceBlock)))
                            return false;
                }
                if (buffer.getNumSamples() > 0 && !writer.write (buffer.getArrayOfReadPointers(), buffer.getNumSamples()))
                    return false;
                return writer.finish();
            });
    }
} // namespace

juce::AudioBuffer<float> resampled (const juce::AudioBuffer<float>& take, double rate)
{
    const int n = take.getNumSamples();
    const auto length = placedLength (n, rate);
    juce::AudioBuffer<float> out (2, (int) std::clamp<juce::int64> (length, 0, std::numeric_limits<int>::max()));
    out.clear();
    if (n == 0 || out.getNumSamples() == 0 || take.getNumChannels() == 0)
        return out;
    // Source samples used per output sample: 44100 / 48000 = 0.91875, so a 44.1 kHz take gets
    // longer in samples but not in time.
    const double ratio = rate / songRate;
    for (int c = 0; c < 2; ++c)
    {
        // The interpolator remembers recent samples, so each channel needs its own. A mono take
        // feeds both sides.
        juce::LagrangeInterpolator interpolator;
        // Past the take's end the interpolator is fed zeros.
        interpolator.process (ratio, take.getReadPointer (std::min (c, take.getNumChannels() - 1)), out.getWritePointer (c),
                              out.getNumSamples(), n, 0);
    }
    return out;
}

juce::AudioBuffer<float> merged (const juce::AudioBuffer<float>& take, juce::int64 leadIn, const sv::song::stack::DrawnMerge& merge)
{
    const double r = songRate;
    const juce::int64 n = leadIn + take.getNumSamples();
    const double offset = std::isfinite (merge.offset) ? std::max (merge.offset, 0.0) : 0.0;
    // The earlier take starts at o, and the ranges count from there. With an offset of 2 s, o is
    // 96000, and a range of 1 to 1.5 s covers samples 144000 up to 168000, with a fade of 1440.
    const auto o = (juce::int64) (offset * r);
    const auto* earlier = merge.earlierTake.get();
    const juce::int64 earlierLength = earlier != nullptr ? earlier->getNumSamples() : 0;
    const juce::int64 length = std::max (n, o + earlierLength);
    if (length > std::numeric_limits<int>::max())
        throw std::bad_alloc(); // no buffer holds that much: the worker ends as for memory

    juce::AudioBuffer<float> out (2, (int) length);
    out.clear();
    if (earlier != nullptr && earlier->getNumChannels() > 0 && !earlier->hasBeenCleared())
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, (int) o, *earlier, std::min (c, earlier->getNumChannels() - 1), 0, (int) earlierLength);

    const auto fade = (juce::int64) (0.03 * r);
    // Outside these ranges the earlier take stays as it was; the new one is heard only inside
    // them.
    for (const auto& [a, b] : merge.ranges)
    {
        if (!std::isfinite (a) || !std::isfinite (b))
            continue;
        const juce::int64 s = std::max<juce::int64> (0, o + (juce::int64) (a * r));
        // The end is capped at the new take's end, so the earlier take goes on from there. A range
        // whose end is not after its start runs no loop.
        const juce::int64 e = std::min<juce::int64> (o + (juce::int64) (b * r), n);
        for (int c = 0; c < 2; ++c)
        {
            auto* mix = out.getWritePointer (c);
            const auto* sung = take.getReadPointer (std::min (c, take.getNumChannels() - 1));
            for (juce::int64 j = s; j < e; ++j)
            {
                const float g = mergeGain (j, s, e, fade);
                // Before the lead-in ends the new take counts as silence, which also keeps the
                // index from going negative.
                const float fresh = j >= leadIn ? sung[j - leadIn] : 0.0f;
                // At gain 0.25, an earlier sample of 0.8 and a new one of 0.4 give 0.6 + 0.1 =
                // 0.7.
                mix[j] = mix[j] * (1.0f - g) + fresh * g;
            }
        }
    }
    return out;
}

bool fit (const FitJob& job)
{
    juce::AudioBuffer<float> take;
    double rate = 0.0;
    if (!readTake (job.download, take, rate))
        return false;

    if (bends (job.bends) && take.getNumSamples() > 0)
    {
        // The curve and the shifter must use the same hop and the take's own rate, so the bending
        // comes before resampling.
        const int hop = curveHop (rate);
        take = sv::song::tune::shiftByCurve (take, rate, bendCurve (job.bends, take.getNumSamples(), rate, hop), hop);
    }

    auto placed = resampled (take, rate);
    take.setSize (0, 0); // the source is no longer needed: half the memory for a long take
    const auto lead = leadIn (job.start);

    // merged() already places the take after its lead-in, so no more silence is written here.
    // Without an earlier take the ranges are ignored and the whole new take is written.
    if (job.merge && job.merge->earlierTake != nullptr)
        return writeWav (job.result, 0, merged (placed, lead, *job.merge));
    return writeWav (job.result, lead, placed);
}
} // namespace sv::ai::collect
