// The five voices made from one recording: the mono take, the shifts measured with the pitch
// tracker, the colouring per row against a plain shift, the level match, and the files written
// into a scratch voices folder.

#include "support/PitchFixtures.h"
#include "support/TempDir.h"
#include "support/VoiceMeasures.h"

#include "base/AudioIn.h"
#include "song/files/LoopAudio.h"
#include "song/render/TimeStretch.h"
#include "song/render/VoiceVariants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
namespace variants = sv::song::variants;
constexpr double rate = 48000.0;

// Returns a reference into the table, so it relies on all() handing out a table that outlives the
// call. An unknown name throws, which makes a renamed row fail the test that asks for it.
const variants::Variant& row (const char* name)
{
    for (const auto& v : variants::all())
        if (juce::String (v.name) == name)
            return v;
    throw std::runtime_error ("no such row");
}

/** A sung-like A3: eight harmonics falling off, 5 s. */
const juce::AudioBuffer<float>& take()
{
    // Built on first use and then shared, so pitch, level and shift are all measured against the
    // same samples.
    static const auto t = fixtures::buffer (fixtures::steady (57.0, 5.0, rate, 8, 0.4f));
    return t;
}

/** Every row's voice of the take, made once for the tests that read them. */
const std::vector<juce::AudioBuffer<float>>& voices()
{
    // The voices come in table order; voiceOf() and the pitch test use one index for both lists.
    static const auto made = variants::make (take(), rate);
    return made;
}

const juce::AudioBuffer<float>& voiceOf (const char* name)
{
    for (size_t i = 0; i < variants::all().size(); ++i)
        if (juce::String (variants::all()[i].name) == name)
            return voices()[i];
    throw std::runtime_error ("no such row");
}

/** The row's shift alone, levelled as the maker levels it. */
juce::AudioBuffer<float> plainShift (const variants::Variant& v)
{
    const int n = take().getNumSamples();
    // The target length is the take's own, so pitch and formant change but duration does not.
    // These arguments have to follow the maker's, or Deep and Bright no longer match this result
    // to within 1e-6.
    auto shifted = sv::song::stretchAndPitch (take(), n, v.semitones, rate, false, true, sv::song::StretchEngine::finerShort, v.formant);
    juce::AudioBuffer<float> mono (1, n);
    mono.copyFrom (0, 0, shifted, 0, 0, n);
    // Levelling comes last and against the take's RMS, as in the maker, so what still differs from
    // a voice is its colouring and not its loudness.
    variants::matchLevel (mono, (float) take().getRMSLevel (0, 0, n));
    return mono;
}

// The result is in note numbers, where 57 is A3 and a difference of 1 is one semitone.
double medianPitch (const juce::AudioBuffer<float>& b)
{
    return svtest::medianPitch (b, rate);
}

/** The share of the energy above hz. */
double shareAbove (const juce::AudioBuffer<float>& b, double hz)
{
    // Dividing by the energy of the whole band cancels the overall gain, so voices of different
    // loudness can be compared. A silent buffer gives 0 instead of a division by zero.
    const double all = svtest::band (b, rate, 0.0, rate / 2.0).energy;
    return all > 0.0 ? svtest::band (b, rate, hz, rate / 2.0).energy / all : 0.0;
}

juce::File writeRecording (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // ASSERT_TRUE needs a function that returns void, so a failed write is reported here while the
    // test goes on with the returned path.
    EXPECT_TRUE (sv::song::writeWav (file, audio, sampleRate, 16));
    return file;
}
} // namespace

TEST (VoiceVariants, TheTableInOrder)
{
    struct Row
    {
        const char* name;
        float formant, semitones;
        int tone;
    };
    // Tone 0 belongs to Deep and Bright, the two rows that a later test expects to be the shift
    // alone.
    const Row expected[] = {
        { "Deep", 0.86f, -2.0f, 0 },  { "Warm", 0.95f, -1.0f, 3 }, { "Raspy", 0.97f, 0.0f, 2 },
        { "Bright", 1.10f, 2.0f, 0 }, { "Airy", 1.18f, 3.0f, 1 },
    };
    const auto& table = variants::all();
    // Asserted before the loop, which runs to the table's size and would read past the end of
    // expected if the table were longer.
    ASSERT_EQ (table.size(), std::size (expected));
    for (size_t i = 0; i < table.size(); ++i)
    {
        EXPECT_STREQ (table[i].name, expected[i].name);
        EXPECT_FLOAT_EQ (table[i].formant, expected[i].formant) << expected[i].name;
        EXPECT_FLOAT_EQ (table[i].semitones, expected[i].semitones) << expected[i].name;
        EXPECT_EQ (table[i].tone, expected[i].tone) << expected[i].name;
    }
    EXPECT_STREQ (table[4].description, "high, breathy, r&b");
}

TEST (VoiceVariants, TheTakeIsEveryChannelAtEqualWeightCutAtThirtySeconds)
{
    juce::AudioBuffer<float> stereo (2, 1000);
    // The mean of 0.5 and -0.25 is 0.125. A plain sum would give 0.25 and a single channel 0.5 or
    // -0.25, so each of those mistakes fails.
    for (int i = 0; i < 1000; ++i)
    {
        stereo.setSample (0, i, 0.5f);
        stereo.setSample (1, i, -0.25f);
    }
    const auto mixed = variants::monoTake (stereo, rate);
    ASSERT_EQ (mixed.getNumChannels(), 1);
    ASSERT_EQ (mixed.getNumSamples(), 1000);
    EXPECT_FLOAT_EQ (mixed.getSample (0, 500), 0.125f);

    juce::AudioBuffer<float> three (3, 10);
    // Sound in the middle channel alone gives 0.9 / 3 = 0.3, so silent channels count in the mean
    // as well.
    three.clear();
    for (int i = 0; i < 10; ++i)
        three.setSample (1, i, 0.9f);
    EXPECT_FLOAT_EQ (variants::monoTake (three, rate).getSample (0, 3), 0.3f);

    // 45 s of silence at a phone's rate: 30 s of it, to the sample.
    constexpr double phone = 8000.0;
    // 45 s is 360000 samples here and 30 s is 240000: the cut depends on the rate passed in, not
    // on a fixed sample count.
    juce::AudioBuffer<float> longer (2, (int) (45 * phone));
    longer.clear();
    EXPECT_EQ (variants::monoTake (longer, phone).getNumSamples(), (int) (30 * phone));

    // Nothing recorded, nothing made.
    const juce::AudioBuffer<float> empty (2, 0);
    EXPECT_EQ (variants::monoTake (empty, rate).getNumSamples(), 0);
    for (const auto& voice : variants::make (variants::monoTake (empty, rate), rate))
        EXPECT_EQ (voice.getNumSamples(), 0);
}

TEST (VoiceVariants, LevelIsMatchedWithinItsBoundsAndThePeakKeptAtMost098)
{
    struct Case
    {
        const char* what;
        float voiceLevel, takeRms;
        float expectedRms; // of the voice afterwards, before any peak limit
    };
    // A square wave of voiceLevel: RMS and peak are both voiceLevel.
    const Case cases[] = {
        { "matched", 0.1f, 0.2f, 0.2f },
        { "at most four times louder", 0.01f, 0.2f, 0.04f },
        { "at least a tenth", 0.5f, 0.01f, 0.05f },
        { "a silent voice left alone", 0.0000005f, 0.3f, 0.0000005f },
    };
    // The gain is takeRms / voiceLevel, held between 0.1 and 4. The first case needs 0.2 / 0.1 = 2
    // and gets it; the second needs 20 and gets 4, ending at 0.04; the third needs 0.02 and gets
    // 0.1, ending at 0.05. The last voice is so close to silence that it isn't scaled at all.
    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> voice (1, 400);
        for (int i = 0; i < 400; ++i)
            voice.setSample (0, i, (i / 20) % 2 == 0 ? c.voiceLevel : -c.voiceLevel);
        variants::matchLevel (voice, c.takeRms);
        EXPECT_NEAR (voice.getRMSLevel (0, 0, 400), c.expectedRms, c.expectedRms * 1e-4f) << c.what;
    }

    // Matched up past 0.98: brought down to exactly 0.98.
    juce::AudioBuffer<float> loud (1, 400);
    // The RMS is about 0.205, so a match to 0.5 takes a gain of about 2.44 and would lift the 0.9
    // spike to about 2.2. The peak limit therefore decides the final level.
    for (int i = 0; i < 400; ++i)
        loud.setSample (0, i, i == 7 ? 0.9f : 0.2f);
    variants::matchLevel (loud, 0.5f);
    EXPECT_FLOAT_EQ (loud.getMagnitude (0, 0, 400), 0.98f);
}

TEST (VoiceVariants, EachVoiceIsShiftedByItsRowAndKeepsTheTakesLength)
{
    // The take's measured pitch is the reference for every voice, so a small constant error of the
    // tracker cancels out. The assertion first makes sure that the tracker reads the take
    // correctly at all.
    const double sung = medianPitch (take());
    ASSERT_NEAR (sung, 57.0, 0.1);
    for (size_t i = 0; i < variants::all().size(); ++i)
    {
        const auto& v = variants::all()[i];
        ASSERT_EQ (voices()[i].getNumChannels(), 1) << v.name;
        EXPECT_EQ (voices()[i].getNumSamples(), take().getNumSamples()) << v.name;
        // Deep should read about 55 and Airy about 60. Raspy has to stay at 57 although its
        // formant moves, so a formant shift may not leak into the pitch.
        EXPECT_NEAR (medianPitch (voices()[i]) - sung, v.semitones, 0.2) << v.name;
        EXPECT_LE (voices()[i].getMagnitude (0, 0, voices()[i].getNumSamples()), 0.98f) << v.name;
        // The tolerance leaves room for the peak limit, which can hold a voice below the take's
        // level.
        EXPECT_NEAR (voices()[i].getRMSLevel (0, 0, voices()[i].getNumSamples()), take().getRMSLevel (0, 0, take().getNumSamples()), 0.03f)
            << v.name << " is matched in level";
    }
}

TEST (VoiceVariants, DeepAndBrightAreTheShiftAloneTheOthersColoured)
{
    for (const char* plain : { "Deep", "Bright" })
    {
        const auto expected = plainShift (row (plain));
        const auto& made = voiceOf (plain);
        // The largest single difference is kept rather than a mean, so one wrong sample is enough
        // to fail.
        float most = 0.0f;
        for (int i = 0; i < made.getNumSamples(); ++i)
            most = std::max (most, std::abs (made.getSample (0, i) - expected.getSample (0, i)));
        EXPECT_LT (most, 1e-6f) << plain;
    }

    // Airy gains air above 6 kHz, warm a fuller low end, raspy the harmonics its drive adds.
    EXPECT_GT (shareAbove (voiceOf ("Airy"), 6000.0), 2.0 * shareAbove (plainShift (row ("Airy")), 6000.0));
    // A fuller low end shows as a smaller share above 400 Hz, hence the upper bound here where the
    // other two rows have lower ones. Comparing with the row's own plain shift keeps the effect of
    // pitch and formant out of the ratio.
    EXPECT_LT (shareAbove (voiceOf ("Warm"), 400.0), 0.85 * shareAbove (plainShift (row ("Warm")), 400.0));
    EXPECT_GT (shareAbove (voiceOf ("Raspy"), 2000.0), 1.5 * shareAbove (plainShift (row ("Raspy")), 2000.0));
}

TEST (VoiceVariants, APhoneMemoAt8kHzGivesSoundVoicesThoughItsFiltersSitAboveItsBand)
{
    constexpr double phone = 8000.0;
    // At this rate the band ends at 4 kHz, below the 6 kHz above which Airy's added air is
    // measured.
    const auto memo = fixtures::buffer (fixtures::steady (57.0, 1.5, phone, 8, 0.4f));
    for (size_t i = 0; i < variants::all().size(); ++i)
    {
        const auto voice = variants::make (memo, phone, variants::all()[i]);
        bool finite = true;
        // Every sample is tested, because a peak search can step over a NaN: comparisons with it
        // are false.
        for (int s = 0; s < voice.getNumSamples(); ++s)
            finite = finite && std::isfinite (voice.getSample (0, s));
        EXPECT_TRUE (finite) << variants::all()[i].name;
        EXPECT_LE (voice.getMagnitude (0, 0, voice.getNumSamples()), 0.98f) << variants::all()[i].name;
        // A silent voice would pass the two checks above, so a minimum level is needed too.
        EXPECT_GT (voice.getRMSLevel (0, 0, voice.getNumSamples()), 0.05f) << variants::all()[i].name;
    }
}

TEST (VoiceVariants, SixFilesOfSixteenBitMonoAtTheRecordingsRate)
{
    svtest::TempDir dir;
    const auto folder = dir.getFile().getChildFile ("voices");
    const juce::String longName = "A very long name for a recording of me singing abc"; // 50 characters
    ASSERT_EQ (longName.length(), 50);
    auto stereo = fixtures::buffer (fixtures::steady (60.0, 1.0, 44100.0, 4, 0.3f), 2);
    // With the right channel at half level, the mean is (1 + 0.5) / 2 = 0.75 of the left. That
    // factor, used at the end, tells a real mix from a copy of one channel.
    stereo.applyGain (1, 0, stereo.getNumSamples(), 0.5f);
    const auto recording = writeRecording (dir.getFile().getChildFile (longName + ".wav"), stereo, 44100.0);

    const auto made = variants::makeFiles (recording, folder);
    ASSERT_TRUE (made.read);
    // The cut applies to the recording's name alone; the voice's suffix and the extension come on
    // top of the 40 characters.
    const auto base = longName.substring (0, 40);
    EXPECT_EQ (made.base, base);
    const juce::StringArray names{ base + ".wav",         base + " - Deep.wav",   base + " - Warm.wav",
                                   base + " - Raspy.wav", base + " - Bright.wav", base + " - Airy.wav" };
    ASSERT_EQ (made.files.size(), 6u);
    for (int i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ (made.files[(size_t) i], folder.getChildFile (names[i]));
        const auto info = sv::audioin::info (made.files[(size_t) i]);
        EXPECT_TRUE (info.readable) << names[i];
        EXPECT_EQ (info.channels, 1) << names[i];
        EXPECT_EQ (info.bitsPerSample, 16) << names[i];
        EXPECT_EQ (info.sampleRate, 44100.0) << names[i];
        EXPECT_EQ (info.frames, stereo.getNumSamples()) << names[i];
    }
    // The folder is listed separately, since a leftover file would not appear in made.files.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size(), 6)
        << "no temporary is left behind";

    // The own voice is the take: each sample the two channels' mean.
    const auto own = sv::audioin::read (made.files[0], sv::audioin::Layout::everyChannel, 60.0);
    ASSERT_EQ (own.buffer.getNumSamples(), stereo.getNumSamples());
    // The tolerance is two 16-bit steps, as the samples are rounded once when the recording is
    // written and again when the voice is.
    for (int i : { 100, 2000, 30000 })
        EXPECT_NEAR (own.buffer.getSample (0, i), 0.75f * stereo.getSample (0, i), 1.0f / 16384.0f);
}

TEST (VoiceVariants, WhatCannotBeReadOrWrittenIsLeftOutAndTheRecordingIsNeverWrittenOver)
{
    svtest::TempDir dir;
    const auto folder = dir.getFile().getChildFile ("voices");

    const auto garbage = dir.getFile().getChildFile ("noise.wav");
    ASSERT_TRUE (garbage.replaceWithText ("RIFF but nothing a reader takes"));
    // The recording must be read before the folder is created, or the check on the folder below
    // fails.
    const auto unread = variants::makeFiles (garbage, folder);
    EXPECT_FALSE (unread.read);
    EXPECT_TRUE (unread.files.empty());
    EXPECT_FALSE (folder.exists()) << "nothing is written for a recording that can't be read";

    // A folder where "Me - Warm.wav" would go: that voice is left out, the others are made.
    const auto me =
        writeRecording (dir.getFile().getChildFile ("Me.wav"), fixtures::buffer (fixtures::steady (60.0, 0.5, 22050.0, 3)), 22050.0);
    // A directory of that name blocks this one file. Creating it also creates the voices folder,
    // so makeFiles() has to accept a folder that is already there.
    ASSERT_TRUE (folder.getChildFile ("Me - Warm.wav").createDirectory());
    const auto made = variants::makeFiles (me, folder);
    // Six less the blocked one: the own voice and four shifted or coloured ones.
    ASSERT_EQ (made.files.size(), 5u);
    for (const auto& file : made.files)
        EXPECT_FALSE (file.getFileName().contains ("Warm"));

    // Made again from the own voice in the voices folder: it is sent as it is, never cut or rewritten.
    juce::MemoryBlock before;
    const auto ownVoice = folder.getChildFile ("Me.wav");
    ASSERT_TRUE (ownVoice.loadFileAsData (before));
    // The input is now the very file the own voice would be written to. It has to come back as the
    // first entry with its bytes unchanged, which the comparison of before and after shows.
    const auto again = variants::makeFiles (ownVoice, folder);
    ASSERT_FALSE (again.files.empty());
    EXPECT_EQ (again.files[0], ownVoice);
    juce::MemoryBlock after;
    ASSERT_TRUE (ownVoice.loadFileAsData (after));
    EXPECT_EQ (before, after);
}
