/*
 * Holds the current place, its latest live reading and a seed hashed from the city name. Requests
 * go out through ask(), from start() and restorePlace(); the answer is only stored when
 * takeLiveWeather() polls the client for it. Place and reading share placeLock, while the seed is
 * atomic so it can be compared without the lock.
 */
#include "plugin/Sky.h"

namespace sv::plugin
{
// The seed can hash cityName here because cityName is declared before it and so already holds its
// default.
Sky::Sky (const juce::String& searchBase, const juce::String& weatherBase)
    : weather (searchBase, weatherBase), seed (placeSeedOf (cityName.toLowerCase()))
{
}

Sky::~Sky() = default;

int Sky::placeSeedOf (const juce::String& text)
{
    std::uint32_t hash = 2166136261u;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        // Mixes in a whole code point at a time, not its UTF-8 bytes, so a byte-wise FNV-1a gives
        // other values for non-ASCII names.
        hash ^= (std::uint32_t) p.getAndAdvance();
        hash *= 16777619u;
    }
    // Values above the int range wrap negative: empty text leaves 2166136261, returned as
    // -2128831035.
    return (int) hash;
}

void Sky::start()
{
    ask();
    weather.startThread (juce::Thread::Priority::low);
}

void Sky::ask()
{
    // Works on a copy, so placeLock is already released when the client is called.
    const auto now = place();
    weather.requestCoordinates (now.city, now.latitude, now.longitude);
}

Sky::Place Sky::place() const
{
    const juce::SpinLock::ScopedLockType hold (placeLock);
    return { cityName, countryName, latitude, longitude };
}

juce::String Sky::city() const
{
    const juce::SpinLock::ScopedLockType hold (placeLock);
    return cityName;
}

void Sky::restorePlace (bool valid, const std::optional<juce::String>& city, const std::optional<juce::String>& country,
                        std::optional<double> lat, std::optional<double> lon)
{
    juce::String placeCity;
    {
        const juce::SpinLock::ScopedLockType hold (placeLock);
        if (valid)
        {
            if (city)
                cityName = *city;
            if (country)
                countryName = *country;
            // Each coordinate falls back on its own: a state with only latitude 10 keeps the
            // current longitude.
            latitude = lat.value_or (latitude);
            longitude = lon.value_or (longitude);
        }
        // Copied even when valid is false, so the seed always comes from the city actually kept.
        placeCity = cityName;
    }
    const int placeSeed = placeSeedOf (placeCity.toLowerCase()); // allocates: outside the lock
    {
        const juce::SpinLock::ScopedLockType hold (placeLock);
        seed = placeSeed;
    }
    ask();
}

void Sky::takeLiveWeather()
{
    sv::WeatherService::Result outcome;
    if (!weather.takeLatest (outcome))
        return;
    // The seed's lower-casing allocates: done before the lock.
    const int placeSeed = outcome.ok ? placeSeedOf (outcome.city.toLowerCase()) : 0;
    const juce::SpinLock::ScopedLockType hold (placeLock);
    // A failure replaces only the label; the previous place, reading and seed stay in use.
    if (!outcome.ok)
    {
        placeLabel = outcome.status;
        return;
    }
    cityName = outcome.city;
    if (outcome.country.isNotEmpty())
        countryName = outcome.country;
    latitude = outcome.lat;
    longitude = outcome.lon;
    weatherSlot.weather = outcome.weather;
    weatherSlot.timeMs = outcome.time;
    weatherSlot.valid = true;
    placeLabel.clear();
    seed = placeSeed;
}

void Sky::setLiveWeather (const sv::Weather& reading)
{
    const juce::SpinLock::ScopedLockType hold (placeLock);
    weatherSlot.weather = reading;
    weatherSlot.valid = true;
}

bool Sky::readLiveWeather (sv::Weather& now) const noexcept
{
    // Never waits: a held lock gives the same false as no reading yet, and the caller keeps its
    // own values.
    const juce::SpinLock::ScopedTryLockType hold (placeLock);
    if (!hold.isLocked() || !weatherSlot.valid)
        return false;
    now = weatherSlot.weather;
    return true;
}

bool Sky::copyLiveWeather (sv::Weather& now) const
{
    // Held only for a copy by the tick and the state restore; the audio thread merely tries it.
    const juce::SpinLock::ScopedLockType hold (placeLock);
    if (!weatherSlot.valid)
        return false;
    now = weatherSlot.weather;
    return true;
}

Sky::Status Sky::status (bool live)
{
    Status sky;
    sky.live = live;
    sky.busy = weather.isBusy();
    const juce::SpinLock::ScopedLockType hold (placeLock);
    sky.city = cityName;
    sky.country = countryName;
    sky.placeLabel = placeLabel;
    sky.hasLiveWeather = weatherSlot.valid;
    sky.latitude = latitude;
    sky.longitude = longitude;
    sky.timeMs = weatherSlot.timeMs;
    return sky;
}
} // namespace sv::plugin
