/*
 * Exercises the export path: convert reads a source file, keeps at most two channels, resamples
 * when the rate differs and writes WAV, AIFF or FLAC itself, or passes a temporary WAV to an
 * external encoder for M4A. It reports a failure as text, and the tests check that text as well as
 * what is left on disk. Sources are generated sines, results are read back and compared sample by
 * sample, and shell scripts take the encoder's place. Each test works in its own temporary folder,
 * which disappears with the test.
 */
#include "song/files/ExportConvert.h"

#include "base/AudioIn.h"
#include "song/files/WavFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sv::song;

namespace
{
struct TempFolder
{
    // createTempFile only picks an unused path; the constructor then makes a folder there.
    juce::File dir = juce::File::createTempFile ("exportconvert");
    TempFolder() { dir.createDirectory(); }
    ~TempFolder() { dir.deleteRecursively(); }
};

/** Channel c holds a sine of 220 * (c + 1) Hz at 0.5. */
juce::AudioBuffer<float> sines (int channels, int length, double rate)
{
    juce::AudioBuffer<float> b (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            b.setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * (c + 1) * i / rate));
    return b;
}

// finish() has to succeed before the file is read. EXPECT is used because an ASSERT cannot stand
// in a function that returns a value.
juce::File writeSource (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    WavFileWriter writer (file, rate, audio.getNumChannels(), 24);
    EXPECT_TRUE (writer.write (audio.getArrayOfReadPointers(), audio.getNumSamples()) && writer.finish());
    return file;
}

// A file that cannot be opened gives a buffer without channels, so check the channel count before
// indexing the result.
juce::AudioBuffer<float> readBack (const juce::File& file)
{
    juce::AudioBuffer<float> b;
    auto opened = sv::audioin::openChecked (file);
    if (opened.reader != nullptr)
        sv::audioin::read (*opened.reader, (int) opened.frames, sv::audioin::Layout::everyChannel, b);
    return b;
}

// Compares from up to but not including to; the range must lie within both buffers.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel, int from, int to)
{
    float worst = 0.0f;
    for (int i = from; i < to; ++i)
        worst = std::max (worst, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));
    return worst;
}

// Looks for the name pattern of temporaries in this folder only, not below it, so pass the folder
// the export is written to.
int temporariesIn (const juce::File& dir)
{
    return dir.findChildFiles (juce::File::findFiles, false, "*_temp-*", juce::File::FollowSymlinks::no).size();
}

/** A stand-in encoder: it records its arguments beside itself, then runs body. */
juce::File stubEncoder (const juce::File& dir, const juce::String& name, const juce::String& body)
{
    const auto script = dir.getChildFile (name);
    // Arguments are stored one per line in name.args, and the loop leaves the last one, the output
    // path, in $last for body to use. Line ends are forced to a plain newline because a carriage
    // return would become part of the interpreter's path in the first line.
    script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/" + name + ".args\"\nfor a; do last=$a; done\n" + body +
                                "\n",
                            false, false, "\n");
    script.setExecutePermission (true);
    return script;
}
} // namespace

TEST (ExportConvert, WritesEachTypeAsItsFormatAndDepthAndReadsBackTheSameSound)
{
    TempFolder t;
    const auto audio = sines (2, 4800, 48000);
    const auto source = writeSource (t.dir.getChildFile ("song - full mix.wav"), audio, 48000);
    // A 16-bit step is about 3e-5 and a 24-bit step about 1.2e-7, so each tolerance allows a few
    // steps of its depth. The source is already at 48000, so nothing is resampled and the samples
    // can be compared directly.
    struct Case
    {
        int type;
        const char* extension;
        const char* format;
        int bits;
        float tolerance;
    } cases[] = {
        { wav24, ".wav", "WAV file", 24, 1e-6f },  { wav16, ".wav", "WAV file", 16, 1e-4f }, { aiff, ".aif", "AIFF file", 24, 1e-6f },
        { flac, ".flac", "FLAC file", 24, 1e-6f }, { 7, ".wav", "WAV file", 24, 1e-6f }, // any other type: WAV 24-bit
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        EXPECT_EQ (exportExtension (c.type), c.extension);
        const auto out = t.dir.getChildFile ("out " + juce::String (c.type) + c.extension);
        ASSERT_EQ (convert (source, out, c.type, 48000.0), "");
        const auto info = sv::audioin::info (out);
        EXPECT_EQ (info.format, c.format);
        EXPECT_EQ (info.bitsPerSample, c.bits);
        EXPECT_EQ (info.sampleRate, 48000.0);
        EXPECT_EQ (info.channels, 2);
        EXPECT_EQ (info.frames, 4800);
        const auto back = readBack (out);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LT (largestDifference (audio, back, ch, 0, 4800), c.tolerance);
    }
    EXPECT_EQ (temporariesIn (t.dir), 0);
}

TEST (ExportConvert, KeepsMonoAndTakesTheFirstTwoOfMoreChannels)
{
    TempFolder t;
    // Six channels must come out as two. As channel c is a sine of its own frequency, the match
    // below proves that these are channels 0 and 1 and not a mix of all six.
    for (int channels : { 1, 2, 6 })
    {
        SCOPED_TRACE (channels);
        const auto audio = sines (channels, 2400, 48000);
        const auto source = writeSource (t.dir.getChildFile ("in" + juce::String (channels) + ".wav"), audio, 48000);
        const auto out = t.dir.getChildFile ("out" + juce::String (channels) + ".flac");
        ASSERT_EQ (convert (source, out, flac, 48000.0), "");
        const auto back = readBack (out);
        ASSERT_EQ (back.getNumChannels(), std::min (channels, 2));
        for (int ch = 0; ch < back.getNumChannels(); ++ch)
            EXPECT_LT (largestDifference (audio, back, ch, 0, 2400), 1e-6f);
    }
}

TEST (ExportConvert, ResamplesToTheRateAskedForAndKeepsTheLengthInTime)
{
    TempFolder t;
    // The expected length is the source length divided by the ratio of the rates, rounded down:
    // 1001 / (96000 / 44100) is 459.83, so 459.
    struct Case
    {
        double from, to;
        int length, expected;
    } cases[] = {
        { 48000.0, 48000.0, 48000, 48000 }, { 48000.0, 44100.0, 480000, 441000 }, // 10 s stay 10 s: floor(length / (48000 / 44100))
        { 44100.0, 48000.0, 44100, 48000 }, { 44100.0, 48000.0, 44101, 48001 },   // floor(44101 / 0.91875), 48001.09
        { 96000.0, 44100.0, 1001, 459 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " to " + juce::String (c.to));
        const auto audio = sines (2, c.length, c.from);
        const auto source = writeSource (t.dir.getChildFile ("in.wav"), audio, c.from);
        // All cases share this path, so from the second on convert has to replace an existing
        // file.
        const auto out = t.dir.getChildFile ("out.wav");
        ASSERT_EQ (convert (source, out, wav24, c.to), "");
        const auto info = sv::audioin::info (out);
        EXPECT_EQ (info.sampleRate, c.to);
        EXPECT_EQ (info.frames, c.expected);
        // True for the first case only, where the rates match and the samples must pass through
        // unchanged.
        if (c.length == c.expected)
            EXPECT_LT (largestDifference (audio, readBack (out), 0, 0, c.length), 1e-6f);
    }
}

TEST (ExportConvert, ResampledAudioStartsWhereTheSourceStarts)
{
    // A sine read back at the new rate lines up with the same sine made at that rate, and a click
    // lands where its time says: the interpolator's own delay is taken out.
    const auto at48 = sines (1, 48000, 48000);
    // The sine changes by at most 0.5 * 2 * pi * 220 / 44100, about 0.0157, from one sample to the
    // next. A delay of one whole sample would therefore miss by nearly three times the limit
    // below.
    const auto at441 = resampleForExport (at48, 48000.0, 44100.0);
    ASSERT_EQ (at441.getNumSamples(), 44100);
    const auto wanted = sines (1, 44100, 44100);
    // (the framework's kernel is off by up to 1 % here; a fifth of a sample late or early is worse)
    EXPECT_LT (largestDifference (at441, wanted, 0, 200, 44100 - 200), 5.5e-3f);

    juce::AudioBuffer<float> click (2, 9600);
    // A new AudioBuffer holds undefined samples, so it is cleared before the clicks are set.
    click.clear();
    click.setSample (0, 4800, 1.0f);
    click.setSample (1, 96, 1.0f); // near the start: the warm-up must not swallow it
    const auto moved = resampleForExport (click, 48000.0, 44100.0);
    // Positions scale with the rates: 4800 * 44100 / 48000 is 4410, and 96 gives 88.2, nearest to
    // sample 88.
    for (auto [channel, where] : { std::pair{ 0, 4410 }, std::pair{ 1, 88 } })
    {
        const auto* s = moved.getReadPointer (channel);
        // Resampling spreads a click over several samples of either sign, so the peak is sought by
        // absolute value.
        const auto peak = std::max_element (s, s + moved.getNumSamples(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
        EXPECT_EQ ((int) (peak - s), where) << "channel " << channel;
    }

    const auto tiny = resampleForExport (sines (2, 7, 48000), 48000.0, 24000.0); // shorter than the interpolator's history
    // 7 samples at half the rate are 3.5, rounded down to 3. An empty buffer stays empty.
    EXPECT_EQ (tiny.getNumSamples(), 3);
    EXPECT_EQ (resampleForExport (juce::AudioBuffer<float> (2, 0), 48000.0, 24000.0).getNumSamples(), 0);
}

TEST (ExportConvert, TheTableOfTheKernelGivesWhatTheInterpolatorGives)
{
    juce::AudioBuffer<float> noise (2, 30000);
    // A fixed seed gives the same noise at each run. Noise reaches across the whole frequency
    // range, so a wrong kernel value shows more readily than with a single sine.
    juce::Random random (7);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
    // Two ratios close to 1, one in each direction, and two beyond 2, so that both small and large
    // steps through the source are compared.
    for (auto [from, to] : { std::pair{ 48000.0, 44100.0 }, { 44100.0, 48000.0 }, { 96000.0, 44100.0 }, { 22050.0, 48000.0 } })
    {
        SCOPED_TRACE (juce::String (from) + " to " + juce::String (to));
        const auto fast = resampleForExport (noise, from, to);
        const auto reference = resampleThroughInterpolator (noise, from, to);
        ASSERT_EQ (fast.getNumSamples(), reference.getNumSamples());
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LT (largestDifference (fast, reference, ch, 0, fast.getNumSamples()), 1e-5f);
    }
}

TEST (ExportConvert, ReportsWhatItCouldNotReadOrWrite)
{
    TempFolder t;
    const auto source = writeSource (t.dir.getChildFile ("Night Drive - full mix.wav"), sines (2, 480, 48000), 48000);
    const auto text = t.dir.getChildFile ("notes.wav");
    text.replaceWithText ("not audio at all");
    const auto out = t.dir.getChildFile ("out.wav");

    // A default File has no name, so the message ends after the verb.
    EXPECT_EQ (convert (juce::File(), out, wav24, 48000), "couldn't read ");
    EXPECT_EQ (convert (t.dir.getChildFile ("gone.wav"), out, wav24, 48000), "couldn't read gone.wav");
    // A folder exists but is no audio file, so it counts as unreadable and is named like any other
    // source.
    EXPECT_EQ (convert (t.dir, out, wav24, 48000), "couldn't read " + t.dir.getFileName());
    EXPECT_EQ (convert (text, out, flac, 48000), "couldn't read notes.wav");
    EXPECT_FALSE (out.exists());

    const auto folder = t.dir.getChildFile ("a folder.flac");
    folder.createDirectory();
    // The destination is a folder: the export must fail and leave it in place instead of replacing
    // it.
    EXPECT_EQ (convert (source, folder, flac, 48000), "couldn't write a folder.flac");
    EXPECT_TRUE (folder.isDirectory());
    const auto blocked = t.dir.getChildFile ("plain file").getChildFile ("mix.aif"); // its folder is a file
    // Written after the path above was built but before convert runs, so the parent of the
    // destination is a file and nothing can be created in it.
    t.dir.getChildFile ("plain file").replaceWithText ("x");
    EXPECT_EQ (convert (source, blocked, aiff, 44100), "couldn't write mix.aif");
    EXPECT_EQ (temporariesIn (t.dir), 0);
}

TEST (ExportConvert, MakesTheM4aWithTheEncoderGivenItsArgumentsAsTheyAre)
{
    TempFolder t;
    // A name a shell would expand or split: the encoder must get it as one argument.
    const auto dir = t.dir.getChildFile ("it's $(touch pwned) \"x\"");
    dir.createDirectory();
    const auto source = writeSource (dir.getChildFile ("Night Drive - full mix.wav"), sines (2, 4800, 48000), 48000);
    const auto out = dir.getChildFile ("Night Drive - mix.m4a");
    // The script lies in the outer folder, apart from the oddly named one. Its body copies the
    // sixth argument, the input WAV, to the output path, so the finished export can be examined as
    // audio. The second field is a time limit in milliseconds.
    AacEncoder encoder{ stubEncoder (t.dir, "ok", "cat \"$6\" > \"$last\"").getFullPathName(), 10000 };

    ASSERT_EQ (convert (source, out, m4a, 44100, encoder), "");
    juce::StringArray args;
    t.dir.getChildFile ("ok.args").readLines (args);
    // Leaves only real arguments to count, without an empty line from the final newline.
    args.removeEmptyStrings();
    // Five options up to -i, the input path, six encoding options and the output path make 13. The
    // input is therefore args[5] here and $6 in the script, which counts from 1.
    ASSERT_EQ (args.size(), 13);
    EXPECT_EQ (args.joinIntoString (" ").upToFirstOccurrenceOf (" -i ", true, false), "-nostdin -y -loglevel error -i ");
    EXPECT_EQ (juce::StringArray (args.begin() + 6, 6).joinIntoString (" "), "-c:a aac -b:a 256k -f ipod");
    EXPECT_EQ (juce::File (args[5]).getParentDirectory(), dir);
    EXPECT_EQ (juce::File (args[12]).getParentDirectory(), dir);
    EXPECT_FALSE (juce::File (args[5]).exists()) << "the temporary WAV is removed";
    // What the encoder got was the 24-bit WAV at the export's rate, now in the destination.
    const auto info = sv::audioin::info (out);
    // The stub only copies, so a file with the M4A extension holds a WAV. Its 4410 frames are 4800
    // * 44100 / 48000, which shows that resampling came before the encoder.
    EXPECT_EQ (info.format, "WAV file");
    EXPECT_EQ (info.bitsPerSample, 24);
    EXPECT_EQ (info.sampleRate, 44100.0);
    EXPECT_EQ (info.frames, 4410);
    // If a shell had expanded the folder's name, touch would have left this file, either beside
    // the script or in the working directory.
    EXPECT_FALSE (t.dir.getChildFile ("pwned").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
    EXPECT_EQ (temporariesIn (dir), 0);
}

TEST (ExportConvert, AFailedEncoderLeavesNoM4aAndNoTemporaryWav)
{
    TempFolder t;
    const auto source = writeSource (t.dir.getChildFile ("a.wav"), sines (2, 480, 48000), 48000);
    const auto out = t.dir.getChildFile ("a.m4a");
    // The name does not match the pattern temporariesIn looks for, so it does not disturb that
    // count.
    const auto keep = t.dir.getChildFile ("a.tmp.wav"); // a user's file of the name a temporary could take
    keep.replaceWithText ("mine");
    // The cases differ in what the failure leaves behind: a finished-looking output with a bad
    // exit, a good exit with no output, a killed process, an encoder that cannot start, by path or
    // by bare name, and one that never ends in time. All must give the same message, which names
    // the source.
    struct Case
    {
        const char* name;
        AacEncoder encoder;
    } cases[] = {
        { "exit 1 with a file", { stubEncoder (t.dir, "fails", "echo made > \"$last\"; exit 1").getFullPathName(), 10000 } },
        { "no file", { stubEncoder (t.dir, "quiet", "exit 0").getFullPathName(), 10000 } },
        { "killed", { stubEncoder (t.dir, "crash", "echo made > \"$last\"; kill -9 $$").getFullPathName(), 10000 } },
        { "not there", { t.dir.getChildFile ("no encoder").getFullPathName(), 10000 } },
        { "not on the path", { "sv-no-such-encoder", 10000 } },
        { "hangs", { stubEncoder (t.dir, "hangs", "echo made > \"$last\"; sleep 30").getFullPathName(), 300 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Put back for each case, because a failed export must also remove the older file and not
        // leave it to pass for the new one.
        out.replaceWithText ("an old export");
        const auto started = juce::Time::getMillisecondCounterHiRes();
        EXPECT_EQ (convert (source, out, m4a, 48000, c.encoder), "couldn't make the M4A of a.wav");
        // The hanging script sleeps for 30 s with a limit of 300 ms, so staying under 5 s shows
        // that convert stops waiting when the limit is reached.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 5000.0);
        EXPECT_FALSE (out.exists());
        EXPECT_EQ (temporariesIn (t.dir), 0);
        EXPECT_EQ (keep.loadFileAsString(), "mine");
    }
}
