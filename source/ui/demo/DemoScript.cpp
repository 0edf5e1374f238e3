/*
 * Reads a demo script into lines and supplies the helpers that take those lines apart: words,
 * numbers, and the text after a command. The rest turns text into typing commands, eases a
 * movement, and derives snapshot names and capture widths. Bad input gives an empty result, a zero
 * or a limit instead of an error, and a script that can't be used is reported on stderr.
 */
#include "ui/demo/DemoScript.h"

#include <cstdio>

namespace sv::demo
{
juce::StringArray readScript (const juce::String& path)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    if (!file.existsAsFile())
    {
        std::fprintf (stderr, "demo: no script at %s, running none\n", file.getFullPathName().toRawUTF8());
        return {};
    }
    if (file.getSize() > maxScriptBytes)
    {
        std::fprintf (stderr, "demo: the script %s is over 1 MB, running none\n", file.getFullPathName().toRawUTF8());
        return {};
    }
    juce::MemoryBlock bytes;
    // The size is checked again on the loaded bytes, since the file can grow after the first
    // check.
    if (!file.loadFileAsData (bytes) || bytes.getSize() > (size_t) maxScriptBytes)
    {
        std::fprintf (stderr, "demo: can't read the script %s, running none\n", file.getFullPathName().toRawUTF8());
        return {};
    }
    juce::StringArray lines;
    lines.addLines (bytes.toString());
    return lines;
}

// Splits at each single space, so "wait  35" with two spaces gives "wait", "" and "35", and an
// empty line gives one empty word. Double spaces therefore shift the indices used by numberAt and
// integerAt.
juce::StringArray wordsOf (const juce::String& line)
{
    juce::StringArray words;
    int start = 0;
    for (;;)
    {
        const int space = line.indexOfChar (start, ' ');
        if (space < 0)
        {
            words.add (line.substring (start));
            return words;
        }
        words.add (line.substring (start, space));
        start = space + 1;
    }
}

double numberAt (const juce::StringArray& words, int index)
{
    if (index >= words.size())
        return 0.0;
    // readDoubleValue stops at the first character that can't continue a number; a word that
    // doesn't start with one reads as 0.
    auto text = words[index].getCharPointer();
    return juce::CharacterFunctions::readDoubleValue (text);
}

int integerAt (const juce::StringArray& words, int index)
{
    return index < words.size() ? words[index].getIntValue() : 0;
}

// Expects line to start with command and skips one separator: "say a b" with "say" gives "a b".
juce::String restOf (const juce::String& line, const juce::String& command)
{
    return line.length() > command.length() ? line.substring (command.length() + 1) : juce::String();
}

// Each character becomes two lines, so "a b" gives six. A space is spelled out because a bare one
// would be lost as a separator.
juce::StringArray typedLines (const juce::String& text)
{
    juce::StringArray lines;
    for (auto c : text)
    {
        lines.add (c == ' ' ? juce::String ("char <space>") : "char " + juce::String::charToString (c));
        lines.add ("wait 35");
    }
    return lines;
}

// Expects t in 0..1 and doesn't clamp it. 0.25 gives 0.0625, 0.75 gives 0.9375, and both halves
// meet at 0.5.
double ease (double t)
{
    if (t < 0.5)
        return 4.0 * t * t * t;
    const double u = 2.0 - 2.0 * t;
    return 1.0 - u * u * u / 2.0;
}

// Characters outside the set are dropped, capitals included: "Mix 2/b" gives "snap-ix2b.png". No
// path separator survives, and the name passes isCaptureFile.
juce::String snapFileName (const juce::String& name)
{
    return "snap-" + name.retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789-_") + ".png";
}

namespace
{
    // The integer a variable holds; fallback when it is empty or doesn't start with a number.
    int integerFrom (const char* value, int fallback)
    {
        const juce::String text (value);
        if (text.isEmpty() || !(juce::CharacterFunctions::isDigit (text[0]) ||
                                ((text[0] == '-' || text[0] == '+') && juce::CharacterFunctions::isDigit (text[1]))))
            return fallback;
        // Read as 64 bits and then limited, so 5000000000 becomes INT_MAX instead of wrapping.
        return (int) juce::jlimit<juce::int64> (INT_MIN, INT_MAX, text.getLargeIntValue());
    }
} // namespace

// Unset gives 5272, while "abc" gives 640, "800px" gives 800 and "99999" gives 12000.
int snapWidthFrom (const char* value)
{
    if (value == nullptr)
        return 5272;
    return juce::jlimit (640, 12000, integerFrom (value, 640));
}

int captureWidthFrom (const char* value)
{
    if (value == nullptr)
        return 2240;
    return juce::jlimit (640, 12000, integerFrom (value, 640));
}
} // namespace sv::demo
