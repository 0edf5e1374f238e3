// What the voice page's Create sends: the completed style, the tag, the request from the page's
// inputs in both modes, and the melodies written for "Write melody".

#include "ui/pages/voice/VoiceCreateRules.h"

#include "song/compose/LyricMelody.h"

#include <gtest/gtest.h>

namespace vp = sv::ui::voicepage;

namespace
{
// A style that names no kind of vocal gets one appended, "rap vocals" if it contains "rap" and
// "lead vocals" otherwise, plus "clear lyrics". The search ignores case, and outer blanks are
// trimmed before joining: " dark trap " becomes "dark trap, rap vocals, clear lyrics".
TEST (VoiceCreateRules, TheStyleAlwaysNamesAKindOfVocal)
{
    const struct
    {
        const char* style;
        const char* sent;
        // Separate from whether anything is appended: "Hip-Hop, Rapper" is rap and yet is sent
        // unchanged, because it already names its vocal.
        bool rap;
    } cases[] = {
        { "", "lead vocals, clear lyrics", false },
        { "soulful", "soulful, lead vocals, clear lyrics", false },
        { " dark trap ", "dark trap, rap vocals, clear lyrics", true },
        { "female vocals", "female vocals", false },
        { "gospel choir", "gospel choir", false },
        { "wrap", "wrap, rap vocals, clear lyrics", true }, // a substring test, as the helper's styles are free text
        { "Hip-Hop, Rapper", "Hip-Hop, Rapper", true },
        { "breathy Falsetto", "breathy Falsetto", false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (vp::completeStyle (c.style), c.sent) << c.style;
        EXPECT_EQ (vp::rapStyle (c.style), c.rap) << c.style;
    }
}

// A tag carries the section's start in seconds and its name, not its length or its place in the
// song. It is the text from which the page later recognises a job as its own, so writer and reader
// must agree on the form.
TEST (VoiceCreateRules, TheTagIsTheStartWithThreeDecimalsAndTheName)
{
    EXPECT_EQ (vp::createTag ({ 0, 1, 0.0, 8.0, "INTRO" }), "0.000|INTRO");
    EXPECT_EQ (vp::createTag ({ 2, 2, 12.5, 16.0, "VERSE + CHORUS" }), "12.500|VERSE + CHORUS");
    // Three decimals keep the start to within half a millisecond; 10 / 3 is cut to 3.333, so such
    // a start does not come back exactly. The 12.5 read back below does.
    EXPECT_EQ (vp::createTag ({ 1, 1, 10.0 / 3.0, 4.0, "A" }), "3.333|A");
    // The page reads its own tags back as its jobs.
    const auto job = vp::pageJob (vp::createTag ({ 2, 2, 12.5, 16.0, "VERSE + CHORUS" }));
    ASSERT_TRUE (job.has_value());
    EXPECT_DOUBLE_EQ (job->first, 12.5);
    EXPECT_EQ (job->second, "VERSE + CHORUS");
}

// Both modes get the same inputs, including those a mode has to ignore: the version count of 3 in
// mode 1, the take and the noise switch in mode 0.
vp::CreateInputs inputs (int mode)
{
    vp::CreateInputs in;
    in.mode = mode;
    in.words = "[Verse]\nla la la\n";
    in.style = "soulful";
    in.voice = "Ada";
    in.key = "B";
    in.bpm = 96.0;
    in.versionCount = 3;
    in.tuning = 0.7;
    // Halfway values would hide the rule; 2.6 tells rounding (3) from cutting off (2).
    in.runs = 2.6;
    in.noiseRemoval = true;
    in.consent = true;
    // Just a path to compare: the test does not create the file.
    in.take = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("take.wav");
    in.section = { 1, 2, 20.0, 20.0, "VERSE + CHORUS" };
    return in;
}

TEST (VoiceCreateRules, ISingItSendsOneTakeWithTheGuideAndTheNoiseSwitch)
{
    auto in = inputs (1);
    const auto r = vp::createRequest (in);
    EXPECT_EQ (r.lyrics, in.words) << "as typed";
    EXPECT_EQ (r.style, "soulful, lead vocals, clear lyrics");
    EXPECT_EQ (r.voice, "Ada");
    EXPECT_EQ (r.key, "B");
    EXPECT_EQ (r.bpm, 96.0);
    EXPECT_EQ (r.takes, 1) << "the take is the performance";
    EXPECT_EQ (r.results, 1);
    EXPECT_EQ (r.runs, 3) << "the knob rounded";
    EXPECT_FLOAT_EQ (r.tune, 0.7f);
    EXPECT_TRUE (r.clean);
    EXPECT_TRUE (r.consent);
    EXPECT_EQ (r.take, in.take);
    EXPECT_EQ (r.tag, "20.000|VERSE + CHORUS");
    EXPECT_EQ (r.melodies, nullptr);
    EXPECT_EQ (r.sectionAudio, nullptr) << "the page adds the renderer";
    EXPECT_TRUE (r.layer.isEmpty());
    EXPECT_FALSE (r.quick);
    EXPECT_EQ (r.loopBars, 0);

    // Switching both off shows that they follow the inputs and are not forced on by the mode.
    in.noiseRemoval = false;
    in.consent = false;
    const auto plain = vp::createRequest (in);
    EXPECT_FALSE (plain.clean);
    EXPECT_FALSE (plain.consent);
}

TEST (VoiceCreateRules, WriteMelodySendsEveryVersionUncleanedWithoutAGuide)
{
    // The inputs hold a take and have noise removal on, so the empty take and the false clean flag
    // below come from mode 0 itself.
    const auto r = vp::createRequest (inputs (0));
    EXPECT_EQ (r.takes, 3);
    EXPECT_EQ (r.results, 3);
    EXPECT_FALSE (r.clean) << "a written melody has no room noise to remove";
    EXPECT_EQ (r.take, juce::File());
}

// Sections are name, first bar counted from 0, and length in bars. They lie end to end, and key 9
// is A, counting semitones from C.
sv::song::Song songOf (double bpm)
{
    sv::song::Song s;
    s.bpm = bpm;
    s.key = 9;
    s.minor = true;
    s.sections = { { "intro", 0, 4 }, { "verse", 4, 8 }, { "chorus", 12, 8 } };
    return s;
}

TEST (VoiceCreateRules, MelodiesDifferOnlyInTheirSeeds)
{
    const auto song = songOf (100.0);
    const std::vector<sv::song::chords::Chord> chords;
    // Index 1 and count 2 pick the verse and the chorus, 8 + 8 = 16 bars; three versions are asked
    // for, with 4242 as the first seed.
    const vp::MelodyAsk ask{ 1, 2, "[Verse]\nwalking on the water\nsinging to the sky\n", false, 3, 4242u };
    const auto scores = vp::writeMelodies (ask, true, song, chords);
    // An ask that cannot be met gives a void var, so the type and size are settled before the
    // scores are indexed.
    ASSERT_TRUE (scores.isArray());
    ASSERT_EQ (scores.size(), 3);
    // The expected scores are built with the same melody functions, so the loop pins the arguments
    // writeMelodies passes on, not particular notes. The seeds are 4242, 12161 and 20080.
    const auto lines = sv::song::lyricmelody::sungLines (ask.words);
    for (int i = 0; i < 3; ++i)
    {
        // Sixteen bars from the verse's first bar, seed s + 7919 i.
        const auto expected = sv::song::lyricmelody::toScore (
            sv::song::lyricmelody::write (lines, 16, 9, true, false, chords, 16.0, 4242u + 7919u * (unsigned) i), 100.0);
        // Compared as JSON text because juce::var compares objects by identity, not by content.
        EXPECT_EQ (juce::JSON::toString (scores[i]), juce::JSON::toString (expected)) << "melody " << i;
    }
    // The loop would also pass if the seed had no effect; this shows that it changes the melody.
    EXPECT_NE (juce::JSON::toString (scores[0]), juce::JSON::toString (scores[1]));

    auto many = ask;
    many.versions = 7;
    EXPECT_EQ (vp::writeMelodies (many, true, song, chords).size(), 3) << "at most three";
}

TEST (VoiceCreateRules, NoMelodyWithoutSungWordsASongOrTheStretch)
{
    const auto song = songOf (100.0);
    // The stretch starts at section 1 and takes 2, ending exactly at the last of the three
    // sections. The variants below each spoil one field of it.
    const vp::MelodyAsk ask{ 1, 2, "la la", false, 1, 1u };
    auto tagsOnly = ask;
    tagsOnly.words = "[Verse]\n  [Chorus]\n\n";
    auto pastTheEnd = ask;
    // 1 + 3 = 4 runs past the three sections.
    pastTheEnd.count = 3;
    auto none = ask;
    none.count = 0;
    auto before = ask;
    before.index = -1;
    // The unspoiled ask has to succeed first, or the void results below would prove nothing.
    EXPECT_TRUE (vp::writeMelodies (ask, true, song, {}).isArray());
    EXPECT_TRUE (vp::writeMelodies (tagsOnly, true, song, {}).isVoid());
    EXPECT_TRUE (vp::writeMelodies (ask, false, song, {}).isVoid()) << "the song closed meanwhile";
    EXPECT_TRUE (vp::writeMelodies (pastTheEnd, true, song, {}).isVoid()) << "the stretch vanished";
    EXPECT_TRUE (vp::writeMelodies (none, true, song, {}).isVoid());
    EXPECT_TRUE (vp::writeMelodies (before, true, song, {}).isVoid());
}
} // namespace
