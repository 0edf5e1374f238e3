// Hits are found on a 5 ms peak envelope: a block that jumps well above the quietest of the
// previous 30 ms, at least 60 ms after the last hit. Each hit is then labelled from how its first
// 40 ms split into low, mid and high energy (less the bed ringing on from before it) and how
// long it rings.

#include "song/analysis/DrumHits.h"

#include "base/DrumNotes.h"

#include <algorithm>
#include <cmath>

namespace sv::song::inline analysis::slice
{
namespace
{
    constexpr int lookBackBlocks = 6; // 30 ms of floor
    constexpr double minShare = 0.06; // of the loudest block
    constexpr double riseOverFloor = 1.8;

    struct Bands
    {
        double high = 0.0, mid = 0.0, low = 0.0, total = 0.0;
    };

    /** The energy above 2.5 kHz, between 150 Hz and 2.5 kHz and below 150 Hz of mono[from, from + length). */
    Bands bandsOf (const std::vector<float>& mono, int from, int length, double rate)
    {
        const auto gUpper = (float) (1.0 - std::exp (-15707.964 / rate)); // 2.5 kHz
        const auto gLower = (float) (1.0 - std::exp (-942.47784 / rate)); // 150 Hz
        float upper = 0.0f, lower = 0.0f;
        Bands b;
        for (int i = 0; i < length; ++i)
        {
            const float x = mono[(size_t) (from + i)];
            upper += gUpper * (x - upper);
            lower += gLower * (x - lower);
            const double h = x - upper, m = upper - lower, l = lower;
            b.high += h * h;
            b.mid += m * m;
            b.low += l * l;
            b.total += (double) x * x;
        }
        return b;
    }

    int classify (const std::vector<float>& mono, const std::vector<float>& env, int block, const Hit& hit, double rate)
    {
        const int n = (int) mono.size();
        const int window = std::min (n - hit.pos, (int) (0.04 * rate));
        auto bands = bandsOf (mono, hit.pos, window, rate);

        // In a busy break a hat lands on the ringing tail of a kick or snare: what the hit adds is
        // what counts, so the bed heard just before it comes off each band, unless that leaves little.
        const int before = std::min (hit.pos, window);
        float bedPeak = 0.0f; // a bed under a tenth of the hit's peak can't pass the 2 % share below
        for (int k = (hit.pos - before) / block; k < hit.pos / block && k < (int) env.size(); ++k)
            bedPeak = std::max (bedPeak, env[(size_t) k]);
        if (before == window && bedPeak >= 0.1f * hit.peak)
        {
            const auto bed = bandsOf (mono, hit.pos - before, before, rate);
            Bands added{ std::max (0.0, bands.high - bed.high), std::max (0.0, bands.mid - bed.mid), std::max (0.0, bands.low - bed.low),
                         0.0 };
            added.total = added.high + added.mid + added.low;
            if (bed.total > 0.02 * bands.total && added.total > 0.25 * (bands.high + bands.mid + bands.low))
                bands = added;
        }
        const double total = std::max (bands.total, 1e-9);
        const double high = bands.high, mid = bands.mid, low = bands.low;

        int decayBlocks = 0;
        for (size_t k = (size_t) (hit.pos / block); k < env.size() && env[k] > 0.1f * hit.peak; ++k)
            ++decayBlocks;

        if (low / total > 0.45)
            return drum::kick;
        if (high / total > 0.6 && mid / total < 0.3)
            return decayBlocks * block > (int) (0.18 * rate) ? drum::openHat : drum::closedHat;
        if (high / total > 0.15 && mid / total > 0.25)
            return drum::snare;
        return drum::maracas;
    }
} // namespace

std::vector<Hit> findHits (const juce::AudioBuffer<float>& loop, double rate)
{
    const int n = loop.getNumSamples();
    const int channels = loop.getNumChannels();
    // Below 1 kHz the 5 ms block shrinks to nothing.
    if (channels == 0 || !(rate >= 1000.0))
        return {};
    const int block = (int) (0.005 * rate);
    if (n < block)
        return {};

    std::vector<float> mono ((size_t) n);
    const auto* a = loop.getReadPointer (0);
    const auto* b = loop.getReadPointer (std::min (channels, 2) - 1);
    for (int i = 0; i < n; ++i)
        mono[(size_t) i] = (a[i] + b[i]) * 0.5f;

    std::vector<float> env ((size_t) (n / block), 0.0f);
    float top = 0.0f;
    for (size_t k = 0; k < env.size(); ++k)
    {
        for (int i = 0; i < block; ++i)
            env[k] = std::max (env[k], std::abs (mono[k * (size_t) block + (size_t) i]));
        top = std::max (top, env[k]);
    }
    if (!(top > 0.0f))
        return {};

    const int minGap = (int) (0.06 * rate);
    std::vector<Hit> hits;
    for (size_t k = 0; k < env.size(); ++k)
    {
        float floor = 0.0f;
        if (k > 0)
        {
            floor = env[k - 1];
            for (size_t j = k > (size_t) lookBackBlocks ? k - (size_t) lookBackBlocks : 0; j < k; ++j)
                floor = std::min (floor, env[j]);
        }
        const bool loudEnough = env[k] > minShare * top && env[k] > riseOverFloor * floor + 0.01f * top;
        const bool apart = hits.empty() || (long) k * block - hits.back().pos > minGap;
        if (loudEnough && apart)
            hits.push_back ({ std::max (0, ((int) k - 1) * block), env[k], 0 });
    }

    for (auto& hit : hits)
        hit.note = classify (mono, env, block, hit, rate);
    return hits;
}
} // namespace sv::song::analysis::slice
