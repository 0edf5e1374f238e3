/*
 * Splits a recording's spectrum into percussive, bass, vocal and other energy and measures the
 * level and tone balance of each. For each frame and bin, a median across frequency estimates the
 * percussive part and a median across time the steady part; the two divide the bin's energy, and
 * frequency and stereo width then place the steady share. Frames are processed in chunks, but
 * their energies per layer are kept for the whole recording. The song levels are worked out before
 * the sections, because vocal detection and section presence are judged against them.
 */
#include "song/analysis/LayerLevels.h"

#include "song/analysis/Spectrum.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace sv::song::inline analysis
{
namespace
{
    constexpr int frameOrder = 11; // 2048-point frames
    constexpr int frameSize = 1 << frameOrder;
    constexpr int frameHop = 1024;
    constexpr int bins = frameSize / 2; // 0 .. 1023
    constexpr int minFrames = 34;
    constexpr int medianSpan = 8; // 17-point medians
    constexpr int chunkFrames = 256;
    constexpr int block = 16;

    using namespace layer;

    using Energies = std::array<double, numLayers>;

    // Running median of 17: out[i] = the median of in[i .. i + 16], for count outputs. The window
    // stays sorted; each step finds the outgoing and incoming places by counting (no branches to
    // mispredict) and moves the few values between them.
    void slidingMedian17 (const float* in, int count, float* out)
    {
        // Needs count >= 1 and reads in[0] to in[count + 15].
        std::array<float, 17> w{};
        std::copy (in, in + 17, w.begin());
        std::sort (w.begin(), w.end());
        out[0] = w[medianSpan];
        for (int i = 1; i < count; ++i)
        {
            const float leaving = in[i - 1], entering = in[i + 16];
            int below = 0, belowEntering = 0;
            for (size_t j = 0; j < 17; ++j)
            {
                // Counting the smaller values gives a value's first position in the sorted window
                // without a search.
                below += w[j] < leaving;
                belowEntering += w[j] < entering;
            }
            const int p = std::min (below, 16); // where the leaving value sits
            if (belowEntering > p)
            {
                // The entering value goes above: close the gap upwards.
                const int q = belowEntering - 1;
                // Shown on five values, 1 3 5 7 9 with 3 leaving and 8 entering: p is 1 and four
                // values are below 8. One of them is the 3 itself, so q is 3 and the window
                // becomes 1 5 7 8 9.
                for (int j = p; j < q; ++j)
                    w[(size_t) j] = w[(size_t) j + 1];
                w[(size_t) q] = entering;
            }
            else
            {
                const int q = belowEntering;
                // The entering value is no larger than the leaving one, so those between move up a
                // place; equal values move nothing.
                for (int j = p; j > q; --j)
                    w[(size_t) j] = w[(size_t) j - 1];
                w[(size_t) q] = entering;
            }
            out[i] = w[medianSpan];
        }
    }

    // The median of 17 neighbours of every value of a row, the edge values repeated beyond its ends.
    void medianFilter17 (const float* row, int count, std::vector<float>& padded, float* out)
    {
        // Eight extra values on each side centre output i on row[i]. The buffer is the caller's,
        // so it can be reused from frame to frame.
        padded.resize ((size_t) count + 2 * medianSpan);
        std::fill (padded.begin(), padded.begin() + medianSpan, row[0]);
        std::copy (row, row + count, padded.begin() + medianSpan);
        std::fill (padded.end() - medianSpan, padded.end(), row[count - 1]);
        slidingMedian17 (padded.data(), count, out);
    }

    // Level of one layer over the frames covering hops a to e (hops of 512, frames step 1024).
    float levelOver (const std::vector<Energies>& frames, int layer, double a, double e, bool upperHalfMean)
    {
        // Two hops make one frame, so hops 86 to 172 read frames 43 to 85. The range is cut to the
        // recorded frames, and an empty one returns -100.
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
        if (upperHalfMean)
        {
            // Energies 1, 2, 3 and 4 give 3.5, the mean of the upper two, so passages where a
            // layer rests for less than half the time do not pull its level down.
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
    // Too little material or unusable input leaves the profile as it was, hasLevels included.
    if (frames < minFrames || in.mono == nullptr || !(in.rate > 0.0) || in.sideStep < 1)
        return;

    const double binHz = in.rate / frameSize;
    std::array<int, bins> bandOf{};
    for (int k = 0; k < bins; ++k)
    {
        bandOf[(size_t) k] = -1;
        if (k == 0)
            continue;
        // Octave bands centred on 31.25 Hz times a power of two: 1000 Hz gives log2 (32) = 5, and
        // 1500 Hz rounds to 6. Bins outside bands 0 to 9 keep -1; they count in the levels but not
        // in the tone bands.
        const double b = std::floor (std::log2 (k * binHz / 31.25) + 0.5);
        if (b >= 0.0 && b <= 9.0)
            bandOf[(size_t) k] = (int) b;
    }
    const int k160 = (int) (160.0 / binHz), k200 = (int) (200.0 / binHz), k4000 = (int) (4000.0 / binHz);

    // The frames go in chunks, each loaded with the 8 frames either side that its medians across
    // time need, so the working set stays small however long the reference is.
    std::optional<Spectrum> own;
    // The caller's transform is borrowed when its size fits; otherwise a local one lives until the
    // end of the call.
    if (in.spectrum == nullptr || in.spectrum->size() != frameSize)
        own.emplace (frameOrder);
    Spectrum& spectrum = own ? *own : *in.spectrum;
    std::vector<float> rows ((size_t) (chunkFrames + 2 * medianSpan) * bins), sideRows, across ((size_t) chunkFrames * bins), padded;
    std::vector<float> sideFrame;
    if (in.side != nullptr)
    {
        sideRows.resize ((size_t) chunkFrames * bins);
        sideFrame.resize ((size_t) frameSize);
    }
    std::vector<float> columns ((size_t) block * (chunkFrames + 2 * medianSpan)), harmonic ((size_t) block * chunkFrames);
    std::vector<Energies> record ((size_t) frames, Energies{});
    std::array<std::array<double, toneBands>, numLayers> bandSums{};

    for (int c0 = 0; c0 < frames; c0 += chunkFrames)
    {
        const int c1 = std::min (frames, c0 + chunkFrames), count = c1 - c0;
        // In a long recording the chunk from 256 to 512 loads frames 248 to 519. The margin
        // shrinks at both ends of the recording.
        const int first = std::max (0, c0 - medianSpan), last = std::min (frames, c1 + medianSpan);
        for (int t = first; t < last; ++t)
        {
            const float* m = spectrum.magnitudes (in.mono + (size_t) t * frameHop);
            std::copy (m, m + bins, rows.begin() + (long) (t - first) * bins);
        }
        for (int t = c0; t < c1; ++t)
        {
            // sideRows and across start at frame c0, but rows starts at first, so the two need
            // different offsets.
            const size_t row = (size_t) (t - c0) * bins;
            if (in.side != nullptr)
            {
                // Reduce this frame of the side signal to the working rate.
                const float* from = in.side + (size_t) t * frameHop * (size_t) in.sideStep;
                for (size_t j = 0; j < (size_t) frameSize; ++j)
                {
                    float sum = 0.0f;
                    for (size_t q = 0; q < (size_t) in.sideStep; ++q)
                        sum += from[j * (size_t) in.sideStep + q];
                    sideFrame[j] = sum / (float) in.sideStep;
                }
                const float* m = spectrum.magnitudes (sideFrame.data());
                std::copy (m, m + bins, sideRows.begin() + (long) row);
            }
            // Percussive estimate: the median across bins 1 .. 1023 of the frame.
            medianFilter17 (rows.data() + (size_t) (t - first) * bins + 1, bins - 1, padded, across.data() + row + 1);
        }

        // Harmonic estimate: the median across frames of each bin, frame indices clamped to the
        // reference. Bins go in blocks of 16 so each row is read a cache line at a time.
        const int span = count + 2 * medianSpan;
        for (int k0 = 1; k0 < bins; k0 += block)
        {
            const int k1 = std::min (bins, k0 + block);
            // Turns the rows on their side, so that each bin's frames lie next to each other as
            // slidingMedian17 reads them.
            for (int i = 0; i < span; ++i)
            {
                const int t = std::clamp (c0 - medianSpan + i, 0, frames - 1);
                const float* row = rows.data() + (size_t) (t - first) * bins;
                for (int k = k0; k < k1; ++k)
                    columns[(size_t) (k - k0) * (size_t) span + (size_t) i] = row[k];
            }
            for (int k = k0; k < k1; ++k)
                slidingMedian17 (columns.data() + (size_t) (k - k0) * (size_t) span, count,
                                 harmonic.data() + (size_t) (k - k0) * (size_t) count);

            for (int i = 0; i < count; ++i)
            {
                auto& rec = record[(size_t) (c0 + i)];
                const size_t row = (size_t) i * bins;
                const size_t loadedRow = (size_t) (c0 + i - first) * bins;
                for (int k = k0; k < k1; ++k)
                {
                    const int band = bandOf[(size_t) k];
                    const double h = harmonic[(size_t) (k - k0) * (size_t) count + (size_t) i];
                    const double p = across[row + (size_t) k];
                    const double x = rows[loadedRow + (size_t) k];
                    // A steady tone has a large h and a click a large p: h = 3 and p = 1 give a
                    // share of 9 / 10. With both at zero the share is 0 and the energy counts as
                    // percussive.
                    const double share = h * h / (h * h + p * p + 1.0e-12);
                    const double energy = x * x;
                    // The two parts add up to the bin's energy, and the branches below hand on
                    // harm in full, so nothing is counted twice between layers.
                    const double harm = energy * share, perc = energy * (1.0 - share);

                    rec[percussive] += perc;
                    if (band >= 0)
                        bandSums[percussive][(size_t) band] += perc;
                    if (k <= k160)
                    {
                        rec[bass] += harm;
                        if (band >= 0)
                            bandSums[bass][(size_t) band] += harm;
                    }
                    else if (in.side == nullptr || k < k200 || k > k4000)
                    {
                        // Without a side signal the stereo position is unknown, so steady sound
                        // above the bass goes here, as do bins outside the 200 to 4000 Hz vocal
                        // range.
                        rec[other] += harm;
                        if (band >= 0)
                            bandSums[other][(size_t) band] += harm;
                    }
                    else
                    {
                        // Little side energy against the mix means the sound sits in the centre.
                        const double sideMag = sideRows[row + (size_t) k];
                        // Side energy at a tenth of the mix magnitude gives w = 0.75; from four
                        // tenths upwards nothing counts as vocal.
                        const double w = std::clamp (1.0 - 2.5 * sideMag / (x + 1.0e-9), 0.0, 1.0);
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
        }
    }

    // Frames before the first downbeat and after the last bar stay out of the song levels, while
    // bandSums covers every frame.
    const double songStart = in.downbeat, songEnd = in.downbeat + in.bars * in.bar;
    for (int layer = 0; layer < numLayers; ++layer)
        profile.levels[(size_t) layer] = levelOver (record, layer, songStart, songEnd, true);
    profile.hasLevels = true;

    if (in.side != nullptr)
    {
        // Silence is no vocal layer, however the two floors compare.
        profile.hasVocals = profile.levels[vocal] > profile.levels[other] - 9.0f && profile.levels[vocal] > -100.0f;
    }
    else
    {
        profile.levels[vocal] = -100.0f;
        profile.hasVocals = false;
    }

    for (auto& section : profile.sections)
    {
        const double a = section.startBar * in.bar + in.downbeat;
        const double e = a + section.bars * in.bar;
        for (int layer = 0; layer < numLayers; ++layer)
        {
            section.levels[(size_t) layer] = levelOver (record, layer, a, e, false);
            // The section's median is compared with the song's upper-half mean: a layer at -20 dB
            // over the song is present where the section reads above -32 dB.
            section.present[(size_t) layer] = section.levels[(size_t) layer] > profile.levels[(size_t) layer] - 12.0f;
        }
        if (!profile.hasVocals)
            section.present[vocal] = false;
    }

    for (size_t layer = 0; layer < (size_t) numLayers; ++layer)
    {
        std::array<double, toneBands> level{};
        double mean = 0.0;
        for (size_t b = 0; b < (size_t) toneBands; ++b)
        {
            level[b] = 10.0 * std::log10 (bandSums[layer][b] + 1.0e-9);
            // Bands 0 to 8 set the mean; a higher band is measured against it without shifting it.
            // Subtracting the mean below leaves the balance between bands, free of the layer's
            // loudness.
            if (b < 9)
                mean += level[b] / 9.0;
        }
        for (size_t b = 0; b < (size_t) toneBands; ++b)
            profile.layerBands[layer][b] = (float) (level[b] - mean);
    }
}
} // namespace sv::song::analysis
