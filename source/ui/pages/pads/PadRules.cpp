/*
 * Holds the pads' arithmetic, with no state kept between calls; mergeDrumTake builds on snapBeat,
 * and the other functions stand alone.
 */
#include "ui/pages/pads/PadRules.h"

#include <algorithm>
#include <cmath>

namespace sv::ui::pads
{
float glow (juce::uint32 now, juce::uint32 hitAt)
{
    if (hitAt == 0)
        return 0.0f; // never hit
    // After 150 ms the glow is 0.5. With now 100 and hitAt 4294967196 the difference wraps to 200,
    // which gives about 0.33.
    const auto since = (float) (juce::uint32) (now - hitAt);
    return std::clamp (1.0f - since / (float) glowMs, 0.0f, 1.0f);
}

float mouseVelocity (float y, float padTop, float padHeight)
{
    if (padHeight <= 0.0f)
        return 1.0f;
    // Halfway down gives 0.75; the top twelfth of the pad reaches 1 through the clamp.
    return std::clamp ((1.0f - (y - padTop) / padHeight) * 0.6f + 0.45f, 0.35f, 1.0f);
}

double snapBeat (double beat)
{
    return std::round (beat * 4.0) / 4.0; // std::round takes halves away from zero
}

int recordingBar (double position, double tempo)
{
    // Counts four beats to a bar: 480000 samples at tempo 120 are 10 s, so 20 beats, so bar 6.
    return (int) (position / 48000.0 * tempo / 60.0 * 0.25) + 1;
}

MergedTake mergeDrumTake (std::vector<sv::song::Note> notes, const std::vector<TakeHit>& hits, bool snap)
{
    MergedTake merged;
    const size_t existing = notes.size();
    for (const auto& hit : hits)
    {
        const double beat = std::max (snap ? snapBeat (hit.beat) : hit.beat, 0.0);
        // Snapped hits at 1.02 and 1.1 both land on 1.0, so the second is dropped.
        const bool duplicate =
            std::any_of (notes.begin(), notes.end(),
                         [&] (const sv::song::Note& n) { return n.pitch == hit.pad && std::abs (n.start - beat) < duplicateBeats; });
        if (duplicate)
            continue;
        notes.push_back ({ beat, 0.25, hit.pad, std::clamp (hit.velocity, 0.2f, 1.0f), false, -1 });
    }
    merged.added = (int) (notes.size() - existing);
    // Stable, so at equal starts the older notes stay ahead of the new ones.
    std::stable_sort (notes.begin(), notes.end(), [] (const auto& a, const auto& b) { return a.start < b.start; });
    merged.notes = std::move (notes);
    return merged;
}
} // namespace sv::ui::pads
