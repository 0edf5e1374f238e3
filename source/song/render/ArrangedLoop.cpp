/*
 * Renders a part from its loop, one song bar at a time, following the source bar listed for each.
 * A bar is built in a scratch buffer, where stutter and then gap overwrite what the earlier steps
 * put there, is faded at its edges and is then added to the output. Since it is added, whatever
 * the output already holds stays underneath. Bars must run in order, because a bar's lead-in is
 * mixed over the end of the one before. The filter sweep comes last, over the finished sum.
 */
#include "song/render/ArrangedLoop.h"

#include "song/files/LoopAudio.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sv::song::inline render
{
namespace
{
    // slice orders of a chopped bar: row (source bar + 7 x song bar) mod 4
    constexpr std::array<std::array<int, 8>, 4> orders{ {
        { 0, 1, 0, 1, 4, 5, 6, 6 },
        { 0, 1, 2, 2, 4, 4, 6, 7 },
        { 0, 0, 2, 3, 0, 1, 6, 6 },
        { 0, 1, 2, 3, 2, 3, 6, 7 },
    } };

    bool has (const std::set<int>& set, int bar)
    {
        return set.count (bar) > 0;
    }

    struct LoopReader
    {
        const juce::AudioBuffer<float>& loop;

        // Positions outside the loop read as silence, so callers may run past either end without
        // checking.
        float at (int ch, juce::int64 i) const
        {
            if (i < 0 || i >= loop.getNumSamples() || loop.getNumChannels() < 1)
                return 0.0f;
            return channelOrLast (loop, ch)[i];
        }
    };

    // Applies a lowpass in place. Coefficients are renewed every 64 samples, while the filter
    // memory runs on across blocks and bar lines so that a moving cutoff doesn't restart it.
    void sweepFilter (const Part& part, double barLength, juce::AudioBuffer<float>& out, int outSamples, double sampleRate)
    {
        if (part.barFilter.empty() || outSamples <= 0)
            return;

        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        std::array<double, 2> z1{}, z2{};
        const int channels = std::min (2, out.getNumChannels());
        const int end = std::min (outSamples, out.getNumSamples());

        for (int s = 0; s < end; s += 64)
        {
            const int n = std::min (64, end - s);
            const double position = s / barLength;
            const int bar = (int) position;
            double opening = 1.0;
            // A bar without an entry is fully open. One with an entry glides to the next bar's
            // value, or holds its own when the next bar has none: with 0.2 and then 0.6, the
            // middle of the first bar gives 0.4.
            if (auto here = part.barFilter.find (bar); here != part.barFilter.end())
            {
                opening = here->second;
                if (auto next = part.barFilter.find (bar + 1); next != part.barFilter.end())
                    opening = here->second + (position - bar) * (next->second - here->second);
            }
            opening = std::clamp (opening, 0.0, 1.0);

            // Fully open blocks pass unfiltered. Clearing the memory keeps old samples from
            // leaking in when the filter closes again.
            if (opening >= 0.999)
            {
                z1 = {};
                z2 = {};
                continue;
            }

            // The opening maps exponentially: 0 gives 180 Hz, 0.5 gives 1800 Hz and 1 would give
            // 18 kHz. The cap keeps the cutoff below half the sample rate, beyond which the
            // formulas no longer hold.
            const double cutoff = std::min (180.0 * std::pow (100.0, opening), 0.45 * sampleRate);
            const double w = 2.0 * juce::MathConstants<double>::pi * cutoff / sampleRate;
            const double alpha = std::sin (w) / 1.6; // Q 0.8
            const double cosW = std::cos (w);
            const double a0 = 1.0 + alpha;
            b0 = (1.0 - cosW) / 2.0 / a0;
            b1 = (1.0 - cosW) / a0;
            b2 = b0;
            a1 = -2.0 * cosW / a0;
            a2 = (1.0 - alpha) / a0;

            for (int ch = 0; ch < channels; ++ch)
            {
                float* y = out.getWritePointer (ch, s);
                for (int i = 0; i < n; ++i)
                {
                    const double x = y[i];
                    const double v = b0 * x + z1[(size_t) ch];
                    z1[(size_t) ch] = b1 * x - a1 * v + z2[(size_t) ch];
                    z2[(size_t) ch] = b2 * x - a2 * v;
                    y[i] = (float) v;
                }
            }
        }
    }
} // namespace

void renderArrangedLoop (const Part& part, const juce::AudioBuffer<float>& loop, double barLength, juce::AudioBuffer<float>& out,
                         int outSamples, double sampleRate)
{
    outSamples = std::min (outSamples, out.getNumSamples());
    // Written as a negation so that a NaN bar length is turned away too.
    if (out.getNumChannels() < 1 || !(barLength > 0.0))
        return;

    const LoopReader source{ loop };
    const int loopLength = loop.getNumSamples();
    // At 48 kHz these are 96 and 240 samples. They can round down to 0 at very low rates, hence
    // the checks for at least 1 before fading.
    const int shortFade = (int) (0.002 * sampleRate);
    const int crossfade = (int) (0.005 * sampleRate);
    const int bars = (int) part.barSrc.size();
    const int outChannels = std::min (2, out.getNumChannels());

    juce::AudioBuffer<float> scratch (2, (int) std::ceil (barLength) + 4);

    auto treated = [&] (int bar)
    { return has (part.chop, bar) || has (part.stutter, bar) || has (part.gap, bar) || has (part.swell, bar); };
    auto follows = [&] (int bar) // bar plays the loop bar after the previous one, without wrapping
    {
        if (bar <= 0 || bar >= bars || part.barSrc[(size_t) bar - 1] < 0 || treated (bar - 1) || treated (bar))
            return false;
        // With a four-bar loop, bar 3 after bar 2 follows on. Bar 0 after bar 3 does not: the
        // loop's end and start needn't join smoothly, so that border gets fades.
        const int wanted = (part.barSrc[(size_t) bar - 1] + 1) % std::max (1, part.loopBars);
        return part.barSrc[(size_t) bar] == wanted && wanted != 0;
    };

    for (int b = 0; b < bars; ++b)
    {
        const int sourceBar = part.barSrc[(size_t) b];
        const bool swell = has (part.swell, b);
        if (sourceBar < 0 && !swell)
            continue;

        // Both edges are rounded from the bar number, not summed from rounded lengths, so errors
        // don't build up. A bar length of 1000.4 puts the starts at 0, 1000, 2001 and 3001.
        const auto start = (int) roundHalfAway (b * barLength);
        const int end = std::min ((int) roundHalfAway ((b + 1) * barLength), outSamples);
        if (start >= end)
            continue;
        const int n = std::min (end - start, scratch.getNumSamples());
        const auto i0 = (juce::int64) roundHalfAway (std::max (sourceBar, 0) * barLength);

        scratch.clear();
        float* sc[2]{ scratch.getWritePointer (0), scratch.getWritePointer (1) };

        // A swell on an otherwise empty bar plays the loop's opening backwards, ending on its
        // first sample. The cubic rise keeps it quiet for long: halfway through, the gain is only
        // 0.125.
        if (swell && sourceBar < 0)
        {
            for (int i = 0; i < n; ++i)
            {
                const double rise = std::pow ((double) i / n, 3.0);
                for (int ch = 0; ch < 2; ++ch)
                    sc[ch][i] = (float) (source.at (ch, n - 1 - i) * rise);
            }
        }
        else if (has (part.chop, b))
        {
            const int slice = n / 8;
            // The song bar takes part so that a repeated loop bar is cut differently: source bar 1
            // uses row 3 on song bar 2 (15 mod 4) and row 2 on song bar 3 (22 mod 4).
            const int row = ((sourceBar + 7 * b) % 4 + 4) % 4;
            for (int s = 0; s < 8; ++s)
            {
                // The last slice also takes the samples lost in the division: 1003 samples make
                // seven slices of 125 and one of 128.
                const int count = s == 7 ? n - 7 * slice : slice;
                const juce::int64 from = i0 + (juce::int64) slice * orders[(size_t) row][(size_t) s];
                for (int j = 0; j < count; ++j)
                    for (int ch = 0; ch < 2; ++ch)
                        sc[ch][slice * s + j] = source.at (ch, from + j);
                if (shortFade >= 1)
                {
                    for (int j = 0; j < shortFade && j < count; ++j)
                        for (int ch = 0; ch < 2; ++ch)
                            sc[ch][slice * s + j] *= (float) j / shortFade;
                    const int fadeEnd = slice * (s + 1);
                    for (int j = 0; j < shortFade; ++j)
                    {
                        const int at = fadeEnd - shortFade + j;
                        if (at >= 0 && at < n)
                            for (int ch = 0; ch < 2; ++ch)
                                sc[ch][at] *= 1.0f - (float) j / shortFade;
                    }
                }
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    sc[ch][i] = source.at (ch, i0 + i);
        }

        // The last quarter is replaced by four copies of its first sixteenth, each louder. For
        // 1600 samples they land at 1200, 1300, 1400 and 1500, and all read the loop from 1200
        // into the bar, with gains 0.6, 0.73, 0.86 and 0.99. They come from the loop rather than
        // from scratch, so a chop is not heard in that quarter.
        if (has (part.stutter, b))
        {
            const int quarter = n / 4;
            const int repeat = n / 16;
            const int from = 3 * quarter;
            for (int m = 0; m < 4; ++m)
            {
                const int at = from + m * repeat;
                const int count = m == 3 ? n - from - 3 * repeat : repeat;
                for (int j = 0; j < count; ++j)
                {
                    const float gain = n > 15 && j < repeat ? 0.6f + 0.13f * (float) m : 1.0f;
                    for (int ch = 0; ch < 2; ++ch)
                        sc[ch][at + j] = source.at (ch, i0 + from + j) * gain;
                }
                if (shortFade >= 1)
                {
                    const int fadeEnd = from + (m + 1) * repeat;
                    for (int j = 0; j < shortFade; ++j)
                    {
                        const int k = fadeEnd - shortFade + j;
                        if (k >= at && k < n)
                            for (int ch = 0; ch < 2; ++ch)
                                sc[ch][k] *= 1.0f - (float) j / shortFade;
                    }
                }
            }
        }

        // Running after the stutter, a gap silences it as well. The short fade ends where the
        // silence begins, to avoid a click.
        const bool gap = has (part.gap, b);
        if (gap)
        {
            const int silentFrom = n - n / 4;
            if (shortFade >= 1)
                for (int j = 0; j < shortFade; ++j)
                {
                    const int k = silentFrom - shortFade + j;
                    if (k >= 0)
                        for (int ch = 0; ch < 2; ++ch)
                            sc[ch][k] *= 1.0f - (float) j / shortFade;
                }
            for (int ch = 0; ch < 2; ++ch)
                std::fill (sc[ch] + silentFrom, sc[ch] + n, 0.0f);
        }

        // Where loop bars run on in their natural order, neither side of the border is faded, so
        // the audio passes through unbroken.
        const bool continues = follows (b);
        const bool nextContinues = follows (b + 1);
        const bool previousSilent = b == 0 || (part.barSrc[(size_t) b - 1] < 0 && !has (part.swell, b - 1)) || has (part.gap, b - 1);
        const bool nextSounds = b + 1 < bars && (part.barSrc[(size_t) b + 1] >= 0 || has (part.swell, b + 1));

        // A lead-in needs a sounding bar before it and room in the output to reach back. A chopped
        // bar is left out because its first slice already fades in. With a lead-in, the bar itself
        // starts at full level.
        const bool crossfadeIn = !swell && !continues && !previousSilent && start >= crossfade && !has (part.chop, b);
        if (!crossfadeIn && !swell && !continues && shortFade >= 1)
            for (int j = 0; j < std::min (shortFade, n); ++j)
                for (int ch = 0; ch < 2; ++ch)
                    sc[ch][j] *= (float) j / shortFade;

        if (!nextContinues && !gap)
        {
            // When another bar sounds next, the fade is as long as that bar's lead-in, so the two
            // can overlap exactly.
            const int fadeOut = nextSounds ? crossfade : shortFade;
            if (fadeOut >= 1)
                for (int j = 0; j < fadeOut; ++j)
                {
                    const int k = n - fadeOut + j;
                    if (k >= 0)
                        for (int ch = 0; ch < 2; ++ch)
                            sc[ch][k] *= 1.0f - (float) j / fadeOut;
                }
        }

        for (int ch = 0; ch < outChannels; ++ch)
            out.addFrom (ch, start, scratch, ch, 0, n);

        if (crossfadeIn && loopLength > 0)
        {
            for (int ch = 0; ch < outChannels; ++ch)
            {
                float* y = out.getWritePointer (ch, start - crossfade);
                for (int j = 0; j < crossfade; ++j)
                {
                    // The lead-in is the loop audio just before this bar's source, rising while
                    // the previous bar falls; the two gains add up to 1. For source bar 0 it wraps
                    // to the loop's end, and adding loopLength corrects the negative remainder.
                    const auto at = ((i0 - crossfade + j) % loopLength + loopLength) % loopLength;
                    y[j] += source.at (ch, at) * (float) j / crossfade;
                }
            }
        }
    }

    sweepFilter (part, barLength, out, outSamples, sampleRate);
}
} // namespace sv::song::render
