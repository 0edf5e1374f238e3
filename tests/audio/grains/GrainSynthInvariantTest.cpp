// Invariants of the granular synth: no allocation in process, silence without notes, finite
// output for any settings, the same result every time, and long blocks equal to short ones.

#include "support/AllocationCounter.h"
#include "support/GrainsTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

using namespace sv::grains;
using namespace grainstest;

namespace
{
// A row edits a default Settings object, so it states only what differs from the defaults. The
// name is printed when a check fails.
struct Case
{
    const char* name;
    std::function<void (Settings&)> change;
};

// One row per feature the process path can take.
const Case cases[] = {
    { "defaults (step, sync)", [] (Settings&) {} },
    { "hold free",
      [] (Settings& s)
      {
          s.mode = modeHold;
          s.sync = false;
          s.knob[knobGrains] = 1.0f;
      } },
    { "keys", [] (Settings& s) { s.mode = modeKeys; } },
    { "sixteen chops, unlinked",
      [] (Settings& s)
      {
          s.chops = 16;
          s.link.fill (false);
          s.chop[3][knobLength] = 900.0f;
      } },
    { "gaussian", [] (Settings& s) { s.env = 0; } },
    { "triangle reverse",
      [] (Settings& s)
      {
          s.env = 2;
          s.reverse = true;
      } },
    { "trapezoid",
      [] (Settings& s)
      {
          s.env = 3;
          s.knob[knobChaos] = 1.0f;
      } },
    { "square long",
      [] (Settings& s)
      {
          s.env = 4;
          s.knob[knobLength] = 1000.0f;
          s.knob[knobSpace] = 1.0f;
      } },
    { "filters, drive, reverb",
      [] (Settings& s)
      {
          s.hpOn = s.lpOn = true;
          s.hpRes = s.lpRes = 1.0f;
          s.drive = 1.0f;
          s.filterMix = 0.7f;
          s.knob[knobChaos] = 0.8f;
      } },
    { "trimmed tight",
      [] (Settings& s)
      {
          // The start lies beyond the end here, and the audibility test still expects sound from
          // this range.
          s.trimStart = 0.995f;
          s.trimEnd = 0.0f;
      } },
    { "tuned far",
      [] (Settings& s)
      {
          s.knob[knobTune] = 24.0f;
          s.mode = modeHold;
      } },
    { "out of range values",
      [] (Settings& s)
      {
          // Mode, envelope, clock and cell chops are whole numbers far outside their ranges, so
          // using one to pick a table entry before limiting it would read out of bounds.
          s.mode = 9;
          s.env = -4;
          s.clock = 400;
          s.cellChop.fill (-30);
          s.knob = { 50.0f, -5.0f, 7.0f, -3.0f, 40.0f, -200.0f };
          s.hpHz = -10.0f;
          s.lpHz = 1.0e9f;
          s.hpRes = s.lpRes = -3.0f;
          s.drive = 1.0e6f;
          s.filterMix = 9.0f;
          s.outputDb = 400.0f;
      } },
    { "not finite",
      [] (Settings& s)
      {
          // NaN compares false with everything, so an ordinary range limit can let it through.
          // These values need a test of their own before they reach a filter or a position.
          const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
          s.knob = { nan, nan, inf, -inf, nan, nan };
          // The same bad values go into the first chop's own knobs, so both the shared and the
          // per-chop set are covered.
          s.chop[0] = s.knob;
          s.hpOn = s.lpOn = true;
          s.hpHz = s.lpRes = nan;
          s.lpHz = inf;
          s.drive = inf;
          s.filterMix = nan;
          s.outputDb = nan;
          s.trimStart = nan;
          s.trimEnd = -inf;
      } },
};

juce::AudioBuffer<float> playChord (Synth& synth, int samples, int blockSize)
{
    // The chord has to sound in every mode. Keys mode with eight chops answers only to notes 60 to
    // 67, which 60, 62, 64 and 67 meet, while 48 and 72 add half and double speed in the other
    // modes.
    for (int note : { 48, 60, 62, 64, 67, 72 })
        synth.noteOn (note, 0.8f);
    return render (synth, samples, blockSize);
}
} // namespace

TEST (GrainSynthInvariants, SilentWithoutNotes)
{
    for (auto& c : cases)
    {
        Settings s;
        c.change (s);
        auto synth = makeSynth (sineSource(), s);
        auto out = render (*synth, 48000, 512);
        // The comparison is with exactly zero, so even a faint residue from the filters or the
        // reverb would fail.
        EXPECT_EQ (level (out), 0.0f) << c.name;
        EXPECT_EQ (synth->liveGrains.load(), 0) << c.name;
    }
}

TEST (GrainSynthInvariants, FiniteBoundedAndAudibleForEverySetting)
{
    for (auto& c : cases)
    {
        Settings s;
        c.change (s);
        auto synth = makeSynth (sineSource(), s);
        auto out = playChord (*synth, 96000, 512);
        ASSERT_TRUE (allFinite (out)) << c.name;
        EXPECT_GT (level (out), 0.001f) << c.name;
        // The row asking for 400 dB is excused from the upper bound. NaN fails the first
        // comparison, so the second condition brings it back in: an output level that is not
        // finite must still end up moderate.
        if (s.outputDb <= 6.0f || !std::isfinite (s.outputDb))
            EXPECT_LT (level (out), 16.0f) << c.name;
        EXPECT_TRUE (std::isfinite (synth->peak.load())) << c.name;
        // A position is -1 while its slot has no grain, and otherwise a fraction of the source
        // from 0 to 1.
        for (auto& p : synth->grainPos)
            EXPECT_TRUE (p.load() == -1.0f || (p.load() >= 0.0f && p.load() <= 1.0f)) << c.name;
    }
}

TEST (GrainSynthInvariants, SameEveryTimeWithAFreshSynth)
{
    for (auto& c : cases)
    {
        Settings s;
        c.change (s);
        // Both synths get the same calls, so any random scatter has to start from the same state
        // in each. A generator shared between them would make the results differ.
        auto a = makeSynth (sineSource(), s);
        auto b = makeSynth (sineSource(), s);
        EXPECT_TRUE (identical (playChord (*a, 24000, 512), playChord (*b, 24000, 512))) << c.name;
    }
}

TEST (GrainSynthInvariants, LongBlockEqualsPreparedSizeBlocks)
{
    // With the transport stopped the synth has to count time by itself, and that count must not
    // depend on block size either.
    for (bool playing : { true, false })
        for (auto& c : cases)
        {
            Settings s;
            c.change (s);
            // Both are prepared for 512 samples, yet this one is handed 4096 at a time, so process
            // has to cope with blocks eight times the prepared size.
            auto a = makeSynth (sineSource(), s, 512);
            auto b = makeSynth (sineSource(), s, 512);
            for (auto* synth : { a.get(), b.get() })
                for (int note : { 55, 60, 64 })
                    synth->noteOn (note, 0.9f);
            // Two long blocks against sixteen prepared-size ones; each short block's beat is the
            // long block's beat moved on by its offset, as the host would count it.
            auto longBlocks = render (*a, 8192, 4096, playing);
            juce::AudioBuffer<float> shortBlocks (2, 8192);
            shortBlocks.clear();
            // 120 BPM is two beats a second.
            const double beatsPerSample = 2.0 / rate;
            for (int start = 0; start < 8192; start += 4096)
                for (int offset = 0; offset < 4096; offset += 512)
                {
                    Transport t;
                    t.playing = playing;
                    // The two products are added separately because start + offset in a single
                    // product can round differently, which could move a grain by a sample.
                    t.ppq = start * beatsPerSample + offset * beatsPerSample;
                    b->process (shortBlocks.getWritePointer (0, start + offset), shortBlocks.getWritePointer (1, start + offset), 512, t);
                }
            EXPECT_TRUE (identical (longBlocks, shortBlocks)) << c.name << (playing ? " playing" : " free clock");
            // Two silent buffers would also be equal, so the second half must contain sound.
            EXPECT_GT (level (longBlocks, 4096), 0.0f) << c.name;
        }
}

TEST (GrainSynthInvariants, ProcessAllocatesNothing)
{
    Settings s;
    s.hpOn = s.lpOn = true;
    s.drive = 0.5f;
    s.knob[knobChaos] = 0.6f;
    // Full density, 1000 ms grains and sixteen notes ask for new grains long before the old ones
    // end, which fills the pool.
    s.sync = false;
    s.knob[knobGrains] = 1.0f;
    s.knob[knobLength] = 1000.0f;
    auto synth = makeSynth (sineSource(), s);
    // The second source and the changed settings are built up front because making them may
    // allocate.
    auto other = sineSource (220.0, 2.0);
    auto changed = s;
    changed.mode = modeKeys;
    changed.lpHz = 2000.0f;

    juce::AudioBuffer<float> out (2, 1024);
    Transport t;
    t.playing = true;
    for (int i = 0; i < 16; ++i)
        synth->queueNote (60 + i, 1.0f, true);

    // The counter itself sees an allocation and its free.
    {
        svtest::ScopedAllocationCount counting;
        ::operator delete (::operator new (16));
        ASSERT_EQ (counting.count(), 2u);
    }

    long counted = 0;
    int mostGrains = 0;
    for (int block = 0; block < 400; ++block)
    {
        // Hand-overs, queued notes and direct notes all land inside counted blocks.
        if (block == 100)
            synth->setSettings (changed);
        if (block == 200)
            synth->setSource (other);
        if (block == 300)
            synth->queueNote (61, 0.0f, false);
        t.ppq = block * 512 * (2.0 / rate);
        out.clear();
        // The counter starts after the hand-over calls, so those may allocate, while their pick-up
        // inside process may not. The direct noteOn and noteOff calls are counted in full.
        svtest::ScopedAllocationCount counting;
        if (block == 150)
            synth->noteOn (90, 0.5f);
        if (block == 250)
            synth->noteOff (62);
        // Block 350 is twice as long as the rest, so splitting a long block is checked for
        // allocations too.
        synth->process (out.getWritePointer (0), out.getWritePointer (1), block == 350 ? 1024 : 512, t);
        counted += (long) counting.count();
        mostGrains = juce::jmax (mostGrains, synth->liveGrains.load());
    }
    EXPECT_EQ (counted, 0);
    EXPECT_EQ (mostGrains, Synth::poolSize); // the worst case really ran
}

TEST (GrainSynthInvariants, HandOverWhileAudioRuns)
{
    auto synth = makeSynth (sineSource(), {});
    synth->noteOn (60, 1.0f);
    std::atomic<bool> stop{ false };
    // The feeder plays the part of the message thread and this thread that of the audio thread.
    // Settings, source and queued notes cross between them without a lock held by the test.
    std::thread feeder (
        [&]
        {
            Settings s;
            for (int i = 0; !stop.load(); ++i)
            {
                s.mode = i % 3;
                s.knob[knobPosition] = (float) (i % 10) / 10.0f;
                synth->setSettings (s);
                // Every fiftieth pass swaps the source, alternating between a new sine and none,
                // so process also meets a source that vanishes while notes are held.
                if (i % 50 == 0)
                    synth->setSource (i % 100 == 0 ? sineSource (330.0, 0.5) : nullptr);
                synth->queueNote (60 + i % 12, 1.0f, i % 2 == 0);
            }
        });
    juce::AudioBuffer<float> out (2, 256);
    Transport t;
    for (int block = 0; block < 2000; ++block)
    {
        synth->process (out.getWritePointer (0), out.getWritePointer (1), 256, t);
        ASSERT_TRUE (allFinite (out));
    }
    stop = true;
    // The thread uses synth and stop by reference, so it has to end before they go out of scope.
    feeder.join();
}
