// The weather client against a fake service on 127.0.0.1: what it asks, how it reads the replies, the
// order of its work, its failures and that it never blocks its callers.

#include "services/WeatherService.h"

#include "support/FakeHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;
using svtest::FakeHttpServer;
using svtest::FakeReply;

double secondsSince (Clock::time_point start)
{
    // The steady clock does not jump when the system time is set, so the limits measured with it
    // hold.
    return std::chrono::duration<double> (Clock::now() - start).count();
}

juce::var parse (const char* json)
{
    return juce::JSON::parse (juce::String (json));
}

// The values differ from the fallbacks so that a reading can be told from a default: is_day 0
// against daylight true, 21.5 against 15 degrees. Rain 0.3 and showers 0.2 add up to 0.5, although
// precipitation is 0.
const char* const goodCurrent = R"({ "current": { "temperature_2m": 21.5, "relative_humidity_2m": 40, "is_day": 0, "precipitation": 0,
    "rain": 0.3, "showers": 0.2, "snowfall": 0, "weather_code": 3, "cloud_cover": 80, "pressure_msl": 1001,
    "wind_speed_10m": 14, "wind_direction_10m": 90 } })";

// Three pauses mean up to four tries. At 10 ms each, a pass that fails on every try spends 30 ms
// pausing, where the default pauses take 3.6 s.
sv::WeatherService::Timing quick()
{
    sv::WeatherService::Timing t;
    t.connectTimeoutMs = 1000;
    t.pausesMs = { 10, 10, 10 };
    return t;
}

// Starts the client and waits for its first outcome.
sv::WeatherService::Result firstOutcome (sv::WeatherService& service, double timeoutSeconds = 30.0)
{
    // Tests call this again on the same service to get the next outcome, so a running thread is
    // left alone. Requests made before the first call are already queued when the thread starts.
    if (!service.isThreadRunning())
        service.startThread (juce::Thread::Priority::low);
    sv::WeatherService::Result result;
    const auto start = Clock::now();
    // takeLatest does not wait: it returns false until an outcome is there and hands each one out
    // once, hence the polling.
    while (!service.takeLatest (result))
    {
        if (secondsSince (start) > timeoutSeconds)
        {
            // Records the failure without ending the test, so the caller goes on with a default
            // Result and its own checks may fail as well.
            ADD_FAILURE() << "no outcome within " << timeoutSeconds << " s";
            break;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return result;
}

// GoogleTest builds a new fixture for each test, so the server starts without replies or recorded
// requests from another test. Members are built in order, so noProxy is in place before the server
// and outlives it.
struct WeatherServiceTest : ::testing::Test
{
    svtest::NoProxyEnvironment noProxy;
    FakeHttpServer server;
};
} // namespace

TEST (WeatherReading, MapsAndBoundsEachValue)
{
    const auto inf = std::numeric_limits<double>::infinity();
    // Builds the object from C++ values because JSON text has no way to write infinity. The
    // returned var holds a counted reference to the DynamicObject, which frees it in the end.
    auto withCurrent = [] (std::initializer_list<std::pair<const char*, juce::var>> values)
    {
        auto* o = new juce::DynamicObject();
        for (auto& [k, v] : values)
            o->setProperty (k, v);
        return juce::var (o);
    };
    struct Case
    {
        const char* name;
        juce::var current;
        // A function instead of an expected Weather, so that a case can check just the fields it
        // is about and allow a tolerance for sums such as 0.3 + 0.2.
        std::function<void (const sv::Weather&)> check;
    };
    const Case cases[] = {
        { "an empty object gives the fallbacks", parse ("{}"),
          [] (const sv::Weather& w)
          {
              EXPECT_EQ (w.temperature, 15.0f);
              EXPECT_EQ (w.rain, 0.0f);
              EXPECT_EQ (w.snow, 0.0f);
              EXPECT_EQ (w.humidity, 60.0f);
              EXPECT_TRUE (w.daylight);
              EXPECT_EQ (w.clouds, 30.0f);
              EXPECT_EQ (w.pressure, 1013.0f);
              EXPECT_EQ (w.wind, 8.0f);
              EXPECT_EQ (w.windDirection, 270.0f);
              EXPECT_EQ (w.code, 0);
              EXPECT_FALSE (w.thunder || w.fog);
          } },
        { "null counts as absent", parse (R"({ "temperature_2m": null, "cloud_cover": null })"),
          [] (const sv::Weather& w)
          {
              EXPECT_EQ (w.temperature, 15.0f);
              EXPECT_EQ (w.clouds, 30.0f);
          } },
        { "no rain or showers: half the precipitation", parse (R"({ "rain": 0, "showers": 0, "precipitation": 1.2 })"),
          [] (const sv::Weather& w) { EXPECT_NEAR (w.rain, 0.6f, 1e-6f); } },
        { "rain and showers add up, precipitation ignored", parse (R"({ "rain": 0.3, "showers": 0.2, "precipitation": 9 })"),
          [] (const sv::Weather& w) { EXPECT_NEAR (w.rain, 0.5f, 1e-6f); } },
        { "daylight above one half", parse (R"({ "is_day": 0.4 })"), [] (const sv::Weather& w) { EXPECT_FALSE (w.daylight); } },
        { "code truncated", parse (R"({ "weather_code": 61.9 })"), [] (const sv::Weather& w) { EXPECT_EQ (w.code, 61); } },
        { "non-finite values take their fallbacks", withCurrent ({ { "temperature_2m", inf }, { "wind_speed_10m", -inf } }),
          [] (const sv::Weather& w)
          {
              // Infinity is replaced by the fallback, not bounded: it gives 15, whereas the finite
              // 1e300 in the next case gives the upper limit of 60.
              EXPECT_EQ (w.temperature, 15.0f);
              EXPECT_EQ (w.wind, 8.0f);
          } },
        { "everything bounded", parse (R"({ "temperature_2m": 1e300, "relative_humidity_2m": -5, "cloud_cover": 250, "weather_code": 1e300,
                      "wind_direction_10m": 720, "rain": -3, "snowfall": -1, "wind_speed_10m": -4, "pressure_msl": 5 })"),
          [] (const sv::Weather& w)
          {
              EXPECT_EQ (w.temperature, 60.0f);
              EXPECT_EQ (w.humidity, 0.0f);
              EXPECT_EQ (w.clouds, 100.0f);
              // 1e300 does not fit an int, and converting it directly would be undefined
              // behaviour, so the bound has to be applied while the value is still a double.
              EXPECT_EQ (w.code, 99);
              // Directions are bounded, not wrapped: 720 becomes 360 and not 0.
              EXPECT_EQ (w.windDirection, 360.0f);
              EXPECT_EQ (w.rain, 0.0f);
              EXPECT_EQ (w.snow, 0.0f);
              EXPECT_EQ (w.wind, 0.0f);
              EXPECT_EQ (w.pressure, 850.0f);
          } },
        { "a negative code is 0", parse (R"({ "weather_code": -1e300 })"), [] (const sv::Weather& w) { EXPECT_EQ (w.code, 0); } },
    };
    for (auto& c : cases)
    {
        // Adds the case name to failures reported inside the check functions, whose own lines do
        // not tell which case ran.
        SCOPED_TRACE (c.name);
        c.check (sv::weatherFromCurrent (c.current));
    }

    // Tests the edges: 94 is just below the thunder codes, and 47 lies between the fog codes 45
    // and 48 without being one, so fog is not a plain range.
    for (auto [code, thunder, fog] : { std::tuple{ 95, true, false },
                                       { 96, true, false },
                                       { 99, true, false },
                                       { 94, false, false },
                                       { 45, false, true },
                                       { 48, false, true },
                                       { 47, false, false } })
    {
        // The pointer from toRawUTF8 belongs to a temporary String that lives until the end of
        // this statement. That is long enough, since parse copies the text into its own String.
        auto w = sv::weatherFromCurrent (parse (("{ \"weather_code\": " + juce::String (code) + " }").toRawUTF8()));
        EXPECT_EQ (w.thunder, thunder) << code;
        EXPECT_EQ (w.fog, fog) << code;
    }
}

TEST_F (WeatherServiceTest, CoordinatesAreSentAsTheServiceExpectsAndTheReadingPublishedOnce)
{
    server.on ("/v1/forecast", FakeReply::text (goodCurrent));
    sv::WeatherService service (server.base(), server.base(), quick());
    service.requestCoordinates ("Sydney", -33.86882, 151.20929);
    // Taken before the thread starts, so the time stamped on the reading cannot be earlier.
    const auto before = juce::Time::currentTimeMillis();
    const auto result = firstOutcome (service);

    EXPECT_TRUE (result.ok);
    EXPECT_EQ (result.city, "Sydney");
    EXPECT_EQ (result.country, "");
    EXPECT_EQ (result.status, "");
    // The result keeps the latitude as given, while the query carries four decimals: -33.86882 is
    // sent as -33.8688 and 151.20929 as 151.2093.
    EXPECT_DOUBLE_EQ (result.lat, -33.86882);
    EXPECT_GE (result.time, before);
    EXPECT_EQ (result.weather.temperature, 21.5f);
    EXPECT_NEAR (result.weather.rain, 0.5f, 1e-6f);
    EXPECT_FALSE (result.weather.daylight);
    EXPECT_EQ (result.weather.code, 3);

    sv::WeatherService::Result again;
    // The outcome was handed out above, and one pass must not publish it a second time.
    EXPECT_FALSE (service.takeLatest (again));

    const auto requests = server.requests();
    // An ASSERT, because requests[0] below would be out of range on an empty list.
    ASSERT_EQ (requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ (r.method, "GET");
    EXPECT_EQ (r.path, "/v1/forecast");
    // StringArray compares element by element, so the order of the keys is checked along with
    // their names.
    EXPECT_EQ (r.queryKeys(), juce::StringArray ({ "latitude", "longitude", "current", "timezone" }));
    EXPECT_EQ (r.query ("latitude"), "-33.8688");
    EXPECT_EQ (r.query ("longitude"), "151.2093");
    EXPECT_EQ (r.query ("current"), "temperature_2m,relative_humidity_2m,is_day,precipitation,rain,showers,snowfall,weather_code,"
                                    "cloud_cover,pressure_msl,wind_speed_10m,wind_direction_10m");
    EXPECT_EQ (r.query ("timezone"), "auto");
    EXPECT_EQ (r.headers.getValue ("User-Agent", {}), "Skyvendale/0.1");
}

TEST_F (WeatherServiceTest, ASearchSendsTheTypedNameAndTakesThePlaceFound)
{
    // The second reply has coordinates but no name or country. The city then falls back to the
    // typed text without its outer spaces, and the country stays empty.
    struct Case
    {
        const char* reply;
        const char* city;
        const char* country;
    };
    const Case cases[] = {
        { R"({ "results": [ { "name": "São Paulo", "country": "Brazil", "latitude": -23.5475, "longitude": -46.63611 } ] })", "São Paulo",
          "Brazil" },
        { R"({ "results": [ { "latitude": -23.5475, "longitude": -46.63611 } ] })", "São Paulo & Co", "" },
    };
    for (auto& c : cases)
    {
        // A server for each case keeps the request counts below to that case alone.
        FakeHttpServer fake;
        fake.on ("/v1/search", FakeReply::text (c.reply)); // sent as the UTF-8 bytes written here
        fake.on ("/v1/forecast", FakeReply::text (goodCurrent));
        sv::WeatherService service (fake.base(), fake.base(), quick());
        // The outer spaces must go, and the inner space, the accent and the ampersand must be
        // escaped. A bare ampersand would end the name at "São Paulo " and start another query
        // key, which the key list below would show.
        service.requestCity (juce::String::fromUTF8 ("  São Paulo & Co "));
        const auto result = firstOutcome (service);
        EXPECT_TRUE (result.ok);
        EXPECT_EQ (result.city, juce::String::fromUTF8 (c.city));
        EXPECT_EQ (result.country, c.country);
        EXPECT_DOUBLE_EQ (result.lon, -46.63611);

        const auto searches = fake.requestsFor ("/v1/search");
        ASSERT_EQ (searches.size(), 1u);
        EXPECT_EQ (searches[0].queryKeys(), juce::StringArray ({ "name", "count", "language" }));
        EXPECT_EQ (searches[0].query ("name"), juce::String::fromUTF8 ("São Paulo & Co"));
        // Looks at the raw target, because a bare space there would end it early in the HTTP
        // request line. The decoded query above could not show this.
        EXPECT_FALSE (searches[0].target.contains (" ")) << searches[0].target;
        EXPECT_EQ (searches[0].query ("count"), "1");
        EXPECT_EQ (searches[0].query ("language"), "en");
        ASSERT_EQ (fake.requestsFor ("/v1/forecast").size(), 1u);
        EXPECT_EQ (fake.requestsFor ("/v1/forecast")[0].query ("longitude"), "-46.6361");
    }
}

TEST_F (WeatherServiceTest, FailedPassesSayWhyAndPublishTheDefaultWeather)
{
    const auto unreachable = juce::String ("Couldn't reach the weather service. Check your internet connection.");
    // The filler alone is 1,048,576 + 10 characters, just over 1 MiB. The text is valid JSON
    // without results, so if it were accepted the status would say the place wasn't found. The
    // unreachable message therefore shows that the size was refused.
    std::string huge = "{ \"current\": {}, \"pad\": \"" + std::string ((1 << 20) + 10, 'x') + "\" }";
    FakeReply hugeNoLength = FakeReply::text (huge);
    // Without a declared length the client cannot refuse the body up front and has to apply the
    // limit while reading.
    hugeNoLength.noLength = true;
    FakeReply never;
    never.neverAnswer = true;
    struct Case
    {
        const char* name;
        FakeReply search, forecast;
        juce::String status;
        // A well-formed answer without a place is final and is asked for once. The other failures
        // are tried again after each of the three pauses, which makes four requests.
        int tries; // requests of the failing path
    };
    const Case cases[] = {
        { "nothing found", FakeReply::text (R"({ "results": [] })"), {}, "Couldn't find \"Nowhere\". Try another spelling.", 1 },
        { "no results key",
          FakeReply::text (R"({ "generationtime_ms": 0.1 })"),
          {},
          "Couldn't find \"Nowhere\". Try another spelling.",
          1 },
        { "a server error is not a place not found", FakeReply::text (R"({ "results": [] })", 500), {}, unreachable, 4 },
        { "malformed JSON", FakeReply::text (R"({ "results": [ )"), {}, unreachable, 4 },
        { "a JSON array", FakeReply::text (R"([ { "name": "x" } ])"), {}, unreachable, 4 },
        { "a body over 1 MiB with its length", FakeReply::text (huge), {}, unreachable, 4 },
        { "a body over 1 MiB without a length", hugeNoLength, {}, unreachable, 4 },
        { "never answering", never, {}, unreachable, 4 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FakeHttpServer fake;
        fake.on ("/v1/search", c.search);
        sv::WeatherService service (fake.base(), fake.base(), quick());
        service.requestCity ("Nowhere");
        const auto result = firstOutcome (service);
        EXPECT_FALSE (result.ok);
        EXPECT_EQ (result.status, c.status);
        // The typed name is reported even though no place was found. The coordinates and the time
        // stay 0 because there is no place and no reading.
        EXPECT_EQ (result.city, "Nowhere");
        EXPECT_EQ (result.lat, 0.0);
        EXPECT_EQ (result.time, 0);
        EXPECT_EQ (result.weather, sv::Weather());
        EXPECT_EQ ((int) fake.requestsFor ("/v1/search").size(), c.tries);
        // A failed search ends the pass, so no forecast may be asked for without coordinates.
        EXPECT_TRUE (fake.requestsFor ("/v1/forecast").empty());
    }

    // The forecast's own failures keep the place of the pass.
    const struct
    {
        FakeReply forecast;
        juce::String status;
    } forecasts[] = {
        { FakeReply::text (R"({ "hourly": {} })"), "Weather not available right now" },
        { FakeReply::text (R"({ "current": [ 1, 2 ] })"), "Weather not available right now" },
        { FakeReply::text ("", 500), unreachable },
    };
    // A JSON object without a usable "current" means the service answered but has no weather, so
    // its status differs from the one for a server error. City and latitude are those of the
    // request in either case.
    for (auto& f : forecasts)
    {
        FakeHttpServer fake;
        fake.on ("/v1/forecast", f.forecast);
        sv::WeatherService service (fake.base(), fake.base(), quick());
        service.requestCoordinates ("Oslo", 59.91, 10.75);
        const auto result = firstOutcome (service);
        EXPECT_FALSE (result.ok);
        EXPECT_EQ (result.status, f.status);
        EXPECT_EQ (result.city, "Oslo");
        EXPECT_EQ (result.lat, 59.91);
        EXPECT_EQ (result.weather, sv::Weather());
    }

    // Nothing listening at all.
    int closedPort;
    {
        // The server exists only to obtain a port number. It is destroyed at the closing brace,
        // before the client tries that port.
        FakeHttpServer gone;
        closedPort = gone.port();
    }
    sv::WeatherService service ("http://127.0.0.1:" + juce::String (closedPort), "http://127.0.0.1:" + juce::String (closedPort), quick());
    service.requestCoordinates ("Oslo", 59.91, 10.75);
    EXPECT_EQ (firstOutcome (service).status, unreachable);
}

TEST_F (WeatherServiceTest, SlowRepliesAndOneRedirectSucceedAndAChainOfSixFails)
{
    FakeReply slow = FakeReply::text (goodCurrent);
    slow.delayMs = 1000;
    server.on ("/v1/forecast", slow);
    {
        auto timing = quick();
        // The reply takes 1000 ms, exactly the connect time-out of quick(), so the limit is raised
        // to leave a clear margin.
        timing.connectTimeoutMs = 5000;
        sv::WeatherService service (server.base(), server.base(), timing);
        service.requestCoordinates ("Slow", 1, 2);
        EXPECT_TRUE (firstOutcome (service).ok);
        // A single request shows that the client waited for the slow reply and did not succeed
        // through a second try.
        EXPECT_EQ (server.requestsFor ("/v1/forecast").size(), 1u);
    }

    // /hop/N redirects to /hop/N-1; /hop/0 is the reply.
    FakeHttpServer hops;
    hops.on ("/v1/forecast", FakeReply::redirect (hops.base() + "/hop/0"));
    // Hop 1 redirects with a full address and the others with a bare path, so the long chain mixes
    // both forms.
    for (int n = 1; n <= 5; ++n)
        hops.on ("/hop/" + juce::String (n), FakeReply::redirect (n == 1 ? hops.base() + "/hop/0" : "/hop/" + juce::String (n - 1)));
    hops.on ("/hop/0", FakeReply::text (goodCurrent));
    {
        sv::WeatherService service (hops.base(), hops.base(), quick());
        service.requestCoordinates ("One hop", 1, 2);
        EXPECT_TRUE (firstOutcome (service).ok);
    }
    // The chain runs from the forecast to hops 5, 4, 3, 2, 1 and 0, which is one redirect more
    // than the five hop entries.
    hops.on ("/v1/forecast", FakeReply::redirect ("/hop/5")); // six redirects in all
    {
        sv::WeatherService service (hops.base(), hops.base(), quick());
        service.requestCoordinates ("Six hops", 1, 2);
        const auto result = firstOutcome (service);
        EXPECT_FALSE (result.ok);
        // Both passes use the same server, so the count includes the one-hop pass. A second
        // request would mean that some try followed all six redirects.
        EXPECT_TRUE (hops.requestsFor ("/hop/0").size() == 1u) << "only the one-hop pass reached the end";
    }
}

// A redirect to another port, host or protocol is never followed: a reply on 127.0.0.1 once sent the
// client to another port's service, whose answer it took, and to an ftp:// address.
TEST_F (WeatherServiceTest, RedirectsLeadNowhereButTheServiceItself)
{
    // Would give a perfectly good reading, so a client that followed a redirect here would report
    // success as well as leave a connection behind.
    FakeHttpServer elsewhere;
    elsewhere.on ("/v1/forecast", FakeReply::text (goodCurrent));
    const struct
    {
        const char* what;
        juce::String location;
    } away[] = {
        { "another port", elsewhere.base() + "/v1/forecast" },
        { "another protocol", "ftp://127.0.0.1:" + juce::String (elsewhere.port()) + "/v1/forecast" },
        { "another host", "http://localhost:" + juce::String (server.port()) + "/v1/same" },
        { "protocol-relative to another port", "//127.0.0.1:" + juce::String (elsewhere.port()) + "/v1/forecast" },
    };
    // The "localhost" case points at this path on the same port. Only the host name differs from
    // the service's address, and that alone must stop the client.
    server.on ("/v1/same", FakeReply::text (goodCurrent));
    for (const auto& a : away)
    {
        SCOPED_TRACE (a.what);
        server.on ("/v1/forecast", FakeReply::redirect (a.location));
        sv::WeatherService service (server.base(), server.base(), quick());
        service.requestCoordinates ("Away", 1, 2);
        const auto result = firstOutcome (service);
        EXPECT_FALSE (result.ok);
        EXPECT_EQ (result.status, "Couldn't reach the weather service. Check your internet connection.");
    }
    // Counts connections instead of requests, so an attempt that connects but sends no HTTP
    // request, as an ftp client might, is noticed too.
    EXPECT_EQ (elsewhere.connections(), 0);
    EXPECT_TRUE (server.requestsFor ("/v1/same").empty());

    // Within the service itself, by path or in full, the redirect still leads to the reading.
    for (const auto& location : { juce::String ("/v1/same"), server.base() + "/v1/same" })
    {
        // Also uses status 307, so a temporary redirect that keeps the method is followed within
        // the service.
        server.on ("/v1/forecast", FakeReply::redirect (location, 307));
        sv::WeatherService service (server.base(), server.base(), quick());
        service.requestCoordinates ("Here", 1, 2);
        EXPECT_TRUE (firstOutcome (service).ok) << location;
    }
}

TEST_F (WeatherServiceTest, WorkIsTakenInOrderAndEachRequestKeepsItsOwnName)
{
    // The reply holds no name, so each outcome has to carry the name from its own request.
    server.on ("/v1/search",
               [] (const svtest::FakeRequest& r) { return FakeReply::text (R"({ "results": [ { "latitude": 10, "longitude": 20 } ] })"); });
    server.on ("/v1/forecast", FakeReply::text (goodCurrent));
    sv::WeatherService service (server.base(), server.base(), quick());

    // Queued before the thread runs: two searches, then a coordinates request.
    service.requestCity ("Bergen");
    // Replaces the waiting search for Bergen, which is never sent: the server must see one search,
    // for Trondheim.
    service.requestCity ("Trondheim");
    // Does not replace the waiting search. Both are carried out, the search first, and each asks
    // for its own forecast, which gives the two forecast requests below.
    service.requestCoordinates ("Home", 1.5, 2.5);
    const auto first = firstOutcome (service);
    const auto second = firstOutcome (service);
    EXPECT_EQ (first.city, "Trondheim");
    EXPECT_EQ (first.lat, 10.0);
    EXPECT_EQ (second.city, "Home");
    EXPECT_EQ (second.lat, 1.5);
    const auto searches = server.requestsFor ("/v1/search");
    ASSERT_EQ (searches.size(), 1u);
    EXPECT_EQ (searches[0].query ("name"), "Trondheim");
    EXPECT_EQ (server.requestsFor ("/v1/forecast").size(), 2u);
}

TEST_F (WeatherServiceTest, OnlySpacesWithdrawsASearchAndNothingPendingAsksNothing)
{
    sv::WeatherService service (server.base(), server.base(), quick());
    service.requestCity ("Bergen");
    // Nothing is left after trimming, which withdraws the search for Bergen and does not start a
    // new one.
    service.requestCity ("   ");
    service.startThread (juce::Thread::Priority::low);
    // That nothing happens can only be seen by giving the running thread time to do something
    // wrong.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    sv::WeatherService::Result result;
    EXPECT_FALSE (service.takeLatest (result));
    EXPECT_FALSE (service.isBusy());
    EXPECT_EQ (server.connections(), 0);
}

TEST_F (WeatherServiceTest, AFailedPassKeepsTheKnownPlaceForTheRefresh)
{
    server.on ("/v1/forecast", FakeReply::text (goodCurrent));
    server.on ("/v1/search", FakeReply::text (R"({ "results": [] })"));
    auto timing = quick();
    // Short enough for the test to wait for a refresh, yet long enough to leave room for the
    // failing search before it.
    timing.refreshMs = 1000;
    sv::WeatherService service (server.base(), server.base(), timing);
    service.requestCoordinates ("Home", 1.5, 2.5);
    EXPECT_TRUE (firstOutcome (service).ok);
    service.requestCity ("Atlantis");
    EXPECT_FALSE (firstOutcome (service).ok);
    // No request is made for this third outcome; it comes from the refresh. Had the failed search
    // replaced the known place, the city would not be Home at latitude 1.5.
    const auto refresh = firstOutcome (service);
    EXPECT_TRUE (refresh.ok);
    EXPECT_EQ (refresh.city, "Home");
    EXPECT_EQ (refresh.lat, 1.5);
}

TEST_F (WeatherServiceTest, CallersNeverWaitOnAHungReplyAndTheThreadStopsWithoutTheKill)
{
    FakeReply never;
    never.neverAnswer = true;
    server.on ("/v1/forecast", never);
    // The 200,000 leading spaces are valid JSON whitespace. At 200 bytes every 100 ms they take
    // 1000 slices, about 100 s, so data keeps arriving while the reply stays unfinished far beyond
    // the limits below.
    FakeReply trickle = FakeReply::text (std::string (200000, ' ') + goodCurrent);
    trickle.bytesPerSlice = 200;
    trickle.sliceMs = 100;
    server.on ("/trickle/v1/forecast", trickle);

    // Covers both ways to hang, a reply that does not come and one that comes too slowly. The
    // second base also shows that a path in the base address is kept in front of /v1/forecast.
    for (auto base : { server.base(), server.base() + "/trickle" })
    {
        SCOPED_TRACE (base);
        sv::WeatherService service (base, base); // the real time-outs and pauses
        service.requestCoordinates ("Hung", 1, 2);
        service.startThread (juce::Thread::Priority::low);
        const auto waitStart = Clock::now();
        while (!service.isBusy() && secondsSince (waitStart) < 5.0)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        ASSERT_TRUE (service.isBusy());
        ASSERT_TRUE (server.waitForRequests (1, 5000));
        // Gives the client time to get from sending the request to waiting for the reply, so the
        // calls below meet it there.
        std::this_thread::sleep_for (std::chrono::milliseconds (200));

        const auto callStart = Clock::now();
        sv::WeatherService::Result result;
        for (int i = 0; i < 100; ++i)
        {
            EXPECT_FALSE (service.takeLatest (result));
            EXPECT_TRUE (service.isBusy());
            // Three calls in each of 100 rounds must together take under 0.1 s, so none of them
            // may wait for the request in progress. The new coordinates just stay queued behind
            // it.
            service.requestCoordinates ("Other", 3, 4);
        }
        EXPECT_LT (secondsSince (callStart), 0.1);

        const auto stopStart = Clock::now();
        EXPECT_TRUE (service.stop());
        // Far below the 100 s of the slow reply, so stopping has to break off a reply that is
        // still arriving.
        EXPECT_LT (secondsSince (stopStart), 7.0);
    }
}

TEST_F (WeatherServiceTest, AStopDuringThePauseBetweenTriesEndsTheThreadAtOnce)
{
    // The stop's wake-up ends the pause; the thread must not then sleep until the next refresh.
    server.on ("/v1/forecast", FakeReply::text ("{}", 500));
    sv::WeatherService service (server.base(), server.base());
    service.requestCoordinates ("Paused", 1, 2);
    service.startThread (juce::Thread::Priority::low);
    // The first try must have reached the server, otherwise the stop could come before there is
    // any pause to interrupt.
    ASSERT_TRUE (server.waitForRequests (1, 5000));
    std::this_thread::sleep_for (std::chrono::milliseconds (100)); // inside the first 600 ms pause

    const auto stopStart = Clock::now();
    EXPECT_TRUE (service.stop());
    // The pauses add up to 3.6 s, so sitting out the remaining ones would also exceed this limit,
    // not just sleeping until the refresh.
    EXPECT_LT (secondsSince (stopStart), 2.0);
}

TEST_F (WeatherServiceTest, TheRealPausesSpaceFourTries)
{
    server.on ("/v1/forecast", FakeReply::text ("{}", 500));
    sv::WeatherService service (server.base(), server.base());
    service.requestCoordinates ("Down", 1, 2);
    // Taken before firstOutcome starts the thread, so the measured time covers all four tries and
    // the three pauses between them.
    const auto start = Clock::now();
    const auto result = firstOutcome (service);
    const auto elapsed = secondsSince (start);
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (server.requestsFor ("/v1/forecast").size(), 4u);
    // Slightly below the 3.6 s total to allow for timer inaccuracy, yet losing even the shortest
    // pause would leave about 3 s and fail.
    EXPECT_GE (elapsed, 3.5); // 0.6 + 1.2 + 1.8 s
    EXPECT_LT (elapsed, 10.0);
}
