/*
 * Checks that JumpFill gives back exactly the stem frames it read ahead for one position, or
 * refuses the read. Sources are set first, fill then loads the frames from a position on for every
 * slot, and read copies a range out if it lies wholly inside what is held. The stems encode the
 * frame number in each sample, so a copy taken from the wrong place or mixed from two fills shows
 * up. The second test runs fill and read on two threads at once.
 */
#include "audio/studio/JumpFill.h"
#include "base/AudioIn.h"
#include "support/AllocationCounter.h"
#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using sv::JumpFill;
using sv::test::TempFolder;

/** Every frame tells where it is: left frame / 1e6, right its negative. */
juce::File rampStem (const TempFolder& folder, const juce::String& name, int length, int channels = 2)
{
    juce::AudioBuffer<float> audio (channels, length);
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < channels; ++c)
            audio.setSample (c, i, (c == 0 ? 1.0f : -1.0f) * (float) i / 1.0e6f);
    auto file = folder.file (name);
    // Written as 32-bit float, so the values come back from disk unchanged and can be compared
    // exactly.
    EXPECT_TRUE (sv::test::writeTestWav (file, audio, 48000.0, 32));
    return file;
}

// An empty file becomes a null reader instead of being left out, so the later stems keep their
// slot numbers.
std::vector<std::unique_ptr<juce::AudioFormatReader>> readersOf (const std::vector<juce::File>& files)
{
    std::vector<std::unique_ptr<juce::AudioFormatReader>> readers;
    for (const auto& f : files)
        readers.push_back (f == juce::File() ? nullptr : sv::audioin::open (f));
    return readers;
}

// Builds each expected value with the same division as the stem writer, so exact equality holds
// and one wrong frame is enough to fail. A mono stem has the left signal on both sides.
bool holdsRamp (const juce::AudioBuffer<float>& b, std::int64_t from, int count, bool mono = false)
{
    for (int i = 0; i < count; ++i)
    {
        const float x = (float) (from + i) / 1.0e6f;
        if (b.getSample (0, i) != x || b.getSample (1, i) != (mono ? x : -x))
            return false;
    }
    return true;
}

TEST (JumpFill, HoldsEveryStemFromTheLocateOnAndNothingElse)
{
    TempFolder folder;
    const int length = 200000;
    const std::vector<juce::File> files{ rampStem (folder, "a.wav", length), juce::File(), rampStem (folder, "mono.wav", length, 1),
                                         rampStem (folder, "short.wav", 120000) };
    JumpFill fill (16);
    juce::AudioBuffer<float> out (2, 512);
    EXPECT_FALSE (fill.read (0, out, 0, 256)) << "nothing before a fill";

    fill.setSources (readersOf (files));
    // The short stem ends 10000 frames after this position. A read at + 9000 ends at 9256 and is
    // held; one at + 9900 would end at 10156 and is refused.
    constexpr std::int64_t at = 110000;
    fill.fill (at);

    svtest::ScopedAllocationCount allocations;
    struct Case
    {
        size_t slot;
        std::int64_t from;
        int count;
        bool held;
    };
    const Case cases[] = {
        { 0, at, 256, true },
        { 0, at + JumpFill::frames - 256, 256, true },
        { 0, at + JumpFill::frames - 255, 256, false }, // runs past the fill
        { 0, at - 1, 256, false },                      // before the locate
        { 1, at, 256, false },                          // a slot without a stem
        { 2, at + 1000, 512, true },                    // a mono stem on both sides
        { 3, at + 9000, 256, true },                    // the short stem up to its end
        { 3, at + 9900, 256, false },                   // past its end
        { 20, at, 256, false },                         // no such slot
    };
    for (const auto& c : cases)
    {
        // Cleared for each case, so frames left from an earlier read can't pass for this one's.
        out.clear();
        EXPECT_EQ (fill.read (c.slot, out, c.from, c.count), c.held) << "slot " << c.slot << " from " << c.from;
        if (c.held)
            EXPECT_TRUE (holdsRamp (out, c.from, c.count, c.slot == 2)) << "slot " << c.slot;
    }
    EXPECT_EQ (allocations.count(), 0u);

    fill.setSources (readersOf ({ rampStem (folder, "b.wav", length) }));
    EXPECT_FALSE (fill.read (0, out, at, 256)) << "new stems drop what the old ones filled";
}

// Reads racing fills of other positions: a read either gives the frames it asked for or nothing.
TEST (JumpFill, AReadRacingAFillIsWholeOrNothing)
{
    TempFolder folder;
    const int length = 400000;
    std::vector<juce::File> files;
    for (int i = 0; i < 4; ++i)
        files.push_back (rampStem (folder, "s" + juce::String (i) + ".wav", length));
    JumpFill fill (16);
    fill.setSources (readersOf (files));

    // Set on the filler thread and read on this one, so it has to be atomic.
    std::atomic<bool> done{ false };
    std::thread filler (
        [&]
        {
            // The starts step by 7919 and wrap at 300000, so 0, 7919, 15838 and so on match the
            // positions read below, until k = 38 wraps to 922 and the two drift apart.
            for (int k = 0; k < 1000; ++k)
                fill.fill ((k * 7919) % 300000);
            done = true;
        });

    // long reads on the fill's first frames: the copy is still running when the next fill starts over
    constexpr int count = 2048;
    juce::AudioBuffer<float> out (2, count);
    int whole = 0, torn = 0;
    // Results are only counted here and judged after the join, so a failed check can't leave the
    // test while the filler is still running. A refused read counts as neither.
    while (!done.load())
        for (std::int64_t from = 0; from < 300000; from += 7919)
            for (size_t slot = 0; slot < files.size(); ++slot)
                if (fill.read (slot, out, from, count))
                    (holdsRamp (out, from, count) ? whole : torn)++;
    filler.join();
    EXPECT_EQ (torn, 0);
    // Needed beside the torn count, since a JumpFill that refused every read would have no torn
    // ones either.
    EXPECT_GT (whole, 0) << "some reads landed on a fill";
}
} // namespace
