/*
 * Runs measureLayers on generated signals and checks how it splits a song into percussive, bass,
 * vocal and other layers. Each test fills a mono buffer, plus a side buffer where stereo matters,
 * and the results go into a Profile whose sections already exist. Steady tones should land in the
 * sustained layers, short noise in the percussive one, and sound missing from the side in the
 * vocal one. Unmeasured levels stay at -100 while measured silence reads -120, so the two can be
 * told apart.
 */
#include "support/SignalFixtures.h"

#include "song/analysis/LayerLevels.h"

#include <gtest/gtest.h>

using namespace sv::song;

namespace
{
constexpr double rate = 22050.0;
constexpr double barSeconds = 2.0;
// 2 s x 22050 / 512 gives about 86.13 hops per bar. It is not whole, so bar lines fall between
// hops.
constexpr double barHops = barSeconds * rate / 512.0;
constexpr int bars = 16;

// Indexes into levels, present and layerBands, so the order must match the one measureLayers
// writes.
enum
{
    percussive,
    bass,
    vocal,
    other
};

Profile twoSections()
{
    Profile p;
    p.sections.resize (2);
    p.sections[0].startBar = 0;
    p.sections[0].bars = 8;
    p.sections[1].startBar = 8;
    p.sections[1].bars = 8;
    return p;
}

// The sections must be set before the call because measureLayers fills the Profile in place. Only
// the length of mono is passed, so side has to be at least as long.
Profile measure (const std::vector<float>& mono, const std::vector<float>* side)
{
    auto p = twoSections();
    measureLayers ({ mono.data(), (int) mono.size(), rate, side != nullptr ? side->data() : nullptr, 1, 0.0, barHops, bars }, p);
    return p;
}

std::vector<float> silence()
{
    // 32.5 s, or 716625 samples: half a second more than the 16 bars, so the last bar is fully
    // covered.
    return std::vector<float> ((size_t) ((bars * barSeconds + 0.5) * rate), 0.0f);
}

TEST (LayerLevels, MonoHasNoVocalLayer)
{
    auto mono = silence();
    fixtures::addSine (mono, rate, 80.0, 0.5f);
    fixtures::addSine (mono, rate, 1000.0, 0.3f);
    const auto p = measure (mono, nullptr);
    ASSERT_TRUE (p.hasLevels);
    EXPECT_FALSE (p.hasVocals);
    EXPECT_EQ (p.levels[vocal], -100.0f);
    for (const auto& s : p.sections)
    {
        EXPECT_FALSE (s.present[vocal]);
        EXPECT_TRUE (s.present[bass]);
        EXPECT_TRUE (s.present[other]);
    }
    for (float b : p.layerBands[vocal])
        EXPECT_EQ (b, 0.0f);
    // Steady tones are sustained: the bass and other layers carry them, far above the percussive one.
    EXPECT_GT (p.levels[bass], p.levels[percussive] + 20.0f);
    EXPECT_GT (p.levels[other], p.levels[percussive] + 20.0f);
    const auto loudestBassBand = std::max_element (p.layerBands[bass].begin(), p.layerBands[bass].end()) - p.layerBands[bass].begin();
    EXPECT_EQ (loudestBassBand, 1); // 80 Hz lies in the band centred at 62.5 Hz
    // Bands are an octave apart: 62.5 Hz at index 1 doubles four times to reach 1000 Hz at index
    // 5.
    const auto loudestOtherBand = std::max_element (p.layerBands[other].begin(), p.layerBands[other].end()) - p.layerBands[other].begin();
    EXPECT_EQ (loudestOtherBand, 5); // 1 kHz
}

TEST (LayerLevels, CentredSoundIsTheVocalLayer)
{
    // A centred 1 kHz tone (no side) and a 500 Hz tone on one side only (side as loud as mid).
    auto mono = silence();
    auto side = silence();
    fixtures::addSine (mono, rate, 1000.0, 0.3f);
    fixtures::addSine (mono, rate, 500.0, 0.15f);
    fixtures::addSine (side, rate, 500.0, 0.15f);
    const auto p = measure (mono, &side);
    EXPECT_TRUE (p.hasVocals);
    EXPECT_GT (p.levels[vocal], p.levels[other] - 9.0f);
    EXPECT_EQ (std::max_element (p.layerBands[vocal].begin(), p.layerBands[vocal].end()) - p.layerBands[vocal].begin(), 5);
    EXPECT_EQ (std::max_element (p.layerBands[other].begin(), p.layerBands[other].end()) - p.layerBands[other].begin(), 4);
    for (const auto& s : p.sections)
        EXPECT_TRUE (s.present[vocal]);

    // The same wide tone alone: no vocals.
    auto wideOnly = silence();
    fixtures::addSine (wideOnly, rate, 500.0, 0.15f);
    // The side still holds its 500 Hz tone, now exactly as loud as the mid, so nothing is left
    // that counts as centred.
    const auto q = measure (wideOnly, &side);
    EXPECT_FALSE (q.hasVocals);
    EXPECT_FALSE (q.sections[0].present[vocal]);
}

TEST (LayerLevels, SectionWithoutBassIsMarked)
{
    auto mono = silence();
    // The bass stops at sample 8 x 2 x 22050 = 352800, where bar 8 and the second section begin.
    fixtures::addSine (mono, rate, 70.0, 0.5f, 0, (size_t) (8 * barSeconds * rate));
    fixtures::addSine (mono, rate, 700.0, 0.2f);
    const auto p = measure (mono, nullptr);
    EXPECT_TRUE (p.sections[0].present[bass]);
    EXPECT_FALSE (p.sections[1].present[bass]);
    EXPECT_LT (p.sections[1].levels[bass], p.levels[bass] - 12.0f);
    EXPECT_TRUE (p.sections[1].present[other]);
}

TEST (LayerLevels, ClicksArePercussive)
{
    auto mono = silence();
    // Eight hits per 2 s bar. The last argument grows with the time, so it differs from hit to
    // hit.
    for (double t = 0.05; t < bars * barSeconds; t += 0.25)
        fixtures::addNoiseHit (mono, rate, t, 0.01, 0.8f, false, (juce::int64) (t * 1000));
    const auto p = measure (mono, nullptr);
    EXPECT_GT (p.levels[percussive], p.levels[other] + 3.0f);
    EXPECT_GT (p.levels[percussive], p.levels[bass] + 3.0f);
}

TEST (LayerLevels, TooShortIsSkipped)
{
    // frames x 1024 + 2048 samples hold that many frames of 2048 at hop 1024; the stage needs 34.
    for (int frames : { 33, 34 })
    {
        std::vector<float> mono ((size_t) (frames * 1024 + 2048), 0.1f);
        auto p = twoSections();
        // 33 gives 35840 samples and is skipped, 34 gives 36864 and is measured. A skipped Profile
        // keeps its default level of -100.
        measureLayers ({ mono.data(), (int) mono.size(), rate, nullptr, 1, 0.0, 8.0, 8 }, p);
        EXPECT_EQ (p.hasLevels, frames >= 34) << frames;
        if (frames < 34)
            EXPECT_EQ (p.levels[0], -100.0f);
    }
}

TEST (LayerLevels, SilenceGivesFloorLevels)
{
    auto mono = silence();
    auto side = silence();
    const auto p = measure (mono, &side);
    ASSERT_TRUE (p.hasLevels);
    for (float l : p.levels)
        EXPECT_NEAR (l, -120.0f, 0.01f);
    // Both layers sit at the floor: that is no vocal layer.
    EXPECT_FALSE (p.hasVocals);
    for (const auto& s : p.sections)
        for (int layer = 0; layer < numLayers; ++layer)
            EXPECT_TRUE (std::isfinite (s.levels[(size_t) layer]));
}
} // namespace
