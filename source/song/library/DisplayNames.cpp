/*
 * Turns file names into readable titles by splitting them into words and spelling out those that
 * name a musical key. For example, "dusty-keys_F#min" becomes "dusty keys · F# minor". Words that
 * are no key pass through unchanged.
 */
#include "song/library/DisplayNames.h"

namespace sv::song::inline library
{
namespace
{
    /** The key a word names ("· C# minor"), or nothing when it names none. */
    juce::String keyWord (const juce::String& word, bool last)
    {
        const auto letter = juce::CharacterFunctions::toUpperCase (word[0]);
        if (letter < 'A' || letter > 'G')
            return {};

        auto rest = word.substring (1).toLowerCase();
        juce::String accidental;
        if (rest.startsWithChar ('#'))
        {
            accidental = "#";
            rest = rest.substring (1);
        }
        else if (rest.startsWithChar ('s') && !rest.startsWith ("sus"))
        {
            accidental = "#";
            rest = rest.substring (1);
        }
        else if (rest.startsWithChar ('b') && rest.length() > 1) // a lone "b" is a word, not a flat
        {
            accidental = "b";
            rest = rest.substring (1);
        }

        juce::String quality;
        if (rest == "maj" || rest == "major")
            quality = " major";
        else if (rest == "min" || rest == "minor" || rest == "m")
            quality = " minor";
        else if (rest.isNotEmpty() || !last || word.length() > 2) // "kick C hard": a bare note mid-name is no key
            return {};

        return juce::String (juce::CharPointer_UTF8 ("\xc2\xb7 ")) + juce::String::charToString (letter) + accidental + quality;
    }
} // namespace

juce::String niceName (const juce::String& fileName)
{
    juce::StringArray words;
    words.addTokens (fileName.replaceCharacters ("_-", "  "), " ", "");
    // keyWord reads the first character of each word, so empty ones are removed before the loop.
    words.removeEmptyStrings (true);

    juce::StringArray shown;
    for (int i = 0; i < words.size(); ++i)
    {
        const auto key = keyWord (words[i], i == words.size() - 1);
        shown.add (key.isNotEmpty() ? key : words[i]);
    }
    return shown.joinIntoString (" ");
}

// Only the part after the first ": " is rewritten; the prefix and separator stay as they are. A
// label without one is returned unchanged.
juce::String niceSource (const juce::String& label)
{
    const auto colon = label.indexOf (": ");
    if (colon < 0)
        return label;
    return label.substring (0, colon + 2) + niceName (label.substring (colon + 2));
}
} // namespace sv::song::library
