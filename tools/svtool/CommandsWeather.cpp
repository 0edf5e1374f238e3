// svtool weather: one request of the weather client, and the outcome it publishes.

#include "Svtool.h"

#include "services/WeatherFile.h"
#include "services/WeatherService.h"

#include <chrono>
#include <thread>

namespace svtool
{
namespace
{
    // Runs one request through a WeatherService and waits for its outcome. A failed lookup is
    // still an outcome and is returned with ok false; a minute without one throws.
    juce::var weather (const Args& args)
    {
        const bool byCity = args.has ("city");
        // Just one way of naming the place is allowed. The first test catches --city together with
        // a coordinate, and also neither of them; the second catches --lat without --lon or the
        // reverse.
        if (byCity == (args.has ("lat") || args.has ("lon")) || (!byCity && !(args.has ("lat") && args.has ("lon"))))
            throw UsageError ("give --city NAME, or --lat and --lon");
        const auto base = args.option ("url");
        if (args.has ("url") && !(base.startsWith ("http://") || base.startsWith ("https://")))
            throw UsageError ("--url takes an http:// or https:// base");

        // A --url base serves both the search and the weather requests. An empty one was refused
        // above, so an empty base here means that the option was not given.
        sv::WeatherService service (base.isNotEmpty() ? base : sv::WeatherService::defaultSearchBase,
                                    base.isNotEmpty() ? base : sv::WeatherService::defaultWeatherBase);
        if (byCity)
        {
            service.requestCity (args.option ("city"));
        }
        else
        {
            const auto lat = args.number ("lat", 0.0), lon = args.number ("lon", 0.0);
            // Written as a negated range so that NaN is refused too.
            if (!(lat >= -90.0 && lat <= 90.0 && lon >= -180.0 && lon <= 180.0))
                throw UsageError ("--lat takes -90 to 90 and --lon -180 to 180");
            service.requestCoordinates (args.option ("name"), lat, lon);
        }
        // The thread starts once the request is in, so a range error above throws before there is
        // a thread to stop.
        service.startThread (juce::Thread::Priority::low);

        sv::WeatherService::Result result;
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes (1);
        while (!service.takeLatest (result))
        {
            if (std::chrono::steady_clock::now() > end)
                throw Failure ("the weather client gave no outcome within a minute");
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        return object ({ { "ok", result.ok },
                         { "city", result.city },
                         { "country", result.country },
                         { "status", result.status },
                         { "lat", result.lat },
                         { "lon", result.lon },
                         { "time", result.time },
                         { "weather", sv::weatherToJson (result.weather) } });
    }

    const Registration weatherCommands ({
        { "weather", "(--city NAME | --lat LAT --lon LON [--name NAME]) [--url BASE]",
          "look a place up or read the weather at coordinates, as the weather client does (--url: both services' base)", weather },
    });
} // namespace
} // namespace svtool
