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
    constexpr float agreeMargin = 0.05f;     // a shift keeping this little less inside the scale than the best still stands
    constexpr float insideEnough = 0.8f;     // a better shift must keep this share inside the scale, else the loop is refused
} // namespace

float keyScore (const KeyReading& reading, int index)
{
    index = std::clamp (index, 0, 23);
    return index < 12 ? reading.major[(size_t) index] : reading.minor[(size_t) (index - 12)];
}

float inScaleShare (const Chroma& content, int shift, int key, bool minor)
{
    // the natural minor shares its relative major's notes
    static constexpr int major[7] = { 0, 2, 4, 5, 7, 9, 11 };
    const int tonic = tonicOf (key, minor);
    double inside = 0.0, total = 0.0;
    for (int pc = 0; pc < 12; ++pc)
        total += std::max (0.0f, content[(size_t) pc]);
    if (!(total > 0.0))
        return 0.0f;
    for (int degree : major)
    {
        const int heard = mod12 (tonic + degree - shift); // the loop's pitch class that lands on this degree
        inside += std::max (0.0f, content[(size_t) heard]);
    }
    return (float) (inside / total);
}

int scaleSafeTune (int shift, const Chroma& content, int key, bool minor)
{
    float total = 0.0f;
    for (float v : content)
        total += std::max (0.0f, v);
    if (shift == unknownTune || !(total > 0.0f))
        return shift; // nothing heard to check against
    const float kept = inScaleShare (content, shift, key, minor);
    int bestShift = shift;
    float best = kept;
    for (int s = -5; s <= 6; ++s)
    {
        const float share = inScaleShare (content, s, key, minor);
        if (share > best + 1.0e-6f || (std::abs (share - best) <= 1.0e-6f && std::abs (s) < std::abs (bestShift)))
        {
            best = share;
            bestShift = s;
        }
    }
    if (kept >= best - agreeMargin)
        return shift;
    return best >= insideEnough ? bestShift : unknownTune;
}

int loopTune (const KeyReading& reading, bool clear, int labelKey, bool labelMinor, int key, bool minor, bool* trusted)
{
    if (trusted != nullptr)
        *trusted = false;
    const int songTonic = tonicOf (key, minor);

    // A loop whose own notes give no clear key is left out rather than placed against the chords on
    // a label nothing it plays confirms.
    if (!clear)
        return unknownTune;

    if (labelKey >= 0)
    {
        bool accept = reading.best < labelConfidence;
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
