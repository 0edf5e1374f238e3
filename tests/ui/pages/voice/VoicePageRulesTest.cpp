// The voice page's rules: the chips, the stretches and key of the song, the jobs it keeps, the
// versions it fetches, where its controls go and the buffer "hear it" plays.

#include "ui/pages/voice/VoicePageRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vp = sv::ui::voicepage;

namespace
{
// A tag goes on a line of its own. After text without a line end, a blank line is put in between;
// after a line end, Windows style included, the tag follows directly; empty words get no leading
// break.
TEST (VoicePageRules, TagChipsStartANewPartOfTheWords)
{
    const struct
    {
        const char* words;
        const char* expected;
    } cases[] = {
        { "", "[Chorus]\n" },
        { "abc", "abc\n\n[Chorus]\n" },
        { "abc\n", "abc\n[Chorus]\n" },
        { "abc\r\n", "abc\r\n[Chorus]\n" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vp::appendTag (c.words, "[Chorus]"), c.expected) << c.words;
}

// The style is split at commas, blanks are trimmed and empty items dropped; then the chip's copies
// are removed, or the chip is added at the end if there was none. " ,  breathy ,, " with
// "falsetto" thus becomes "breathy, falsetto", tidied on the way.
TEST (VoicePageRules, StyleChipsToggleExactItems)
{
    const struct
    {
        const char* style;
        const char* chip;
        const char* expected;
    } cases[] = {
        { "R&B, soulful,", "R&B", "soulful" },
        { "", "tenor", "tenor" },
        { "soulful", "tenor", "soulful, tenor" },
        { "R&B, soulful, R&B", "R&B", "soulful" }, // every copy goes
        { "r&b", "R&B", "r&b, R&B" },              // case counts
        { " ,  breathy ,, ", "falsetto", "breathy, falsetto" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vp::toggleStyle (c.style, c.chip), c.expected) << c.style << " / " << c.chip;

    EXPECT_TRUE (vp::styleHas ("soulful,  R&B ", "R&B"));
    EXPECT_FALSE (vp::styleHas ("r&b", "R&B"));
    // Whole items are compared, so a shorter text that begins a chip's name does not mark the
    // chip.
    EXPECT_FALSE (vp::styleHas ("long held", "long held notes"));
}

// Lays the sections end to end, each starting at the bar where the one before it stopped: two of 8
// bars start at bars 0 and 8.
std::vector<sv::song::Section> sectionsOf (std::initializer_list<std::pair<const char*, int>> namesAndBars)
{
    std::vector<sv::song::Section> out;
    int bar = 0;
    for (const auto& [name, bars] : namesAndBars)
    {
        out.push_back ({ name, bar, bars, 0.5f });
        bar += bars;
    }
    return out;
}

TEST (VoicePageRules, SectionsOfferRunsOfFourToSixtySeconds)
{
    const auto song = sectionsOf ({ { "verse", 8 }, { "chorus", 8 }, { "verse", 8 }, { "chorus", 8 } });
    // A bar lasts 2 s at 120 BPM, so 8 bars are 16 s. Singles come first in the list, then pairs,
    // then triples: items 0 to 3, 4 to 6, and 7 to 8.
    const auto at120 = vp::sectionList (song, 120.0);
    ASSERT_EQ (at120.items.size(), 4 + 3 + 2) << "singles (16 s), pairs (32 s), triples (48 s)";
    EXPECT_EQ (at120.items[0], "VERSE   (bars 1 to 8, 16 s)");
    EXPECT_EQ (at120.items[4], "VERSE + CHORUS   (bars 1 to 16, 32 s)");
    // Bars are shown counted from 1, with the last one included, while the sections count from 0:
    // bars 8 to 31 inside read as 9 to 32.
    EXPECT_EQ (at120.items[8], "CHORUS + VERSE + CHORUS   (bars 9 to 32, 48 s)");
    EXPECT_EQ (at120.chorus, 1) << "the first chorus";
    // choices runs parallel to items, so one position serves both. This triple starts at bar 8, 8
    // x 2 s = 16 s, and lasts 24 bars, 48 s.
    const auto& triple = at120.choices[8];
    EXPECT_EQ (triple.index, 1);
    EXPECT_EQ (triple.count, 3);
    EXPECT_DOUBLE_EQ (triple.start, 16.0);
    EXPECT_DOUBLE_EQ (triple.length, 48.0);
    EXPECT_EQ (triple.name, "CHORUS + VERSE + CHORUS");

    // At 60 BPM a bar lasts 4 s, so the singles of 32 s are all that fits.
    const auto at60 = vp::sectionList (song, 60.0);
    EXPECT_EQ (at60.items.size(), 4) << "pairs of 64 s and triples of 96 s are too long";

    // The lengths are 2, 4 and 4 s. The 4 s singles are offered, so the lower limit is inclusive;
    // the pairs last 6 and 8 s and the triple 10 s.
    const auto shortOne = vp::sectionList (sectionsOf ({ { "Chorus Hook", 1 }, { "intro", 2 }, { "outro", 2 } }), 120.0);
    ASSERT_EQ (shortOne.items.size(), 2 + 2 + 1) << "the 2 s single is left out, the pairs and the triple holding it are not";
    EXPECT_EQ (shortOne.items[0], "INTRO   (bars 2 to 3, 4 s)");
    EXPECT_EQ (shortOne.chorus, 0) << "the only chorus is too short to be offered";

    // Case does not matter and the earliest match wins: a search for lower case alone would have
    // answered 1.
    EXPECT_EQ (vp::sectionList (sectionsOf ({ { "Chorus", 8 }, { "chorus", 8 } }), 120.0).chorus, 0);
    // A tempo of zero or NaN gives no usable bar length, so nothing is offered, just as for a song
    // without sections.
    EXPECT_TRUE (vp::sectionList (song, 0.0).items.isEmpty());
    EXPECT_TRUE (vp::sectionList (song, std::numeric_limits<double>::quiet_NaN()).items.isEmpty());
    EXPECT_TRUE (vp::sectionList ({}, 120.0).items.isEmpty());
}

// Keys count semitones from C and are named by their minor. A major key becomes the minor three
// semitones lower with the same notes: C, 0, gives 9, which is A, and D#, 3, gives 0, which is C.
// Without a song the key is ignored.
TEST (VoicePageRules, KeyAndTempoLines)
{
    EXPECT_EQ (vp::keyName (0, false), "A");
    EXPECT_EQ (vp::keyLine (true, 0, false), "A MINOR (SAME NOTES AS C MAJOR)");
    EXPECT_EQ (vp::keyLine (true, 9, true), "A MINOR");
    EXPECT_EQ (vp::keyName (3, true), "D#");
    EXPECT_EQ (vp::keyLine (true, 3, false), "C MINOR (SAME NOTES AS D# MAJOR)");
    EXPECT_EQ (vp::keyLine (false, 3, true), "WRITE A SONG FIRST");
    EXPECT_EQ (vp::tempoLine (92.6), "93 BPM");
}

// readTag takes any text and splits it at the first bar, so later bars stay in the name. pageJob
// is the strict reader that decides whether a tag is this page's at all, which keeps other pages'
// jobs out.
TEST (VoicePageRules, TagsGiveStartsAndNames)
{
    EXPECT_EQ (vp::readTag ("16.000|VERSE + CHORUS"), std::make_pair (16.0, juce::String ("VERSE + CHORUS")));
    EXPECT_EQ (vp::readTag ("12.5"), std::make_pair (12.5, juce::String())) << "no bar: all number";
    EXPECT_EQ (vp::readTag ("draw|x|y"), std::make_pair (0.0, juce::String ("x|y"))) << "no number: 0";

    // Only this page's form enters the song's jobs: a finite number first, clamped to an hour.
    EXPECT_EQ (vp::pageJob ("8.000|CHORUS"), std::make_pair (8.0, juce::String ("CHORUS")));
    EXPECT_EQ (vp::pageJob ("12.5"), std::make_pair (12.5, juce::String()));
    // A finite start outside the range is pulled to its nearer end rather than refused: 99999
    // becomes the longest start and -3 becomes 0.
    EXPECT_EQ (vp::pageJob ("99999|LONG")->first, vp::longestStart);
    EXPECT_EQ (vp::pageJob ("-3|EARLY")->first, 0.0);
    // The whole text before the bar has to be a number, so "12abc" fails although it begins with
    // digits, and so does an empty start. "1e999" overflows a double to infinity and is refused
    // like "nan".
    for (const char* other : { "draw|3", "layer:2", "", "|CHORUS", "1e999|HUGE", "nan|X", "12abc|X" })
        EXPECT_FALSE (vp::pageJob (other).has_value()) << other;
}

// An entry counts when its key is twelve characters in lower case and its value is an array of at
// least two with a finite start. Extra values are ignored, and a start of 7200 is clamped as in a
// tag. Bad entries are dropped one by one without losing the good ones.
TEST (VoicePageRules, JobsFileBothWays)
{
    const auto jobs = vp::readJobs (R"({"0123456789ab": [16.5, "CHORUS", "extra"], "0123456789AB": [1, "UPPER"],
        "abc": [1, "SHORT"], "aaaaaaaaaaaa": [2], "bbbbbbbbbbbb": "no", "cccccccccccc": [1e999, "INF"],
        "dddddddddddd": [7200, "LATE"], "eeeeeeeeeeee": ["4", 5]})");
    ASSERT_EQ (jobs.size(), 3);
    EXPECT_EQ (jobs.at ("0123456789ab"), std::make_pair (16.5, juce::String ("CHORUS")));
    EXPECT_EQ (jobs.at ("dddddddddddd").first, vp::longestStart);
    EXPECT_EQ (jobs.at ("eeeeeeeeeeee"), std::make_pair (4.0, juce::String ("5"))) << "the framework's conversions";
    // Text that is no JSON, is cut short or holds something other than an object reads as no jobs,
    // not as an error.
    for (const char* text : { "", "[1, 2]", "not json", "3", "{\"0123456789ab\": " })
        EXPECT_TRUE (vp::readJobs (text).empty()) << text;

    // Written ids ascending, only [start, name]; read back the same.
    vp::Jobs some{ { "ffffffffffff", { 3.0, "B" } }, { "000000000000", { 1.25, "A + B" } } };
    // The ids are given in descending order above, so the ascending order checked next is the
    // writer's doing.
    const auto text = juce::JSON::toString (vp::jobsJson (some), false);
    EXPECT_LT (text.indexOf ("000000000000"), text.indexOf ("ffffffffffff"));
    EXPECT_EQ (vp::readJobs (text), some);
}

// The return value says whether anything was added, which lets a caller save just when there is
// something new. A known id and a tag of another page both leave the jobs as they were.
TEST (VoicePageRules, NewTagsJoinTheJobs)
{
    vp::Jobs jobs{ { "aaaaaaaaaaaa", { 1.0, "KEPT" } } };
    EXPECT_FALSE (vp::addTaggedJobs (jobs, { { "aaaaaaaaaaaa", "9|CHANGED" }, { "bbbbbbbbbbbb", "draw|1" } }));
    EXPECT_EQ (jobs.size(), 1);
    EXPECT_EQ (jobs.at ("aaaaaaaaaaaa").second, "KEPT") << "a known job is never replaced";
    EXPECT_TRUE (vp::addTaggedJobs (jobs, { { "cccccccccccc", "24.000|CHORUS" } }));
    EXPECT_EQ (jobs.at ("cccccccccccc"), std::make_pair (24.0, juce::String ("CHORUS")));
}

// A version is left out if its "id/version" key is among those asked for or in the snapshot's
// fetched map. The second job has a result too, which must not show up.
TEST (VoicePageRules, TheFirstJobsVersionsAreFetchedOnce)
{
    sv::voice::Snapshot s;
    sv::voice::Job first, second;
    first.id = "0123456789ab";
    first.results = { { 1 }, { 2 } };
    second.id = "ba9876543210";
    second.results = { { 1 } };
    s.jobs = { first, second };

    auto fetches = vp::versionsToFetch (s, {});
    ASSERT_EQ (fetches.size(), 2) << "the first job's only";
    EXPECT_EQ (fetches[0].key, "0123456789ab/1");
    EXPECT_EQ (fetches[1].version, 2);
    EXPECT_EQ (vp::versionsToFetch (s, { "0123456789ab/1" }).size(), 1) << "asked for already";
    // An entry in the map is enough; the test does not create the file.
    s.fetched["0123456789ab/2"] = juce::File ("/tmp/x.wav");
    EXPECT_TRUE (vp::versionsToFetch (s, { "0123456789ab/1" }).empty()) << "saved by the client already";
    // A snapshot without jobs has no first job to look at.
    EXPECT_TRUE (vp::versionsToFetch ({}, {}).empty());

    EXPECT_EQ (vp::versionFile (juce::File ("/songs/A"), "0123456789ab", 2).getFullPathName(), "/songs/A/voice/0123456789ab/vocal_2.wav");
}

// Pins the layout to the pixel. The inputs are the page's width and height, the number of tag
// chips and the text widths of the style chips. The margin is 18, so the left column ends at 508,
// the right one starts 50 further on, and 1120 - 18 - 558 leaves 544.
TEST (VoicePageRules, TheLayoutAtTheEditorsSize)
{
    const auto l = vp::layout (1120, 760, 4, { 20, 40, 60, 50, 60, 100, 40, 60, 90 }, false);
    EXPECT_EQ (l.left, 490);
    EXPECT_EQ (l.rightX, 558);
    EXPECT_EQ (l.rightWidth, 544);
    EXPECT_EQ (l.half, 272);
    EXPECT_EQ (l.who, juce::Rectangle<int> (208, 12, 300, 26));
    EXPECT_EQ (l.words, juce::Rectangle<int> (18, 40, 490, 448));
    EXPECT_EQ (l.tagChips[0], juce::Rectangle<int> (18, 518, 84, 30));
    EXPECT_EQ (l.tagChips[3], juce::Rectangle<int> (288, 518, 84, 30));
    EXPECT_EQ (l.style, juce::Rectangle<int> (18, 616, 490, 40));
    // A style chip is its text width plus 28, here 20 + 28 = 48.
    EXPECT_EQ (l.styleChips[0], juce::Rectangle<int> (18, 666, 48, 28));
    // 48 + 68 + 88 + 78 + 88 + 128 plus gaps fill 528 > 490: the sixth chip starts the second row.
    EXPECT_EQ (l.styleChips[5].getPosition(), juce::Point<int> (18, 700));
    // The right column splits into halves of 272 with 5 taken off on either side of the middle:
    // 267 for the section, and from 835 another 267 for the voice. There 197 + 6 + 64 share the
    // space between chooser and add button.
    EXPECT_EQ (l.section, juce::Rectangle<int> (558, 40, 267, 36));
    EXPECT_EQ (l.addVoice, juce::Rectangle<int> (1038, 40, 64, 36));
    EXPECT_EQ (l.voice, juce::Rectangle<int> (835, 40, 197, 36));
    EXPECT_EQ (l.voiceChip, juce::Rectangle<int> (835, 36, 267, 44));
    EXPECT_EQ (l.record, juce::Rectangle<int> (558, 106, 133, 30));
    EXPECT_EQ (l.useRecording, juce::Rectangle<int> (697, 106, 133, 30));
    EXPECT_EQ (l.hear, juce::Rectangle<int> (760, 148, 70, 30));
    EXPECT_EQ (l.editTake, juce::Rectangle<int> (604, 148, 150, 30));
    // Overlaps the record buttons' row, and like them ends at 830, the end of the left half.
    EXPECT_EQ (l.takes, juce::Rectangle<int> (628, 106, 202, 30));
    EXPECT_EQ (l.tuning, juce::Rectangle<int> (840, 106, 131, 92));
    EXPECT_EQ (l.runs, juce::Rectangle<int> (971, 106, 131, 92));
    EXPECT_EQ (l.consent, juce::Rectangle<int> (558, 226, 544, 26));
    EXPECT_EQ (l.stop, juce::Rectangle<int> (1012, 260, 90, 40));
    EXPECT_EQ (l.create.getWidth(), 454);
    // The last argument narrows the create button by 8.
    EXPECT_EQ (vp::layout (1120, 760, 4, {}, true).create.getWidth(), 446);
    // Rows are 47 high and follow each other every 52: 492 + 2 x 52 = 596.
    EXPECT_EQ (vp::rowBounds (l, 0), juce::Rectangle<int> (558, 492, 544, 47));
    EXPECT_EQ (vp::rowBounds (l, 2).getY(), 596);
}

// On pages smaller than the margins and fixed parts, plain subtraction would give negative sizes;
// they have to stop at zero.
TEST (VoicePageRules, TinyPagesKeepEveryWidthAtLeastZero)
{
    for (const auto [w, h] : { std::pair{ 0, 0 }, std::pair{ 60, 200 }, std::pair{ 77, 228 }, std::pair{ 200, 100 } })
    {
        const auto l = vp::layout (w, h, 4, { 20, 40, 60 }, true);
        for (const auto& r : { l.words, l.style, l.section, l.voice, l.addVoice, l.record, l.useRecording, l.hear, l.editTake, l.takes,
                               l.versions, l.tuning, l.runs, l.noise, l.create, l.stop })
        {
            EXPECT_GE (r.getWidth(), 0) << w << " x " << h;
            EXPECT_GE (r.getHeight(), 0) << w << " x " << h;
        }
        for (const auto& r : l.tagChips)
            EXPECT_GE (r.getWidth(), 0);
        for (const auto& r : l.styleChips)
            EXPECT_GE (r.getWidth(), 0);
        // True for all four sizes above, 228 being the greatest height among them.
        if (h <= 228)
        {
            EXPECT_EQ (l.words.getHeight(), 0);
            EXPECT_EQ (l.tagChips[0].getHeight(), 0);
        }
    }
    EXPECT_EQ (vp::layout (60, 500, 4, {}, false).left, 0);
    // On pages this short the rows start 16 above the bottom edge: 368 - 16 = 352 and 400 - 16 =
    // 384.
    EXPECT_DOUBLE_EQ (vp::layout (600, 368, 4, {}, false).rowsTop, 352.0);
    EXPECT_DOUBLE_EQ (vp::layout (600, 400, 4, {}, false).rowsTop, 384.0);
}

// The take is put on a song timeline at 48 kHz in stereo, with silence in front up to the
// section's start: 1.5 s x 48000 = 72000 samples before the 24000 of the take.
TEST (VoicePageRules, HearingBufferLaysTheTakeOnSongTime)
{
    juce::AudioBuffer<float> mono (1, 24000); // half a second at 48 kHz
    for (int i = 0; i < mono.getNumSamples(); ++i)
        mono.setSample (0, i, std::sin (i * 0.05f));
    const auto same = vp::hearingBuffer (mono, 48000.0, 1.5);
    ASSERT_NE (same, nullptr);
    EXPECT_EQ (same->getNumChannels(), 2);
    EXPECT_EQ (same->getNumSamples(), 72000 + 24000);
    EXPECT_EQ (same->getMagnitude (0, 72000), 0.0f) << "silence up to the section";
    EXPECT_NEAR (same->getSample (0, 72000 + 100), mono.getSample (0, 100), 1e-4f);
    EXPECT_NEAR (same->getSample (1, 72000 + 100), mono.getSample (0, 100), 1e-4f) << "a mono take on both sides";

    // One second at 44.1 kHz has to become 48000 samples. The start of 0.0001 s is 4.8 samples,
    // which is cut to 4.
    juce::AudioBuffer<float> at44 (2, 44100);
    at44.clear();
    at44.setSample (1, 44099, 1.0f);
    const auto resampled = vp::hearingBuffer (at44, 44100.0, 0.0001);
    ASSERT_NE (resampled, nullptr);
    EXPECT_EQ (resampled->getNumSamples(), 4 + 48000) << "floor(0.0001 x 48000) + floor(44100 / (44100 / 48000))";
    // Without a sample rate there is no ratio to resample by, so no buffer comes back.
    EXPECT_EQ (vp::hearingBuffer (at44, 0.0, 1.0), nullptr);
}
} // namespace
