// Onsets come from a 10 ms RMS envelope; each candidate chop runs to the next onset (at most
// 0.6 s) less its trailing silence, and scores by loudness, by how clearly it is pitched and by
// being long enough to be worth a pad.

#include "song/analysis/ChopFinder.h"
#include "song/analysis/OneNote.h"
#include "song/files/LoopAudio.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace sv::song::inline analysis::chops
{
namespace
{
    // Caps the pitch readings, one for each candidate. The earliest chops that are long enough
    // fill the list, so onsets after the 64th are not scored.
    constexpr int maxCandidates = 64;

    /** One candidate chop; the reading is all zero when the chop counts as unpitched. */
    struct Heard
    {
        int start = 0;
        int length = 0;
        double note = 0.0;
        float agreement = 0.0f, voiced = 0.0f, tonal = 0.0f;
        float score = 0.0f;
    };

    // Needs a count above 0, since it divides by it.
    float rms (const float* x, int count)
    {
        double sum = 0.0;
        for (int i = 0; i < count; ++i)
            sum += (double) x[i] * x[i];
        return (float) std::sqrt (sum / count);
    }

    std::vector<float> envelopeOf (const juce::AudioBuffer<float>& buffer, int frame)
    {
        std::vector<float> envelope ((size_t) (buffer.getNumSamples() / frame), 0.0f);
        if (buffer.hasBeenCleared())
            return envelope;
        const float* left = buffer.getReadPointer (0);
        const float* right = channelOrLast (buffer, 1);
        for (size_t k = 0; k < envelope.size(); ++k)
        {
            const size_t at = k * (size_t) frame;
            // The channels are measured apart and then averaged, so opposite phases don't cancel
            // as they would in a mono mix.
            envelope[k] = 0.5f * (rms (left + at, frame) + rms (right + at, frame));
        }
        return envelope;
    }

    // An onset is a frame above 15 % of the highest that also exceeds 1.8 times the loudest of the
    // five frames before it. With a highest of 0.5 the frame must pass 0.075. The first frame has
    // nothing before it, so loudness alone decides. Spacing counts from the last onset kept, so a
    // rejected one doesn't push the next away.
    std::vector<int> onsetsOf (const std::vector<float>& envelope, float highest, int frame, int minSpacing)
    {
        std::vector<int> onsets;
        for (size_t m = 0; m < envelope.size(); ++m)
        {
            float before = 0.0f;
            for (size_t j = m >= 5 ? m - 5 : 0; j < m; ++j)
                before = std::max (before, envelope[j]);
            if (envelope[m] > 0.15f * highest && envelope[m] > 1.8f * before)
            {
                const int at = (int) m * frame;
                if (onsets.empty() || at - onsets.back() > minSpacing)
                    onsets.push_back (at);
            }
        }
        return onsets;
    }

    std::vector<int> gridOf (int length, int step)
    {
        std::vector<int> grid;
        if (step < 1 || step >= length)
            return grid;
        grid.push_back (0);
        // A mark is set only if a full step and more follows it, so the remainder joins the last
        // chop: length 100 and step 30 give 0, 30 and 60, the last running for 40. The 64-bit
        // product can't overflow near the end of a very long buffer.
        for (juce::int64 k = 1; (k + 1) * step < length; ++k)
            grid.push_back ((int) (k * step));
        return grid;
    }

    onenote::Reading readChop (const juce::AudioBuffer<float>& buffer, int start, int count, double sampleRate)
    {
        juce::AudioBuffer<float> chop (2, count);
        if (buffer.hasBeenCleared())
            chop.clear();
        else
        {
            chop.copyFrom (0, 0, buffer.getReadPointer (0) + start, count);
            chop.copyFrom (1, 0, channelOrLast (buffer, 1) + start, count);
        }
        return onenote::read (chop, sampleRate);
    }
} // namespace

std::vector<ChopSlice> find (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    const double fs = sampleRate;
    const int n = buffer.getNumSamples();
    const int frame = (int) (0.01 * fs);
    // Passing this leaves at least one whole frame, which max_element below relies on when its
    // result is dereferenced.
    if (!(fs > 0.0) || !std::isfinite (fs) || fs > 1.0e7 || buffer.getNumChannels() < 1 || frame < 1 || n < (int) (0.2 * fs) || n < frame)
        return {};

    const auto envelope = envelopeOf (buffer, frame);
    const float highest = *std::max_element (envelope.begin(), envelope.end());
    if (!(highest > 0.0f) || !std::isfinite (highest))
        return {};

    auto onsets = onsetsOf (envelope, highest, frame, (int) (0.12 * fs));
    if (onsets.size() <= 2)
        onsets = gridOf (n, (int) (0.3 * fs));

    const int longest = (int) (0.6 * fs);
    const int trimFloor = (int) (0.12 * fs);
    const int shortest = (int) (0.1 * fs);
    const int readLength = (int) (0.38 * fs);
    const int longBonusLength = (int) (0.17 * fs);
    const int lastFrame = (int) envelope.size() - 1;

    std::vector<Heard> candidates;
    for (size_t i = 0; i < onsets.size() && candidates.size() < (size_t) maxCandidates; ++i)
    {
        Heard chop;
        chop.start = onsets[i];
        const int next = i + 1 < onsets.size() ? onsets[i + 1] : n;
        int end = (int) std::min<juce::int64> ({ (juce::int64) chop.start + longest, (juce::int64) next, (juce::int64) n });
        // Steps back a frame at a time while the frame holding the last sample is under 5 % of the
        // highest. The index is clamped because samples after the last whole frame have no
        // envelope value. Trimming stops at 0.12 s or just under: at 48 kHz the floor is 5760
        // samples and a step 480, so more than 5280 remain.
        while (end - chop.start > trimFloor && envelope[(size_t) std::min ((end - 1) / frame, lastFrame)] < 0.05f * highest)
            end -= frame;
        chop.length = end - chop.start;
        // Onsets lie over 0.12 s apart and trimming leaves over 0.11 s, so only a last onset close
        // to the end of the recording can fail this.
        if (chop.length < shortest)
            continue;

        // Pitch is read from the first 0.38 s at most, even when the chop runs longer.
        const auto reading = readChop (buffer, chop.start, std::min (chop.length, readLength), fs);
        const bool pitched = reading.note > 0.0 && reading.agreement > 0.65f && reading.voiced > 0.3f && reading.tonal > 0.12f;
        const bool strongly = pitched && reading.voiced > 0.5f && reading.agreement > 0.8f;
        if (pitched)
        {
            chop.note = reading.note;
            chop.agreement = reading.agreement;
            chop.voiced = reading.voiced;
            chop.tonal = reading.tonal;
        }

        float loudest = 0.0f;
        for (int k = chop.start / frame; k < end / frame && k <= lastFrame; ++k)
            loudest = std::max (loudest, envelope[(size_t) k]);
        // Loudness gives at most 1, so an unpitched chop reaches 1.5 at best and ranks below any
        // strongly pitched one, which has at least 2. A strongly pitched chop at half the highest
        // level and over 0.17 s scores 0.5 + 2 + 0.5 = 3.
        chop.score = loudest / highest + (strongly ? 2.0f : pitched ? 1.0f : 0.0f) + (chop.length > longBonusLength ? 0.5f : 0.0f);
        candidates.push_back (chop);
    }

    std::vector<size_t> order (candidates.size());
    std::iota (order.begin(), order.end(), size_t{ 0 });
    // Sorts indices, not chops, so the second sort can put the winners back in time order. Being
    // stable, it lets the earlier chop win a tie for the last place.
    std::stable_sort (order.begin(), order.end(), [&] (size_t a, size_t b) { return candidates[a].score > candidates[b].score; });
    order.resize (std::min (order.size(), (size_t) maxChops));
    std::sort (order.begin(), order.end());

    std::vector<ChopSlice> slices;
    slices.reserve (order.size());
    for (const auto index : order)
    {
        const auto& chop = candidates[index];
        slices.push_back ({ chop.start / fs, chop.length / fs, chop.note });
    }
    return slices;
}
} // namespace sv::song::analysis::chops
