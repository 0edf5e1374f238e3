/*
 * Checks the two ways of finding the note of a one-shot: from its file name with noteInName, and
 * from its sound with read. The sound tests go from the parts to the whole: prepare mixes to mono
 * and lowers the rate, yinAt estimates the pitch of one window, and read returns a note with its
 * agreement, voiced and tonal measures. Notes are MIDI numbers with 69 at 440 Hz, and 0 means that
 * no pitch was found. The last test compares read with detectPitch on real recordings.
 */
#include "support/AudioFixtures.h"

#include "song/analysis/OneNote.h"
#include "song/analysis/SamplePitch.h"
#include "song/files/LoopAudio.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sv::song;

namespace
{
// One file name with the expected result: pitchClass counts semitones from C = 0 and is -1 when no
// token names a note, and octave is -99 when the name gives none.
struct NameCase
{
    const char* name;
    int pitchClass;
    int octave;
};

TEST (OneNoteName, ReadsTheLastTokenThatNamesANote)
{
    // Accidentals wrap around the octave: Cb is 0 - 1, which becomes 11, and B# is 11 + 1, which
    // becomes 0. Both path separators are covered, as a folder name must not supply the note.
    const NameCase cases[] = {
        { "Kick_C3.wav", 0, 3 },
        { "/library/drums/Kick_C3.wav", 0, 3 },
        { "808 F#min.wav", 6, -99 },
        { "Bass_Ebm_2", 3, -99 }, // "2" has no note letter, so Ebm decides
        { "pad-A440", 9, -99 },   // a digit run longer than 2 sets no octave
        { "Csh", -1, -99 },       // "sh" is no sharp
        { "Abmaj7", -1, -99 },    // a flat needs a rest of at most 4 characters
        { "bass", -1, -99 },
        { "Cb", 11, -99 },
        { "B#", 0, -99 },
        { "snare_a_01", 9, -99 }, // lower-case single letters count
        { "Lead Gs4 (wet).aif", 8, 4 },
        { "Pluck_Dbmin.wav", 1, -99 },
        { "Chord_E.maj", 4, -99 }, // the extension goes first
        { "loop[G]", 7, -99 },
        { "", -1, -99 },
        { "___", -1, -99 },
        { "Piano_A3.wav", 9, 3 },
        { "C:\\samples\\Bass_F1.wav", 5, 1 },
    };
    for (const auto& c : cases)
    {
        // A value no case expects, so the test fails if noteInName returns without writing the
        // octave, also when it finds no note.
        int octave = 12345;
        EXPECT_EQ (onenote::noteInName (c.name, octave), c.pitchClass) << c.name;
        EXPECT_EQ (octave, c.octave) << c.name;
    }
}

TEST (OneNotePrepare, DecimatesToAboutTwelveKilohertz)
{
    // The rate is divided by a whole number: 44100 / 4 = 11025, 96000 / 8 = 12000, and 8000 stays
    // as it is.
    const struct
    {
        double rate;
        double analysisRate;
    } cases[] = { { 44100.0, 11025.0 }, { 48000.0, 12000.0 }, { 96000.0, 12000.0 }, { 8000.0, 8000.0 }, { 22050.0, 11025.0 } };
    for (const auto& c : cases)
    {
        const auto tone = sv::test::sine (220.0, c.rate, 1000);
        double r = -1.0;
        const auto x = onenote::prepare (tone, c.rate, 1 << 30, r);
        EXPECT_DOUBLE_EQ (r, c.analysisRate) << c.rate;
        // 1000 samples shrink by the same factor, for example to 250 at 48000 Hz and to 125 at
        // 96000 Hz.
        EXPECT_EQ ((int) x.size(), 1000 / (int) std::lround (c.rate / r)) << c.rate;
    }

    // Block means of the left-right mean; a trailing partial block and everything past the limit is dropped.
    juce::AudioBuffer<float> b (2, 11);
    for (int i = 0; i < 11; ++i)
    {
        // The channels mirror each other around 1, as (i + (2 - i)) / 2 = 1 for each i, so a
        // result other than 1 means that a channel was left out or weighted differently.
        b.setSample (0, i, (float) i);
        b.setSample (1, i, (float) -i + 2.0f);
    }
    double r = 0.0;
    // At 48000 Hz a block is 4 samples. The limit of 9 leaves two full blocks, and the ninth
    // sample is dropped.
    const auto x = onenote::prepare (b, 48000.0, 9, r);
    ASSERT_EQ (x.size(), 2u);
    EXPECT_FLOAT_EQ (x[0], 1.0f);
    EXPECT_FLOAT_EQ (x[1], 1.0f);

    juce::AudioBuffer<float> none;
    EXPECT_TRUE (onenote::prepare (none, 48000.0, 100, r).empty());
    EXPECT_TRUE (onenote::prepare (b, 0.0, 100, r).empty());
}

TEST (OneNoteYin, EstimatesAWindowOrGivesZero)
{
    const double r = 12000.0;
    const auto tone = sv::test::sine (220.0, r, 3000, 1);
    const std::vector<float> x (tone.getReadPointer (0), tone.getReadPointer (0) + 3000);
    // 220 Hz is an octave below 440 Hz, so the note is 69 - 12 = 57. The lowest pitch of 30 Hz
    // makes the longest lag 12000 / 30 = 400 samples, which must fit behind the 600-sample window.
    EXPECT_NEAR (onenote::yinAt (x, 0, 600, r, 30.0), 57.0, 0.05);
    EXPECT_NEAR (onenote::yinAt (x, 1000, 600, r, 30.0), 57.0, 0.05);
    EXPECT_EQ (onenote::yinAt (x, -1, 600, r, 30.0), 0.0);
    EXPECT_EQ (onenote::yinAt (x, 3000 - 600 - 400 - 2, 600, r, 30.0), 0.0); // reaches the end
    // Start 1997 is the last that fits: 1997 + 600 + 400 + 2 = 2999 is still inside the 3000
    // samples, while 1998 would need index 3000.
    EXPECT_GT (onenote::yinAt (x, 3000 - 600 - 400 - 3, 600, r, 30.0), 0.0);
    // A lowest pitch of 0 would make the longest lag infinite, so it must give 0 before that
    // division matters.
    EXPECT_EQ (onenote::yinAt (x, 0, 600, r, 0.0), 0.0);
    EXPECT_EQ (onenote::yinAt ({}, 0, 600, r, 30.0), 0.0);
    const std::vector<float> silent (3000, 0.0f);
    EXPECT_EQ (onenote::yinAt (silent, 0, 600, r, 30.0), 0.0);
}

TEST (OneNoteRead, ASteadySineReadsItsNote)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto reading = onenote::read (sv::test::sine (220.0, rate, (int) rate), rate);
        EXPECT_NEAR (reading.note, 57.0, 0.05) << rate;
        EXPECT_GT (reading.agreement, 0.99f);
        EXPECT_GT (reading.voiced, 0.99f);
        EXPECT_GT (reading.tonal, 0.95f);
        EXPECT_LE (reading.tonal, 1.0f);
    }

    // A low bass note, a quiet one and a mono one read the same way.
    EXPECT_NEAR (onenote::read (sv::test::sine (55.0, 48000.0, 48000, 1, 0.05f), 48000.0).note, 33.0, 0.05);
    // 55 Hz is three octaves below 440 Hz, 69 - 36 = 33, and 880 Hz is one above it, 69 + 12 = 81.
    EXPECT_NEAR (onenote::read (sv::test::sine (880.0, 48000.0, 30000), 48000.0).note, 81.0, 0.05);
}

TEST (OneNoteRead, ANoteWithOctaveSlipsStillAgrees)
{
    // Loud 2nd harmonic: whichever octave a frame picks, it agrees.
    const double rate = 48000.0;
    juce::AudioBuffer<float> b (1, 48000);
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        const double t = i / rate;
        b.setSample (0, i, (float) (0.3 * std::sin (2 * M_PI * 110 * t) + 0.5 * std::sin (2 * M_PI * 220 * t)));
    }
    const auto reading = onenote::read (b, rate);
    // The remainder folds the difference into -6 to 6, so 45 (110 Hz) and 57 (220 Hz) both give 0
    // and pass.
    EXPECT_NEAR (std::remainder (reading.note - 45.0, 12.0), 0.0, 0.1);
    EXPECT_GT (reading.agreement, 0.99f);
}

TEST (OneNoteRead, BadInputReadsNothing)
{
    const double rate = 48000.0;
    juce::AudioBuffer<float> silent (2, 48000);
    silent.clear();
    juce::AudioBuffer<float> noChannels;
    juce::AudioBuffer<float> noise (1, 48000);
    // The fixed seed gives the same noise on each run, so the result cannot vary from run to run.
    juce::Random random (5);
    for (int i = 0; i < noise.getNumSamples(); ++i)
        noise.setSample (0, i, random.nextFloat() * 2.0f - 1.0f);

    const juce::AudioBuffer<float> cases[] = {
        sv::test::sine (220.0, rate, (int) (0.049 * rate)), // under 50 ms
        silent,
        noChannels,
    };
    for (const auto& b : cases)
    {
        const auto reading = onenote::read (b, rate);
        EXPECT_EQ (reading.note, 0.0);
        EXPECT_EQ (reading.agreement, 0.0f);
        EXPECT_EQ (reading.voiced, 0.0f);
        EXPECT_EQ (reading.tonal, 0.0f);
    }
    EXPECT_EQ (onenote::read (sv::test::sine (220.0, rate, 48000), 0.0).note, 0.0);
    // NaN fails each ordered comparison, so a plain check for rate <= 0 would let it through.
    EXPECT_EQ (onenote::read (sv::test::sine (220.0, rate, 48000), std::nan ("")).note, 0.0);

    // Noise may yield a stray estimate, but it is never voiced and agreeing at once.
    const auto heard = onenote::read (noise, rate);
    EXPECT_FALSE (heard.voiced > 0.5f && heard.agreement > 0.8f && heard.tonal > 0.2f);
}

TEST (OneNoteRead, OnlyTheFirstSecondAndAHalfCounts)
{
    const double rate = 48000.0;
    auto b = sv::test::sine (220.0, rate, (int) (4 * rate));
    // From sample 72000 on, 2.5 s of a louder 330 Hz tone follow. If read used them, the note
    // would move towards 64 instead of staying at 57.
    for (int i = (int) (1.5 * rate); i < b.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            b.setSample (ch, i, 0.9f * (float) std::sin (2 * M_PI * 330 * i / rate));
    EXPECT_NEAR (onenote::read (b, rate).note, 57.0, 0.05);
}

/** Real instrument one-shots: the reading agrees, octaves aside, with the sample pitch detector,
    and is the same when the file is read at another rate. */
TEST (OneNoteRead, RealOneShotsAgreeWithTheSamplePitchDetector)
{
    const auto library = sv::test::testLibrary();
    SV_NEED_TEST_LIBRARY (library, "lmms/instruments");
    const auto folder = library.getChildFile ("lmms/instruments");
    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*.wav");
    ASSERT_FALSE (files.isEmpty()) << "no instrument one-shots in " << folder.getFullPathName();

    int compared = 0;
    for (const auto& file : files)
    {
        const auto native = readAudioInfo (file.getFullPathName());
        const auto audio = loadAudio (file.getFullPathName(), native.sampleRate, 1.0, 60.0);
        const auto at48 = loadAudio (file.getFullPathName(), 48000.0, 1.0, 60.0);
        const auto reading = onenote::read (audio, native.sampleRate);
        // Checked first, because two failed readings of 0 would agree with each other below.
        ASSERT_GT (reading.note, 0.0) << file.getFileName();
        EXPECT_NEAR (onenote::read (at48, 48000.0).note, reading.note, 0.5) << file.getFileName();

        std::vector<float> mono ((size_t) audio.getNumSamples());
        for (size_t i = 0; i < mono.size(); ++i)
            mono[i] = 0.5f * (audio.getSample (0, (int) i) + audio.getSample (1, (int) i));
        const double hz = sv::song::detectPitch (mono, native.sampleRate);
        if (hz <= 0.0)
            continue;
        const double other = 69.0 + 12.0 * std::log2 (hz / 440.0);
        // Octaves are ignored since the two detectors may pick different ones, but the pitch class
        // must match within a semitone.
        EXPECT_LT (std::abs (std::remainder (reading.note - other, 12.0)), 1.0) << file.getFileName();
        ++compared;
    }
    // Files in which detectPitch finds nothing are skipped, so this keeps the test from passing
    // with hardly any comparison made. The halving rounds down: 5 files need 2.
    EXPECT_GE (compared, (int) files.size() / 2);
}
} // namespace
