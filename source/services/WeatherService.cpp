#include "services/WeatherService.h"

namespace sv
{
WeatherService::WeatherService() : juce::Thread ("Sky Vendale weather")
{
    startThread (juce::Thread::Priority::low);
}

WeatherService::~WeatherService()
{
    signalThreadShouldExit();
    notify();
    stopThread (stopTimeoutMs);
}

void WeatherService::requestCoordinates (const juce::String& newCity, double newLatitude, double newLongitude)
{
    {
        const juce::ScopedLock held (lock);
        city = newCity;
        latitude = newLatitude;
        longitude = newLongitude;
    }
    notify();
}

juce::String WeatherService::requestedCity() const
{
    const juce::ScopedLock held (lock);
    return city;
}

void WeatherService::run()
{
    while (!threadShouldExit())
        wait (-1);
}
} // namespace sv
