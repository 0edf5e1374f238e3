/*
 * Reworks a rendered track by reading pieces of a copy and writing them back at other places.
 * grainify adds enveloped grains into a separate wet buffer, matches its energy to the dry copy
 * and mixes the two; flip draws an order and reversal for the slices of each bar and overwrites
 * the bar from the copy. Both take their choices from TreatmentRandom, so the order and number of
 * draws are part of the result: adding, removing or moving one changes the choices that follow it.
 */
#include "song/render/Treatments.h"

#include <algorithm>
#include <cmath>

namespace sv::song::inline render
{
namespace
{
    // Grain spacing by `grainRate`, in beats: quarter, eighth, sixteenth and thirty-second notes.
    constexpr double grainSpacingBeats[4] = { 1.0, 0.5, 0.25, 0.125 };

    // A channel the buffer lacks falls back to its last one, so mono can be read as if it were
    // stereo.
    float sampleOf (const juce::AudioBuffer<float>& b, int channel, int index)
    {
        return b.getSample (std::min (channel, b.getNumChannels() - 1), index);
    }

    bool isDrumName (const std::string& name)
    {
        return name.find ("drum") != std::string::npos || name.find ("perc") != std::string::npos;
    }

    // The sum is not divided by the sample count, so results compare only between buffers of equal
    // length and channel count.
    double energyEveryFourth (const juce::AudioBuffer<float>& b, int channels)
    {
        double sum = 0.0;
        for (int ch = 0; ch < channels; ++ch)
        {
            const float* x = b.getReadPointer (ch);
            for (int i = 0; i < b.getNumSamples(); i += 4)
                sum += (double) x[i] * x[i];
        }
        return std::sqrt (sum);
    }
} // namespace

int grainify (juce::AudioBuffer<float>& buffer, double sampleRate, double bpm, const Part& track, std::uint32_t seed)
{
    const double amount = juce::jlimit (0.0, 1.0, (double) track.grainAmount);
    const int length = buffer.getNumSamples();
    const int channels = std::min (2, buffer.getNumChannels());
    if (!(amount >= 0.01) || !(bpm > 0.0) || !std::isfinite (bpm) || !(sampleRate > 0.0) || length < 1 || channels < 1)
        return 0;

    const juce::AudioBuffer<float> dry (buffer);
    juce::AudioBuffer<float> wet (channels, length);
    wet.clear();

    // At 48 kHz and 120 bpm a beat is 24000 samples, so grainRate 2 starts a grain every 6000.
    // grainLength is then 9600, or 5400 once chaos passes 0.5, and a grainPosition of 1 reaches
    // back 96000.
    const double samplesPerBeat = sampleRate * 60.0 / bpm;
    const double sizeMs = juce::jlimit (10.0, 600.0, (double) track.grainSizeMs);
    const int grainSize = std::max (64, (int) (sampleRate * sizeMs / 1000.0));
    const double spacing = samplesPerBeat * grainSpacingBeats[juce::jlimit (0, 3, track.grainRate)];
    const double chaos = juce::jlimit (0.0, 1.0, (double) track.grainChaos);
    const int reachBack = (int) (samplesPerBeat * juce::jlimit (0.0, 1.0, (double) track.grainPosition) * 4.0);
    // Overlapping grains at low chaos, gaps between them at high chaos.
    const int grainLength = (int) (spacing * (chaos > 0.5 ? 0.9 : 1.6));
    // The shorter of the two lengths wins, so a 100 ms grain (4800 samples at 48 kHz) leaves gaps
    // at a spacing of 6000 even at low chaos.
    const int played = std::min (grainSize, grainLength);
    const double fade = std::max (16, grainSize >> (chaos > 0.6 ? 4 : 2));

    TreatmentRandom random ((std::uint64_t) seed * 7919u + 13u);

    // t keeps the fraction of the spacing and only the index is truncated, so rounding does not
    // build up over the track.
    for (double t = 0.0; t < (double) length; t += spacing)
    {
        const int s = (int) t;

        float peak = 0.0f;
        const int testEnd = std::min (s + grainSize, length);
        for (int i = s; i < testEnd; i += 32)
            peak = std::max (peak, std::abs (sampleOf (dry, 0, i)) + std::abs (sampleOf (dry, 1, i)));
        if (peak < 1.0e-4f)
            continue;

        const double u1 = random.next();
        // Grains that would reach back before the track read from its first sample instead.
        const int from = std::max (0, s - reachBack - (int) (chaos * u1 * samplesPerBeat));

        double rate = 1.0;
        // The test on chaos comes first, so at 0.05 or below this draw is not made at all. The
        // reversal and spread draws further down are made even at zero chaos.
        if (chaos > 0.05 && random.chance() < 0.35 * chaos)
        {
            // The choice uses a high bit of the 48-bit state, because the low bits of such a
            // generator repeat after short periods.
            random.next();
            rate = random.bit (46) ? 2.0 : 0.5;
        }
        const bool reversed = random.chance() < 0.4 * chaos;
        // The two gains add up to 2: at full chaos a draw of 0.75 gives 0.75 left and 1.25 right.
        const double spread = chaos * (random.next() - 0.5);
        const float sideGain[2] = { (float) (1.0 - spread), (float) (1.0 + spread) };

        if (grainLength < 1)
            continue;
        for (int k = 0; k < played && s + k < length; ++k)
        {
            // With a fade of 1200 samples, sample 600 plays at half level. fade is a double, which
            // keeps these divisions from truncating to whole numbers.
            const double envelope = std::min ({ 1.0, k / fade, (played - k) / fade });
            const double r = from + rate * (reversed ? played - k : k);
            const int i0 = (int) r;
            // Interpolation needs the next sample too, so reads at or past the last one add
            // nothing.
            if (i0 < 0 || i0 + 1 >= length)
                continue;
            const float frac = (float) (r - i0);
            for (int ch = 0; ch < channels; ++ch)
            {
                const float a = sampleOf (dry, ch, i0), b = sampleOf (dry, ch, i0 + 1);
                wet.getWritePointer (ch)[s + k] += (float) envelope * sideGain[ch] * (a + (b - a) * frac);
            }
        }
    }

    // Wet is scaled to the dry energy, by at most 4 (about 12 dB) so that sparse grains are not
    // raised without limit. A practically silent wet buffer is left alone, which avoids dividing
    // by zero.
    const double dryEnergy = energyEveryFourth (dry, channels);
    const double wetEnergy = energyEveryFourth (wet, channels);
    if (wetEnergy > 1.0e-9)
        wet.applyGain ((float) std::min (dryEnergy / wetEnergy, 4.0));

    for (int ch = 0; ch < channels; ++ch)
    {
        float* out = buffer.getWritePointer (ch);
        const float* w = wet.getReadPointer (ch);
        for (int i = 0; i < length; ++i)
            out[i] = (float) (amount * w[i] + (1.0 - amount) * out[i]);
    }
    return random.draws;
}

// An amount of 1 or less counts as one third, 2 as two thirds, and 3 or more as full. At amount 2
// a track that is not drums gets move 0.68, subPosition 0.17, reverse 0.14 and fill 0.67.
FlipOdds flipOdds (const Part& track)
{
    const bool drums = isDrumName (track.name);
    const int amount = std::min (track.flipAmount, 3);
    const double f = (amount < 2 ? 1 : amount) / 3.0;
    FlipOdds odds;
    odds.slicesPerBar = drums ? 16 : 8;
    odds.move = 0.5 * f + 0.35;
    odds.subPosition = 0.25 * f;
    odds.reverse = (drums ? 0.06 : 0.14) * f * 1.5;
    odds.fill = 0.4 * f + 0.4;
    return odds;
}

void flip (const Part& track, juce::AudioBuffer<float>& buffer, double sampleRate, double samplesPerBeat,
           const std::vector<Section>& sections)
{
    const int length = buffer.getNumSamples();
    if (track.flipSeed == 0 || !(samplesPerBeat > 0.0) || !std::isfinite (samplesPerBeat) || !(sampleRate > 0.0) || length < 1)
        return;

    const bool drums = isDrumName (track.name);
    const auto odds = flipOdds (track);
    const int slices = odds.slicesPerBar;
    const double samplesPerBar = 4.0 * samplesPerBeat;
    const double sliceLength = samplesPerBar / slices;
    const int sliceSamples = (int) std::lround (sliceLength);
    const int phrase = track.loopBars < 1 ? 2 : juce::jlimit (1, 4, track.loopBars);
    const double edge = std::max (8, (int) (sampleRate * 0.003));
    // These indices rely on the slice counts from flipOdds: 12 of 16 opens the fourth beat, and 5
    // of 8 is the last slice of the third.
    const int fillSource = drums ? 12 : 5;
    const int fillStart = drums ? 13 : 6;
    const int bars = songBars (sections);

    const juce::AudioBuffer<float> source (buffer);
    std::vector<int> order ((size_t) slices);
    std::vector<bool> reversed ((size_t) slices);

    for (int b = 0; b < bars; ++b)
    {
        // Each start is rounded from the bar number rather than added up, so fractional bar
        // lengths cause no drift.
        const auto barStart = (juce::int64) std::llround (b * samplesPerBar);
        if (barStart >= length)
            break;
        const int B = (int) barStart;

        float peak = 0.0f;
        const int barEnd = (int) std::min<juce::int64> (length, barStart + (juce::int64) std::ceil (samplesPerBar));
        const float* left = source.getReadPointer (0);
        for (int i = B; i < barEnd; ++i)
            peak = std::max (peak, std::abs (left[i]));
        if (peak < 1.0e-4f)
            continue;

        // Bars in the same place of the phrase get the same pattern.
        TreatmentRandom random ((std::uint64_t) (std::int64_t) track.flipSeed * 7919u + (std::uint64_t) (b % phrase) * 104729u);
        for (int i = 0; i < slices; ++i)
        {
            order[(size_t) i] = i;
            reversed[(size_t) i] = false;
        }
        const int quarter = slices / 4;
        for (int i = 0; i < slices; ++i)
        {
            if (i % (slices / 2) == 0)
                continue; // the half-bar downbeats stay where they are
            if (random.chance() < odds.move)
            {
                // The top two bits of the state pick the source beat. With 16 slices, slice 6 sent
                // to beat 3 without a new sub-position plays slice 2 + 4 * 3 = 14. Several slices
                // may pick the same source, so this is not a permutation.
                random.next();
                const int beat = (int) ((random.state >> 46) & 3u);
                const int sub = random.chance() < odds.subPosition ? (int) std::floor (quarter * random.next()) : i % quarter;
                order[(size_t) i] = sub + quarter * beat;
            }
            reversed[(size_t) i] = random.chance() < odds.reverse;
        }
        // This draw comes last, so bars that share a seed keep the same moves and differ only in
        // the fill.
        if (b % 2 == 1 && random.chance() < odds.fill)
            for (int i = fillStart; i < slices; ++i)
                order[(size_t) i] = order[(size_t) fillSource];

        for (int i = 0; i < slices; ++i)
        {
            const int D = B + (int) std::lround (i * sliceLength);
            const int S = B + (int) std::lround (order[(size_t) i] * sliceLength);
            const int count = std::min ({ sliceSamples, length - D, length - S });
            if (count < 1)
                continue;
            const bool rev = reversed[(size_t) i];
            // Slices that follow each other in the source and both play forwards meet without a
            // seam, so the fade is left out there; fading would cut a dip into continuous audio.
            const bool joinedBefore = i > 0 && !rev && !reversed[(size_t) i - 1] && order[(size_t) i] == order[(size_t) i - 1] + 1;
            const bool joinedAfter = i + 1 < slices && !rev && !reversed[(size_t) i + 1] && order[(size_t) i] == order[(size_t) i + 1] - 1;
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            {
                const float* src = source.getReadPointer (ch);
                float* out = buffer.getWritePointer (ch);
                for (int k = 0; k < count; ++k)
                {
                    const double fadeIn = (k < edge && !joinedBefore) ? k / edge : 1.0;
                    const double toEnd = count - 1 - k;
                    const double fadeOut = (toEnd < edge && !joinedAfter) ? toEnd / edge : 1.0;
                    out[D + k] = src[rev ? S + count - 1 - k : S + k] * (float) std::min (fadeIn, fadeOut);
                }
            }
        }
    }
}
} // namespace sv::song::render
