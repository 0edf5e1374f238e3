/*
 * Checks loading, reversing, resampling and pitch shifting of loops against signals whose result
 * can be worked out. The loading tests mostly write a small file into a temporary folder, read it
 * back with loadAudio and compare length, channels and pitch. The other tests work on buffers in
 * memory. Tones are judged by zero crossings or by a spectral peak, with tolerances for
 * interpolation and lossy coding, while ramps and single impulses are compared by value.
 */
#include "support/AudioFixtures.h"

#include "song/files/LoopAudio.h"
#include "song/render/PitchShift.h"

#include <gtest/gtest.h>

using namespace sv::song;
using namespace sv::test;

TEST (LoadAudio, ReadsStereoAtItsOwnRateOneSampleShort)
{
    TempFolder folder;
    juce::AudioBuffer<float> b (2, 1000);
    for (int i = 0; i < 1000; ++i)
    {
        // The right channel is the left one negated, so swapped or duplicated channels would show.
        b.setSample (0, i, (float) i / 1000.0f);
        b.setSample (1, i, -(float) i / 1000.0f);
    }
    const auto file = folder.file ("ramp.wav");
    ASSERT_TRUE (writeTestWav (file, b, 48000.0, 32));

    const auto read = loadAudio (file.getFullPathName(), 48000.0, 1.0, 60.0);
    ASSERT_EQ (read.getNumChannels(), 2);
    ASSERT_EQ (read.getNumSamples(), 999); // the last frame only partners the interpolation
    for (int i = 0; i < 999; i += 97)
    {
        // File rate and asked rate are equal and the factor is 1, so each output sample falls
        // exactly on a file frame and interpolation must not alter it.
        EXPECT_NEAR (read.getSample (0, i), b.getSample (0, i), 1e-6);
        EXPECT_NEAR (read.getSample (1, i), b.getSample (1, i), 1e-6);
    }
}

TEST (LoadAudio, MonoAndMultichannelFilesGiveTwoChannels)
{
    TempFolder folder;
    const auto mono = sine (440.0, 48000.0, 4800, 1);
    ASSERT_TRUE (writeTestWav (folder.file ("mono.wav"), mono, 48000.0));
    const auto read = loadAudio (folder.file ("mono.wav").getFullPathName(), 48000.0, 1.0, 60.0);
    ASSERT_EQ (read.getNumChannels(), 2);
    // Exact equality is meant: a mono file's one channel is copied to both sides, with no separate
    // processing.
    for (int i = 0; i < read.getNumSamples(); ++i)
        ASSERT_EQ (read.getSample (0, i), read.getSample (1, i));

    juce::AudioBuffer<float> three (3, 100);
    three.clear();
    three.setSample (0, 10, 0.5f);
    three.setSample (1, 20, 0.25f);
    three.setSample (2, 30, 0.75f);
    ASSERT_TRUE (writeTestWav (folder.file ("three.wav"), three, 48000.0, 32));
    const auto first2 = loadAudio (folder.file ("three.wav").getFullPathName(), 48000.0, 1.0, 60.0);
    ASSERT_EQ (first2.getNumChannels(), 2);
    EXPECT_NEAR (first2.getSample (0, 10), 0.5f, 1e-6);
    EXPECT_NEAR (first2.getSample (1, 20), 0.25f, 1e-6);
    // The first call takes the peak over both channels, 0.5, and the second the peak of the right
    // one, 0.25, which makes 0.75. Had the third channel's 0.75 been mixed in, the sum would be
    // larger.
    EXPECT_NEAR (first2.getMagnitude (0, 100 - 1) + first2.getMagnitude (1, 0, 99), 0.75f, 1e-6);
}

TEST (LoadAudio, ResamplesAndScalesLength)
{
    TempFolder folder;
    const auto tone = sine (441.0, 44100.0, 44100);
    ASSERT_TRUE (writeTestWav (folder.file ("tone.wav"), tone, 44100.0));
    const auto path = folder.file ("tone.wav").getFullPathName();

    struct Case
    {
        double rate, factor, expectHz;
        int expectLength;
    };
    // The read position advances by file rate / asked rate / factor per output sample, and the
    // last of the 44100 frames only serves as a neighbour. The third case steps 2.0 / 0.5 = 4
    // frames, giving 44099 / 4 = 11024 samples. Stretching by a factor divides the pitch by it:
    // 441 Hz at factor 2 becomes 220.5 Hz.
    const Case cases[] = {
        { 48000.0, 1.0, 441.0, (int) (44099 / (44100.0 / 48000.0)) },
        { 48000.0, 2.0, 220.5, (int) (44099 / (44100.0 / 48000.0 / 2.0)) },
        { 22050.0, 0.5, 882.0, (int) (44099 / (2.0 / 0.5)) },
    };
    for (const auto& c : cases)
    {
        const auto read = loadAudio (path, c.rate, c.factor, 60.0);
        ASSERT_EQ (read.getNumSamples(), c.expectLength) << c.rate << " " << c.factor;
        EXPECT_NEAR (zeroCrossingHz (read, c.rate, 0, read.getNumSamples()), c.expectHz, c.expectHz * 0.002);
    }

    // only the asked seconds are read
    const auto head = loadAudio (path, 44100.0, 1.0, 0.25);
    // 0.25 s is 11025 frames, and one is again used up by the interpolation, leaving 11024.
    EXPECT_EQ (head.getNumSamples(), (int) (44100 * 0.25) - 1);
}

TEST (LoadAudio, BadInputGivesTheEmptyBuffer)
{
    TempFolder folder;
    folder.file ("junk.wav").replaceWithText ("RIFF not really a wave file at all");
    folder.file ("empty.wav").create();
    ASSERT_TRUE (writeTestWav (folder.file ("zero.wav"), juce::AudioBuffer<float> (2, 0), 48000.0));
    const auto good = folder.file ("good.wav");
    ASSERT_TRUE (writeTestWav (good, sine (100.0, 48000.0, 480), 48000.0));

    struct Case
    {
        juce::String path;
        double rate, factor, seconds;
    };
    // The first six cases have an unusable path or file, the rest a good file with an unusable
    // number. NaN needs its own case because every ordered comparison with it is false, so a test
    // such as rate <= 0 would let it pass.
    const Case cases[] = {
        { folder.file ("missing.wav").getFullPathName(), 48000.0, 1.0, 60.0 },
        { folder.file ("junk.wav").getFullPathName(), 48000.0, 1.0, 60.0 },
        { folder.file ("empty.wav").getFullPathName(), 48000.0, 1.0, 60.0 },
        { folder.file ("zero.wav").getFullPathName(), 48000.0, 1.0, 60.0 },
        { folder.dir.getFullPathName(), 48000.0, 1.0, 60.0 },
        { "", 48000.0, 1.0, 60.0 },
        { good.getFullPathName(), 0.0, 1.0, 60.0 },
        { good.getFullPathName(), -48000.0, 1.0, 60.0 },
        { good.getFullPathName(), 48000.0, 0.0, 60.0 },
        { good.getFullPathName(), 48000.0, -1.0, 60.0 },
        { good.getFullPathName(), 48000.0, 1.0, 0.0 },
        { good.getFullPathName(), std::nan (""), 1.0, 60.0 },
    };
    for (const auto& c : cases)
    {
        const auto read = loadAudio (c.path, c.rate, c.factor, c.seconds);
        // No channels at all marks a failed read, which sets it apart from a short but valid one.
        EXPECT_EQ (read.getNumChannels(), 0) << c.path << " " << c.rate << " " << c.factor;
        EXPECT_EQ (read.getNumSamples(), 0);
    }
}

// One frame has no neighbour to interpolate with. The result is still a valid buffer of one zero
// sample, not the empty buffer that stands for failure.
TEST (LoadAudio, SingleFrameGivesOneSilentSample)
{
    TempFolder folder;
    juce::AudioBuffer<float> one (2, 1);
    one.setSample (0, 0, 0.5f);
    one.setSample (1, 0, 0.5f);
    ASSERT_TRUE (writeTestWav (folder.file ("one.wav"), one, 48000.0));
    const auto read = loadAudio (folder.file ("one.wav").getFullPathName(), 48000.0, 1.0, 60.0);
    ASSERT_EQ (read.getNumSamples(), 1);
    EXPECT_EQ (read.getSample (0, 0), 0.0f);
}

TEST (LoopAudio, ReverseAndResampleToLength)
{
    juce::AudioBuffer<float> b (1, 5);
    for (int i = 0; i < 5; ++i)
        b.setSample (0, i, (float) i);
    reverse (b);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (b.getSample (0, i), (float) (4 - i));

    const auto tone = sine (480.0, 48000.0, 4800, 1);
    // Covers the shortest result, lengths just below and at the source's own 4800, and a doubling.
    // The mono source must come out as two channels each time.
    for (const int length : { 1, 7, 1000, 4799, 4800, 9600 })
    {
        const auto r = resampleToLength (tone, length);
        ASSERT_EQ (r.getNumChannels(), 2);
        ASSERT_EQ (r.getNumSamples(), length);
    }
    const auto doubled = resampleToLength (tone, 9600);
    // Twice the samples at the same playback rate halves the pitch, from 480 to 240 Hz.
    EXPECT_NEAR (zeroCrossingHz (doubled, 48000.0, 0, 9600), 240.0, 0.5);
    // An empty source still gives a buffer of the asked length.
    EXPECT_EQ (resampleToLength (juce::AudioBuffer<float>(), 10).getNumSamples(), 10);
}

TEST (PitchShiftSimple, ZeroSemitonesDelaysByHalfTheWindow)
{
    const double rate = 48000.0;
    auto b = sine (300.0, rate, 9600, 1);
    // The shift works in place, so the input is copied first for comparison.
    const auto original = b;
    pitchShiftSimple (b, 0, rate);
    ASSERT_EQ (b.getNumChannels(), 2);
    ASSERT_EQ (b.getNumSamples(), 9600);
    // The window is 0.06 s, which is 2880 samples at 48 kHz, so the delay is 1440.
    const int delay = (int) (0.06 * rate) / 2;
    for (int i = delay; i < 9600; i += 131)
    {
        EXPECT_NEAR (b.getSample (0, i), original.getSample (0, i - delay), 1e-4);
        EXPECT_NEAR (b.getSample (1, i), original.getSample (0, i - delay), 1e-4);
    }
    // Before the delay has passed there is no input to play, so the output must be silent.
    for (int i = 0; i < delay; ++i)
        ASSERT_NEAR (b.getSample (0, i), 0.0f, 1e-6);
}

TEST (PitchShiftSimple, ShiftsBySemitonesKeepingLength)
{
    const double rate = 48000.0;
    for (const int semis : { 12, 7, -5, -12 })
    {
        auto b = sine (220.0, rate, 48000);
        pitchShiftSimple (b, semis, rate);
        ASSERT_EQ (b.getNumSamples(), 48000);
        const double want = 220.0 * std::pow (2.0, semis / 12.0);
        // the taps' cross-fades put sidebands a few hertz either side, so the peak lands near, not on, the
        // shifted tone; it must be far nearer to it than to the input's pitch
        const double found = spectralPeakHz (b, rate, 4800, 4800 + 32768, 50.0, 1000.0);
        EXPECT_LT (std::abs (cents (found, want)), 150.0) << semis;
        // The smallest shift, 5 semitones, is 500 cents. Less the 150 allowed above, that leaves
        // 350 as the least distance from the input's pitch.
        EXPECT_GT (std::abs (cents (found, 220.0)), 350.0) << semis;
        EXPECT_TRUE (allFinite (b));
    }
}

TEST (LoadAudio, ReadsEveryLibraryFormat)
{
    TempFolder folder;
    const auto tone = sine (441.0, 44100.0, 22050);
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    struct Case
    {
        juce::AudioFormat* format;
        const char* name;
        int bits;
        int quality;
    };
    const Case cases[] = { { &wav, "t.wav", 16, 0 }, { &aiff, "t.aiff", 24, 0 }, { &flac, "t.flac", 16, 0 }, { &ogg, "t.ogg", 16, 5 } };
    for (const auto& c : cases)
    {
        const auto file = folder.file (c.name);
        {
            std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
            ASSERT_NE (stream, nullptr);
            std::unique_ptr<juce::AudioFormatWriter> writer (c.format->createWriterFor (stream.get(), 44100.0, 2, c.bits, {}, c.quality));
            ASSERT_NE (writer, nullptr) << c.name;
            // A writer that was created owns the stream from then on. Releasing only after the
            // check means the stream is still freed here if no writer could be made.
            stream.release();
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples()));
        }
        const auto read = loadAudio (file.getFullPathName(), 48000.0, 1.0, 60.0);
        ASSERT_EQ (read.getNumChannels(), 2) << c.name;
        // 22050 frames at 44.1 kHz last half a second, about 24000 samples at 48 kHz. The margin
        // leaves room for codecs that do not keep the exact length.
        EXPECT_NEAR (read.getNumSamples(), 24000, 100) << c.name;
        EXPECT_NEAR (zeroCrossingHz (read, 48000.0, 2000, 20000), 441.0, 1.0) << c.name;
    }
}
