// Waveform envelopes of WAV files the tests write, and the cache that reads each file version once.

#include "song/analysis/WaveEnvelope.h"
#include "song/analysis/EnvelopeCache.h"
#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

namespace
{
using sv::song::EnvelopeCache;
using sv::song::readEnvelope;
using sv::song::WaveEnvelope;
using sv::test::TempFolder;
using sv::test::writeTestWav;

// At 24 bits one sample step is about 1.2e-7, so this leaves room for rounding, yet it is fifty
// times smaller than the 0.0005 by which the lows of neighbouring plateaus differ.
constexpr float tolerance = 1.0e-5f; // 24-bit samples

/** Point k of `points` (step frames each) holds +a_k in its first half and -b_k in its second, with
    a_k = 0.001 k and b_k = 0.0005 k: every point's high, low and peak differ and are known. */
juce::AudioBuffer<float> plateaus (int points, int step, int channels, int extraFrames = 0)
{
    juce::AudioBuffer<float> b (channels, points * step + extraFrames);
    // A new AudioBuffer has undefined contents. Clearing it makes the extra frames after the last
    // whole point silent, since the loops below do not reach them.
    b.clear();
    for (int k = 0; k < points; ++k)
        for (int m = 0; m < step; ++m)
            for (int c = 0; c < channels; ++c)
                b.setSample (c, k * step + m, m < step / 2 ? 0.001f * (float) k : -0.0005f * (float) k);
    return b;
}

// An ASSERT in here returns from this helper alone, so the calling test goes on after a mismatch.
// Rate and length are not compared.
void expectSame (const WaveEnvelope& a, const WaveEnvelope& b)
{
    // The size check comes first because the loop indexes both envelopes by the size of a.peak.
    ASSERT_EQ (a.peak.size(), b.peak.size());
    for (size_t i = 0; i < a.peak.size(); ++i)
    {
        ASSERT_NEAR (a.high[i], b.high[i], tolerance) << i;
        ASSERT_NEAR (a.low[i], b.low[i], tolerance) << i;
        ASSERT_NEAR (a.peak[i], b.peak[i], tolerance) << i;
    }
}

TEST (WaveEnvelope, StepIsAFourHundredthOfTheRateAndAtLeastOneFrame)
{
    // The step is the rate over 400, cut down and not rounded: 44100 / 400 = 110.25 gives 110, and
    // 799.9 / 400 = 1.99975 gives 1. Zero and negative rates also give 1, which keeps a division
    // of frames by the step defined.
    const struct
    {
        double rate;
        int step;
    } cases[] = { { 48000, 120 }, { 44100, 110 }, { 800, 2 }, { 799.9, 1 }, { 700, 1 }, { 0, 1 }, { -5, 1 } };
    for (const auto& c : cases)
        EXPECT_EQ (sv::song::envelopeStep (c.rate), c.step) << c.rate;
}

TEST (WaveEnvelope, EveryPointHoldsTheHighestLowestAndPeakOfItsFramesAcrossReadBlocks)
{
    TempFolder folder;
    // 1 s at 48 kHz spans two read blocks (256 points of 120 frames each); 7 frames more make a last, short point.
    const auto file = folder.file ("mono.wav");
    // The plateau length of 120 equals the step at 48 kHz, so plateau k fills envelope point k
    // exactly. A reader that slipped by some frames at a block boundary would mix two neighbouring
    // plateaus.
    ASSERT_TRUE (writeTestWav (file, plateaus (400, 120, 1, 7), 48000.0));
    const auto env = readEnvelope (file);
    EXPECT_EQ (env.sampleRate, 48000.0);
    EXPECT_EQ (env.length, 48007);
    ASSERT_EQ (env.peak.size(), 401u);
    ASSERT_EQ (env.high.size(), 401u);
    ASSERT_EQ (env.low.size(), 401u);
    for (int k = 0; k < 400; ++k)
    {
        // The peak equals the high here because the positive half is twice as large as the
        // negative one: point 256 holds 0.256, -0.128 and 0.256.
        ASSERT_NEAR (env.high[(size_t) k], 0.001f * (float) k, tolerance) << k;
        ASSERT_NEAR (env.low[(size_t) k], -0.0005f * (float) k, tolerance) << k;
        ASSERT_NEAR (env.peak[(size_t) k], 0.001f * (float) k, tolerance) << k;
    }
    // The comparison is exact because the 7 extra frames were cleared to zero and zero survives
    // the 24-bit format unchanged.
    EXPECT_EQ (env.high[400], 0.0f) << "the short last point of silence";

    // Only negative values: high stays at 0 and the peak follows the low side.
    const auto below = folder.file ("below.wav");
    juce::AudioBuffer<float> negative (1, 480);
    negative.clear();
    // Frame 130 falls into point 1, which covers frames 120 to 239. The 480 frames make four
    // points.
    negative.setSample (0, 130, -0.25f);
    ASSERT_TRUE (writeTestWav (below, negative, 48000.0));
    const auto low = readEnvelope (below);
    ASSERT_EQ (low.peak.size(), 4u);
    EXPECT_EQ (low.high[1], 0.0f);
    EXPECT_NEAR (low.low[1], -0.25f, tolerance);
    EXPECT_NEAR (low.peak[1], 0.25f, tolerance);
}

TEST (WaveEnvelope, StereoIsReadAsTheMeanOfItsChannels)
{
    TempFolder folder;
    const auto mono = folder.file ("mono.wav"), stereo = folder.file ("stereo.wav"), opposite = folder.file ("opposite.wav");
    // 110 frames is the step at 44.1 kHz, so here too one plateau makes one point.
    const auto one = plateaus (300, 110, 1);
    ASSERT_TRUE (writeTestWav (mono, one, 44100.0));
    ASSERT_TRUE (writeTestWav (stereo, plateaus (300, 110, 2), 44100.0));
    auto flipped = plateaus (300, 110, 2);
    // Channel 1 becomes the negative of channel 0, so the mean is (x - x) / 2 = 0. A reader that
    // took just the first channel would pass the comparison with identical channels above and fail
    // on this file.
    flipped.applyGain (1, 0, flipped.getNumSamples(), -1.0f);
    ASSERT_TRUE (writeTestWav (opposite, flipped, 44100.0));

    const auto fromMono = readEnvelope (mono);
    ASSERT_EQ (fromMono.peak.size(), 300u);
    expectSame (fromMono, readEnvelope (stereo));

    const auto cancelled = readEnvelope (opposite);
    ASSERT_EQ (cancelled.peak.size(), 300u);
    for (size_t i = 0; i < cancelled.peak.size(); ++i)
        ASSERT_NEAR (cancelled.peak[i], 0.0f, tolerance) << i;
}

TEST (WaveEnvelope, PointCountsFollowTheRateAndEmptyOrForeignFilesGiveWhatTheyHold)
{
    TempFolder folder;
    const struct
    {
        const char* name;
        double rate;
        int frames;
        size_t points; // 0: the file is refused and gives the empty envelope
    } cases[] = {
        { "8000.wav", 8000.0, 8001, 401 }, // 20 frames a point, the last one short
        { "empty.wav", 48000.0, 0, 1 },    // one silent point
        // Rates under 8 kHz are refused by the one audio opener, so their few frames a point never apply.
        { "700.wav", 700.0, 700, 0 },
        { "800.wav", 800.0, 801, 0 },
    };
    for (const auto& c : cases)
    {
        const auto file = folder.file (c.name);
        // With zero frames the fill loop does not run and a file without samples is written. It
        // still has to come back with its rate and one point.
        juce::AudioBuffer<float> b (1, c.frames);
        for (int i = 0; i < c.frames; ++i)
            b.setSample (0, i, 0.5f);
        ASSERT_TRUE (writeTestWav (file, b, c.rate)) << c.name;
        const auto env = readEnvelope (file);
        const bool read = c.points > 0;
        // A refused file leaves rate and length at zero too, so a caller can tell it from the
        // empty but readable file, which keeps its 48000.
        EXPECT_EQ (env.sampleRate, read ? c.rate : 0.0) << c.name;
        EXPECT_EQ (env.length, read ? c.frames : 0) << c.name;
        ASSERT_EQ (env.peak.size(), c.points) << c.name;
        EXPECT_EQ (env.high.size(), c.points) << c.name;
        EXPECT_EQ (env.low.size(), c.points) << c.name;
        // For 8001 frames the last point holds a single frame, 8001 - 400 * 20 = 1, and its peak
        // must still be 0.5.
        if (read)
            EXPECT_NEAR (env.peak.back(), c.frames > 0 ? 0.5f : 0.0f, tolerance) << c.name;
    }

    // The name ends in .wav but the content is text, so the extension alone must not be enough to
    // get an envelope.
    const auto text = folder.file ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("not audio at all, only words"));
    const auto none = readEnvelope (text);
    EXPECT_TRUE (none.peak.empty() && none.high.empty() && none.low.empty());
    EXPECT_EQ (none.sampleRate, 0.0);
    EXPECT_EQ (none.length, 0);
    EXPECT_TRUE (readEnvelope (folder.file ("missing.wav")).peak.empty());
}

/** A cache whose readers only run when the test says, on the test's thread, with its clock. */
struct Cache : ::testing::Test
{
    // Declared first and so destroyed last, after the cache and any work still held in launched.
    TempFolder folder;
    std::shared_ptr<EnvelopeCache> cache = std::make_shared<EnvelopeCache>();
    // Work handed over by the cache waits here until runReaders is called, so a test can look at
    // the state between queuing and reading.
    std::vector<std::function<void()>> launched;
    int readies = 0;
    juce::uint32 clock = 5000;
    bool refuse = false;

    void SetUp() override
    {
        // Time stands still unless a test adds to clock, in milliseconds. The function captures
        // the fixture, so the cache must not call it once the fixture is gone.
        cache->now = [this] { return clock; };
    }

    // Returns the stored envelope, or null while it has not been read. The pointer belongs to the
    // cache.
    const WaveEnvelope* ask (const juce::File& file)
    {
        return cache->envelopeOf (
            file,
            [this] (std::function<void()> work)
            {
                // False tells the cache that no reader was started; the work is dropped without
                // being run.
                if (refuse)
                    return false;
                launched.push_back (std::move (work));
                return true;
            },
            [this] { ++readies; });
    }

    void runReaders()
    {
        // The list is taken out before it is run, so work that launches more adds to a fresh list
        // instead of invalidating this loop. Such new work waits for the next call.
        auto work = std::move (launched);
        launched.clear();
        for (auto& w : work)
            w();
    }

    // Pass a multiple of 120 frames, since the division drops a remainder; 4800 frames give 40
    // points. Using a name again rewrites that file.
    juce::File wav (const char* name, int frames)
    {
        const auto file = folder.file (name);
        // An EXPECT is used because a gtest ASSERT cannot return from a function that has a return
        // value.
        EXPECT_TRUE (writeTestWav (file, plateaus (frames / 120, 120, 1), 48000.0));
        return file;
    }
};

TEST_F (Cache, AVersionIsReadOnceAndItsEnvelopeStaysPut)
{
    const auto file = wav ("a.wav", 4800);
    EXPECT_EQ (ask (file), nullptr);
    EXPECT_EQ (ask (file), nullptr);
    ASSERT_EQ (launched.size(), 1u) << "two calls, one reader";
    runReaders();
    EXPECT_EQ (readies, 1);
    const auto* env = ask (file);
    ASSERT_NE (env, nullptr);
    EXPECT_EQ (env->peak.size(), 40u);
    // The pointer itself is compared: a second read, or a copy moved elsewhere, would show here
    // even with equal contents.
    EXPECT_EQ (ask (file), env);
    EXPECT_TRUE (launched.empty());
    EXPECT_EQ (cache->runningReaders(), 0);
}

TEST_F (Cache, NothingIsQueuedForAnEmptyPathAMissingFileOrAFolder)
{
    for (const auto& file : { juce::File(), folder.file ("gone.wav"), folder.dir })
        EXPECT_EQ (ask (file), nullptr) << file.getFullPathName();
    EXPECT_TRUE (launched.empty());
    EXPECT_EQ (cache->storedCount(), 0u);
}

TEST_F (Cache, ARewrittenFileIsSeenWithinASecondAndReadAgainWhileTheOldEntryStays)
{
    const auto file = wav ("a.wav", 4800);
    ask (file);
    runReaders();
    const auto* first = ask (file);
    ASSERT_NE (first, nullptr);

    // Rewritten within the same second: larger, and with a later time.
    wav ("a.wav", 9600);
    // The time is pushed five seconds ahead so that the two versions differ even where file times
    // are coarse.
    ASSERT_TRUE (file.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5)));
    clock += 500;
    EXPECT_EQ (ask (file), first) << "the path is looked at once a second at most";
    // The clock now stands 1100 ms after the look at 5000, but just 600 ms after the last call.
    // The second must therefore count from the last look at the file; if each call restarted it,
    // the old envelope would come back here.
    clock += 600;
    EXPECT_EQ (ask (file), nullptr);
    ASSERT_EQ (launched.size(), 1u);
    runReaders();
    const auto* second = ask (file);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->peak.size(), 80u);
    EXPECT_EQ (cache->storedCount(), 2u);
    EXPECT_EQ (first->peak.size(), 40u) << "the old entry is left as it was";
}

TEST_F (Cache, ASizeChangeAloneMakesANewVersion)
{
    const auto file = wav ("a.wav", 4800);
    const auto time = file.getLastModificationTime();
    const auto before = EnvelopeCache::keyOf (file);
    wav ("a.wav", 9600);
    // Putting the old time back leaves the size as the sole difference between the two versions.
    ASSERT_TRUE (file.setLastModificationTime (time));
    EXPECT_NE (EnvelopeCache::keyOf (file), before);
    EXPECT_TRUE (EnvelopeCache::keyOf (file).startsWith (file.getFullPathName() + "|"));
}

TEST_F (Cache, AtMostTwoReadersTakeTheQueuedFilesBetweenThem)
{
    const juce::File files[] = { wav ("a.wav", 1200), wav ("b.wav", 2400), wav ("c.wav", 3600) };
    for (const auto& f : files)
        EXPECT_EQ (ask (f), nullptr);
    ASSERT_EQ (launched.size(), 2u);
    EXPECT_EQ (cache->runningReaders(), 2);
    // Two pieces of work serve three files, so a reader has to go on to the next queued file
    // before it ends.
    runReaders();
    EXPECT_EQ (cache->runningReaders(), 0);
    EXPECT_EQ (readies, 3);
    for (const auto& f : files)
        EXPECT_NE (ask (f), nullptr) << f.getFileName();
}

TEST_F (Cache, AReaderThatCannotStartLeavesTheFileToBeAskedAgain)
{
    const auto file = wav ("a.wav", 1200);
    refuse = true;
    EXPECT_EQ (ask (file), nullptr);
    EXPECT_EQ (cache->runningReaders(), 0);
    refuse = false;
    // The refused attempt must not leave the file marked as queued, or this call would launch
    // nothing.
    EXPECT_EQ (ask (file), nullptr);
    ASSERT_EQ (launched.size(), 1u);
    runReaders();
    EXPECT_NE (ask (file), nullptr);
}

TEST_F (Cache, AClosedCacheDropsWhatWaitsAndReadsNothingMore)
{
    const juce::File files[] = { wav ("a.wav", 1200), wav ("b.wav", 2400), wav ("c.wav", 3600) };
    for (const auto& f : files)
        ask (f);
    // Closing comes before the launched work runs. The two readers still start, must find nothing
    // to do, and must still sign off so that the count returns to zero.
    cache->close();
    runReaders();
    EXPECT_EQ (readies, 0);
    EXPECT_EQ (cache->storedCount(), 0u);
    EXPECT_EQ (cache->runningReaders(), 0);
}

TEST_F (Cache, ReadersOnRealThreadsKeepTheCacheAliveAfterItsOwnerLetsGo)
{
    const auto file = wav ("a.wav", 48000);
    // Atomic because the ready callback may run on the reader's thread.
    std::atomic<int> done{ 0 };
    std::weak_ptr<EnvelopeCache> watch = cache;
    cache->envelopeOf (
        file, [] (std::function<void()> work) { return juce::Thread::launch (std::move (work)); }, [&done] { ++done; });
    // This drops the fixture's reference while the reader may still be at work, so from here the
    // cache lives on through references held elsewhere.
    cache.reset();
    // Waits at most 500 * 10 ms = 5 s. The callback refers to the local done, so the test must not
    // return before it has run.
    for (int i = 0; i < 500 && done.load() == 0; ++i)
        juce::Thread::sleep (10);
    EXPECT_EQ (done.load(), 1);
    // The callback can run before the reader lets go of the cache, so its end is awaited
    // separately.
    for (int i = 0; i < 500 && !watch.expired(); ++i)
        juce::Thread::sleep (10);
    EXPECT_TRUE (watch.expired());
}
} // namespace
