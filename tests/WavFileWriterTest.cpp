/*
 * Holds the WAV writer to byte equality with JUCE's own writer, whatever the block sizes, and
 * checks that replacing a file is all or nothing. Both tests write a seeded signal into a
 * temporary folder and compare the bytes on disk with a reference built in memory.
 */
#include "song/LoopAudio.h"
#include "song/SafeFile.h"
#include "song/WavFileWriter.h"

#include <gtest/gtest.h>

using namespace sv::song;

namespace
{
struct TempFolder
{
    // createTempFile only picks an unused name, so the constructor has to make the folder. The
    // destructor removes it even when an ASSERT leaves the test early.
    juce::File dir = juce::File::createTempFile ("wavwriter");
    TempFolder() { dir.createDirectory(); }
    ~TempFolder() { dir.deleteRecursively(); }
};

// The fixed seed gives the same samples on each call. Values span about -1.2 to 1.2, so clipping
// has to match as well.
juce::AudioBuffer<float> testSignal (int length)
{
    juce::AudioBuffer<float> b (2, length);
    juce::Random random (5);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            b.setSample (ch, i, 1.2f * (random.nextFloat() - 0.5f) * 2.0f); // some past full scale
    return b;
}

juce::MemoryBlock frameworkWav (const juce::AudioBuffer<float>& b, int bits)
{
    // The inner scope destroys the writer, and the stream it owns, before bytes is returned; that
    // completes the header and trims the block to its written size.
    juce::MemoryBlock bytes;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (bytes, false), 48000.0, (unsigned) b.getNumChannels(), bits, {}, 0));
        writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
    }
    return bytes;
}
} // namespace

TEST (WavFileWriter, BlocksOfAnySizeGiveTheFrameworksBytes)
{
    TempFolder tmp;
    const auto signal = testSignal (10007);
    for (const int bits : { 16, 24, 32 })
    {
        const auto file = tmp.dir.getChildFile ("blocks" + juce::String (bits) + ".wav");
        file.replaceWithText ("stale content that must not survive at the end of the file .................................");
        WavFileWriter writer (file, 48000.0, 2, bits);
        ASSERT_TRUE (writer.isOpen());
        // Blocks grow as 1, 4, 13, 40 and so on up to 3280, 4916 samples in all; the ninth would
        // be 9841 and is cut to the 5091 left.
        for (int start = 0, size = 1; start < signal.getNumSamples(); start += size, size = size * 3 + 1)
        {
            const int n = std::min (size, signal.getNumSamples() - start);
            const float* channels[] = { signal.getReadPointer (0, start), signal.getReadPointer (1, start) };
            ASSERT_TRUE (writer.write (channels, n));
        }
        // The writer is still alive when the file is read, so finish alone must leave it complete.
        ASSERT_TRUE (writer.finish());
        juce::MemoryBlock written;
        ASSERT_TRUE (file.loadFileAsData (written));
        EXPECT_TRUE (written == frameworkWav (signal, bits)) << bits;
    }
}

TEST (WavFileWriter, WriteWavReplacesOnlyOnSuccess)
{
    TempFolder tmp;
    const auto file = tmp.dir.getChildFile ("stem.wav");
    const auto signal = testSignal (3000);
    ASSERT_TRUE (writeWav (file, signal, 48000.0));
    juce::MemoryBlock first;
    ASSERT_TRUE (file.loadFileAsData (first));
    // No bit depth was passed to writeWav, so this pins its default at 24.
    EXPECT_TRUE (first == frameworkWav (signal, 24));

    // A writer that fails leaves the old file and no temporary behind.
    EXPECT_FALSE (sv::replaceFileAtomically (file,
                                             [] (const juce::File& temporary)
                                             {
                                                 temporary.replaceWithText ("half");
                                                 return false;
                                             }));
    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_TRUE (after == first);
    // Only stem.wav may remain in the folder.
    EXPECT_EQ (tmp.dir.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size(), 1);
    EXPECT_FALSE (writeWav (file, juce::AudioBuffer<float> (2, 0), 48000.0));
    // The callback reports success, so the refusal must come from the target.
    EXPECT_FALSE (sv::replaceFileAtomically (tmp.dir, [] (const juce::File&) { return true; })); // a folder is never replaced
}
