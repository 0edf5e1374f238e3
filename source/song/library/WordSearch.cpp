#include "song/library/WordSearch.h"

#include "base/AudioIn.h"
#include "song/analysis/OneNote.h"

#include <algorithm>
#include <utility>

namespace sv::song::inline library
{
namespace
{
    const juce::StringArray fillerWords{ "a",  "an",  "the", "create", "make",  "some",  "with", "and",
                                         "of", "for", "me",  "please", "layer", "sound", "that" };

    struct Mood
    {
        const char* word;
        std::initializer_list<const char*> kindred;
    };

    const Mood moods[] = {
        { "vibrant", { "bright", "vibrant", "shimmer", "sparkle", "glow" } },
        { "colorful", { "bright", "color", "colour", "prism", "rainbow" } },
        { "colourful", { "bright", "color", "colour", "prism" } },
        { "bright", { "bright", "shine", "sparkle" } },
        { "dark", { "dark", "night", "moody", "shadow" } },
        { "warm", { "warm", "analog", "vintage", "soft" } },
        { "dreamy", { "dream", "ethereal", "airy", "float" } },
        { "sad", { "sad", "melancholy", "emotional", "minor" } },
        { "happy", { "happy", "bright", "sunny", "uplift" } },
        { "lofi", { "lofi", "lo-fi", "dusty", "vinyl", "tape" } },
        { "hard", { "hard", "aggressive", "dirty", "distort" } },
        { "smooth", { "smooth", "soft", "silk", "mellow" } },
        { "retro", { "retro", "80s", "vintage", "analog" } },
    };

    struct Instrument
    {
        std::initializer_list<const char*> words;
        std::initializer_list<LoopKind> kinds;
    };

    const Instrument instruments[] = {
        { { "synth", "analog", "saw", "supersaw" }, { LoopKind::synth, LoopKind::lead, LoopKind::pluck, LoopKind::pad } },
        { { "lead" }, { LoopKind::lead } },
        { { "pluck", "arp" }, { LoopKind::pluck } },
        { { "pad", "ambient", "atmos" }, { LoopKind::pad } },
        { { "key", "piano", "rhodes", "organ", "epiano" }, { LoopKind::keys } },
        { { "guitar", "gtr" }, { LoopKind::guitar } },
        { { "bass", "808", "sub" }, { LoopKind::bass } },
        { { "string", "violin", "cello", "orchestra" }, { LoopKind::strings } },
        { { "brass", "horn", "trumpet", "sax" }, { LoopKind::brass } },
        { { "flute", "woodwind", "clarinet" }, { LoopKind::woodwind } },
        { { "bell", "kalimba", "mallet", "marimba", "vibraphone" }, { LoopKind::bells } },
        { { "vocal", "vox", "choir", "voice" }, { LoopKind::vocal } },
    };

    // A name holding one of these is a phrase, not a single note.
    const juce::StringArray phraseWords{ "arp", "chord",       "loop",  "riff", "phrase", "melody",
                                         "seq", "progression", "strum", "run",  "fill",   "bpm" };

    constexpr int mostAnalysed = 40;
    constexpr double secondsRead = 2.0;

    bool holdsAny (const juce::String& text, const juce::StringArray& words)
    {
        for (auto& w : words)
            if (text.contains (w))
                return true;
        return false;
    }

    /** True when the file plays one clear note. Counts the files it could open in analysed. */
    bool playsOneNote (const juce::File& file, int& analysed)
    {
        audioin::Limits limits;
        limits.lowestRate = 8000.0;
        const auto reader = audioin::open (file, limits);
        if (reader == nullptr)
            return false;
        ++analysed;
        const auto length = (int) std::min<juce::int64> (reader->lengthInSamples, (juce::int64) (secondsRead * reader->sampleRate));
        if (length <= 0)
            return false;
        juce::AudioBuffer<float> audio ((int) std::max (1u, std::min (2u, reader->numChannels)), length);
        reader->read (&audio, 0, length, 0, true, true);
        const auto heard = onenote::read (audio, reader->sampleRate);
        return heard.agreement > 0.75f && heard.voiced > 0.3f && heard.tonal > 0.2f;
    }
} // namespace

juce::StringArray searchWords (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text.toLowerCase().replaceCharacters (",./-", "    "), " ", "");
    tokens.removeEmptyStrings();

    juce::StringArray words;
    for (auto& token : tokens)
    {
        if (fillerWords.contains (token))
            continue;
        words.addIfNotAlreadyThere (token);
        for (auto& mood : moods)
            if (token == mood.word)
                for (auto* kindred : mood.kindred)
                    words.addIfNotAlreadyThere (kindred);
    }
    return words;
}

std::vector<LoopKind> kindsInWords (const juce::String& text)
{
    const auto lower = text.toLowerCase();
    std::vector<LoopKind> kinds;
    for (auto& group : instruments)
        if (std::any_of (group.words.begin(), group.words.end(), [&] (const char* w) { return lower.contains (w); }))
            kinds.insert (kinds.end(), group.kinds.begin(), group.kinds.end());
    return kinds;
}

juce::StringArray oneShotsFor (const Library& usable, const juce::String& text, int most, juce::Random& random)
{
    juce::StringArray found;
    if (most <= 0)
        return found;

    const auto words = searchWords (text);
    const auto kinds = kindsInWords (text);

    std::vector<std::pair<double, juce::String>> candidates;
    for (auto& entry : usable.entries)
    {
        if (entry.kind != SampleKind::melodicShot || !juce::File::isAbsolutePath (entry.path))
            continue;
        const auto name = juce::File (entry.path).getFileNameWithoutExtension().toLowerCase();
        if (holdsAny (name, phraseWords))
            continue;
        const auto entryText = (entry.path + " " + entry.pack).toLowerCase();
        double score = std::min ((double) random.nextFloat(), 0.9999999);
        for (auto& w : words)
            if (w.length() > 2 && entryText.contains (w))
                score += 4.0;
        for (auto kind : kinds)
            if (kind == entry.loopKind)
                score += 3.0;
        if (score >= 1.0)
            candidates.emplace_back (score, entry.path);
    }
    std::stable_sort (candidates.begin(), candidates.end(), [] (auto& a, auto& b) { return a.first > b.first; });

    int analysed = 0;
    for (auto& [score, path] : candidates)
    {
        if (found.size() >= most || analysed >= mostAnalysed)
            break;
        if (playsOneNote (juce::File (path), analysed))
            found.add (path);
    }
    return found;
}
} // namespace sv::song::library
