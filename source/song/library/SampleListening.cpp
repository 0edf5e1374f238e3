// Listening to a library sample: tempo from an onset envelope and a comb over a few bar-count
// candidates, key and feel from the measurements the caller binds in Library::Ears.

#include "base/AudioIn.h"
#include "song/analysis/KeyDetect.h"
#include "song/analysis/OneShot.h"
#include "song/analysis/ToneMeasure.h"
#include "song/files/LoopBars.h"
#include "song/library/Library.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>

namespace sv::song::inline library
{
namespace
{
    constexpr double minSampleRate = 8000.0;
    constexpr double minListenSeconds = 0.15, maxListenSeconds = 75.0;
    constexpr double maxReadSeconds = 30.0;
    constexpr double shortFileSeconds = 1.6; // shorter files are shots, never loops
    constexpr float silence = 0.0001f;

    std::unique_ptr<juce::AudioFormatReader> openUsable (const juce::File& file)
    {
        audioin::Limits limits;
        limits.lowestRate = minSampleRate;
        auto reader = audioin::open (file, limits);
        if (reader != nullptr && reader->lengthInSamples < 1)
            reader.reset();
        return reader;
    }

    /** Onset strength at 100 frames per second, and the comb that scores a tempo against it. */
    struct Onsets
    {
        std::vector<double> o;

        Onsets (const float* x, int n, double sampleRate)
        {
            const int hop = std::max (1, (int) std::round (sampleRate / 100.0));
            const int frames = n / hop;
            o.assign ((size_t) frames, 0.0);
            double previousSample = 0.0, previousEnergy = 0.0;
            for (int i = 0; i < frames; ++i)
            {
                double sum = 0.0;
                for (int j = i * hop; j < (i + 1) * hop; ++j)
                {
                    const double d = x[j] - 0.97 * previousSample;
                    sum += d * d;
                    previousSample = x[j];
                }
                const double e = std::log10 (sum / hop + 1e-9);
                o[(size_t) i] = i == 0 ? 0.0 : std::max (0.0, e - previousEnergy);
                previousEnergy = e;
            }
        }

        double score (double bpm) const
        {
            const auto m = (long) o.size();
            const double beat = 6000.0 / bpm;
            const auto b1 = (long) std::round (beat), b2 = (long) std::round (2 * beat), q = (long) std::round (4 * beat);
            if (q + 1 >= m)
                return 0.0;
            double s = 0.0;
            for (long i = 0; i <= m - q - 2; ++i)
                s += o[(size_t) i] * (o[(size_t) (i + b1)] + 0.5 * o[(size_t) (i + b2)] + 0.25 * o[(size_t) (i + q)]);
            return s;
        }

        /** The attacks: frames whose energy jumps by 4 dB or more over the one before, each at least
            100 ms after the last one counted. A held note or a chord that only swells has one or two. */
        int attacks() const
        {
            constexpr double jump = 0.4; // log10 energy: 4 dB in 10 ms
            constexpr int apart = 10;    // frames
            int count = 0, last = -apart;
            for (int i = 0; i < (int) o.size(); ++i)
                if (o[(size_t) i] >= jump && i - last >= apart)
                {
                    ++count;
                    last = i;
                }
            return count;
        }
    };

    double tempoPrior (double bpm, double centre)
    {
        const double z = std::log2 (bpm / centre) / 0.6;
        return std::exp (-0.5 * z * z);
    }
} // namespace

Library::Ears Library::programEars()
{
    Ears ears;
    ears.detectKey = [] (const float* mono, int count, double rate, int& key, bool& minor)
    {
        // the key placing reads (the sound's own notes), labelled only when that reading is clear
        const auto heard = readSoundKey (mono, count, rate);
        key = heard.clear ? heard.key : -1;
        minor = heard.clear && heard.minor;
        return heard.tonal;
    };
    ears.measureFeel = [] (const float* mono, int count, double rate)
    {
        const auto feel = measureFeel (mono, count, rate);
        return std::pair<float, float> (feel.sustain, feel.onsetRate);
    };
    return ears;
}

bool Library::checkLabel (const juce::File& file, const juce::File& root, LibraryEntry& entry, const Ears& ears)
{
    entry = parse (file, root);
    if (entry.kind != SampleKind::loop || entry.bpm <= 0)
        return hear (file, root, entry, ears);

    double seconds = 0;
    {
        const auto reader = openUsable (file);
        if (reader == nullptr)
            return false;
        seconds = (double) reader->lengthInSamples / reader->sampleRate;
    }

    // The header alone trusts a loop whose length fits its named tempo.
    if (fitsWholeBars (seconds * entry.bpm / 240.0))
        return true;

    const auto namedRole = entry.loopKind;
    if (!hear (file, root, entry, ears) || entry.kind != SampleKind::loop)
        return false;
    entry.loopKind = namedRole;
    return true;
}

bool Library::hear (const juce::File& file, const juce::File& root, LibraryEntry& entry, const Ears& ears)
{
    entry = parse (file, root);
    const auto parsedKind = entry.kind;
    const auto parsedRole = entry.loopKind;

    const auto reader = openUsable (file);
    if (reader == nullptr)
        return false;
    const double rate = reader->sampleRate;
    const double duration = (double) reader->lengthInSamples / rate;
    if (duration < minListenSeconds || duration > maxListenSeconds)
        return false;

    const int n = (int) std::min ((double) reader->lengthInSamples, std::floor (maxReadSeconds * rate));
    // Summed to mono in blocks, so a file with very many channels never needs a huge buffer.
    const int channels = (int) reader->numChannels;
    const int block = std::max (1, std::min (65536, (1 << 22) / channels));
    juce::AudioBuffer<float> audio (channels, block);
    std::vector<float> mono ((size_t) n, 0.0f);
    for (int start = 0; start < n; start += block)
    {
        const int count = std::min (block, n - start);
        if (!reader->read (&audio, 0, count, start, true, true))
            return false;
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::add (mono.data() + start, audio.getReadPointer (c), count);
    }
    audio.setSize (0, 0);

    float peak = 0;
    for (auto v : mono)
        peak = std::max (peak, std::abs (v));
    if (!(peak >= silence)) // also refuses NaN
        return false;

    int foundKey = -1;
    bool foundMinor = false;
    // tonal: a tone rather than a noise; keyKnown: its own notes give a clear key to label it with
    const bool keyOk = ears.detectKey && ears.detectKey (mono.data(), n, rate, foundKey, foundMinor);
    const bool keyKnown = keyOk && foundKey >= 0 && foundKey < 12;
    const auto feel = ears.measureFeel ? ears.measureFeel (mono.data(), n, rate) : std::pair<float, float> (0.5f, 0.5f);
    const float sustain = feel.first, onsetRate = feel.second;

    // One decaying event, however long its tail (a long kick, a crash, a clap's reverb), is a shot.
    if (duration < shortFileSeconds || isOneDecayingEvent (mono.data(), n, rate))
    {
        if (parsedKind == SampleKind::unclassified && duration >= 0.25 && keyOk)
        {
            entry.kind = SampleKind::melodicShot;
            if (entry.key < 0 && keyKnown)
            {
                entry.key = foundKey;
                entry.minor = foundMinor;
            }
            return true;
        }
        return false;
    }

    const Onsets onsets (mono.data(), n, rate);
    mono = {};

    // One or two attacks make one sound, however long it holds (a sustained instrument note, a
    // pad chord): a shot, never a loop, unless its name says loop. A sound that starts at full
    // level with no attack at all is a texture cut from something longer: its length decides below.
    const int attacks = onsets.attacks();
    if (attacks >= 1 && attacks <= 2 && parsedKind != SampleKind::loop)
    {
        if (parsedKind == SampleKind::unclassified && keyOk)
        {
            entry.kind = SampleKind::melodicShot;
            if (entry.key < 0 && keyKnown)
            {
                entry.key = foundKey;
                entry.minor = foundMinor;
            }
            return true;
        }
        return false;
    }

    // Tempo candidates: whole bar counts that fit the file's length.
    const double tolerance = std::max (0.012, 0.0025 * duration);
    double best = 0, bestValue = -1;
    for (int bars : { 1, 2, 3, 4, 6, 8, 12, 16, 24, 32 })
    {
        const double t = std::round (bars * 240.0 / duration);
        if (t < 65 || t > 185 || std::abs (bars * 240.0 / t - duration) > tolerance)
            continue;
        const double weight = (bars == 3 || bars == 6 || bars == 12 || bars == 24) ? 0.7 : 1.0;
        const double value = (tempoPrior (t, 110.0) + 0.5) * (onsets.score (t) + 0.000001) * weight;
        if (best == 0 || value > bestValue)
        {
            best = t;
            bestValue = value;
        }
    }
    if (best == 0)
        return false;

    const double off = (onsets.score (1.17 * best) + onsets.score (1.31 * best) + onsets.score (0.83 * best) + onsets.score (0.71 * best) +
                        onsets.score (1.43 * best)) /
                       5.0;
    const bool periodic = onsets.score (best) > 1.35 * off + 1e-9;

    // A file named as a hit (a kick, a hat, a crash) becomes a loop only by a real pulse of hits.
    if (!periodic && isOneShotKind (parsedKind))
        return false;

    double tempo = best;
    if (!periodic)
    {
        if (!keyOk)
            return false;
        // A tonal sound without a pulse: its length in whole bars decides.
        double lengthTempo = 0, lengthValue = -1;
        for (int bars : { 1, 2, 4, 8, 16 })
        {
            const double t = std::round (240.0 * bars / duration);
            if (t < 65 || t > 185 || std::abs (240.0 * bars / t - duration) > tolerance)
                continue;
            const double value = tempoPrior (t, 100.0);
            if (value > lengthValue)
            {
                lengthTempo = t;
                lengthValue = value;
            }
        }
        tempo = lengthTempo > 0 ? lengthTempo : best;
    }

    entry.kind = SampleKind::loop;
    entry.bpm = tempo;

    if (parsedRole == LoopKind::none || parsedRole == LoopKind::other)
    {
        if (!keyOk)
        {
            entry.loopKind = (sustain < 0.35f && onsetRate > 0.35f) ? LoopKind::drums : LoopKind::other;
            return true;
        }
        entry.loopKind = LoopKind::other;
    }

    if (keyKnown && entry.key < 0 && entry.loopKind != LoopKind::drums && entry.loopKind != LoopKind::percussion)
    {
        entry.key = foundKey;
        entry.minor = foundMinor;
    }
    return true;
}
} // namespace sv::song::library
