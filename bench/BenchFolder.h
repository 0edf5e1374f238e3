#pragma once

// A scratch folder of its own for a benchmark that writes files, removed when it goes, and the
// process's peak memory for benchmarks that report their growth.

#include <juce_core/juce_core.h>

#include <sys/resource.h>

struct TempFolder
{
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-bench-" + juce::Uuid().toString());
};

/** The process's peak resident memory so far, in MB. */
inline double peakRssMb()
{
    rusage usage{};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_maxrss / 1024.0;
}
