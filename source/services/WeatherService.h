#pragma once

// The weather client: a background thread that looks a typed place up, reads the current conditions
// for a place, publishes each outcome once, and refreshes the last good place every 15 minutes.

#include "base/Weather.h"
#include "services/CancellableRequest.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

namespace sv
{
/** The weather client's waits and time-outs; tests shorten them so that a failing case does not take 25 s. */
struct WeatherTiming
{
    int connectTimeoutMs = 5000;
    std::array<int, 3> pausesMs{ 600, 1200, 1800 }; // between the four tries
    int refreshMs = 900000;                         // the known place's refresh
};

class WeatherService : public juce::Thread
{
public:
    /** One outcome of a pass: a reading, or the sentence that says why there is none. */
    struct Result
    {
        bool ok = false;
        juce::String city;    // the service's name for a searched place, else the name given
        juce::String country; // empty unless a search found it
        juce::String status;  // empty on success, else the sentence for the user
        double lat = 0.0, lon = 0.0;
        Weather weather;      // the defaults when not ok
        juce::int64 time = 0; // ms since 1970 of the reading; 0 when not ok
    };

    using Timing = WeatherTiming;

    static constexpr const char* defaultSearchBase = "https://geocoding-api.open-meteo.com";
    static constexpr const char* defaultWeatherBase = "https://api.open-meteo.com";

    /** The two bases serve "/v1/search" and "/v1/forecast". The thread is not started here. */
    explicit WeatherService (juce::String searchBase = defaultSearchBase, juce::String weatherBase = defaultWeatherBase,
                             Timing timing = {});
    ~WeatherService() override;

    /** Asks for the conditions at these coordinates, labelled with name. Any thread. */
    void requestCoordinates (const juce::String& name, double lat, double lon);
    /** Asks for a place by name (trimmed); only spaces withdraws a search not yet taken. Any thread. */
    void requestCity (const juce::String& name);
    /** Copies the newest outcome once: true when there was one not yet taken. Any thread. */
    bool takeLatest (Result& result);
    /** A pass is under way. Any thread, no lock. */
    bool isBusy() const { return busy.load(); }

    /** Asks the thread to exit, wakes it and waits up to 15 s; true when it ended in time. */
    bool stop();

    void run() override;

private:
    juce::var getJson (const juce::URL& url, juce::String& error);
    Result pass (const juce::String& search, juce::String city, juce::String country, double lat, double lon);

    const juce::String searchBase, weatherBase;
    const Timing timing;

    juce::CriticalSection lock; // held only for copies, never across a request
    // A search and a coordinates request may wait side by side; each keeps its own name.
    juce::String pendingSearchName, pendingName;
    double pendingLat = 0.0, pendingLon = 0.0;
    bool searchPending = false, coordinatesPending = false;
    juce::String knownCity, knownCountry;
    double knownLat = 0.0, knownLon = 0.0;
    bool haveKnownPlace = false;
    Result latest;
    bool fresh = false;
    std::atomic<bool> busy{ false };
    http::CancellableRequest request; // so a stop can cancel the request under way
};

/** The weather of a current-conditions object, each value checked and bounded; missing, null or
    non-finite values take their fallbacks. */
Weather weatherFromCurrent (const juce::var& current);
} // namespace sv
