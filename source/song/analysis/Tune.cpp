// Scale table, target choice and the correction curve of the auto-tune.

#include "song/analysis/Tune.h"

#include <array>
#include <cmath>

namespace sv::song::inline analysis::tune
{
namespace
{
    constexpr double hysteresis = 0.62; // semitones a frame may stray before it leaves its target
    // Seven either side makes 15 consecutive notes, so every pitch class comes up at least once
    // and any allowed one is found.
    constexpr int candidateRange = 7;   // semitones searched either side of the sung pitch

    int clampScale (int scale)
    {
        return juce::jlimit (0, numScales - 1, scale);
    }

    int pitchClass (int note)
    {
        // The remainder of a negative number is negative in C++: -1 gives -1, and adding 12 before
        // the second remainder makes it 11.
        return ((note % 12) + 12) % 12;
    }

    struct ScaleTable
    {
        // The order is the meaning of Settings::scale and has to match the names in scaleName.
        std::array<std::vector<int>, numScales> steps{
            std::vector<int>{ 0, 2, 4, 5, 7, 9, 11 },
            std::vector<int>{ 0, 2, 3, 5, 7, 8, 10 },
            std::vector<int>{ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 },
            std::vector<int>{ 0, 2, 3, 5, 7, 8, 11 },
            std::vector<int>{ 0, 2, 4, 7, 9 },
            std::vector<int>{ 0, 3, 5, 7, 10 },
        };
    };

    const ScaleTable& table()
    {
        static const ScaleTable t; // thread-safe initialisation, read-only afterwards
        return t;
    }
} // namespace

Settings naturalSettings (int key, int scale)
{
    Settings s;
    s.key = key;
    s.scale = scale;
    return s;
}

Settings hardSettings (int key, int scale)
{
    auto s = naturalSettings (key, scale);
    // Zero speed makes the smoothing factor 1 and zero humanize shrinks the averaging window to
    // one frame, so each voiced frame is moved right onto its target.
    s.speed = 0.0f;
    s.humanize = 0.0f;
    return s;
}

const std::vector<int>& scaleSteps (int scale)
{
    return table().steps[(size_t) clampScale (scale)];
}

juce::String scaleName (int scale)
{
    static const char* const names[numScales] = { "Major", "Minor", "Chromatic", "Harmonic minor", "Major pentatonic", "Minor pentatonic" };
    return names[clampScale (scale)];
}

int tuningHop (double rate)
{
    // 48000 Hz gives 240 samples; below 12800 Hz the minimum of 64 takes over.
    return std::max (64, (int) (0.005 * rate));
}

std::vector<double> targets (const std::vector<double>& track, const Settings& settings)
{
    // inScale[pc]: pitch class pc is a step of the scale and not masked out
    std::array<bool, 12> allowed{};
    for (int step : scaleSteps (settings.scale))
        allowed[(size_t) pitchClass (settings.key + step)] = true;
    // Applied after the scale, so the mask can only remove notes.
    for (int pc = 0; pc < 12; ++pc)
        if ((settings.mask >> pc) & 1)
            allowed[(size_t) pc] = false;

    std::vector<double> out (track.size(), 0.0);
    double previous = 0.0;
    for (size_t i = 0; i < track.size(); ++i)
    {
        const double p = track[i];
        if (!(p > 0.0))
        {
            // Forgetting the held note lets the first frame after a gap choose its nearest note
            // freely.
            previous = 0.0;
            continue;
        }

        // The nearest semitone remains the target if the mask has removed the whole scale.
        double target = std::round (p);
        const int base = (int) std::floor (p);
        double bestDistance = -1.0;
        for (int j = base - candidateRange; j <= base + candidateRange; ++j)
        {
            if (!allowed[(size_t) pitchClass (j)])
                continue;
            const double distance = std::abs (p - j);
            if (bestDistance < 0.0 || distance < bestDistance) // ascending: the lower wins a tie
            {
                bestDistance = distance;
                target = j;
            }
        }

        // Stops flicker between notes a semitone apart: with 60 held and 61 allowed, 60.55 stays
        // on 60 and 60.7 moves to 61. In wider steps the halfway point already lies beyond the
        // limit, so this changes nothing there.
        if (previous > 0.0 && std::abs (p - previous) <= hysteresis)
            target = previous;

        out[i] = target;
        previous = target;
    }
    return out;
}

std::vector<float> correction (const std::vector<double>& track, const Settings& settings, int hop, double rate, double* meanDeviation)
{
    const auto tgt = targets (track, settings);
    const auto n = track.size();
    std::vector<float> out (n, 0.0f);
    if (meanDeviation != nullptr)
        *meanDeviation = 0.0;
    if (n == 0 || hop <= 0 || !(rate > 0.0))
        return out;

    const double frameTime = hop / rate;
    // Half the window in frames: humanize 0.45 with 5 ms frames gives 11, so up to 23 frames are
    // averaged. Raising anything below 1 to 0 also keeps a negative value out of the size_t cast
    // further down.
    auto half = (int) std::round (settings.humanize * 0.25 / frameTime * 0.5);
    if (half < 1)
        half = 0;

    const double timeConstant = 0.4 * (double) settings.speed * settings.speed;
    // The default speed of 0.35 means 49 ms, so a 5 ms frame covers about a tenth of the remaining
    // distance. Very short time constants jump at once, which also avoids dividing by zero.
    const float a = timeConstant < 0.001 ? 1.0f : (float) (1.0 - std::exp (-frameTime / timeConstant));

    double deviationSum = 0.0;
    int voiced = 0;
    float prev = 0.0f;
    for (size_t j = 0; j < n; ++j)
    {
        if (!(track[j] > 0.0))
        {
            prev = 0.9f * prev; // the shift fades out over a gap
            out[j] = prev;
            continue;
        }

        const auto first = (size_t) std::max<long> (0, (long) j - half);
        const auto last = std::min (n - 1, j + (size_t) half);
        double sum = 0.0;
        int count = 0;
        // Only frames with the same target count, so the average does not smear across a note
        // change. Frame j itself always qualifies, which keeps count above zero.
        for (size_t m = first; m <= last; ++m)
            if (track[m] > 0.0 && tgt[m] == tgt[j])
            {
                sum += track[m];
                ++count;
            }
        // The shift comes from the averaged pitch, not from the frame's own, so vibrato around the
        // average survives.
        const double raw = (tgt[j] - sum / count) * settings.amount;
        // After a gap the curve starts at the full shift instead of gliding there from the faded
        // value.
        const bool follows = j > 0 && track[j - 1] > 0.0;
        const float value = follows ? prev + ((float) raw - prev) * a : (float) raw;

        deviationSum += std::abs (tgt[j] - track[j]);
        ++voiced;
        out[j] = value;
        prev = value;
    }

    if (meanDeviation != nullptr && voiced > 0)
        *meanDeviation = deviationSum / voiced;
    return out;
}
} // namespace sv::song::analysis::tune
