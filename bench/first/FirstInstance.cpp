// A new instance's time in a fresh process, as a host's scan, a session load or the standalone's
// start meets it: construction, prepareToPlay and the first block, timed in a child process of
// its own (a benchmark that makes several processors in one process hides the first one's cost),
// and the whole of `svhost info` beside it.
//
//   sv_first_instance_bench [SVHOST] [--runs N] [--with-bank]   prints JSON with each run's milliseconds
//
// --with-bank waits for the built-in sounds inside the construction, as every instance did while the
// constructor synthesised them: the figure to compare with.

#include "audio/engine/SoundBank.h"
#include "plugin/HeadlessHost.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

int child (bool withBank)
{
    const auto start = Clock::now();
    juce::ScopedJuceInitialiser_GUI loop;
    const auto beforeConstruction = Clock::now();
    double constructMs = 0.0, prepareMs = 0.0, blockMs = 0.0;
    {
        sv::plugin::HeadlessHost host (juce::AudioProcessor::wrapperType_VST3);
        if (withBank)
            sv::sources::waitForLibrary();
        constructMs = msSince (beforeConstruction);
        const auto beforePrepare = Clock::now();
        host.prepare (48000.0, 512);
        prepareMs = msSince (beforePrepare);
        const auto beforeBlock = Clock::now();
        host.process (512);
        blockMs = msSince (beforeBlock);
        std::printf ("%.3f %.3f %.3f %.3f\n", constructMs, prepareMs, blockMs, msSince (start));
        std::fflush (stdout);
    }
    return 0;
}

struct Stats
{
    std::vector<double> values;

    juce::String json() const
    {
        auto sorted = values;
        std::sort (sorted.begin(), sorted.end());
        if (sorted.empty())
            return "null";
        juce::StringArray each;
        for (double v : values)
            each.add (juce::String (v, 1));
        return "{ \"median\": " + juce::String (sorted[sorted.size() / 2], 1) + ", \"min\": " + juce::String (sorted.front(), 1) +
               ", \"max\": " + juce::String (sorted.back(), 1) + ", \"runs\": [" + each.joinIntoString (", ") + "] }";
    }
};

/** Runs a command to its end and returns its wall time, or -1 when it failed. */
double timeCommand (const juce::StringArray& command, juce::String* output = nullptr)
{
    const auto start = Clock::now();
    juce::ChildProcess process;
    if (!process.start (command))
        return -1.0;
    const auto text = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    const double ms = msSince (start);
    if (process.getExitCode() != 0)
        return -1.0;
    if (output != nullptr)
        *output = text;
    return ms;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc >= 3 && juce::String (argv[1]) == "--child")
        return child (juce::String (argv[2]) == "bank");

    juce::String svhost;
    int runs = 5;
    bool withBank = false;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String a (argv[i]);
        if (a == "--runs" && i + 1 < argc)
            runs = std::clamp (juce::String (argv[++i]).getIntValue(), 1, 100);
        else if (a == "--with-bank")
            withBank = true;
        else
            svhost = a;
    }

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    Stats construct, prepare, block, inProcess, wholeProcess, info;
    for (int r = 0; r < runs; ++r)
    {
        juce::String text;
        const double whole = timeCommand ({ self, "--child", withBank ? "bank" : "none" }, &text);
        const auto fields = juce::StringArray::fromTokens (text.trim(), " ", "");
        if (whole < 0.0 || fields.size() != 4)
        {
            std::fprintf (stderr, "the child process failed\n");
            return 1;
        }
        construct.values.push_back (fields[0].getDoubleValue());
        prepare.values.push_back (fields[1].getDoubleValue());
        block.values.push_back (fields[2].getDoubleValue());
        inProcess.values.push_back (fields[0].getDoubleValue() + fields[1].getDoubleValue() + fields[2].getDoubleValue());
        wholeProcess.values.push_back (whole);
        if (svhost.isNotEmpty())
        {
            const double ms = timeCommand ({ svhost, "info" });
            if (ms < 0.0)
            {
                std::fprintf (stderr, "svhost info failed\n");
                return 1;
            }
            info.values.push_back (ms);
        }
    }
    const juce::String json = "{ \"constructMs\": " + construct.json() + ",\n  \"prepareMs\": " + prepare.json() +
                              ",\n  \"firstBlockMs\": " + block.json() + ",\n  \"firstInstanceMs\": " + inProcess.json() +
                              ",\n  \"childProcessMs\": " + wholeProcess.json() + ",\n  \"svhostInfoMs\": " + info.json() + " }";
    std::printf ("%s\n", json.toRawUTF8());
    return 0;
}
