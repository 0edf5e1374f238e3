/*
 * Turns three onset-flux envelopes and a bar grid into sixteenth-step patterns, timing offsets and
 * hat accents. One pass sums the flux around each grid position into the patterns; a second looks
 * for a single hit near each position and collects its deviation in hops. Medians of those
 * deviations, taken against a common reference, become fractions of a sixteenth. Nothing is kept
 * between calls.
 */
#include "song/analysis/GrooveMeasure.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace sv::song::inline analysis
{
namespace
{
    // The upper of the two middle values for an even count.
    float medianOf (std::vector<float> list)
    {
        // Four values give index 2, the third smallest. The list must not be empty; it is a copy,
        // so the reordering stays here.
        const auto mid = list.begin() + (long) (list.size() / 2);
        std::nth_element (list.begin(), mid, list.end());
        return *mid;
    }

    std::array<float, 16> scaledPattern (const std::array<double, 16>& sums)
    {
        // The weakest step maps to 0 and the strongest to 1: between extremes of 2 and 10, a sum
        // of 6 gives 0.5. A flat pattern gives zeros, because the divisor is held at 1.0e-9.
        const double lo = std::min (1.0e9, *std::min_element (sums.begin(), sums.end()));
        const double hi = std::max (1.0e-9, *std::max_element (sums.begin(), sums.end()));
        std::array<float, 16> pattern{};
        for (size_t k = 0; k < 16; ++k)
            pattern[k] = (float) ((sums[k] - lo) / std::max (hi - lo, 1.0e-9));
        return pattern;
    }

    struct Band
    {
        const float* flux;
        int hops;
        float threshold;

        float at (long i) const { return flux[i]; }
    };

    // Where the hit nearest a grid position lies, in hops; nothing when the band is quiet there.
    std::optional<double> timeHit (const Band& band, double t, double sixteenth)
    {
        // The window leaves one hop free at both ends of the envelope, since the parabola below
        // reads a neighbour on either side.
        const long from = std::max (1L, (long) std::floor (t - 0.45 * sixteenth));
        const long to = std::min ((long) band.hops - 2, (long) std::ceil (t + 0.45 * sixteenth));
        if (from > to)
            return std::nullopt;
        long top = -1;
        float topValue = 0.0f;
        // The strongest hop in the window wins, the earliest on a tie; flux that is nowhere
        // positive leaves top at -1.
        for (long i = from; i <= to; ++i)
            if (band.at (i) > topValue)
            {
                topValue = band.at (i);
                top = i;
            }
        if (top < 0 || topValue < band.threshold)
            return std::nullopt;
        const double ym = band.at (top - 1), y0 = band.at (top), yp = band.at (top + 1);
        const double den = ym - 2.0 * y0 + yp;
        // Neighbours 2 and 3 around a peak of 4 give 0.5 * (2 - 3) / -3, about 0.17 hops later.
        // Equal values would divide by zero, so they leave the peak on its hop.
        const double offset = std::abs (den) > 1.0e-9 ? std::clamp (0.5 * (ym - yp) / den, -0.5, 0.5) : 0.0;
        return top + offset - t;
    }

    float meanOf (const float* x, int count)
    {
        double s = 0.0;
        for (int i = 0; i < count; ++i)
            s += x[i];
        return count > 0 ? (float) (s / count) : 0.0f;
    }
} // namespace

GrooveReading measureGroove (const BandFlux& flux, double downbeat, double bar, int bars)
{
    GrooveReading result;
    const int hops = flux.hops;
    // Written as !(bar > 0.0) so that a NaN bar length is rejected too; the caller then gets the
    // default reading with measured false.
    if (hops < 1 || bars < 1 || !(bar > 0.0))
        return result;

    const double sixteenth = bar / 16.0;
    auto gridAt = [&] (int b, int k) { return b * bar + downbeat + k * sixteenth; };

    // Patterns: the strongest flux within a hop of each sixteenth, summed over the bars.
    const float* bands[] = { flux.low, flux.mid, flux.high };
    std::array<std::array<double, 16>, 3> sums{};
    for (int b = 0; b < bars; ++b)
        for (int k = 0; k < 16; ++k)
        {
            const long centre = std::lround (gridAt (b, k));
            for (size_t band = 0; band < 3; ++band)
            {
                float v = 0.0f;
                for (long i = centre - 1; i <= centre + 1; ++i)
                    if (i >= 0 && i < hops)
                        v = std::max (v, bands[band][i]);
                sums[band][(size_t) k] += v;
            }
        }
    result.patterns.kick = scaledPattern (sums[0]);
    result.patterns.snare = scaledPattern (sums[1]);
    result.patterns.hat = scaledPattern (sums[2]);
    result.patterns.measured = true;

    // A hit must reach 2.5 times the mean flux of its own band, so the test follows the loudness
    // of the material.
    const Band low{ flux.low, hops, 2.5f * meanOf (flux.low, hops) };
    const Band mid{ flux.mid, hops, 2.5f * meanOf (flux.mid, hops) };
    const Band high{ flux.high, hops, 2.5f * meanOf (flux.high, hops) };

    std::vector<float> onBeat, eighths, sixteenths, snares, kicks; // Q, E8, E16, S, K
    std::array<double, 16> accentSum{};
    std::array<int, 16> accentCount{};
    for (int b = 0; b < bars; ++b)
        for (int k = 0; k < 16; ++k)
        {
            const double t = gridAt (b, k);
            if (auto dev = timeHit (high, t, sixteenth))
            {
                (k % 4 == 0 ? onBeat : k % 2 == 0 ? eighths : sixteenths).push_back ((float) *dev);
                const long at = std::clamp (std::lround (t + *dev), 0L, (long) hops - 1);
                accentSum[(size_t) k] += flux.high[at];
                accentCount[(size_t) k] += 1;
            }
            if (k == 4 || k == 12)
                if (auto dev = timeHit (mid, t, sixteenth))
                    snares.push_back ((float) *dev);
            if (k == 0 || k == 8)
                if (auto dev = timeHit (low, t, sixteenth))
                    kicks.push_back ((float) *dev);
        }

    // On-beat hats set the reference; without enough of them, the kicks; else the grid itself.
    const double ref = onBeat.size() >= 8 ? medianOf (onBeat) : !kicks.empty() ? medianOf (kicks) : 0.0;
    // Positive means behind the reference, in sixteenths: a median 3 hops late with 12 hops per
    // sixteenth gives 0.25. Too few hits read as no offset.
    auto late = [&] (const std::vector<float>& list, size_t need) -> float
    {
        if (list.size() < need)
            return 0.0f;
        return (float) std::clamp ((medianOf (list) - ref) / sixteenth, -0.2, 0.6);
    };
    auto clearSmall = [] (float x) { return std::abs (x) < 0.04f ? 0.0f : x; };

    auto& g = result.groove;
    const auto nb = (size_t) bars;
    g.swing16 = clearSmall (late (sixteenths, nb));
    g.swing8 = clearSmall (late (eighths, nb / 2));
    g.snareLate = clearSmall (std::clamp (late (snares, nb / 2), -0.15f, 0.3f));
    const float kick = late (kicks, nb / 2);
    // Kick offsets under 0.1 sixteenths count as on time, so 0.07 becomes 0 while 0.15 stays. When
    // the kicks themselves served as the reference, the result is 0.
    g.kickLate = kick < -0.1f ? -0.1f : kick > 0.2f ? 0.2f : std::abs (kick) < 0.1f ? 0.0f : kick;

    double top = 1.0e-9;
    for (size_t k = 0; k < 16; ++k)
        if (accentCount[k] > 0)
            top = std::max (top, accentSum[k] / accentCount[k]);
    // The strongest mean accent becomes 1; steps without a hat hit also get 1 rather than silence.
    for (size_t k = 0; k < 16; ++k)
        g.accent[k] = accentCount[k] > 0 ? (float) (accentSum[k] / accentCount[k] / top) : 1.0f;

    // Swing rests on the hats between the beats, so a valid reading needs on average at least one
    // of those per bar.
    g.valid = sixteenths.size() + eighths.size() >= nb;
    return result;
}
} // namespace sv::song::analysis
