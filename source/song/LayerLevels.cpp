/*
 * Splits a mix into percussive, bass, vocal and other layers and writes their levels, presence and
 * tone balance into a profile. Each spectrum bin is shared between percussive and harmonic by
 * comparing its median across frequency with its median across time; the harmonic part then goes
 * to a layer by frequency and by how much side signal it has. The energies per frame feed the song
 * and section levels, the sums per octave band the tone balance. Song levels come first, because
 * section presence is judged against them.
 */
#include "song/LayerLevels.h"

#include "song/Spectrum.h"

#include <algorithm>
#include <cmath>

namespace sv::song
{
namespace
{
    constexpr int frameOrder = 11; // 2048-point frames
    constexpr int frameSize = 1 << frameOrder;
    constexpr int frameHop = 1024;
    constexpr int bins = frameSize / 2; // 0 .. 1023
    // Takes at least 36864 samples: (36864 - 2048) / 1024 = 34.
    constexpr int minFrames = 34;
    constexpr int medianSpan = 8; // 17-point medians

    // The values index levels, present, layerBands and the sums below, so the order here is part
    // of the profile's layout.
    enum Layer
    {
        percussive,
        bass,
        vocal,
        other
    };

    using Energies = std::array<double, numLayers>;

    // The middle of 17 values, by selection on the caller's scratch.
    float median17 (std::array<float, 17>& v)
    {
        // Reorders v, so callers must refill the scratch for each value.
        std::nth_element (v.begin(), v.begin() + medianSpan, v.end());
        return v[medianSpan];
    }

    // Median over the neighbouring bins of one frame, the edge bins repeated beyond 1 .. 1023.
    void medianAcrossBins (const float* mags, float* out)
    {
        std::array<float, 17> scratch {};
        for (int k = 1; k < bins; ++k)
        {
            // At k = 1 nine of the 17 places hold bin 1 itself, so its median is its own value;
            // bin 0 is never read.
            for (int j = -medianSpan; j <= medianSpan; ++j)
                scratch[(size_t) (j + medianSpan)] = mags[std::clamp (k + j, 1, bins - 1)];
            out[k] = median17 (scratch);
        }
    }

    // Level of one layer over the frames covering hops a to e (hops of 512, frames step 1024).
    float levelOver (const std::vector<Energies>& frames, int layer, double a, double e, bool upperHalfMean)
    {
        // Frames step 1024 and hops 512, so hop 100 is frame 50. The end is capped before its
        // cast, since a huge double does not fit an int.
        const int from = std::max (0, (int) (a / 2.0));
        const int to = std::min ((int) frames.size(), (int) std::min (e / 2.0, 1.0e9));
        if (from >= to)
            return -100.0f;
        std::vector<double> values;
        values.reserve ((size_t) (to - from));
        for (int i = from; i < to; ++i)
            values.push_back (frames[(size_t) i][(size_t) layer]);
        std::sort (values.begin(), values.end());
        double x = values[values.size() / 2];
        // Averages the median and everything above it, so quiet passages do not pull the level
        // down. For 1, 2, 3, 10 that is (3 + 10) / 2 = 6.5.
        if (upperHalfMean)
        {
            double sum = 0.0;
            for (size_t i = values.size() / 2; i < values.size(); ++i)
                sum += values[i];
            x = sum / (double) (values.size() - values.size() / 2);
        }
        return (float) (10.0 * std::log10 (x + 1.0e-12));
    }
} // namespace

void measureLayers (const LayerInput& in, Profile& profile)
{
    const int frames = std::max (0, (in.count - frameSize) / frameHop);
    // Returns before anything is written, so hasLevels and the rest keep what the caller had. The
    // negated test also rejects a NaN rate.
    if (frames < minFrames || in.mono == nullptr || ! (in.rate > 0.0))
        return;

    // Magnitudes of every frame, of the mix and of the side signal.
    std::vector<float> mags ((size_t) frames * bins), sideMags (in.side != nullptr ? (size_t) frames * bins : 0);
    {
        Spectrum spectrum (frameOrder);
        for (int t = 0; t < frames; ++t)
        {
            const float* m = spectrum.magnitudes (in.mono + (size_t) t * frameHop);
            std::copy (m, m + bins, mags.begin() + (long) t * bins);
            if (in.side != nullptr)
            {
                const float* s = spectrum.magnitudes (in.side + (size_t) t * frameHop);
                std::copy (s, s + bins, sideMags.begin() + (long) t * bins);
            }
        }
    }

    const double binHz = in.rate / frameSize;
    std::array<int, bins> bandOf {};
    for (int k = 0; k < bins; ++k)
    {
        bandOf[(size_t) k] = -1;
        if (k == 0)
            continue;
        // Rounds to the nearest octave from 31.25 Hz: 1000 Hz is exactly 5 octaves up, so band 5.
        // Bins outside bands 0 to 9 still count towards the levels but not the tone balance.
        const double b = std::floor (std::log2 (k * binHz / 31.25) + 0.5);
        if (b >= 0.0 && b <= 9.0)
            bandOf[(size_t) k] = (int) b;
    }
    // At 44100 Hz a bin is about 21.5 Hz wide, so these are 7, 9 and 185. Bin 8 falls between the
    // first two, and its harmonic part goes to other.
    const int k160 = (int) (160.0 / binHz), k200 = (int) (200.0 / binHz), k4000 = (int) (4000.0 / binHz);

    // Percussive estimate: the median across frequency, per frame.
    std::vector<float> acrossBins ((size_t) frames * bins, 0.0f);
    for (int t = 0; t < frames; ++t)
        medianAcrossBins (mags.data() + (size_t) t * bins, acrossBins.data() + (size_t) t * bins);

    std::vector<Energies> record ((size_t) frames, Energies {});
    std::array<std::array<double, toneBands>, numLayers> bandSums {};
    std::vector<float> column ((size_t) frames);
    std::array<float, 17> scratch {};
    for (int k = 1; k < bins; ++k)
    {
        for (int t = 0; t < frames; ++t)
            column[(size_t) t] = mags[(size_t) t * bins + (size_t) k];
        const int band = bandOf[(size_t) k];
        const bool centreCheck = k > k160 && k >= k200 && k <= k4000 && in.side != nullptr;

        for (int t = 0; t < frames; ++t)
        {
            // Harmonic estimate: the median across time, per bin.
            for (int j = -medianSpan; j <= medianSpan; ++j)
                scratch[(size_t) (j + medianSpan)] = column[(size_t) std::clamp (t + j, 0, frames - 1)];
            const double h = median17 (scratch);
            const double p = acrossBins[(size_t) t * bins + (size_t) k];
            const double x = column[(size_t) t];
            // A steady tone has a large h, a short hit a large p. With h = 3 and p = 1 the share
            // is 0.9; harm and perc together make up energy, so nothing is counted twice.
            const double share = h * h / (h * h + p * p + 1.0e-12);
            const double energy = x * x;
            const double harm = energy * share, perc = energy * (1.0 - share);

            auto& rec = record[(size_t) t];
            rec[percussive] += perc;
            if (band >= 0)
                bandSums[percussive][(size_t) band] += perc;
            if (k <= k160)
            {
                rec[bass] += harm;
                if (band >= 0)
                    bandSums[bass][(size_t) band] += harm;
            }
            else if (! centreCheck)
            {
                rec[other] += harm;
                if (band >= 0)
                    bandSums[other][(size_t) band] += harm;
            }
            else
            {
                // Little side energy against the mix means the sound sits in the centre.
                const double s = sideMags[(size_t) t * bins + (size_t) k];
                // Side at a fifth of the mix gives w = 0.5, at two fifths or more 0.
                const double w = std::clamp (1.0 - 2.5 * s / (x + 1.0e-9), 0.0, 1.0);
                rec[vocal] += w * harm;
                rec[other] += (1.0 - w) * harm;
                if (band >= 0)
                {
                    bandSums[vocal][(size_t) band] += w * harm;
                    bandSums[other][(size_t) band] += (1.0 - w) * harm;
                }
            }
        }
    }

    const double songStart = in.downbeat, songEnd = in.downbeat + in.bars * in.bar;
    for (int layer = 0; layer < numLayers; ++layer)
        profile.levels[(size_t) layer] = levelOver (record, layer, songStart, songEnd, true);
    profile.hasLevels = true;

    if (in.side != nullptr)
    {
        profile.hasVocals = profile.levels[vocal] > profile.levels[other] - 9.0f;
    }
    else
    {
        profile.levels[vocal] = -100.0f;
        profile.hasVocals = false;
    }

    // Needs the song levels set above. Sections use the plain median, and a layer counts as
    // present when less than 12 dB below its song level: -20 for the song means above -32 here.
    for (auto& section : profile.sections)
    {
        const double a = section.startBar * in.bar + in.downbeat;
        const double e = a + section.bars * in.bar;
        for (int layer = 0; layer < numLayers; ++layer)
        {
            section.levels[(size_t) layer] = levelOver (record, layer, a, e, false);
            section.present[(size_t) layer] = section.levels[(size_t) layer] > profile.levels[(size_t) layer] - 12.0f;
        }
        if (! profile.hasVocals)
            section.present[vocal] = false;
    }

    for (size_t layer = 0; layer < (size_t) numLayers; ++layer)
    {
        std::array<double, toneBands> level {};
        double mean = 0.0;
        for (size_t b = 0; b < (size_t) toneBands; ++b)
        {
            level[b] = 10.0 * std::log10 (bandSums[layer][b] + 1.0e-9);
            if (b < 9)
                mean += level[b] / 9.0;
        }
        // Only the shape is kept: the mean of bands 0 to 8 is taken away, so loudness drops out
        // and an empty layer gives about 0 in every band. Band 9 is measured against that mean
        // without adding to it.
        for (size_t b = 0; b < (size_t) toneBands; ++b)
            profile.layerBands[layer][b] = (float) (level[b] - mean);
    }
}
} // namespace sv::song
