#pragma once

// The weather record that songs are written from and the live instrument follows; services fill it.

namespace sv::inline base
{
/** The current weather: live from the weather service, or from the manual-weather parameters.
    The defaults describe light rain; a failed reading publishes them. */
struct Weather
{
    float temperature = 16.0f;    // degrees Celsius
    float rain = 0.6f;            // mm
    float snow = 0.0f;            // cm
    float wind = 12.0f;           // km/h
    float windDirection = 250.0f; // degrees
    float clouds = 55.0f;         // percent
    float pressure = 1012.0f;     // hPa at sea level
    float humidity = 70.0f;       // percent relative
    bool daylight = true;
    bool thunder = false;
    bool fog = false;
    int code = 61; // WMO weather interpretation code

    bool operator== (const Weather&) const = default;
};
} // namespace sv::base
