// Vocal chops: onsets from the level's rises, the 250 ms grid, chop ends, texts, tuning first.

#include "song/library/VocalChopLoad.h"

#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

namespace
{
using namespace sv::song;
using sv::test::TempFolder;

constexpr double rate = 48000.0;
// The level is measured once per frame, and 480 samples are 10 ms at this rate. Expected onsets
// are therefore whole multiples of it.
constexpr int frame = 480;

/** Tone bursts of burst seconds starting at the given seconds, in a file of seconds. */
juce::AudioBuffer<float> syllables (const std::vector<double>& starts, double burst, double seconds, double hz = 220.0, float level = 0.5f)
{
    const int length = (int) (seconds * rate);
    juce::AudioBuffer<float> b (2, length);
    b.clear();
    for (double s : starts)
    {
        const auto from = (int) std::lround (s * rate);
        // Every burst starts at phase 0 and is clipped at the end of the buffer, so a late start
        // can't write past it.
        for (int i = 0; i < (int) (burst * rate) && from + i < length; ++i)
            for (int ch = 0; ch < 2; ++ch)
                b.setSample (ch, from + i, level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate));
    }
    return b;
}

juce::File wav (const TempFolder& folder, const juce::String& name, const juce::AudioBuffer<float>& audio)
{
    const auto file = folder.file (name);
    EXPECT_TRUE (sv::test::writeTestWav (file, audio, rate));
    return file;
}
} // namespace

TEST (VocalChopLoad, OnsetsAreAtLeastAHundredMillisecondsApart)
{
    // Single-frame rises d frames apart; 20 frames are shorter than the grid's 250 ms.
    for (const auto& [apart, onsets] : { std::pair{ 8, std::vector<int>{ frame } }, std::pair{ 9, std::vector<int>{ frame, 10 * frame } } })
    {
        std::vector<float> envelope (20, 0.0f);
        envelope[3] = 1.0f;
        envelope[(size_t) (3 + apart)] = 1.0f;
        // Starting from true proves that the call itself writes false.
        bool grid = true;
        EXPECT_EQ (chopOnsets (envelope, 1.0f, frame, rate, 20 * frame, grid), onsets) << apart << " frames apart";
        EXPECT_FALSE (grid);
    }
}

TEST (VocalChopLoad, SyllablesGiveOneChopEachFromTwentyMillisecondsBeforeTheirRise)
{
    TempFolder folder;
    const auto prepared = prepareChops (wav (folder, "Phrase.wav", syllables ({ 0.1, 0.4, 0.7, 1.0 }, 0.15, 1.5)), std::nullopt);
    ASSERT_EQ (prepared.layers.size(), 4u);
    EXPECT_FALSE (prepared.grid);
    EXPECT_FALSE (prepared.tuned);
    for (int i = 0; i < 4; ++i)
    {
        // The first rise is at 0.1 s, sample 4800, so its chop begins at 4800 - 960 = 3840 and
        // ends at 4800 + 7200 = 12000.
        const int rise = 4800 + 14400 * i;
        EXPECT_EQ (prepared.bounds[(size_t) i].first, rise - 2 * frame);
        EXPECT_EQ (prepared.bounds[(size_t) i].second, rise + (int) (0.15 * rate)) << "ends at the first quiet frame";
        const auto& layer = prepared.layers[(size_t) i];
        EXPECT_EQ (layer.noteLow, 48 + i);
        EXPECT_EQ (layer.noteHigh, 48 + i);
        // Each chop has one key, counted up from 48, and that key is also its root, so it plays at
        // its recorded pitch and is never transposed.
        EXPECT_EQ (layer.rootNote, 48.0 + i);
        EXPECT_TRUE (layer.choke);
        EXPECT_EQ (layer.name, juce::String (i + 1));
        EXPECT_EQ (layer.sample->getSample (0, 0), 0.0f) << "faded in";
        EXPECT_NEAR (layer.sample->getMagnitude (0, layer.sample->getNumSamples()), 0.85f, 0.01f);
    }
    EXPECT_EQ (prepared.name, "chops of Phrase");
    // Four chops fill keys 48 to 51, which is where the D#3 comes from.
    EXPECT_EQ (prepared.info, "4 chops on C3 to D#3: play them in Play mode");
    // The prefix tells a chopped file apart from the same file loaded as a sampler instrument,
    // whose path is the bare one.
    EXPECT_EQ (prepared.path, "chops:" + folder.file ("Phrase.wav").getFullPathName());
}

TEST (VocalChopLoad, OneGainKeepsTheSungLevels)
{
    TempFolder folder;
    auto audio = syllables ({ 0.1, 0.4 }, 0.15, 0.8);
    // The gain starts at 0.35 s, between the end of the first syllable at 0.25 s and the start of
    // the second at 0.4 s, so only the second is changed.
    audio.applyGain ((int) (0.35 * rate), (int) (0.45 * rate), 0.25f); // the second syllable is quieter
    const auto prepared = prepareChops (wav (folder, "two.wav", audio), std::nullopt);
    ASSERT_EQ (prepared.layers.size(), 2u);
    const auto& quiet = *prepared.layers[1].sample;
    // One gain raises the loudest syllable to 0.85 and leaves this one at 0.2125. Normalising each
    // chop by itself, as the sampler does with its layers, would bring both to 0.85.
    EXPECT_NEAR (quiet.getMagnitude (0, quiet.getNumSamples()), 0.85f * 0.25f, 0.01f);
}

TEST (VocalChopLoad, APadWithoutGapsIsCutOnAQuarterSecondGrid)
{
    TempFolder folder;
    const auto prepared = prepareChops (wav (folder, "pad.wav", sv::test::sine (220.0, rate, 3 * 48000, 2, 0.4f)), std::nullopt);
    EXPECT_TRUE (prepared.grid);
    // Three seconds hold twelve steps of 12000 samples, but the last chop takes two of them,
    // 120000 to 144000, which leaves eleven.
    ASSERT_EQ (prepared.layers.size(), 11u);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ (prepared.bounds[(size_t) i].first, i * 12000);
    EXPECT_EQ (prepared.bounds[9].second, 10 * 12000);
    EXPECT_EQ (prepared.bounds[10].second, 3 * 48000) << "the last runs to the end";
}

TEST (VocalChopLoad, ChopsLastAtMostOneAndAHalfSeconds)
{
    TempFolder folder;
    // two long notes: the first held 2 s
    const auto prepared = prepareChops (wav (folder, "long.wav", syllables ({ 0.1, 2.5 }, 2.0, 5.0)), std::nullopt);
    ASSERT_EQ (prepared.layers.size(), 2u);
    // The first note sounds for 2 s, so here the cap ends the chop at 72000 samples, not a quiet
    // frame.
    EXPECT_EQ (prepared.bounds[0].second - prepared.bounds[0].first, (int) (1.5 * rate));
}

TEST (VocalChopLoad, CountsAndTexts)
{
    TempFolder folder;
    std::vector<double> forty;
    // The last burst ends at 0.1 + 0.3 * 39 + 0.15 = 11.95 s, inside the 12.2 s file, so all forty
    // are really there and the cap of 24 is what limits the chops.
    for (int i = 0; i < 40; ++i)
        forty.push_back (0.1 + 0.3 * i);
    const auto many = prepareChops (wav (folder, "forty.wav", syllables (forty, 0.15, 12.2)), std::nullopt);
    EXPECT_EQ (many.layers.size(), 24u);
    EXPECT_EQ (many.info, "24 chops on C3 to B4: play them in Play mode");
    // 48 + 23 = 71, the B4 named in the text.
    EXPECT_EQ (many.layers.back().noteLow, 71);

    // A lone onset normally isn't enough to avoid the grid, but this file lasts exactly one step
    // of 0.25 s, so cutting it by the grid would gain nothing.
    const auto one = prepareChops (wav (folder, "one.wav", syllables ({ 0.05 }, 0.15, 0.25)), std::nullopt);
    ASSERT_EQ (one.layers.size(), 1u);
    EXPECT_FALSE (one.grid) << "no longer than one grid step";
    EXPECT_EQ (one.info, "1 chops on C3 to C3: play them in Play mode");

    juce::AudioBuffer<float> zeros (2, 48000);
    zeros.clear();
    // Pure silence gives no chops at all, not grid chops of nothing.
    EXPECT_TRUE (prepareChops (wav (folder, "zeros.wav", zeros), std::nullopt).layers.empty());
    // 0.005 s are 240 samples, half a frame, so there is no complete frame to measure.
    EXPECT_TRUE (prepareChops (wav (folder, "blip.wav", syllables ({ 0.0 }, 0.005, 0.005)), std::nullopt).layers.empty())
        << "shorter than a frame";
    EXPECT_TRUE (prepareChops (folder.file ("missing.wav"), std::nullopt).layers.empty());
}

TEST (VocalChopLoad, ASongsKeyTunesTheVocalFirst)
{
    TempFolder folder;
    const auto file = wav (folder, "sung.wav", sv::test::sine (415.3, rate, 3 * 48000, 2, 0.4f)); // G#: not in D minor
    const auto plain = prepareChops (file, std::nullopt);
    // 2 is D, counted in semitones from C, and true means minor. The nearest notes of D minor
    // around G# are G at 392 Hz and A at 440 Hz.
    const auto tuned = prepareChops (file, ChopKey{ 2, true });
    ASSERT_EQ (plain.layers.size(), 11u);
    ASSERT_FALSE (tuned.layers.empty());
    EXPECT_TRUE (tuned.tuned);
    EXPECT_FALSE (plain.tuned);
    const auto& before = *plain.layers[6].sample;
    // Chop 6 is 12000 samples long. Leaving out 1000 at either end keeps the fades from disturbing
    // the count of zero crossings.
    EXPECT_NEAR (sv::test::zeroCrossingHz (before, rate, 1000, 11000), 415.3, 3.0);
    // the longest chop after the tuner settled
    size_t longest = 0;
    // Tuning can move the cuts, so a fixed index wouldn't be reliable here. Only chops starting
    // after 24000 samples, half a second, can replace the first as the longest.
    for (size_t i = 0; i < tuned.layers.size(); ++i)
        if (tuned.bounds[i].first > 24000 && tuned.layers[i].sample->getNumSamples() > tuned.layers[longest].sample->getNumSamples())
            longest = i;
    const auto& after = *tuned.layers[longest].sample;
    // With 1000 samples dropped at each end, at least 4000 are left to measure the pitch from.
    ASSERT_GT (after.getNumSamples(), 6000);
    const double hz = sv::test::zeroCrossingHz (after, rate, 1000, after.getNumSamples() - 1000);
    EXPECT_GT (std::abs (hz - 415.3), 10.0) << hz << " Hz: moved off G#, which D minor lacks";
    // Full correction isn't demanded: the pitch only has to be nearer to G or A than to G#. 430 Hz
    // passes, being 10 from A and 14.7 from G#, while 425 Hz fails with 15 against 9.7.
    EXPECT_LT (std::min (std::abs (hz - 392.0), std::abs (hz - 440.0)), std::abs (hz - 415.3)) << hz << " Hz: towards G or A";
}
