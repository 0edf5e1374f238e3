/*
 * Mixes the pitched stems of a song into one harmony signal and one bass signal, takes two chromas
 * per bar from each, and names a chord for each half bar that is loud enough. Scoring favours the
 * triads of the key and the chord just before, so results depend on working through the half bars
 * in order. A seventh and a bass note are added once the triad is settled, and equal neighbours
 * are joined last. Times in the result are in beats, two to a half bar.
 */
#include "song/analysis/SongChords.h"

#include "base/AudioIn.h"

#include <algorithm>
#include <array>
#include <memory>

namespace sv::song::inline analysis
{
namespace
{
    // Stems have to be at this rate: addStem adds samples one for one without resampling, and bar
    // lengths are counted in samples at 48 kHz.
    constexpr double analysisRate = 48000.0;
    constexpr int readChunk = 1 << 16;

    // With neither flag set the triad is major. No two candidates for a key share both root and
    // minor, which the comparisons further down rely on.
    struct Candidate
    {
        int root = 0;
        bool minor = false;
        bool diminished = false;
        float weight = 0.0f;
    };

    // The tonic comes first, and an equal score does not displace an earlier candidate.
    std::vector<Candidate> candidatesFor (int key, bool minorKey)
    {
        // The diatonic triads: interval, quality letter (M major, m minor, d diminished), weight.
        struct Degree
        {
            int interval;
            char quality;
            float weight;
        };
        static constexpr std::array<Degree, 7> major{ { { 0, 'M', 1.0f },
                                                        { 2, 'm', 0.8f },
                                                        { 4, 'm', 0.6f },
                                                        { 5, 'M', 0.95f },
                                                        { 7, 'M', 0.95f },
                                                        { 9, 'm', 0.9f },
                                                        { 11, 'd', 0.4f } } };
        static constexpr std::array<Degree, 7> minor{ { { 0, 'm', 1.0f },
                                                        { 2, 'd', 0.4f },
                                                        { 3, 'M', 0.85f },
                                                        { 5, 'm', 0.9f },
                                                        { 7, 'm', 0.75f },
                                                        { 8, 'M', 0.9f },
                                                        { 10, 'M', 0.85f } } };
        std::vector<Candidate> list;
        // The double modulo folds a negative key too: key -1 with interval 0 gives -1, then 11.
        for (auto& d : minorKey ? minor : major)
            list.push_back ({ ((key + d.interval) % 12 + 12) % 12, d.quality == 'm', d.quality == 'd', d.weight });
        // It shares its root with the minor triad on the same degree, so the third decides between
        // them. For key 9 both stand on 4, with thirds 8 and 7.
        if (minorKey)
            list.push_back ({ ((key + 7) % 12 + 12) % 12, false, false, 0.6f }); // the harmonic-minor dominant
        return list;
    }

    float sumOf (const Chroma& c)
    {
        float s = 0.0f;
        for (float v : c)
            s += v;
        return s;
    }

    /** Adds (left + right) / 2 of the file's first samples into out; false when it can't be read. */
    bool addStem (const juce::File& file, std::vector<float>& out)
    {
        const auto reader = audioin::open (file);
        if (reader == nullptr)
            return false;
        // A file longer than the song is cut off, and a shorter one leaves the rest of the mix as
        // it was.
        const auto total = (juce::int64) std::min<juce::int64> (reader->lengthInSamples, (juce::int64) out.size());
        juce::AudioBuffer<float> chunk (2, readChunk);
        for (juce::int64 at = 0; at < total; at += readChunk)
        {
            const int n = (int) std::min<juce::int64> (readChunk, total - at);
            if (!reader->read (&chunk, 0, n, at, true, true))
                return false;
            // A mono file reads into the left channel only.
            const float* l = chunk.getReadPointer (0);
            const float* r = reader->numChannels > 1 ? chunk.getReadPointer (1) : l;
            float* dst = out.data() + at;
            for (int i = 0; i < n; ++i)
                dst[i] += (l[i] + r[i]) * 0.5f;
        }
        return true;
    }

    bool containsWord (const std::string& name, const char* word)
    {
        return juce::String::fromUTF8 (name.c_str()).containsIgnoreCase (word);
    }
} // namespace

std::vector<chords::Chord> chordsFromChroma (const std::vector<Chroma>& harmony, const std::vector<Chroma>& bassChroma, int key,
                                             bool minorKey)
{
    const auto candidates = candidatesFor (key, minorKey);
    // Folded here as well, because candidatesFor folds only its own copy and the seventh rules
    // below need a key from 0 to 11.
    key = ((key % 12) + 12) % 12;

    float loudest = 0.0f;
    for (auto& c : harmony)
        loudest = std::max (loudest, sumOf (c));
    // Half bars under 4% of the loudest count as silent. If the whole song is silent this is 0, so
    // the test for s <= 0 is what prevents a division by zero.
    const float threshold = 0.04f * loudest;

    std::vector<chords::Chord> records;
    records.reserve (harmony.size());
    // Null at the start and after a silent half bar, so a chord from before a gap has no pull on
    // the one after it.
    const chords::Chord* previous = nullptr;
    chords::Chord last;

    for (size_t h = 0; h < harmony.size(); ++h)
    {
        chords::Chord record;
        record.start = 2.0 * (double) h;
        record.length = 2.0;

        const float s = sumOf (harmony[h]);
        if (s < threshold || s <= 0.0f)
        {
            // Silence still gets a record, which keeps the timeline free of holes.
            records.push_back (record);
            previous = nullptr;
            continue;
        }

        // Shares of the total, so loudness does not affect the score. Without bass, low stays
        // zero: the bass term drops out and the chord keeps its root as bass.
        Chroma tone{}, low{};
        for (int k = 0; k < 12; ++k)
            tone[(size_t) k] = harmony[h][(size_t) k] / s;
        if (h < bassChroma.size())
            if (const float b = sumOf (bassChroma[h]); b > 0.0f)
                for (int k = 0; k < 12; ++k)
                    low[(size_t) k] = bassChroma[h][(size_t) k] / b;

        float best = -1.0e9f, second = -1.0e9f;
        const Candidate* winner = &candidates.front();
        for (auto& c : candidates)
        {
            const int third = (c.root + (c.minor || c.diminished ? 3 : 4)) % 12;
            const int fifth = (c.root + (c.diminished ? 6 : 7)) % 12;
            float others = 0.0f;
            for (int k = 0; k < 12; ++k)
                if (k != c.root && k != third && k != fifth)
                    others += tone[(size_t) k];
            // In C major, equal shares of C, E and G without bass give C major 0.08 + 0.23 + 0.3 +
            // 0.33, about 0.95. E minor lacks its fifth and pays 0.15 for the stray C, ending near
            // 0.53.
            float score = c.weight * 0.08f + low[(size_t) c.root] * 0.6f + tone[(size_t) fifth] * 0.7f + tone[(size_t) third] * 0.9f +
                          tone[(size_t) c.root] - 0.45f * others;
            // A small bonus for staying, worth half a point of candidate weight, so that slight
            // changes in the sound don't flip the chord.
            if (previous != nullptr && previous->root == c.root && previous->minor == c.minor)
                score += 0.04f;
            if (score > best)
            {
                second = best;
                best = score;
                winner = &c;
            }
            else if (score > second)
            {
                second = score;
            }
        }

        // Too close to call: the previous chord is held, even if it is neither of the two leaders.
        // With no previous chord the narrow winner stands.
        if (best - second < 0.02f && previous != nullptr)
        {
            record.root = previous->root;
            record.minor = previous->minor;
            record.diminished = previous->diminished;
        }
        else
        {
            record.root = winner->root;
            record.minor = winner->minor;
            record.diminished = winner->diminished;
        }

        // Picks which seventh to listen for, 10 or 11 semitones up. In C major, G looks for F (7 +
        // 10 = 17, so 5) while C looks for B. In A minor, G major also takes 10, and the other
        // major chords apart from E take 11.
        const int fifthOfKey = (key + 7) % 12;
        if (record.minor)
            record.seventhSemis = 10;
        else if (record.diminished || record.root == fifthOfKey)
            record.seventhSemis = 10;
        else if (minorKey)
            record.seventhSemis = record.root == (key + 10) % 12 ? 10 : 11;
        else
            record.seventhSemis = 11;
        record.seventh = tone[(size_t) ((record.root + record.seventhSemis) % 12)] > 0.12f;

        // A bass note must hold over 35% of the bass chroma; the stronger one wins if two do.
        int strongest = -1;
        for (int k = 0; k < 12; ++k)
            if (low[(size_t) k] > 0.35f && (strongest < 0 || low[(size_t) k] > low[(size_t) strongest]))
                strongest = k;
        record.bass = record.root;
        if (strongest >= 0)
        {
            const int interval = (strongest - record.root + 12) % 12;
            const int thirdSemis = record.minor || record.diminished ? 3 : 4;
            const int fifthSemis = record.diminished ? 6 : 7;
            // Only chord notes may replace the root, so a passing note in the bass is ignored.
            // Over C major a strong E gives interval 4, the third, and becomes the bass; the
            // seventh counts only if it was heard.
            if (interval == 0 || interval == thirdSemis || interval == fifthSemis || (record.seventh && interval == record.seventhSemis))
                record.bass = strongest;
        }

        record.valid = true;
        records.push_back (record);
        last = record;
        previous = &last;
    }

    std::vector<chords::Chord> merged;
    for (auto& r : records)
    {
        if (!merged.empty())
        {
            auto& kept = merged.back();
            // Silent records join whatever their other fields hold. The diminished flag needs no
            // check, since root and minor already identify the candidate.
            const bool same =
                r.valid == kept.valid &&
                (!r.valid || (r.root == kept.root && r.minor == kept.minor && r.bass == kept.bass && r.seventh == kept.seventh));
            if (same)
            {
                // The first record keeps its start and grows: two equal half bars become one chord
                // of 4 beats.
                kept.length += r.length;
                continue;
            }
        }
        merged.push_back (r);
    }
    return merged;
}

std::vector<chords::Chord> songChords (const Song& song, const std::vector<TrackInfo>& tracks)
{
    // Written as a negation so that a NaN tempo is turned away too.
    if (song.sections.empty() || !(song.bpm > 0.0))
        return {};
    // A bar is four beats, 240 / bpm seconds: at 120 bpm that is 2 s, or 96000 samples.
    const double barLength = 240.0 / song.bpm * analysisRate;
    // The last section sets the song's length, so sections must be in time order.
    const int songBars = song.sections.back().startBar + song.sections.back().bars;
    if (songBars <= 0)
        return {};
    const auto n = (size_t) (barLength * songBars);
    std::vector<float> harmony (n, 0.0f), bass (n, 0.0f);

    bool anyBass = false;
    // Parts and tracks are paired by index; those beyond the shorter list are ignored.
    const size_t count = std::min (song.parts.size(), tracks.size());
    for (size_t i = 0; i < count; ++i)
    {
        const auto& part = song.parts[i];
        if (part.kind == PartKind::drums || part.kind == PartKind::transitions || containsWord (part.name, "drum") ||
            containsWord (part.name, "perc") || containsWord (part.name, "transition") || part.name == "hook" || part.name == "vocal chops")
            continue;
        const bool isBass = part.kind == PartKind::bass || containsWord (part.name, "bass");
        // juce::File expects an absolute path, so anything else is skipped before one is built.
        if (tracks[i].file.isEmpty() || !juce::File::isAbsolutePath (tracks[i].file))
            continue;
        if (addStem (juce::File (tracks[i].file), isBass ? bass : harmony) && isBass)
            anyBass = true;
    }

    const auto harmonyChroma = barChroma (harmony.data(), (int) n, analysisRate, 2 * songBars);
    // Stays empty unless a bass stem was read, which chordsFromChroma takes as no bass evidence.
    std::vector<Chroma> bassChroma;
    if (anyBass)
        bassChroma = barChroma (bass.data(), (int) n, analysisRate, 2 * songBars);
    return chordsFromChroma (harmonyChroma, bassChroma, song.key, song.minor);
}
} // namespace sv::song::analysis
