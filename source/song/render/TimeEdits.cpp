/*
 * Applies a track's edits to its samples in place: pitch shifts by slot, bars copied from
 * elsewhere, silent spans, then moved clips. applyTimeEdits runs the steps in that order, and each
 * works on what the earlier ones left. Steps that take audio from one place to another read an
 * untouched copy, so one entry never picks up another entry's result. Positions arrive as slots,
 * bars or ticks and become samples through the tempo, with four beats to a bar. Short fades soften
 * the joins, and the buffer's length stays the same.
 */
#include "song/render/TimeEdits.h"

#include "song/render/TimeStretch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sv::song::inline render
{
namespace
{
    // The steps below divide by lengths made from these values, so zero, negative, NaN and
    // infinite ones are refused here.
    bool usable (const juce::AudioBuffer<float>& buffer, double sampleRate, double samplesPerBeat)
    {
        return buffer.getNumSamples() > 0 && buffer.getNumChannels() > 0 && sampleRate > 0.0 && samplesPerBeat > 0.0 &&
               std::isfinite (samplesPerBeat) && std::isfinite (sampleRate);
    }

    // A tick or bar position in samples, kept in 64 bits and within the buffer's reach.
    juce::int64 toSamples (double units, double samplesPerUnit)
    {
        const double x = std::round (units * samplesPerUnit);
        // The limit keeps the cast within 64 bits for huge positions and leaves room to add or
        // subtract two results.
        return (juce::int64) juce::jlimit (-4.0e15, 4.0e15, x);
    }
} // namespace

// A slot is two beats, 48000 samples at 120 BPM and 48 kHz. Neighbouring slots with the same shift
// are processed as one run: with slots 2 and 3 at 3 and slot 4 at -2, slots 2 and 3 go through
// together, so no join is heard between them.
void applySlotShifts (const Part& track, juce::AudioBuffer<float>& buffer, double sampleRate, double samplesPerBeat)
{
    if (track.slotShift.empty() || !usable (buffer, sampleRate, samplesPerBeat))
        return;

    // Runs are cut from this copy because their margins reach into neighbouring slots, which may
    // already have been shifted in buffer.
    const juce::AudioBuffer<float> source (buffer);
    const int length = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    const double slotLength = 2.0 * samplesPerBeat;
    // Rounded up so that a partial last slot counts: 100000 samples at 48000 a slot make 3 slots.
    const int slotCount = (int) std::ceil (length / slotLength);
    const int margin = (int) (sampleRate * 0.06);
    const int crossfade = (int) (sampleRate * 0.012);

    auto shiftAt = [&] (int slot)
    {
        const auto it = track.slotShift.find (slot);
        return it == track.slotShift.end() ? 0 : it->second;
    };

    for (int b = 0; b < slotCount;)
    {
        const int h = shiftAt (b);
        int e = b + 1;
        // Only the slots with entries can differ; walk to the next change.
        while (e < slotCount && shiftAt (e) == h)
        {
            if (h == 0)
            {
                // An unshifted run jumps straight to the next entry. With a single entry at slot
                // 40, the walk goes from slot 1 to 40 in one step.
                const auto next = track.slotShift.upper_bound (e);
                e = next == track.slotShift.end() ? slotCount : std::min (slotCount, next->first);
                break;
            }
            ++e;
        }
        if (h != 0)
        {
            const int s0 = (int) std::lround (b * slotLength);
            const int s1 = (int) std::min<juce::int64> (length, std::llround (e * slotLength));
            // The extra 60 ms on either side gives the shifter sound to work with beyond the run,
            // and keeps the segment's own edges out of the part written back.
            const int segmentStart = std::max (0, s0 - margin);
            const int segmentEnd = std::min (s1 + margin, length);
            // A segment under 65 samples is left unshifted.
            if (s0 < s1 && segmentEnd - segmentStart >= 65)
            {
                juce::AudioBuffer<float> segment (2, segmentEnd - segmentStart);
                for (int ch = 0; ch < 2; ++ch)
                    segment.copyFrom (ch, 0, source, std::min (ch, channels - 1), segmentStart, segmentEnd - segmentStart);
                const auto shifted = stretchAndPitch (segment, segment.getNumSamples(), h, sampleRate, false, false);
                for (int ch = 0; ch < channels; ++ch)
                {
                    const float* in = shifted.getReadPointer (std::min (ch, shifted.getNumChannels() - 1));
                    float* out = buffer.getWritePointer (ch);
                    for (int i = s0; i < s1; ++i)
                    {
                        double w = 1.0;
                        if (crossfade > 0 && i - s0 < crossfade)
                            w = (double) (i - s0) / crossfade;
                        if (crossfade > 0 && s1 - 1 - i < crossfade)
                            w = std::min (w, (double) (s1 - 1 - i) / crossfade);
                        // out still holds the unshifted sound here, since earlier runs stopped at
                        // or before s0. The weight is 0 on the run's first and last samples, so
                        // the shifted sound grows out of the original and returns to it.
                        out[i] = (float) (w * in[i - segmentStart] + (1.0 - w) * out[i]);
                    }
                }
            }
        }
        b = e;
    }
}

// barFrom maps a bar to the bar whose audio it takes. The target is overwritten, not mixed, and
// its open edges fade from and to silence over 4 ms.
void applyBarSources (const Part& track, juce::AudioBuffer<float>& buffer, double sampleRate, double samplesPerBeat)
{
    if (track.barFrom.empty() || !usable (buffer, sampleRate, samplesPerBeat))
        return;

    // With bar 4 taken from 0 and bar 8 from 4, bar 8 gets the old bar 4 and not the copy just
    // made.
    const juce::AudioBuffer<float> source (buffer);
    const juce::int64 length = buffer.getNumSamples();
    const double samplesPerBar = 4.0 * samplesPerBeat;
    const auto barLength = (juce::int64) std::llround (samplesPerBar);
    // Cut to whole samples but kept as a double, so that k / fade below is not an integer
    // division.
    const double fade = (int) (sampleRate * 0.004);

    auto maps = [&] (int from, int to)
    {
        const auto it = track.barFrom.find (from);
        return it != track.barFrom.end() && it->second == to;
    };

    for (const auto& [d, s] : track.barFrom)
    {
        const auto D = toSamples (d, samplesPerBar);
        const auto S = toSamples (s, samplesPerBar);
        if (D < 0 || S < 0 || D >= length || S >= length)
            continue;
        // Bars 4 and 5 taken from 0 and 1 continue each other, so a fade between them would make a
        // dip. The limit checks stop d - 1 and s - 1 from overflowing.
        const bool joinedBefore = d > std::numeric_limits<int>::min() && s > std::numeric_limits<int>::min() && maps (d - 1, s - 1);
        const bool joinedAfter = d < std::numeric_limits<int>::max() && s < std::numeric_limits<int>::max() && maps (d + 1, s + 1);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const float* in = source.getReadPointer (ch);
            float* out = buffer.getWritePointer (ch);
            // A bar that reaches past the end of the buffer, at either place, is copied as far as
            // it goes.
            for (juce::int64 k = 0; k < barLength && D + k < length && S + k < length; ++k)
            {
                const double fadeIn = (fade > 0 && k < fade && !joinedBefore) ? k / fade : 1.0;
                const double toEnd = (double) (barLength - 1 - k);
                const double fadeOut = (fade > 0 && toEnd < fade && !joinedAfter) ? toEnd / fade : 1.0;
                out[D + k] = (float) std::min (fadeIn, fadeOut) * in[S + k];
            }
        }
    }
}

// The span itself becomes fully silent; its 6 ms fades lie outside it, in the sound on either
// side.
void applySilentSpans (const Part& track, juce::AudioBuffer<float>& buffer, double sampleRate, double samplesPerBeat)
{
    if (track.silent.empty() || !usable (buffer, sampleRate, samplesPerBeat))
        return;

    const juce::int64 length = buffer.getNumSamples();
    const double samplesPerTick = 4.0 * samplesPerBeat / ticksPerBar;
    const int fade = (int) (sampleRate * 0.006);

    for (const auto& [start, end] : track.silent.ranges)
    {
        const auto A = juce::jlimit<juce::int64> (0, length, toSamples (start, samplesPerTick));
        const auto B = juce::jlimit<juce::int64> (0, length, toSamples (end, samplesPerTick));
        if (A >= B)
            continue;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            float* x = buffer.getWritePointer (ch);
            // The fade down is left out when fewer than fade samples come before the span. The
            // fade up after it is cut short at the buffer's end instead.
            if (fade >= 1 && A - fade >= 0)
                for (int j = 0; j < fade; ++j)
                    x[A - fade + j] *= 1.0f - (float) j / (float) fade;
            std::fill (x + A, x + B, 0.0f);
            if (fade >= 1)
                for (juce::int64 j = 0; j < fade && B + j < length; ++j)
                    x[B + j] *= (float) j / (float) fade;
        }
    }
}

// Each clip overwrites its new place with sound from source, so where clips overlap, the later one
// in the list wins. source must be a separate buffer, or a clip could read what another has just
// written.
void applyMovedClips (const Part& track, juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& source, double sampleRate,
                      double samplesPerBeat)
{
    if (track.moved.empty() || !usable (buffer, sampleRate, samplesPerBeat))
        return;

    // Positions are checked against the shorter buffer, so one length bounds both reading and
    // writing.
    const juce::int64 length = std::min (buffer.getNumSamples(), source.getNumSamples());
    const double samplesPerTick = 4.0 * samplesPerBeat / ticksPerBar;
    const double fade = (int) (sampleRate * 0.004);

    for (const auto& clip : track.moved)
    {
        const auto start = toSamples (clip.start, samplesPerTick);
        const auto P = juce::jlimit<juce::int64> (0, length, start);
        const auto Q = juce::jlimit<juce::int64> (0, length, toSamples (clip.end, samplesPerTick));
        if (P >= Q)
            continue;
        // Taken from the unclamped start, so a clip that begins before the buffer stays aligned:
        // with start -100 and from 500, sample 0 reads sample 600.
        const auto offset = toSamples (clip.from, samplesPerTick) - start;
        std::vector<std::pair<juce::int64, juce::int64>> quiet;
        // These spans are measured where the sound came from, not where it goes, which is why they
        // are compared with r and not i.
        for (const auto& [h0, h1] : clip.silent)
            quiet.emplace_back (toSamples (h0, samplesPerTick), toSamples (h1, samplesPerTick));

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const float* in = source.getReadPointer (std::min (ch, source.getNumChannels() - 1));
            float* out = buffer.getWritePointer (ch);
            for (auto i = P; i < Q; ++i)
            {
                const auto r = i + offset;
                if (r < 0 || r >= length)
                {
                    // The clip owns its whole range: where it has no source sound, it silences
                    // what was there.
                    out[i] = 0.0f;
                    continue;
                }
                double h = 1.0;
                // The lowest gain wins, so a sample near two spans follows the stronger fade, and
                // one inside a span is silent.
                for (const auto& [h0, h1] : quiet)
                {
                    if (h0 <= r && r < h1)
                        h = 0.0;
                    else if (r < h0 && (double) (h0 - r) < fade)
                        h = std::min (h, (double) (h0 - r) / fade);
                    else if (r >= h1 && (double) (r - h1) < fade)
                        h = std::min (h, (double) (r - h1) / fade);
                }
                // Multiplied, so both fades act in a clip shorter than two of them. If fade is 0,
                // neither test holds and nothing is divided by it.
                const double edge = ((double) (i - P) < fade ? (double) (i - P) / fade : 1.0) *
                                    ((double) (Q - 1 - i) < fade ? (double) (Q - 1 - i) / fade : 1.0);
                out[i] = (float) (h * edge) * in[r];
            }
        }
    }
}

void applyTimeEdits (const Part& track, juce::AudioBuffer<float>& buffer, double sampleRate, double samplesPerBeat)
{
    if (!usable (buffer, sampleRate, samplesPerBeat))
        return;
    // Shifts come before bar copies, so a copied bar brings its source's pitch: with slot 0
    // shifted and bar 4 taken from bar 0, bar 4 sounds shifted too. A shift on bar 4's own slots
    // is overwritten by the copy.
    applySlotShifts (track, buffer, sampleRate, samplesPerBeat);
    applyBarSources (track, buffer, sampleRate, samplesPerBeat);
    if (track.moved.empty())
    {
        applySilentSpans (track, buffer, sampleRate, samplesPerBeat);
        return;
    }
    // A clip may carry audio that a silent span removes from its old place.
    const juce::AudioBuffer<float> beforeSilence (buffer);
    applySilentSpans (track, buffer, sampleRate, samplesPerBeat);
    // Runs last, so a clip moved onto a silent span is heard there.
    applyMovedClips (track, buffer, beforeSilence, sampleRate, samplesPerBeat);
}
} // namespace sv::song::render
