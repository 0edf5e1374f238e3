/*
 * Finds the key of a buffer, and the pitch classes sounding in each bar, from the peaks of
 * overlapping spectra. The input is read at a reduced rate, its peaks are gathered frame by frame,
 * their common detuning is measured, and likely overtones can be given zero weight. What remains
 * is folded into twelve pitch classes, which are either matched against major and minor profiles
 * or returned bar by bar. Folding needs the tuning of the whole buffer, so the full scan runs
 * first. No state outlives a call.
 */
#include "song/analysis/KeyDetect.h"

#include "song/analysis/Spectrum.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace sv::song::inline analysis
{
namespace
{
    // Krumhansl and Kessler's probe-tone ratings (Krumhansl 1990), index 0 = the tonic.
    constexpr std::array<float, 12> kMajor{ 6.35f, 2.23f, 3.48f, 2.33f, 4.38f, 4.09f, 2.52f, 5.19f, 2.39f, 3.66f, 2.29f, 2.88f };
    constexpr std::array<float, 12> kMinor{ 6.33f, 2.68f, 3.52f, 5.38f, 2.60f, 3.53f, 2.54f, 4.75f, 3.98f, 2.69f, 3.34f, 3.17f };
    // Temperley's profiles from the Kostka-Payne harmony corpus (Temperley 2007).
    constexpr std::array<float, 12> tMajor{
        0.748f, 0.060f, 0.488f, 0.082f, 0.670f, 0.460f, 0.096f, 0.715f, 0.104f, 0.366f, 0.057f, 0.400f
    };
    constexpr std::array<float, 12> tMinor{
        0.712f, 0.084f, 0.474f, 0.618f, 0.049f, 0.460f, 0.105f, 0.747f, 0.404f, 0.067f, 0.133f, 0.330f
    };

    constexpr int frameOrder = 13; // 8192-point frames
    constexpr int frameSize = 1 << frameOrder;
    constexpr int frameHop = 2048;
    constexpr double highHz = 2500.0;
    constexpr double bassHz = 260.0; // peaks below this also count as bass

    // Peaks of every analysable frame of the decimated buffer, with where each frame's peaks begin.
    struct FramePeaks
    {
        std::vector<keyscan::Peak> peaks;
        // Frame f owns the peaks from firstPeak[f] up to firstPeak[f + 1], or to the end of the
        // list for the last frame; two equal entries mean a frame without peaks.
        std::vector<size_t> firstPeak;       // per frame
        std::vector<int> frameStart;         // per frame, in decimated samples
        std::vector<keyscan::Peak> lowPeaks; // below lowHz: not counted, but their overtones are known
        std::vector<size_t> firstLowPeak;    // per frame
    };

    constexpr double lowestNote = 25.0; // Hz; overtones of notes from here up are recognised

    FramePeaks scanFrames (const float* samples, int decimatedCount, int step, double rate, double lowHz)
    {
        FramePeaks result;
        Spectrum spectrum (frameOrder);
        for (int start = 0; start + frameSize <= decimatedCount; start += frameHop)
        {
            // Must be taken before findPeaks appends, so that it is the index of this frame's
            // first peak.
            result.firstPeak.push_back (result.peaks.size());
            result.frameStart.push_back (start);
            const auto* mags = spectrum.magnitudes (samples + (size_t) start * (size_t) step, step);
            keyscan::findPeaks (mags, frameSize, rate, lowHz, highHz, result.peaks);
            result.firstLowPeak.push_back (result.lowPeaks.size());
            keyscan::findPeaks (mags, frameSize, rate, lowestNote, lowHz, result.lowPeaks);
        }
        return result;
    }

    // A bass note's overtones at 3, 5, 6 and 7 times its frequency land on its fifth, its major
    // third and a flat seventh: counted as notes they read an A minor riff as A major. A peak at a
    // multiple of a lower peak of the same frame that is not an octave (those keep the pitch class)
    // and not much weaker than it is taken as an overtone and left out.
    std::vector<float> noteWeights (const FramePeaks& frames)
    {
        constexpr double ratioTolerance = 0.03; // relative; peaks below 100 Hz are placed this loosely
        constexpr float parentShare = 0.5f;     // the lower peak's weight against the overtone's
        constexpr int highestOvertone = 16;
        std::vector<float> weights (frames.peaks.size());
        for (size_t f = 0; f < frames.firstPeak.size(); ++f)
        {
            const size_t first = frames.firstPeak[f];
            const size_t end = f + 1 < frames.firstPeak.size() ? frames.firstPeak[f + 1] : frames.peaks.size();
            const size_t firstLow = frames.firstLowPeak[f];
            const size_t endLow = f + 1 < frames.firstLowPeak.size() ? frames.firstLowPeak[f + 1] : frames.lowPeaks.size();
            auto isOvertoneOf = [] (const keyscan::Peak& p, const keyscan::Peak& q)
            {
                // The lower peak must lie under 260 Hz and carry at least half the weight of the
                // upper one. Only ratios above 2.5 pass, so k below is at least 3.
                if (!(q.frequency < bassHz) || !(q.frequency * 2.5f < p.frequency) || q.weight < parentShare * p.weight)
                    return false;
                const double ratio = (double) p.frequency / q.frequency;
                const auto k = (int) std::lround (ratio);
                // Powers of two share no bit with the number below them: 4, 8 and 16 are octaves,
                // while 3, 5 and 6 are not.
                const bool octave = (k & (k - 1)) == 0;
                // Peaks at 55 and 166 Hz have a ratio of 3.018, within 0.09 of 3, so the upper one
                // is taken as an overtone.
                return k <= highestOvertone && !octave && std::abs (ratio - k) < ratioTolerance * k;
            };
            for (size_t i = first; i < end; ++i)
            {
                const auto& p = frames.peaks[i];
                bool overtone = false;
                for (size_t j = firstLow; j < endLow && !overtone; ++j)
                    overtone = isOvertoneOf (p, frames.lowPeaks[j]);
                // findPeaks appends in rising frequency, so possible parents come before i. Their
                // original weights are compared, so a peak already set to zero can still be a
                // parent.
                for (size_t j = first; j < i && !overtone; ++j)
                    overtone = isOvertoneOf (p, frames.peaks[j]);
                weights[i] = overtone ? 0.0f : p.weight;
            }
        }
        return weights;
    }
} // namespace

namespace keyscan
{
    void findPeaks (const float* x, int size, double rate, double lowHz, double highHz, std::vector<Peak>& peaks)
    {
        if (!(rate > 0.0))
            return;
        // Bins 2 to size / 2 - 2 keep both neighbours of k inside the spectrum; the 1.0e9 cap
        // keeps the cast to int in range.
        const int kLo = std::max (2, (int) (lowHz * size / rate));
        const int kHi = std::min ((int) std::min (highHz * size / rate, 1.0e9), size / 2 - 2);
        if (kLo > kHi)
            return;

        // The tiny start value keeps the floor below above zero, so a silent frame yields no
        // peaks.
        float top = 1.0e-12f;
        for (int k = kLo; k <= kHi; ++k)
            top = std::max (top, x[k]);

        const float floor = 0.04f * top;
        for (int k = kLo; k <= kHi; ++k)
        {
            const float m = x[k];
            // Strict on the left and loose on the right, so a flat top of two equal bins is
            // reported once, at its first bin.
            if (m < floor || !(x[k - 1] < m) || !(x[k + 1] <= m))
                continue;
            // Parabola through the log magnitudes places the peak between bins.
            const double a = std::log (x[k - 1] + 1.0e-12);
            const double b = std::log (m + 1.0e-12);
            const double g = std::log (x[k + 1] + 1.0e-12);
            const double den = a - 2.0 * b + g;
            const double offset = std::abs (den) > 1.0e-9 ? std::clamp (0.5 * (a - g) / den, -0.5, 0.5) : 0.0;
            // With 8192 points at 12000 Hz, a peak at bin 300.5 lies at about 440.2 Hz. The square
            // root narrows the lead of loud peaks: magnitudes of 100 and 4 weigh 10 and 2.
            peaks.push_back ({ (float) ((k + offset) * rate / size), std::sqrt (m) });
        }
    }

    double tuningOf (const std::vector<Peak>& peaks)
    {
        double cosSum = 0.0, sinSum = 0.0;
        for (const auto& p : peaks)
        {
            // Offsets wrap round at half a semitone, where a plain mean fails: 0.45 and -0.45
            // would average to 0 although both lie near the half. As angles of 162 and -162
            // degrees they meet at 180, which is half a semitone. An empty list gives 0.
            const double s = 12.0 * std::log2 (p.frequency / 440.0);
            const double phi = s - std::round (s);
            cosSum += p.weight * std::cos (2.0 * juce::MathConstants<double>::pi * phi);
            sinSum += p.weight * std::sin (2.0 * juce::MathConstants<double>::pi * phi);
        }
        return std::atan2 (sinSum, cosSum) / (2.0 * juce::MathConstants<double>::pi);
    }

    int pitchClassOf (double frequency, double tuning)
    {
        // 1269 = 12 x 105 + 9: A lands on 9 and the sum stays positive for every audible frequency.
        const long pc = std::lround (12.0 * std::log2 (frequency / 440.0) - tuning) + 1269;
        // 440 Hz gives 1269 and so 9 (A); 261.6 Hz is nine semitones lower, 1260, and gives 0 (C).
        // The second modulo catches negative sums.
        return (int) (((pc % 12) + 12) % 12);
    }

    float correlation (const Chroma& x, const std::array<float, 12>& p, int tonic)
    {
        std::array<double, 12> y{};
        double meanY = 0.0, meanP = 0.0;
        for (int i = 0; i < 12; ++i)
        {
            // Rotates the chroma so that index 0 is the tonic: with tonic 9 (A), i = 3 reads bin 0
            // (C), the minor third.
            y[(size_t) i] = x[(size_t) ((tonic + i) % 12)];
            meanY += y[(size_t) i];
            meanP += p[(size_t) i];
        }
        meanY /= 12.0;
        meanP /= 12.0;
        double cross = 0.0, yy = 0.0, pp = 0.0;
        for (size_t i = 0; i < 12; ++i)
        {
            cross += (y[i] - meanY) * (p[i] - meanP);
            yy += (y[i] - meanY) * (y[i] - meanY);
            pp += (p[i] - meanP) * (p[i] - meanP);
        }
        // A flat or empty chroma has no spread; the lower limit then gives 0 instead of a division
        // by zero.
        return (float) (cross / std::sqrt (std::max (yy * pp, 1.0e-9)));
    }

    KeyChoice chooseKey (const Chroma& chroma, const Chroma& bass, float relativeFactor)
    {
        KeyChoice choice;
        for (int t = 0; t < 12; ++t)
        {
            choice.majorScores[(size_t) t] = (correlation (chroma, kMajor, t) + correlation (chroma, tMajor, t)) / 2.0f;
            choice.minorScores[(size_t) t] = (correlation (chroma, kMinor, t) + correlation (chroma, tMinor, t)) / 2.0f;
        }
        // Major 0..11 then minor 0..11; the first strictly greatest wins.
        int winner = 0;
        for (int i = 0; i < 24; ++i)
        {
            const float score = i < 12 ? choice.majorScores[(size_t) i] : choice.minorScores[(size_t) (i - 12)];
            if (score > choice.best)
            {
                choice.best = score;
                winner = i;
            }
        }
        choice.key = winner % 12;
        choice.minor = winner >= 12;

        // The relative major of A minor is (9 + 3) % 12 = 0, C; the relative minor of C major is
        // (0 + 9) % 12 = 9, A. Such a pair shares its scale, so the bass decides between them.
        const int relative = choice.minor ? (choice.key + 3) % 12 : (choice.key + 9) % 12;
        if (bass[(size_t) relative] > relativeFactor * bass[(size_t) choice.key])
        {
            choice.key = relative;
            choice.minor = !choice.minor;
        }
        return choice;
    }
} // namespace keyscan

namespace
{
    /** The key read from one scan's peaks, with the overtones of lower notes left out or counted. */
    bool keyFromFrames (const FramePeaks& frames, int& key, bool& minor, KeyReading* reading, Overtones overtones)
    {
        // All counted peaks, overtones included, vote on the tuning; leaving overtones out affects
        // only the chroma and the bass.
        const double tuning = keyscan::tuningOf (frames.peaks);
        std::vector<float> weights;
        if (overtones == Overtones::leftOut)
            weights = noteWeights (frames);
        else
            for (const auto& p : frames.peaks)
                weights.push_back (p.weight);
        Chroma chroma{}, bass{};
        for (size_t i = 0; i < frames.peaks.size(); ++i)
        {
            const auto& p = frames.peaks[i];
            const auto pc = (size_t) keyscan::pitchClassOf (p.frequency, tuning);
            chroma[pc] += weights[i];
            if (p.frequency < bassHz)
                bass[pc] += weights[i];
        }

        const auto choice = keyscan::chooseKey (chroma, bass, 1.6f);
        // Written even when the result is unclear, so callers must look at the return value.
        key = choice.key;
        minor = choice.minor;
        if (reading != nullptr)
        {
            reading->major = choice.majorScores;
            reading->minor = choice.minorScores;
            reading->best = choice.best;
            reading->cents = (float) (100.0 * tuning);
            const float strongest = std::max (0.0f, *std::max_element (chroma.begin(), chroma.end()));
            // The key may have moved to its relative, so the third is looked up from the final
            // tonic; a minor or a major third will do.
            const float third = std::max (chroma[(size_t) ((key + 3) % 12)], chroma[(size_t) ((key + 4) % 12)]);
            reading->hasThird = third > 0.25f * strongest;
        }
        return choice.best > 0.5f;
    }
} // namespace

bool detectKey (const float* samples, int count, double sampleRate, int& key, bool& minor, KeyReading* reading, Overtones overtones)
{
    if (samples == nullptr || count <= 0 || !usableRate (sampleRate))
        return false;
    const int step = decimationStep (sampleRate);
    const int n = count / step;
    if (n < frameSize)
        return false;
    const double rate = sampleRate / step;

    // Peaks between 25 and 50 Hz are gathered only as possible parents of overtones.
    const auto frames = scanFrames (samples, n, step, rate, 50.0);
    if (frames.peaks.empty())
        return false;
    return keyFromFrames (frames, key, minor, reading, overtones);
}

SoundKey readSoundKey (const float* samples, int count, double sampleRate)
{
    SoundKey result;
    if (samples == nullptr || count <= 0 || !usableRate (sampleRate))
        return result;
    const int step = decimationStep (sampleRate);
    const int n = count / step;
    if (n < frameSize)
        return result;
    const auto frames = scanFrames (samples, n, step, sampleRate / step, 50.0);
    if (frames.peaks.empty())
        return result;
    int key = -1;
    bool minor = false;
    // The order matters: both calls write key and minor, and the reading without overtones must
    // come last for its key to be kept.
    result.tonal = keyFromFrames (frames, key, minor, nullptr, Overtones::counted);
    result.clear = keyFromFrames (frames, key, minor, nullptr, Overtones::leftOut);
    result.key = key;
    result.minor = minor;
    return result;
}

std::vector<Chroma> barChroma (const float* samples, int count, double sampleRate, int bars)
{
    if (samples == nullptr || bars < 1 || count < 1 || !usableRate (sampleRate))
        return {};
    const int step = decimationStep (sampleRate);
    const int n = count / step;
    if (step > count || n < frameSize)
        return {};
    const double rate = sampleRate / step;

    const auto frames = scanFrames (samples, n, step, rate, 60.0);
    // One tuning serves the whole buffer, so bars can be compared with each other. Without peaks
    // it is 0 and the chromas stay zero.
    const double tuning = keyscan::tuningOf (frames.peaks);
    const auto weights = noteWeights (frames);
    const double barLength = (double) n / bars;

    std::vector<Chroma> result ((size_t) bars, Chroma{});
    for (size_t f = 0; f < frames.frameStart.size(); ++f)
    {
        // A frame belongs to the bar holding its centre, 4096 samples in: with bars of 24000
        // samples, a start of 20480 gives 24576 and falls in bar 1. The clamp keeps late frames in
        // the last bar.
        const auto bar = (size_t) std::clamp ((frames.frameStart[f] + 4096) / barLength, 0.0, (double) (bars - 1));
        const size_t end = f + 1 < frames.firstPeak.size() ? frames.firstPeak[f + 1] : frames.peaks.size();
        for (size_t i = frames.firstPeak[f]; i < end; ++i)
        {
            result[bar][(size_t) keyscan::pitchClassOf (frames.peaks[i].frequency, tuning)] += weights[i];
        }
    }
    return result;
}
} // namespace sv::song::analysis
