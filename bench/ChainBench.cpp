#include "audio/chain/VocalProcessor.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
/** Every module on (or only module `only`, 0-7), with some EQ to do. */
sv::chain::Params everyModule (int only = -1)
{
    sv::chain::Params p;
    p.on = p.eqOn = p.compOn = p.satOn = p.deessOn = p.widthOn = p.delayOn = p.reverbOn = p.limitOn = true;
    if (only >= 0)
    {
        bool* flags[] = { &p.eqOn, &p.compOn, &p.satOn, &p.deessOn, &p.widthOn, &p.delayOn, &p.reverbOn, &p.limitOn };
        for (int k = 0; k < 8; ++k)
            *flags[k] = k == only;
    }
    p.mud = -3.0f;
    p.presence = 2.0f;
    return p;
}

/** A second of stereo noise the blocks are copied from. */
struct NoiseSource
{
    std::vector<float> left = std::vector<float> (48000), right = std::vector<float> (48000);

    NoiseSource()
    {
        std::mt19937 rng (1);
        std::normal_distribution<float> noise (0.0f, 0.2f);
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = noise (rng);
            right[i] = noise (rng);
        }
    }
};
} // namespace

// One chain with every module on, 256-sample stereo blocks at 48 kHz. The real-time fraction is
// the time per block over the block's 5.33 ms; 17 chains (16 tracks + master) multiply it by 17.
static void BM_FullChainBlock (benchmark::State& state)
{
    const auto only = (int) state.range (0); // -1 all modules, else just module k (7 = the limiter)
    constexpr int block = 256;
    sv::chain::Processor proc;
    proc.prepare (48000.0);
    const auto p = everyModule (only);
    const NoiseSource source;
    const auto& sourceL = source.left;
    const auto& sourceR = source.right;
    std::vector<float> l (block), r (block);
    size_t pos = 0;
    for (auto _ : state)
    {
        std::copy_n (sourceL.begin() + (long) pos, block, l.begin());
        std::copy_n (sourceR.begin() + (long) pos, block, r.begin());
        pos = (pos + block) % (sourceL.size() - block);
        proc.processChain (l.data(), r.data(), block, p, 120.0);
        if (p.limitOn)
            proc.limit (l.data(), r.data(), block, p);
        benchmark::DoNotOptimize (l.data());
    }
    state.counters["realtimeFraction"] =
        benchmark::Counter ((double) state.iterations() * block / 48000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_FullChainBlock)->DenseRange (-1, 7);

// 17 chains (16 tracks and the master) with every module on, each on its own block in turn, as
// the audio thread runs them: the real-time fraction here is the 17 chains' share of one core.
static void BM_SeventeenChains (benchmark::State& state)
{
    constexpr int block = 256;
    constexpr int chains = 17;
    std::vector<sv::chain::Processor> processors (chains);
    for (auto& proc : processors)
        proc.prepare (48000.0);
    const auto p = everyModule();
    const NoiseSource source;
    const auto& sourceL = source.left;
    const auto& sourceR = source.right;
    std::vector<float> l (block), r (block);
    size_t pos = 0;
    for (auto _ : state)
    {
        for (auto& proc : processors)
        {
            std::copy_n (sourceL.begin() + (long) pos, block, l.begin());
            std::copy_n (sourceR.begin() + (long) pos, block, r.begin());
            proc.processChain (l.data(), r.data(), block, p, 120.0);
            proc.limit (l.data(), r.data(), block, p);
            benchmark::DoNotOptimize (l.data());
        }
        pos = (pos + block) % (sourceL.size() - block);
    }
    state.counters["realtimeFraction"] =
        benchmark::Counter ((double) state.iterations() * block / 48000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_SeventeenChains)->Unit (benchmark::kMicrosecond);
