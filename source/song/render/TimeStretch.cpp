/*
 * Fits audio to an exact sample count and pitch, with Rubber Band as the main path and
 * similarity-guided overlap-add behind it. stretchAndPitch lays wrapped audio around a loop, has
 * runRubberBand study and then process the whole padded buffer, and cuts the scaled padding off
 * the result. Input or output that is too short, or a stretcher that yields no frames, goes to
 * fallbackStretch, which tries wsolaStretch and then plain resampling. Between calls only two
 * constant window tables are kept.
 */
#include "song/render/TimeStretch.h"

#include "song/files/LoopAudio.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace sv::song::inline render
{
namespace
{
    /** Runs Rubber Band offline over the whole of `padded`, producing exactly `outFrames` frames;
        false when it gives nothing back. */
    bool runRubberBand (const juce::AudioBuffer<float>& padded, juce::AudioBuffer<float>& result, int outFrames, double semitones,
                        double sampleRate, bool keepFormants, StretchEngine engine, double formantScale)
    {
        using RB = RubberBand::RubberBandStretcher;
        const int inFrames = padded.getNumSamples();
        const int channels = padded.getNumChannels();
        const bool r3 = engine != StretchEngine::faster;
        RB::Options options = RB::OptionProcessOffline | RB::OptionThreadingNever | RB::OptionChannelsTogether;
        options |= r3 ? RB::OptionEngineFiner : (RB::OptionEngineFaster | RB::OptionPitchHighQuality);
        if (engine == StretchEngine::finerShort)
            options |= RB::OptionWindowShort;
        if (keepFormants)
            options |= RB::OptionFormantPreserved;

        // The ratio uses the padded lengths, so the caller must already have scaled the padding
        // into outFrames: 129600 frames in and 162000 out give 1.25. Pitch is a frequency factor,
        // so 12 semitones become 2.
        const double ratio = (double) outFrames / (double) inFrames;
        const double pitch = semitones != 0.0 ? std::pow (2.0, semitones / 12.0) : 1.0;
        RB stretcher ((size_t) std::lround ((double) (float) sampleRate), (size_t) channels, options, ratio, pitch);
        stretcher.setExpectedInputDuration ((size_t) inFrames);
        // Rubber Band's formant scale counts from the pitch-shifted envelope (kept formants are
        // 1 / pitch), so a move from where the voice's formants were is divided by the pitch.
        if (formantScale > 0.0 && formantScale != 1.0 && r3)
            stretcher.setFormantScale (keepFormants ? formantScale / pitch : formantScale);

        constexpr int chunk = 8192;
        stretcher.setMaxProcessSize (chunk);
        const float* in[2]{};
        const auto point = [&] (int pos)
        {
            for (int ch = 0; ch < channels; ++ch)
                in[ch] = padded.getReadPointer (ch, pos);
        };

        // Offline mode studies the whole input before any of it is processed, with the final flag
        // on the last block alone. For 20000 frames the blocks are 8192, 8192 and 3616.
        for (int pos = 0; pos < inFrames; pos += chunk)
        {
            const int n = std::min (chunk, inFrames - pos);
            point (pos);
            stretcher.study (in, (size_t) n, pos + n >= inFrames);
        }

        result.setSize (channels, outFrames);
        result.clear();
        int written = 0;
        std::vector<float> scratch[2];
        auto drain = [&]
        {
            for (int avail = stretcher.available(); avail > 0; avail = stretcher.available())
            {
                float* out[2]{};
                for (int ch = 0; ch < channels; ++ch)
                {
                    scratch[ch].resize ((size_t) avail);
                    out[ch] = scratch[ch].data();
                }
                const int got = (int) stretcher.retrieve (out, (size_t) avail);
                // Frames beyond outFrames are still retrieved but dropped, so written never passes
                // the end of result.
                const int keep = std::min (got, outFrames - written);
                for (int ch = 0; ch < channels && keep > 0; ++ch)
                    result.copyFrom (ch, written, scratch[ch].data(), keep);
                written += std::max (0, keep);
            }
        };

        for (int pos = 0; pos < inFrames; pos += chunk)
        {
            const int n = std::min (chunk, inFrames - pos);
            point (pos);
            stretcher.process (in, (size_t) n, pos + n >= inFrames);
            drain();
        }
        drain();
        // Rubber Band lands within a few frames of the asked length; the rest stays silent
        return written > 0;
    }

    juce::AudioBuffer<float> copyOf (const juce::AudioBuffer<float>& input)
    {
        juce::AudioBuffer<float> copy;
        copy.makeCopyOf (input);
        return copy;
    }

    /** The fallback for material the stretcher does not take: WSOLA, and plain resampling when
        even that leaves the length unchanged, so the caller always gets what it asked for. */
    juce::AudioBuffer<float> fallbackStretch (const juce::AudioBuffer<float>& input, int outputLength)
    {
        auto result = wsolaStretch (input, outputLength, true);
        // A 3000-sample mono input asked for 3000 samples comes back as a plain copy: its length
        // is right, and only the channel count shows that it was not stretched.
        if (result.getNumSamples() != outputLength || result.getNumChannels() != 2)
            return resampleToLength (input, outputLength);
        return result;
    }
} // namespace

juce::AudioBuffer<float> stretchAndPitch (const juce::AudioBuffer<float>& input, int outputLength, double semitones, double sampleRate,
                                          bool loop, bool keepFormants, StretchEngine engine, double formantScale)
{
    const int length = input.getNumSamples();
    if (length < 1 || input.getNumChannels() < 1 || outputLength < 1)
        return copyOf (input);
    if (length < shortestStretchInput || outputLength < shortestStretchInput || !(sampleRate > 0.0))
        return fallbackStretch (input, outputLength);

    // the loop's own last and first 0.35 s stand around it, so the stretcher sees the seam as music
    const int pad = loop ? std::min (length, (int) (0.35 * sampleRate)) : 0;
    // At 48 kHz a 96000-sample loop gets 16800 samples on each side, 129600 in all. A loop under
    // 0.35 s gets one full copy of itself per side.
    const int paddedLength = length + 2 * pad;
    // A mono input is stretched once: two equal channels would cost the stretcher three times as much.
    const int channels = input.getNumChannels() == 1 ? 1 : 2;
    juce::AudioBuffer<float> padded (channels, paddedLength);
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* x = channelOrLast (input, ch);
        float* y = padded.getWritePointer (ch);
        // The doubled modulo brings negative positions back into range: with length 5 and pad 2, i
        // = 0 gives -2 and then 3, the second-last sample.
        for (int i = 0; i < paddedLength; ++i)
            y[i] = x[((i - pad) % length + length) % length];
    }

    // The padding grows by the same ratio as the loop: 16800 * 120000 / 96000 = 21000 frames per
    // side. They are requested on top of outputLength, and the copy below starts at w to skip
    // them.
    const double margin = roundHalfAway ((double) pad * outputLength / length);
    const int w = (int) margin;
    juce::AudioBuffer<float> stretched;
    if (!runRubberBand (padded, stretched, outputLength + 2 * w, semitones, sampleRate, keepFormants, engine, formantScale))
        return fallbackStretch (input, outputLength);

    juce::AudioBuffer<float> result (2, outputLength);
    for (int ch = 0; ch < 2; ++ch)
        result.copyFrom (ch, 0, stretched, std::min (ch, channels - 1), w, outputLength);
    return result;
}

// Lays a window of input down every 1024 output samples. Each is taken near its proportional place
// in the input, shifted to where it best continues the window before it, and the sum is divided by
// the window weights.
juce::AudioBuffer<float> wsolaStretch (const juce::AudioBuffer<float>& input, int outputLength, bool loop)
{
    const int length = input.getNumSamples();
    if (length < 4096 || outputLength < 1 || input.getNumChannels() < 1)
        return copyOf (input);

    // The hop is half the window, so the falling half of one Hann window and the rising half of
    // the next add up to 1. Change them together.
    constexpr int window = 2048;
    constexpr int hop = 1024;
    constexpr int search = 384;
    constexpr int searchStep = 4;

    static const auto hann = []
    {
        std::array<float, window> w{};
        for (int k = 0; k < window; ++k)
            w[(size_t) k] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * k / window));
        return w;
    }();
    // the first frame's rising half has no frame before it to add up with: flat, or the output
    // would open on ~20 samples of near silence (a hole at every seam of a sliced stretch)
    static const auto opening = []
    {
        auto w = hann;
        std::fill (w.begin(), w.begin() + window / 2, 1.0f);
        return w;
    }();

    // Both channels move by the same shift, chosen on their sum, so left and right stay aligned.
    const float* in[2]{ channelOrLast (input, 0), channelOrLast (input, 1) };
    std::vector<float> guide ((size_t) length);
    for (int i = 0; i < length; ++i)
        guide[(size_t) i] = in[0][i] + in[1][i];

    // The last frame starts before outputLength but may run almost a window past it; the extra
    // room lets the inner loop write without a bounds check.
    const size_t accLength = (size_t) outputLength + window;
    std::vector<float> acc[2]{ std::vector<float> (accLength), std::vector<float> (accLength) };
    std::vector<float> weight (accLength);

    int g = 0;
    for (int m = 0; (juce::int64) hop * m < outputLength; ++m)
    {
        // For 96000 samples stretched to 120000, frame 10 is written at 10240 and read from around
        // 8192.
        const int nominal = (int) ((double) hop * m * length / outputLength);
        int position = nominal;
        // g still holds the previous frame's start. The search compares against g + hop to g +
        // window - 1, so near the input's end it is skipped and the frame stays at its nominal
        // place.
        if (m > 0 && g + window < length)
        {
            double best = 0.0;
            bool found = false;
            for (int o = -search; o <= search; o += searchStep)
            {
                const int k = nominal + o;
                if (k < 0 || k >= length - hop)
                    continue;
                double similarity = 0.0;
                // Scores the candidate's first half against what followed the previous frame's
                // first half, since those are the samples that will overlap.
                for (int j = 0; j < hop; j += 2)
                    similarity += (double) guide[(size_t) (k + j)] * guide[(size_t) (g + hop + j)];
                // The first candidate in range is taken whatever its score, as all scores may be
                // negative; on a tie the earlier one stays.
                if (!found || similarity > best)
                {
                    best = similarity;
                    position = k;
                    found = true;
                }
            }
        }
        g = std::clamp (position, 0, length - 1);

        const size_t base = (size_t) hop * (size_t) m;
        const auto& shape = m == 0 ? opening : hann;
        for (int k = 0; k < window; ++k)
        {
            int source = g + k;
            float wk = shape[(size_t) k];
            float left = 0.0f, right = 0.0f;
            // g is below length, k below 2048 and length at least 4096, so one subtraction brings
            // a wrapped index back into range.
            if (source >= length)
                source = loop ? source - length : -1;
            if (source >= 0)
            {
                left = in[0][source];
                right = in[1][source];
            }
            acc[0][base + (size_t) k] += wk * left;
            acc[1][base + (size_t) k] += wk * right;
            // The weight grows even where silence was added, so without loop the audio fades out
            // at its end instead of being scaled back up.
            weight[base + (size_t) k] += wk;
        }
    }

    juce::AudioBuffer<float> result (2, outputLength);
    for (int ch = 0; ch < 2; ++ch)
    {
        float* y = result.getWritePointer (ch);
        for (int i = 0; i < outputLength; ++i)
            y[i] = weight[(size_t) i] > 0.001f ? acc[ch][(size_t) i] / weight[(size_t) i] : acc[ch][(size_t) i];
    }
    return result;
}
} // namespace sv::song::render
