#include "song/files/LoopBars.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>

namespace sv::song::inline files
{
bool fitsWholeBars (double bars, int* wholeBars)
{
    for (int n : { 1, 2, 4, 8, 16 })
        if (std::abs (bars - n) / n < 0.015)
        {
            if (wholeBars != nullptr)
                *wholeBars = n;
            return true;
        }
    return false;
}

int loopBarsOfFile (const juce::File& file, double bpm)
{
    if (! (bpm > 0) || ! std::isfinite (bpm))
        return 0;
    thread_local std::unique_ptr<juce::AudioFormatManager> formats;
    if (formats == nullptr)
    {
        formats = std::make_unique<juce::AudioFormatManager>();
        formats->registerBasicFormats();
    }
    std::unique_ptr<juce::AudioFormatReader> reader (formats->createReaderFor (file));
    if (reader == nullptr || ! (reader->sampleRate > 0) || reader->lengthInSamples <= 0)
        return 0;
    int bars = 0;
    fitsWholeBars ((double) reader->lengthInSamples / reader->sampleRate * bpm / 240.0, &bars);
    return bars;
}
} // namespace sv::song::files
