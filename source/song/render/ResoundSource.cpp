// Every note starts its own voice from the top of the sample: chords and overlaps all sound.

#include "song/render/ResoundSource.h"

#include "song/files/LoopAudio.h"
#include "song/render/SamplerRoot.h"

#include <algorithm>
#include <cmath>

namespace sv::song::inline render
{
namespace
{
    constexpr double longestSampleSeconds = 60.0;
    constexpr int shortestSample = 65;
    constexpr float level = 0.55f;
} // namespace

void renderResoundSource (const Part& track, const SourceContext& context, juce::AudioBuffer<float>& out)
{
    const double sampleRate = context.sampleRate;
    const auto sample = loadAudio (track.samplePath, sampleRate, 1.0, longestSampleSeconds);
    const int sampleLength = sample.getNumSamples();
    if (sampleLength < shortestSample || track.notes.empty())
        return;

    // Middle C, 60, is the fallback root when neither the audio nor the file name settles one.
    const double root = sampleRoot (track.samplePath, sample, sampleRate, 60.0);
    const auto attack = std::max<juce::int64> (1, (juce::int64) (sampleRate * 0.003));
    const auto release = std::max<juce::int64> (1, (juce::int64) (sampleRate * 0.09));
    const auto length = (juce::int64) std::min (context.length, out.getNumSamples());
    const int channels = std::min (2, out.getNumChannels());
    const double spb = context.samplesPerBeat;

    for (const auto& note : track.notes)
    {
        const auto s = (juce::int64) (note.start * spb);
        const auto e = (juce::int64) ((note.start + note.length) * spb);
        // With a root of 60, note 67 reads at about 1.5 times normal speed, so it also uses up the
        // sample sooner.
        const double rate = std::pow (2.0, (note.pitch - root) / 12.0);
        const float gain = note.velocity * level;
        // The release runs on past the note's end, but not past the buffer.
        const auto last = std::min (e + release, length);

        double position = 0.0;
        for (auto i = std::max<juce::int64> (0, s); i < last; ++i)
        {
            // Interpolation below reads index + 1, so the voice stops one sample before the end.
            // The sample does not loop.
            if (position >= sampleLength - 1)
                break;
            // Rises from 0 over 3 ms, which avoids a click at the start.
            float g = gain * (float) std::min<double> (1.0, (double) (i - s) / (double) attack);
            // Multiplies the attack instead of replacing it, so a note shorter than 3 ms starts
            // its 90 ms fade from the level it had reached.
            if (i >= e)
                g *= 1.0f - (float) (i - e) / (float) release;
            const auto index = (size_t) position;
            const float frac = (float) (position - (double) index);
            for (int ch = 0; ch < channels; ++ch)
            {
                const float* x = channelOrLast (sample, ch);
                // Adds to what is there, which is how overlapping notes sound together.
                out.addSample (ch, (int) i, g * (x[index] + frac * (x[index + 1] - x[index])));
            }
            position += rate;
        }
    }
}
} // namespace sv::song::render
