// The grains page's sound and a song track's live sound: notes 12 to 96 pitched from the track's
// sample or the fallback tone, grains tracks on the track synth, and the newest of two quick loads
// winning whatever order their workers end in.

#include "PluginSong.h"
#include "plugin/ProcessorPeers.h"

#include "audio/grains/GrainSettingsJson.h"
#include "plugin/TrackSound.h"
#include "support/AudioFixtures.h"

#include <cmath>

namespace
{
using sv::plugin::HeadlessHost;
using sv::song::PartKind;
using sv::test::TempFolder;
using namespace svtest;

juce::File songsFolder (const char* name)
{
    return pluginTestFolder().getChildFile ("track sounds").getChildFile (name);
}

// Seeded noise: no pitch a reading trusts, so the root stays the default.
juce::File noiseFile (const TempFolder& folder, const juce::String& name, double rate, int length)
{
    juce::Random random (7);
    juce::AudioBuffer<float> noise (1, length);
    for (int i = 0; i < length; ++i)
        noise.setSample (0, i, random.nextFloat() - 0.5f);
    const auto file = folder.file (name);
    EXPECT_TRUE (sv::test::writeTestWav (file, noise, rate));
    return file;
}

struct TrackSounds : ::testing::Test
{
    HeadlessHost host;
    SkyvendaleProcessor& p = host.processor();
    TempFolder files;

    // The parts makePluginSong built are swapped for the test's own before the song opens. Only
    // their names are kept, copied first because the next line replaces the whole part.
    void open (const char* name, std::vector<sv::song::Part> parts)
    {
        std::vector<TrackSpec> specs (parts.size());
        auto s = makePluginSong (songsFolder (name), specs);
        for (size_t i = 0; i < parts.size(); ++i)
        {
            parts[i].name = s.song.parts[i].name;
            s.song.parts[i] = parts[i];
        }
        openIn (p, s);
    }

    static sv::song::Part part (const juce::String& samplePath, PartKind kind = PartKind::chords, const juce::String& grains = {})
    {
        sv::song::Part part;
        part.samplePath = samplePath;
        part.kind = kind;
        part.grains = grains;
        return part;
    }

    // The pads are read whatever the load did, so a load that leaves them alone gives back the
    // lengths they already held.
    std::map<int, int> load (int track)
    {
        p.sounds.loadTrackSound (track);
        EXPECT_TRUE (waitUntilIdle());
        return p.pads.drums().sampleLengths();
    }

    // Polls for up to 6000 x 10 ms, a minute, then reads the count once more so that a timeout
    // gives false. A load has to be counted in jobs before loadTrackSound returns, or this would
    // end too early.
    bool waitUntilIdle()
    {
        for (int i = 0; i < 6000 && p.jobs.load() > 0; ++i)
            juce::Thread::sleep (10);
        return p.jobs.load() == 0;
    }

    // n over the pitch ratio, cut to a whole number, less 2, and only then capped. With n 72000
    // and root 60, note 72 gives 36000 - 2 = 35998; note 36 would give 287998 and is held at
    // longestNote, with no 2 taken off.
    static int lengthFor (int note, double root, int n)
    {
        const auto pitched = (int) (n / std::pow (2.0, (note - root) / 12.0));
        return std::min (pitched - 2, sv::plugin::tracksound::longestNote);
    }
};
} // namespace

TEST_F (TrackSounds, NoSampleGivesTheToneAtMiddleCOrAtC2ForAn808)
{
    // Three ways to have no sample: an empty path, an empty path on a bass, and a path to a file
    // that does not exist.
    open ("tones", { part ({}), part ({}, PartKind::bass), part (files.file ("missing.wav").getFullPathName()) });
    struct Case
    {
        int track;
        double root;
    } cases[] = { { 0, 60.0 }, { 1, 36.0 }, { 2, 60.0 } };
    for (const auto& c : cases)
    {
        const auto lengths = load (c.track);
        // Notes 12 to 96 make 85. ASSERT ends the test on an empty map, before begin() and at()
        // are used.
        ASSERT_EQ (lengths.size(), 85u) << c.track;
        EXPECT_EQ (lengths.begin()->first, 12);
        EXPECT_EQ (lengths.rbegin()->first, 96);
        for (int note : { 12, 24, 36, 48, 60, 61, 72, 96 })
            EXPECT_EQ (lengths.at (note), lengthFor (note, c.root, 72000)) << c.track << " note " << note;
    }
    // Plain numbers that do not pass through lengthFor, each an octave above its track's root:
    // 72000 / 2 - 2.
    EXPECT_EQ (load (0).at (72), 35998);
    EXPECT_EQ (load (1).at (48), 35998) << "an 808 sits two octaves lower";
}

TEST_F (TrackSounds, FourSecondsAt44kBecome192000SamplesPitchedAndCapped)
{
    // If all 6 s were read they would become 288000 samples, and note 72 would come out at 143998
    // instead of 95998.
    const auto sample = noiseFile (files, "texture.wav", 44100.0, 6 * 44100); // only the first 4 s are read
    open ("noise", { part (sample.getFullPathName()) });
    const auto lengths = load (0);
    ASSERT_EQ (lengths.size(), 85u);
    EXPECT_EQ (lengths.at (72), 95998) << "an octave up: 192000 / 2 - 2";
    EXPECT_EQ (lengths.at (36), 144000) << "two octaves down, capped at 3 s";
    // Even at the root the 192000 - 2 samples are over the cap.
    EXPECT_EQ (lengths.at (60), 144000);
    EXPECT_EQ (lengths.at (84), 47998);

    const auto resampled = sv::plugin::tracksound::resample (sv::test::sine (441.0, 44100.0, 176400, 1), 44100.0);
    EXPECT_EQ (resampled.getNumSamples(), 192000);
    EXPECT_EQ (resampled.getNumChannels(), 2);
}

TEST_F (TrackSounds, ANoteBufferIsTheSoundReadAtItsRatio)
{
    // Each sample holds its index / 1000, so a value in a note tells which position it was read
    // from.
    juce::AudioBuffer<float> ramp (2, 1000);
    for (int i = 0; i < 1000; ++i)
        for (int c = 0; c < 2; ++c)
            ramp.setSample (c, i, (float) i / 1000.0f);
    const auto notes = sv::plugin::tracksound::noteMap (ramp, 60.0);
    // Note 72 steps by 2: sample 100 reads position 200, which holds 0.2, and the last one, 497,
    // reads 994. Both come out scaled by 0.85.
    const auto& up = *notes.at (72); // twice as fast
    ASSERT_EQ (up.getNumSamples(), 498);
    EXPECT_NEAR (up.getSample (0, 100), 0.85f * 0.2f, 1e-6f);
    EXPECT_NEAR (up.getSample (1, 497), 0.85f * 0.994f, 1e-6f);
    const auto& down = *notes.at (48); // half as fast: the odd samples lie between two
    // Position 50.5 lies midway between 0.050 and 0.051.
    EXPECT_NEAR (down.getSample (0, 101), 0.85f * 0.0505f, 1e-6f);
    // Four octaves down is 16 times as long, three octaves up an eighth.
    EXPECT_EQ (notes.at (12)->getNumSamples(), 16000 - 2);
    EXPECT_EQ (notes.at (96)->getNumSamples(), 125 - 2);

    // Notes pitched to 66 samples or fewer are left out: 500 samples reach 70 at 94 and 66 at 95.
    juce::AudioBuffer<float> shorter (1, 500);
    shorter.clear();
    const auto few = sv::plugin::tracksound::noteMap (shorter, 60.0);
    EXPECT_EQ (few.rbegin()->first, 94);
    EXPECT_EQ (few.size(), 83u);
}

TEST_F (TrackSounds, AnOutOfRangeTrackOrNoSongEmptiesThePads)
{
    EXPECT_TRUE (load (0).empty()) << "no song open";
    open ("one", { part ({}) });
    EXPECT_FALSE (load (0).empty());
    // Track 1 is one past the only track. Both out-of-range loads follow one that filled the pads,
    // so an empty map shows that they were emptied.
    EXPECT_TRUE (load (1).empty());
    EXPECT_FALSE (load (0).empty());
    EXPECT_TRUE (load (-1).empty());
}

TEST_F (TrackSounds, AGrainsTrackPlaysOnTheTrackSynthUntilASampleLoadOfThatTrack)
{
    const auto grainsText = juce::JSON::toString (sv::grains::toVar (sv::grains::Settings()), true);
    const auto tone = files.file ("Pad.wav");
    ASSERT_TRUE (sv::test::writeTestWav (tone, sv::test::sine (220.0, 48000.0, 48000), 48000.0));
    open ("grains", { part (tone.getFullPathName(), PartKind::pad, grainsText), part ({}),
                      part (files.file ("gone.wav").getFullPathName(), PartKind::pad, grainsText) });

    // Fills the pads first, so the comparison after the grains load is not between two empty maps.
    load (1);
    const auto padsBefore = p.pads.drums().sampleLengths();
    load (0);
    EXPECT_EQ (p.sounds.trackSynthTrack(), 0);
    EXPECT_TRUE (p.sounds.trackSynthLoaded());
    EXPECT_EQ (p.pads.drums().sampleLengths(), padsBefore) << "a grains track leaves the pads alone";

    load (2); // its sample is gone: nothing changes
    EXPECT_EQ (p.sounds.trackSynthTrack(), 0);
    EXPECT_TRUE (p.sounds.trackSynthLoaded());

    load (1); // another track's sample keeps the grains track
    EXPECT_EQ (p.sounds.trackSynthTrack(), 0);

    // The sample path stays, so without its grains text track 0 loads as a sample track. The track
    // synth was holding this same track, so it has to let go of it.
    p.song.withOpenSong ([] (sv::song::Song& song, auto&) { song.parts[0].grains.clear(); });
    load (0);
    EXPECT_EQ (p.sounds.trackSynthTrack(), -1);
    EXPECT_FALSE (p.sounds.trackSynthLoaded());
    EXPECT_EQ (p.pads.drums().sampleLengths().size(), 85u);
}

TEST_F (TrackSounds, TheNewestOfTwoQuickLoadsWinsWhicheverWorkerEndsLast)
{
    const auto slow = noiseFile (files, "long noise.wav", 44100.0, 4 * 44100);
    open ("race", { part (slow.getFullPathName()), part ({}) });
    for (int round = 0; round < 3; ++round)
    {
        p.sounds.loadTrackSound (0); // reads, resamples and pitches 4 s
        p.sounds.loadTrackSound (1); // the tone: done long before
        ASSERT_TRUE (waitUntilIdle());
        // At note 60 the tone gives 72000 - 2, while track 0's 192000 samples would be capped at
        // 144000, so this one length tells which load won.
        EXPECT_EQ (p.pads.drums().sampleLengths().at (60), 71998) << "round " << round << ": track 1's tone, not track 0's sample";
    }
}

TEST (GrainSound, AReadableFileBecomesTheGrainsSourceAndAnUnreadableOneChangesNothing)
{
    TempFolder files;
    HeadlessHost host;
    auto& p = host.processor();
    const auto tone = files.file ("Grain Pad.wav");
    ASSERT_TRUE (sv::test::writeTestWav (tone, sv::test::sine (220.0, 48000.0, 24000), 48000.0));
    ASSERT_TRUE (p.sounds.loadGrainSound (tone));
    ASSERT_NE (svtest::soundsOf (p).grainSource, nullptr);
    EXPECT_EQ (svtest::soundsOf (p).grainSource->path, tone.getFullPathName());
    // Kept to compare pointers: a refused file must leave this very object in place, not an equal
    // one loaded again.
    const auto loaded = svtest::soundsOf (p).grainSource;

    files.file ("notes.txt").replaceWithText ("not audio");
    for (const auto& bad : { files.file ("missing.wav"), files.file ("notes.txt"), files.dir })
    {
        EXPECT_FALSE (p.sounds.loadGrainSound (bad)) << bad.getFullPathName();
        EXPECT_EQ (svtest::soundsOf (p).grainSource, loaded);
    }
}
