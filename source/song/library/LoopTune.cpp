#include "song/library/LoopTune.h"

#include <algorithm>
#include <cmath>

namespace sv::song::inline library
{
namespace
{
    int mod12 (int k)
    {
        return ((k % 12) + 12) % 12;
    }

    // Keys compare through their major tonic: a minor key through its relative major.
    int tonicOf (int key, bool minor)
    {
        return minor ? mod12 (key + 3) : mod12 (key);
    }

    // Into -5..+6: the shorter way round the circle, up on the tritone.
    int wrapShift (int d)
    {
        const int m = mod12 (d);
        return m >= 7 ? m - 12 : m;
    }

    constexpr float labelConfidence = 0.72f; // below this best score the label is taken as it stands
    constexpr float labelMargin = 0.3f;      // a label this close to the best reading still counts
    constexpr float searchMargin = 0.06f;    // readings this close to the best are all candidates
} // namespace

float keyScore (const KeyReading& reading, int index)
{
    index = std::clamp (index, 0, 23);
    return index < 12 ? reading.major[(size_t) index] : reading.minor[(size_t) (index - 12)];
}

int loopTune (const KeyReading& reading, bool clear, int labelKey, bool labelMinor, int key, bool minor, bool* trusted)
{
    if (trusted != nullptr)
        *trusted = false;
    const int songTonic = tonicOf (key, minor);

    if (labelKey >= 0)
    {
        bool accept = !clear || reading.best < labelConfidence;
        if (!accept)
        {
            const int labelIndex = mod12 (labelKey) + (labelMinor ? 12 : 0);
            const int relativeIndex = labelMinor ? mod12 (labelKey + 3) : mod12 (labelKey + 9) + 12;
            accept = std::max (keyScore (reading, relativeIndex), keyScore (reading, labelIndex)) >= reading.best - labelMargin;
        }
        if (accept)
        {
            if (trusted != nullptr)
                *trusted = true;
            return wrapShift (songTonic - tonicOf (labelKey, labelMinor));
        }
    }
    else if (!clear)
    {
        return unknownTune;
    }

    // Search the readings near the best for the smallest move; without an audible third either
    // mode on a root may be meant.
    const float threshold = reading.best - searchMargin;
    int keptShift = unknownTune;
    float keptScore = -2.0f;
    for (int i = 0; i < 24; ++i)
    {
        float s = keyScore (reading, i);
        if (!reading.hasThird)
            s = std::max (s, keyScore (reading, i < 12 ? i + 12 : i - 12));
        if (!(s >= threshold))
            continue;
        const int tonic = i < 12 ? i : mod12 (i - 9);
        const int shift = wrapShift (songTonic - tonic);
        if (std::abs (shift) < std::abs (keptShift) || (std::abs (shift) == std::abs (keptShift) && s > keptScore))
        {
            keptShift = shift;
            keptScore = s;
        }
    }
    return keptShift;
}
} // namespace sv::song::library
