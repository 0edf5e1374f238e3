/*
 * Lays a clip over a base recording and writes the result to a file, block by block.
 * spliceIntoFile settles the lengths and the fade first; then, for each block, it reads the base,
 * takes the overlapping stretch of the clip from a ClipStream and has spliceBlock blend it in.
 * ClipStream only moves forward, so blocks must run in order and ask for adjoining stretches.
 * Positions are in 48 kHz samples, except for ClipStream's count of input used, which is at the
 * clip's own rate.
 */
#include "song/render/TakeSplice.h"

#include "base/AudioIn.h"
#include "base/SafeFile.h"
#include "song/files/WavFileWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace sv::song::inline render
{
namespace
{
    constexpr int blockLength = 65536;
    constexpr double rateTolerance = 0.5; // Hz: closer rates are taken as 48 kHz

    /** The clip's samples at 48 kHz, handed out in order, block after block. */
    class ClipStream
    {
    public:
        // Keeps a reference, so the clip must outlive the stream. ratio is input samples per
        // output sample, 0.5 for a 24 kHz clip. The block buffers are sized just for resampling;
        // otherwise next() points straight into the clip.
        ClipStream (const juce::AudioBuffer<float>& clipIn, double rate)
            : clip (clipIn), ratio (rate / spliceRate), resample (needsResampling (rate)), length (clipIn.getNumSamples())
        {
            if (resample)
                for (auto& b : block)
                    b.resize ((size_t) blockLength);
        }

        /** Pointers to the next count samples (count at most blockLength) of each output channel. */
        std::array<const float*, 2> next (int count) noexcept
        {
            // When resampling, these point into the block buffers, which the next call overwrites,
            // so the samples must be used before then.
            std::array<const float*, 2> out{};
            for (int c = 0; c < 2; ++c)
            {
                const int from = std::min (c, clip.getNumChannels() - 1); // a mono clip on both sides
                if (!resample)
                {
                    // After the last sample has been handed out, position equals length; holding
                    // it one lower keeps the pointer inside the clip.
                    out[(size_t) c] = clip.getReadPointer (from, (int) std::min<juce::int64> (position, length - 1));
                    continue;
                }
                auto& used = consumed[(size_t) c];
                // At the clip's end this reaches 0, and the interpolator, given no wrap-around,
                // carries on with silence.
                const int available = (int) std::max<juce::int64> (length - used, 0);
                used += interpolators[(size_t) c].process (ratio, clip.getReadPointer (from) + std::min<juce::int64> (used, length),
                                                           block[(size_t) c].data(), count, available, 0);
                out[(size_t) c] = block[(size_t) c].data();
            }
            position += count;
            return out;
        }

    private:
        const juce::AudioBuffer<float>& clip;
        const double ratio;
        const bool resample;
        const juce::int64 length;
        // Output samples handed out so far; the path without resampling finds its place by it.
        juce::int64 position = 0;
        // One per channel, kept between calls: each remembers its latest input, so the sound runs
        // on across block borders.
        std::array<juce::WindowedSincInterpolator, 2> interpolators;
        std::array<juce::int64, 2> consumed{};
        std::array<std::vector<float>, 2> block;
    };
} // namespace

// A clip of 100 samples gets 25; one of 1000 would get 250 and is held to 240. A quarter at each
// end leaves about half the clip or more at full level.
int spliceFadeLength (juce::int64 clipLength) noexcept
{
    return (int) std::clamp<juce::int64> (clipLength / 4, 0, longestSpliceFade);
}

bool needsResampling (double rate) noexcept
{
    return std::abs (rate - spliceRate) > rateTolerance;
}

juce::int64 resampledLength (juce::int64 length, double rate) noexcept
{
    // The second test keeps a zero, negative or NaN rate out of the division below.
    if (!needsResampling (rate) || !(rate > 0.0))
        return length;
    // The fraction is dropped: 1001 samples at 96 kHz become 500.
    return (juce::int64) ((double) length / (rate / spliceRate));
}

// clip[c][j] counts from the stretch passed in, while i counts from the clip's first sample, so
// the fades come out the same wherever block borders fall. start is relative to out and may be
// negative: for a clip at 100000, the block at 65536 gets from 0 and start 34464, and the next
// gets from 31072 and start -31072, which lands on sample 0.
void spliceBlock (juce::AudioBuffer<float>& out, const float* const* clip, juce::int64 from, int count, juce::int64 clipLength,
                  juce::int64 start, int fade) noexcept
{
    const int channels = out.getNumChannels();
    for (int j = 0; j < count; ++j)
    {
        const juce::int64 at = start + from + j;
        if (at < 0 || at >= out.getNumSamples())
            continue;
        const juce::int64 i = from + j;
        // With a fade of 240 in a long clip, i = 0 keeps the old sample, i = 120 mixes half and
        // half, and i = 240 is all clip. The clip's last sample again has weight 0.
        const double e = fade <= 0 ? 1.0 : std::min ({ (double) i / fade, (double) (clipLength - 1 - i) / fade, 1.0 });
        const auto a = (float) std::max (e, 0.0);
        for (int c = 0; c < channels; ++c)
        {
            float* o = out.getWritePointer (c, (int) at);
            *o = (1.0f - a) * *o + a * clip[c][j];
        }
    }
}

SpliceResult spliceIntoFile (const juce::AudioBuffer<float>& clip, double rate, const juce::File& base, juce::int64 start,
                             const juce::File& out)
{
    SpliceResult result;
    if (clip.getNumChannels() < 1 || clip.getNumSamples() < 1 || !(rate > 0.0))
        return result;

    result.resampled = needsResampling (rate);
    result.clipLength = resampledLength (clip.getNumSamples(), rate);
    result.fade = spliceFadeLength (result.clipLength);
    start = std::max<juce::int64> (start, 0);

    std::unique_ptr<juce::AudioFormatReader> reader;
    if (base.existsAsFile())
    {
        auto opened = sv::audioin::openChecked (base);
        if (opened.reader != nullptr && opened.frames > 0)
        {
            // reader and baseLength are set together, so a base length above 0 means there is a
            // reader to use.
            reader = std::move (opened.reader);
            result.baseLength = opened.frames;
        }
    }
    result.outputLength = std::max (result.baseLength, start + result.clipLength);
    // Tested before any writing starts, so a refusal leaves out alone. The limit is 172800000
    // samples and covers the base too. The lengths and fade in the result are filled in even then.
    if (result.clipLength < 1 || (double) result.outputLength > longestSpliceSeconds * spliceRate)
        return result;

    ClipStream stream (clip, rate);
    const juce::int64 clipEnd = start + result.clipLength;
    result.written = sv::replaceFileAtomically (out,
                                                [&] (const juce::File& temporary)
                                                {
                                                    WavFileWriter writer (temporary, spliceRate, 2, 24);
                                                    if (!writer.isOpen())
                                                        return false;
                                                    juce::AudioBuffer<float> work (2, blockLength);
                                                    for (juce::int64 pos = 0; pos < result.outputLength; pos += blockLength)
                                                    {
                                                        const int k = (int) std::min<juce::int64> (blockLength, result.outputLength - pos);
                                                        work.clear();
                                                        // A full block while the base lasts, then the
                                                        // remainder, then 0, where the cleared buffer
                                                        // supplies the silence.
                                                        const int fromBase = (int) std::clamp<juce::int64> (result.baseLength - pos, 0, k);
                                                        if (fromBase > 0 && !reader->read (&work, 0, fromBase, pos, true, true))
                                                            work.clear(); // an unreadable stretch of the base stays silent

                                                        // The part of the clip that falls in this block.
                                                        // Successive parts adjoin, so the stream can simply
                                                        // carry on from where it stopped.
                                                        const juce::int64 first = std::max (pos, start), last = std::min (pos + k, clipEnd);
                                                        if (first < last)
                                                        {
                                                            const auto samples = stream.next ((int) (last - first));
                                                            spliceBlock (work, samples.data(), first - start, (int) (last - first),
                                                                         result.clipLength, start - pos, result.fade);
                                                        }
                                                        const float* channels[] = { work.getReadPointer (0), work.getReadPointer (1) };
                                                        if (!writer.write (channels, k))
                                                            return false;
                                                    }
                                                    return writer.finish();
                                                });
    return result;
}

juce::String takeNameOf (const juce::String& displayName)
{
    if (!displayName.containsChar ('('))
        return displayName;
    // The outermost brackets count: "vocal (lead (high))" gives "lead (high)". Without a closing
    // bracket, the rest of the name is taken.
    const auto inner = displayName.fromFirstOccurrenceOf ("(", false, false).upToLastOccurrenceOf (")", false, false);
    return inner.isNotEmpty() ? inner : displayName;
}

bool isVocalName (const juce::String& displayName)
{
    // Case matters here, unlike in a test on the lower-cased name: "Vocal (lead)" does not match.
    return displayName.startsWith ("vocal (");
}
} // namespace sv::song::render
