/*
 * Merges a parsed prompt into the options: a style already set wins over the genre's, tempo, key
 * and mood are overwritten, and tags and instruments are added to those present, so applying a
 * prompt twice doubles them.
 */
#include "song/compose/PromptOptions.h"

namespace sv::song::inline compose
{
void applyPrompt (Options& options, const Prompt& prompt, bool fromReference)
{
    if (!prompt.any)
        return;

    if (const auto* genre = prompt.genre)
    {
        if (options.style < 0)
            options.style = genre->style;
        if (!fromReference)
        {
            options.genreBpmLow = genre->bpmLow;
            options.genreBpmHigh = genre->bpmHigh;
            options.genreBpm = genre->bpmDefault;
        }
        for (auto* tag : genre->tags)
            options.genreWords.add (juce::String::fromUTF8 (tag));
    }

    options.promptBpm = prompt.bpm;
    options.key = prompt.key;
    options.minor = prompt.minor;
    options.mood = prompt.mood;
    options.instruments.insert (options.instruments.end(), prompt.instruments.begin(), prompt.instruments.end());
    options.wish = { prompt.dark, prompt.plucky, prompt.punchy, prompt.lofi, prompt.warm, prompt.airy };
    // A key named in the prompt turns vary off; otherwise vary stays as the caller set it.
    if (prompt.key >= 0)
        options.vary = false;
    if (prompt.sketch)
        options.fullSong = false;
}
} // namespace sv::song::compose
