/*
 * Measures loops and scores them against a song. features reads a file's opening seconds once,
 * stores key and feel in the shared cache, and the other judgements start from that record:
 * tuneFor turns the key into a shift and soundsLike turns the feel into a weighted average.
 * chordsOf adds a second, longer reading to the same record, made when first asked for. The
 * library gives each path its tempo, key, pack and loop kind.
 */
#include "song/library/LoopJudge.h"

#include "base/AudioIn.h"
#include "song/files/LoopBars.h"
#include "song/library/LoopTune.h"

#include <cmath>

namespace sv::song::inline library
{
namespace
{
    /** The weighted average the suitability is built from. */
    struct Average
    {
        // Example: 1.0 at weight 3 and 0.5 at weight 1 give 3.5 / 4 = 0.875.
        double sum = 0, weights = 0;
        void add (double value, double weight)
        {
            // Skipped along with its weight, since one NaN in the sum would spoil the whole score.
            if (!std::isfinite (value))
                return;
            sum += weight * juce::jlimit (0.0, 1.0, value);
            weights += weight;
        }
        // With nothing added the answer is the neutral 0.5, not a division by zero.
        float result() const { return weights > 0 ? (float) (sum / weights) : 0.5f; }
    };

    // Positions in a Wish, so this order must match the order in which the wishes are stored.
    enum Wishes
    {
        dark,
        plucky,
        punchy,
        lofi,
        warm,
        airy
    };
} // namespace

std::vector<float> readMono (const juce::String& path, double maxSeconds, double& sampleRate)
{
    // Cleared first and set again after the last block, so a failed read leaves the rate at 0.
    sampleRate = 0;
    if (path.isEmpty() || !juce::File::isAbsolutePath (path))
        return {};
    audioin::Limits limits;
    limits.lowestRate = 1000.0;
    const auto reader = audioin::open (juce::File (path), limits);
    if (reader == nullptr)
        return {};
    // The limit is taken in double before the cast, so a very long file can't overflow the int.
    // Example: 20 s at 44100 Hz stops at 882000 samples, read below as 13 full blocks and one of
    // 30032.
    const auto n = (int) std::min ((double) reader->lengthInSamples, std::floor (maxSeconds * reader->sampleRate));
    if (n <= 0)
        return {};
    const int channels = (int) reader->numChannels;
    const int block = 65536;
    juce::AudioBuffer<float> audio (channels, block);
    std::vector<float> mono ((size_t) n, 0.0f);
    for (int start = 0; start < n; start += block)
    {
        const int count = std::min (block, n - start);
        // One failed block discards the whole reading; a half-filled buffer never reaches the key
        // or feel measurement.
        if (!reader->read (&audio, 0, count, start, true, true))
            return {};
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::add (mono.data() + start, audio.getReadPointer (c), count);
    }
    sampleRate = reader->sampleRate;
    return mono;
}

LoopJudge::LoopJudge (SampleFeatures& f, const Library& l, const Taste& t) : cache (f), library (l), taste (t)
{
    // The map holds positions and emplace keeps the first one for a repeated path. Reordering or
    // removing library entries makes these positions wrong, so build a new judge after that.
    byPath.reserve (library.entries.size());
    for (size_t i = 0; i < library.entries.size(); ++i)
        byPath.emplace (library.entries[i].path.toStdString(), i);
}

const LibraryEntry* LoopJudge::entryFor (const juce::String& path) const
{
    auto found = byPath.find (path.toStdString());
    return found == byPath.end() ? nullptr : &library.entries[found->second];
}

int LoopJudge::loopBars (const juce::String& path, double bpm)
{
    // Written as !(bpm > 0) so that NaN is refused too.
    if (path.isEmpty() || !juce::File::isAbsolutePath (path) || !(bpm > 0))
        return 0;
    return loopBarsOfFile (juce::File (path), bpm);
}

const Heard& LoopJudge::features (const juce::String& path)
{
    if (auto* known = cache.find (path))
        return *known;

    Heard heard; // an unreadable file keeps the defaults, so it is never read again
    double rate = 0;
    const auto mono = readMono (path, keySeconds, rate);
    if (!mono.empty())
    {
        int key = -1;
        bool minor = false;
        KeyReading reading;
        reading.hasThird = true;
        const bool clear = detectKey (mono.data(), (int) mono.size(), rate, key, minor, &reading);
        heard.reading = reading;
        heard.clear = clear;
        heard.key = key;
        heard.minor = minor;
        heard.feel = measureFeel (mono.data(), (int) mono.size(), rate);
        heard.tone = heard.feel.tone;
    }
    cache.put (path, std::move (heard));
    // Looked up again because heard was moved from; the returned reference belongs to the cache.
    return *cache.find (path);
}

int LoopJudge::tuneFor (const juce::String& path, int key, bool minor)
{
    const auto& heard = features (path);
    const auto* entry = entryFor (path);
    bool trusted = false;
    const int shift =
        loopTune (heard.reading, heard.clear, entry != nullptr ? entry->key : -1, entry != nullptr && entry->minor, key, minor, &trusted);
    // A trusted shift, or the mark for an unknown key, is final. Otherwise the loop's bar chromas
    // are summed into one and scaleSafeTune decides.
    if (trusted || shift == unknownTune)
        return shift;
    // A reading can land a fifth or a semitone off where a short loop's few notes mislead the key
    // profiles: what the loop plays decides between a shift that keeps it in the song's scale and none.
    Chroma content{};
    for (const auto& bar : chordsOf (path))
        for (size_t pc = 0; pc < 12; ++pc)
            content[pc] += bar[pc];
    return scaleSafeTune (shift, content, key, minor);
}

void LoopJudge::addTaste (const juce::String& path, const Feel* feel, const Taste::Vote& add) const
{
    const auto* entry = entryFor (path);
    taste.votes (path, entry != nullptr ? entry->pack : juce::String(), feel, add);
}

float LoopJudge::soundsLike (const juce::String& path, const Profile& profile, const Wish& wish)
{
    Average average;
    auto vote = [&average] (double v, double w) { average.add (v, w); };
    const auto& heard = features (path);
    if (!heard.feel.valid)
    {
        // Without a valid feel there is nothing to compare, so the score starts at neutral and the
        // taste votes alone can move it.
        average.add (0.5, 1.0);
        addTaste (path, nullptr, vote);
        return average.result();
    }

    const auto* entry = entryFor (path);
    const auto kind = entry != nullptr ? entry->loopKind : LoopKind::other;
    // Bass counts as rhythmic here, which keeps the sustain tests below away from it.
    const bool rhythmic = kind == LoopKind::drums || kind == LoopKind::bass || kind == LoopKind::percussion || kind == LoopKind::fx;
    const auto& f = heard.feel;

    if (profile.valid)
    {
        if (profile.hasLevels)
        {
            // The reference's stem that plays the same role, over the bands that matter for it.
            auto stem = layer::other;
            int from = 3, to = 9;
            if (kind == LoopKind::drums || kind == LoopKind::percussion)
                stem = layer::percussive, from = 1, to = 9;
            else if (kind == LoopKind::bass)
                stem = layer::bass, from = 0, to = 5;
            else if (kind == LoopKind::vocal)
                stem = layer::vocal;
            // Both band limits are included, so 3 to 9 compares 7 bands. The correlation of -1..1
            // is then mapped to 0..1.
            const float r = pearson (f.tone.bands.data() + from, profile.layerBands[stem].data() + from, to - from + 1);
            average.add ((r + 1.0) / 2.0, 3.0);
        }
        else if (profile.tone.valid)
        {
            double e = 0.5;
            // Likeness falls off exponentially with distance. Example: a rolloff one octave away
            // with equal air gives exp(-1.2), about 0.30.
            if (f.tone.valid)
                e = std::exp (-(std::abs (std::log2 (std::max (f.tone.rolloff, 200.0f) / std::max (profile.tone.rolloff, 200.0f))) * 1.2 +
                                std::abs (f.tone.air - profile.tone.air) / 12.0));
            average.add (std::min (e, 1.0), 2.0);
        }
        if (kind == LoopKind::drums || kind == LoopKind::percussion)
            average.add (1.0 - std::abs (f.onsetRate - profile.busy) * 1.5, 1.5);
        else if (!rhythmic)
        {
            const double target = profile.tonalHold > 0.83f ? 0.75 : 0.40;
            // Example: a sustain of 0.55 against a target of 0.75 scores 1 - 0.2 * 2 = 0.6.
            average.add (1.0 - std::abs (f.sustain - target) * 2.0, 1.5);
        }
    }

    // Octaves above or below 1500 Hz. With a dark wish of 1, a rolloff of 3000 scores 0.15 and one
    // of 750 scores 0.85; a negative wish turns that round.
    const double lr = std::log2 (std::max (f.tone.rolloff, 200.0f) / 1500.0);
    if (wish[dark] != 0)
        average.add (0.5 - 0.35 * wish[dark] * lr, 2.0);
    if (wish[lofi] != 0)
        average.add (0.5 - (0.25 * lr + (f.tone.air + 30.0) / 40.0) * wish[lofi], 2.0);
    if (wish[airy] != 0)
        average.add ((f.tone.air + 30.0) * wish[airy] / 30.0 + 0.5, 1.5);
    if (wish[punchy] != 0)
        average.add ((f.tone.crest - 12.0) * wish[punchy] / 10.0 + 0.5, 1.5);
    if (wish[plucky] != 0 && !rhythmic)
        average.add ((0.5 - f.sustain) * wish[plucky] * 1.5 + 0.5, 2.0);
    if (wish[warm] != 0)
        average.add (((f.tone.bands[3] + f.tone.bands[4]) / 2.0 - f.tone.bands[7]) * wish[warm] / 20.0 + 0.5, 1.5);

    addTaste (path, &f, vote);
    return average.result();
}

const std::vector<Chroma>& LoopJudge::chordsOf (const juce::String& path)
{
    // Makes sure the cache has a record for this path before it is fetched for changing.
    features (path);
    auto& heard = cache.get (path);
    if (!heard.chromaRead)
    {
        // Set before the attempt, so a file without a tempo, a fitting bar count or readable audio
        // isn't tried again.
        heard.chromaRead = true;
        cache.markChanged();
        if (const auto* entry = entryFor (path); entry != nullptr && entry->bpm > 0)
        {
            if (const int bars = loopBars (path, entry->bpm); bars > 0)
            {
                double rate = 0;
                const auto mono = readMono (path, chromaSeconds, rate);
                if (!mono.empty())
                    heard.chroma = barChroma (mono.data(), (int) mono.size(), rate, bars);
            }
        }
    }
    return heard.chroma;
}
} // namespace sv::song::library
