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
    takeLiveWeather();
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

void SkyvendaleProcessor::takeLiveWeather()
{
    sv::WeatherService::Result outcome;
    if (!weather.takeLatest (outcome))
        return;
    // The seed's lower-casing allocates: done before the lock.
    const int seed = outcome.ok ? placeSeedOf (outcome.city.toLowerCase()) : 0;
    const juce::SpinLock::ScopedLockType hold (placeLock);
    if (!outcome.ok)
    {
        placeLabel = outcome.status;
        return;
    }
    city = outcome.city;
    if (outcome.country.isNotEmpty())
        country = outcome.country;
    latitude = outcome.lat;
    longitude = outcome.lon;
    weatherSlot.weather = outcome.weather;
    weatherSlot.timeMs = outcome.time;
    weatherSlot.valid = true;
    placeLabel.clear();
    placeSeed = seed;
}

SkyvendaleProcessor::SkyStatus SkyvendaleProcessor::skyStatus()
{
    SkyStatus sky;
    sky.live = own (0) > 0.5f; // "live"
    sky.busy = weather.isBusy();
    const juce::SpinLock::ScopedLockType hold (placeLock);
    sky.city = city;
    sky.country = country;
    sky.placeLabel = placeLabel;
    sky.hasLiveWeather = weatherSlot.valid;
    sky.latitude = latitude;
    sky.longitude = longitude;
    sky.timeMs = weatherSlot.timeMs;
    return sky;
}
