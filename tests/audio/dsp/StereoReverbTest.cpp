#include "audio/dsp/StereoReverb.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace
{
using Parameters = juce::Reverb::Parameters;

Parameters makeParameters (float roomSize, float damping, float wet, float dry, float width, float freeze = 0.0f)
{
    Parameters p;
    p.roomSize = roomSize;
    p.damping = damping;
    p.wetLevel = wet;
    p.dryLevel = dry;
    p.width = width;
    p.freezeMode = freeze;
    return p;
}

/** Seeded stereo noise in bursts, with silent stretches where the tails ring out and an impulse in each. */
struct StereoSignal
{
    std::vector<float> left, right;

    StereoSignal (double rate, double seconds, juce::int64 seed)
    {
        const auto n = (size_t) (rate * seconds);
        left.resize (n);
        right.resize (n);
        juce::Random random (seed);
        const auto period = (size_t) (0.9 * rate);
        for (size_t i = 0; i < n; ++i)
        {
            const size_t phase = i % period;
            const bool silent = phase > (size_t) (0.5 * rate);
            const float amplitude = silent ? 0.0f : 0.5f;
            left[i] = amplitude * (2.0f * random.nextFloat() - 1.0f);
            right[i] = amplitude * (2.0f * random.nextFloat() - 1.0f);
            if (phase == (size_t) (0.55 * rate)) // an impulse into the silence, one side only
                left[i] = 1.0f;
        }
    }
};

/** Drives sv::StereoReverb and juce::Reverb side by side through the same calls. */
struct ReverbPair
{
    sv::StereoReverb ours;
    juce::Reverb reference;

    void setParameters (const Parameters& p)
    {
        ours.setParameters (p);
        reference.setParameters (p);
    }

    void setSampleRate (double rate)
    {
        ours.setSampleRate (rate);
        reference.setSampleRate (rate);
    }

    void reset()
    {
        ours.reset();
        reference.reset();
    }
};

/** Something that happens to both reverbs before the block starting at a sample. */
struct Event
{
    double atSeconds;
    std::function<void (ReverbPair&)> apply;
};

struct Mismatch
{
    bool found = false;
    size_t index = 0;
    float ours = 0.0f, reference = 0.0f;
};

/** Runs the signal through both in blocks whose lengths cycle through `blocks`, applying the events
    at the first block boundary at or after their time, and returns the first sample that differs
    in its bits. */
Mismatch compareRuns (ReverbPair& rig, const StereoSignal& signal, double rate, const std::vector<int>& blocks,
                      const std::vector<Event>& events)
{
    auto oursL = signal.left, oursR = signal.right;
    auto refL = signal.left, refR = signal.right;
    const size_t n = oursL.size();
    size_t nextEvent = 0, blockIndex = 0;
    for (size_t pos = 0; pos < n;)
    {
        while (nextEvent < events.size() && (double) pos >= events[nextEvent].atSeconds * rate)
            events[nextEvent++].apply (rig);
        const auto len = std::min ((size_t) blocks[blockIndex++ % blocks.size()], n - pos);
        rig.ours.processStereo (oursL.data() + pos, oursR.data() + pos, (int) len);
        rig.reference.processStereo (refL.data() + pos, refR.data() + pos, (int) len);
        pos += len;
    }
    for (size_t i = 0; i < n; ++i)
    {
        for (auto [a, b] : { std::pair{ oursL[i], refL[i] }, std::pair{ oursR[i], refR[i] } })
            if (std::bit_cast<uint32_t> (a) != std::bit_cast<uint32_t> (b))
                return { true, i, a, b };
    }
    return {};
}

struct BitExactCase
{
    std::string name;
    double rate;
    std::vector<int> blocks;
    Parameters start, changed;
};

class StereoReverbBitExact : public ::testing::TestWithParam<BitExactCase>
{
};

// A parameter change mid-stream (the smoothing runs), freeze on and off, and a reset: the output
// matches the framework's reverb bit for bit throughout.
TEST_P (StereoReverbBitExact, MatchesTheFrameworkReverbSampleForSample)
{
    const auto& c = GetParam();
    ReverbPair rig;
    rig.setParameters (c.start);
    rig.setSampleRate (c.rate);
    rig.reset();

    auto frozen = c.changed;
    frozen.freezeMode = 1.0f;
    const std::vector<Event> events{
        { 1.0, [&] (ReverbPair& r) { r.setParameters (c.changed); } },
        { 1.6, [&] (ReverbPair& r) { r.setParameters (frozen); } },
        { 2.2, [&] (ReverbPair& r) { r.setParameters (c.start); } },
        { 2.7, [&] (ReverbPair& r) { r.reset(); } },
    };
    const StereoSignal signal (c.rate, 3.2, 42);
    const auto m = compareRuns (rig, signal, c.rate, c.blocks, events);
    EXPECT_FALSE (m.found) << "first difference at sample " << m.index << ": " << m.ours << " vs " << m.reference;
}

std::vector<BitExactCase> bitExactCases()
{
    const auto send = makeParameters (0.5f, 0.5f, 1.0f, 0.0f, 1.0f); // as the instrument's effects use it
    const auto sendBigger = makeParameters (0.83f, 0.21f, 1.0f, 0.0f, 1.0f);
    const auto mixed = makeParameters (0.4f, 0.7f, 0.33f, 0.4f, 0.6f);
    const auto mixedChanged = makeParameters (0.95f, 0.1f, 0.5f, 0.2f, 0.25f);
    std::vector<BitExactCase> cases;
    const std::vector<std::pair<std::string, std::vector<int>>> blockings{
        { "Blocks1", { 1 } },
        { "Blocks7", { 7 } },
        { "Blocks32", { 32 } },
        { "Blocks512", { 512 } },
        { "BlocksMixed", { 3, 32, 1, 29, 64, 5 } },
    };
    for (double rate : { 44100.0, 48000.0 })
        for (const auto& [blockName, blocks] : blockings)
        {
            const auto name = "At" + std::to_string ((int) rate) + blockName;
            cases.push_back ({ name + "Send", rate, blocks, send, sendBigger });
            cases.push_back ({ name + "DryAndNarrow", rate, blocks, mixed, mixedChanged });
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P (RatesBlocksAndSettings, StereoReverbBitExact, ::testing::ValuesIn (bitExactCases()),
                          [] (const auto& info) { return info.param.name; });

// Preparing again for another rate resizes every line; short lines at a low rate are shorter than
// a block.
TEST (StereoReverb, MatchesTheFrameworkReverbAcrossSampleRateChanges)
{
    ReverbPair rig;
    rig.setParameters (makeParameters (0.7f, 0.3f, 1.0f, 0.0f, 1.0f));
    for (double rate : { 48000.0, 22050.0, 96000.0, 8000.0, 44100.0 })
    {
        rig.setSampleRate (rate);
        const StereoSignal signal (rate, 1.0, (juce::int64) rate);
        const auto m = compareRuns (rig, signal, rate, { 32, 512, 13 }, {});
        EXPECT_FALSE (m.found) << "at " << rate << " Hz, first difference at sample " << m.index << ": " << m.ours << " vs " << m.reference;
    }
}

TEST (StereoReverb, ProcessingNeverAllocates)
{
    sv::StereoReverb reverb;
    reverb.setParameters (makeParameters (0.5f, 0.5f, 1.0f, 0.0f, 1.0f));
    reverb.setSampleRate (48000.0);
    const StereoSignal signal (48000.0, 0.5, 3);
    auto left = signal.left, right = signal.right;

    svtest::ScopedAllocationCount allocations;
    size_t pos = 0;
    for (int block : { 32, 1, 7, 512, 32, 32 })
    {
        reverb.processStereo (left.data() + pos, right.data() + pos, block);
        pos += (size_t) block;
        reverb.setParameters (makeParameters (0.9f, 0.2f, 1.0f, 0.0f, 1.0f, pos > 600 ? 1.0f : 0.0f));
    }
    EXPECT_EQ (allocations.count(), 0u);
}
} // namespace
