// The live instrument's voices: keys, shots, the user sample and its hand-over, the display queue.

#include "support/EngineTestRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using namespace enginetest;
using sv::Engine;
using sv::EngineParams;
using sv::EngineRenderSettings;
using sv::Weather;

// Checks which sound an id resolves to before a sample is published, after one that is refused,
// and after one that is accepted.
TEST (Engine, YourSampleFallsBackToGlassUntilOneIsLoaded)
{
    Rig rig;
    const auto& glass = sv::sources::waitForLibrary()[0];
    EXPECT_EQ (&rig.engine.sourceFor (sv::userSoundId), &glass);

    auto tooShort = std::make_shared<sv::SourceSound>();
    // 2048 samples are too few to be taken, so the id still resolves to the first bank sound. The
    // 48000 samples below are enough.
    tooShort->samples.assign (2048, 0.1f);
    rig.engine.userSample.publish (tooShort);
    // Each publish is followed by a short block before the check, so the audio side has run once
    // with the new sample on offer.
    rig.run (32, false);
    EXPECT_EQ (&rig.engine.sourceFor (sv::userSoundId), &glass);

    auto loaded = std::make_shared<sv::SourceSound>();
    loaded->samples.assign (48000, 0.1f);
    rig.engine.userSample.publish (loaded);
    rig.run (32, false);
    EXPECT_EQ (&rig.engine.sourceFor (sv::userSoundId), loaded.get());
    // Unknown ids are clamped to the bank: 99 gives its last sound, index 16, and -3 gives index
    // 0.
    EXPECT_EQ (&rig.engine.sourceFor (99), &sv::sources::waitForLibrary()[16]);
    EXPECT_EQ (&rig.engine.sourceFor (-3), &glass);
}

TEST (Engine, AReplacedSampleLivesWhileVoicesReadIt)
{
    // Builds two seconds of sine at 48 kHz. Each call makes a new object, so the lifetimes of two
    // samples can be told apart.
    auto sine = [] (double hz)
    {
        auto s = std::make_shared<sv::SourceSound>();
        for (int i = 0; i < 96000; ++i)
            s->samples.push_back ((float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / 48000.0));
        return s;
    };
    Rig rig;
    rig.params.sound = sv::userSoundId;
    // A weak pointer watches the first sample without keeping it alive.
    std::weak_ptr<const sv::SourceSound> first;
    {
        // The inner scope and the move leave the test no owning pointer, so from here on only the
        // engine decides when the sample is freed.
        auto a = sine (261.6256);
        first = a;
        rig.engine.userSample.publish (std::move (a));
    }
    rig.run (512, false, { { 0, 60, 1.0f, true } });
    rig.run (512, false);

    rig.engine.userSample.publish (sine (440.0));
    // Garbage is collected after every block, so the sample would be freed here if the held voice
    // did not count as a reader.
    for (int b = 0; b < 4; ++b)
    {
        rig.run (512, false);
        rig.engine.userSample.collectGarbage();
    }
    EXPECT_FALSE (first.expired()) << "a held key still plays the first sample";

    rig.run (512, false, { { 0, 60, 0.0f, false } });
    // 48000 * 4 / 512 is 375 blocks, four seconds at 48 kHz, which gives the released voice time
    // to fade out and let go of its data.
    for (int b = 0; b < 48000 * 4 / 512; ++b)
    {
        rig.run (512, false);
        rig.engine.userSample.collectGarbage();
    }
    EXPECT_TRUE (first.expired()) << "freed once no voice can reach it";
}

TEST (Engine, SamplesSwappedWhileTheAudioThreadPlaysAreNeverReadAfterBeingFreed)
{
    // Run under the address sanitizer this catches any read of a freed sample.
    Rig rig;
    rig.params.sound = sv::userSoundId;
    rig.params.grain = 20.0f;
    auto makeSample = [] (int seed)
    {
        auto s = std::make_shared<sv::SourceSound>();
        // Lengths grow from 20000 to 25513 samples, so successive buffers differ in size as well
        // as content.
        s->samples.resize (20000 + (size_t) seed * 37);
        for (size_t i = 0; i < s->samples.size(); ++i)
            s->samples[i] = (float) std::sin ((double) i * 0.01 * (1 + seed % 5));
        return s;
    };
    rig.engine.userSample.publish (makeSample (0));
    std::atomic<bool> done{ false };
    // The loader publishes and collects on its own thread while this one renders. Neither waits
    // for the other, so swaps land at arbitrary points in a block.
    std::thread loader (
        [&]
        {
            for (int n = 1; n < 150 && !done; ++n)
            {
                rig.engine.userSample.publish (makeSample (n));
                rig.engine.userSample.collectGarbage();
                std::this_thread::sleep_for (std::chrono::microseconds (300));
            }
        });
    std::vector<sv::KeyEvent> keys;
    for (int block = 0; block < 600; ++block)
    {
        keys.clear();
        if (block % 3 == 0)
            keys.push_back ({ 0, 48 + block % 30, 1.0f, true });
        // Releases the note pressed two blocks earlier: block 5 computes 48 + 3 = 51, the note of
        // block 3.
        if (block % 3 == 2)
            keys.push_back ({ 0, 48 + (block - 2) % 30, 0.0f, false });
        rig.run (256, block % 100 < 80, keys);
        ASSERT_TRUE (levelsOf (rig.left, rig.right).finite);
    }
    // Set before the join so that the loader leaves at its next check instead of working through
    // all its samples.
    done = true;
    loader.join();
}

TEST (Engine, TheFlashQueueDropsWhenFull)
{
    sv::FlashQueue queue;
    for (int i = 0; i < 300; ++i)
        queue.push ({ i, 1.0f, sv::FlashKind::dropOrKey });
    sv::Flash f;
    int popped = 0;
    // The counter doubles as the expected note, so this also proves that notes 0 to 254 come out
    // in order and that the late pushes are the ones lost.
    while (queue.pop (f))
        EXPECT_EQ (f.note, popped++);
    EXPECT_EQ (popped, 255) << "one slot always stays free";
    // Once drained, the queue must accept entries again.
    queue.push ({ 7, 0.5f, sv::FlashKind::bass });
    ASSERT_TRUE (queue.pop (f));
    EXPECT_EQ (f.kind, sv::FlashKind::bass);
}

TEST (Engine, KeysPlayFromTheStartOfTheirChunkAndEvenInAnEmptyBlock)
{
    Rig rig;
    rig.params.sound = 2; // plucked: a key is a sample shot
    rig.run (32, false);
    rig.run (0, false, { { 0, 62, 0.01f, true }, { 0, 64, 3.0f, true } });
    const sv::Engine::Shot* quiet = nullptr;
    const sv::Engine::Shot* loud = nullptr;
    // The shots are found by note. The pointers are read again after later blocks, which relies on
    // pool entries staying where they are.
    for (auto& s : rig.engine.shotPool())
    {
        if (s.active && s.kind == sv::Engine::ShotKind::key && s.note == 62)
            quiet = &s;
        if (s.active && s.kind == sv::Engine::ShotKind::key && s.note == 64)
            loud = &s;
    }
    ASSERT_NE (quiet, nullptr);
    ASSERT_NE (loud, nullptr);
    // velocity clamped to 0.05 and 1; the sound's chord gain is 1, centre pan splits it equally
    EXPECT_NEAR (quiet->gainL, 0.05f * 0.9f * std::cos (juce::MathConstants<float>::pi / 4.0f), 1.0e-6f);
    EXPECT_NEAR (loud->gainL, 1.0f * 0.9f * std::cos (juce::MathConstants<float>::pi / 4.0f), 1.0e-6f);
    EXPECT_EQ (quiet->pos, 0.0) << "keys start at the sample start";

    rig.run (512, false);
    EXPECT_GT (levelsOf (rig.left, rig.right).peak, 0.0f);

    rig.run (0, false, { { 0, 64, 0.0f, false } });
    EXPECT_LT (loud->decay, 1.0f) << "key up releases";

    // a key in the second chunk starts there, not before
    Rig later;
    later.params.sound = 2;
    later.run (32, false);
    // Frame 40 falls in the second 32-sample chunk, frames 32 to 63, so the first 32 output
    // samples must be exactly zero.
    later.run (64, false, { { 40, 64, 1.0f, true } });
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (later.left[(size_t) i], 0.0f);
}

TEST (Engine, TheQuietestShotMakesRoomAndFullQueuesDrop)
{
    Rig rig;
    const auto& sound = sv::sources::waitForLibrary()[2];
    // 96 equally loud shots fill the pool with notes 40 to 79, so note 100 below can only be the
    // newcomer.
    for (int i = 0; i < 96; ++i)
        rig.engine.spawnShot (sound, 40 + i % 40, 0.1f, 0.0f, sv::Engine::ShotKind::drop, 0.0f);
    rig.engine.spawnShot (sound, 100, 0.1f, 0.0f, sv::Engine::ShotKind::drop, 0.0f);
    EXPECT_EQ (rig.engine.shotPool()[0].note, 100) << "all equal: the first is replaced";

    sv::SourceSound tiny;
    tiny.samples.assign (1000, 0.5f);
    rig.engine.spawnShot (tiny, 60, 1.0f, 0.0f, sv::Engine::ShotKind::drop, 0.0f);
    int tinyShots = 0;
    // Shots are recognised by the address of the sample data they read, as the note alone would
    // not prove the source.
    for (auto& s : rig.engine.shotPool())
        tinyShots += s.data == tiny.samples.data() ? 1 : 0;
    EXPECT_EQ (tinyShots, 0) << "sounds under 1024 samples start no shot";

    sv::MidiOut out;
    for (int i = 0; i < 600; ++i)
        out.add (0, 1, 60, 1.0f, true);
    // The 600 adds exceed the capacity; the surplus is dropped and the count stays at the limit.
    EXPECT_EQ (out.count, sv::MidiOut::capacity);
}
} // namespace
