// The front end of the reference analysis: onset and tonal passes over the working signal.

#include "song/analysis/ReferenceFrontEnd.h"

#include "song/analysis/Spectrum.h"

#include <algorithm>
#include <cmath>

namespace sv::song::inline analysis::reference
{
namespace
{
    constexpr int tonalOrder = 13; // 8192-point frames, as the key scan
    constexpr int tonalSize = 1 << tonalOrder;
    constexpr int tonalHop = 2048;
    constexpr double lowBandHz = 150.0;
    constexpr double midBandLoHz = 180.0;
    constexpr double midBandHiHz = 2500.0;
    constexpr double highBandHz = 5000.0;

    // The largest weight among a frame's peaks (sorted by frequency) within 1.5 % of a frequency.
    float heldWeight (const keyscan::Peak* first, const keyscan::Peak* last, float frequency)
    {
        const float lo = frequency * (1.0f - 0.015f);
        // The binary search relies on the frame's peaks being in ascending frequency.
        auto it = std::lower_bound (first, last, lo, [] (const keyscan::Peak& p, float f) { return p.frequency < f; });
        float held = 0.0f;
        for (; it != last && it->frequency <= frequency * (1.0f + 0.015f); ++it)
            if (std::abs (it->frequency / frequency - 1.0f) < 0.015f)
                held = std::max (held, it->weight);
        return held;
    }
} // namespace

// Has to run before the other passes, which take the hop count, the hop rate and the flux from
// here. A signal no longer than one frame gives zero hops and empty curves.
void onsetPass (Work& w)
{
    const int hops = std::max (0, (w.n - onsetFrame) / hopSize);
    w.hops = hops;
    w.fps = w.rate / hopSize;
    for (auto* v : { &w.flux, &w.low, &w.mid, &w.high, &w.rms, &w.centroid })
        v->assign ((size_t) hops, 0.0f);

    // Which band each bin feeds: 0 none, 1 low, 2 mid, 3 high.
    constexpr int bins = onsetFrame / 2;
    std::vector<int> band (bins, 0);
    std::vector<float> binHz (bins, 0.0f);
    for (int k = 1; k < bins; ++k)
    {
        const double f = k * w.rate / onsetFrame;
        binHz[(size_t) k] = (float) f;
        // The gaps from 150 to 180 Hz and from 2500 to 5000 Hz belong to no band; their bins still
        // count towards the total flux and the centroid.
        band[(size_t) k] = f < lowBandHz ? 1 : (f > midBandLoHz && f < midBandHiHz) ? 2 : f > highBandHz ? 3 : 0;
    }

    // Each frame spans four hops: its energy is the sum of four per-hop sums, each taken once.
    std::vector<double> blockEnergy (hops > 0 ? (size_t) (hops + onsetFrame / hopSize - 1) : 0);
    for (size_t b = 0; b < blockEnergy.size(); ++b)
    {
        const float* x = w.mono.data() + b * hopSize;
        double sum = 0.0;
        for (int j = 0; j < hopSize; ++j)
            sum += (double) x[j] * x[j];
        blockEnergy[b] = sum;
    }

    auto& spectrum = w.shortSpectrum;
    std::vector<float> previous (bins, 0.0f);
    for (int i = 0; i < hops; ++i)
    {
        const float* frame = w.mono.data() + (size_t) i * hopSize;
        double sumsq = 0.0;
        for (int b = 0; b < onsetFrame / hopSize; ++b)
            sumsq += blockEnergy[(size_t) (i + b)];
        w.rms[(size_t) i] = (float) std::sqrt (sumsq / onsetFrame);

        const float* mags = spectrum.magnitudes (frame);
        float flux = 0.0f;
        std::array<float, 4> bandFlux{};
        double weighted = 0.0, sum = 0.0;
        for (int k = 1; k < bins; ++k)
        {
            const float m = mags[k];
            // The logarithm makes a rise count more by ratio than by size: a magnitude going from
            // 1 to 2 adds ln(21) - ln(11) = 0.65. Falling bins are ignored, so decays do not
            // register as onsets.
            const float v = std::log (1.0f + 10.0f * m);
            const float d = v - previous[(size_t) k];
            // Stored for falling bins too, so the next frame is compared with its direct
            // predecessor. The first frame is compared with zeros, so its whole spectrum counts as
            // a rise.
            previous[(size_t) k] = v;
            if (d > 0.0f)
            {
                flux += d;
                bandFlux[(size_t) band[(size_t) k]] += d;
            }
            weighted += (double) binHz[(size_t) k] * m;
            sum += m;
        }
        w.flux[(size_t) i] = flux;
        w.low[(size_t) i] = bandFlux[1];
        w.mid[(size_t) i] = bandFlux[2];
        w.high[(size_t) i] = bandFlux[3];
        w.centroid[(size_t) i] = sum > 0.0 ? (float) (weighted / sum) : 0.0f;
    }
}

// Collects the peaks of all long frames first, then derives the chroma, because the tuning is
// estimated from all of them together. It uses the hop count left by onsetPass.
void tonalPass (Work& w)
{
    w.chroma.assign ((size_t) w.hops, Chroma{});
    if (w.n <= tonalSize)
        return;

    Spectrum spectrum (tonalOrder);
    std::vector<keyscan::Peak> peaks;
    std::vector<size_t> firstPeak;
    std::vector<int> starts;
    std::vector<double> sub;
    const int subLo = (int) (40.0 * tonalSize / w.rate);
    const int subHi = std::min ((int) (120.0 * tonalSize / w.rate), tonalSize / 2);
    for (int start = 0; start + tonalSize < w.n; start += tonalHop)
    {
        // Peaks of all frames share one vector, and this index marks where a frame's own begin.
        // The extra entry after the loop closes the last frame.
        firstPeak.push_back (peaks.size());
        starts.push_back (start);
        const float* mags = spectrum.magnitudes (w.mono.data() + start);
        keyscan::findPeaks (mags, tonalSize, w.rate, 50.0, 2500.0, peaks);
        double s = 0.0;
        for (int k = subLo; k <= subHi; ++k)
            s += (double) mags[k] * mags[k];
        sub.push_back (s);
    }
    const size_t frames = starts.size();
    firstPeak.push_back (peaks.size());
    // These pointers hold because peaks no longer grows once the loop above has ended.
    auto framePeaks = [&] (size_t j) { return std::pair (peaks.data() + firstPeak[j], peaks.data() + firstPeak[j + 1]); };

    // How much of each tonal peak carries on into the next frame.
    double num = 0.0, den = 0.0;
    for (size_t j = 1; j < frames; ++j)
    {
        auto [prevFirst, prevLast] = framePeaks (j - 1);
        auto [first, last] = framePeaks (j);
        for (auto* p = prevFirst; p != prevLast; ++p)
        {
            if (p->frequency < 250.0f || p->frequency > 2500.0f || !(p->weight > 0.0f))
                continue;
            const float held = heldWeight (first, last, p->frequency);
            // The share is capped at 1, so a swelling peak counts as fully held, no more. A peak
            // of weight 4 found again at 3 adds 3 to num and 4 to den; found again at 6 it adds 4
            // to both.
            num += std::min (held / p->weight, 1.0f) * p->weight;
            den += p->weight;
        }
    }
    // Without a usable peak the result is a middle value instead of a division by zero.
    w.tonalHold = den > 0.0 ? (float) (num / den) : 0.5f;

    if (frames > 0)
    {
        auto sorted = sub;
        // Measuring against the 90th percentile, not the maximum, keeps a few extreme low hits in
        // a longer track from setting the threshold. For 100 frames this is index 90; the strict
        // comparison below gives silence a share of 0.
        const size_t at = sorted.size() * 9 / 10;
        std::nth_element (sorted.begin(), sorted.begin() + (long) at, sorted.end());
        const double threshold = 0.3 * sorted[at];
        const auto strong = std::count_if (sub.begin(), sub.end(), [threshold] (double s) { return s > threshold; });
        w.subShare = (float) strong / (float) frames;
    }

    const double tuning = keyscan::tuningOf (peaks);
    for (size_t j = 0; j < frames; ++j)
    {
        Chroma frameChroma{};
        auto [first, last] = framePeaks (j);
        for (auto* p = first; p != last; ++p)
        {
            const auto pc = (size_t) keyscan::pitchClassOf (p->frequency, tuning);
            frameChroma[pc] += p->weight;
            // Peaks under 260 Hz also add to one bass chroma for the whole song, which the key
            // choice takes beside the full chroma.
            if (p->frequency < 260.0f)
                w.bassChroma[pc] += p->weight;
        }
        // The hops around the frame's centre take its chroma.
        const int firstHop = (starts[j] + 3072 + hopSize - 1) / hopSize;
        for (int h = firstHop; h < w.hops && h * hopSize < starts[j] + 5120; ++h)
            w.chroma[(size_t) h] = frameChroma;
    }
}

// Subtracts the mean flux of the last half second, the current hop included, so that steady
// activity fades out and sudden rises remain. It needs the flux and fps of onsetPass.
void onsetEnvelope (Work& w)
{
    const int window = std::max (1, (int) (0.5 * w.fps));
    w.onset.assign ((size_t) w.hops, 0.0f);
    double running = 0.0;
    for (int i = 0; i < w.hops; ++i)
    {
        running += w.flux[(size_t) i];
        // Dropping the hop that leaves the window keeps the sum at window entries without adding
        // them up again; before the window is full, the divisor below is i + 1.
        if (i >= window)
            running -= w.flux[(size_t) (i - window)];
        const double mean = running / std::min (i + 1, window);
        w.onset[(size_t) i] = (float) std::max (0.0, w.flux[(size_t) i] - mean);
    }
}

int onsetPeaks (const Work& w)
{
    const auto& o = w.onset;
    const int hops = (int) o.size();
    if (hops < 3)
        return 0;
    double mean = 0.0;
    for (float v : o)
        mean += v;
    mean /= hops;
    int peaks = 0;
    // A peak must exceed twice the mean. Using >= on the left and > on the right counts a flat top
    // once, at its last hop: 0, 3, 3, 0 holds one peak. The first and last hops lack a neighbour
    // and are left out.
    for (int i = 1; i < hops - 1; ++i)
        if (o[(size_t) i] > 2.0 * mean && o[(size_t) i] >= o[(size_t) i - 1] && o[(size_t) i] > o[(size_t) i + 1])
            ++peaks;
    return peaks;
}
} // namespace sv::song::analysis::reference
