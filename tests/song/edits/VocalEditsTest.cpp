// The vocal edits' part changes: the tuning's file and text, and renumbered chop slices.

#include "song/edits/VocalEdits.h"
#include "song/analysis/PitchTrack.h"
#include "song/analysis/Tune.h"
#include "song/edits/EditHelpers.h"

#include "support/AudioFixtures.h"
#include "support/PitchFixtures.h"

#include <gtest/gtest.h>

using namespace sv::song;

TEST (VocalTuneText, PercentagesRoundHalvesToEven)
{
    // The halves in the table are exact in binary, so they are true ties: 12.5 goes down to 12 and
    // 37.5 up to 38, each to its even neighbour. The other values show ordinary rounding, away
    // from any tie.
    const std::pair<double, double> table[] = { { 0.5, 0 },   { 1.5, 2 },    { 2.5, 2 },   { -0.5, 0 },  { -1.5, -2 },
                                                { 23.6, 24 }, { 64.99, 65 }, { 12.5, 12 }, { 37.5, 38 }, { 0.0, 0 } };
    for (auto [x, rounded] : table)
        EXPECT_EQ (sv::song::roundHalfEven (x), rounded) << x;
}

TEST (VocalTuneText, SaysKeyScaleSpeedHumanizeAndDistance)
{
    struct Case
    {
        int key, scale;
        float speed, humanize;
        double distance;
        const char* text;
    } cases[] = {
        { 2, 1, 0.35f, 0.45f, 0.236, "auto-tuned to D minor, retune 65% fast, humanize 45%: it was off by 24 cents on average" },
        { -1, 0, 0.0f, 0.0f, 0.0, "auto-tuned to B major, retune 100% fast, humanize 0%: it was off by 0 cents on average" },
        { 13, 9, 0.875f, 0.125f, 0.125,
          "auto-tuned to C# minor pentatonic, retune 12% fast, humanize 12%: it was off by 12 cents on average" },
        { 9, 3, 0.625f, 0.375f, 0.375, "auto-tuned to A harmonic minor, retune 38% fast, humanize 38%: it was off by 38 cents on average" },
    };
    for (const auto& c : cases)
    {
        VocalTune tune;
        tune.key = c.key;
        tune.scale = c.scale;
        tune.speed = c.speed;
        tune.humanize = c.humanize;
        EXPECT_EQ (sv::song::tuneRemix (tune, c.distance), c.text);
    }
}

TEST (VocalChops, NotesFollowTheMappingAndLoseSlicesThatAreGone)
{
    const std::vector<ChopSlice> three{ { 0.0, 0.2, 60 }, { 0.3, 0.2, 62 }, { 0.6, 0.2, 0 } };
    // The notes differ only in their slice, the last field, so the outcome can be read from the
    // slice numbers alone.
    auto notesPlaying = [] (std::initializer_list<int> slices)
    {
        std::vector<Note> notes;
        for (int s : slices)
            notes.push_back ({ 0.0, 1.0, 60, 0.8f, false, s });
        return notes;
    };
    auto slicesOf = [] (const Part& p)
    {
        std::vector<int> s;
        for (auto& n : p.notes)
            s.push_back (n.slice);
        return s;
    };

    Part chopped;
    // Four old slices, so that the part counts as chopped and its notes are renumbered through the
    // mapping. Their contents play no role here.
    chopped.chops = { {}, {}, {}, {} };
    chopped.notes = notesPlaying ({ 0, 1, 2, 3, -1 });
    // The mapping is indexed by old slice and gives the new one: 0 becomes 2 and 1 becomes 0. A
    // note that had no slice keeps -1.
    sv::song::applyChops (chopped, { three, { 2, 0, 7 } }); // slice 3 is past the mapping; 7 is past the new list
    EXPECT_EQ (slicesOf (chopped), (std::vector<int>{ 2, 0, -1, -1, -1 }));
    EXPECT_EQ (chopped.chops, three);

    Part unchopped; // no slices yet: the numbers are kept where they fit
    unchopped.notes = notesPlaying ({ 0, 2, 5 });
    // With no old slices there is nothing to map from, so a number is only checked against the new
    // list: 0 and 2 exist among three slices, 5 does not.
    sv::song::applyChops (unchopped, { three, {} });
    EXPECT_EQ (slicesOf (unchopped), (std::vector<int>{ 0, 2, -1 }));

    // A copy taken after the first change, so it starts with three slices and with notes that
    // still point at two of them.
    Part cleared = chopped; // nothing stored: the part loses its slices
    sv::song::applyChops (cleared, {});
    EXPECT_TRUE (cleared.chops.empty());
    EXPECT_EQ (slicesOf (cleared), (std::vector<int>{ -1, -1, -1, -1, -1 }));
}

TEST (VocalTuning, WritesANumberedFileBesideOlderOnesFromTheSource)
{
    sv::test::TempFolder temp;
    const double rate = 44100.0;
    // A sung A3, 30 cents sharp, two seconds: its distance from the scale is about 0.3 semitones.
    const auto take = fixtures::buffer (fixtures::steady (57.3, 2.0, rate, 6), 1);
    const auto source = temp.file ("my take.wav");
    ASSERT_TRUE (sv::test::writeTestWav (source, take, rate));

    VocalTune tune;
    tune.source = source.getFullPathName();
    tune.key = 9;
    tune.scale = 1;
    const auto folder = temp.dir.getChildFile ("vocals");
    ASSERT_TRUE (folder.createDirectory());
    // Occupies the first number the counter below will hand out. Its text is compared afterwards
    // to show that the older file was not overwritten.
    ASSERT_TRUE (folder.getChildFile ("my take (tuned 5).wav").replaceWithText ("an older tuning"));

    int counter = 4;
    bool started = false;
    // The first callback hands out a new number at each call, and tuneVocal asks again while the
    // resulting name is taken. The second is called when the source could be used and the work
    // begins.
    const auto tuned = sv::song::tuneVocal (
        tune, folder, [&] { return ++counter; }, [&] { started = true; });
    ASSERT_EQ (tuned.outcome, sv::song::TunedVocal::Outcome::written);
    EXPECT_TRUE (started);
    EXPECT_EQ (counter, 6); // 5 was taken, so the next number
    EXPECT_EQ (tuned.file, folder.getChildFile ("my take (tuned 6).wav"));
    EXPECT_EQ (folder.getChildFile ("my take (tuned 5).wav").loadFileAsString(), "an older tuning");
    // The distance is measured on the take as it was sung, before correction, hence 0.3 and not a
    // value near zero.
    EXPECT_NEAR (tuned.meanDistance, 0.3, 0.08);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // createReaderFor hands over ownership of the reader and returns null when no registered
    // format can open the file, so the formats must be registered first.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (tuned.file));
    ASSERT_NE (reader, nullptr);
    // The source has one channel, but the tuned file has two. Rate and length stay those of the
    // source.
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->sampleRate, rate);
    EXPECT_EQ (reader->lengthInSamples, take.getNumSamples());
    juce::AudioBuffer<float> back (2, (int) reader->lengthInSamples);
    reader->read (&back, 0, back.getNumSamples(), 0, true, true);
    // Pulled onto A: the middle of the tuned take tracks within a few cents of MIDI 57.
    const std::vector<float> left (back.getReadPointer (0), back.getReadPointer (0) + back.getNumSamples());
    const auto pitch = tune::track (left, rate, tune::tuningHop (rate));
    double sum = 0.0;
    int voiced = 0;
    // Only the middle half of the track counts, which leaves out the start and end of the take.
    // Frames without a detected pitch hold 0 and would drag the mean down, so they are skipped.
    for (size_t i = pitch.size() / 4; i < pitch.size() * 3 / 4; ++i)
        if (pitch[i] > 0.0)
        {
            sum += pitch[i];
            ++voiced;
        }
    // Guards the division below and fails the test if no pitch was found at all.
    ASSERT_GT (voiced, 0);
    // The limit is 8 cents. The untuned take would be off by 30 and fail.
    EXPECT_NEAR (sum / voiced, 57.0, 0.08);
}

TEST (VocalTuning, AnUnreadableSourceTakesNoNumberAndWritesNothing)
{
    sv::test::TempFolder temp;
    const auto broken = temp.file ("broken.wav");
    ASSERT_TRUE (broken.replaceWithText ("not audio"));
    // Four ways to be unreadable: a file that is not audio, one that does not exist, no path at
    // all and a path that is not absolute.
    for (const auto& path :
         { broken.getFullPathName(), temp.file ("missing.wav").getFullPathName(), juce::String(), juce::String ("relative.wav") })
    {
        VocalTune tune;
        tune.source = path;
        int counter = 0;
        const auto tuned = sv::song::tuneVocal (tune, temp.dir.getChildFile ("vocals"), [&] { return ++counter; });
        EXPECT_EQ (tuned.outcome, sv::song::TunedVocal::Outcome::unreadable) << path;
        // The source is read before a number is asked for, so a failure uses none up.
        EXPECT_EQ (counter, 0);
    }
    // The folder was never made here, which shows that a failed tuning does not create it either.
    EXPECT_FALSE (temp.dir.getChildFile ("vocals").exists());
}

TEST (VocalTuning, FileNamesComeFromTheSourceMadeSafe)
{
    EXPECT_EQ (sv::song::tunedFileName (juce::File ("/a/b/take 1.wav"), 12), "take 1 (tuned 12).wav");
    // Without its extension this name is a single dot. Nothing usable is left of it, so the stem
    // falls back to "vocal".
    EXPECT_EQ (sv::song::tunedFileName (juce::File ("/a/b/..wav"), 3), "vocal (tuned 3).wav");
}

TEST (ChopsInFile, FindsSlicesInAVocalAndNothingInWhatCantBeRead)
{
    sv::test::TempFolder temp;
    const double rate = 44100.0;
    // Five sung notes of 0.25 s, each followed by 0.15 s of silence, so the gaps offer clear
    // places to cut.
    std::vector<float> syllables;
    for (double midi : { 60.0, 64.0, 67.0, 62.0, 65.0 })
    {
        fixtures::append (syllables, fixtures::steady (midi, 0.25, rate, 4));
        fixtures::append (syllables, fixtures::silence (0.15, rate));
    }
    const auto file = temp.file ("syllables.wav");
    ASSERT_TRUE (sv::test::writeTestWav (file, fixtures::buffer (syllables, 1), rate));
    const auto slices = sv::song::findChopsIn (file.getFullPathName());
    // The bounds are loose on purpose: at least three slices, and at least three with a pitch,
    // rather than exactly five.
    ASSERT_GE (slices.size(), 3u);
    EXPECT_GT (std::count_if (slices.begin(), slices.end(), [] (const ChopSlice& s) { return s.pitch > 0.0; }), 2);

    EXPECT_TRUE (sv::song::findChopsIn (temp.file ("none.wav").getFullPathName()).empty());
    EXPECT_TRUE (sv::song::findChopsIn ("").empty());
    EXPECT_TRUE (sv::song::findChopsIn ("relative/path.wav").empty());
}

TEST (VocalTuning, AMonoTakeTunesAsTheSameTakeInTwoChannels)
{
    sv::test::TempFolder temp;
    const double rate = 44100.0;
    // The pitch climbs two semitones every half second, 60.2, 62.2, 64.2, with a wobble of 0.2
    // around each step, so the tuner has real corrections to make.
    const auto line = fixtures::tone (
        1.5, rate, [] (double t) { return 60.2 + 2.0 * std::floor (t * 2.0) + 0.2 * std::sin (t * 9.0); }, 4);
    const auto mono = temp.file ("mono.wav"), stereo = temp.file ("stereo.wav");
    ASSERT_TRUE (sv::test::writeTestWav (mono, fixtures::buffer (line, 1), rate));
    ASSERT_TRUE (sv::test::writeTestWav (stereo, fixtures::buffer (line, 2), rate));

    // Shared by both takes, so the second file gets a higher number than the first.
    int counter = 0;
    std::vector<sv::song::StereoAudio> results;
    for (const auto& source : { mono, stereo })
    {
        VocalTune tune;
        tune.source = source.getFullPathName();
        // The "vocals" folder does not exist before the first call; tuneVocal makes it when it has
        // something to write.
        const auto tuned = sv::song::tuneVocal (tune, temp.dir.getChildFile ("vocals"), [&] { return ++counter; });
        ASSERT_EQ (tuned.outcome, sv::song::TunedVocal::Outcome::written);
        results.push_back (sv::song::readStereo (tuned.file, 10.0));
    }
    ASSERT_EQ (results[0].audio.getNumChannels(), 2);
    // Equal lengths keep the sample loop below within both buffers.
    ASSERT_EQ (results[0].audio.getNumSamples(), results[1].audio.getNumSamples());
    // The samples must be equal exactly, not just close. ASSERT stops at the first difference
    // instead of reporting thousands.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < results[0].audio.getNumSamples(); ++i)
            ASSERT_EQ (results[0].audio.getSample (c, i), results[1].audio.getSample (c, i)) << c << " " << i;
}
