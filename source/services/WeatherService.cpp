// The weather client's thread: one request per pass, the service's replies read as untrusted input.

#include "services/WeatherService.h"

#include "base/JsonText.h"
#include "services/SameOrigin.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace sv
{
namespace
{
    const juce::String unreachableSentence = "Couldn't reach the weather service. Check your internet connection.";
    // Each try after the first takes one entry of pausesMs, so this may be at most that array's
    // size plus one: 3 + 1.
    constexpr int maxTries = 4;
    constexpr int maxRedirects = 5;
    constexpr size_t maxReplyBytes = 1 << 20; // a weather reply is a few kB; more is not one
    constexpr int maxNameLength = 100;
    // These are the names weatherFromCurrent reads; one dropped here would quietly turn into its
    // fallback there.
    const char* const currentKeys = "temperature_2m,relative_humidity_2m,is_day,precipitation,rain,showers,snowfall,weather_code,"
                                    "cloud_cover,pressure_msl,wind_speed_10m,wind_direction_10m";

    // The value of key as a number; absent, null, empty or non-finite gives the fallback.
    double num (const juce::var& object, const char* key, double fallback)
    {
        const auto& value = object[key];
        if (value.isVoid() || value.isUndefined() || value.toString().isEmpty())
            return fallback;
        const double d = value.isString() ? value.toString().getDoubleValue() : (double) value;
        return std::isfinite (d) ? d : fallback;
    }

    // Clamps as double before narrowing, so the float cast cannot overflow. The value must not be
    // NaN, which clamp would let through; num ensures that as long as its fallback is finite.
    float bounded (double value, double low, double high)
    {
        return (float) std::clamp (value, low, high);
    }

    // Fixed-point with exactly four digits after the point, whatever the C locale says.
    juce::String fourDigits (double value)
    {
        char text[64];
        const auto end = std::to_chars (text, text + sizeof (text), std::isfinite (value) ? value : 0.0, std::chars_format::fixed, 4);
        // to_chars writes no terminator, so the length comes from end.ptr. 51.50736 becomes
        // "51.5074".
        return juce::String (text, (size_t) (end.ptr - text));
    }

    juce::String nameFrom (const juce::var& value, const juce::String& fallback)
    {
        const auto text = value.isVoid() || value.isUndefined() ? juce::String() : value.toString().trim();
        return text.isEmpty() ? fallback : text.substring (0, maxNameLength);
    }

    juce::URL serviceUrl (const juce::String& base, const char* path)
    {
        return juce::URL (base.trimCharactersAtEnd ("/") + path);
    }
} // namespace

Weather weatherFromCurrent (const juce::var& current)
{
    Weather w;
    w.temperature = bounded (num (current, "temperature_2m", 15.0), -90.0, 60.0);
    w.humidity = bounded (num (current, "relative_humidity_2m", 60.0), 0.0, 100.0);
    w.daylight = num (current, "is_day", 1.0) > 0.5;
    // Rain and showers are added: 0.4 and 0.2 give 0.6. When their sum is not above zero, half of
    // the total precipitation stands in, so 3.0 gives 1.5.
    const double rain = num (current, "rain", 0.0) + num (current, "showers", 0.0);
    w.rain = bounded (rain > 0.0 ? rain : num (current, "precipitation", 0.0) * 0.5, 0.0, 1000.0);
    w.snow = bounded (num (current, "snowfall", 0.0), 0.0, 1000.0);
    // Clamped before the cast: a huge value converted to int is undefined.
    w.code = (int) std::clamp (num (current, "weather_code", 0.0), 0.0, 99.0);
    w.thunder = w.code > 94;
    w.fog = w.code == 45 || w.code == 48;
    w.clouds = bounded (num (current, "cloud_cover", 30.0), 0.0, 100.0);
    w.pressure = bounded (num (current, "pressure_msl", 1013.0), 850.0, 1090.0);
    w.wind = bounded (num (current, "wind_speed_10m", 8.0), 0.0, 1000.0);
    w.windDirection = bounded (num (current, "wind_direction_10m", 270.0), 0.0, 360.0);
    return w;
}

WeatherService::WeatherService (juce::String searchBaseToUse, juce::String weatherBaseToUse, Timing timingToUse)
    : juce::Thread ("Sky Vendale weather"), searchBase (std::move (searchBaseToUse)), weatherBase (std::move (weatherBaseToUse)),
      timing (timingToUse)
{
}

WeatherService::~WeatherService()
{
    // Must run here: once this destructor ends, the members that run() uses are destroyed, before
    // the base class's own destructor is reached.
    stop();
}

bool WeatherService::stop()
{
    // The flag goes first, so that a thread woken by notify or by the cancelled request finds it
    // set and leaves instead of starting another wait or try.
    signalThreadShouldExit();
    notify();
    request.cancel();
    return stopThread (15000);
}

void WeatherService::requestCoordinates (const juce::String& name, double lat, double lon)
{
    {
        // Name, coordinates and flag change together, so run() cannot pair one place's name with
        // another's position. A second call before the thread takes the first replaces it.
        const juce::ScopedLock sl (lock);
        pendingName = name;
        pendingLat = lat;
        pendingLon = lon;
        coordinatesPending = true;
    }
    notify();
}

void WeatherService::requestCity (const juce::String& name)
{
    {
        const juce::ScopedLock sl (lock);
        pendingSearchName = name.trim();
        searchPending = pendingSearchName.isNotEmpty();
    }
    notify();
}

bool WeatherService::takeLatest (Result& result)
{
    const juce::ScopedLock sl (lock);
    if (!fresh)
        return false;
    // An outcome published before the last one was taken overwrites it, so a slow caller sees only
    // the newest.
    result = latest;
    fresh = false;
    return true;
}

void WeatherService::run()
{
    // A wake-up left over from a request already served must not start an early refresh.
    juce::uint32 lastPassEnd = 0;
    // Unsigned subtraction stays right when the millisecond counter wraps after about 49.7 days.
    // The cap of 2^30 keeps the int positive: 3000000000 ms would otherwise turn negative.
    auto sinceLastPass = [&] { return (int) std::min<juce::uint32> (juce::Time::getMillisecondCounter() - lastPassEnd, 1u << 30); };

    while (!threadShouldExit())
    {
        juce::String search, city, country;
        double lat = 0.0, lon = 0.0;
        bool work = true;
        {
            const juce::ScopedLock sl (lock);
            // One job per pass: a typed search comes first, then coordinates, then the refresh. A
            // request that is not chosen stays pending and is picked up on a later turn of the
            // loop.
            if (searchPending)
            {
                search = pendingSearchName;
                searchPending = false;
            }
            else if (coordinatesPending)
            {
                city = pendingName;
                lat = pendingLat;
                lon = pendingLon;
                coordinatesPending = false;
            }
            else if (haveKnownPlace && sinceLastPass() >= timing.refreshMs)
            {
                // search stays empty on a refresh, so pass() skips the lookup and reuses the
                // stored place.
                city = knownCity;
                country = knownCountry;
                lat = knownLat;
                lon = knownLon;
            }
            else
            {
                work = false;
            }
            if (work)
                busy = true;
        }

        if (work)
        {
            // Runs without the lock, since it may take many seconds and callers must still be able
            // to post requests and take results.
            auto result = pass (search, city, country, lat, lon);
            {
                const juce::ScopedLock sl (lock);
                // A failed pass leaves the known place alone, so a mistyped search does not stop
                // the refresh of the last good one.
                if (result.ok)
                {
                    knownCity = result.city;
                    knownCountry = result.country;
                    knownLat = result.lat;
                    knownLon = result.lon;
                    haveKnownPlace = true;
                }
                latest = std::move (result);
                fresh = true;
            }
            // Cleared after publishing, so a caller that sees busy drop can already take the
            // outcome.
            busy = false;
            // Set after failures too, so a failed refresh is tried again only after a full
            // refreshMs.
            lastPassEnd = juce::Time::getMillisecondCounter();
        }

        bool more, known;
        {
            const juce::ScopedLock sl (lock);
            // A request made during the pass may have had its notify used up by a pause in
            // getJson, so the flags decide whether to sleep. One made after this check leaves the
            // event signalled, and wait returns at once.
            more = searchPending || coordinatesPending;
            // With a known place only the rest of the interval is slept: 900000 - 300000 = 600000
            // ms. The minimum of 1 matters because a negative time-out would wait for ever.
            known = haveKnownPlace;
        }
        // A stop that came during the pass may already have used up its wake-up.
        if (!more && !threadShouldExit())
            wait (known ? std::max (1, timing.refreshMs - sinceLastPass()) : timing.refreshMs);
    }
}

WeatherService::Result WeatherService::pass (const juce::String& search, juce::String city, juce::String country, double lat, double lon)
{
    Result result;
    juce::String error;

    if (search.isNotEmpty())
    {
        const auto url = serviceUrl (searchBase, "/v1/search")
                             .withParameter ("name", search)
                             .withParameter ("count", "1")
                             .withParameter ("language", "en");
        const auto reply = getJson (url, error);
        // After a failed request reply is void, and looking up a property of it gives void again,
        // so found is null for a failure and for a missing list alike; error tells the two apart.
        const auto* found = reply["results"].getArray();
        if (found == nullptr || found->isEmpty())
        {
            result.city = search;
            result.status = error.isNotEmpty() ? error : "Couldn't find \"" + search + "\". Try another spelling.";
            return result;
        }
        const auto& first = found->getReference (0);
        city = nameFrom (first["name"], search);
        country = nameFrom (first["country"], {});
        lat = std::clamp (num (first, "latitude", 0.0), -90.0, 90.0);
        lon = std::clamp (num (first, "longitude", 0.0), -180.0, 180.0);
    }

    // Filled in before the forecast request, so that a failed reading still names its place.
    result.city = city;
    result.country = country;
    result.lat = lat;
    result.lon = lon;
    const auto url = serviceUrl (weatherBase, "/v1/forecast")
                         .withParameter ("latitude", fourDigits (lat))
                         .withParameter ("longitude", fourDigits (lon))
                         .withParameter ("current", currentKeys)
                         .withParameter ("timezone", "auto");
    const auto reply = getJson (url, error);
    if (const auto& current = reply["current"]; current.getDynamicObject() != nullptr)
    {
        result.weather = weatherFromCurrent (current);
        result.ok = true;
        result.time = juce::Time::currentTimeMillis();
    }
    else
    {
        result.status = error.isNotEmpty() ? error : "Weather not available right now";
    }
    return result;
}

// Up to four tries; a try counts only when the status is 200 and the whole body, at most 1 MiB, is a
// JSON object. The exit request is checked before every try and pause and between the body's pieces.
juce::var WeatherService::getJson (const juce::URL& url, juce::String& error)
{
    for (int attempt = 0; attempt < maxTries; ++attempt)
    {
        if (attempt > 0)
        {
            // The whole pause, unless a stop ends it: a new request waits for the next pass anyway.
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timing.pausesMs[(size_t) attempt - 1];
            while (!threadShouldExit() && juce::Time::getMillisecondCounter() < end)
                wait ((int) (end - juce::Time::getMillisecondCounter()));
        }
        if (threadShouldExit())
            break;

        // Redirects are followed here, and only within the service's own scheme, host and port.
        std::unique_ptr<juce::WebInputStream> stream;
        juce::String next;
        // One first request plus up to five redirects, so six opens at most per try.
        for (int hop = 0; hop <= maxRedirects; ++hop)
        {
            stream = request.open (hop == 0 ? url : juce::URL (next), "User-Agent: Skyvendale/0.1", timing.connectTimeoutMs,
                                   [this] { return threadShouldExit(); });
            if (stream == nullptr || !http::isRedirect (stream->getStatusCode()))
                break;
            next = http::resolve (url, stream->getResponseHeaders()["Location"].trim()); // every hop so far kept url's origin
            request.release (stream);
            // A target outside the origin ends the hops before it is opened.
            if (!http::sameOrigin (juce::URL (next), url))
                break;
        }
        // An unknown length is reported as -1 and passes this test, so the bytes are counted again
        // while reading.
        if (stream == nullptr || stream->getStatusCode() != 200 || stream->getTotalLength() > (juce::int64) maxReplyBytes)
        {
            request.release (stream);
            continue;
        }

        juce::MemoryOutputStream body;
        bool whole = true;
        // Big pieces: the framework's web stream moves what it holds back by each piece read, so 1 KiB
        // pieces made a 1 MiB reply take seconds. A stop cancels the stream, which ends a long read.
        std::vector<char> piece (64 * 1024);
        for (;;)
        {
            if (threadShouldExit())
            {
                whole = false;
                break;
            }
            const auto got = stream->read (piece.data(), (int) piece.size());
            if (got <= 0)
                break;
            // Tested before writing, so body never holds more than 1048576 bytes; exactly that
            // many is still accepted.
            if (body.getDataSize() + (size_t) got > maxReplyBytes)
            {
                whole = false;
                break;
            }
            body.write (piece.data(), (size_t) got);
        }
        // read() returns 0 or less both at the end and on a broken connection; isError separates
        // them and must be asked before the stream is released.
        const auto complete = whole && !stream->isError();
        request.release (stream);
        if (!complete)
            continue;

        juce::var parsed;
        if (sv::parseJson (juce::String::fromUTF8 ((const char*) body.getData(), (int) body.getDataSize()), parsed).wasOk() &&
            parsed.getDynamicObject() != nullptr)
        {
            error.clear();
            return parsed;
        }
    }
    // Reached when every try failed and also on a stop. Callers get a void var and recognise the
    // failure by error.
    error = unreachableSentence;
    return {};
}
} // namespace sv
