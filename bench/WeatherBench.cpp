// The weather client against the fake HTTP server on 127.0.0.1: one pass (request, parse, mapping), and
// the calls the processor's timer and the pages make.

#include "services/WeatherService.h"

#include "support/FakeHttpServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace
{
using svtest::FakeHttpServer;
using svtest::FakeReply;

// Times a full weather request against a local fake server, and separately the two cheap calls
// made while nothing is happening. The first benchmark starts the service's thread, requests
// coordinates and polls takeLatest until a result comes back. The second never starts the thread.
void waitFor (const std::function<bool()>& done)
{
    while (!done())
        std::this_thread::sleep_for (std::chrono::microseconds (200));
}

void BM_WeatherPass (benchmark::State& state)
{
    svtest::NoProxyEnvironment noProxy;
    FakeHttpServer server;
    server.on ("/v1/forecast", FakeReply::text (R"({ "current": { "temperature_2m": 21.5, "rain": 0.3, "showers": 0.2,
        "weather_code": 3, "cloud_cover": 80, "pressure_msl": 1001, "wind_speed_10m": 14, "wind_direction_10m": 90 } })"));
    // Both base addresses point at the one fake server.
    sv::WeatherService service (server.base(), server.base());
    service.startThread (juce::Thread::Priority::normal);
    sv::WeatherService::Result result;
    for (auto _ : state)
    {
        service.requestCoordinates ("Bench", 59.91, 10.75);
        // takeLatest returns true once a result is there, so each pass consumes its own before the
        // next request.
        waitFor ([&] { return service.takeLatest (result); });
        benchmark::DoNotOptimize (result.weather);
    }
    // Stops the thread while the server it talks to still exists.
    service.stop();
}
BENCHMARK (BM_WeatherPass)->Unit (benchmark::kMillisecond);

void BM_WeatherTakeLatestAndIsBusy (benchmark::State& state)
{
    // Nothing is requested, so no connection is made and only the idle path is measured.
    sv::WeatherService service ("http://127.0.0.1:1", "http://127.0.0.1:1");
    sv::WeatherService::Result result;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (service.takeLatest (result));
        benchmark::DoNotOptimize (service.isBusy());
    }
}
BENCHMARK (BM_WeatherTakeLatestAndIsBusy);

} // namespace
