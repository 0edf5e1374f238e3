#include "song/render/StackShift.h"

#include "song/analysis/TuneApply.h"

namespace sv::song::inline render::stack
{
juce::AudioBuffer<float> shiftVoice (const juce::AudioBuffer<float>& input, double rate, const std::vector<float>& semitones, int hop,
                                     double formant)
{
    // The finer engine: a voice moved a fifth or an octave keeps its vowels.
    tune::ShiftOptions options;
    options.finer = true;
    options.formantScale = formant > 0.0 ? formant : 1.0;
    return tune::shiftByCurve (input, rate, semitones, hop, options);
}
} // namespace sv::song::render::stack
