/*
 * Checks three jobs of the grain source code: reading a tempo and a key out of a file name,
 * loading an audio file into a stereo source, and reducing audio to a row of peaks. The name tests
 * run over tables and touch no file. The load tests write a WAV into a temporary folder, load it
 * back and compare it with the values that went in. The peak tests build their buffers in memory.
 */
#include "audio/grains/GrainSource.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

using namespace sv::grains;

namespace
{
struct TempFolder
{
    // createTempFile only picks an unused name, so the constructor has to create the folder before
    // a test can write into it.
    juce::File dir = juce::File::createTempFile ("grains-source");
    TempFolder() { dir.createDirectory(); }
    ~TempFolder() { dir.deleteRecursively(); }
};

// Writes a 16-bit WAV whose samples come from value(channel, index).
juce::File writeWav (const juce::File& file, int channels, juce::int64 samples, double rate,
                     const std::function<float (int, juce::int64)>& value)
{
    juce::WavAudioFormat wav;
    // The writer owns the stream and completes the WAV header when it is destroyed on return, so
    // the file is whole before the caller passes it to load.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned int) channels, 16, {}, 0));
    EXPECT_NE (writer, nullptr);
    const int chunk = 65536;
    juce::AudioBuffer<float> buffer (channels, chunk);
    for (juce::int64 done = 0; done < samples; done += chunk)
    {
        // The last chunk may be partial: 4,812,000 samples make 73 full chunks and a final one of
        // 27,872.
        const int n = (int) juce::jmin ((juce::int64) chunk, samples - done);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, value (c, done + i));
        writer->writeFromAudioSampleBuffer (buffer, 0, n);
    }
    return file;
}
} // namespace

TEST (GrainSource, TempoFromName)
{
    // The rows fix the accepted range at 50 to 220. A number outside it is passed over and the
    // search goes on, so "pad 40 bpm 120 bpm" gives 120. An underscore before the digits blocks a
    // match while a hyphen does not, and a number too long for an integer gives 0.
    const struct
    {
        const char* name;
        double bpm;
    } cases[] = {
        { "Pad 90 BPM", 90 },
        { "90bpm pad", 90 },
        { "pad 40 bpm 120 bpm", 120 },
        { "bpm120", 0 },
        { "loop_90bpm", 0 },
        { "loop-90bpm", 90 },
        { "loop 300 bpm", 0 },
        { "92.5 bpm", 0 },
        { "Drums 50bpm", 50 },
        { "Drums 220 bpm", 220 },
        { "Drums 221 bpm", 0 },
        { "no tempo here", 0 },
        { "99999999999999999999999bpm", 0 },
        { "", 0 },
    };
    for (auto& c : cases)
        EXPECT_EQ (tempoFromName (c.name), c.bpm) << c.name;
}

TEST (GrainSource, KeyFromName)
{
    // The first key in the name wins, so "Ebm&G" gives Eb minor. Unlike in the tempo rows, an
    // underscore separates words here, and a lone letter counts as a key without a mode. "Amaj7"
    // gives nothing because the word runs on after "maj".
    const struct
    {
        const char* name;
        const char* key;
    } cases[] = {
        { "Dark Keys Cm 120bpm", "C minor" },
        { "Lead - F# min", "F# minor" },
        { "Bb_Major", "Bb major" },
        { "Ebm&G", "Eb minor" },
        { "kick_e", "E" },
        { "Amaj7", "" },
        { "(am)", "" },
        { "pad  A", "A" },
        { "strings a minor", "A minor" },
        { "Db-maj pluck", "Db major" },
        { "G#minor arp", "G# minor" },
        { "nothing", "" },
    };
    for (auto& c : cases)
        EXPECT_EQ (keyFromName (c.name), juce::String (c.key)) << c.name;
}

TEST (GrainSource, ShortAndUnreadableFilesGiveNoSource)
{
    TempFolder tmp;
    auto ramp = [] (int, juce::int64 i) { return (float) (i % 100) / 200.0f; };
    // 63 and 64 samples sit on either side of the shortest length that load accepts.
    EXPECT_EQ (load (writeWav (tmp.dir.getChildFile ("short.wav"), 1, 63, 44100, ramp)), nullptr);
    EXPECT_NE (load (writeWav (tmp.dir.getChildFile ("ok.wav"), 1, 64, 44100, ramp)), nullptr);

    auto junk = tmp.dir.getChildFile ("junk.wav");
    junk.replaceWithText ("RIFF this is not audio");
    EXPECT_EQ (load (junk), nullptr);
    EXPECT_EQ (load (tmp.dir.getChildFile ("missing.wav")), nullptr);
}

TEST (GrainSource, MonoFileFillsBothChannelsAndNamesAreRead)
{
    TempFolder tmp;
    auto file = writeWav (tmp.dir.getChildFile ("Dark Keys Cm 120bpm.wav"), 1, 5000, 22050,
                          [] (int, juce::int64 i) { return std::sin ((float) i * 0.05f) * 0.5f; });
    auto source = load (file);
    ASSERT_NE (source, nullptr);
    ASSERT_EQ (source->buffer.getNumChannels(), 2);
    ASSERT_EQ (source->buffer.getNumSamples(), 5000);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ (source->buffer.getSample (0, i), source->buffer.getSample (1, i));
    // One 16-bit step is about 0.00003, so the tolerance leaves room for the rounding done when
    // writing the file.
    EXPECT_NEAR (source->buffer.getSample (0, 31), std::sin (31 * 0.05f) * 0.5f, 1.0e-4);
    EXPECT_EQ (source->rate, 22050.0);
    EXPECT_EQ (source->name, "Dark Keys Cm 120bpm");
    EXPECT_EQ (source->path, file.getFullPathName());
    EXPECT_EQ (source->bpm, 120.0);
    EXPECT_EQ (source->key, "C minor");
}

TEST (GrainSource, StereoChannelsStayApart)
{
    TempFolder tmp;
    // The two channels differ in sign and size, so swapping or mixing them would show.
    auto source =
        load (writeWav (tmp.dir.getChildFile ("st.wav"), 2, 1000, 44100, [] (int c, juce::int64) { return c == 0 ? 0.25f : -0.5f; }));
    ASSERT_NE (source, nullptr);
    EXPECT_NEAR (source->buffer.getSample (0, 500), 0.25f, 1.0e-4);
    EXPECT_NEAR (source->buffer.getSample (1, 500), -0.5f, 1.0e-4);
}

TEST (GrainSource, LongFileIsCappedAtTenMinutes)
{
    TempFolder tmp;
    const double rate = 8000;
    // 601.5 s at 8000 Hz is 4,812,000 samples, and the cap of 600 s leaves 4,800,000. The low rate
    // keeps the file small.
    const auto samples = (juce::int64) (rate * 601.5);
    auto source =
        load (writeWav (tmp.dir.getChildFile ("long.wav"), 1, samples, rate, [] (int, juce::int64 i) { return i < 8000 ? 0.5f : 0.0f; }));
    ASSERT_NE (source, nullptr);
    EXPECT_EQ (source->buffer.getNumSamples(), 4'800'000);
}

TEST (GrainSource, PeaksAreNormalisedAndSilenceStaysZero)
{
    juce::AudioBuffer<float> silent (2, 10000);
    silent.clear();
    // Silence has no peak to scale by, so normalising must not divide by zero here.
    auto zero = makePeaks (silent);
    ASSERT_EQ (zero.size(), (size_t) numPeaks);
    for (auto p : zero)
        EXPECT_EQ (p, 0.0f);

    // Left loud in the first half, right at half level in the second: the overview follows both.
    juce::AudioBuffer<float> twoHalves (2, 102400);
    twoHalves.clear();
    // With 1024 bins each covers 100 samples, so the halves meet exactly between bins 511 and 512.
    // The loudest value, 0.8 without its sign, becomes 1, and 0.4 / 0.8 gives 0.5.
    for (int i = 0; i < 51200; ++i)
    {
        twoHalves.setSample (0, i, -0.8f);
        twoHalves.setSample (1, 51200 + i, 0.4f);
    }
    auto peaks = makePeaks (twoHalves);
    EXPECT_FLOAT_EQ (peaks[0], 1.0f);
    EXPECT_FLOAT_EQ (peaks[511], 1.0f);
    EXPECT_FLOAT_EQ (peaks[512], 0.5f);
    EXPECT_FLOAT_EQ (peaks[1023], 0.5f);

    // Fewer samples than bins: every bin still looks at one sample.
    juce::AudioBuffer<float> tiny (2, 100);
    tiny.clear();
    // Only the very last sample sounds. Bin 1023 has to reach it: 1023 * 100 / 1024 rounds down to
    // 99.
    tiny.setSample (1, 99, 0.1f);
    auto few = makePeaks (tiny);
    EXPECT_FLOAT_EQ (few[1023], 1.0f);
    EXPECT_FLOAT_EQ (few[0], 0.0f);
}
