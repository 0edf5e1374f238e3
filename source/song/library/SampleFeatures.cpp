/*
 * Keeps one measured record per sample path in memory and carries the records to and from a JSON
 * file. toJson flattens a record into an array whose meaning lies in position alone, and fromJson
 * reads the same positions back, so the two must change together. put and markChanged raise the
 * flag without which save writes nothing; load fills a cache without raising it. A version mark in
 * the file decides whether its records are taken at all.
 */
#include "song/library/SampleFeatures.h"

#include "base/JsonText.h"
#include "base/SafeFile.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace sv::song::inline library
{
namespace
{
    // Takes booleans as numbers too, because the flags are stored as true and false; text, null
    // and non-finite values give the fallback.
    double number (const juce::var& v, double fallback)
    {
        if (v.isInt() || v.isInt64() || v.isDouble() || v.isBool())
        {
            const double d = (double) v;
            return std::isfinite (d) ? d : fallback;
        }
        return fallback;
    }

    float asFloat (const juce::var& v, float fallback)
    {
        return (float) number (v, fallback);
    }
    bool asBool (const juce::var& v)
    {
        return number (v, 0.0) != 0.0;
    }

    // NaN and infinity have no JSON form, so they are stored as 0.
    juce::var finite (float f)
    {
        return std::isfinite (f) ? (double) f : 0.0;
    }

    constexpr int maxChromaBars = 4096; // far beyond any loop: a bar count above it is damage

    // Records measured by an older key scan (which counted a bass's overtones as notes) are measured
    // again. The mark is a property no path can be, holding an array shorter than any record, so a
    // reader that doesn't know it skips it.
    constexpr const char* readingsMark = "readings";
    constexpr int readingsVersion = 2;
} // namespace

const Heard* SampleFeatures::find (const juce::String& path) const
{
    auto found = records.find (path);
    return found == records.end() ? nullptr : &found->second;
}

// A caller that edits the record through this reference must call markChanged, or save may skip
// the edit.
Heard& SampleFeatures::get (const juce::String& path)
{
    return records[path];
}

void SampleFeatures::put (const juce::String& path, Heard heard)
{
    records[path] = std::move (heard);
    changed = true;
}

// Positions: 0 to 2 key, minor and clear, 3 to 14 major scores, 15 to 26 minor scores, 27 best, 28
// hasThird, 29 to 38 bands, 39 to 44 the rest of the feel, 45 the bar count, then 12 numbers per
// bar. Eight bars make 46 + 96 = 142 numbers.
juce::var SampleFeatures::toJson (const Heard& h)
{
    juce::Array<juce::var> a;
    a.ensureStorageAllocated (fullNumbers + 12 * (int) h.chroma.size());
    a.add (h.key, h.minor, h.clear);
    for (int i = 0; i < 12; ++i)
        a.add (finite (h.reading.major[(size_t) i]));
    for (int i = 0; i < 12; ++i)
        a.add (finite (h.reading.minor[(size_t) i]));
    a.add (finite (h.reading.best), h.reading.hasThird);
    for (auto b : h.feel.tone.bands)
        a.add (finite (b));
    a.add (finite (h.feel.tone.rolloff), finite (h.feel.tone.air), finite (h.feel.tone.rms), finite (h.feel.tone.crest));
    a.add (finite (h.feel.sustain), finite (h.feel.onsetRate));
    // -1 says the chroma was never attempted, 0 that it was attempted and gave no bars; fromJson
    // turns this back into chromaRead.
    a.add (h.chromaRead ? (int) h.chroma.size() : -1);
    for (auto& bar : h.chroma)
        for (auto c : bar)
            a.add (finite (c));
    return juce::var (a);
}

bool SampleFeatures::fromJson (const juce::var& v, Heard& out)
{
    auto* a = v.getArray();
    if (a == nullptr || a->size() < minimumNumbers)
        return false;
    const int n = a->size();
    // The index isn't checked here: the size test above covers 0 to 38, and later positions are
    // read only behind tests of n.
    auto at = [a] (int i) -> const juce::var& { return a->getReference (i); };

    Heard h;
    h.key = juce::jlimit (-1, 11, (int) number (at (0), -1));
    h.minor = asBool (at (1));
    h.clear = asBool (at (2));
    for (int i = 0; i < 12; ++i)
        h.reading.major[(size_t) i] = asFloat (at (3 + i), 0.0f);
    for (int i = 0; i < 12; ++i)
        h.reading.minor[(size_t) i] = asFloat (at (15 + i), 0.0f);
    h.reading.best = asFloat (at (27), 0.0f);
    h.reading.hasThird = asBool (at (28));
    for (int b = 0; b < 10; ++b)
        h.feel.tone.bands[(size_t) b] = asFloat (at (29 + b), 0.0f);

    // The feel's tail is optional; when it is there the feel was measured.
    if (n >= 45)
    {
        h.feel.tone.rolloff = asFloat (at (39), 8000.0f);
        h.feel.tone.air = asFloat (at (40), -30.0f);
        h.feel.tone.rms = asFloat (at (41), -20.0f);
        h.feel.tone.crest = asFloat (at (42), 12.0f);
        h.feel.sustain = asFloat (at (43), 0.5f);
        h.feel.onsetRate = asFloat (at (44), 0.5f);
        h.feel.valid = true;
        h.feel.tone.valid = true;
    }
    h.tone = h.feel.tone;

    if (n >= fullNumbers)
    {
        const int bars = (int) number (at (45), -1);
        if (bars >= 0 && bars <= maxChromaBars)
        {
            h.chromaRead = true;
            // Only whole bars that are really there: a short record never reads past its end.
            const int available = std::min (bars, (n - fullNumbers) / 12);
            // A count of 4 with 76 numbers present leaves 30 for chroma, and 30 / 12 keeps 2 whole
            // bars.
            h.chroma.resize ((size_t) available);
            for (int b = 0; b < available; ++b)
                for (int c = 0; c < 12; ++c)
                    h.chroma[(size_t) b][(size_t) c] = asFloat (at (fullNumbers + 12 * b + c), 0.0f);
        }
    }
    // out is touched only here, so a record that is too short leaves it as it was.
    out = std::move (h);
    return true;
}

bool SampleFeatures::save (const juce::File& file)
{
    if (!changed)
        return true;
    changed = false;

    // Written straight as text: a JSON object of tens of thousands of properties built through
    // the framework's value type costs a linear search per property.
    std::string text;
    text.reserve (records.size() * 420);
    text += '{';
    // Written first, so each record after it can start with a comma.
    text += "\"" + std::string (readingsMark) + "\": [" + std::to_string (readingsVersion) + "]";
    char number[32];
    auto add = [&] (const juce::var& v)
    {
        if (v.isBool())
            text += (bool) v ? "true" : "false";
        else if (v.isInt() || v.isInt64())
            text += std::to_string ((juce::int64) v);
        else
        {
            const double d = (double) v;
            // Nine significant digits bring a float back exactly.
            std::snprintf (number, sizeof (number), "%.9g", std::isfinite (d) ? d : 0.0);
            text += number;
        }
    };
    for (auto& [path, heard] : records)
    {
        if (path.isEmpty() || path == readingsMark)
            continue;
        text += ", ";
        // Goes through the JSON writer for its quotes and escapes, such as the backslashes of a
        // Windows path.
        text += juce::JSON::toString (juce::var (path)).toStdString();
        text += ": [";
        const auto values = toJson (heard);
        for (int i = 0; i < values.size(); ++i)
        {
            if (i > 0)
                text += ", ";
            add (values[i]);
        }
        text += ']';
    }
    text += "}\r\n";
    return replaceFileAtomically (file, text.data(), text.size());
}

SampleFeatures SampleFeatures::load (const juce::File& file)
{
    SampleFeatures cache;
    if (!file.existsAsFile())
        return cache;
    juce::var parsed;
    if (readJsonFile (file, parsed).failed())
        return cache;
    auto* object = parsed.getDynamicObject();
    if (object == nullptr)
        return cache;
    const auto* mark = object->getProperty (readingsMark).getArray();
    if (mark == nullptr || mark->size() != 1 || (int) mark->getReference (0) != readingsVersion)
        return cache;
    // The mark comes through here too and drops out, its one number being below the minimum of 39.
    for (auto& property : object->getProperties())
    {
        Heard heard;
        if (fromJson (property.value, heard))
            cache.records.emplace (property.name.toString(), std::move (heard));
    }
    return cache;
}
} // namespace sv::song::library
