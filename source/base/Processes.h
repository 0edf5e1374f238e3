#pragma once

// Which process we are and whether another still runs: files named after their writer's process are
// removed only once that writer is gone. And running an outside program. Any thread.

#include <juce_core/juce_core.h>

namespace sv::inline base
{
/** This process's id; 0 where the system has none to give. */
int thisProcess();

/** Whether process pid may still run (this one, one alive, or one we may not signal). */
bool processRuns (int pid);

/** How an outside program's run ended. */
struct ProgramRun
{
    bool started = false;  // the program could be found and started
    bool finished = false; // it ended by itself within the time allowed
    int exitCode = -1;     // its exit code when it exited; -1 when killed by a signal or not finished
};

/** Runs arguments[0] (searched on PATH unless it holds a "/") with the rest as its arguments, each
    passed as it is (no shell sees them), with no input and its output and errors thrown away, and
    waits at most timeoutMs. A program still running then is killed with everything it started.
    Blocks: not the message or the audio thread. */
ProgramRun runProgram (const juce::StringArray& arguments, int timeoutMs);
} // namespace sv::inline base
