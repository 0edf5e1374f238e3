/*
 * Turns a command line into one run of a registered command and maps the outcome to an exit code.
 * Commands collect in a shared registry, filled through Registration objects, so registration has
 * to happen before runMain looks a command up. runMain first sorts the arguments into words and
 * options, then picks the command from the words, checks the options against that command's usage
 * text and calls it. A command's JSON goes to standard output and error messages to standard
 * error; the exit code is 0 for success, 1 for a failed job and 2 for a usage mistake.
 */
#include "Svtool.h"

#include "base/JsonText.h"
#include "services/WeatherFile.h"

#include <cstdlib>
#include <iostream>
#include <map>
#include <set>

namespace svtool
{
namespace
{
    std::vector<Command>& registry()
    {
        // Built on the first call, so a static Registration in another source file can add
        // commands whatever order the files are initialised in.
        static std::vector<Command> commands;
        return commands;
    }

    void printUsage (std::ostream& out)
    {
        out << "usage: svtool [--app-folder DIR] COMMAND [options] [-- WORDS taken as they are]\n\ncommands:\n";
        for (auto& c : registry())
            out << "  " << (c.words + " " + c.usage).trimEnd() << "\n      " << c.help << "\n";
    }

    // Longest match of the command words against the leading arguments.
    const Command* findCommand (const std::vector<juce::String>& words, size_t& used)
    {
        const Command* best = nullptr;
        used = 0;
        for (auto& c : registry())
        {
            auto parts = juce::StringArray::fromTokens (c.words, " ", "");
            // Skips a command with more words than were given, or no more than the best match so
            // far. With "song" and "song check" registered, "song check a.json" ends with used =
            // 2; of two equal matches the first registered stays.
            if ((size_t) parts.size() > words.size() || (size_t) parts.size() <= used)
                continue;
            bool match = true;
            for (int i = 0; i < parts.size() && match; ++i)
                match = parts[i] == words[(size_t) i];
            if (match)
            {
                // Points into the registry's vector, so it holds only while no command is added.
                best = &c;
                used = (size_t) parts.size();
            }
        }
        return best;
    }

    /** The options a command's usage names, each with whether a value follows it there
        ("--seed N" takes one, "[--minor]" and "--a|--b" don't; one named both ways may go without). */
    std::map<juce::String, bool> optionsOf (const Command& command, bool& anyOption)
    {
        // The usage text doubles as the option table: changing how an option is written there
        // changes what checkOptions accepts.
        anyOption = false;
        std::map<juce::String, bool> known{ { "app-folder", true }, { "help", false } };
        const auto& usage = command.usage;
        for (int at = usage.indexOf ("--"); at >= 0; at = usage.indexOf (at + 2, "--"))
        {
            int end = at + 2;
            while (end < usage.length() && (juce::CharacterFunctions::isLetterOrDigit (usage[end]) || usage[end] == '-'))
                ++end;
            const auto name = usage.substring (at + 2, end);
            const auto next = usage.substring (end + 1).trimStart();
            // In "--seed N" the name ends at a space and "N" follows, so it takes a value. In
            // "[--minor]" it ends at "]", and in "--a --b" the next text starts with "-", so
            // neither does.
            const bool value = usage[end] == ' ' && next.isNotEmpty() && !juce::String ("-[|(").containsChar (next[0]);
            if (name.isNotEmpty() && name == name.toUpperCase() && name.containsAnyOf ("ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
                anyOption = true; // "--PARAM value": the command takes options by any name
            else if (auto [it, added] = known.emplace (name, value); !added)
                it->second = it->second && value; // a value is needed only where every use names one
        }
        return known;
    }

    /** A typo must not run a command with a default in its place: an option the command doesn't
        know, or one given without the value it needs, is a usage error. */
    void checkOptions (const Command& command, const Args& args, const std::set<juce::String>& withoutValue)
    {
        bool anyOption = false;
        const auto known = optionsOf (command, anyOption);
        for (const auto& [name, value] : args.options)
        {
            const auto found = known.find (name);
            if (found == known.end() && !anyOption)
                throw UsageError (("unknown option --" + name).toStdString());
            // "--seed=" passes here, as its name never enters withoutValue; number() rejects the
            // empty text later.
            if (found != known.end() && found->second && withoutValue.count (name) != 0)
                throw UsageError (("--" + name + " needs a value").toStdString());
        }
    }
} // namespace

bool Args::has (const juce::String& name) const
{
    for (auto& o : options)
        if (o.first == name)
            return true;
    return false;
}

juce::String Args::option (const juce::String& name, const juce::String& fallback) const
{
    // The first occurrence wins when an option is repeated.
    for (auto& o : options)
        if (o.first == name)
            return o.second;
    return fallback;
}

double Args::number (const juce::String& name, double fallback) const
{
    if (!has (name))
        return fallback;
    auto text = option (name).trim();
    // The empty check is needed because containsOnly is true for empty text. An option that is
    // present but blank is thus an error, not the fallback.
    if (!text.containsOnly ("0123456789.-+eE") || text.isEmpty())
        throw UsageError (("--" + name + " takes a number").toStdString());
    return text.getDoubleValue();
}

const juce::String& Args::at (size_t i) const
{
    if (i >= positional.size())
        throw UsageError ("missing argument");
    return positional[i];
}

Registration::Registration (std::vector<Command> commands)
{
    for (auto& c : commands)
        registry().push_back (std::move (c));
}

juce::var object (std::initializer_list<std::pair<const char*, juce::var>> fields)
{
    auto* o = new juce::DynamicObject();
    for (auto& f : fields)
        o->setProperty (f.first, f.second);
    // The var takes shared ownership of the reference-counted object, so nothing here deletes it.
    return juce::var (o);
}

juce::File fileArg (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

juce::var readJsonFile (const juce::File& file)
{
    juce::var parsed;
    auto result = sv::readJsonFile (file, parsed);
    if (result.failed())
        throw Failure (result.getErrorMessage().toStdString());
    return parsed;
}

sv::Weather readWeatherFile (const juce::File& file)
{
    sv::Weather weather;
    if (auto result = sv::readWeatherFile (file, weather); result.failed())
        throw Failure (result.getErrorMessage().toStdString());
    return weather;
}

int runMain (int argc, char** argv)
{
    std::vector<juce::String> words;
    Args args;
    std::set<juce::String> withoutValue; // options given last or right before another option
    bool optionsEnded = false;           // after "--" every word is taken as it is, e.g. a title "--help"
    for (int i = 1; i < argc; ++i)
    {
        juce::String a = juce::CharPointer_UTF8 (argv[i]);
        if (!optionsEnded && a == "--")
        {
            optionsEnded = true;
        }
        else if (!optionsEnded && a.startsWith ("--") && a.length() > 2)
        {
            auto name = a.substring (2);
            juce::String value;
            // Splits at the first "=", so "--title=a=b" gives "a=b". This form can also pass a
            // value that itself starts with "--".
            if (name.contains ("="))
            {
                value = name.fromFirstOccurrenceOf ("=", false, false);
                name = name.upToFirstOccurrenceOf ("=", false, false);
            }
            else if (i + 1 < argc && !juce::String (argv[i + 1]).startsWith ("--"))
            {
                // The parser doesn't know the command yet, so the next word becomes the value even
                // after a plain flag, unless it starts with "--". A single dash is fine: "--shift
                // -5" gives "-5".
                value = juce::CharPointer_UTF8 (argv[++i]);
            }
            else
            {
                withoutValue.insert (name);
            }
            args.options.emplace_back (name, value);
        }
        else
        {
            words.push_back (a);
        }
    }

    // Set before the command runs, as an absolute path, replacing a value already in the
    // environment.
    if (args.has ("app-folder"))
    {
        auto dir = args.option ("app-folder");
        if (dir.isEmpty())
        {
            std::cerr << "svtool: --app-folder needs a folder\n";
            return 2;
        }
        ::setenv ("SV_APP_FOLDER", fileArg (dir).getFullPathName().toRawUTF8(), 1);
    }

    if (words.empty() || words[0] == "help" || args.has ("help"))
    {
        printUsage (words.empty() ? std::cerr : std::cout);
        return words.empty() ? 2 : 0;
    }

    size_t used = 0;
    auto* command = findCommand (words, used);
    if (command == nullptr)
    {
        std::cerr << "svtool: unknown command: " << juce::StringArray (words.data(), (int) words.size()).joinIntoString (" ") << "\n";
        printUsage (std::cerr);
        return 2;
    }
    // What the command's own words didn't use up becomes its positional arguments.
    args.positional.assign (words.begin() + (long) used, words.end());

    try
    {
        // Inside the try, so a bad option is reported along with the command's usage.
        checkOptions (*command, args, withoutValue);
        auto result = command->run (args);
        std::cout << juce::JSON::toString (result, true) << std::endl;
        return 0;
    }
    catch (const FailedResult& e)
    {
        std::cout << juce::JSON::toString (e.result, true) << std::endl;
        return 1;
    }
    catch (const UsageError& e)
    {
        std::cerr << "svtool " << command->words << ": " << e.what() << "\nusage: svtool " << command->words << " " << command->usage
                  << "\n";
        return 2;
    }
    catch (const std::exception& e)
    {
        // Failure ends up here. The handlers above must stay first, since their types derive from
        // std::exception too.
        std::cerr << "svtool " << command->words << ": " << e.what() << "\n";
        return 1;
    }
}
} // namespace svtool

int main (int argc, char** argv)
{
    return svtool::runMain (argc, argv);
}
