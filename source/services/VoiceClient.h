#pragma once

// The voice helper client's shell: its thread, created idle. Commands, polling and the published
// snapshot are not here yet; nothing starts the thread until they are.

#include <juce_core/juce_core.h>

namespace sv::voice
{
class Client : private juce::Thread
{
public:
    /** Creates the thread "Brakkensol voice" without starting it. Message thread. */
    Client();

    /** Asks the thread to exit and waits up to 8 s for it. Message thread. */
    ~Client() override;

    /** Starts the thread when it isn't running. Message thread. */
    void ensureRunning();

    using juce::Thread::getThreadName;
    using juce::Thread::isThreadRunning;

    static constexpr int stopTimeoutMs = 8000;

private:
    void run() override;
};
} // namespace sv::voice
