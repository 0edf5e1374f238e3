/*
 * Tests laying a recorded clip over a stretch of a base track, first on buffers with spliceBlock
 * and then on WAV files with spliceIntoFile. Files go through the whole path: the clip is brought
 * to 48 kHz, faded in and out against the base, and written as a stereo 24-bit file long enough
 * for both. Constant signals are used where possible, because each expected sample is then a
 * simple blend of two known values. The helper functions for fade length, resampled length and
 * take names are checked on tables of edge cases.
 */
#include "song/render/TakeSplice.h"

#include "base/AudioIn.h"
#include "song/files/StemFile.h"
#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

namespace
{
using namespace sv::song;

struct Temp
{
    Temp() { folder.createDirectory(); }
    ~Temp() { folder.deleteRecursively(); }
    // This initializer runs before the constructor body although it stands below it, so the
    // folder's name is set when the directory is made. The UUID keeps parallel runs apart.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-splice-" + juce::Uuid().toString());
};

juce::AudioBuffer<float> constant (int channels, int length, float value)
{
    juce::AudioBuffer<float> b (channels, length);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), value, length);
    return b;
}

/** A mono 24-bit WAV, which writeStem never makes. */
void writeMono (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    juce::WavAudioFormat wav;
    // Once created, the writer owns the stream. Both are destroyed at the end of this function,
    // which completes the file before the test reads it.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 1, 24, {}, 0));
    // A failed ASSERT only leaves this helper, not the test that called it.
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

TEST (TakeSplice, FadesAreAQuarterOfTheClipUpTo240AndClipsAt48kHzKeepTheirLength)
{
    const struct
    {
        juce::int64 length;
        // The fade is the whole-number quotient length / 4, at most 240: 3 gives 0, 959 gives 239,
        // and 960 is the first length to reach the limit.
        int fade;
    } fades[] = { { 0, 0 }, { 3, 0 }, { 4, 1 }, { 400, 100 }, { 959, 239 }, { 960, 240 }, { 48000000, 240 } };
    for (const auto& c : fades)
        EXPECT_EQ (spliceFadeLength (c.length), c.fade) << c.length;

    EXPECT_EQ (resampledLength (441000, 44100.0), 480000); // ten seconds
    // A rate within half a hertz counts as 48 kHz. Taken literally, 1000 x 48000 / 48000.4 would
    // be cut to 999.
    EXPECT_EQ (resampledLength (1000, 48000.4), 1000);
    // Exactly 0.5 Hz away still needs no resampling, while 0.6 Hz does.
    EXPECT_FALSE (needsResampling (47999.5));
    EXPECT_TRUE (needsResampling (47999.4));
    EXPECT_EQ (resampledLength (96001, 96000.0), 48000); // int(), not rounding
}

TEST (TakeSplice, TheClipReplacesTheBaseBetweenLinearFadesThatStartAndEndOnTheBase)
{
    // With the base at 1 and the clip at 0, each output sample is simply the base's share of the
    // blend.
    auto out = constant (2, 2000, 1.0f);
    const auto clip = constant (2, 960, 0.0f);
    const float* channels[] = { clip.getReadPointer (0), clip.getReadPointer (1) };
    // After the pointers come the block's offset in the clip, its size, the whole clip's length,
    // the clip's start in the base and the fade.
    spliceBlock (out, channels, 0, 960, 960, 100, spliceFadeLength (960));
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (out.getSample (c, 99), 1.0f);
        EXPECT_EQ (out.getSample (c, 100), 1.0f);                // e = 0: the base's own sample
        EXPECT_NEAR (out.getSample (c, 100 + 120), 0.5f, 1e-6f); // half-way into the fade-in
        EXPECT_EQ (out.getSample (c, 100 + 240), 0.0f);
        // The last sample of pure clip: it lies 959 - 719 = 240 samples before the clip's end, so
        // the fade-out starts right after it.
        EXPECT_EQ (out.getSample (c, 100 + 719), 0.0f);
        EXPECT_NEAR (out.getSample (c, 100 + 959 - 120), 0.5f, 1e-6f);
        EXPECT_EQ (out.getSample (c, 100 + 959), 1.0f);
        EXPECT_EQ (out.getSample (c, 1060), 1.0f);
    }

    // Split into blocks, the same clip gives the same result.
    auto blocks = constant (2, 2000, 1.0f);
    // The last block has only 60 samples, and both fades cross block edges. That works because the
    // fade follows the position in the whole clip, not in the block.
    for (int from = 0; from < 960; from += 100)
    {
        const int k = std::min (100, 960 - from);
        // The pointers are moved on to the block's first sample, while the offset is passed
        // separately for the fade and the place in the base.
        const float* part[] = { channels[0] + from, channels[1] + from };
        spliceBlock (blocks, part, from, k, 960, 100, 240);
    }
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ (blocks.getSample (0, i), out.getSample (0, i)) << i;

    // Under four samples there is no fade to divide by: the clip goes in whole.
    auto tiny = constant (1, 10, 1.0f);
    const float* three[] = { clip.getReadPointer (0) };
    spliceBlock (tiny, three, 0, 3, 3, 2, spliceFadeLength (3));
    EXPECT_EQ (tiny.getSample (0, 1), 1.0f);
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ (tiny.getSample (0, i), 0.0f) << i;
    EXPECT_EQ (tiny.getSample (0, 5), 1.0f);
}

TEST (TakeSplice, FilesAreSplicedAt48kHzAndTheOutputCoversBaseAndClip)
{
    Temp temp;
    const auto base = temp.folder.getChildFile ("base.wav");
    ASSERT_TRUE (writeStem (base, constant (2, 48000, 0.25f), 48000.0));
    const auto take44 = sv::test::sine (441.0, 44100.0, 22050, 2, 0.5f); // half a second at 44.1 kHz

    const struct
    {
        const char* label;
        bool withBase;
        juce::int64 start;
        // The longer of the base's 48000 samples and the start plus the clip's 24000: 12000 +
        // 24000 stays within the base, 40000 + 24000 gives 64000, and without a base it is 6000 +
        // 24000 = 30000.
        juce::int64 length;
    } cases[] = {
        { "inside the base", true, 12000, 48000 },
        { "past the base's end", true, 40000, 64000 },
        { "no base", false, 6000, 30000 },
    };
    for (const auto& c : cases)
    {
        const auto out = temp.folder.getChildFile (juce::String (c.label) + ".wav");
        // A base file that doesn't exist counts as an empty base, not as an error.
        const auto result = spliceIntoFile (take44, 44100.0, c.withBase ? base : temp.folder.getChildFile ("none.wav"), c.start, out);
        ASSERT_TRUE (result.written) << c.label;
        EXPECT_TRUE (result.resampled);
        // 22050 samples x 48000 / 44100 = 24000.
        EXPECT_EQ (result.clipLength, 24000) << c.label;
        EXPECT_EQ (result.fade, 240);
        EXPECT_EQ (result.outputLength, c.length) << c.label;
        EXPECT_EQ (result.baseLength, c.withBase ? 48000 : 0);

        const auto info = sv::audioin::info (out);
        EXPECT_EQ (info.sampleRate, 48000.0);
        EXPECT_EQ (info.channels, 2);
        EXPECT_EQ (info.bitsPerSample, 24);
        EXPECT_EQ (info.frames, c.length) << c.label;
        const auto audio = sv::audioin::read (out, sv::audioin::Layout::stereo, 10.0);
        const auto& b = audio.buffer;
        // Without a base, the stretch before the clip is silence.
        const float before = c.withBase ? 0.25f : 0.0f;
        EXPECT_NEAR (b.getSample (0, (int) c.start - 1), before, 1e-5f) << c.label;
        EXPECT_NEAR (b.getSample (1, (int) c.start / 2), before, 1e-5f) << c.label;
        // The tone keeps its pitch at the new rate; the windowed sinc delays it by 100 input samples.
        EXPECT_NEAR (sv::test::zeroCrossingHz (b, 48000.0, (int) c.start + 1000, (int) c.start + 20000), 441.0, 1.0) << c.label;
        const float after = c.withBase && c.start + 24000 < 48000 ? 0.25f : 0.0f;
        // In the other two cases the clip ends exactly where the file does, so this index would
        // lie one past the last sample.
        if (c.start + 24000 < c.length)
            EXPECT_NEAR (b.getSample (0, (int) c.start + 24000), after, 1e-5f) << c.label;
    }
}

TEST (TakeSplice, AMonoBaseSoundsOnBothSidesAnd48kHzClipsAreCopiedAsTheyAre)
{
    Temp temp;
    const auto base = temp.folder.getChildFile ("mono.wav");
    writeMono (base, constant (1, 4800, 0.5f), 48000.0);
    auto clip = constant (2, 400, -0.5f);
    const auto out = temp.folder.getChildFile ("out.wav");
    // 48000.2 Hz is close enough to 48 kHz for the clip to be used without resampling.
    const auto result = spliceIntoFile (clip, 48000.2, base, 1000, out);
    ASSERT_TRUE (result.written);
    EXPECT_FALSE (result.resampled);
    EXPECT_EQ (result.clipLength, 400);
    EXPECT_EQ (result.fade, 100);
    const auto audio = sv::audioin::read (out, sv::audioin::Layout::stereo, 10.0);
    ASSERT_EQ (audio.buffer.getNumSamples(), 4800);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_NEAR (audio.buffer.getSample (c, 999), 0.5f, 1e-5f);
        // 50 of 100 fade samples in, the blend is 0.5 x 0.5 + 0.5 x -0.5 = 0.
        EXPECT_NEAR (audio.buffer.getSample (c, 1050), 0.0f, 1e-5f); // half-way through the 100-sample fade
        EXPECT_NEAR (audio.buffer.getSample (c, 1200), -0.5f, 1e-5f);
        // The clip covers samples 1000 to 1399, so this is the first one that belongs to the base
        // alone again.
        EXPECT_NEAR (audio.buffer.getSample (c, 1400), 0.5f, 1e-5f);
    }
}

TEST (TakeSplice, NothingIsWrittenForAnEmptyClipOrAResultPastAnHour)
{
    Temp temp;
    const auto out = temp.folder.getChildFile ("out.wav");
    EXPECT_FALSE (spliceIntoFile (juce::AudioBuffer<float>(), 48000.0, {}, 0, out).written);
    const auto far = spliceIntoFile (constant (2, 100, 0.1f), 48000.0, {}, (juce::int64) (3600.0 * 48000.0), out);
    EXPECT_FALSE (far.written);
    // The length is still reported for a refused splice: 172800000 + 100 samples, just over the
    // hour.
    EXPECT_EQ (far.outputLength, (juce::int64) (3600.0 * 48000.0) + 100);
    EXPECT_FALSE (out.exists());
}

TEST (TakeSplice, TakeNamesAreTheBracketedPartOfTheTrackNameElseTheWholeName)
{
    // The name runs from the first opening bracket to the last closing one, so inner brackets
    // survive, and empty brackets leave the whole name. A vocal needs the space before the
    // bracket: "vocal(lead)" still yields "lead" but isn't one.
    const struct
    {
        const char* display;
        const char* name;
        bool vocal;
    } cases[] = {
        { "vocal (lead)", "lead", true },
        { "layer (pad)", "pad", false },
        { "keys", "keys", false },
        { "vocal ()", "vocal ()", true },
        { "vocal (my (2) take)", "my (2) take", true },
        { "vocal(lead)", "lead", false },
        { "", "", false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (takeNameOf (c.display), c.name) << c.display;
        EXPECT_EQ (isVocalName (c.display), c.vocal) << c.display;
    }
}
} // namespace
