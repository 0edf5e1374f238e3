#include "support/AudioFixtures.h"

#include "song/analysis/ChopFinder.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sv::song;

namespace
{
constexpr double rate = 48000.0;

/** Sine bursts of `seconds` at `hz` every `spacing` seconds, with the given levels, then silence. */
juce::AudioBuffer<float> bursts (const std::vector<float>& levels, double spacing, double seconds, double hz = 200.0, double tail = 0.5)
{
    const int step = (int) std::lround (spacing * rate);
    const int length = (int) std::lround ((levels.size() * spacing + tail) * rate);
    juce::AudioBuffer<float> b (2, length);
    b.clear();
    for (size_t k = 0; k < levels.size(); ++k)
        for (int i = 0; i < (int) (seconds * rate); ++i)
            for (int ch = 0; ch < 2; ++ch)
                b.setSample (ch, (int) k * step + i, levels[k] * (float) std::sin (2 * M_PI * hz * i / rate));
    return b;
}

TEST (ChopFinder, ASustainedSoundIsCutOnTheGrid)
{
    const auto slices = chops::find (sv::test::sine (220.0, rate, (int) rate), rate);
    ASSERT_EQ (slices.size(), 3u); // 0.9 s is not taken: 1.2 s is not below 1 s
    const double starts[] = { 0.0, 0.3, 0.6 };
    const double lengths[] = { 0.3, 0.3, 0.4 };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR (slices[i].start, starts[i], 1e-9);
        EXPECT_NEAR (slices[i].length, lengths[i], 1e-9);
        EXPECT_NEAR (slices[i].pitch, 57.0, 0.05);
    }

    // A mono take cuts the same.
    EXPECT_EQ (chops::find (sv::test::sine (220.0, rate, (int) rate, 1), rate), slices);
}

TEST (ChopFinder, BadInputGivesNoChops)
{
    juce::AudioBuffer<float> silent (2, (int) rate);
    silent.clear();
    juce::AudioBuffer<float> zeros (2, (int) rate);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < zeros.getNumSamples(); ++i)
            zeros.setSample (ch, i, 0.0f); // silent but not flagged as cleared
    const juce::AudioBuffer<float> cases[] = {
        juce::AudioBuffer<float>(),
        juce::AudioBuffer<float> (0, (int) rate),
        silent,
        zeros,
        sv::test::sine (220.0, rate, (int) (0.19 * rate)), // under 0.2 s
    };
    for (const auto& b : cases)
        EXPECT_TRUE (chops::find (b, rate).empty()) << b.getNumChannels() << " x " << b.getNumSamples();
    EXPECT_TRUE (chops::find (sv::test::sine (220.0, rate, (int) rate), 0.0).empty());
    EXPECT_TRUE (chops::find (sv::test::sine (220.0, rate, (int) rate), -48000.0).empty());
    EXPECT_TRUE (chops::find (sv::test::sine (220.0, rate, (int) rate), std::nan ("")).empty());
}

TEST (ChopFinder, OnsetsCloserThanTheSpacingKeepTheFirst)
{
    // Hits at 0, 0.1 (too close), 0.5 and 1.0 s: three onsets, so no grid.
    const auto b = sv::test::clicks ({ 0, (int) (0.1 * rate), (int) (0.5 * rate), (int) (1.0 * rate) }, (int) (1.6 * rate), 2400);
    const auto slices = chops::find (b, rate);
    ASSERT_EQ (slices.size(), 3u);
    EXPECT_NEAR (slices[0].start, 0.0, 1e-9);
    EXPECT_NEAR (slices[1].start, 0.5, 1e-9);
    EXPECT_NEAR (slices[2].start, 1.0, 1e-9);
    for (const auto& s : slices)
    {
        EXPECT_EQ (s.pitch, 0.0); // noise bursts are unpitched
        EXPECT_GE (s.length, 0.1);
        EXPECT_LE (s.length, 0.6 + 1e-9);
    }
}

TEST (ChopFinder, AnOnsetRightBeforeTheEndGivesNoChop)
{
    const int length = (int) (1.6 * rate);
    const auto b = sv::test::clicks ({ 0, (int) (0.5 * rate), (int) (1.0 * rate), length - (int) (0.08 * rate) }, length, 2400);
    const auto slices = chops::find (b, rate);
    ASSERT_EQ (slices.size(), 3u);
    EXPECT_NEAR (slices.back().start, 1.0, 1e-9);
}

TEST (ChopFinder, KeepsTheSixteenBestInTimeOrder)
{
    std::vector<float> levels;
    for (int k = 0; k < 24; ++k)
        levels.push_back (0.2f + 0.7f * (float) ((k * 7) % 24) / 23.0f);
    const auto slices = chops::find (bursts (levels, 0.35, 0.25), rate);
    ASSERT_EQ (slices.size(), (size_t) chops::maxChops);

    std::vector<int> expected;
    for (int k = 0; k < 24; ++k)
        if ((k * 7) % 24 >= 8) // the 16 loudest
            expected.push_back (k);
    for (size_t i = 0; i < slices.size(); ++i)
    {
        EXPECT_NEAR (slices[i].start, expected[i] * 0.35, 1e-9) << i;
        EXPECT_NEAR (slices[i].pitch, 55.35, 0.1); // 200 Hz
        if (i > 0)
            EXPECT_GT (slices[i].start, slices[i - 1].start);
    }
}

TEST (ChopFinder, EqualScoresKeepTheEarlierChops)
{
    // 200 Hz bursts every 0.35 s are sample-for-sample the same, so every chop scores the same.
    const auto slices = chops::find (bursts (std::vector<float> (20, 0.5f), 0.35, 0.25), rate);
    ASSERT_EQ (slices.size(), 16u);
    for (size_t i = 0; i < slices.size(); ++i)
        EXPECT_NEAR (slices[i].start, i * 0.35, 1e-9);
}

TEST (ChopFinder, ALongerChopOutscoresALouderShortOne)
{
    // Sixteen identical short noise hits, then a longer, quieter one: its length bonus (0.5) is
    // worth more than the loudness it lacks (0.3), so it pushes out the last short hit.
    const int step = (int) (0.3 * rate);
    juce::AudioBuffer<float> b (2, 17 * step + (int) (0.5 * rate));
    b.clear();
    for (int k = 0; k < 17; ++k)
    {
        juce::Random random (21);
        const int length = k < 16 ? (int) (0.1 * rate) : (int) (0.25 * rate);
        const float level = k < 16 ? 1.0f : 0.7f;
        for (int i = 0; i < length; ++i)
        {
            const float v = level * (random.nextFloat() * 2.0f - 1.0f);
            b.setSample (0, k * step + i, v);
            b.setSample (1, k * step + i, v);
        }
    }
    const auto slices = chops::find (b, rate);
    ASSERT_EQ (slices.size(), 16u);
    for (size_t i = 0; i < 15; ++i)
    {
        EXPECT_NEAR (slices[i].start, i * 0.3, 1e-9);
        EXPECT_NEAR (slices[i].length, 0.12, 1e-9); // trimmed back to the 0.12 s floor
        EXPECT_EQ (slices[i].pitch, 0.0);
    }
    EXPECT_NEAR (slices[15].start, 16 * 0.3, 1e-9);
    EXPECT_NEAR (slices[15].length, 0.25, 1e-9);
}

TEST (ChopFinder, OnlyTheFirstSixtyFourCandidatesAreHeard)
{
    // 70 short bursts; the six after the 64th are the loudest, but are never considered.
    std::vector<float> levels (70, 0.3f);
    for (size_t k = 64; k < levels.size(); ++k)
        levels[k] = 0.9f;
    const auto slices = chops::find (bursts (levels, 0.16, 0.1, 200.0, 0.05), rate);
    ASSERT_EQ (slices.size(), 16u);
    for (const auto& s : slices)
        EXPECT_LT (s.start, 64 * 0.16 - 0.01);
}

TEST (ChopFinder, PitchedChopsAreLabelledAndOthersAreNot)
{
    // A tone, a noise hit, a tone: only the tones get a pitch.
    auto b = bursts ({ 0.5f, 0.0f, 0.5f }, 0.5, 0.4, 330.0);
    juce::Random random (11);
    for (int i = 0; i < (int) (0.4 * rate); ++i)
        for (int ch = 0; ch < 2; ++ch)
            b.setSample (ch, (int) (0.5 * rate) + i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
    const auto slices = chops::find (b, rate);
    ASSERT_EQ (slices.size(), 3u);
    EXPECT_NEAR (slices[0].pitch, 64.0, 0.1);
    EXPECT_EQ (slices[1].pitch, 0.0);
    EXPECT_NEAR (slices[2].pitch, 64.0, 0.1);
}
} // namespace
