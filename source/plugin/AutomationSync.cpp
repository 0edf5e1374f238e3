#include "plugin/AutomationSync.h"

namespace sv::automation
{
void addParams (juce::AudioProcessorValueTreeState::ParameterLayout&) {}

Sync::Sync (SkyvendaleProcessor& owner) : processor (owner) {}

Sync::~Sync()
{
    stopTimer();
}

void Sync::start()
{
    startTimer (intervalMs);
}

void Sync::stop()
{
    stopTimer();
}

void Sync::timerCallback()
{
    ++tickCount;
}
} // namespace sv::automation
