// The processor's own steps of the housekeeping tick: the missing library's rescan and the weather
// client's latest outcome, and the weather place as the editor shows it.

#include "plugin/SkyvendaleProcessor.h"

#include "song/library/Library.h"

void SkyvendaleProcessor::timerCallback()
{
    if (getTimerInterval() <= 0)
        return;
    housekeeping.tick();
    checkLibrary();
    handOff.runExportTest();
    sky.takeLiveWeather();
}

void SkyvendaleProcessor::checkLibrary()
{
    // One rescan per process, however many instances notice the missing index.
    static std::atomic<bool> checked{ false };
    if (checked.load() || sv::song::Library::indexFile().existsAsFile())
        return;
    if (!checked.exchange (true))
        rescanLibrary();
}

sv::Weather SkyvendaleProcessor::currentWeather() const
{
    auto now = getManualWeather();
    if (own (0) > 0.5f) // "live"
        sky.copyLiveWeather (now);
    return now;
}

SkyvendaleProcessor::SkyStatus SkyvendaleProcessor::skyStatus()
{
    return sky.status (own (0) > 0.5f); // "live"
}
