/*
 * Reads grains out of a stereo source with four-point interpolation, shapes them by window and
 * gain, and adds them to the output buffers. Grains that pass playsWholeChunk may go to
 * playSteady, which runs them in fours without bounds checks; play takes any grain and tells when
 * it ends. Both paths keep position and age in the grain, so the next chunk carries on where this
 * one stopped. Each path has its own copy of the window and interpolation formulas, so a change
 * belongs in both, or a grain would sound different when it switches path.
 */
#include "audio/grains/GrainPlayback.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sv::grains::GrainPlayback
{
namespace
{
    // Samples from the grain's position on that certainly stay a sample away from either end of
    // the source (the per-sample check would pass for all of them), at most limit.
    int samplesInside (const Synth::Grain& g, double length, int limit) noexcept
    {
        // Interpolation reads from one sample before the whole part of the position to two after
        // it, hence the range 1 <= p < length - 2.
        const double p = g.position, last = length - 2.0;
        if (!(p >= 1.0 && p < last))
            return 0;
        // One sample of margin at either end absorbs the rounding of repeated additions. With
        // length 1000, p = 990 and step 2, room is (998 - 1 - 990) / 2 = 3.5, so three samples go
        // unchecked. A step of 0 gives no room, which leaves such a grain to the checked loop in
        // play.
        const double room = g.step > 0.0 ? (last - 1.0 - p) / g.step : g.step < 0.0 ? (p - 2.0) / -g.step : 0.0;
        // Limited while still a double, as a tiny step can give a room too large for an int.
        return room > 0.0 ? (int) juce::jmin ((double) limit, std::floor (room)) : 0;
    }

    // Catmull-Rom weights of the four samples around the position, shared by both channels.
    struct Weights
    {
        float w0, w1, w2, w3;
    };

    // The weights sum to 1: f = 0 gives 0, 1, 0, 0 and returns the source sample itself, f = 0.5
    // gives -0.0625, 0.5625, 0.5625, -0.0625.
    inline Weights weightsAt (float f) noexcept
    {
        return { f * (-0.5f + f * (1.0f - 0.5f * f)), 1.0f + f * f * (-2.5f + 1.5f * f), f * (0.5f + f * (2.0f - 1.5f * f)),
                 f * f * (-0.5f + 0.5f * f) };
    }

#if defined(__SSE2__)
    // Four steady grains side by side, one lane each, for the whole chunk.
    template <bool fromTable>
    void playFour (Synth::Grain* const* g, const float* const* tables, const Source& src, const Output& out) noexcept
    {
        // _mm_set_ps takes its highest lane first, so the reversed order puts g[0] in lane 0.
        auto lanes = [g] (auto field) { return _mm_set_ps (field (*g[3]), field (*g[2]), field (*g[1]), field (*g[0])); };
        // Positions stay in double, two to a register, because a float would lose the fraction far
        // into a long source.
        const __m128d stepLo = _mm_set_pd (g[1]->step, g[0]->step), stepHi = _mm_set_pd (g[3]->step, g[2]->step);
        __m128d pLo = _mm_set_pd (g[1]->position, g[0]->position), pHi = _mm_set_pd (g[3]->position, g[2]->position);
        __m128 age = lanes ([] (const Synth::Grain& x) { return (float) x.age; });
        const __m128 invLength = lanes ([] (const Synth::Grain& x) { return 1.0f / (float) x.length; });
        const __m128 invEdge = lanes ([] (const Synth::Grain& x) { return 1.0f / x.edge; });
        const __m128 gainLeft = lanes ([] (const Synth::Grain& x) { return x.leftGain; });
        const __m128 gainRight = lanes ([] (const Synth::Grain& x) { return x.rightGain; });
        const __m128 one = _mm_set1_ps (1.0f);

        // Nothing in this loop checks the source's ends or the grain's length; it relies on all
        // four grains having passed playsWholeChunk for this chunk.
        for (int j = 0; j < out.numSamples; ++j)
        {
            const __m128 t = _mm_mul_ps (age, invLength);
            __m128 win;
            // Chosen at compile time, so all four lanes must share the window kind. The other
            // branch is a trapezoid that needs no table: with edge 0.1, t = 0.05 gives 0.5, and
            // the window is flat at 1 from t = 0.1 to 0.9.
            if constexpr (fromTable)
            {
                const __m128 q = _mm_mul_ps (t, _mm_set1_ps (1023.0f));
                // Stopping at tableSize - 2 keeps the second read, at e + 1, inside the table.
                const __m128i e = _mm_cvttps_epi32 (_mm_min_ps (q, _mm_set1_ps ((float) (Synth::tableSize - 2))));
                const __m128 frac = _mm_sub_ps (q, _mm_cvtepi32_ps (e));
                alignas (16) int ei[4];
                _mm_store_si128 ((__m128i*) ei, e);
                const __m128 lo = _mm_set_ps (tables[3][ei[3]], tables[2][ei[2]], tables[1][ei[1]], tables[0][ei[0]]);
                const __m128 hi = _mm_set_ps (tables[3][ei[3] + 1], tables[2][ei[2] + 1], tables[1][ei[1] + 1], tables[0][ei[0] + 1]);
                win = _mm_add_ps (lo, _mm_mul_ps (frac, _mm_sub_ps (hi, lo)));
            }
            else
                win = _mm_min_ps (one, _mm_min_ps (_mm_mul_ps (t, invEdge), _mm_mul_ps (_mm_sub_ps (one, t), invEdge)));

            // Truncation equals floor here, as positions are at least 1.
            const __m128i kLo = _mm_cvttpd_epi32 (pLo), kHi = _mm_cvttpd_epi32 (pHi);
            // The whole part is subtracted in double and only the small remainder narrowed to
            // float, which keeps its precision at large positions.
            const __m128 f = _mm_movelh_ps (_mm_cvtpd_ps (_mm_sub_pd (pLo, _mm_cvtepi32_pd (kLo))),
                                            _mm_cvtpd_ps (_mm_sub_pd (pHi, _mm_cvtepi32_pd (kHi))));
            const int k0 = _mm_cvtsi128_si32 (kLo), k1 = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (kLo, 1));
            const int k2 = _mm_cvtsi128_si32 (kHi), k3 = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (kHi, 1));

            const __m128 half = _mm_set1_ps (0.5f), f2 = _mm_mul_ps (f, f);
            const __m128 w0 = _mm_mul_ps (f, _mm_add_ps (_mm_set1_ps (-0.5f), _mm_mul_ps (f, _mm_sub_ps (one, _mm_mul_ps (half, f)))));
            const __m128 w1 = _mm_add_ps (one, _mm_mul_ps (f2, _mm_add_ps (_mm_set1_ps (-2.5f), _mm_mul_ps (_mm_set1_ps (1.5f), f))));
            const __m128 w2 =
                _mm_mul_ps (f, _mm_add_ps (half, _mm_mul_ps (f, _mm_sub_ps (_mm_set1_ps (2.0f), _mm_mul_ps (_mm_set1_ps (1.5f), f)))));
            const __m128 w3 = _mm_mul_ps (f2, _mm_add_ps (_mm_set1_ps (-0.5f), _mm_mul_ps (half, f)));

            auto channel = [&] (const float* s, __m128 gain)
            {
                // Each lane's four samples as a row, turned into one vector per tap.
                __m128 s0 = _mm_loadu_ps (s + k0 - 1), s1 = _mm_loadu_ps (s + k1 - 1);
                __m128 s2 = _mm_loadu_ps (s + k2 - 1), s3 = _mm_loadu_ps (s + k3 - 1);
                _MM_TRANSPOSE4_PS (s0, s1, s2, s3);
                __m128 y = _mm_add_ps (_mm_add_ps (_mm_mul_ps (w0, s0), _mm_mul_ps (w1, s1)),
                                       _mm_add_ps (_mm_mul_ps (w2, s2), _mm_mul_ps (w3, s3)));
                y = _mm_mul_ps (y, _mm_mul_ps (win, gain));
                // Sums the four lanes into one sample: the upper pair is added onto the lower,
                // then lane 1 onto lane 0.
                y = _mm_add_ps (y, _mm_movehl_ps (y, y));
                y = _mm_add_ss (y, _mm_shuffle_ps (y, y, 1));
                return _mm_cvtss_f32 (y);
            };
            out.left[j] += channel (src.left, gainLeft);
            out.right[j] += channel (src.right, gainRight);

            pLo = _mm_add_pd (pLo, stepLo);
            pHi = _mm_add_pd (pHi, stepHi);
            age = _mm_add_ps (age, one);
        }

        // The positions come back from the registers, but the integer age advances by the chunk
        // length, so the float copy is never written back.
        alignas (16) double p[4];
        _mm_store_pd (p, pLo);
        _mm_store_pd (p + 2, pHi);
        for (int i = 0; i < 4; ++i)
        {
            g[i]->position = p[i];
            g[i]->age += out.numSamples;
        }
    }
#endif
} // namespace

bool playsWholeChunk (const Synth::Grain& g, const Source& source, int numSamples) noexcept
{
    // A grain may use up its length exactly here: length 1000, age 488 and 512 samples passes and
    // leaves age at 1000. The next call to play then finds nothing left to run and returns false.
    return g.startOffset == 0 && g.length - g.age >= numSamples && samplesInside (g, source.length, numSamples) >= numSamples;
}

// Splits the chunk into a stretch that samplesInside vouches for and a remainder tested sample by
// sample. startOffset is only read, so a value left over from the starting chunk would delay the
// grain again in the next one.
bool play (Synth::Grain& g, const float* table, const Source& source, const Output& out) noexcept
{
    // Locals, so the writes to the work buffers cannot make the compiler reload the grain.
    double p = g.position;
    const int lengthSamples = g.length, j0 = g.startOffset, n = out.numSamples;
    const double step = g.step, last = source.length - 2.0;
    const float invLength = 1.0f / (float) lengthSamples;
    const float invEdge = 1.0f / g.edge;
    const float leftGain = g.leftGain, rightGain = g.rightGain;
    const bool fromTable = g.shape < 3;
    float ageF = (float) g.age; // exact: lengths stay far below 2^24
    const float* srcLeft = source.left;
    const float* srcRight = source.right;

    auto playOne = [&](int j) __attribute__ ((always_inline))
    {
        const float t = ageF * invLength; // 0 <= age < length, so t is in [0, 1)
        float win;
        if (fromTable)
        {
            const float q = 1023.0f * t;
            const int e = juce::jmin ((int) q, Synth::tableSize - 2);
            // Linear interpolation between neighbouring entries: q = 511.5 gives e = 511 and mixes
            // in half of the next one.
            win = table[e] + (q - (float) e) * (table[e + 1] - table[e]);
        }
        else
            win = juce::jmin (1.0f, t * invEdge, (1.0f - t) * invEdge);

        const auto k = (juce::int64) p;
        const auto w = weightsAt ((float) (p - (double) k));
        const float* l = srcLeft + k;
        const float* r = srcRight + k;
        out.left[j] += (w.w0 * l[-1] + w.w1 * l[0] + w.w2 * l[1] + w.w3 * l[2]) * (win * leftGain);
        out.right[j] += (w.w0 * r[-1] + w.w1 * r[0] + w.w2 * r[1] + w.w3 * r[2]) * (win * rightGain);
        p += step;
        ageF += 1.0f;
    };

    // The samples it plays before its length runs out, and of those the ones that need no check.
    const int run = juce::jmax (0, juce::jmin (n - j0, lengthSamples - g.age));
    const int safe = samplesInside (g, source.length, run);

    int j = j0;
    for (const int end = j0 + safe; j < end; ++j)
        playOne (j);
    bool live = true;
    for (const int end = j0 + run; j < end; ++j)
    {
        // Written as a negation so that a NaN position ends the grain too.
        if (!(p >= 1.0 && p < last)) // would read outside the source
        {
            live = false;
            break;
        }
        playOne (j);
    }
    // Counts only the samples actually played, also after an early break.
    g.age += j - j0;
    g.position = p;
    // Reaching its length ends it at its next sample, which may fall in the next chunk.
    return live && !(g.age >= lengthSamples && j < n);
}

void playSteady (Synth::Grain* const* grains, int count, const float* gaussian, const float* hann, const float* triangle,
                 const Source& source, const Output& out) noexcept
{
    const float* tables[3] = { gaussian, hann, triangle };
    // Negative shapes fall back to the first table; shapes from 3 up get null, which is fine
    // because their window is computed without one.
    auto tableOf = [&tables] (const Synth::Grain& g) { return g.shape < 3 ? tables[juce::jlimit (0, 2, g.shape)] : nullptr; };
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4)
    {
        // Only the first grain of each four is asked for its shape, which is why a list must not
        // mix table windows with trapezoid or square ones.
        if (grains[i]->shape < 3)
        {
            const float* laneTables[4] = { tableOf (*grains[i]), tableOf (*grains[i + 1]), tableOf (*grains[i + 2]),
                                           tableOf (*grains[i + 3]) };
            playFour<true> (grains + i, laneTables, source, out);
        }
        else
            playFour<false> (grains + i, nullptr, source, out);
    }
#endif
    // Takes what is left after the fours, or the whole list without SSE2: a count of 10 makes two
    // groups and leaves two grains for here.
    for (; i < count; ++i)
    {
        [[maybe_unused]] const bool live = play (*grains[i], tableOf (*grains[i]), source, out);
        jassert (live); // a steady grain cannot end inside the chunk
    }
}
} // namespace sv::grains::GrainPlayback
