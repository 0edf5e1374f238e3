#include "services/VoiceClient.h"

namespace sv::voice
{
Client::Client() : juce::Thread ("Brakkensol voice") {}

Client::~Client()
{
    signalThreadShouldExit();
    notify();
    stopThread (stopTimeoutMs);
}

void Client::ensureRunning()
{
    if (!isThreadRunning())
        startThread();
}

void Client::run()
{
    while (!threadShouldExit())
        wait (-1);
}
} // namespace sv::voice
