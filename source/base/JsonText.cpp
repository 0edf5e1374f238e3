#include "base/JsonText.h"

#include <cmath>
#include <cstdlib>

namespace sv::inline base
{
namespace
{
    bool isDigit (juce::juce_wchar c)
    {
        return c >= '0' && c <= '9';
    }

    // The framework's number reader accumulates digits in fixed-size integers; these limits keep
    // every literal it sees well inside them.
    constexpr int longestIntegerRun = 18;
    constexpr int longestExponentRun = 4;

    /** A number token rewritten in a form the framework reads safely. */
    juce::String canonicalNumber (const juce::String& token)
    {
        auto value = std::strtod (token.toRawUTF8(), nullptr);
        if (!std::isfinite (value))
            return value < 0 ? "-1e999" : "1e999"; // read back as infinity, which readers clamp
        char buffer[40];
        std::snprintf (buffer, sizeof (buffer), "%.17g", value);
        return buffer;
    }
} // namespace

juce::Result parseJson (const juce::String& text, juce::var& out)
{
    // One pass over the text outside string literals: depth of nesting and length of digit runs.
    juce::String safeText;
    bool rewritten = false;
    int depth = 0;
    auto start = text.getCharPointer();
    auto p = start;
    auto copiedUpTo = start;

    while (!p.isEmpty())
    {
        auto c = *p;
        if (c == '"' || c == '\'')
        {
            auto quote = c;
            ++p;
            while (!p.isEmpty() && *p != quote)
            {
                if (*p == '\\')
                {
                    ++p;
                    if (p.isEmpty())
                        break;
                }
                ++p;
            }
            if (!p.isEmpty())
                ++p;
            continue;
        }
        if (c == '[' || c == '{')
        {
            if (++depth > maxJsonDepth)
                return juce::Result::fail ("nested more than " + juce::String (maxJsonDepth) + " levels deep");
        }
        else if (c == ']' || c == '}')
        {
            --depth;
        }
        else if (isDigit (c) || c == '-')
        {
            auto tokenStart = p;
            if (c == '-')
                ++p;
            int intRun = 0, expRun = 0;
            while (isDigit (*p))
                ++p, ++intRun;
            if (*p == '.')
            {
                ++p;
                while (isDigit (*p))
                    ++p;
            }
            if (*p == 'e' || *p == 'E')
            {
                ++p;
                if (*p == '+' || *p == '-')
                    ++p;
                while (isDigit (*p))
                    ++p, ++expRun;
            }
            if (intRun > longestIntegerRun || expRun > longestExponentRun)
            {
                safeText += juce::String (copiedUpTo, tokenStart);
                safeText += canonicalNumber (juce::String (tokenStart, p));
                copiedUpTo = p;
                rewritten = true;
            }
            if (p == tokenStart)
                ++p;
            continue;
        }
        ++p;
    }

    if (rewritten)
        safeText += juce::String (copiedUpTo, p);

    out = juce::var();
    return juce::JSON::parse (rewritten ? safeText : text, out);
}

juce::Result readJsonFile (const juce::File& file, juce::var& out)
{
    out = juce::var();
    if (!file.existsAsFile())
        return juce::Result::fail ("no such file: " + file.getFullPathName());
    auto result = parseJson (file.loadFileAsString(), out);
    if (result.failed())
        return juce::Result::fail ("not valid JSON: " + file.getFullPathName() + ": " + result.getErrorMessage());
    return result;
}
} // namespace sv::base
