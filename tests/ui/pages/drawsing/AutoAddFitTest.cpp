// The collector's fitting worker on small WAV files: placement at the section's start at 48 kHz,
// mono and 48 kHz downloads, bends applied only when they move the pitch, the merge into an earlier
// take, and downloads refused without a file written.

#include "ui/pages/drawsing/AutoAddFit.h"

#include "base/AudioIn.h"
#include "support/AudioFixtures.h"
#include "ui/pages/drawsing/AutoAddRules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace collect = sv::ai::collect;

// Gives each test its own folder with a download to write and a result path to read back. tmp has
// to stay declared before the two files, because their initialisers use it.
struct Fitting : ::testing::Test
{
    sv::test::TempFolder tmp;
    juce::File download = tmp.file ("drawn 0123456789ab 1.wav");
    juce::File result = tmp.file ("drawn v1 0123456789ab.wav");

    // The job carries no bends and no merge; tests that need them set them on the returned copy. A
    // start of 0 means no silence before the take.
    collect::FitJob job (double start = 0.0) const
    {
        collect::FitJob j;
        j.download = download;
        j.result = result;
        j.start = start;
        return j;
    }

    static sv::audioin::Audio read (const juce::File& file) { return sv::audioin::read (file, sv::audioin::Layout::everyChannel, 3600.0); }

    // Looks at channel 0 and returns the first sample louder than the threshold. Silence gives -1,
    // which fails a position check rather than passing as sample 0.
    static int firstSound (const juce::AudioBuffer<float>& b, float above = 0.05f)
    {
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (std::abs (b.getSample (0, i)) > above)
                return i;
        return -1;
    }
};

TEST_F (Fitting, PlacesTheTakeAtItsStartAsA24BitStereo48kFile)
{
    struct Case
    {
        double rate;
        int channels;
    };
    // The rates cover no conversion, conversion up and conversion down; the 44.1 kHz case is also
    // the mono one.
    for (const auto c : { Case{ 48000.0, 2 }, Case{ 44100.0, 1 }, Case{ 96000.0, 2 } })
    {
        const int n = (int) c.rate; // one second, a click at 0.25 s
        auto take = sv::test::clicks ({ n / 4 }, n);
        // The last argument keeps the samples already in the buffer, so the click survives the
        // change of channel count.
        take.setSize (c.channels, n, true);
        ASSERT_TRUE (sv::test::writeTestWav (download, take, c.rate));

        ASSERT_TRUE (collect::fit (job (1.5))) << c.rate;
        const auto header = sv::audioin::info (result);
        EXPECT_EQ (header.sampleRate, 48000.0);
        EXPECT_EQ (header.channels, 2);
        EXPECT_EQ (header.bitsPerSample, 24);
        // 1.5 s of lead-in is 72000 frames, and one second at any of the three rates becomes 48000
        // more, 120000 in total.
        EXPECT_EQ (header.frames, 72000 + collect::placedLength (n, c.rate)) << c.rate;

        const auto fitted = read (result);
        const int click = firstSound (fitted.buffer);
        // 0.25 s is 12000 samples at 48 kHz whatever the source rate, so the click belongs at
        // 84000. The 4 samples of slack allow for interpolation moving the point where it crosses
        // the threshold.
        EXPECT_NEAR (click, 72000 + 12000, 4) << "1.5 s of silence, then the click 0.25 s in, at " << c.rate;
        if (c.channels == 1)
            for (int i = 0; i < fitted.buffer.getNumSamples(); ++i)
                ASSERT_EQ (fitted.buffer.getSample (0, i), fitted.buffer.getSample (1, i)) << "mono on both channels";
    }
}

TEST_F (Fitting, A48kDownloadStillPassesThroughTheInterpolator)
{
    // A single-sample impulse comes out spread over the Lagrange kernel's neighbours.
    juce::AudioBuffer<float> take (2, 4800);
    take.clear();
    take.setSample (0, 1000, 0.9f);
    take.setSample (1, 1000, 0.9f);
    ASSERT_TRUE (sv::test::writeTestWav (download, take, 48000.0));
    ASSERT_TRUE (collect::fit (job()));
    const auto fitted = read (result);
    // At the song's own rate the length carries over unchanged, and a start of 0 adds nothing in
    // front.
    ASSERT_EQ (fitted.buffer.getNumSamples(), 4800);
    int touched = 0;
    for (int i = 990; i < 1010; ++i)
        touched += std::abs (fitted.buffer.getSample (0, i)) > 1.0e-6f ? 1 : 0;
    EXPECT_GE (touched, 1);
    EXPECT_NEAR (fitted.buffer.getMagnitude (0, 0, 4800), 0.9f, 1.0e-3f) << "the level is unchanged";
}

TEST_F (Fitting, BendsShiftTheTakeOnlyWhenTheyMoveThePitch)
{
    const auto tone = sv::test::sine (330.0, 48000.0, 48000);
    ASSERT_TRUE (sv::test::writeTestWav (download, tone, 48000.0));

    ASSERT_TRUE (collect::fit (job()));
    // Read into memory straight away, because the next fit writes to the same result file.
    const auto plain = read (result).buffer;

    auto still = job();
    // A bend is start, end, vibrato and slide. Slides of 0.01 and -0.005 are too small to count as
    // a pitch move, so the output must equal the unbent one sample for sample.
    still.bends = { { 0.0, 1.0, 0.0f, 0.01f }, { 0.2, 0.6, 0.0f, -0.005f } };
    ASSERT_TRUE (collect::fit (still));
    const auto unbent = read (result).buffer;
    ASSERT_EQ (unbent.getNumSamples(), plain.getNumSamples());
    for (int i = 0; i < plain.getNumSamples(); ++i)
        ASSERT_EQ (unbent.getSample (0, i), plain.getSample (0, i)) << "no shifter pass at sample " << i;

    auto vibrato = job();
    vibrato.bends = { { 0.0, 1.0, 1.0f, 0.0f } };
    ASSERT_TRUE (collect::fit (vibrato));
    const auto bent = read (result).buffer;
    ASSERT_EQ (bent.getNumSamples(), plain.getNumSamples()) << "same length and timing";
    EXPECT_TRUE (sv::test::allFinite (bent));
    // Before u (0.25 s) the pitch stays; in the vibrato the tone wanders from 330 Hz.
    EXPECT_NEAR (sv::test::zeroCrossingHz (bent, 48000.0, 2400, 9600), 330.0, 4.0);
    double widest = 0.0;
    // Measures 50 ms windows from 0.6 s on, after the vibrato has faded in fully at 0.5 s. A
    // window spans about a quarter of a 5.5 Hz cycle and averages over it, so the limit of 15
    // cents sits well below the 45 cent depth.
    for (int from = 28800; from + 2400 < 45600; from += 1200)
        widest = std::max (widest, std::abs (sv::test::cents (sv::test::zeroCrossingHz (bent, 48000.0, from, from + 2400), 330.0)));
    EXPECT_GT (widest, 15.0) << "the vibrato moves the pitch";
}

TEST_F (Fitting, RefusedDownloadsWriteNothing)
{
    struct Case
    {
        const char* what;
        std::function<void()> make;
    };
    // The garbage case starts with the right four letters, so checking those alone would let it
    // through. The overlong case is 601 s, one past the limit, at 1 kHz to keep it to 601000
    // samples.
    const Case cases[] = {
        { "missing", [] {} },
        { "a web page", [this] { download.replaceWithText ("<html><body>Not found</body></html>"); } },
        { "RIFF and garbage", [this] { download.replaceWithText ("RIFF" + juce::String::repeatedString ("\x01", 200)); } },
        { "over 600 s", [this] { sv::test::writeTestWav (download, sv::test::sine (100.0, 1000.0, 601 * 1000, 1), 1000.0, 16); } },
        { "above 192 kHz", [this] { sv::test::writeTestWav (download, sv::test::sine (100.0, 384000.0, 4000), 384000.0); } },
    };
    for (const auto& c : cases)
    {
        // Both files go before each case, so "missing" really has no download and a leftover
        // result cannot be mistaken for a new one.
        download.deleteFile();
        result.deleteFile();
        c.make();
        EXPECT_FALSE (collect::fit (job (1.0))) << c.what;
        EXPECT_FALSE (result.exists()) << c.what;
    }
}

//==================================================================================================

TEST (AutoAddMerged, TheNewSingingReplacesTheEarlierTakeOnlyInsideItsSpans)
{
    const double r = 48000.0;
    juce::AudioBuffer<float> take (2, 96000); // 2 s of new singing at 1.0 from the lead-in on
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (take.getWritePointer (c), 1.0f, take.getNumSamples());
    const juce::int64 lead = 48000; // the section starts at 1 s

    sv::song::stack::DrawnMerge merge;
    merge.earlierTake = std::make_shared<juce::AudioBuffer<float>> (1, 240000); // a mono 5 s take at 0.5
    juce::FloatVectorOperations::fill (merge.earlierTake->getWritePointer (0), 0.5f, 240000);
    merge.offset = 0.5;
    // Spans count from the earlier take's offset of 0.5 s. In output samples they become 0 to
    // 36000 after clamping, 72000 to 96000, and 120000 to 144000, where the new file ends.
    merge.ranges = { { -2.0, 0.25 }, { 1.0, 1.5 }, { 2.0, 9.0 } };

    const auto out = collect::merged (take, lead, merge);
    // n is 144000, the new file's length with its lead-in, and fade is 30 ms. The output has 24000
    // + 240000 = 264000 samples, so the earlier take outlasts the new one.
    const juce::int64 n = lead + take.getNumSamples(), o = 24000, fade = 1440;
    ASSERT_EQ (out.getNumSamples(), o + 240000) << "as long as the earlier take from its offset";

    auto at = [&] (juce::int64 j) { return out.getSample (1, (int) j); };
    // The first span starts before the song's start: clamped to 0, where only the lead-in's silence is new.
    EXPECT_FLOAT_EQ (at (0), 0.0f) << "nothing before the earlier take's offset";
    EXPECT_FLOAT_EQ (at (o + 10), 0.0f) << "the lead-in's silence replaces the earlier take";
    EXPECT_FLOAT_EQ (at (36000), 0.5f) << "up to 0.25 s after the offset";
    // The second span, 1.5 s to 2.0 s of song time: faded in, full, faded out.
    const juce::int64 s = o + 48000, e = o + 72000;
    EXPECT_FLOAT_EQ (at (s - 1), 0.5f);
    // Halfway through the fade the two takes mix evenly: 0.5 * 0.5 + 0.5 * 1.0 = 0.75.
    EXPECT_NEAR (at (s + fade / 2), 0.75f, 1.0e-6f);
    EXPECT_FLOAT_EQ (at (s + fade), 1.0f);
    EXPECT_FLOAT_EQ (at ((s + e) / 2), 1.0f);
    EXPECT_FLOAT_EQ (at (e), 0.5f);
    // The third runs past the new file's end: it stops there, the earlier take goes on after it.
    EXPECT_LT (at (n - 1), 0.51f);
    // The new singing fades out towards n as at any span end. One sample before it the gain is
    // 1/1440, about 0.5003 in the mix, and at n the earlier take is alone.
    EXPECT_FLOAT_EQ (at (n), 0.5f);
    EXPECT_FLOAT_EQ (at (o + 239999), 0.5f);
    for (int i = 0; i < out.getNumSamples(); i += 97)
        ASSERT_EQ (out.getSample (0, i), out.getSample (1, i)) << "a mono earlier take in both channels";

    merge.earlierTake->clear(); // marked silent: nothing of it is laid in
    merge.offset = -3.0;        // and an offset before the song's start counts from 0
    const auto silent = collect::merged (take, lead, merge);
    // Had the offset of -3 s trimmed the earlier take, 96000 samples would remain; counted from 0
    // it keeps its 240000. Sample 200000 lies past the new file's end at 144000, so silence is
    // expected there.
    EXPECT_EQ (silent.getNumSamples(), 240000);
    EXPECT_FLOAT_EQ (silent.getSample (0, 200000), 0.0f);
}

TEST_F (Fitting, AMergedResultIsWrittenWholeAtTheSongsRate)
{
    ASSERT_TRUE (sv::test::writeTestWav (download, sv::test::sine (220.0, 44100.0, 44100, 1), 44100.0));
    auto merging = job (2.0);
    // The new take covers 2.0 s to 3.0 s of the song and the span lets through 2.2 s to 2.6 s of
    // it; the earlier take is 8 s long from the song's start.
    merging.merge = sv::song::stack::DrawnMerge{ std::make_shared<juce::AudioBuffer<float>> (2, 48000 * 8), 0.0, { { 2.2, 2.6 } } };
    merging.merge->earlierTake->clear();
    merging.merge->earlierTake->applyGain (1.0f);
    // getWritePointer removes the buffer's silent mark, which matters because a buffer still
    // marked clear would not be laid in.
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (merging.merge->earlierTake->getWritePointer (c), 0.25f, 48000 * 8);
    ASSERT_TRUE (collect::fit (merging));
    const auto fitted = read (result);
    ASSERT_EQ (fitted.buffer.getNumSamples(), 48000 * 8);
    EXPECT_NEAR (fitted.buffer.getSample (0, 48000), 0.25f, 1.0e-5f) << "the earlier take outside the span";
    EXPECT_NEAR (fitted.buffer.getSample (0, 48000 * 7), 0.25f, 1.0e-5f);
    // The window runs from 2.25 s to about 2.33 s, past the 30 ms fade that starts at 2.2 s. The
    // earlier take's constant 0.25 has an RMS of 0.25, so more than 0.3 must come from the new
    // singing.
    EXPECT_GT (sv::test::rms (fitted.buffer, 0, 2 * 48000 + 12000, 2 * 48000 + 16000), 0.3) << "the new singing inside it";
}
} // namespace
