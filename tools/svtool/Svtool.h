#pragma once

// svtool: a command-line window onto the headless core. Commands parse their arguments,
// call the core and print one JSON value on standard output. Each Commands*.cpp file
// registers its own group of commands with a static Registration.

#include "base/Weather.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace svtool
{
/** Arguments after the command words, with options ("--name value" or "--flag") split out. */
struct Args
{
    std::vector<juce::String> positional;
    std::vector<std::pair<juce::String, juce::String>> options;

    bool has (const juce::String& name) const;
    juce::String option (const juce::String& name, const juce::String& fallback = {}) const;
    double number (const juce::String& name, double fallback) const;

    /** The i-th positional argument; a usage error when it is missing. */
    const juce::String& at (size_t i) const;
};

/** Thrown by a command for a usage mistake (exit code 2). */
struct UsageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/** Thrown by a command when it cannot do its job (exit code 1); the message is one clear line. */
struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/** Thrown by a command whose job ended in failure but has a result to print: the result goes to
    standard output as usual and the exit code is 1. */
struct FailedResult : std::runtime_error
{
    explicit FailedResult (juce::var r) : std::runtime_error ("failed"), result (std::move (r)) {}
    juce::var result;
};

struct Command
{
    juce::String words; // e.g. "song check"
    juce::String usage; // e.g. "FILE"
    juce::String help;
    std::function<juce::var (const Args&)> run;
};

/** Adds commands to the tool at static-initialisation time. */
struct Registration
{
    explicit Registration (std::vector<Command> commands);
};

/** Builds a JSON object from key/value pairs, keeping their order. */
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> fields);

/** Reads and parses a JSON file; a Failure naming the file when it can't. */
juce::var readJsonFile (const juce::File& file);

/** Reads a weather file (fields it leaves out keep their defaults); a Failure naming the problem when
    it can't. */
sv::Weather readWeatherFile (const juce::File& file);

/** A file argument resolved against the working directory. */
juce::File fileArg (const juce::String& path);

int runMain (int argc, char** argv);
} // namespace svtool
