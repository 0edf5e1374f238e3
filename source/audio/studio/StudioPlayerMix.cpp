// The stem player's audio-thread half: one block of the song mixed with its effects and buses.

#include "audio/studio/StudioPlayer.h"

#include <algorithm>
#include <cmath>

namespace sv
{
namespace
{
    // Computes in double and divides every coefficient by a0, so the filter needs no a0 of its
    // own. A is the square root of the linear gain, hence the division by 40: at -2.5 dB A is
    // about 0.866, and the gain at 0 Hz is A squared, about 0.75.
    void setLowShelf (sv::Biquad& b, double hz, double gainDb, double q, double sampleRate) noexcept
    {
        const double w = 2.0 * juce::MathConstants<double>::pi * hz / sampleRate;
        const double cw = std::cos (w), alpha = std::sin (w) / (2.0 * q);
        const double A = std::pow (10.0, gainDb / 40.0), k = 2.0 * std::sqrt (A) * alpha;
        const double a0 = (A + 1) + (A - 1) * cw + k;
        b.b0 = (float) (A * ((A + 1) - (A - 1) * cw + k) / a0);
        b.b1 = (float) (2 * A * ((A - 1) - (A + 1) * cw) / a0);
        b.b2 = (float) (A * ((A + 1) - (A - 1) * cw - k) / a0);
        b.a1 = (float) (-2 * ((A - 1) + (A + 1) * cw) / a0);
        b.a2 = (float) (((A + 1) + (A - 1) * cw - k) / a0);
    }

    // A failed exchange reloads current, so the loop compares again with the newest stored value
    // and stops as soon as the meter is already as high. A meter set back to 0 from another thread
    // in between is therefore respected. A value that is not a number fails the comparison and
    // leaves the meter alone.
    void raiseMaximum (std::atomic<float>& meter, float value) noexcept
    {
        float current = meter.load();
        while (value > current && !meter.compare_exchange_weak (current, value))
        {
        }
    }

    /** The kick envelope at t seconds after a kick (half a beat long), or 0. */
    inline float pumpShape (double t, double half) noexcept
    {
        // The envelope rises in a straight line over 4 ms, so the gain it drives never steps at
        // the kick.
        if (t < 0.004)
            return (float) (t / 0.004);
        if (t < half)
        {
            // A smoothstep falls from 1 at 4 ms to 0 at half. At 120 BPM half is 0.25 s, so t =
            // 0.127 gives u = 0.5 and an envelope of 0.5. The division can't meet zero: this
            // branch needs t of at least 0.004 and below half.
            const double u = (t - 0.004) / (half - 0.004);
            return (float) (1.0 - u * u * (3.0 - 2.0 * u));
        }
        return 0.0f;
    }

    // The bass duck envelope at t seconds after a kick: up in 3 ms, then straight down to 0 at 110
    // ms, whatever the tempo. Halfway down, at t = 0.0565, it is 0.5.
    inline float duckShape (double t) noexcept
    {
        if (t > 0.11)
            return 0.0f;
        return (float) (t < 0.003 ? t / 0.003 : 1.0 - (t - 0.003) / 0.107);
    }
    /** Gains of one track's block on its way into the mix. */
    struct TrackGains
    {
        // panLeft and panRight already contain the track's level. duckDepth is the share of the
        // signal taken away where the duck envelope is 1.
        float duckDepth, panLeft, panRight, space, echo;
    };

    /** A track's block after bass duck, level and pan (left in place), added into the mix and the
        buses, with its peaks. The arrays never overlap; restrict lets the loop vectorise unchecked. */
    void mixTrack (float* __restrict left, float* __restrict right, float* __restrict mixLeft, float* __restrict mixRight,
                   float* __restrict spaceLeft, float* __restrict spaceRight, float* __restrict echoLeft, float* __restrict echoRight,
                   const float* __restrict duckShape, const float* __restrict shape, TrackGains g, int n, float& peakLeft,
                   float& peakRight) noexcept
    {
        float peakL = 0.0f, peakR = 0.0f;
        for (int j = 0; j < n; ++j)
        {
            const float duck = 1.0f - g.duckDepth * duckShape[j];
            const float l = left[j] * duck * shape[j] * g.panLeft;
            const float r = right[j] * duck * shape[j] * g.panRight;
            // The finished samples go back into the scratch because render takes the separate
            // effect sends from it after this call.
            left[j] = l;
            right[j] = r;
            mixLeft[j] += l;
            mixRight[j] += r;
            // The sends are taken after level and pan, so a track turned down to silence also
            // feeds nothing to the reverb and echo.
            spaceLeft[j] += l * g.space;
            spaceRight[j] += r * g.space;
            echoLeft[j] += l * g.echo;
            echoRight[j] += r * g.echo;
            peakL = std::max (peakL, std::abs (l));
            peakR = std::max (peakR, std::abs (r));
        }
        peakLeft = peakL;
        peakRight = peakR;
    }
} // namespace

// Fills both kick envelopes for the block by finding, for each sample, the last kick at or before
// it. render calls it once, before the track loop, and only when there are kicks. It relies on
// kickBeats being sorted and kickBpm being above zero.
void StudioPlayer::fillKickEnvelopes (int numSamples, double position, double ratio) noexcept
{
    const double secondsPerBeat = 60.0 / kickBpm;
    const double half = 30.0 / kickBpm;
    // the beat moves forward through a block, so the next kick is found by walking on from the last
    auto above = kickBeats.begin();
    double previousBeat = 0.0;
    for (int j = 0; j < numSamples; ++j)
    {
        // Stem frames become seconds, then beats: frame 48000 at 120 BPM is beat 2. Each sample is
        // worked out from the block's start, so rounding doesn't add up along the block.
        const double beat = ((position + j * ratio) / stemRate) * kickBpm / 60.0;
        // The first sample needs a binary search, since a block may start anywhere. The negated
        // comparison also sends a beat that went backwards, or is not a number, to the search
        // instead of the forward walk.
        if (j == 0 || !(beat >= previousBeat))
            above = std::upper_bound (kickBeats.begin(), kickBeats.end(), beat);
        else
            while (above != kickBeats.end() && *above <= beat)
                ++above;
        previousBeat = beat;
        // No kick has happened yet at this point of the song, so there is nothing before above to
        // measure from.
        if (above == kickBeats.begin())
        {
            pumpEnvelope[(size_t) j] = 0.0f;
            duckEnvelope[(size_t) j] = 0.0f;
            continue;
        }
        // above is the first kick after the beat, so the one before it is the latest and t is
        // never negative. With a kick at beat 4, beat 4.1 at 120 BPM gives t = 0.05 s. A new kick
        // restarts both shapes even if the last ones were still falling.
        const double t = (beat - *(above - 1)) * secondsPerBeat;
        pumpEnvelope[(size_t) j] = pumpShape (t, half);
        duckEnvelope[(size_t) j] = duckShape (t);
    }
}

// Fills target from held memory when a reader has not buffered the frames. It tries the opening,
// then the cues, then jumpFill. The opening or a cue is used only if it covers the whole read; a
// read is never pieced together from two of them.
bool StudioPlayer::readFromMemory (size_t slot, juce::AudioBuffer<float>& target, std::int64_t from, int count) const noexcept
{
    const juce::AudioBuffer<float>* source = nullptr;
    std::int64_t offset = 0;
    if (from + count <= heads[slot].getNumSamples())
    {
        source = &heads[slot];
        offset = from;
    }
    else if (auto above = std::upper_bound (heldCues.begin(), heldCues.end(), from); above != heldCues.begin())
    {
        // the nearest held position at or before the read
        const auto index = (std::int64_t) (above - heldCues.begin()) - 1;
        const auto into = from - heldCues[(size_t) index];
        // The cues of a stem lie end to end, cueFrames each, so the read must end inside its own
        // cue or it would run into audio from another place in the song. Example: index 2 and into
        // 64 give offset 2 x 16384 + 64 = 32832. The size check covers a stem whose buffer does
        // not reach that cue.
        if (slot < cues.size() && into + count <= cueFrames && cues[slot].getNumSamples() >= (index + 1) * cueFrames)
        {
            source = &cues[slot];
            offset = index * cueFrames + into;
        }
    }
    if (source == nullptr)
        return jumpFill.read (slot, target, from, count);
    target.copyFrom (0, 0, *source, 0, (int) offset, count);
    target.copyFrom (1, 0, *source, 1, (int) offset, count);
    return true;
}

void StudioPlayer::render (float* left, float* right, int numSamples, double position, double ratio, double sampleRate, float* fxLeft,
                           float* fxRight, float* fxSendLeft, float* fxSendRight, double tempoBpm) noexcept
{
    // If another thread holds the lock, the block adds nothing and leaves all state as it was.
    const juce::SpinLock::ScopedTryLockType hold (lock);
    if (!hold.isLocked())
        return;

    if (left == nullptr || right == nullptr || numSamples <= 0 || !std::isfinite (position) || position < 0.0 || !std::isfinite (ratio) ||
        ratio < 0.0 || readers.empty())
        return;
    // Everything is sized in prepare for its rate; another rate plays nothing until the next prepare.
    if (lastSampleRate <= 0.0 || sampleRate != lastSampleRate)
        return;
    // The spare frames cover the fractional start and the right-hand neighbour the interpolation
    // reads. 512 samples at ratio 1 need 515 frames; starting at fraction 0.5, the last sample
    // reads frames 511 and 512. The size is checked as a double, before the cast to int, so a huge
    // ratio can't overflow it.
    const double needed = std::ceil (numSamples * ratio) + 3.0;
    if ((double) work.getNumSamples() < needed || (int) spaceLeft.size() < numSamples)
        return;
    const int framesToRead = (int) needed;

    juce::ScopedNoDenormals noDenormals;

    // Offline the reads wait for their frames, so a bounce is complete whatever the disk and the load.
    const int waitMs = nonRealtime.load (std::memory_order_relaxed) ? std::max (offlineWaitMs, loadTimeoutMs) : loadTimeoutMs;
    // The readers are touched only when the wait changes, for example from 0 to 2000 ms when the
    // host starts an offline render.
    if (waitMs != appliedTimeoutMs)
    {
        for (auto& r : readers)
            if (r != nullptr)
                r->setReadTimeout (waitMs);
        appliedTimeoutMs = waitMs;
    }

    {
        // When the lock is taken, the block runs with the settings it already has. The versions
        // still differ, so the next block tries again.
        const juce::SpinLock::ScopedTryLockType paramsHold (paramsLock);
        if (paramsHold.isLocked() && liveVersion != pendingVersion)
        {
            liveParams = pendingParams;
            liveVersion = pendingVersion;
        }
    }

    for (auto* bus : { &spaceLeft, &spaceRight, &echoSendLeft, &echoSendRight })
        std::fill (bus->begin(), bus->begin() + numSamples, 0.0f);

    // Solo has to be known before the first track is mixed, because a soloed track late in the
    // list silences the ones before it.
    const int trackCount = std::min ((int) readers.size(), numSlots);
    bool anySolo = false;
    for (int i = 0; i < trackCount; ++i)
        anySolo = anySolo || mixes[(size_t) i].solo.load();

    // Reads start on whole frames and the fraction is left to the interpolation: position 1000.25
    // reads from frame 1000 with f0 = 0.25.
    const double p0 = std::floor (position);
    const double f0 = position - p0;
    // on the stem's own frames the interpolation would be a copy, so the reads fill the chain scratch
    const bool readsDirect = ratio == 1.0 && f0 == 0.0 && (size_t) framesToRead <= chainLeft.size();
    const double tempo = std::isfinite (tempoBpm) && tempoBpm > 0.0 ? tempoBpm : 120.0;

    // The song-wide amounts are loaded once, so all tracks of a block are treated with the same
    // values.
    const float pumpDepth = pump.load();
    const float bright = feelBright.load();
    const float sparse = feelSparse.load();
    const float punch = feelPunch.load();
    const bool autoMixOn = autoMix.load();
    const bool haveKicks = !kickBeats.empty();
    if (haveKicks)
        fillKickEnvelopes (numSamples, position, ratio);

    const int live = liveTrack.load();
    const int tap = tapTrack.load();
    const float meter = meterScale.load();
    bool anySend = false;
    bool missedFrames = false;

    for (int i = 0; i < trackCount; ++i)
    {
        const auto slot = (size_t) i;
        auto& mix = mixes[slot];
        const bool usesLive = i == live && liveLeft != nullptr && liveRight != nullptr;
        auto* reader = readers[slot].get();
        // The live track without live buffers stays silent for this block; its stem is not played
        // in its place.
        if (i == live && !usesLive)
            continue;
        if (!usesLive && reader == nullptr)
            continue;
        if (mix.mute.load() || (anySolo && !mix.solo.load()))
            continue;

        if (!usesLive)
        {
            if (reader->lengthInSamples <= (juce::int64) p0)
                continue;
            // the read writes every frame of both channels, silence where nothing is buffered; only a
            // mono stem's failed read leaves the right channel alone. On the stem's own frames it goes
            // straight into the chain scratch (the buffer only points at it: no allocation).
            float* const into[] = { readsDirect ? chainLeft.data() : work.getWritePointer (0),
                                    readsDirect ? chainRight.data() : work.getWritePointer (1) };
            juce::AudioBuffer<float> target (into, 2, framesToRead);
            if (!reader->read (&target, 0, framesToRead, (juce::int64) p0, true, true))
            {
                // Not buffered yet: the opening and the held cues play from memory, anything else is silence.
                if (!readFromMemory (slot, target, (std::int64_t) p0, framesToRead))
                {
                    // Only a flag here: underruns goes up once per block, however many tracks
                    // missed frames.
                    missedFrames = true;
                    // The scratch is shared by the tracks, so the right channel could otherwise
                    // still hold another track's audio.
                    if (reader->numChannels < 2)
                        target.clear (1, 0, framesToRead);
                }
            }
        }

        // Track settings for the block.
        const float gainDb = mix.gain.load();
        // Decibels to a linear factor: -6 dB gives about 0.5. At -100 dB or below the factor is
        // exactly 0.
        float g = gainDb <= -100.0f ? 0.0f : std::pow (10.0f, gainDb / 20.0f);
        const int mixClass = mix.mixClass.load();
        const bool routed = fxLeft != nullptr && fxRight != nullptr && mix.fromLibrary.load();
        if (routed)
            g *= classGain[(size_t) std::clamp (mixClass, 0, 4)].load();
        // Only the dry signal moves to the effect outputs. The space and echo sends of a routed
        // track still go to the shared buses, whose result runBuses adds to left and right.
        float* destLeft = routed ? fxLeft : left;
        float* destRight = routed ? fxRight : right;
        const float pan = mix.pan.load();
        // A balance law, for pan from -1 to 1: the centre leaves both sides at full level, and
        // moving away only lowers the far side. Pan 0.5 gives 0.5 left and 1 right, each times g.
        const float panLeft = std::min (1.0f, 1.0f - pan) * g;
        const float panRight = std::min (1.0f, 1.0f + pan) * g;
        const bool bypass = mix.fxBypass.load();
        const float space = bypass ? 0.0f : mix.space.load();
        const float echo = bypass ? 0.0f : mix.echo.load();
        const bool isVocal = mix.isVocal.load();

        auto& fx = effects[slot];
        // Bypass hands over zero amounts but does not skip the stage, so processBlock still runs
        // below. The feel filters, pump and duck don't look at the bypass.
        if (bypass)
            fx.beginBlock (0.0f, 0.0f, 0.0f, 0.0f);
        else
            fx.beginBlock (mix.tone.load(), mix.warmth.load(), mix.nostalgia.load(), mix.chorus.load());

        // Feel filters.
        auto& tf = feel[slot];
        const bool layer = mixClass == 1 || mixClass == 2;
        const bool lowCutWanted = autoMixOn && layer && !isVocal;
        const bool dipWanted = lowCutWanted && leadVocal;
        // The coefficients are worked out again only when something they depend on has changed.
        // lastBright starts at 99, far outside the normal amounts, so the first block sets
        // everything up. It holds the amount last applied, so a slow drift still gets through once
        // it adds up to more than 0.002.
        if (std::abs (bright - tf.lastBright) > 0.002f || autoMixOn != tf.lastAutoMix || dipWanted != tf.lastDip ||
            lowCutWanted != tf.lowCutOn || sampleRate != tf.sampleRate)
        {
            tf.lastBright = bright;
            tf.lastAutoMix = autoMixOn;
            tf.lastDip = dipWanted;
            tf.sampleRate = sampleRate;
            tf.brightOn = std::abs (bright) > 0.01f;
            if (tf.brightOn)
                for (int c = 0; c < 2; ++c)
                {
                    // The two shelves tilt the sound in opposite directions: bright 1 gives +5 dB
                    // on the highs and -2.5 dB on the lows, and a negative amount turns the tilt
                    // round.
                    tf.highShelf[(size_t) c].setHighShelf (3800.0, 5.0 * bright, 0.7, sampleRate);
                    setLowShelf (tf.lowShelf[(size_t) c], 160.0, -2.5 * bright, 0.7, sampleRate);
                }
            tf.lowCutOn = lowCutWanted;
            if (tf.lowCutOn)
                for (auto& b : tf.lowCut)
                    b.setHighPass (95.0, 0.6, sampleRate);
            tf.dipOn = dipWanted;
            if (tf.dipOn)
                for (auto& b : tf.dip)
                    b.setPeak (2600.0, -2.5, 0.9, sampleRate);
        }

        // At punch 1 the drums get a factor of 1.45, the bass 1.22 and the rest 0.88, so the
        // contrast grows from both sides.
        const float punchFactor = mixClass >= 4 ? 1.0f + 0.45f * punch : (mixClass == 3 ? 1.0f + 0.22f * punch : 1.0f - 0.12f * punch);

        float sparseTarget = 1.0f;
        if (sparse > 0.001f && slot < barMasks.size() && !barMasks[slot].empty())
        {
            const auto& mask = barMasks[slot];
            // A bar is four beats, or 240 / BPM seconds. At 120 BPM frame 240000 is 5 s, which
            // gives 2.5 and so bar 2, counted from 0. The bar at the block's start decides for the
            // whole block, and past the end of the mask the track keeps its full level.
            const auto bar = (long long) (barMaskBpm * (position / stemRate) / 240.0);
            if (bar >= 0 && bar < (long long) mask.size() && mask[(size_t) bar] != 0)
                sparseTarget = 1.0f - sparse;
        }
        // The gain reaches its target over exactly one block, so a bar line makes no step: from 1
        // to 0.6 over 512 samples is about -0.00078 a sample.
        const float sparseStep = (sparseTarget - tf.sparseGain) / (float) numSamples;

        // Both treatments require haveKicks, because without kicks the envelope buffers are not
        // refilled and may hold an older block. Drums, class 4, are never pumped.
        const bool pumped = mixClass <= 3 && pumpDepth > 0.001f && haveKicks;
        const bool bassDuck = autoMixOn && mixClass == 3 && haveKicks;
        const auto& params = liveParams[slot];
        const bool chainRuns = !bypass && params.on;

        // The track's signal, through its colour stage, into the chain scratch.
        float* cl = chainLeft.data();
        float* cr = chainRight.data();
        if (usesLive)
        {
            // The live signal is taken sample for sample at the output rate, with no
            // interpolation, and then passes through the same effects as a stem.
            std::copy (liveLeft, liveLeft + numSamples, cl);
            std::copy (liveRight, liveRight + numSamples, cr);
        }
        else
        {
            const float* wl = work.getReadPointer (0);
            const float* wr = work.getReadPointer (1);
            if (readsDirect)
            {
                // already in place
            }
            else if (ratio == 1.0 && f0 == 0.0) // on the stem's own frames: the interpolation is a copy
            {
                std::copy (wl, wl + numSamples, cl);
                std::copy (wr, wr + numSamples, cr);
            }
            else
            {
                for (int j = 0; j < numSamples; ++j)
                {
                    // With f0 = 0.25 and ratio 1.5, sample 1 sits at 1.75: three quarters of the
                    // way from frame 1 to frame 2.
                    const double p = f0 + j * ratio;
                    const auto k = (int) p;
                    const auto u = (float) (p - k);
                    cl[j] = wl[k] + u * (wl[k + 1] - wl[k]);
                    cr[j] = wr[k] + u * (wr[k + 1] - wr[k]);
                }
            }
        }
        fx.processBlock (cl, cr, numSamples);

        auto& chain = chains[slot];
        if (chainRuns)
            chain.processChain (cl, cr, numSamples, params, tempo);
        // When the limiter doesn't run its meter is set to 0, or it would keep showing the last
        // reduction.
        if (chainRuns && params.limitOn && chain.isPrepared())
            chain.limit (cl, cr, numSamples, params);
        else
            chain.limitMeter = 0.0f;

        // The tap hears the track after its chain and limiter, but before pump, feel filters,
        // level and pan.
        if (i == tap)
        {
            int w = tapWrite.load();
            for (int j = 0; j < numSamples; ++j)
            {
                tapLeft[(size_t) w] = cl[j];
                tapRight[(size_t) w] = cr[j];
                // The mask wraps the index only because tapSize is a power of two: 8191 + 1
                // becomes 0. tapWrite is stored after the loop, once the block's samples are in
                // place.
                w = (w + 1) & (tapSize - 1);
            }
            tapWrite.store (w);
        }

        const float sendShare = mixClass >= 4 ? 0.3f : 1.0f;
        const bool sendToFx = routed && fxSendLeft != nullptr && fxSendRight != nullptr;
        // In passes over the block: pump, feel filters, bass duck, then level, pan and sends.
        if (pumped)
            for (int j = 0; j < numSamples; ++j)
            {
                // At full depth and the envelope's peak the gain falls to 0.15, about -16.5 dB.
                const float pumpGain = 1.0f - 0.85f * pumpDepth * pumpEnvelope[(size_t) j];
                cl[j] *= pumpGain;
                cr[j] *= pumpGain;
            }
        {
            // Four is the most that can be on at once: two shelves, low cut and dip. Another
            // filter needs larger arrays.
            Biquad* leftSections[4];
            Biquad* rightSections[4];
            int count = 0;
            auto add = [&] (std::array<Biquad, 2>& pair)
            {
                leftSections[count] = &pair[0];
                rightSections[count++] = &pair[1];
            };
            if (tf.brightOn)
            {
                add (tf.lowShelf);
                add (tf.highShelf);
            }
            if (tf.lowCutOn)
                add (tf.lowCut);
            if (tf.dipOn)
                add (tf.dip);
            runCascade (leftSections, rightSections, count, cl, cr, numSamples);
        }
        // the sparse ramp runs sample by sample; a settled one is a constant
        float* const shape = sparseShape.data();
        if (sparseStep != 0.0f)
            for (int j = 0; j < numSamples; ++j)
            {
                tf.sparseGain += sparseStep;
                shape[j] = tf.sparseGain * punchFactor;
            }
        else
            std::fill (shape, shape + numSamples, tf.sparseGain * punchFactor);

        // Bass duck, level and pan, then into the mix, the buses and the meters, in one pass. Without
        // the duck its factor is exactly 1, which leaves every sample as it is.
        float peakL = 0.0f, peakR = 0.0f;
        mixTrack (cl, cr, destLeft, destRight, spaceLeft.data(), spaceRight.data(), echoSendLeft.data(), echoSendRight.data(),
                  duckEnvelope.data(), shape, { bassDuck ? 0.37f : 0.0f, panLeft, panRight, space, echo }, numSamples, peakL, peakR);
        // This must follow mixTrack, which leaves the signal with level and pan applied in cl and
        // cr.
        if (sendToFx)
            for (int j = 0; j < numSamples; ++j)
            {
                fxSendLeft[j] += cl[j] * sendShare;
                fxSendRight[j] += cr[j] * sendShare;
            }

        raiseMaximum (peakLeft[slot], peakL * meter);
        raiseMaximum (peakRight[slot], peakR * meter);
        anySend = anySend || space > 0.001f || echo > 0.001f;
    }

    if (missedFrames)
        underruns.fetch_add (1);
    // after the reads, so the readers woken already know the new position
    if (expectedPosition >= 0.0 && std::abs (position - expectedPosition) > 1.0)
    {
        upkeep.jumpedTo.store ((std::int64_t) p0, std::memory_order_relaxed);
        upkeep.jumped.store (true, std::memory_order_release);
    }
    expectedPosition = position + numSamples * ratio;

    // Any send renews a tail of 6 s, 288,000 samples at 48 kHz. After the last send the buses keep
    // running until it is used up, so echo and reverb ring out, and then they cost nothing.
    if (anySend)
        tailSamples = (int) (6.0 * sampleRate);
    else if (tailSamples == 0)
        return;
    else
        tailSamples = std::max (0, tailSamples - numSamples);

    runBuses (left, right, numSamples, tempo);
}

// Runs the echo first, because a quarter of its output joins the reverb's input, then the reverb
// over the whole block. Both results are added to the mix.
void StudioPlayer::runBuses (float* left, float* right, int numSamples, double tempoBpm) noexcept
{
    const double rate = lastSampleRate;
    // At 120 BPM this is 0.375 s, or 18,000 samples at 48 kHz. Tempos below 40 count as 40, which
    // also keeps the division away from zero.
    double delay = std::min (45.0 / std::max (tempoBpm, 40.0) * rate, 2.5 * rate); // three quarters of a beat
    if (delay < 100.0)
        delay = 100.0;

    auto& lineL = echoLines[0];
    auto& lineR = echoLines[1];
    for (int j = 0; j < numSamples; ++j)
    {
        // Both lines are read before either is written, so each side's feedback comes from the
        // same moment.
        const float readL = lineL.read (delay);
        const float readR = lineR.read (delay);
        echoFilters[0].run (readL);
        echoFilters[1].run (readR);
        // A cross-fed ping-pong whose repeats darken.
        lineL.push (0.42f * echoFilters[1].low + echoSendLeft[(size_t) j]);
        lineR.push (0.42f * echoFilters[0].low + 0.3f * echoSendRight[(size_t) j]);
        left[j] += 0.8f * readL;
        right[j] += 0.8f * readR;
        spaceLeft[(size_t) j] += 0.25f * readL;
        spaceRight[(size_t) j] += 0.25f * readR;
    }

    // The reverb works in place, so from here the space buffers hold its output and no longer the
    // sends.
    reverb.processStereo (spaceLeft.data(), spaceRight.data(), numSamples);
    for (int j = 0; j < numSamples; ++j)
    {
        left[j] += 0.55f * spaceLeft[(size_t) j];
        right[j] += 0.55f * spaceRight[(size_t) j];
    }
}
} // namespace sv
