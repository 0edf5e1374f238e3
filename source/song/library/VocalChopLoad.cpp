/*
 * Cuts a recording into short chops and puts them on neighbouring keys. prepareChops reads the
 * file in stereo, tunes it if a key is given, and passes it through chopEnvelope, chopOnsets and
 * chopBounds before cutChop copies out the pieces. These steps share one frame length, which turns
 * envelope positions into sample positions, so they must be given the same value. Layers are added
 * only once bounds exist; an unreadable or silent file returns without any.
 */
#include "song/library/VocalChopLoad.h"

#include "base/AudioIn.h"
#include "base/NoteNames.h"
#include "song/analysis/Tune.h"
#include "song/analysis/TuneApply.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace sv::song::inline library
{
// Averages the RMS of channels 0 and 1, so the audio must have both. Only whole frames are
// measured: a shorter tail has no entry.
std::vector<float> chopEnvelope (const juce::AudioBuffer<float>& audio, int length, int frame)
{
    std::vector<float> envelope;
    if (frame < 1)
        return envelope;
    const int frames = length / frame;
    envelope.reserve ((size_t) frames);
    for (int k = 0; k < frames; ++k)
        envelope.push_back ((audio.getRMSLevel (0, k * frame, frame) + audio.getRMSLevel (1, k * frame, frame)) * 0.5f);
    return envelope;
}

// Returns chop starts in samples, in rising order, and sets grid when they come from even steps
// instead of detected attacks.
std::vector<int> chopOnsets (const std::vector<float>& envelope, float loudest, int frame, double rate, int length, bool& grid)
{
    std::vector<int> onsets;
    const auto frames = (int) envelope.size();
    const auto apart = (juce::int64) (0.1 * rate);
    // The test looks two frames back and one ahead, so k runs from 2 to frames - 2, and four
    // frames are the fewest that allow one check.
    if (frames >= 4)
        for (int k = 2; k <= frames - 2; ++k)
        {
            const float next = envelope[(size_t) k + 1];
            const float before = std::min ({ envelope[(size_t) k - 2], envelope[(size_t) k - 1], envelope[(size_t) k] });
            // The next frame must pass 8% of the loudest, and either clearly exceed twice the
            // quietest of the three frames before it or follow a nearly silent one. With a loudest
            // of 1 and a quietest of 0.1, it must pass 0.21. Limits relative to the loudest make
            // quiet and loud recordings cut alike.
            const bool rises =
                next > 0.08f * loudest && (next > 2.0f * before + 0.01f * loudest || envelope[(size_t) k] <= 0.05f * loudest);
            // the chop starts two frames before the rise, so the attack's lead-in stays
            if (rises && (onsets.empty() || (juce::int64) (k + 1) * frame - onsets.back() > apart))
                onsets.push_back ((k - 1) * frame);
        }

    grid = false;
    const int step = (int) (0.25 * rate);
    // With one attack or none, as in a held note, the recording is cut every quarter second. One
    // second at 44100 Hz gives starts at 0, 11025 and 22050, and the last chop runs on to the end.
    // The check on step prevents an endless loop at a rate too low to give a step.
    if (onsets.size() <= 1 && length > step && step > 0)
    {
        onsets.clear();
        for (juce::int64 at = 0; at + step < length; at += step)
            onsets.push_back ((int) at);
        grid = true;
    }
    return onsets;
}

// A chop ends at the next onset, after 1.5 seconds, or at the first quiet frame, whichever comes
// first. Its end therefore stays within length, which cutChop relies on when it copies.
std::vector<std::pair<int, int>> chopBounds (const std::vector<int>& onsets, const std::vector<float>& envelope, float loudest, int frame,
                                             double rate, int length)
{
    std::vector<std::pair<int, int>> bounds;
    const auto frames = (int) envelope.size();
    const auto longest = (juce::int64) (1.5 * rate);
    const auto shortest = (juce::int64) (0.08 * rate);
    for (size_t i = 0; i < onsets.size() && (int) bounds.size() < mostVocalChops; ++i)
    {
        const int start = onsets[i];
        const int next = i + 1 < onsets.size() ? onsets[i + 1] : length;
        int end = (int) std::min<juce::int64> (start + longest, next);
        // The search for quiet begins five frames in, because a chop starts ahead of its attack
        // and that soft lead-in would otherwise end it at once.
        const int first = start / frame + 5;
        if (first < end / frame)
        {
            const int count = end / frame - first;
            for (int j = first; j < first + count && j < frames; ++j)
                if (envelope[(size_t) j] < 0.02f * loudest)
                {
                    end = j * frame;
                    break;
                }
        }
        // Pieces under 0.08 seconds are dropped and take no key. The limit counts kept chops, and
        // a bound's index need not match its onset's.
        if ((juce::int64) end - start >= shortest)
            bounds.emplace_back (start, end);
    }
    return bounds;
}

juce::String chopsInfo (int chops)
{
    // One is taken off because the first chop sits on firstChopKey itself: a single chop ends the
    // range on that key.
    return juce::String (chops) + " chops on C3 to " + noteWithOctave (firstChopKey - 1 + chops) + ": play them in Play mode";
}

namespace
{
    std::shared_ptr<juce::AudioBuffer<float>> cutChop (const juce::AudioBuffer<float>& audio, int start, int end, double rate, float gain)
    {
        const int length = end - start;
        auto chop = std::make_shared<juce::AudioBuffer<float>> (2, length);
        // Short fades hide the clicks of cutting in mid-wave: 4 ms in, so the attack stays sharp,
        // and 20 ms out. Limits of a quarter and a third of the length keep them from overlapping
        // in a short chop.
        const int fadeIn = std::min ((int) (0.004 * rate), length / 4);
        const int fadeOut = std::min ((int) (0.02 * rate), length / 3);
        for (int ch = 0; ch < 2; ++ch)
        {
            chop->copyFrom (ch, 0, audio, ch, start, length);
            float* samples = chop->getWritePointer (ch);
            for (int j = 0; j < fadeIn; ++j)
                samples[j] *= (float) j / (float) fadeIn;
            for (int m = 0; m < fadeOut; ++m)
                samples[length - fadeOut + m] *= 1.0f - (float) m / (float) fadeOut;
        }
        chop->applyGain (gain);
        return chop;
    }
} // namespace

PreparedChops prepareChops (const juce::File& file, std::optional<ChopKey> key)
{
    PreparedChops prepared;
    try
    {
        const auto reader = audioin::open (file);
        if (reader == nullptr)
            return prepared;
        const double rate = reader->sampleRate;
        // in 64 bits: a damaged header may claim a rate whose 2 minutes overflow an int
        const auto longest = (juce::int64) (rate * vocalChopSeconds);
        const auto length = std::min<juce::int64> (reader->lengthInSamples, longest);
        // The length is narrowed to int below, so anything larger is refused here, along with an
        // empty file.
        if (length < 1 || length > std::numeric_limits<int>::max())
            return prepared;
        juce::AudioBuffer<float> audio;
        if (!audioin::read (*reader, (int) length, audioin::Layout::stereo, audio))
            return prepared;

        if (key.has_value())
        {
            tune::Settings settings;
            settings.key = key->key;
            settings.scale = key->minor ? 1 : 0;
            settings.speed = 0.25f;
            settings.humanize = 0.5f;
            settings.amount = 1.0f;
            settings.mask = 0;
            // Tuning comes before the analysis, so onsets and bounds are measured on the same
            // audio that is cut. The length is read again from the buffer afterwards for the same
            // reason.
            audio = tune::apply (audio, rate, settings);
            prepared.tuned = true;
        }

        const int n = audio.getNumSamples();
        // About 10 ms; at least 1, so a very low rate cannot make the frame 0 and leave the
        // envelope empty.
        const int frame = std::max (1, (int) (0.01 * rate));
        const auto envelope = chopEnvelope (audio, n, frame);
        const float loudest = envelope.empty() ? 0.0f : *std::max_element (envelope.begin(), envelope.end());
        // Stops on silence, where limits relative to the loudest would mean nothing; written as a
        // negation so that NaN stops here too.
        if (!(loudest > 0.0f))
            return prepared;

        prepared.onsets = chopOnsets (envelope, loudest, frame, rate, n, prepared.grid);
        prepared.bounds = chopBounds (prepared.onsets, envelope, loudest, frame, rate, n);
        if (prepared.bounds.empty())
            return prepared;

        // one gain for every chop, so they keep the levels they were sung at
        const float peak = audio.getMagnitude (0, n);
        // A peak of 0.5 gives a gain of 1.7, bringing the loudest sample of the whole recording to
        // 0.85.
        prepared.gain = peak > 0.0f ? 0.85f / peak : 1.0f;
        for (size_t i = 0; i < prepared.bounds.size(); ++i)
        {
            Sampler::Layer layer;
            layer.sample = cutChop (audio, prepared.bounds[i].first, prepared.bounds[i].second, rate, prepared.gain);
            layer.sourceRate = rate;
            // Root, lowest and highest note are the same, so a chop answers to one key, and the
            // kept chops fill the keys from firstChopKey upwards without gaps.
            layer.rootNote = firstChopKey + (int) i;
            layer.noteLow = layer.noteHigh = firstChopKey + (int) i;
            layer.choke = true;
            layer.name = juce::String ((int) i + 1);
            prepared.layers.push_back (std::move (layer));
        }
        prepared.sampleRate = rate;
        prepared.length = n;
        prepared.name = "chops of " + file.getFileNameWithoutExtension();
        prepared.info = chopsInfo ((int) prepared.layers.size());
        prepared.path = "chops:" + file.getFullPathName();
    }
    catch (const std::bad_alloc&)
    {
        prepared = PreparedChops{}; // too large to hold: handled as an unreadable file
    }
    return prepared;
}
} // namespace sv::song::library
