/*
 * Compares the program's WAV writing byte for byte with JUCE's own writer. testSignal makes
 * repeatable input with awkward sample values, and frameworkWav turns it into the expected file in
 * memory. The first test feeds WavFileWriter blocks of growing size, and the second checks that
 * writeWav and replaceFileAtomically leave the existing file alone when a write fails.
 */
#include "song/files/WavFileWriter.h"
#include "base/SafeFile.h"
#include "song/files/LoopAudio.h"

#include <gtest/gtest.h>

#include <limits>

using namespace sv::song;

namespace
{
struct TempFolder
{
    juce::File dir = juce::File::createTempFile ("wavwriter");
    TempFolder() { dir.createDirectory(); }
    ~TempFolder() { dir.deleteRecursively(); }
};

juce::AudioBuffer<float> testSignal (int length, int channels = 2)
{
    juce::AudioBuffer<float> b (channels, length);
    // A fixed seed gives the same signal on each run, so a mismatch can be reproduced.
    juce::Random random (5);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            b.setSample (ch, i, 1.2f * (random.nextFloat() - 0.5f) * 2.0f); // some past full scale
    // and the edges of the conversion: full scale, infinities, NaN, the smallest steps
    const float edges[] = { 1.0f,
                            -1.0f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            0.5f / 8388608.0f,
                            -0.5f / 8388608.0f,
                            1.5f / 32768.0f };
    for (int k = 0; k < (int) std::size (edges) && k < length; ++k)
        b.setSample (channels - 1, k * 3, edges[k]);
    return b;
}

juce::MemoryBlock frameworkWav (const juce::AudioBuffer<float>& b, int bits)
{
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
    for (const int channels : { 1, 2, 3 })
    {
        // In mono at 24 bits, 10007 frames make 30021 data bytes. That odd count brings in RIFF's
        // rule that chunks are padded to an even length.
        const auto signal = testSignal (10007, channels);
        for (const int bits : { 16, 24, 32 })
        {
            // The name leaves out the channel count, so the rounds for 2 and 3 channels write over
            // the files of the round before.
            const auto file = tmp.dir.getChildFile ("blocks" + juce::String (bits) + ".wav");
            file.replaceWithText ("stale content that must not survive at the end of the file .................................");
            WavFileWriter writer (file, 48000.0, channels, bits);
            ASSERT_TRUE (writer.isOpen());
            std::vector<const float*> pointers ((size_t) channels);
            // Blocks grow as 1, 4, 13, 40 and so on, and start moves on by the old size before
            // size changes. The ninth block is cut to the 5091 frames that remain.
            for (int start = 0, size = 1; start < signal.getNumSamples(); start += size, size = size * 3 + 1)
            {
                const int n = std::min (size, signal.getNumSamples() - start);
                for (int ch = 0; ch < channels; ++ch)
                    pointers[(size_t) ch] = signal.getReadPointer (ch, start);
                ASSERT_TRUE (writer.write (pointers.data(), n));
            }
            // finish has to come before the file is read back and compared.
            ASSERT_TRUE (writer.finish());
            juce::MemoryBlock written;
            ASSERT_TRUE (file.loadFileAsData (written));
            EXPECT_TRUE (written == frameworkWav (signal, bits)) << channels << " channels, " << bits << " bits";
        }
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
    // No bit depth was passed to writeWav, so this also fixes its default at 24 bits.
    EXPECT_TRUE (first == frameworkWav (signal, 24));

    // A writer that fails leaves the old file and no temporary behind.
    EXPECT_FALSE (sv::replaceFileAtomically (file,
                                             [] (const juce::File& temporary)
                                             {
                                                 // Leaves a partly written temporary and then reports
                                                 // failure, as an interrupted write would.
                                                 temporary.replaceWithText ("half");
                                                 return false;
                                             }));
    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_TRUE (after == first);
    // One file in the folder means that only stem.wav is left and the temporary was deleted.
    EXPECT_EQ (tmp.dir.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size(), 1);
    // A buffer without samples is refused.
    EXPECT_FALSE (writeWav (file, juce::AudioBuffer<float> (2, 0), 48000.0));
    EXPECT_FALSE (sv::replaceFileAtomically (tmp.dir, [] (const juce::File&) { return true; })); // a folder is never replaced
}
