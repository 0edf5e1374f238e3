#include "song/analysis/OneShot.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace sv::song::inline analysis
{
namespace
{
    constexpr double frameSeconds = 0.01;
    constexpr int windowFrames = 4;
    constexpr double attackSeconds = 0.08; // a clap's bursts and a flam fall within this of the first attack
    constexpr double floorDb = 30.0;       // quieter than this under the peak is tail, not an event
    constexpr double restartDb = 8.0;      // a rise this far over the lowest level since the peak is a new event
    constexpr double endDecayDb = 10.0;    // the last fifth lies at least this far under the peak
    constexpr double longDecayDb = 15.0;   // or this far, when the peak came after the first attack
} // namespace

bool isOneDecayingEvent (const float* mono, int count, double rate)
{
    if (mono == nullptr || count <= 0 || !(rate > 0.0))
        return false;
    const int hop = std::max (1, (int) std::lround (frameSeconds * rate));
    const int frames = count / hop;
    if (frames < 4)
        return true; // too short for a second event

    // Levels over 40 ms windows every 10 ms, so a low kick's single cycles don't read as new hits.
    // A DC blocker first: an offset that steps in a sample's tail is no new event.
    std::vector<double> energy ((size_t) frames), level ((size_t) frames);
    const double pole = 1.0 - 2.0 * 3.14159265358979 * 20.0 / rate;
    double previousIn = 0.0, out = 0.0;
    for (int f = 0; f < frames; ++f)
    {
        double sum = 0.0;
        for (int j = f * hop; j < (f + 1) * hop; ++j)
        {
            out = mono[j] - previousIn + pole * out;
            previousIn = mono[j];
            sum += out * out;
        }
        energy[(size_t) f] = sum / hop;
    }
    double peak = -200.0;
    int peakFrame = 0;
    for (int f = 0; f < frames; ++f)
    {
        double sum = 0.0;
        for (int k = f; k < std::min (frames, f + windowFrames); ++k)
            sum += energy[(size_t) k];
        level[(size_t) f] = 10.0 * std::log10 (sum / windowFrames + 1e-12);
        if (level[(size_t) f] > peak)
        {
            peak = level[(size_t) f];
            peakFrame = f;
        }
    }
    if (!std::isfinite (peak) || peak < -100.0)
        return false;

    // From the end of the first attack on, the level may waver but never climbs far back over its
    // lowest point so far.
    const double floor = peak - floorDb;
    int first = 0;
    while (first < frames && level[(size_t) first] < peak - 20.0)
        ++first;
    const int attackEnd = first + std::max (1, (int) std::lround (attackSeconds / frameSeconds));
    double lowest = attackEnd < frames ? std::max (level[(size_t) attackEnd], floor) : peak;
    for (int f = attackEnd + 1; f < frames; ++f)
    {
        const double l = level[(size_t) f];
        if (l > floor && l > lowest + restartDb)
            return false;
        lowest = std::min (lowest, std::max (l, floor));
    }

    // And it dies away rather than holding: the last fifth of the sound is well under the peak.
    int last = frames - 1;
    while (last > peakFrame && level[(size_t) last] < floor)
        --last;
    const int tailStart = peakFrame + (last - peakFrame) * 4 / 5;
    double tailEnergy = 0.0;
    for (int f = tailStart; f <= last; ++f)
        tailEnergy += std::pow (10.0, level[(size_t) f] / 10.0);
    const double tail = 10.0 * std::log10 (tailEnergy / (last - tailStart + 1) + 1e-12);
    // A sound that peaks after its first attack (a louder note later) must fade much further.
    const double decay = peak - tail;
    return last <= attackEnd || decay >= longDecayDb || (peakFrame <= attackEnd && decay >= endDecayDb);
}
} // namespace sv::song::analysis
