// The live instrument runs on the audio thread: process must never touch the heap.

#include "audio/engine/Engine.h"
#include "audio/engine/SoundBank.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// The other tests here rely on a count of zero, which means nothing unless the counter does notice
// heap use.
TEST (EngineRealtime, TheCounterSeesAllocations)
{
    {
        svtest::ScopedAllocationCount counting;
        auto* v = new std::vector<int> (100);
        delete v;
        // The vector object and its storage for 100 ints are two separate allocations, and delete
        // frees both.
        EXPECT_EQ (counting.count(), 4u) << "two allocations and their two frees";
    }
    // JUCE's heap blocks skip operator new: malloc, realloc, calloc and free are each seen.
    juce::HeapBlock<float> block;
    // The count is read inside the scope, straight after the call, so each heap operation is
    // measured by itself.
    const auto heapCalls = [] (auto&& call)
    {
        svtest::ScopedAllocationCount counting;
        call();
        return counting.count();
    };
    EXPECT_GT (heapCalls ([&] { block.malloc (64); }), 0u);
    EXPECT_GT (heapCalls ([&] { block.realloc (128); }), 0u);
    EXPECT_GT (heapCalls ([&] { block.free(); }), 0u);
    EXPECT_GT (heapCalls ([&] { block.calloc (16); }), 0u);
    EXPECT_EQ (heapCalls ([&] { block.free(); }), 1u);
}

// A new engine does not wait for the bank: it is silent until the bank is built, and a key
// played meanwhile sounds once it is, neither lost nor started part-way.
TEST (EngineRealtime, KeysPlayedBeforeTheBankIsReadySoundWhenItIs)
{
    sv::Engine engine;
    // The bank is shared by the whole process, so the waiting phase can be tested only if nothing
    // has built it yet.
    if (sv::sources::readyLibrary() != nullptr)
        GTEST_SKIP() << "an earlier test in this process built the bank";
    engine.prepare (48000.0);
    // Filled with ones, so that a process call which leaves the buffers unwritten fails the
    // silence check.
    std::vector<float> left (512, 1.0f), right (512, 1.0f);
    sv::MidiOut out;
    const sv::EngineParams params;
    sv::TransportInfo transport;
    // Key 60 is pressed at sample 10 and stays down. Key 67 is pressed at 20 and let go at 30, so
    // its whole life falls inside the block that cannot sound yet.
    const sv::KeyEvent keys[] = { { 10, 60, 0.9f, true }, { 20, 67, 0.9f, true }, { 30, 67, 0.0f, false } };
    transport.keyEvents = keys;
    transport.numKeyEvents = (int) std::size (keys);
    {
        svtest::ScopedAllocationCount counting;
        engine.process (left.data(), right.data(), 512, params, transport, {}, out);
        EXPECT_EQ (counting.count(), 0u);
    }
    // The bank may become ready while the block runs, and then silence can no longer be expected.
    if (sv::sources::readyLibrary() != nullptr)
        GTEST_SKIP() << "the bank was built within the first block";
    EXPECT_EQ (*std::max_element (left.begin(), left.end()), 0.0f) << "silent, not last block's garbage";
    EXPECT_EQ (*std::min_element (right.begin(), right.end()), 0.0f);
    for (const auto& s : engine.shotPool())
        EXPECT_FALSE (s.active);

    sv::sources::waitForLibrary();
    // No key events are sent from here on, so any key sound must come from those the engine
    // remembered.
    transport.keyEvents = nullptr;
    transport.numKeyEvents = 0;
    double energy = 0.0;
    for (int block = 0; block < 8; ++block)
    {
        engine.process (left.data(), right.data(), 512, params, transport, {}, out);
        for (float x : left)
            energy += (double) x * x;
        if (block == 0)
        {
            int held = 0, released = 0;
            for (const auto& s : engine.shotPool())
                if (s.active && s.kind == sv::Engine::ShotKind::key)
                {
                    // A block is 512 samples, so a shot started in this one has an age below 600.
                    // A larger age would mean that the start of the sound was skipped.
                    EXPECT_LT (s.age, 600) << "started in the first ready block";
                    (s.note == 60 ? held : released) += 1;
                }
            EXPECT_GE (held, 1) << "the held key sounds";
            EXPECT_GE (released, 1) << "a key pressed and let go meanwhile still sounds";
        }
    }
    EXPECT_GT (energy, 1.0e-3);
}

TEST (EngineRealtime, ProcessNeverAllocates)
{
    sv::Engine engine;
    sv::sources::waitForLibrary();
    engine.prepare (48000.0);
    // Sized for 4096, the largest block used below.
    std::vector<float> left (4096), right (4096);
    sv::MidiOut out;
    sv::EngineParams params;
    params.nostalgia = 1.0f;
    params.atmos = 1.0f;
    params.grain = 20.0f;
    params.sparkle = 1.0f;

    sv::Weather storm;
    storm.thunder = true;
    storm.rain = 20.0f;
    storm.wind = 60.0f;
    storm.clouds = 100.0f;
    engine.weather = storm;

    auto sample = std::make_shared<sv::SourceSound>();
    sample->samples.assign (96000, 0.0f);
    for (size_t i = 0; i < sample->samples.size(); ++i)
        sample->samples[i] = (float) std::sin ((double) i * 0.05);
    engine.userSample.publish (sample);

    // The presses are 7 samples apart and reach sample 273, so in a 64-sample block such as number
    // 50 many of them lie beyond the block's end.
    std::vector<sv::KeyEvent> keys;
    for (int n = 0; n < 40; ++n)
        keys.push_back ({ n * 7, 48 + n, 0.8f, true });
    // Just every other key is released, which leaves the rest held while later presses of the same
    // notes arrive.
    std::vector<sv::KeyEvent> releases;
    for (int n = 0; n < 40; n += 2)
        releases.push_back ({ n, 48 + n, 0.0f, false });

    long during = 0;
    // The list includes an empty block and a single sample. Its seven sizes drift against the
    // other cycles, which repeat every 40, 50 or 100 blocks, so the combinations keep changing.
    const int blockSizes[] = { 512, 64, 1, 0, 4096, 33, 480 };
    for (int block = 0; block < 1500; ++block)
    {
        const int size = blockSizes[block % std::size (blockSizes)];
        // Every kind of change the owner makes between blocks, outside the count.
        params.sound = block / 40 % 19;
        sv::HeldKeys held;
        if (block % 100 > 60)
            for (int n : { 48, 52, 55, 59, 62, 66, 69, 71, 74, 77, 79, 83 })
                held.set ((size_t) n);
        // Replaces the sample while the engine may still be playing the earlier one.
        if (block == 700)
            engine.userSample.publish (std::make_shared<sv::SourceSound> (*sample));
        if (block == 900)
            engine.prepare (44100.0);
        engine.weather.daylight = block % 300 < 150;

        sv::TransportInfo transport;
        transport.playing = block % 400 < 350;
        transport.bpm = block % 500 < 250 ? 0.0 : 128.0;
        transport.hasPosition = transport.bpm > 0.0;
        // The position falls back to zero every 250 blocks, so host jumps are covered as well.
        transport.ppq = (block % 250) * 0.1;
        if (block % 50 == 0)
        {
            transport.keyEvents = keys.data();
            transport.numKeyEvents = (int) keys.size();
        }
        else if (block % 50 == 25)
        {
            transport.keyEvents = releases.data();
            transport.numKeyEvents = (int) releases.size();
        }
        out.count = 0;

        {
            // The scope encloses process alone; building the held keys, publishing and preparing
            // stay outside the count.
            svtest::ScopedAllocationCount counting;
            engine.process (left.data(), right.data(), size, params, transport, held, out);
            during += (long) counting.count();
        }
        // Frees count too, so clearing out retired samples is left to this call, outside the
        // counted scope.
        engine.userSample.collectGarbage();
    }
    EXPECT_EQ (during, 0);
}
} // namespace
