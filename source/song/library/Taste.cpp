/*
 * Keeps running scores from the user's ratings and turns them into weighted votes about a sample.
 * A rating enters through rate, which updates the track, its samples, their packs and the summed
 * tone bands in one locked step; votes later reads the samples, packs and bands together. The
 * record travels to disk through toJson and save, and comes back through load, which merges the
 * file into what is held. The public methods take the same lock, so a reader does not see a rating
 * half applied.
 */
#include "song/library/Taste.h"

#include "base/JsonText.h"
#include "base/SafeFile.h"

#include <cmath>

namespace sv::song::inline library
{
namespace
{
    // Numbers and booleans convert; text, objects, missing values, NaN and infinities count as 0,
    // so a damaged file cannot put a NaN into the sums.
    double numberOf (const juce::var& v)
    {
        const double d = (v.isInt() || v.isInt64() || v.isDouble() || v.isBool()) ? (double) v : 0.0;
        return std::isfinite (d) ? d : 0.0;
    }
} // namespace

// Sums in double to keep precision. n must be above 0, because the means divide by it. The floor
// of 1e-9 under the root keeps a flat run from dividing by zero: its covariance is 0, so the
// result is 0.
float pearson (const float* a, const float* b, int n)
{
    double ma = 0, mb = 0;
    for (int i = 0; i < n; ++i)
    {
        ma += a[i];
        mb += b[i];
    }
    ma /= n;
    mb /= n;
    double cov = 0, va = 0, vb = 0;
    for (int i = 0; i < n; ++i)
    {
        cov += (a[i] - ma) * (b[i] - mb);
        va += (a[i] - ma) * (a[i] - ma);
        vb += (b[i] - mb) * (b[i] - mb);
    }
    return (float) (cov / std::sqrt (std::max (va * vb, 1e-9)));
}

int Taste::rate (const juce::String& key, const juce::StringArray& rated, int value,
                 const std::function<juce::String (const juce::String&)>& packOf,
                 const std::function<std::optional<std::array<float, 10>> (const juce::String&)>& bandsOf)
{
    const juce::ScopedLock sl (lock);
    const int old = tracks.count (key) > 0 ? tracks[key] : 0;
    // A track at 1 rated 1 again goes to 0, while one at 1 rated -1 goes straight to -1. The 0
    // stays in the map and is left out when the record is written.
    const int now = old == value ? 0 : value;
    tracks[key] = now;

    // The change is shared among the track's samples, so a track with many samples moves a pack no
    // more than one with few. Going from 1 to -1 with four samples gives -2 / 4 = -0.5 for each
    // sample.
    const float share = (float) (now - old) / (float) std::max (1, rated.size());
    for (auto& s : rated)
    {
        // A sample takes the rating of the track rated last. It is erased rather than set to 0,
        // because votes counts any stored value that is not positive as a dislike.
        if (now != 0)
            samples[s] = now;
        else
            samples.erase (s);

        if (auto pack = packOf ? packOf (s) : juce::String(); pack.isNotEmpty())
            packs[pack] = juce::jlimit (-packLimit, packLimit, packs[pack] + share);

        // The rating is unchanged only when an unrated track is given 0; the band sums then have
        // nothing to move.
        if (now == old || !bandsOf)
            continue;
        if (auto profile = bandsOf (s))
        {
            // Adds the profile to one side or takes it out again. From 1 to -1, the liked side
            // loses the profile and a count of 1, and the disliked side gains both. Taking it out
            // cancels the earlier addition as long as bandsOf still gives the same profile.
            auto move = [&] (int side, float sign)
            {
                auto& sideBands = side > 0 ? bands.likedBands : bands.dislikedBands;
                auto& count = side > 0 ? bands.likedCount : bands.dislikedCount;
                count += sign;
                for (size_t b = 0; b < 10; ++b)
                    sideBands[b] += sign * (*profile)[b];
            };
            if (old != 0)
                move (old, -1.0f);
            if (now != 0)
                move (now, 1.0f);
        }
    }
    return now;
}

int Taste::trackRating (const juce::String& key) const
{
    const juce::ScopedLock sl (lock);
    // Looked up with find, since operator[] would add an entry for each unknown key and cannot be
    // used on a const map.
    auto found = tracks.find (key);
    return found == tracks.end() ? 0 : found->second;
}

int Taste::sampleRating (const juce::String& path) const
{
    const juce::ScopedLock sl (lock);
    auto found = samples.find (path);
    return found == samples.end() ? 0 : found->second;
}

float Taste::packScore (const juce::String& pack) const
{
    const juce::ScopedLock sl (lock);
    auto found = packs.find (pack);
    return found == packs.end() ? 0.0f : found->second;
}

std::map<juce::String, int> Taste::trackRatings() const
{
    const juce::ScopedLock sl (lock);
    return tracks;
}

// The counts and bands are copied under one lock, so they belong to the same moment and the means
// taken from them are right.
Taste::Sums Taste::sums() const
{
    const juce::ScopedLock sl (lock);
    return bands;
}

// Calls add up to three times: for the sample's own rating, its pack and its tone. add runs while
// the lock is held, so it must not wait for a thread that wants this lock.
void Taste::votes (const juce::String& path, const juce::String& pack, const Feel* feel, const Vote& add) const
{
    const juce::ScopedLock sl (lock);
    // A dislike weighs 8 against 3 for a like, so it is harder for the other votes to outweigh.
    if (auto found = samples.find (path); found != samples.end())
        add (found->second > 0 ? 1.0 : 0.0, found->second > 0 ? 3.0 : 8.0);

    // Scores within 0.01 of zero cast no vote, so a rounding remainder is not taken for an
    // opinion. A score of 2 votes 0.5 + 0.24 = 0.74.
    if (pack.isNotEmpty())
        if (auto found = packs.find (pack); found != packs.end() && std::abs (found->second) > 0.01f)
            add (0.5 + 0.12 * found->second, 1.5);

    const float rated = bands.likedCount + bands.dislikedCount;
    if (feel != nullptr && feel->valid && rated >= 2.0f)
    {
        // The mean liked profile minus the mean disliked one, over bands 1 to 9; band 0 is left
        // out here and in the correlation below. The count checks keep an empty side from dividing
        // by zero.
        std::array<float, 9> shape{};
        for (int b = 1; b < 10; ++b)
        {
            float v = 0;
            if (bands.likedCount > 0.5f)
                v += bands.likedBands[(size_t) b] / bands.likedCount;
            if (bands.dislikedCount > 0.5f)
                v -= bands.dislikedBands[(size_t) b] / bands.dislikedCount;
            shape[(size_t) b - 1] = v;
        }
        const float r = pearson (feel->tone.bands.data() + 1, shape.data(), 9);
        // Maps the correlation from -1..1 to 0..1. The weight grows with the number of rated
        // samples: 4 give 1.1, and from 10 on it stays at 2.
        add ((r + 1.0) / 2.0, std::min (0.5 + 0.15 * rated, 2.0));
    }
}

juce::var Taste::toJson() const
{
    const juce::ScopedLock sl (lock);
    auto* o = new juce::DynamicObject();
    juce::var root (o);
    auto* s = new juce::DynamicObject();
    // An empty name is written as a space, because a juce::Identifier must not be empty.
    for (auto& [path, v] : samples)
        s->setProperty (juce::Identifier (path.isEmpty() ? " " : path), v);
    auto* p = new juce::DynamicObject();
    for (auto& [pack, v] : packs)
        p->setProperty (juce::Identifier (pack.isEmpty() ? " " : pack), v);
    auto* t = new juce::DynamicObject();
    for (auto& [key, v] : tracks)
        if (v != 0 && key.isNotEmpty())
            t->setProperty (juce::Identifier (key), v);
    auto list = [] (const std::array<float, 10>& a)
    {
        juce::Array<juce::var> out;
        for (auto v : a)
            out.add (v);
        return juce::var (out);
    };
    o->setProperty ("samples", juce::var (s));
    o->setProperty ("packs", juce::var (p));
    o->setProperty ("tracks", juce::var (t));
    o->setProperty ("likedBands", list (bands.likedBands));
    o->setProperty ("likedCount", bands.likedCount);
    o->setProperty ("dislikedBands", list (bands.dislikedBands));
    o->setProperty ("dislikedCount", bands.dislikedCount);
    return root;
}

bool Taste::save (const juce::File& file) const
{
    const juce::ScopedLock sl (lock); // two writes never overlap
    // toJson takes the lock a second time, which works because a juce::CriticalSection can be
    // entered again by the thread that holds it.
    return writeJsonFile (file, toJson());
}

void Taste::load (const juce::File& file)
{
    juce::var parsed;
    // The file is read and parsed before the lock is taken, so a slow disk does not hold up
    // readers.
    if (!file.existsAsFile() || readJsonFile (file, parsed).failed() || !parsed.isObject())
        return;
    const juce::ScopedLock sl (lock);
    auto each = [&] (const char* key, auto&& set)
    {
        if (auto* o = parsed.getProperty (key, {}).getDynamicObject())
            for (auto& property : o->getProperties())
                set (property.name.toString(), property.value);
    };
    // Keys from the file replace their equals and the others stay. The limit comes before the
    // cast, since converting a double outside int's range is undefined.
    each ("samples", [&] (const juce::String& k, const juce::var& v) { samples[k] = (int) juce::jlimit (-1.0e9, 1.0e9, numberOf (v)); });
    each ("packs", [&] (const juce::String& k, const juce::var& v) { packs[k] = (float) numberOf (v); });
    each ("tracks", [&] (const juce::String& k, const juce::var& v) { tracks[k] = (int) juce::jlimit (-1.0e9, 1.0e9, numberOf (v)); });
    auto readBands = [&] (const char* key, std::array<float, 10>& into)
    {
        // Entries past the tenth are ignored, and a shorter list leaves the remaining bands as
        // they were.
        if (auto* a = parsed.getProperty (key, {}).getArray())
            for (int i = 0; i < std::min (10, a->size()); ++i)
                into[(size_t) i] = (float) numberOf (a->getReference (i));
    };
    readBands ("likedBands", bands.likedBands);
    readBands ("dislikedBands", bands.dislikedBands);
    bands.likedCount = (float) numberOf (parsed.getProperty ("likedCount", {}));
    bands.dislikedCount = (float) numberOf (parsed.getProperty ("dislikedCount", {}));
}
} // namespace sv::song::library
