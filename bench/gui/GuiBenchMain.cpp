// The main of the benchmark programs that link the GUI side of JUCE. The message loop lives here, so it
// shuts down before the framework's own statics are destroyed. No bench reaches the network: the
// editors' release check asks a closed local port.

#include "services/UpdateCheck.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI loop;
    sv::update::Feed closed;
    closed.address = "http://127.0.0.1:9/releases/latest";
    sv::update::setFeed (closed);
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
