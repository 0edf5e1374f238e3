// Tempo and bar grid of the reference analysis, from the onset envelope and the band flux.

#include "song/analysis/TempoGrid.h"

#include "song/analysis/ReferenceFrontEnd.h"

#include <algorithm>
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

    // An envelope less its centred moving mean, so that only the rhythm, not the loudness of sections, is compared.
    std::vector<float> detrend (const std::vector<float>& x, int half)
    {
        const size_t n = x.size();
        std::vector<double> sum (n + 1, 0.0);
        for (size_t i = 0; i < n; ++i)
            sum[i + 1] = sum[i] + x[i];
        std::vector<float> y (n);
        for (size_t i = 0; i < n; ++i)
        {
            const size_t a = i > (size_t) half ? i - (size_t) half : 0;
            const size_t b = std::min (n, i + (size_t) half + 1);
            y[i] = (float) (x[i] - (sum[b] - sum[a]) / (double) (b - a));
        }
        return y;
    }

    // How alike a detrended envelope is to itself a lag later, -1 to 1, at the best of the nearest whole lags.
    double repeat (const std::vector<float>& y, double lag)
    {
        const size_t n = y.size();
        double var = 0.0;
        for (float v : y)
            var += (double) v * v;
        if (var <= 0.0)
            return 0.0;
        double best = -1.0;
        for (long l = std::lround (lag) - 1; l <= std::lround (lag) + 1; ++l)
        {
            if (l <= 0 || (size_t) l >= n)
                continue;
            double s = 0.0;
            for (size_t i = 0; i + (size_t) l < n; ++i)
                s += (double) y[i] * y[i + (size_t) l];
            best = std::max (best, s / var * (double) n / (double) (n - (size_t) l));
        }
        return best;
    }

    // The strength of an envelope near a fractional hop: the largest value within a hop either side.
    double near (const std::vector<float>& x, double at)
    {
        const long c = std::lround (at);
        double v = 0.0;
        for (long i = c - 1; i <= c + 1; ++i)
            if (i >= 0 && (size_t) i < x.size())
                v = std::max (v, (double) x[(size_t) i]);
        return v;
    }

    // Of the kick and snare onsets on a beat grid (phased where they hit hardest), how strong those at the beat's
    // thirds are against those on the beat: near 1 when the beat is really one and a half beats of a binary pulse.
    double thirdsShare (const Work& w, double bpm)
    {
        const double beat = 60.0 * w.fps / bpm;
        const double end = w.hops - 2;
        double phase = 0.0, best = -1.0;
        for (double p = 0.0; p < beat; p += 0.5)
        {
            double s = 0.0;
            for (double t = p; t < end; t += beat)
                s += near (w.low, t) + near (w.mid, t);
            if (s > best)
            {
                best = s;
                phase = p;
            }
        }
        double on = 0.0, thirds = 0.0;
        for (double t = phase; t + beat < end; t += beat)
        {
            on += near (w.low, t) + near (w.mid, t);
            for (double third : { beat / 3.0, 2.0 * beat / 3.0 })
                thirds += 0.5 * (near (w.low, t + third) + near (w.mid, t + third));
        }
        return on > 0.0 ? thirds / on : 0.0;
    }

    // The band and onset envelopes, detrended.
    struct Rhythm
    {
        std::vector<float> low, mid, high, onset;
    };

    // How alike the song is to itself four beats later, over the band envelopes and the onset envelope.
    double barRepeat (const Rhythm& r, double fps, double bpm)
    {
        const double bar = 4.0 * 60.0 * fps / bpm;
        return 0.25 * (repeat (r.low, bar) + repeat (r.mid, bar) + repeat (r.high, bar) + repeat (r.onset, bar));
    }

    // The priors of the scan and the refinement favour tempos near 105 and 110, so a binary beat at 130 to 180
    // can lose to the relative at two thirds of it, whose beat lines up with every third eighth note. That
    // reading is told by its kick and snare, which fall as often on its thirds as on its beats, and it gives
    // way to the tempo half as fast again when the song repeats itself at four of those beats about as well.
    // Triplet and swung songs keep their kick and snare on the beat, and a waltz repeats at three beats, not
    // four, so neither is lifted.
    double liftTwoThirds (const Work& w, double bpm)
    {
        const double lifted = std::round (3.0 * bpm) / 2.0;
        if (lifted > 180.0 || thirdsShare (w, bpm) < 0.75)
            return bpm;
        const int half = (int) std::lround (0.2 * w.fps);
        const Rhythm r{ detrend (w.low, half), detrend (w.mid, half), detrend (w.high, half), detrend (w.onset, half) };
        return barRepeat (r, w.fps, lifted) > barRepeat (r, w.fps, bpm) - 0.25 ? lifted : bpm;
    }
} // namespace

double estimateTempo (const Work& w)
{
    double bpm = liftTwoThirds (w, refineTempo (w, scanTempo (w)));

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
