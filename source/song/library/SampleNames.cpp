/*
 * Reduces a file name to the part that stays the same across strengths, so that recordings of one
 * note compare equal however hard they were played.
 */
#include "song/library/SampleNames.h"

#include <array>

namespace sv::song::inline library
{
bool isVelocityWord (const juce::String& word)
{
    // Soft, medium, hard and a fourth strength; only membership matters, the layers are ordered
    // by how loud they measure.
    static constexpr std::array<const char*, 23> words{ "soft",   "pp",   "p",     "quiet", "light", "v1",   "vel1", "med",
                                                        "medium", "mp",   "mf",    "mid",   "v2",    "vel2", "hard", "f",
                                                        "ff",     "loud", "heavy", "v3",    "vel3",  "v4",   "vel4" };
    for (auto* w : words)
        if (word == w)
            return true;
    return false;
}

juce::String withoutVelocityWords (const juce::String& name)
{
    // The other separators become underscores first, so one split handles them all. "Piano C4 -
    // soft" gives piano, c4, two blank tokens and soft, and is returned as "piano_c4".
    const auto spaced = name.replaceCharacters ("-. ", "___");
    juce::StringArray tokens;
    tokens.addTokens (spaced, "_", "");
    juce::StringArray kept;
    for (auto& token : tokens)
    {
        if (token.trim().isEmpty())
            continue;
        const auto word = token.toLowerCase();
        if (!isVelocityWord (word))
            kept.add (word);
    }
    return kept.joinIntoString ("_");
}
} // namespace sv::song::library
