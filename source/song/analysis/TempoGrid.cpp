// Tempo and bar grid of the reference analysis, from the onset envelope and the band flux.

#include "song/analysis/TempoGrid.h"

#include "song/analysis/ReferenceFrontEnd.h"

#include <cmath>

namespace sv::song::inline analysis::reference
{
namespace
{
    // Prefers tempos near a centre on a log scale, with a floor so strong evidence elsewhere still wins.
    double tempoPrior (double bpm, double centre, double width, double floor)
    {
        const double x = std::log2 (bpm / centre) / width;
        return std::exp (-0.5 * x * x) + floor;
    }

    double scanTempo (const Work& w)
    {
        const auto& o = w.onset;
        const int hops = w.hops;
        double bestScore = -1.0, best = 100.0;
        for (int step = 0; step <= 240; ++step)
        {
            const double bpm = 60.0 + 0.5 * step;
            const double beat = 60.0 * w.fps / bpm;
            const long l1 = std::lround (beat), l2 = std::lround (2.0 * beat), l4 = std::lround (4.0 * beat);
            double a = 0.0;
            if (l4 + 1 < hops)
                for (long i = 0; i <= hops - l4 - 2; ++i)
                    a += o[(size_t) i] * (o[(size_t) (i + l1)] + 0.5 * o[(size_t) (i + l2)] + 0.25 * o[(size_t) (i + l4)]);
            const double score = tempoPrior (bpm, 105.0, 0.55, 0.4) * a;
            if (score > bestScore)
            {
                bestScore = score;
                best = bpm;
            }
        }
        return best;
    }

    // Checks the scan's winner and its simple ratios against the kick and snare bands.
    double refineTempo (const Work& w, double winner)
    {
        std::vector<float> e ((size_t) w.hops);
        for (size_t i = 0; i < e.size(); ++i)
            e[i] = w.low[i] + w.mid[i];
        auto lagSum = [&] (long lag)
        {
            double s = 0.0;
            for (long i = 0; i + lag < w.hops; ++i)
                s += (double) e[(size_t) (i + lag)] * e[(size_t) i];
            return s;
        };

        constexpr double ratios[] = { 1.0, 2.0, 0.5, 1.5, 2.0 / 3.0, 4.0 / 3.0, 0.75 };
        double bestScore = -1.0, best = winner;
        for (double ratio : ratios)
        {
            const double cand = winner * ratio;
            if (cand < 60.0 || cand > 180.0)
                continue;
            const double beat = 60.0 * w.fps / cand;
            const double a =
                lagSum (std::lround (beat)) + 0.5 * lagSum (std::lround (2.0 * beat)) + 0.25 * lagSum (std::lround (4.0 * beat));
            double score = tempoPrior (cand, 110.0, 0.6, 0.5) * a;
            if (ratio == 1.0)
                score *= 1.05;
            if (score > bestScore)
            {
                bestScore = score;
                best = cand;
            }
        }
        return std::round (2.0 * best) / 2.0;
    }
} // namespace

double estimateTempo (const Work& w)
{
    double bpm = refineTempo (w, scanTempo (w));

    // A slow estimate over busy onsets (sixteenth hats, say) is really twice as fast.
    const int peaks = onsetPeaks (w);
    const double beatsInSong = w.hops / (60.0 * w.fps / bpm);
    if (bpm < 85.0 && beatsInSong > 0.0 && peaks / beatsInSong > 2.2 && 2.0 * bpm <= 170.0)
        bpm *= 2.0;
    return bpm;
}

void layGrid (Work& w, double bpm)
{
    const double beat = 60.0 * w.fps / bpm;
    const double end = w.hops - 1;

    double phase = 0.0;
    if (beat > 0.0)
    {
        double best = -1.0;
        for (double p = 0.0; p < beat; p += 0.5)
        {
            double s = 0.0;
            for (int m = 0; p + m * beat < end; ++m)
                s += w.onset[(size_t) (p + m * beat)];
            if (s > best)
            {
                best = s;
                phase = p;
            }
        }
    }

    // The downbeat is the beat of the bar where the low band hits hardest.
    int downbeat = 0;
    double best = -1.0;
    for (int k = 0; k < 4 && beat > 0.0; ++k)
    {
        double s = 0.0;
        for (int m = 0; phase + k * beat + 4.0 * m * beat < end; ++m)
            s += w.low[(size_t) (phase + k * beat + 4.0 * m * beat)];
        if (s > best)
        {
            best = s;
            downbeat = k;
        }
    }

    w.beat = beat;
    w.downbeat = phase + downbeat * beat;
    w.bar = 4.0 * beat;
    w.bars = w.bar > 0.0 ? std::max (0, (int) ((w.hops - w.downbeat) / w.bar)) : 0;
}
} // namespace sv::song::analysis::reference
