// A JSON reader of our own, giving the same values as the framework's but safe on hostile text: its
// nesting is counted on the parse itself, so no text can overflow the stack.

#include "base/JsonText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace sv::inline base
{
namespace
{
    // A recursive-descent parser over borrowed text. document() picks object() or array(), these
    // call value() for each member, and value() calls them again with a larger depth, so the call
    // stack grows only as the nesting does. All methods share one cursor, p, which moves forward
    // except where number() and a failed surrogate pair step back. The first error leaves the
    // whole parse as a thrown Error. The text must outlive the parser, because start and p point
    // into it.
    class Parser
    {
    public:
        explicit Parser (juce::String::CharPointerType text) : start (text), p (text) {}

        /** A whole document: an object or an array, or nothing at all. */
        juce::var document()
        {
            // Text holding only whitespace falls through to the void value. After an object or
            // array closes, parsing stops, so whatever follows it is not read.
            skipWhitespace();
            if (matchIf ('{'))
                return object (1);
            if (matchIf ('['))
                return array (1);
            if (!p.isEmpty())
                fail ("Expected '{' or '['", p);
            return {};
        }

        // Thrown by fail() and caught in parseJson, so it never leaves this source file.
        struct Error
        {
            juce::String message;
        };

    private:
        juce::String::CharPointerType start, p;

        // Finds the position by rescanning from the start, which keeps line counting out of normal
        // parsing. With "{", a newline, a space and "x", an error at the "x" reads 2:2. The
        // isEmpty() test is needed because a caller that has just read the terminator passes a
        // position beyond it.
        [[noreturn]] void fail (const juce::String& message, juce::String::CharPointerType where) const
        {
            int line = 1, column = 1;
            for (auto i = start; i < where && !i.isEmpty(); ++i)
            {
                ++column;
                if (*i == '\n')
                {
                    column = 1;
                    ++line;
                }
            }
            throw Error{ juce::String (line) + ":" + juce::String (column) + ": error: " + message };
        }

        void skipWhitespace() { p = p.findEndOfWhitespace(); }

        // Advances only on a match. At the end of the text *p is 0, which equals none of the
        // characters asked for, so p stays on the terminator.
        bool matchIf (char c)
        {
            if (*p != (juce::juce_wchar) c)
                return false;
            ++p;
            return true;
        }

        // Takes the word without its first letter, which value() has already read. A mismatch
        // leaves p partway through the word; that does no harm, as the caller then fails at the
        // word's start.
        bool matchWord (const char* rest)
        {
            for (; *rest != 0; ++rest)
                if (!matchIf (*rest))
                    return false;
            return true;
        }

        // depth is the level of the enclosing container, so one opened here is a level deeper. A
        // word is not checked for what follows it: in [truex] the value is true, and array() then
        // fails on the "x".
        juce::var value (int depth)
        {
            skipWhitespace();
            const auto at = p;
            const auto c = p.getAndAdvance();
            switch (c)
            {
                case '{':
                    return object (depth + 1);
                case '[':
                    return array (depth + 1);
                case '"':
                case '\'':
                    return string (c);
                case 't':
                    if (matchWord ("rue"))
                        return true;
                    break;
                case 'f':
                    if (matchWord ("alse"))
                        return false;
                    break;
                case 'n':
                    if (matchWord ("ull"))
                        return {};
                    break;
                default:
                    if (c == '-' || (c >= '0' && c <= '9'))
                    {
                        // Step back so that number() sees the sign or first digit again.
                        p = at;
                        return number();
                    }
                    break;
            }
            fail ("Syntax error", at);
        }

        // Runs on entry to each container, before it allocates or recurses. The outermost one is
        // level 1, so 256 nested levels pass and the 257th is refused.
        void checkDepth (int depth, juce::String::CharPointerType at) const
        {
            if (depth > maxJsonDepth)
                fail ("nested more than " + juce::String (maxJsonDepth) + " levels deep", at);
        }

        // Called with p just past the "{". A name that appears twice keeps its last value, since
        // setProperty replaces the earlier one.
        juce::var object (int depth)
        {
            checkDepth (depth, p);
            auto* made = new juce::DynamicObject();
            // The var takes a counted reference at once, so the object is freed if a later fail()
            // throws through here.
            juce::var result (made);
            const auto opened = p;
            for (;;)
            {
                skipWhitespace();
                auto at = p;
                const auto c = p.getAndAdvance();
                // Tested at the start of every round, so both {} and a comma before the closing
                // brace, as in {"a":1,}, are accepted.
                if (c == '}')
                    break;
                if (c == 0)
                    fail ("Unexpected EOF in object declaration", opened);
                if (c != '"')
                    fail ("Expected a property name in double-quotes", at);
                at = p;
                const auto name = string ('"');
                // An Identifier may not be empty, so "" is refused as a name before one is made.
                if (name.isEmpty())
                    fail ("Invalid property name", at);
                skipWhitespace();
                if (!matchIf (':'))
                    fail ("Expected ':'", p);
                made->setProperty (juce::Identifier (name), value (depth));
                skipWhitespace();
                if (matchIf (','))
                    continue;
                if (matchIf ('}'))
                    break;
                fail ("Expected ',' or '}'", p);
            }
            return result;
        }

        // Called with p just past the "[". As in object(), the close is looked for at the start of
        // each round, so [] and [1,] are both accepted, the second with one item.
        juce::var array (int depth)
        {
            checkDepth (depth, p);
            juce::var result (juce::Array<juce::var>{});
            // Points into the array held by result, so it is usable only while result lives and
            // keeps that array.
            auto* items = result.getArray();
            const auto opened = p;
            for (;;)
            {
                skipWhitespace();
                if (matchIf (']'))
                    break;
                // Without this, value() would meet the terminator and report a plain syntax error,
                // not the unclosed array and where it opened.
                if (p.isEmpty())
                    fail ("Unexpected EOF in array declaration", opened);
                items->add (value (depth));
                skipWhitespace();
                if (matchIf (','))
                    continue;
                if (matchIf (']'))
                    break;
                fail ("Expected ',' or ']'", p);
            }
            return result;
        }

        /** Four hex digits after "\u". */
        juce::juce_wchar hexQuad (juce::String::CharPointerType escape)
        {
            // Each digit shifts the earlier ones up four bits: 00e9 goes 0, 0, 0xe, 0xe9. The
            // terminator is not a hex digit, so a truncated escape fails before anything past the
            // end is read.
            juce::juce_wchar c = 0;
            for (int i = 0; i < 4; ++i)
            {
                const auto digit = juce::CharacterFunctions::getHexDigitValue (p.getAndAdvance());
                if (digit < 0)
                    fail ("Syntax error in unicode escape sequence", escape);
                c = (c << 4) + (juce::juce_wchar) digit;
            }
            return c;
        }

        static bool isHighSurrogate (juce::juce_wchar c) { return c >= 0xd800 && c <= 0xdbff; }
        static bool isLowSurrogate (juce::juce_wchar c) { return c >= 0xdc00 && c <= 0xdfff; }

        // Reads up to the closing quote, whose opening one is already consumed. Only the same kind
        // closes it, so a double quote inside a single-quoted value is ordinary text. An escaped
        // quote doesn't close it either, because the character after a backslash is read further
        // down, past the test for the end.
        juce::String string (juce::juce_wchar quote)
        {
            juce::MemoryOutputStream buffer (256);
            for (;;)
            {
                auto c = p.getAndAdvance();
                if (c == quote)
                    break;
                if (c == '\\')
                {
                    const auto escape = p;
                    c = p.getAndAdvance();
                    switch (c)
                    {
                        case 'a':
                            c = '\a';
                            break;
                        case 'b':
                            c = '\b';
                            break;
                        case 'f':
                            c = '\f';
                            break;
                        case 'n':
                            c = '\n';
                            break;
                        case 'r':
                            c = '\r';
                            break;
                        case 't':
                            c = '\t';
                            break;
                        case 'u':
                            c = hexQuad (escape);
                            // A character beyond the first 65536 comes as two escapes: join them.
                            if (isHighSurrogate (c) && p[0] == '\\' && p[1] == 'u')
                            {
                                auto after = p;
                                p += 2;
                                const auto low = hexQuad (escape);
                                if (isLowSurrogate (low))
                                    c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
                                else
                                    p = after;
                            }
                            if (isHighSurrogate (c) || isLowSurrogate (c))
                                c = 0xfffd; // half a pair stands for nothing
                            break;
                        default:
                            break;
                    }
                }
                if (c == 0)
                    fail ("Unexpected EOF in string constant", p);
                buffer.appendUTF8Char (c);
            }
            return buffer.toUTF8();
        }

        // Gathers the characters loosely into a token, then lets from_chars judge it. 1.2.3 and 1e
        // are both gathered whole, but from_chars stops before their end and they are refused.
        juce::var number()
        {
            const auto at = p;
            std::string token;
            const bool negative = matchIf ('-');
            if (negative)
                token += '-';
            // Demands a digit first, which also guarantees that token is not empty when
            // token.back() is called below.
            if (!(*p >= '0' && *p <= '9'))
                fail ("Syntax error in number", p);
            bool fraction = false;
            for (;; ++p)
            {
                const auto c = *p;
                if (c >= '0' && c <= '9')
                    token += (char) c;
                else if (c == '.' || c == 'e' || c == 'E' || ((c == '+' || c == '-') && (token.back() == 'e' || token.back() == 'E')))
                {
                    fraction = true;
                    token += (char) c;
                }
                else
                    break;
                // Bounds the token at 1000 characters, sign included, whatever the length of the
                // text.
                if (token.size() > 1000)
                    fail ("Number too long", at);
            }
            // A number must end at a separator, a closing bracket, whitespace or the end of the
            // text, so 12abc is refused here.
            const auto c = *p;
            if (!(c == 0 || c == ',' || c == '}' || c == ']' || juce::CharacterFunctions::isWhitespace (c)))
                fail ("Syntax error in number", p);

            const auto* first = token.data();
            const auto* last = token.data() + token.size();
            if (!fraction)
            {
                long long whole = 0;
                const auto [end, error] = std::from_chars (first, last, whole);
                if (error == std::errc() && end == last)
                {
                    // The smallest fitting type is kept: 2147483647 gives an int, 2147483648 an
                    // int64, and 9223372036854775808 overflows from_chars and goes on to the
                    // double.
                    if (whole >= std::numeric_limits<int>::min() && whole <= std::numeric_limits<int>::max())
                        return (int) whole;
                    return (juce::int64) whole;
                }
                // beyond 64 bits: read as a double below
            }
            double x = 0.0;
            const auto [end, error] = std::from_chars (first, last, x);
            // Out of range is no syntax error: the token was well formed, and its value is settled
            // in the next step.
            if (end != last || (error != std::errc() && error != std::errc::result_out_of_range))
                fail ("Syntax error in number", at);
            if (error == std::errc::result_out_of_range)
            {
                // from_chars leaves x alone: tell overflow from underflow by the exponent's sign
                const auto e = token.find_first_of ("eE");
                const bool tiny = e != std::string::npos && token.find ('-', e) != std::string::npos;
                x = tiny ? 0.0 : std::numeric_limits<double>::infinity();
                if (negative)
                    x = -x;
            }
            return x;
        }
    };
} // namespace

// out is void whenever the result is a failure, so a caller never sees part of a document. The
// parsed strings are copies and don't depend on text afterwards.
juce::Result parseJson (const juce::String& text, juce::var& out)
{
    out = juce::var();
    try
    {
        out = Parser (text.getCharPointer()).document();
    }
    catch (const Parser::Error& error)
    {
        out = juce::var();
        return juce::Result::fail (error.message);
    }
    return juce::Result::ok();
}

// Drops the error, so empty text and invalid text look alike here; the overload with a result
// tells them apart.
juce::var parseJson (const juce::String& text)
{
    juce::var out;
    parseJson (text, out);
    return out;
}

juce::Result readJsonFile (const juce::File& file, juce::var& out)
{
    out = juce::var();
    // A missing file would load as an empty string, which parseJson accepts, so it has to be
    // caught before loading.
    if (!file.existsAsFile())
        return juce::Result::fail ("no such file: " + file.getFullPathName());
    auto result = parseJson (file.loadFileAsString(), out);
    if (result.failed())
        return juce::Result::fail ("not valid JSON: " + file.getFullPathName() + ": " + result.getErrorMessage());
    return result;
}

juce::var readJsonFile (const juce::File& file)
{
    juce::var out;
    readJsonFile (file, out);
    return out;
}
} // namespace sv::base
