/*
 * Reduces the start of an audio file to a fixed number of peaks, one per equal slice of its
 * frames, so the result's size doesn't depend on the file's length.
 */
#include "ui/pages/track/TrackWave.h"

#include "base/AudioIn.h"
#include "ui/pages/track/TrackHeaderRules.h"

#include <algorithm>
#include <cmath>

namespace sv::ui::trackdock
{
std::vector<float> readPeaks (const juce::File& file, double seconds)
{
    auto opened = sv::audioin::openChecked (file);
    if (opened.reader == nullptr || opened.sampleRate <= 0.0)
        return {};
    auto& reader = *opened.reader;
    // A cut-off file holds fewer frames than its header claims: only those are read.
    const auto frames = std::min (opened.frames, (juce::int64) (seconds * opened.sampleRate));
    const int channels = std::min (opened.channels, 2);
    if (channels < 1)
        return {};

    std::vector<float> peaks ((size_t) envelopeSize, 0.0f);
    juce::Range<float> levels[2];
    for (int i = 0; i < envelopeSize; ++i)
    {
        const auto from = frames * i / envelopeSize;
        const auto to = frames * (i + 1) / envelopeSize;
        // Slices meet without gaps, but in a file of fewer than 900 frames some are empty: with 90
        // frames, slice 0 runs from 0 to 0. Reading at least one frame gives those a level too.
        reader.readMaxLevels (from, std::max<juce::int64> (to - from, 1), levels, channels);
        float peak = 0.0f;
        for (int c = 0; c < channels; ++c)
            peak = std::max ({ peak, std::abs (levels[c].getStart()), std::abs (levels[c].getEnd()) });
        peaks[(size_t) i] = std::isfinite (peak) ? peak : 0.0f;
    }
    return peaks;
}
} // namespace sv::ui::trackdock
