// Files that once crashed, hung or exhausted memory: each is refused with a plain reason, or opens
// within what its bytes can hold, and a read of it stays small.

#include "support/HostileFiles.h"
#include "base/AudioIn.h"
#include "base/JsonText.h"
#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace sv::test::hostile;
namespace audioin = sv::audioin;

TEST (HostileFiles, AudioIsRefusedOrReadWithinItsBytes)
{
    sv::test::TempFolder tmp;
    auto cases = audioCases();
    for (auto& good : goodAudio())
        cases.push_back (std::move (good));
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_GT (c.bytes.getSize(), 0u);
        const auto file = tmp.file ("case" + juce::String (n++) + "." + c.extension);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        const auto opened = audioin::openChecked (file);
        EXPECT_EQ (opened.reader != nullptr, c.opens);
        if (!c.opens)
        {
            EXPECT_NE (opened.refusal, audioin::Refusal::none);
            EXPECT_FALSE (audioin::info (file).readable);
            EXPECT_EQ (audioin::read (file, audioin::Layout::stereo, 1800.0).buffer.getNumSamples(), 0);
            continue;
        }
        EXPECT_LE (opened.frames, c.mostFrames);
        EXPECT_EQ (opened.reader->lengthInSamples, opened.frames);
        const auto header = audioin::info (file);
        EXPECT_TRUE (header.readable);
        EXPECT_LE (header.frames, c.mostFrames);

        // Thirty minutes asked for: what comes back is what the file holds.
        const auto audio = audioin::read (file, audioin::Layout::stereo, 1800.0);
        EXPECT_GT (audio.sampleRate, 0.0);
        EXPECT_LE (audio.buffer.getNumSamples(), c.mostFrames);
        EXPECT_TRUE (sv::test::allFinite (audio.buffer));
    }
}

// Opening a FIFO for reading waits for a writer, and a device never ends: only regular files are
// opened, and a link to one still is.
TEST (HostileFiles, OnlyRegularFilesAreOpened)
{
    sv::test::TempFolder tmp;
    const auto fifo = tmp.file ("pipe.wav");
    ASSERT_TRUE (makeFifo (fifo));
    const auto good = tmp.file ("good.wav");
    const auto wav = goodAudio().front();
    ASSERT_TRUE (good.replaceWithData (wav.bytes.getData(), wav.bytes.getSize()));
    const auto link = tmp.file ("link.wav");
    ASSERT_TRUE (good.createSymbolicLink (link, true));
    const auto fifoLink = tmp.file ("pipe link.wav");
    ASSERT_TRUE (fifo.createSymbolicLink (fifoLink, true));

    const bool finished =
        finishesBesideFifo (fifo,
                            [&]
                            {
                                for (const auto& refused : { fifo, fifoLink, juce::File ("/dev/zero"), tmp.dir })
                                {
                                    SCOPED_TRACE (refused.getFullPathName());
                                    EXPECT_EQ (audioin::openRegularFile (refused), nullptr);
                                    EXPECT_EQ (audioin::openChecked (refused).reader, nullptr);
                                    EXPECT_FALSE (audioin::info (refused).readable);
                                    EXPECT_EQ (audioin::read (refused, audioin::Layout::stereo, 10.0).buffer.getNumSamples(), 0);
                                }
                                EXPECT_NE (audioin::openChecked (link).reader, nullptr);
                                EXPECT_EQ (audioin::openChecked (link).frames, 2205);
                            });
    EXPECT_TRUE (finished) << "an open waited on the FIFO";
}

TEST (HostileFiles, GoodFilesReadAsTheFrameworkReadsThem)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (const auto& c : goodAudio())
    {
        SCOPED_TRACE (c.what);
        std::unique_ptr<juce::AudioFormatReader> plain (
            formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (c.bytes, false)));
        const auto checked = audioin::open (std::make_unique<juce::MemoryInputStream> (c.bytes, false));
        ASSERT_NE (plain, nullptr);
        ASSERT_NE (checked, nullptr);
        EXPECT_EQ (checked->sampleRate, plain->sampleRate);
        EXPECT_EQ (checked->numChannels, plain->numChannels);
        EXPECT_EQ (checked->lengthInSamples, plain->lengthInSamples);
        const auto frames = (int) plain->lengthInSamples;
        juce::AudioBuffer<float> a ((int) plain->numChannels, frames), b ((int) plain->numChannels, frames);
        ASSERT_TRUE (plain->read (&a, 0, frames, 0, true, true));
        ASSERT_TRUE (checked->read (&b, 0, frames, 0, true, true));
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            for (int i = 0; i < frames; ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << ch << " " << i;
    }
}

TEST (HostileFiles, AStreamIsCheckedLikeAFile)
{
    for (const auto& c : audioCases())
    {
        SCOPED_TRACE (c.what);
        const auto reader = audioin::open (std::make_unique<juce::MemoryInputStream> (c.bytes, false));
        EXPECT_EQ (reader != nullptr, c.opens);
        if (reader != nullptr)
        {
            EXPECT_LE (reader->lengthInSamples, c.mostFrames);
        }
    }
}

TEST (HostileFiles, AReadNeverAsksForMoreThanItsLimit)
{
    juce::WavAudioFormat wav;
    auto reader = audioin::open (std::make_unique<juce::MemoryInputStream> (written (wav, 0.01), true));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> into;
    const int tooMany = (int) (audioin::mostDecodedBytes / (2 * (juce::int64) sizeof (float))) + 1;
    EXPECT_FALSE (audioin::read (*reader, tooMany, audioin::Layout::stereo, into));
    EXPECT_EQ (into.getNumSamples(), 0);
}

TEST (HostileFiles, JsonTextsFailOrReadAsMeant)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool parses;
    };
    const Case cases[] = {
        { "'[-],' 80000 times", repeated ("[-],", 80000), false },
        { "'[' 100000 times", repeated ("[", 100000), false },
        { "'{\"a\":' 100000 times", repeated ("{\"a\":", 100000), false },
        { "256 deep", repeated ("[", 256) + repeated ("]", 256), true },
        { "257 deep", repeated ("[", 257) + repeated ("]", 257), false },
        { "a lone minus", "[-]", false },
        { "a minus and a space", "[- 1]", false },
        { "an unterminated string", "[\"abc", false },
        { "an escape at the end", "[\"abc\\", false },
        { "a cut-off \\u", "[\"\\u12", false },
        { "a nul escape", "[\"a\\u0000b\"]", false },
        { "an empty property name", "{\"\": 1}", false },
        { "a 1000-digit number", "[" + repeated ("9", 1000) + "]", true },
        { "a number too long to keep", "[" + repeated ("9", 5000) + "]", false },
        { "nothing", "", true },
        { "a bare number", "12", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::var out;
        const auto result = sv::parseJson (juce::String (c.text), out);
        EXPECT_EQ (result.wasOk(), c.parses) << result.getErrorMessage();
        if (!c.parses)
        {
            EXPECT_TRUE (out.isVoid());
        }
    }
}

TEST (HostileFiles, JsonCharactersAndNumbersComeBackWhole)
{
    // A character beyond the first 65536 is written as a surrogate pair and read back as one.
    const juce::String title = juce::String::fromUTF8 ("song \xf0\x9f\x8e\xb5 one");
    auto* o = new juce::DynamicObject();
    o->setProperty ("title", title);
    const auto written = juce::JSON::toString (juce::var (o));
    EXPECT_TRUE (written.contains ("\\ud83c\\udfb5")) << written;
    EXPECT_EQ (sv::parseJson (written)["title"].toString(), title);
    EXPECT_EQ (sv::parseJson ("{\"t\": \"\\ud83c\"}")["t"].toString(), juce::String::charToString (0xfffd));
    EXPECT_EQ (sv::parseJson ("{\"t\": \"\\udfb5\\ud83c x\"}")["t"].toString(),
               juce::String::charToString (0xfffd) + juce::String::charToString (0xfffd) + " x");

    const auto numbers = sv::parseJson ("[2147483647, 2147483648, -2147483648, 9223372036854775807, -9223372036854775808,"
                                        " 12345678901234567890, -99999999999999999999, 1e999, -1e999, 1e-999, 2.5, 007]");
    ASSERT_TRUE (numbers.isArray());
    EXPECT_TRUE (numbers[0].isInt());
    EXPECT_TRUE (numbers[1].isInt64());
    EXPECT_TRUE (numbers[2].isInt());
    EXPECT_EQ ((juce::int64) numbers[3], std::numeric_limits<juce::int64>::max());
    EXPECT_EQ ((juce::int64) numbers[4], std::numeric_limits<juce::int64>::min());
    EXPECT_TRUE (numbers[5].isDouble());
    EXPECT_DOUBLE_EQ ((double) numbers[5], 12345678901234567890.0);
    EXPECT_DOUBLE_EQ ((double) numbers[6], -99999999999999999999.0);
    EXPECT_EQ ((double) numbers[7], std::numeric_limits<double>::infinity());
    EXPECT_EQ ((double) numbers[8], -std::numeric_limits<double>::infinity());
    EXPECT_EQ ((double) numbers[9], 0.0);
    EXPECT_EQ ((double) numbers[10], 2.5);
    EXPECT_EQ ((int) numbers[11], 7);
}

TEST (HostileFiles, JsonReadsWhatTheFrameworkReads)
{
    const auto example = juce::File (SV_TEST_DATA_DIR).getParentDirectory().getParentDirectory().getChildFile ("examples/song.json");
    const juce::String texts[] = {
        example.loadFileAsString(),
        "{\"a\": [1, -2, 3.5, true, false, null, \"x\\n\\t\\\"y\\\\\\/\"], \"b\": {}, \"c\": [], \"d\": 'single'}",
        "  [ {\"nested\": [[[\"deep\"]]]} , -0.5e3 ]  ",
    };
    ASSERT_TRUE (texts[0].isNotEmpty());
    for (const auto& text : texts)
    {
        juce::var ours, theirs;
        EXPECT_TRUE (sv::parseJson (text, ours).wasOk());
        EXPECT_TRUE (juce::JSON::parse (text, theirs).wasOk());
        EXPECT_EQ (juce::JSON::toString (ours), juce::JSON::toString (theirs));
    }
}
} // namespace
