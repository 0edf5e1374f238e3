// One slice per note. A slice is moved to the note's pitch class in its own register, never by
// more than 6 semitones, so a vocal chop keeps its character.

#include "song/render/ChopSource.h"

#include "song/analysis/ChopFinder.h"
#include "song/files/LoopAudio.h"

#include <algorithm>
#include <cmath>

namespace sv::song::inline render
{
namespace
{
    constexpr double longestSampleSeconds = 60.0;

    int wrapped (juce::int64 value, int count)
    {
        return (int) (((value % count) + count) % count);
    }
} // namespace

void renderChopSource (const Part& track, const SourceContext& context, juce::AudioBuffer<float>& out)
{
    if (track.notes.empty())
        return;
    const double sampleRate = context.sampleRate;
    const auto sample = loadAudio (track.samplePath, sampleRate, 1.0, longestSampleSeconds);
    const int sampleLength = sample.getNumSamples();
    if (sampleLength < 1)
        return;
    // Slices found here are used for this render only; the track is not changed. A note's slice
    // number indexes whichever list is chosen.
    const auto slices = track.chops.empty() ? chops::find (sample, sampleRate) : track.chops;
    if (slices.empty())
        return;

    std::vector<int> pitched;
    for (size_t i = 0; i < slices.size(); ++i)
        if (slices[i].pitch > 0.0)
            pitched.push_back ((int) i);

    // Limits writing to the shorter of the requested length and the buffer, so the loop below
    // needs no other check at the end.
    const auto length = (juce::int64) std::min (context.length, out.getNumSamples());
    const int channels = std::min (2, out.getNumChannels());
    const double spb = context.samplesPerBeat;
    const int fadeIn = std::max (1, (int) (sampleRate * 0.004));
    const int count = (int) slices.size();
    juce::int64 automatic = 0;

    for (const auto& note : track.notes)
    {
        int index = note.slice;
        if (index < 0 || index >= count) // a missing slice falls back to the automatic choice
        {
            // With 8 pitched slices, a first automatic note of pitch 60 takes 180 mod 8 = entry 4,
            // and a second of pitch 62 takes 187 mod 8 = entry 3. Without pitched slices the pitch
            // plays no part and the slices follow one another.
            index = pitched.empty() ? wrapped (automatic, count)
                                    : pitched[(size_t) wrapped (automatic + 3 * (juce::int64) note.pitch, (int) pitched.size())];
            // Notes with a valid slice of their own do not advance the turn, so the choice depends
            // on the order of the automatic notes alone.
            ++automatic;
        }
        const auto& slice = slices[(size_t) index];

        const double semitones = slice.pitch > 0.0 ? note.pitch - slice.pitch : 0.0;
        // Removes whole octaves: 17 semitones become 5 and 7 become -5. An unpitched slice has a
        // difference of 0 and plays at its recorded speed.
        const double folded = semitones - 12.0 * roundHalfAway (semitones / 12.0);
        const double rate = std::pow (2.0, folded / 12.0);

        const double firstExact = slice.start * sampleRate;
        // Written as a negation so that a start that is not a number is skipped too.
        if (!(firstExact >= 0.0) || firstExact >= sampleLength)
            continue;
        const auto first = (juce::int64) firstExact;
        const auto sliceLength =
            std::min<juce::int64> ((juce::int64) std::clamp (slice.length * sampleRate, -1.0, 1.0e12), sampleLength - first);
        if (sliceLength < 3)
            continue;

        // Reading faster uses up the slice sooner: 24000 samples moved up 5 semitones last about
        // 17980. The note's length can only shorten this.
        const auto played = (juce::int64) std::min (sliceLength / rate, std::max (0.0, note.length) * spb);
        if (played < 1)
            continue;
        const auto o = (juce::int64) (note.start * spb);
        // At 48 kHz the fade is 1440 samples, or a third of the note if that is shorter. The
        // minimum of 1 keeps the division below valid.
        const auto fadeOut = std::max<juce::int64> (1, std::min<juce::int64> (played / 3, (juce::int64) (sampleRate * 0.03)));

        for (juce::int64 k = 0; k < played; ++k)
        {
            const auto at = o + k;
            if (at >= length)
                break;
            // A note that starts before the buffer is not dropped: its early samples are skipped
            // and the rest sounds in time.
            if (at < 0)
                continue;
            const double position = (double) first + rate * (double) k;
            const auto i = (juce::int64) position;
            // The interpolation reads the following sample as well, so playing stops before the
            // recording's last one.
            if (i + 1 >= sampleLength)
                break;
            const float frac = (float) (position - (double) i);
            const float gain =
                note.velocity * (float) std::min ({ (double) (played - k) / (double) fadeOut, (double) k / (double) fadeIn, 1.0 });
            for (int ch = 0; ch < channels; ++ch)
            {
                const float* x = channelOrLast (sample, ch);
                out.addSample (ch, (int) at, gain * (x[i] + frac * (x[i + 1] - x[i])));
            }
        }
    }
}
} // namespace sv::song::render
