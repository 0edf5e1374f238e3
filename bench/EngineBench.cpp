/*
 * Times building the sound bank and running the engine block by block, once under a deliberately
 * heavy load and once with default parameters. The heavy case sets a storm and high parameter
 * values, runs one untimed block, fills the voices, and then tops them up at intervals with the
 * clock stopped. Both engine benchmarks keep one engine across all their passes, so its state
 * carries on from block to block as in playback. They report audio time over processing time.
 */
#include "audio/dsp/XorshiftNoise.h"
#include "audio/engine/Engine.h"
#include "audio/engine/SoundBank.h"

#include <benchmark/benchmark.h>

namespace
{
// Building the bank runs when the processor is created.
void BM_SoundBankBuild (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto bank = sv::sources::buildBank();
        benchmark::DoNotOptimize (bank.data());
    }
}
// Wall-clock time is used, so any work done on other threads counts too; the default would be the
// CPU time of the benchmark's own thread.
BENCHMARK (BM_SoundBankBuild)->Unit (benchmark::kMillisecond)->UseRealTime();

/** A place whose first bar brings thunder in a thunderstorm. */
int thunderPlace()
{
    for (int place = 0;; ++place)
    {
        // The cast comes before the multiplication so that it wraps as unsigned arithmetic; a
        // signed overflow would be undefined. The search has no upper limit and ends at the first
        // place whose hash is below 0.2.
        const uint32_t term = (uint32_t) place * 0x85EBCA77u + 0xC1CF3FC3u;
        if (sv::hashUnit (term, 0x15A06A5Eu) < 0.2)
            return place;
    }
}

/** Every voice kind busy at once: 20 pad clouds from keys, 32 drop clouds, 96 shots, thunder,
    rain, wind and the nostalgia stage fully on. */
void fillVoices (sv::Engine& engine, sv::MidiOut& out)
{
    const auto& piano = sv::sources::waitForLibrary()[2];
    for (int i = 0; i < 20; ++i)
        engine.playKey ({ 0, 48 + i, 1.0f, true });
    // Notes run from 72 to 95, and the last eight drops start again at 72.
    for (int i = 0; i < 32; ++i)
        engine.startDrop (72 + i % 24, 0.8f, 0, out, 8.0f, true);
    using Kind = sv::Engine::ShotKind;
    const Kind kinds[] = { Kind::chord, Kind::drop, Kind::bass, Kind::key };
    // The kinds take turns, which gives 24 shots of each.
    for (int i = 0; i < 96; ++i)
        engine.spawnShot (piano, 40 + i % 48, 0.05f, 0.0f, kinds[i % 4], 0.0f);
    // startDrop is handed `out`, so the count is cleared here to keep events from one fill out of
    // the next block.
    out.count = 0;
}

void BM_EngineProcessWorstCase (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    constexpr double rate = 48000.0;
    sv::Engine engine;
    engine.prepare (rate);
    sv::Weather storm;
    storm.thunder = true;
    storm.rain = 20.0f;
    storm.wind = 60.0f;
    storm.clouds = 100.0f;
    engine.weather = storm;
    engine.placeId = thunderPlace();

    sv::EngineParams params;
    params.sound = 0; // clouds, not shots, for the melody
    params.nostalgia = 1.0f;
    params.atmos = 1.0f;
    params.sparkle = 1.0f;
    params.grain = 400.0f;
    sv::TransportInfo transport;
    transport.playing = true;
    sv::HeldKeys held;
    sv::MidiOut out;
    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);

    engine.process (left.data(), right.data(), blockSize, params, transport, held, out);
    fillVoices (engine, out);
    // For 512 frames this is 93 blocks (about 0.99 s), for 64 it is 750 (1 s). The lower limit of
    // 1 keeps the modulo below from dividing by zero when a block is longer than 48000 frames.
    const int refillEvery = std::max (1, 48000 / blockSize); // voices fade: top them up every second
    int blocks = 0;
    for (auto _ : state)
    {
        out.count = 0;
        engine.process (left.data(), right.data(), blockSize, params, transport, held, out);
        benchmark::DoNotOptimize (left.data());
        if (++blocks % refillEvery == 0)
        {
            state.PauseTiming();
            fillVoices (engine, out);
            state.ResumeTiming();
        }
    }
    // audio seconds per second of processing: its inverse is the share of one core
    state.counters["realtime_x"] = benchmark::Counter ((double) state.iterations() * blockSize / rate, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_EngineProcessWorstCase)->Arg (512)->Arg (64)->Unit (benchmark::kMicrosecond);

// The baseline for the heavy case: the transport plays, but no keys are held and no voices are
// added by hand.
void BM_EngineProcessDefaults (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    sv::Engine engine;
    engine.prepare (48000.0);
    sv::EngineParams params;
    sv::TransportInfo transport;
    transport.playing = true;
    sv::HeldKeys held;
    sv::MidiOut out;
    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
    for (auto _ : state)
    {
        out.count = 0;
        engine.process (left.data(), right.data(), blockSize, params, transport, held, out);
        benchmark::DoNotOptimize (left.data());
    }
    state.counters["realtime_x"] = benchmark::Counter ((double) state.iterations() * blockSize / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_EngineProcessDefaults)->Arg (512)->Unit (benchmark::kMicrosecond);
} // namespace
