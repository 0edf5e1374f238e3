/*
 * Stretches a drum loop piece by piece, so that its hits fall on the same sixteenth steps at the
 * new length. findMarkers picks the steps where the energy jumps; the input between two markers is
 * copied with some extra after it, stretched if its length must change, and added at its output
 * position. A seam is the sum of one slice's fade-out and a run-up of unstretched input into the
 * next, so the output must start cleared. Slices go in order, because each start is aligned with
 * what earlier slices have written.
 */
#include "song/render/BeatStretch.h"

#include "song/files/LoopAudio.h"
#include "song/render/TimeStretch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace sv::song::inline render
{
namespace
{
    double energy (const float* left, const float* right, int from, int to)
    {
        double sum = 0.0;
        for (int i = from; i < to; ++i)
            sum += (double) left[i] * left[i] + (double) right[i] * right[i];
        return sum;
    }

    /** The grid steps where a hit starts: step 0, then every step whose energy jumps by more than
        1.6 within a small window around it, at least `minDistance` samples after the last one. */
    std::vector<int> findMarkers (const float* left, const float* right, int length, int steps, int stepLength)
    {
        const int window = stepLength / 6 >= 33 ? stepLength / 6 : 32;
        const int hop = std::max (1, window / 4);
        // Neighbouring steps can both be cut only if a step has at least 4160 samples. At 48 kHz
        // and 120 bpm a step has 6000, so the distance is 6000 and adjacent hits are both found.
        const int minDistance = std::max (4160, stepLength); // about 87 ms at 48 kHz
        std::vector<int> markers{ 0 };
        juce::int64 lastPosition = 0;

        for (int m = 1; m < steps; ++m)
        {
            const auto j = (int) ((juce::int64) m * length / steps);
            double strength = 0.0;
            for (int o = -window; o <= window; o += hop)
            {
                const int h = j + o;
                const double after = energy (left, right, std::max (0, h), std::min (h + window, length));
                const double before = energy (left, right, std::max (0, h - window), std::min (h, length));
                // The small constant gives silence next to silence a ratio of 1, below the
                // threshold, and prevents a division by zero.
                strength = std::max (strength, (after + 1e-9) / (before + 1e-9));
            }
            if (strength > 1.6 && j - lastPosition >= minDistance)
            {
                markers.push_back (m);
                lastPosition = j;
            }
        }
        return markers;
    }
} // namespace

juce::AudioBuffer<float> beatStretch (const juce::AudioBuffer<float>& input, int outputLength, int bars)
{
    const int length = input.getNumSamples();
    if (bars < 1 || outputLength < 1 || length < 1 || input.getNumChannels() < 1)
    {
        auto result = wsolaStretch (input, outputLength, true);
        if (outputLength >= 1 && length >= 1 && result.getNumSamples() != outputLength)
            return resampleToLength (input, outputLength); // too short for WSOLA: keep the length promise
        return result;
    }

    const float* in[2]{ channelOrLast (input, 0), channelOrLast (input, 1) };
    const int steps = 16 * bars;
    const int stepLength = length / steps;
    const auto markers = findMarkers (in[0], in[1], length, steps, stepLength);

    juce::AudioBuffer<float> out (2, outputLength);
    out.clear();
    // The result lies between 32 and 256 samples: a step of 6000 gives 750, capped to 256, and a
    // step of 800 gives 100.
    const int fade = stepLength > 263 ? std::min (stepLength / 8, 256) : 32;
    const int tail = std::min (length, 4096);
    const double halfPi = juce::MathConstants<double>::halfPi;

    for (size_t index = 0; index < markers.size(); ++index)
    {
        const int k = markers[index];
        const int kNext = index + 1 < markers.size() ? markers[index + 1] : steps;
        auto a = (int) ((juce::int64) length * k / steps);
        const auto b = (int) ((juce::int64) length * kNext / steps);
        const auto p = (int) ((juce::int64) outputLength * k / steps);
        const auto q = (int) ((juce::int64) outputLength * kNext / steps);

        // nudge the slice start so it lines up with what the previous slice left at the seam
        if (index > 0 && p >= fade)
        {
            double best = 0.0;
            int bestOffset = 0;
            bool found = false;
            const float* written = out.getReadPointer (0);
            for (int v = -48; v <= 48; ++v)
            {
                const int start = a + v;
                // A candidate needs a whole fade of input before it, because that stretch is both
                // what is compared here and what later plays as the run-up.
                if (start >= length || start - fade < 0)
                    continue;
                double score = 0.0;
                for (int i = 0; i < fade; ++i)
                    score += (double) in[0][start - fade + i] * written[p - fade + i];
                if (!found || score > best)
                {
                    best = score;
                    bestOffset = v;
                    found = true;
                }
            }
            a += bestOffset;
        }

        // Only the start was moved; b stays on the grid and the next slice is nudged from its own
        // grid point, so offsets do not add up.
        const int sliceLength = b - a;
        if (sliceLength < 1 || q <= p)
            continue;

        juce::AudioBuffer<float> slice (2, sliceLength + tail);
        for (int ch = 0; ch < 2; ++ch)
        {
            float* y = slice.getWritePointer (ch);
            for (int r = 0; r < sliceLength + tail; ++r)
                y[r] = in[ch][((juce::int64) a + r) % length];
        }
        if (sliceLength != q - p)
        {
            // The tail is stretched by the slice's own ratio, which gives the stretcher real input
            // past the slice's end. With 6000 samples, a tail of 4096 and a span of 7500, the
            // target is 12620, of which the first 7500 are used.
            const auto target = (int) roundHalfAway ((double) (sliceLength + tail) * (q - p) / sliceLength);
            slice = wsolaStretch (slice, target, false);
        }

        const int n = std::min ({ q - p, outputLength - p, slice.getNumSamples() });
        for (int ch = 0; ch < 2; ++ch)
        {
            const float* x = slice.getReadPointer (ch);
            float* y = out.getWritePointer (ch, p);
            for (int i = 0; i < n; ++i)
            {
                // A quarter sine falling to the seam. The run-up below rises as its mirror image,
                // so the squares of the two gains add up to one across the fade.
                const float gain = n - i < fade ? (float) std::sin ((n - i) * halfPi / fade) : 1.0f;
                y[i] += x[i] * gain;
            }
        }

        // run-up into the slice: the input just before it fades in under the previous slice's
        // fade-out; for the first slice it fills the end, so the loop joins its own start
        const int anchor = index == 0 ? outputLength : p;
        if (anchor >= fade)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                float* y = out.getWritePointer (ch, anchor - fade);
                for (int i = 0; i < fade; ++i)
                {
                    // The remainder of a negative number is negative in C++, hence the second
                    // wrap. For the first slice, with a fade of 256 and a loop of 96000 samples,
                    // reading starts at 95744.
                    const auto source = (((juce::int64) a - fade + i) % length + length) % length;
                    y[i] += in[ch][source] * (float) std::sin (i * halfPi / fade);
                }
            }
        }
    }
    return out;
}
} // namespace sv::song::render
