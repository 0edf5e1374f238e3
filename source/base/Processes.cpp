/*
 * Starts an outside program with posix_spawnp and polls waitpid until it ends or the deadline
 * passes, then kills its process group and collects it. The process checks rest on getpid and on
 * kill with signal 0. On systems other than Linux, BSD and macOS, nothing is started and no
 * process is reported as running.
 */
#include "base/Processes.h"

#include <juce_core/juce_core.h>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

#include <vector>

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
    // kill() takes zero and negative numbers as process groups, so they must not reach it.
    if (pid <= 0)
        return false;
    // Signal 0 delivers nothing and only tests the target. EPERM means that the process exists but
    // belongs to someone else.
    return pid == thisProcess() || ::kill ((pid_t) pid, 0) == 0 || errno == EPERM;
#else
    return pid > 0 && pid == thisProcess();
#endif
}

ProgramRun runProgram (const juce::StringArray& arguments, int timeoutMs)
{
    ProgramRun run;
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    if (arguments.isEmpty() || arguments[0].isEmpty())
        return run;
    // The pointers borrow the strings in arguments, which outlive the spawn. The list must end
    // with a null.
    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back (const_cast<char*> (a.toRawUTF8()));
    argv.push_back (nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init (&files);
    posix_spawn_file_actions_addopen (&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&files, 2, "/dev/null", O_WRONLY, 0);
    // Its own process group, so that a timeout kills whatever it started too; signals as new.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t none, defaults;
    sigemptyset (&none);
    sigemptyset (&defaults);
    sigaddset (&defaults, SIGPIPE);
    posix_spawnattr_setsigmask (&attributes, &none);
    posix_spawnattr_setsigdefault (&attributes, &defaults);
    posix_spawnattr_setpgroup (&attributes, 0);
    // Each attribute set above takes effect only with its flag. Group 0 makes the child's pid its
    // group id, which is why -pid reaches the group later.
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int failed = posix_spawnp (&pid, argv[0], &files, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy (&files);
    posix_spawnattr_destroy (&attributes);
    if (failed != 0)
        return run;
    run.started = true;

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + juce::jmax (0, timeoutMs);
    for (;;)
    {
        int state = 0;
        // Polled before the clock is checked, so even a timeout of 0 looks once.
        const pid_t ended = ::waitpid (pid, &state, WNOHANG);
        if (ended == pid)
        {
            run.finished = true;
            // finished with -1 means that a signal ended it.
            run.exitCode = WIFEXITED (state) ? WEXITSTATUS (state) : -1;
            return run;
        }
        if (ended < 0 && errno != EINTR)
            return run;
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            break;
        juce::Thread::sleep (2);
    }
    ::kill (-pid, SIGKILL);
    ::kill (pid, SIGKILL);
    // Collect the killed child, or it would stay a zombie; finished stays false.
    int state = 0;
    while (::waitpid (pid, &state, 0) < 0 && errno == EINTR)
    {
    }
#else
    juce::ignoreUnused (arguments, timeoutMs);
#endif
    return run;
}
} // namespace sv::inline base
