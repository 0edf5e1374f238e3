/*
 * Builds mixes from small stem files in a temporary folder and checks both the returned buffer and
 * the written file. Each stem is silent but for one click, so its position and level in the mix
 * show whether timing and gain were kept. Missing, empty, broken and relative paths stand in for
 * stems that can't be read. They must be passed over while a readable stem remains, and an
 * existing mix must stay untouched when none does.
 */
#include "song/render/MixRebuild.h"
#include "song/files/StemFile.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
// Gives each test its own folder, named with a fresh Uuid, and deletes it with its contents at the
// end of the scope. Declare it before any reader on its files: locals are destroyed in reverse
// order, so the reader closes its file before the folder is deleted.
struct Temp
{
    Temp() { folder.createDirectory(); }
    ~Temp() { folder.deleteRecursively(); }
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-mix-" + juce::Uuid().toString());
};

constexpr double rate = 48000.0;

/** A stem with one click at `at` (left louder than right), length samples long. */
juce::String clickStem (const juce::File& folder, const juce::String& name, int length, int at, float level)
{
    juce::AudioBuffer<float> audio (2, length);
    audio.clear();
    // The position must lie inside the stem, from 0 to length - 1.
    audio.setSample (0, at, level);
    audio.setSample (1, at, level * 0.5f);
    auto file = folder.getChildFile (name);
    EXPECT_TRUE (sv::song::writeStem (file, audio, rate));
    return file.getFullPathName();
}

std::vector<sv::song::TrackInfo> tracksOf (std::initializer_list<juce::String> files)
{
    std::vector<sv::song::TrackInfo> tracks;
    for (auto& f : files)
    {
        sv::song::TrackInfo t;
        // Only the path is set; the other track fields keep their defaults.
        t.file = f;
        tracks.push_back (t);
    }
    return tracks;
}

int peakAt (const juce::AudioBuffer<float>& audio, int channel)
{
    // Strict comparison keeps the first of equal peaks. A silent or empty buffer gives 0, so the
    // result alone doesn't prove there is a click.
    int best = 0;
    for (int i = 1; i < audio.getNumSamples(); ++i)
        if (std::abs (audio.getSample (channel, i)) > std::abs (audio.getSample (channel, best)))
            best = i;
    return best;
}
} // namespace

TEST (MixRebuild, SumsTheReadableStemsInLineWithThemAndUnderTheCeiling)
{
    Temp temp;
    sv::song::Song song;
    song.title = "Night/Bus"; // a title that isn't a safe file name as it stands
    const auto a = clickStem (temp.folder, "a.wav", 24000, 5000, 0.5f);
    const auto b = clickStem (temp.folder, "b.wav", 36000, 20000, 0.3f);
    // The missing file and the empty path sit between the two good stems, so a mix that stopped at
    // the first failure would lose the click from b.
    const auto tracks = tracksOf ({ a, temp.folder.getChildFile ("gone.wav").getFullPathName(), "", b });

    const auto mix = sv::song::mixFromStems (song, tracks, rate);
    ASSERT_EQ (mix.getNumSamples(), 36000); // the longest stem
    ASSERT_EQ (mix.getNumChannels(), 2);
    // The clicks sit where they are in the stems: the limiter's delay is taken back out.
    EXPECT_NEAR (mix.getSample (0, 5000), 0.5f, 0.01f);
    EXPECT_NEAR (mix.getSample (1, 5000), 0.25f, 0.01f);
    EXPECT_NEAR (mix.getSample (0, 20000), 0.3f, 0.01f);
    EXPECT_EQ (peakAt (mix, 0), 5000);

    // A loud sum stays under -1 dBFS.
    song.playbackMakeupDb = 24.0f;
    const auto loud = sv::song::mixFromStems (song, tracks, rate);
    EXPECT_LE (loud.getMagnitude (0, loud.getNumSamples()), 0.8913f);
    // A gain of +24 dB is about 15.8 times, which would take the 0.5 click to 7.9. The lower bound
    // shows that the limiter holds the peak near the ceiling instead of pushing it far below.
    EXPECT_GT (loud.getMagnitude (0, loud.getNumSamples()), 0.8f);

    const auto file = sv::song::rebuildMix (song, tracks, temp.folder, rate);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getParentDirectory(), temp.folder);
    EXPECT_TRUE (file.getFileName().endsWith (" - full mix.wav"));
    EXPECT_FALSE (file.getFileName().contains ("/"));
    juce::WavAudioFormat wav;
    // The reader takes over the stream, hence release(). The true makes createReaderFor delete the
    // stream if it can't open it.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, rate);
    EXPECT_EQ (reader->lengthInSamples, 36000);
}

TEST (MixRebuild, NothingIsWrittenWithoutAReadableStem)
{
    Temp temp;
    sv::song::Song song;
    song.title = "Rain";
    const auto target = temp.folder.getChildFile ("Rain - full mix.wav");
    // Puts a file where the new mix would go, so the check at the end can show that a failed
    // rebuild doesn't replace it.
    ASSERT_TRUE (target.replaceWithText ("the old mix"));
    auto broken = temp.folder.getChildFile ("broken.wav");
    broken.replaceWithText ("RIFF but not really");
    const auto tracks = tracksOf ({ broken.getFullPathName(), temp.folder.getChildFile ("gone.wav").getFullPathName(), "relative.wav" });

    EXPECT_EQ (sv::song::rebuildMix (song, tracks, temp.folder, rate), juce::File());
    EXPECT_EQ (sv::song::rebuildMix (song, {}, temp.folder, rate), juce::File());
    EXPECT_EQ (target.loadFileAsString(), "the old mix");
    // No folder: nothing written anywhere.
    const auto a = clickStem (temp.folder, "a.wav", 1000, 10, 0.5f);
    EXPECT_EQ (sv::song::rebuildMix (song, tracksOf ({ a }), juce::File(), rate), juce::File());
}
