// The guide take's rules: the count-in, a capture cut and judged, a user's file taken as a bounce or
// a recording from the section's first bar, the take files' names and notes, drops and sung lines.

#include "ui/pages/voice/VoiceTakeRules.h"

#include <gtest/gtest.h>

namespace vp = sv::ui::voicepage;

namespace
{
// A bar lasts 240 / bpm seconds. At 120 BPM that is 2 s, so a section at 10 s is recorded from 8
// s; 20 BPM counts as 40, whose bar is 6 s, which gives 4 s. A section at 1 s would start at -1 s
// and is held at 0.
TEST (VoiceTakeRules, ARecordingStartsOneBarBeforeItsSection)
{
    const vp::SectionChoice verse{ 0, 1, 10.0, 8.0, "VERSE" };
    EXPECT_DOUBLE_EQ (vp::recordingStart (verse, 120.0), 8.0);
    EXPECT_DOUBLE_EQ (vp::recordingStart (verse, 20.0), 4.0) << "a slow song's bar counts as at 40 BPM";
    EXPECT_DOUBLE_EQ (vp::recordingStart ({ 0, 1, 1.0, 8.0, "INTRO" }, 120.0), 0.0) << "never before the song";
    EXPECT_DOUBLE_EQ (vp::recordingStart ({ 0, 1, 0.0, 8.0, "INTRO" }, 120.0), 0.0);
}

// A capture at 1 kHz: a loud count-in, then the section at level.
juce::AudioBuffer<float> capture (int countIn, int section, float level, int channels = 1)
{
    // The count-in at 0.95 is louder than any section used here, so it would show in the levelling
    // if it were not cut off. The section flips its sign at every sample, which gives each sample
    // the same magnitude and lets a single one stand for the level.
    juce::AudioBuffer<float> b (channels, countIn + section);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (c, i, i < countIn ? 0.95f : ((i & 1) != 0 ? level : -level));
    return b;
}

TEST (VoiceTakeRules, ACaptureLosesItsCountInAndIsLevelledWithAFadeIn)
{
    // The section runs from 10 to 13 s and the capture began at 8 s, so 2000 samples are skipped
    // at 1 kHz. Of the 3500 that follow, 3000 are kept.
    const vp::SectionChoice s{ 0, 1, 10.0, 3.0, "VERSE" };
    const auto b = capture (2000, 3500, 0.1f); // a little past the section's end
    const auto take = vp::recordedTake (&b, b.getNumSamples(), 1000.0, s, 8.0);
    ASSERT_TRUE (take.note.isEmpty()) << take.note;
    ASSERT_EQ (take.audio.getNumChannels(), 2) << "a mono input on both sides";
    EXPECT_EQ (take.audio.getNumSamples(), 3000) << "the section only";
    EXPECT_DOUBLE_EQ (take.seconds, 3.0);
    // The gain is 0.89 / 0.1 = 8.9. Had the count-in set the peak, the gain would be 0.89 / 0.95
    // and the section would stay below 0.1.
    EXPECT_NEAR (take.audio.getMagnitude (0, 0, 3000), 0.89f, 1e-6f) << "the count-in's loud bar is not part of the peak";
    EXPECT_EQ (take.audio.getSample (0, 0), 0.0f) << "faded in";
    // At 1 kHz the 5 ms fade is five samples long, so sample 5 is the first at full level. The
    // check on sample 2999 shows that the end isn't faded.
    EXPECT_NEAR (std::abs (take.audio.getSample (1, 5)), 0.89f, 1e-6f) << "over 5 ms";
    EXPECT_NEAR (std::abs (take.audio.getSample (1, 2999)), 0.89f, 1e-6f);
}

// Two limits are tried from both sides: one second after the count-in, which is 1000 samples, and
// a peak of 0.003. The loud count-in is present in the quiet cases as well and must not make them
// pass as sound.
TEST (VoiceTakeRules, ACaptureTooShortOrSilentIsNoTake)
{
    const vp::SectionChoice s{ 0, 1, 10.0, 8.0, "VERSE" };
    const struct
    {
        int countIn, section;
        float level;
        bool held;
        const char* note;
    } cases[] = {
        { 2000, 999, 0.5f, true, "too short: keep going to the end of the section" },
        { 2000, 1000, 0.0029f, true, "no sound came in: Options > Audio settings, pick your mic and untick Mute audio input" },
        { 2000, 1000, 0.003f, true, "" },
        { 2000, 1000, 0.5f, false, "no sound came in: Options > Audio settings, pick your mic and untick Mute audio input" },
        { 1500, 0, 0.5f, true, "too short: keep going to the end of the section" }, // stopped in the count-in
    };
    for (const auto& c : cases)
    {
        const auto b = capture (c.countIn, c.section, c.level);
        // Without a buffer the length is still passed, so the missing capture is what brings up
        // the note about the mic.
        const auto take = vp::recordedTake (c.held ? &b : nullptr, b.getNumSamples(), 1000.0, s, 8.0);
        EXPECT_EQ (take.note, c.note) << c.section << " at " << c.level;
        if (take.note.isEmpty())
            EXPECT_NEAR (take.audio.getMagnitude (0, 0, take.audio.getNumSamples()), 0.89f, 1e-5f);
    }

    // A section at the song's start has no count-in to skip.
    const auto b = capture (0, 1200, 0.2f);
    // Recording and section both start at 0, so nothing is skipped. The 1200 samples are less than
    // the section's 4000 but more than a second, and a take stopped early is kept at the length it
    // has.
    const auto first = vp::recordedTake (&b, 1200, 1000.0, { 0, 1, 0.0, 4.0, "INTRO" }, 0.0);
    EXPECT_EQ (first.audio.getNumSamples(), 1200);
}

TEST (VoiceTakeRules, AFileIsABounceOnlyWhenItReachesTheSectionsEnd)
{
    const double rate = 1000.0;
    const juce::int64 thirty = 30000;
    // The section ends at 20 s, well inside the 30 s file, so the file counts as the whole song
    // and is cut from sample 10000.
    const auto a = vp::fileTakeSpan ({ 0, 1, 10.0, 10.0, "A" }, rate, thirty);
    EXPECT_TRUE (a.bounce);
    EXPECT_EQ (a.from, 10000);
    EXPECT_EQ (a.count, 10000);
    // The end at 35 s less the half second allowed is 34.5 s, which the file doesn't reach. It
    // then counts as a recording of the section alone and is used from its first sample.
    const auto b = vp::fileTakeSpan ({ 0, 1, 25.0, 10.0, "B" }, rate, thirty);
    EXPECT_FALSE (b.bounce) << "30 s < 34.5 s";
    EXPECT_EQ (b.from, 0);
    EXPECT_EQ (b.count, 10000);
    EXPECT_FALSE (vp::fileTakeSpan ({ 0, 1, 0.4, 10.0, "C" }, rate, thirty).bounce) << "a start under half a second never is";
    EXPECT_TRUE (vp::isBounce ({ 0, 1, 10.0, 10.0, "D" }, 19.5)) << "half a second short still counts";
    EXPECT_FALSE (vp::isBounce ({ 0, 1, 10.0, 10.0, "D" }, 19.49));
    // A rate of 0 yields an empty span rather than a division by zero or a bounce.
    EXPECT_EQ (vp::fileTakeSpan ({ 0, 1, 1.0, 1.0, "E" }, 0.0, thirty).count, 0);
}

TEST (VoiceTakeRules, AFilesTakeIsJudgedAndLevelled)
{
    juce::AudioBuffer<float> mono (1, 2000);
    // One negative sample holds the peak, so the gain is 0.89 / 0.25 = 3.56 and must come from
    // magnitudes; the other samples go from 0.1 to 0.356.
    for (int i = 0; i < 2000; ++i)
        mono.setSample (0, i, i == 700 ? -0.25f : 0.1f);
    const vp::FileSpan span{ 0, 2000, true };
    const auto take = vp::fileTake (mono, 1000.0, span);
    ASSERT_TRUE (take.note.isEmpty());
    EXPECT_DOUBLE_EQ (take.seconds, 2.0);
    EXPECT_TRUE (take.bounce);
    EXPECT_FLOAT_EQ (take.audio.getSample (0, 700), -0.89f);
    EXPECT_FLOAT_EQ (take.audio.getSample (1, 0), take.audio.getSample (0, 0)) << "no fade, both sides alike";

    // The same limits hold as for a capture, a second of audio and a peak of 0.003, but the notes
    // speak of the file and not of the mic.
    EXPECT_EQ (vp::fileTake (mono, 1000.0, { 0, 999, false }).note, "That recording is too short for this section");
    // Brings the peak from 0.25 down to 0.0029, just under the limit.
    mono.applyGain (0.0029f / 0.25f);
    EXPECT_EQ (vp::fileTake (mono, 1000.0, span).note, "That recording is silent in this section");
}

TEST (VoiceTakeRules, TakeNamesCarryOnlyPlainCharactersOfTheSection)
{
    // Only the + is dropped, so the spaces on both sides of it remain and stand together.
    EXPECT_EQ (vp::takeNameLabel ("VERSE + CHORUS"), "VERSE  CHORUS");
    // Dots, both slashes, the colon, the star and the accented letter go, while letters, digits,
    // the apostrophe and the hyphen stay.
    EXPECT_EQ (vp::takeNameLabel ("../B'S-2/\\:*\xc3\xa9"), "B'S-2");
    // juce::Time counts months from 0, so 11 is December. The time is written with dots, since a
    // colon isn't allowed in file names on every platform.
    EXPECT_EQ (vp::recordedTakeName (juce::Time (2026, 11, 19, 9, 5, 7)), "take 2026-12-19 09.05.07.wav");

    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory);
    EXPECT_EQ (vp::fileTakeName (dir.getChildFile ("my take.WAV"), "CHORUS"), "my take (CHORUS).wav");
    EXPECT_EQ (vp::fileTakeName (dir.getChildFile ("0123456789012345678901234567890123456789XYZ.mp3"), "../../up"),
               "0123456789012345678901234567890123456789 (up).wav")
        << "40 characters of the name; the section can't leave the folder";
}

TEST (VoiceTakeRules, TheNoteRoundsHalvesToEvenAndNamesABounce)
{
    // 10.5 goes down to 10 and 11.5 up to 12: a half goes to the even neighbour, so rounding
    // halves up would fail the first line.
    EXPECT_EQ (vp::takeNote (10.5, "VERSE", false), "Your take: 10 s over VERSE");
    EXPECT_EQ (vp::takeNote (11.5, "VERSE", false), "Your take: 12 s over VERSE");
    EXPECT_EQ (vp::takeNote (9.7, "A + B", true), "Your take: 10 s over A + B (cut from the full song)");
}

TEST (VoiceTakeRules, TheFirstDroppedAudioFileIsTheTake)
{
    // The answer is an index into the whole dropped list, so the text file in front counts.
    // Extensions match in any case, and only the last one of a name decides.
    EXPECT_EQ (vp::firstTakeFile ({ "/a/notes.txt", "/a/B.WAV", "/a/c.wav" }), 1);
    EXPECT_EQ (vp::firstTakeFile ({ "/a/x.aiff", "/a/y.wav" }), 0);
    EXPECT_EQ (vp::firstTakeFile ({ "/a/x.Caf" }), 0);
    EXPECT_EQ (vp::firstTakeFile ({ "/a/x.ogg", "/a/wav", "/a/x.wav.txt" }), -1);
    EXPECT_EQ (vp::firstTakeFile ({}), -1);
}

TEST (VoiceTakeRules, OnlySungLinesCount)
{
    // A line is trimmed before it is judged: the one of spaces counts as blank, and the indented
    // "[Chorus] again" counts as a tag even with words behind it.
    EXPECT_EQ (vp::lyricLines ("[Verse]\n   \nwalking home\n  [Chorus] again\nall night"), 2);
    EXPECT_EQ (vp::lyricLines (""), 0);
    // Windows line ends count once, and the break after the last line adds no further line.
    EXPECT_EQ (vp::lyricLines ("one\r\ntwo\r\n"), 2);
}
} // namespace
