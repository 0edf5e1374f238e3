/*
 * Loads an audio file as an immutable source and derives what is shown with it. The audio is read
 * first and rejected if too short; then the overview is made from the samples, and tempo and key
 * are guessed from the file name. The helpers depend on nothing but their arguments, so they can
 * also be used alone.
 */
#include "audio/grains/GrainSource.h"

#include "base/AudioIn.h"

#include <cmath>

namespace sv::grains
{
SourcePtr load (const juce::File& file, double tempo)
{
    auto read = audioin::read (file, audioin::Layout::stereo, maxSourceSeconds);
    if (read.buffer.getNumSamples() < minSourceSamples)
        return {};

    auto source = std::make_shared<Source>();
    source->buffer = std::move (read.buffer);
    source->rate = read.sampleRate;
    source->name = file.getFileNameWithoutExtension();
    source->path = file.getFullPathName();
    source->peaks = makePeaks (source->buffer);
    // Name and buffer must be set by now, as the overview, tempo and key are derived from them.
    source->bpm = tempo > 0.0 ? tempo : tempoFromName (source->name);
    source->key = keyFromName (source->name);
    return source;
}

std::vector<float> makePeaks (const juce::AudioBuffer<float>& buffer)
{
    std::vector<float> peaks ((size_t) numPeaks, 0.0f);
    // 64 bits, because i * n gets large: 28.8 million samples (ten minutes at 48 kHz) times 1024
    // does not fit in an int.
    const juce::int64 n = buffer.getNumSamples();
    if (n <= 0 || buffer.getNumChannels() < 2)
        return peaks;

    auto* left = buffer.getReadPointer (0);
    auto* right = buffer.getReadPointer (1);
    float loudest = 0.0f;
    for (juce::int64 i = 0; i < numPeaks; ++i)
    {
        auto s = i * n / numPeaks;
        // Each bin spans at least one sample. With 100 samples bin 0 would run from 0 to 0, so its
        // end is raised to 1.
        auto e = juce::jmin (juce::jmax ((i + 1) * n / numPeaks, s + 1), n);
        float m = 0.0f;
        for (auto j = s; j < e; j += 2) // every second sample is enough for a drawing
            m = juce::jmax (m, std::abs (left[j]), std::abs (right[j]));
        peaks[(size_t) i] = m;
        loudest = juce::jmax (loudest, m);
    }
    // Silence has no peak to divide by and stays all zeros.
    if (loudest > 0.0f)
        for (auto& p : peaks)
            p /= loudest;
    return peaks;
}

double tempoFromName (const juce::String& name)
{
    auto lower = name.toLowerCase();
    auto hit = lower.indexOf ("bpm");
    while (hit > 0)
    {
        // Walks back from "bpm" over digits, spaces and underscores: in "pad 90 bpm" it stops
        // after the "d", and the run trims to "90".
        auto start = hit;
        while (start > 0)
        {
            auto c = lower[start - 1];
            if (!(juce::CharacterFunctions::isDigit (c) || c == '_' || c == ' '))
                break;
            --start;
        }
        // Only white space is trimmed: a run that starts with "_" reads as 0.
        auto run = lower.substring (start, hit).trim();
        juce::int64 value = 0;
        for (auto c = run.getCharPointer(); juce::CharacterFunctions::isDigit (*c); ++c)
            value = juce::jmin ((juce::int64) 1000000, value * 10 + (*c - '0')); // long runs stay out of range
        // A number outside the range is passed over and the search goes on at the next "bpm".
        if (value >= 50 && value <= 220)
            return (double) value;
        hit = lower.indexOf (hit + 3, "bpm");
    }
    return 0.0;
}

juce::String keyFromName (const juce::String& name)
{
    auto lower = name.toLowerCase().replace ("&", " ");

    // Every separator ends a token, so two in a row make an empty one.
    juce::StringArray tokens;
    juce::String current;
    for (auto p = lower.getCharPointer(); !p.isEmpty(); ++p)
    {
        auto c = *p;
        if (c == ' ' || c == '_' || c == '-')
        {
            tokens.add (current);
            current.clear();
        }
        else
            current += juce::String::charToString (c);
    }
    tokens.add (current);

    static const char* const notes[] = { "c#", "db", "d#", "eb", "f#", "gb", "g#", "ab", "a#", "bb", "c", "d", "e", "f", "g", "a", "b" };
    static const char* const suffixes[] = { "", "m", "min", "maj", "minor", "major" };

    for (int t = 0; t < tokens.size(); ++t)
    {
        const auto& token = tokens[t];
        for (auto* note : notes)
        {
            bool matches = false;
            // The whole token has to match, so "cm" and "cmin" count but "dark" does not. The
            // first matching token in the name decides.
            for (auto* suffix : suffixes)
                matches = matches || token == juce::String (note) + suffix;
            if (!matches)
                continue;

            juce::String n (note);
            // Just the letter is raised: "bb" becomes "Bb", "c#" stays sharp as "C#".
            auto key = n.substring (0, 1).toUpperCase() + n.substring (1);
            auto next = tokens[t + 1]; // empty after the last token
            // The mode may be part of the token or begin the next one: "Am", "Amin" and "A Minor"
            // all give "A minor".
            if (token.endsWith ("m") || token.endsWith ("min") || token.endsWith ("minor") || next.startsWith ("min"))
                return key + " minor";
            if (token.endsWith ("maj") || token.endsWith ("major") || next.startsWith ("maj"))
                return key + " major";
            // A bare note without a mode is returned alone.
            return key;
        }
    }
    return {};
}
} // namespace sv::grains
