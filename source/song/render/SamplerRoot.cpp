// The name and the audio are weighed against each other: a sample that names one note but sounds
// another, or sounds vague, follows its name; a clean reading refines the named note to the cent.

#include "song/render/SamplerRoot.h"

#include "song/analysis/OneNote.h"
#include "song/files/LoopAudio.h"

#include <cmath>

namespace sv::song::inline render
{
double sampleRoot (const juce::String& path, const juce::AudioBuffer<float>& sample, double sampleRate, double defaultRoot)
{
    int octave = -99;
    const int named = onenote::noteInName (path, octave);
    const auto reading = onenote::read (sample, sampleRate);
    const bool trusted = reading.note > 0.0 && reading.voiced > 0.3f && reading.agreement > 0.6f;
    const bool tonal = trusted && reading.tonal > 0.2f;

    if (tonal)
    {
        if (named < 0)
            return reading.note;
        const double nearest = named + 12.0 * roundHalfAway ((reading.note - named) / 12.0);
        return std::abs (reading.note - nearest) < 0.5 ? reading.note : nearest;
    }
    if (named < 0)
        return defaultRoot;
    if (octave != -99)
        return named + (octave + 2) * 12.0; // file-name octaves count C3 as 60
    return named + 12.0 * roundHalfAway ((defaultRoot - named) / 12.0);
}
} // namespace sv::song::render
