// The audio reader: which files open and which are refused (their WAV headers written byte by byte so
// they can lie), and that what opens reads back as it was written.

#include "base/AudioIn.h"
#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace
{
using namespace sv::audioin;

/** A 16-bit PCM WAV; the header's data size is the real one unless dataBytes says otherwise. */
juce::MemoryBlock wav (int channels, std::uint32_t rate, const std::vector<std::int16_t>& interleaved,
                       std::optional<std::uint32_t> dataBytes = {})
{
    juce::MemoryOutputStream out;
    // The real size of the samples, two bytes each; the RIFF size below is built from it even when
    // dataBytes makes the data chunk claim something else.
    const auto bytes = (std::uint32_t) (interleaved.size() * 2);
    out.write ("RIFF", 4);
    // The RIFF size counts everything after its own field: 4 bytes of WAVE, 24 of format chunk and
    // 8 of data chunk header make 36, so a file is 44 bytes plus its samples.
    out.writeInt ((int) (36 + bytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    // Format tag 1 is plain PCM; the fields after it must keep this order and width, since a WAV
    // reader finds them by position.
    out.writeShort (1);
    out.writeShort ((short) channels);
    out.writeInt ((int) rate);
    // Bytes per second, worked out unsigned: the mono case at 0x7fffffff gives 0xfffffffe, which
    // would overflow a signed int.
    out.writeInt ((int) (rate * (std::uint32_t) channels * 2));
    out.writeShort ((short) (channels * 2));
    out.writeShort (16);
    out.write ("data", 4);
    // The cast keeps the 32 bits as they are, so a claim such as 0xfffffff0 reaches the file
    // unchanged.
    out.writeInt ((int) dataBytes.value_or (bytes));
    for (auto s : interleaved)
        out.writeShort (s);
    return out.getMemoryBlock();
}

/** Frames of steps that 16 bits hold exactly, different in every channel. */
std::vector<std::int16_t> steps (int channels, int frames)
{
    std::vector<std::int16_t> v;
    // Values stay within -1000 to 1000: frame 0 holds -1000 in channel 0 and 0 in channel 1, and
    // frame 1 starts at -963. A swapped channel or a shifted frame therefore shows up as a wrong
    // value.
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            v.push_back ((std::int16_t) ((i * 37 + c * 1000) % 2001 - 1000));
    return v;
}

// Returns the file it was given, so a table row can write its file and name it in one expression.
juce::File write (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.create(); // replaceWithData deletes the file when there is nothing to write
    if (bytes.getSize() > 0)
        file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

// Puts every case through openChecked, info and read, which must agree on what is refused but
// differ in what they still report about a refused file.
TEST (AudioIn, OpensGoodHeadersAndRefusesTheRest)
{
    sv::test::TempFolder tmp;
    const auto good = wav (2, 44100, steps (2, 1000));
    juce::MemoryBlock cut (good.getData(), good.getSize() - 400); // 100 frames short of its header's claim
    Limits from11k;
    from11k.lowestRate = 11025.0;
    Limits minute;
    minute.longestSeconds = 60.0;
    // A folder with a .wav name exists on disk, yet is expected to be refused as missing.
    tmp.file ("folder.wav").createDirectory();

    struct Case
    {
        const char* what;
        juce::File file;
        Limits limits;
        Refusal refusal;
        double headerRate; // what info() reports; 0 where no format opens the file
        // Bounds rather than one count, as a damaged header leaves some room: the lying file has
        // 444 bytes in all, which at 4 bytes a frame is at most 111 frames, 100 of them real.
        // Refused rows leave both at 0, and they are not checked.
        juce::int64 fewestFrames, mostFrames;
    };
    // Rows are initialised in order, and some reuse a file that an earlier row wrote (8k.wav,
    // long.wav), so those must stay below the row that writes it.
    const Case cases[] = {
        { "good", write (tmp.file ("good.wav"), good), {}, Refusal::none, 44100.0, 1000, 1000 },
        { "cut off", write (tmp.file ("cut.wav"), cut), {}, Refusal::none, 44100.0, 900, 999 },
        { "garbage",
          write (tmp.file ("garbage.wav"), juce::MemoryBlock ("RIFF....WAVEnot really audio", 28)),
          {},
          Refusal::unreadable,
          0.0 },
        { "empty", write (tmp.file ("empty.wav"), {}), {}, Refusal::unreadable, 0.0 },
        { "missing", tmp.file ("missing.wav"), {}, Refusal::missing, 0.0 },
        { "a folder", tmp.file ("folder.wav"), {}, Refusal::missing, 0.0 },
        { "no channels", write (tmp.file ("none.wav"), wav (0, 44100, {})), {}, Refusal::unreadable, 0.0 },
        { "100 channels", write (tmp.file ("many.wav"), wav (100, 44100, steps (100, 10))), {}, Refusal::badFormat, 44100.0 },
        { "absurd rate", write (tmp.file ("rate.wav"), wav (1, 0x7fffffff, steps (1, 100))), {}, Refusal::badFormat, 2147483647.0 },
        { "8 kHz", write (tmp.file ("8k.wav"), wav (1, 8000, steps (1, 100))), {}, Refusal::none, 8000.0, 100, 100 },
        { "8 kHz, 11 kHz wanted", tmp.file ("8k.wav"), from11k, Refusal::badFormat, 8000.0 },
        { "4 kHz: below any recording", write (tmp.file ("4k.wav"), wav (1, 4000, steps (1, 100))), {}, Refusal::badFormat, 4000.0 },
        // The header claims about 6 hours; only its bytes are there.
        { "lying length",
          write (tmp.file ("long.wav"), wav (2, 48000, steps (2, 100), 0xfffffff0u)),
          {},
          Refusal::none,
          48000.0,
          100,
          111 },
        // Its bytes are all it can hold, so a minute's limit doesn't refuse it.
        { "lying length, a minute wanted", tmp.file ("long.wav"), minute, Refusal::none, 48000.0, 100, 100 },
        { "two minutes, a minute wanted", write (tmp.file ("2min.wav"), wav (1, 8000, std::vector<std::int16_t> (960000))), minute,
          Refusal::badLength, 8000.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto opened = openChecked (c.file, c.limits);
        EXPECT_EQ (opened.refusal, c.refusal);
        EXPECT_EQ (opened.reader != nullptr, c.refusal == Refusal::none);
        // A file refused for its format or length still reports its rate: the 4 kHz one gives
        // 4000.0 although there is no reader.
        EXPECT_EQ (opened.sampleRate, c.refusal == Refusal::unreadable || c.refusal == Refusal::missing ? 0.0 : c.headerRate);
        if (opened.reader != nullptr)
        {
            EXPECT_GE (opened.frames, c.fewestFrames);
            EXPECT_LE (opened.frames, c.mostFrames);
        }

        // info keeps the header's rate and format name for a file outside the limits and only
        // marks it as not readable.
        const auto header = info (c.file, c.limits);
        EXPECT_EQ (header.readable, c.refusal == Refusal::none);
        EXPECT_EQ (header.sampleRate, c.headerRate);
        EXPECT_EQ (header.format.isEmpty(), c.headerRate == 0.0);

        // Unlike the two calls above, read gives a rate of 0 and no samples for every refusal.
        const auto whole = read (c.file, Layout::everyChannel, 1.0, c.limits);
        EXPECT_EQ (whole.sampleRate, c.refusal == Refusal::none ? c.headerRate : 0.0);
        if (c.refusal != Refusal::none)
            EXPECT_EQ (whole.buffer.getNumSamples(), 0);
    }

    // A stream is tried by every format, whatever its name.
    EXPECT_NE (open (std::make_unique<juce::MemoryInputStream> (good, false)), nullptr);
    // The stream copies its bytes (true) because this block is a temporary; good outlives its own
    // stream and can be referred to directly.
    EXPECT_EQ (open (std::make_unique<juce::MemoryInputStream> (wav (1, 0x7fffffff, steps (1, 100)), true)), nullptr);
}

TEST (AudioIn, ReadsBackWhatWasWritten)
{
    sv::test::TempFolder tmp;
    const auto stereo = write (tmp.file ("stereo.wav"), wav (2, 44100, steps (2, 1000)));
    const auto mono = write (tmp.file ("mono.wav"), wav (1, 22050, steps (1, 1000)));
    // The same formula as steps, scaled by 32768. Dividing such small integers by a power of two
    // is exact in a float, so the samples can be compared without a tolerance.
    const auto expected = [] (int channel, int frame) { return (float) ((frame * 37 + channel * 1000) % 2001 - 1000) / 32768.0f; };

    struct Case
    {
        const char* what;
        juce::File file;
        Layout layout;
        double seconds;
        int channels, frames;
        std::vector<int> sourceChannel; // the file's channel each buffer channel holds
    };
    // The frame count is the shorter of the time asked for and the file: 0.01 s at 44100 Hz and
    // 0.02 s at 22050 Hz are both 441 frames, while a full second stops at the 1000 the file
    // holds.
    const Case cases[] = {
        { "stereo, every channel", stereo, Layout::everyChannel, 1.0, 2, 1000, { 0, 1 } },
        { "stereo, first 10 ms", stereo, Layout::stereo, 0.01, 2, 441, { 0, 1 } },
        { "mono as stereo", mono, Layout::stereo, 1.0, 2, 1000, { 0, 0 } },
        { "mono kept", mono, Layout::keepMono, 1.0, 1, 1000, { 0 } },
        { "mono, every channel", mono, Layout::everyChannel, 0.02, 1, 441, { 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto audio = read (c.file, c.layout, c.seconds);
        // The sizes are asserted, not just expected, because the loops below index the buffer by
        // them.
        ASSERT_EQ (audio.buffer.getNumChannels(), c.channels);
        ASSERT_EQ (audio.buffer.getNumSamples(), c.frames);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < c.frames; ++i)
                ASSERT_EQ (audio.buffer.getSample (ch, i), expected (c.sourceChannel[(size_t) ch], i)) << ch << " " << i;
    }
    // Asking for no time at all gives an empty buffer, even from a good file.
    EXPECT_EQ (read (stereo, Layout::stereo, 0.0).buffer.getNumSamples(), 0);
}
} // namespace
