#include "base/Processes.h"

#include <juce_core/juce_core.h>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
#include <cerrno>
#include <signal.h>
#include <unistd.h>
#endif

namespace sv::inline base
{
int thisProcess()
{
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    return (int) ::getpid();
#else
    return 0;
#endif
}

bool processRuns (int pid)
{
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    if (pid <= 0)
        return false;
    return pid == thisProcess() || ::kill ((pid_t) pid, 0) == 0 || errno == EPERM;
#else
    return pid > 0 && pid == thisProcess();
#endif
}
} // namespace sv::inline base
