// One voice at a time per note, cut where the next note begins. A sliding note that follows
// closely keeps the voice going: the read position carries over and the rate glides, the 808
// glide of the piano roll.

#include "song/render/OneShotSource.h"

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
    constexpr float level = 0.85f;

    // Interpolates linearly between two neighbouring samples. It also reads the sample after the
    // position, so the position must be at least 0 and below the sample length minus one; the
    // render loop checks this before each read.
    inline float sampleAt (const float* x, double position)
    {
        const auto i = (size_t) position;
        const float frac = (float) (position - (double) i);
        return x[i] + frac * (x[i + 1] - x[i]);
    }
} // namespace

void renderOneShotSource (const Part& track, const SourceContext& context, juce::AudioBuffer<float>& out)
{
    const double rate0 = context.sampleRate;
    auto sample = loadAudio (track.samplePath, rate0, 1.0, longestSampleSeconds);
    blockSubsonic (sample, rate0);
    const int sampleLength = sample.getNumSamples();
    if (sampleLength < shortestSample || track.notes.empty())
        return;

    const bool bass = track.kind == PartKind::bass;
    const double root = sampleRoot (track.samplePath, sample, rate0, bass ? 36.0 : 60.0);
    const auto release = std::max<juce::int64> (1, (juce::int64) ((bass ? 0.03 : 0.12) * rate0));
    const auto glide = std::max<juce::int64> (1, (juce::int64) (rate0 * 0.07));
    const auto attack = std::max<juce::int64> (1, (juce::int64) (rate0 * 0.002));
    const auto joinGap = (juce::int64) (rate0 * 0.02);
    const auto length = (juce::int64) std::min (context.length, out.getNumSamples());
    const int channels = std::min (2, out.getNumChannels());
    const double spb = context.samplesPerBeat;

    // Copied because the part is const. The loop looks one note ahead, so starts must ascend;
    // notes that share a start keep their given order.
    auto notes = track.notes;
    std::stable_sort (notes.begin(), notes.end(), [] (const Note& a, const Note& b) { return a.start < b.start; });

    double position = 0.0;
    double rate = 1.0;
    juce::int64 previousEnd = -1;
    for (size_t n = 0; n < notes.size(); ++n)
    {
        const auto& note = notes[n];
        const bool hasNext = n + 1 < notes.size();
        const auto s = (juce::int64) (note.start * spb);
        const auto e = (juce::int64) ((note.start + note.length) * spb);
        const auto nx = hasNext ? (juce::int64) (notes[n + 1].start * spb) : length;
        const auto stop = std::min (e, nx);
        // Playback rate relative to the root: a note 12 semitones above it reads at 2.0, one 12
        // below at 0.5.
        const double target = std::pow (2.0, (note.pitch - root) / 12.0);

        const bool legato = note.slide && previousEnd >= s - joinGap;
        const double from = legato ? rate : target;
        if (!legato)
            position = 0.0;
        // The next note takes this voice over if it slides and the gap is at most 20 ms. At 48
        // kHz, a note ending at 47,500 before a slide at 48,000 passes the limit of 47,040, so it
        // sounds unfaded up to 48,000 instead of releasing.
        const bool handOver = hasNext && notes[n + 1].slide && stop >= nx - joinGap;
        const auto voiceEnd = handOver ? nx : stop + release;

        // Set before the loop so that a note which never enters it still leaves its pitch for a
        // following slide.
        rate = target;
        if (s < voiceEnd && s < length)
        {
            const float velocity = note.velocity * level;
            for (juce::int64 k = 0;; ++k)
            {
                const auto at = s + k;
                // The sample is not looped: once it runs out the note is silent, and a slide
                // joined to it stays silent too, since the position carries over.
                if (at >= voiceEnd || at >= length || position >= sampleLength - 1)
                    break;
                float gain = velocity;
                if (!legato)
                    gain *= (float) std::min<double> (1.0, (double) k / (double) attack);
                if (!handOver && at >= stop)
                    gain *= 1.0f - (float) (at - stop) / (float) release;
                if (at >= 0)
                    for (int ch = 0; ch < channels; ++ch)
                        out.addSample (ch, (int) at, gain * sampleAt (channelOrLast (sample, ch), position));

                const double current = legato ? from + (target - from) * std::min<double> (1.0, (double) k / (double) glide) : target;
                position += current;
                // Keeps the rate actually reached, so a glide cut short continues from there
                // without a pitch jump.
                rate = current;
            }
        }
        previousEnd = handOver ? nx : stop;
    }
}
} // namespace sv::song::render
