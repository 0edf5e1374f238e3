/*
 * Renders one hit per note through the song's drum pass, notes each hit's peak, and scales the
 * whole kit by a single gain so the part's loudest hit meets the peak of the track's stem. loadKit
 * drives the work: renderKit builds the kit and asks filePeak for the stem's level, then the kit
 * is handed to the jobs object before the generation counter rises, so a changed count means the
 * hand-over is done.
 */
#include "ui/pages/track/DrumKitLoad.h"

#include "base/AudioIn.h"
#include "song/render/DrumPass.h"
#include "ui/pages/track/DrumGridRules.h"

#include <cmath>

namespace sv::ui::drums
{
double filePeak (const juce::File& file)
{
    auto reader = sv::audioin::open (file);
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels < 1)
        return 0.0;
    // At most 64 channels are measured, and ranges needs one entry for each channel asked for.
    const int channels = (int) std::min<unsigned int> (reader->numChannels, 64u);
    std::vector<juce::Range<float>> ranges ((size_t) channels);
    reader->readMaxLevels (0, reader->lengthInSamples, ranges.data(), channels);
    double peak = 0.0;
    for (const auto& r : ranges)
        peak = std::max ({ peak, (double) std::abs (r.getStart()), (double) std::abs (r.getEnd()) });
    return std::isfinite (peak) ? peak : 0.0;
}

namespace
{
    DrumKit renderKit (ProcessorJobs& jobs, int track)
    {
        auto source = jobs.drumKitSource (track);
        if (!source || track < 0 || track >= (int) source->song.parts.size())
            return {};
        const auto& song = source->song;
        const auto& part = song.parts[(size_t) track];

        DrumKit kit;
        std::map<int, float> peaks;
        for (int note : kitNotes (part, song.drumSamples))
        {
            auto hit = std::make_shared<juce::AudioBuffer<float>> (sv::song::renderDrumHit (song, part, note));
            // A render of one sample or less stays in the kit but gets no entry in peaks.
            if (hit->getNumSamples() > 1)
            {
                float peak = 0.0f;
                for (int c = 0; c < hit->getNumChannels(); ++c)
                    peak = std::max (peak, hit->getMagnitude (c, 0, hit->getNumSamples()));
                peaks[note] = peak;
            }
            kit[note] = std::move (hit);
        }

        const double expected = expectedLevel (part.notes, peaks);
        // The stem is read only when the part is expected to sound; otherwise a peak of 0 stands
        // in and kitGain answers 0.6.
        const float gain = kitGain (expected, expected > 0.0001 ? filePeak (source->stem) : 0.0);
        for (auto& [note, hit] : kit)
            hit->applyGain (gain);
        jobs.storeKitGain (track, gain);
        return kit;
    }
} // namespace

void loadKit (ProcessorJobs& jobs, int track, std::atomic<int>& generation)
{
    DrumKit kit;
    try
    {
        kit = renderKit (jobs, track);
    }
    catch (...) // a render that fails leaves the drum player silent rather than on the old kit
    {
        kit.clear();
    }
    jobs.setDrumKit (std::move (kit));
    ++generation;
}
} // namespace sv::ui::drums
