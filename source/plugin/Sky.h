#pragma once

// The weather place and the live reading: the weather client on its own thread, the place it was
// last asked about (saved with the state), the reading the housekeeping tick takes from it, and the
// place's seed that picks the automatic sound. The tick and the state restore write under a spin
// lock the audio side only tries.

#include "base/Weather.h"
#include "services/WeatherService.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <optional>

namespace sv::plugin
{
class Sky
{
public:
    /** The editor's copy of the weather place and live reading. */
    struct Status
    {
        juce::String city, country, placeLabel;
        bool live = false;           // the "live" parameter is on
        bool hasLiveWeather = false; // a live reading has arrived
        bool busy = false;           // the weather client is looking something up
        double latitude = 0.0, longitude = 0.0;
        std::int64_t timeMs = 0; // when the live reading was taken, ms since 1970
    };

    /** The place the weather is read for. */
    struct Place
    {
        juce::String city, country;
        double latitude = 0.0, longitude = 0.0;
    };

    /** Builds the weather client on searchBase and weatherBase; its thread starts in start(). */
    Sky (const juce::String& searchBase, const juce::String& weatherBase);
    ~Sky();

    /** Asks for the place's weather and starts the client's thread. Message thread. */
    void start();

    /** 32-bit FNV-1a over the text's code points. */
    static int placeSeedOf (const juce::String& text);

    /** The place now. Message thread (or a worker). */
    Place place() const;

    /** The place's city now. Any thread but the audio thread. */
    juce::String city() const;

    /** Sets the place, its seed and asks for its weather. Message thread. */
    void setPlace (const Place& place);

    /** A restored state's place: the city and country when given, coordinates that are missing keep
        the current ones, and nothing but the seed and the request when valid is false. Message thread. */
    void restorePlace (bool valid, const std::optional<juce::String>& city, const std::optional<juce::String>& country,
                       std::optional<double> latitude, std::optional<double> longitude);

    /** A copy of the place and reading for display; live says whether the "live" parameter is on. Message thread. */
    Status status (bool live);

    /** Takes the client's latest outcome, if any: a place and reading, or the status text of a
        failure. Message thread. */
    void takeLiveWeather();

    /** Stores a live reading as if the client had taken one. Message thread (tools and tests). */
    void setLiveWeather (const sv::Weather& weather);

    /** The live reading into now when one arrived and the lock is free; false leaves now alone. Audio thread. */
    bool readLiveWeather (sv::Weather& now) const noexcept;

    /** The live reading into now when one arrived, waiting for the lock; false leaves now alone.
        Message thread. */
    bool copyLiveWeather (sv::Weather& now) const;

    /** The place's seed. Any thread. */
    int placeSeed() const noexcept { return seed.load(); }

    /** The weather client. */
    sv::WeatherService& client() noexcept { return weather; }

private:
    friend struct SkyTestPeer;

    void ask(); // requests the current place's weather

    sv::WeatherService weather;
    juce::String cityName{ "Tokyo" }, countryName{ "Japan" }, placeLabel;
    double latitude = 35.6895, longitude = 139.6917;
    struct WeatherSlot
    {
        sv::Weather weather;
        bool valid = false;
        std::int64_t timeMs = 0; // milliseconds since 1970
    } weatherSlot;
    mutable juce::SpinLock placeLock;
    std::atomic<int> seed; // the tick writes it under placeLock, the block compares it outside

    JUCE_DECLARE_NON_COPYABLE (Sky)
};
} // namespace sv::plugin
