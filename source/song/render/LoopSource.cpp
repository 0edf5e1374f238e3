/*
 * Fits an audio loop to the song's tempo and lays it along the timeline. The file is first brought
 * to an exact number of samples for its bars, by resampling, slicing or stretching, then
 * optionally cut to a region and reversed, and finally either arranged bar by bar or tiled at its
 * start bars. The order matters: the region is cut by bar positions, which hold only after
 * fitting. Cutting a region also rewrites the part passed in, so the placement that follows sees
 * the new length and starts.
 */
#include "song/render/LoopSource.h"

#include "song/files/LoopAudio.h"
#include "song/render/ArrangedLoop.h"
#include "song/render/BeatStretch.h"
#include "song/render/TimeStretch.h"

#include <algorithm>
#include <cmath>

namespace sv::song::inline render
{
namespace
{
    constexpr double longestLoopSeconds = 60.0;
    constexpr double resampleTolerance = 0.012; // below this a loop is resampled, not stretched
    constexpr int edgeFade = 240;               // samples at every rate: 5 ms at 48 kHz

    /** Cuts the region out of the fitted loop and rewrites the plan and placements to repeat it
        over the span the whole loop covered. */
    void applyRegion (Part& track, juce::AudioBuffer<float>& loop, double samplesPerBar)
    {
        const int regionBars = track.regionBars;
        const int regionStart = track.regionStart;
        // A region that is unset, reaches outside the loop or covers all of it leaves the loop and
        // the part unchanged.
        if (regionBars < 1 || regionStart < 0 || regionStart + regionBars > track.loopBars || regionBars >= track.loopBars)
            return;

        const int regionLength = std::min ((int) roundHalfAway (regionBars * samplesPerBar), loop.getNumSamples());
        int offset = (int) roundHalfAway (regionStart * samplesPerBar);
        // Rounding can put the start a little too late for a full region, so it is pulled back
        // until the copy stays inside the loop.
        offset = std::max (0, std::min (offset, loop.getNumSamples() - regionLength));
        juce::AudioBuffer<float> region (2, regionLength);
        for (int ch = 0; ch < 2; ++ch)
            region.copyFrom (ch, 0, channelOrLast (loop, ch) + offset, regionLength);
        loop = std::move (region);

        // Source bars now count within the region: with a two-bar region, bar 5 becomes bar 1.
        // Negative entries are kept as they are.
        for (auto& entry : track.barSrc)
            if (entry >= 0)
                entry %= regionBars;

        // An eight-bar loop starting at bar 4 with a two-bar region becomes starts at 4, 6, 8 and
        // 10. The loop's bar count is replaced only afterwards, because this step still needs the
        // old one.
        std::vector<int> starts;
        for (const int s : track.loopStartBars)
            for (int at = s; at < s + track.loopBars; at += regionBars)
                starts.push_back (at);
        track.loopStartBars = std::move (starts);
        track.loopBars = regionBars;
    }

    void placeLoop (const Part& track, const juce::AudioBuffer<float>& loop, const SourceContext& context, juce::AudioBuffer<float>& out)
    {
        const auto& starts = track.loopStartBars;
        auto isStart = [&] (int bar) { return std::find (starts.begin(), starts.end(), bar) != starts.end(); };
        const int loopLength = loop.getNumSamples();
        const int length = std::min (context.length, out.getNumSamples());

        for (const int s : starts)
        {
            const auto position = (juce::int64) (s * context.samplesPerBar());
            if (position < 0 || position >= length)
                continue;
            const int count = (int) std::min<juce::int64> (loopLength, length - position);
            // Tiles that touch play through their seam without a fade. With a four-bar loop at
            // bars 0, 4 and 12, the first two join, while the second fades out and the third fades
            // in.
            const bool joinedBefore = isStart (s - track.loopBars);
            const bool joinedAfter = isStart (s + track.loopBars);

            for (int ch = 0; ch < std::min (2, out.getNumChannels()); ++ch)
            {
                const float* x = loop.getReadPointer (ch);
                float* y = out.getWritePointer (ch, (int) position);
                for (int k = 0; k < count; ++k)
                {
                    const float fadeIn = joinedBefore ? 1.0f : (float) k / edgeFade;
                    // Measured from the loop's full length, not from the count, so a tile cut off
                    // by the end of the render gets no fade at the cut.
                    const float fadeOut = joinedAfter ? 1.0f : (float) (loopLength - k) / edgeFade;
                    y[k] += x[k] * std::min ({ 1.0f, fadeIn, fadeOut });
                }
            }
        }
    }
} // namespace

FittedLoop fitLoop (const juce::String& path, int bars, double samplesPerBar, int semitones, double sampleRate, bool drum, bool voice)
{
    FittedLoop fitted;
    const auto loaded = loadAudio (path, sampleRate, 1.0, longestLoopSeconds);
    // Written as a negated comparison so that a NaN bar length is refused along with zero and
    // negative ones.
    if (loaded.getNumSamples() < 1 || bars < 1 || !(samplesPerBar > 0.0))
        return fitted;

    const auto target = (int) roundHalfAway (bars * samplesPerBar);
    // The length at normal speed against the length wanted. Four bars of 96,000 samples want
    // 384,000; a file of 387,000 gives 1.008 and counts as close, one of 391,000 gives 1.018 and
    // does not.
    const double ratio = loaded.getNumSamples() / (bars * samplesPerBar);
    const bool closeEnough = std::abs (ratio - 1.0) < resampleTolerance;

    // Drum loops ignore the semitones on both of their paths. Other loops with a pitch shift go to
    // the stretcher even when their length already fits, since resampling would not apply the
    // shift.
    if (closeEnough && (drum || semitones == 0))
    {
        // Reads the file a second time with the length factor, instead of resampling audio that is
        // already loaded. If that read comes back empty, the first one is used.
        fitted.audio = loadAudio (path, sampleRate, (double) target / loaded.getNumSamples(), longestLoopSeconds);
        // the read lands within a sample or two of the target; tiles must not drift
        if (fitted.audio.getNumSamples() != target)
            fitted.audio = resampleToLength (fitted.audio.getNumSamples() > 0 ? fitted.audio : loaded, target);
        fitted.method = FittedLoop::Method::resampled;
    }
    else if (drum)
    {
        fitted.audio = beatStretch (loaded, target, bars);
        fitted.method = FittedLoop::Method::sliced;
    }
    else
    {
        fitted.audio = stretchAndPitch (loaded, target, semitones, sampleRate, true, voice);
        fitted.method = FittedLoop::Method::stretched;
        // Set for every stretched loop, also at 0 semitones: it tells that this path took the
        // shift into account.
        fitted.pitched = true;
    }
    // as every sample source: no DC or rumble, filtered as the loop repeats
    blockSubsonic (fitted.audio, sampleRate, true);
    return fitted;
}

bool renderLoopSource (Part& track, const SourceContext& context, juce::AudioBuffer<float>& out)
{
    const auto name = juce::String (track.name).toLowerCase();
    // The part's name picks the method: "drum" anywhere in it, in any case, means slicing and no
    // pitch shift, while "vocal" or "vox" only sets the stretcher's voice flag.
    const bool drum = name.contains ("drum");
    const bool voice = name.contains ("vocal") || name.contains ("vox");
    const double samplesPerBar = context.samplesPerBar();

    auto fitted =
        fitLoop (track.samplePath, track.loopBars, samplesPerBar, track.autoTune + track.pitchSemis, context.sampleRate, drum, voice);
    auto& loop = fitted.audio;
    if (loop.getNumSamples() < 1)
        return fitted.pitched;

    // Cut before reversing, so the region's bars are counted in the forward loop and the chosen
    // bars then play backwards.
    applyRegion (track, loop, samplesPerBar);
    if (track.reversed)
        reverse (loop);

    // A bar plan takes precedence over the start bars. The region step has adapted both, so either
    // choice matches the shortened loop.
    if (!track.barSrc.empty())
        renderArrangedLoop (track, loop, samplesPerBar, out, std::min (context.length, out.getNumSamples()), context.sampleRate);
    else
        placeLoop (track, loop, context, out);
    return fitted.pitched;
}
} // namespace sv::song::render
