// What Draw & sing decides about melodies from audio without a window: which drops it hears, the keys
// of a recording as notes, the count-in, the level frames, the span of a take and its file's lengths,
// where a take's words start and the take's id.

#include "ui/pages/drawsing/DrawSingRecordRules.h"
#include "ui/pages/drawsing/NoteMaker.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace ds = sv::ui::drawsing;
using ds::Note;
using Key = sv::ui::PageContext::MelodyKey;

// Only the last extension counts, in any case: "take.wav.txt" is refused, and so is a file merely
// called "wav", which has no extension. For several dropped files the answer is the index of the
// first audio file, or -1 if there is none.
TEST (DrawSingRecordRules, HearsOnlyAudioFilesOfAnyCase)
{
    const std::pair<const char*, bool> cases[] = {
        { "/a/take.wav", true },      { "/a/take.WAV", true },   { "/a/b.aif", true }, { "/a/b.Aiff", true },     { "/a/c.flac", true },
        { "/a/d.mp3", true },         { "/a/e.m4a", true },      { "/a/f.OGG", true }, { "/a/notes.txt", false }, { "/a/wav", false },
        { "/a/take.wav.txt", false }, { "/a/take.wave", false }, { "", false },
    };
    for (const auto& [path, heard] : cases)
        EXPECT_EQ (ds::isMelodyFile (path), heard) << path;

    EXPECT_EQ (ds::firstMelodyFile ({ "/a/read me.txt", "/a/hum.Flac", "/a/other.wav" }), 1);
    EXPECT_EQ (ds::firstMelodyFile ({ "/a/read me.txt", "/a/song.json" }), -1);
    EXPECT_EQ (ds::firstMelodyFile ({}), -1);
}

// The tempo follows the song but not below 40, so 20 becomes 40 while 128 passes unchanged. The
// scale is 1 for minor and 0 for major, and the pitch range is the same for every song.
TEST (DrawSingRecordRules, TheTranscriberFollowsTheSongWithinItsRange)
{
    sv::song::job::Status s;
    s.song.bpm = 20.0;
    s.song.key = 9;
    s.song.minor = true;
    auto o = ds::melodyOptions (s);
    EXPECT_DOUBLE_EQ (o.bpm, 40.0);
    EXPECT_EQ (o.key, 9);
    EXPECT_EQ (o.scale, 1);
    EXPECT_EQ (o.lowest, 36);
    EXPECT_EQ (o.highest, 96);
    s.song.bpm = 128.0;
    s.song.minor = false;
    o = ds::melodyOptions (s);
    EXPECT_DOUBLE_EQ (o.bpm, 128.0);
    EXPECT_EQ (o.scale, 0);
}

// recordFrom takes the section's start in seconds and goes back one bar, stopping at 0.
// recordOffset turns the distance from that point to the section into beats, negative for the
// count-in: 6 s minus 8 s is -2 s, or -4 beats at 120 BPM.
TEST (DrawSingRecordRules, ARecordingCountsInOneBarButNeverBeforeTheSong)
{
    // At 120 BPM a bar is 2 s: the chorus at 8 s records from 6 s, its notes shifted back 4 beats.
    EXPECT_DOUBLE_EQ (ds::recordFrom (8.0, 120.0), 6.0);
    EXPECT_DOUBLE_EQ (ds::recordOffset (6.0, 8.0, 120.0), -4.0);
    // The first section: from the song's start, no shift.
    EXPECT_DOUBLE_EQ (ds::recordFrom (0.0, 120.0), 0.0);
    EXPECT_DOUBLE_EQ (ds::recordOffset (0.0, 0.0, 120.0), 0.0);
    // A section a second in: only that second counts in.
    EXPECT_DOUBLE_EQ (ds::recordFrom (1.0, 120.0), 0.0);
    EXPECT_DOUBLE_EQ (ds::recordOffset (0.0, 1.0, 120.0), -2.0);
    // A tempo below 40 counts as 40: a 6 s bar.
    EXPECT_DOUBLE_EQ (ds::recordFrom (10.0, 0.0), 4.0);
}

// A note-on opens a note and the next off of the same pitch closes it. The length is the distance
// between them, at least 1/32 beat, and a note that gets no off of its own has a quarter beat.
TEST (DrawSingRecordRules, KeysBecomeNotesOnTheSectionsBeats)
{
    // 48 kHz at 120 BPM: 24000 samples a beat.
    struct Case
    {
        const char* what;
        // Each key is a sample position, a pitch, a velocity and whether it went down. An off is
        // matched by pitch, so notes of different pitches may overlap.
        std::vector<Key> keys;
        // The rate turns samples into seconds, and the offset is added in beats. With rate 0 the
        // floor of 8000 applies, giving 4000 samples a beat, so sample 8000 lands on beat 2.
        double rate, offset;
        std::vector<std::pair<double, double>> notes; // start, length
        // Needs one entry for each entry in notes, since both are read with the same index.
        std::vector<int> pitches;
    } cases[] = {
        { "a note-off closes its note", { { 24000, 60, 0.8f, true }, { 60000, 60, 0.0f, false } }, 48000, 0, { { 1.0, 1.5 } }, { 60 } },
        { "an open note keeps a quarter beat", { { 0, 62, 0.5f, true } }, 48000, 0, { { 0.0, 0.25 } }, { 62 } },
        { "a second note-on of a pitch takes over: one off ends only it",
          { { 0, 64, 1, true }, { 24000, 64, 1, true }, { 48000, 64, 0, false } },
          48000,
          0,
          { { 0.0, 0.25 }, { 1.0, 1.0 } },
          { 64, 64 } },
        { "a quick off gives 1/32 beat", { { 0, 65, 1, true }, { 100, 65, 0, false } }, 48000, 0, { { 0.0, 1.0 / 32.0 } }, { 65 } },
        { "an off without its on is nothing",
          { { 0, 67, 0, false }, { 24000, 60, 1, true }, { 36000, 67, 0, false } },
          48000,
          0,
          { { 1.0, 0.25 } },
          { 60 } },
        { "pitches close apart",
          { { 0, 60, 1, true }, { 12000, 64, 1, true }, { 24000, 60, 0, false }, { 48000, 64, 0, false } },
          48000,
          0,
          { { 0.0, 1.0 }, { 0.5, 1.5 } },
          { 60, 64 } },
        { "the count-in shifts every note", { { 96000, 60, 1, true }, { 120000, 60, 0, false } }, 48000, -4, { { 0.0, 1.0 } }, { 60 } },
        { "the clock's rate is at least 8000", { { 8000, 60, 1, true } }, 0, 0, { { 2.0, 0.25 } }, { 60 } },
    };
    for (const auto& c : cases)
    {
        const auto notes = ds::notesOfKeys (c.keys, c.rate, 120.0, c.offset);
        // Stops at a wrong count, because the loop below indexes the expected values by the notes
        // found.
        ASSERT_EQ (notes.size(), c.notes.size()) << c.what;
        for (size_t i = 0; i < notes.size(); ++i)
        {
            EXPECT_NEAR (notes[i].start, c.notes[i].first, 1e-9) << c.what;
            EXPECT_NEAR (notes[i].length, c.notes[i].second, 1e-9) << c.what;
            EXPECT_EQ (notes[i].pitch, c.pitches[i]) << c.what;
            EXPECT_TRUE (notes[i].word.isEmpty()) << c.what;
        }
    }
}

// The offset is in beats and is added to the start: 1.25 plus 8 gives 9.25. Comparing with an
// otherwise new Note shows that the velocity leaves no trace in any field.
TEST (DrawSingRecordRules, FoundNotesKeepOnlyTimingAndPitch)
{
    sv::song::Note found;
    found.start = 1.25;
    found.length = 0.5;
    found.pitch = 70;
    found.velocity = 0.8f;
    const auto notes = ds::pageNotesOf ({ found }, 8.0);
    ASSERT_EQ (notes.size(), 1u);
    Note expected;
    expected.start = 9.25;
    expected.length = 0.5;
    expected.pitch = 70;
    EXPECT_EQ (notes[0], expected);
}

// Mixing averages the channels, so a sound in one channel alone comes out at half its level.
// Scaling then brings the loudest sample to 0.9, unless the peak is so low that only noise would
// be raised.
TEST (DrawSingRecordRules, MonoIsTheMeanOfTwoChannelsScaledToItsPeak)
{
    juce::AudioBuffer<float> stereo (2, 4);
    const float left[] = { 0.1f, -0.2f, 0.0f, 0.4f }, right[] = { 0.1f, 0.0f, 0.0f, 0.0f };
    stereo.copyFrom (0, 0, left, 4);
    stereo.copyFrom (1, 0, right, 4);
    // Reading starts at sample 1 and three of the four are left: -0.2 and 0 average to -0.1, 0.4
    // and 0 to 0.2.
    auto mono = ds::monoOf (stereo, 1, 4);
    ASSERT_EQ (mono.size(), 3u);
    EXPECT_FLOAT_EQ (mono[0], -0.1f);
    EXPECT_FLOAT_EQ (mono[2], 0.2f);
    // The peak is 0.2, so the gain is 0.9 / 0.2 = 4.5, which takes -0.1 to -0.45.
    ds::scaleToPeak (mono, ds::silentPeak);
    EXPECT_FLOAT_EQ (ds::peakOf (mono), 0.9f);
    EXPECT_FLOAT_EQ (mono[0], -0.45f);

    juce::AudioBuffer<float> one (1, 2);
    one.setSample (0, 0, 0.3f);
    one.setSample (0, 1, -0.6f);
    EXPECT_FLOAT_EQ (ds::monoOf (one, 0, 2)[1], -0.6f) << "a mono buffer is its one channel";
    EXPECT_TRUE (ds::monoOf (one, 5, 9).empty()) << "a span past the end is cut";

    // Its peak lies below silentPeak, so the samples must come back unchanged.
    std::vector<float> hiss (8, 0.00005f);
    ds::scaleToPeak (hiss, ds::silentPeak);
    EXPECT_FLOAT_EQ (hiss[0], 0.00005f) << "near silence is not blown up";
}

// A frame is 5 ms and its level is the RMS over a window two frames long, reaching half a frame
// beyond it on each side. At the ends of the signal the window is cut, and the mean is taken over
// the samples that remain.
TEST (DrawSingRecordRules, LevelFramesAreTwoFrameRmsAroundEachFrame)
{
    // 240-sample frames at 48 kHz; a signal that is silent for one frame, then at 0.5.
    std::vector<float> signal (240 * 4 + 100, 0.5f);
    std::fill (signal.begin(), signal.begin() + 240, 0.0f);
    EXPECT_EQ (ds::levelFrameLength (48000.0), 240);
    // At 100 Hz 5 ms is half a sample, so the length is held at 1; a frame of 0 samples could not
    // be divided by.
    EXPECT_EQ (ds::levelFrameLength (100.0), 1);
    const auto levels = ds::levelFrames (signal, 48000.0);
    // The signal has 1060 samples: four frames of 240, and a rest of 100 that gets no level of its
    // own.
    ASSERT_EQ (levels.size(), 4u) << "whole frames only";
    // Frame 0 reads [0, 360): 120 of its samples sound, cut at the start.
    EXPECT_NEAR (levels[0], 0.5f * std::sqrt (120.0f / 360.0f), 1e-5f);
    // Frame 1 reads [120, 600): 360 of 480 sound.
    EXPECT_NEAR (levels[1], 0.5f * std::sqrt (360.0f / 480.0f), 1e-5f);
    // Its window is [600, 1080), cut at 1060. Counting the missing samples as silence would give
    // less than 0.5.
    EXPECT_NEAR (levels[3], 0.5f, 1e-5f) << "cut at the end too";
}

// The span is the lead before the section plus 120 s, in samples, and never more than the file
// holds. skip is the part of it that lies before the section.
TEST (DrawSingRecordRules, ATakeIsReadFromItsStartTo120SecondsPastTheSection)
{
    // At 1000 samples a second the results read as milliseconds.
    const double r = 1000.0;
    // The section starts at 10 s and the take at 2 s: 8 s of lead plus 120 s is 128000 samples, of
    // which the first 8000 are skipped.
    auto span = ds::takeSpan (10.0, 2.0, r, 1'000'000);
    EXPECT_EQ (span.n, 128'000);
    EXPECT_EQ (span.skip, 8'000);
    span = ds::takeSpan (10.0, 2.0, r, 5'000);
    EXPECT_EQ (span.n, 5'000) << "a shorter take is read whole";
    EXPECT_EQ (span.skip, 5'000) << "and all of it lies before the section";
    // A take that starts with its section has no lead to skip.
    span = ds::takeSpan (4.0, 4.0, r, 3'000);
    EXPECT_EQ (span.skip, 0);

    // A start from 0 up to the section's own is kept. A later or negative one is replaced by the
    // section's start.
    EXPECT_DOUBLE_EQ (ds::takeStartFor (3.0, 8.0), 3.0);
    EXPECT_DOUBLE_EQ (ds::takeStartFor (8.0, 8.0), 8.0);
    EXPECT_DOUBLE_EQ (ds::takeStartFor (9.0, 8.0), 8.0) << "a take after its section's start starts there";
    EXPECT_DOUBLE_EQ (ds::takeStartFor (-1.0, 8.0), 8.0);

    // Lengths are converted to 48 kHz, so one second comes out as 48000 whatever its rate was.
    EXPECT_EQ (ds::resampledLength (44100, 44100.0), 48000);
    EXPECT_EQ (ds::resampledLength (96000, 96000.0), 48000);
    EXPECT_EQ (ds::resampledLength (1000, 44100.0), 1088) << "floor(1000 / (44100 / 48000))";
    // The silence that stands for the time before a start, at 48 kHz: 8 s is 384000 samples, and a
    // start of less than one sample needs none.
    EXPECT_EQ (ds::leadSilence (8.0), 384000);
    EXPECT_EQ (ds::leadSilence (0.00001), 0);
}

/** Seven notes of half a beat at 120 BPM (0.25 s) without pauses; levels at 0.5 with dips to dipped
    at the starts of the notes in dips. */
struct Breath
{
    std::vector<Note> notes;
    std::vector<float> levels;

    // Each pair is a note's index from 0 and the level at its start. The dip is one frame wide, so
    // {4, 0.05} lowers frame 200 alone.
    explicit Breath (std::initializer_list<std::pair<int, float>> dips)
    {
        for (int i = 0; i < 7; ++i)
            notes.push_back (svtest::note (i * 0.5, 0.5, 60 + i, "", i + 1));
        // The seven notes end at 1.75 s, so the frames reach past the last one.
        levels.assign (400, 0.5f); // 2 s of 5 ms frames
        for (const auto& [note, depth] : dips)
            levels[(size_t) (note * 50)] = depth; // note k starts at k × 0.25 s, frame 50k
    }

    // True where a note begins a word, that is where it is not a slur; one entry for each note in
    // order.
    std::vector<bool> starts() const
    {
        std::vector<bool> s;
        for (const auto& n : notes)
            s.push_back (!n.slur);
        return s;
    }
};

// The first note begins the first word, so n words need n - 1 further starts, and the lowest
// levels win them.
TEST (DrawSingRecordRules, ATakesWordsStartAtItsDeepestBreaths)
{
    // Three words leave two starts to give: levels 0.05 at note 4 and 0.1 at note 5 win, and 0.2
    // at note 2 stays a hold.
    Breath three ({ { 2, 0.2f }, { 4, 0.05f }, { 5, 0.1f } });
    ds::splitWords (three.notes, three.levels, 0.005, 120.0, 3);
    EXPECT_EQ (three.starts(), (std::vector<bool>{ true, false, false, false, true, true, false }))
        << "the two deepest dips start the second and third words";

    Breath one ({ { 4, 0.05f } });
    ds::splitWords (one.notes, one.levels, 0.005, 120.0, 1);
    EXPECT_EQ (one.starts(), (std::vector<bool>{ true, false, false, false, false, false, false })) << "one word: every other note holds";

    // Only one note has a dip, yet all seven start a word, because there are more words than notes
    // to carry them.
    Breath many ({ { 3, 0.1f } });
    ds::splitWords (many.notes, many.levels, 0.005, 120.0, 20);
    EXPECT_EQ (many.starts(), std::vector<bool> (7, true)) << "more words than notes: every note starts one";

    Breath none ({ { 3, 0.1f } });
    // Set beforehand so that clearing the marks would be noticed: with 0 words the notes must be
    // left exactly as they came.
    none.notes[2].slur = true;
    ds::splitWords (none.notes, none.levels, 0.005, 120.0, 0);
    EXPECT_TRUE (none.notes[2].slur) << "without words nothing changes";

    // All levels are equal here, and the earliest candidate, note 1, gets the second word.
    Breath ties ({});
    ds::splitWords (ties.notes, ties.levels, 0.005, 120.0, 2);
    EXPECT_EQ (ties.starts(), (std::vector<bool>{ true, true, false, false, false, false, false })) << "equal dips go by note order";
}

// A long enough rest starts a word whatever the levels say, and it uses up one of the starts that
// dips would otherwise get. 0.15 s is enough and 0.1 s is not.
TEST (DrawSingRecordRules, APauseStartsAWordWithoutADip)
{
    Breath gap ({ { 5, 0.01f } });
    // All later notes move together, so there is one gap, before note 3, and the others still
    // touch. The shift is in beats: 0.3 beat at 120 BPM is 0.15 s.
    for (size_t i = 3; i < gap.notes.size(); ++i)
        gap.notes[i].start += 0.3; // 0.15 s of rest before note 3
    ds::splitWords (gap.notes, gap.levels, 0.005, 120.0, 2);
    EXPECT_EQ (gap.starts(), (std::vector<bool>{ true, false, false, true, false, false, false }))
        << "the pause gives the second word; the dip is not needed";

    Breath shortGap ({});
    for (size_t i = 3; i < shortGap.notes.size(); ++i)
        shortGap.notes[i].start += 0.2; // 0.1 s is only a breath
    // With one word no dip is used, so only the gap could start another, and note 3 staying a slur
    // shows that it was too short.
    ds::splitWords (shortGap.notes, shortGap.levels, 0.005, 120.0, 1);
    EXPECT_TRUE (shortGap.notes[3].slur);
}

// The number is written as 16 hex digits and the first eight are kept, so the id comes from the
// upper half alone.
TEST (DrawSingRecordRules, ATakesIdIsEightLowerCaseHexDigits)
{
    EXPECT_EQ (ds::takeId (0xABCDEF0123456789ull), "abcdef01");
    // Without the padding this would be cut to "f1234567", taking in digits of the lower half.
    EXPECT_EQ (ds::takeId (0x0000000F12345678ull), "0000000f") << "zero-padded to 16 digits before it is cut";
    EXPECT_EQ (ds::takeId (0), "00000000");
    EXPECT_EQ (ds::takeFileName ("chorus", "00c0ffee"), "drawn chorus 00c0ffee.wav");
    // A section's name goes into the file name, so slashes in it must not survive, or the name
    // would point into other folders. The id and the extension still end it unchanged.
    const auto unsafe = ds::takeFileName ("../../etc/passwd", "00c0ffee");
    EXPECT_FALSE (unsafe.containsChar ('/')) << unsafe;
    EXPECT_TRUE (unsafe.endsWith (" 00c0ffee.wav")) << unsafe;
}
} // namespace
