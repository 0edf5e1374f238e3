// Tuning a buffer: the correction curve drives a formant-keeping real-time pitch shifter block by
// block, with the shifter's start padding and delay compensated so the result lines up with the input.

#include "song/analysis/TuneApply.h"

#include "song/analysis/PitchTrack.h"
#include "song/analysis/Tune.h"

#include <rubberband/RubberBandStretcher.h>

#include <cmath>

namespace sv::song::inline analysis::tune
{
namespace
{
    using Stretcher = RubberBand::RubberBandStretcher;

    // Real time so the pitch can change every block; formants stay put while the pitch moves;
    // one thread so several tunings can run side by side without oversubscribing the machine.
    constexpr Stretcher::Options shifterOptions = Stretcher::OptionProcessRealTime | Stretcher::OptionFormantPreserved |
                                                  Stretcher::OptionPitchHighConsistency | Stretcher::OptionThreadingNever;

    Stretcher::Options optionsOf (const ShiftOptions& options)
    {
        return shifterOptions |
               (options.finer ? Stretcher::OptionEngineFiner | Stretcher::OptionWindowShort : Stretcher::OptionEngineFaster);
    }

    /** Feeds the input through the shifter in hop-sized blocks and collects exactly n aligned samples. */
    class ShiftRun
    {
    public:
        ShiftRun (double rate, int channels, int hop, double firstScale, const ShiftOptions& options)
            : shifter ((size_t) std::lround (rate), (size_t) channels, optionsOf (options), 1.0, firstScale), hop (hop), channels (channels)
        {
            if (options.formantScale > 0.0)
                shifter.setFormantScale (options.formantScale);
            shifter.setMaxProcessSize ((size_t) hop);
            pad = (int) shifter.getPreferredStartPad();
            delay = (int) shifter.getStartDelay();
            silence.setSize (channels, hop);
            silence.clear();
            scratch.setSize (channels, 4096);
        }

        void run (const juce::AudioBuffer<float>& input, int n, const std::vector<float>& curve, juce::AudioBuffer<float>& output)
        {
            target = &output;
            wanted = n;

            for (int p = 0; p < pad; p += hop)
                feed (silence.getArrayOfReadPointers(), std::min (hop, pad - p));

            std::vector<const float*> ptrs ((size_t) channels);
            for (int p = 0; p < n; p += hop)
            {
                aim (curve);
                for (int c = 0; c < channels; ++c)
                    ptrs[(size_t) c] = input.getReadPointer (c, p);
                feed (ptrs.data(), std::min (hop, n - p));
            }

            // Silence after the end pushes the tail out; the count is bounded in case the
            // shifter holds back more than it reported.
            const int maxTailBlocks = (delay + pad + 8 * 4096) / hop + 16;
            for (int i = 0; i < maxTailBlocks && written < wanted; ++i)
            {
                aim (curve);
                feed (silence.getArrayOfReadPointers(), hop, i + 1 == maxTailBlocks);
            }
        }

    private:
        // The shifter's pitch acts on what it puts out next, which lags its input by the latency;
        // so the shift is read from the curve at the output position. Output leaves in bursts,
        // so it aims one frame past what has come out so far.
        void aim (const std::vector<float>& curve)
        {
            if (curve.empty())
                return;
            const auto k = (size_t) juce::jlimit (0, (int) curve.size() - 1, written / hop + 1);
            const double scale = std::exp2 (curve[k] / 12.0);
            if (scale != shifter.getPitchScale())
                shifter.setPitchScale (scale);
        }

        void feed (const float* const* data, int count, bool final = false)
        {
            shifter.process (data, (size_t) count, final);
            for (int ready = shifter.available(); ready > 0; ready = shifter.available())
            {
                const auto chunk = (size_t) std::min (ready, scratch.getNumSamples());
                const int got = (int) shifter.retrieve (scratch.getArrayOfWritePointers(), chunk);
                if (got <= 0)
                    break;
                int from = 0;
                if (skipped < delay)
                {
                    from = std::min (got, delay - skipped);
                    skipped += from;
                }
                const int take = std::min (got - from, wanted - written);
                if (take > 0)
                    for (int c = 0; c < channels; ++c)
                        target->copyFrom (c, written, scratch, c, from, take);
                written += std::max (0, take);
            }
        }

        Stretcher shifter;
        const int hop, channels;
        int pad = 0, delay = 0, skipped = 0, written = 0, wanted = 0;
        juce::AudioBuffer<float> silence, scratch;
        juce::AudioBuffer<float>* target = nullptr;
    };

    bool sameChannels (const juce::AudioBuffer<float>& in, int left, int right)
    {
        if (left == right)
            return true;
        const auto* a = in.getReadPointer (left);
        const auto* b = in.getReadPointer (right);
        return std::equal (a, a + in.getNumSamples(), b);
    }
} // namespace

juce::AudioBuffer<float> shiftByCurve (const juce::AudioBuffer<float>& in, double rate, const std::vector<float>& curve, int hop)
{
    return shiftByCurve (in, rate, curve, hop, ShiftOptions{});
}

juce::AudioBuffer<float> shiftByCurve (const juce::AudioBuffer<float>& in, double rate, const std::vector<float>& curve, int hop,
                                       const ShiftOptions& options)
{
    const int n = in.getNumSamples();
    const int channels = in.getNumChannels();
    juce::AudioBuffer<float> out (2, n);
    out.clear();
    if (n == 0 || channels == 0)
        return out;

    const int left = 0, right = std::min (channels, 2) - 1;
    if (!(rate >= 1000.0) || hop <= 0)
    {
        // No shifter runs at such a rate: the take passes through unchanged.
        out.copyFrom (0, 0, in, left, 0, n);
        out.copyFrom (1, 0, in, right, 0, n);
        return out;
    }

    const double firstScale = curve.empty() ? 1.0 : std::exp2 (curve[0] / 12.0);

    // A mono take (or two equal channels) is shifted once and copied: half the work, and the two
    // output channels are identical.
    if (sameChannels (in, left, right))
    {
        juce::AudioBuffer<float> single (1, n);
        single.copyFrom (0, 0, in, left, 0, n);
        juce::AudioBuffer<float> shifted (1, n);
        shifted.clear();
        ShiftRun (rate, 1, hop, firstScale, options).run (single, n, curve, shifted);
        out.copyFrom (0, 0, shifted, 0, 0, n);
        out.copyFrom (1, 0, shifted, 0, 0, n);
        return out;
    }

    juce::AudioBuffer<float> pair (2, n);
    pair.copyFrom (0, 0, in, left, 0, n);
    pair.copyFrom (1, 0, in, right, 0, n);
    ShiftRun (rate, 2, hop, firstScale, options).run (pair, n, curve, out);
    return out;
}

juce::AudioBuffer<float> apply (const juce::AudioBuffer<float>& in, double rate, const Settings& settings, double* meanDeviation)
{
    if (meanDeviation != nullptr)
        *meanDeviation = 0.0;

    const int n = in.getNumSamples();
    const int channels = in.getNumChannels();
    if (n == 0 || channels == 0 || !(rate >= 1000.0))
        return shiftByCurve (in, rate, {}, 0);

    const int hop = tuningHop (rate);
    const int left = 0, right = std::min (channels, 2) - 1;
    std::vector<float> mono ((size_t) n);
    const auto* a = in.getReadPointer (left);
    const auto* b = in.getReadPointer (right);
    for (int i = 0; i < n; ++i)
        mono[(size_t) i] = (a[i] + b[i]) * 0.5f;

    return shiftByCurve (in, rate, correction (track (mono, rate, hop), settings, hop, rate, meanDeviation), hop);
}
} // namespace sv::song::analysis::tune
