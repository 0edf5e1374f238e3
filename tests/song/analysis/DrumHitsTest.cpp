#include "song/analysis/DrumHits.h"
#include "support/PitchFixtures.h"

#include <gtest/gtest.h>

using sv::song::slice::findHits;

namespace
{
constexpr double rate = 44100.0;

/** Adds a drum-like sound at `at` seconds: a decaying sine (kick), noise (hats) or a tone. */
void addSound (std::vector<float>& x, double at, const std::vector<float>& sound)
{
    const auto from = (size_t) std::lround (at * rate);
    for (size_t i = 0; i < sound.size() && from + i < x.size(); ++i)
        x[from + i] += sound[i];
}

std::vector<float> decaying (std::vector<float> s, double perSecond)
{
    for (size_t i = 0; i < s.size(); ++i)
        s[i] *= (float) std::exp (-perSecond * (double) i / rate);
    return s;
}

std::vector<float> kick()
{
    return decaying (fixtures::steady (31.0, 0.3, rate, 1, 0.9f), 12.0);
} // 49 Hz
/** Noise with its lows taken out (a first difference), as cymbals sound. */
std::vector<float> hiss (double seconds, juce::int64 seed)
{
    auto n = fixtures::noise (seconds, rate, 0.3f, seed);
    for (size_t i = n.size() - 1; i > 0; --i)
        n[i] -= n[i - 1];
    return n;
}

std::vector<float> closedHat()
{
    return decaying (hiss (0.05, 11), 80.0);
}
std::vector<float> openHat()
{
    return decaying (hiss (0.4, 12), 4.0);
}
std::vector<float> click()
{
    return decaying (fixtures::noise (0.004, rate, 0.8f, 13), 300.0);
}

std::vector<float> snare()
{
    // Body around 500 Hz plus broadband rattle.
    auto body = fixtures::steady (71.0, 0.2, rate, 3, 0.5f);
    const auto rattle = fixtures::noise (0.2, rate, 0.35f, 14);
    for (size_t i = 0; i < body.size(); ++i)
        body[i] += rattle[i];
    return decaying (body, 25.0);
}

std::vector<float> block()
{
    return decaying (fixtures::steady (83.0, 0.1, rate, 1, 0.7f), 30.0);
} // 1 kHz wood block
} // namespace

TEST (DrumHits, NothingFromSilenceOrTooShortInput)
{
    EXPECT_TRUE (findHits (fixtures::buffer (fixtures::silence (1.0, rate)), rate).empty());
    EXPECT_TRUE (findHits (fixtures::buffer (fixtures::noise (0.004, rate, 0.9f, 1)), rate).empty()); // under 5 ms
    EXPECT_TRUE (findHits (juce::AudioBuffer<float> (2, 0), rate).empty());
    EXPECT_TRUE (findHits (juce::AudioBuffer<float> (0, 1000), rate).empty());
    EXPECT_TRUE (findHits (fixtures::buffer (kick()), 800.0).empty());
}

TEST (DrumHits, AttacksCloserThan60msAreOneHit)
{
    struct Case
    {
        double gap;
        size_t hits;
    };
    for (const auto& c : { Case{ 0.05, 1 }, Case{ 0.07, 2 }, Case{ 0.2, 2 } })
    {
        auto x = fixtures::silence (1.0, rate);
        addSound (x, 0.3, click());
        addSound (x, 0.3 + c.gap, click());
        const auto hits = findHits (fixtures::buffer (x), rate);
        ASSERT_EQ (hits.size(), c.hits) << c.gap;
        // The hit starts one 5 ms block before the block that triggered it.
        EXPECT_LE (hits[0].pos, 13230);
        EXPECT_GT (hits[0].pos, 13230 - 2 * 220);
        EXPECT_EQ (hits[0].pos % 220, 0);
    }
}

TEST (DrumHits, ALoopThatStartsWithAHitAndEndsWithOne)
{
    auto x = kick();
    fixtures::append (x, fixtures::silence (0.2, rate));
    fixtures::append (x, closedHat());
    x.resize (x.size() - 1500); // the last hit has less than 40 ms left
    const auto hits = findHits (fixtures::buffer (x, 2), rate);
    ASSERT_EQ (hits.size(), 2u);
    EXPECT_EQ (hits[0].pos, 0);
    EXPECT_EQ (hits[0].note, 36);
    EXPECT_EQ (hits[1].note, 42);
    EXPECT_NEAR (hits[0].peak, 0.847f, 0.01f); // the first 5 ms of the kick reach its first crest
}

TEST (DrumHits, EachHitIsLabelledWithItsDrum)
{
    auto x = fixtures::silence (3.0, rate);
    const std::pair<double, int> pattern[] = { { 0.1, 36 }, { 0.6, 38 }, { 1.1, 42 }, { 2.2, 70 }, { 2.6, 36 } };
    for (auto [at, note] : pattern)
        addSound (x, at, note == 36 ? kick() : note == 38 ? snare() : note == 42 ? closedHat() : block());
    const auto hits = findHits (fixtures::buffer (x), rate);
    ASSERT_EQ (hits.size(), std::size (pattern));
    for (size_t i = 0; i < hits.size(); ++i)
    {
        EXPECT_EQ (hits[i].note, pattern[i].second) << "hit " << i;
        EXPECT_NEAR (hits[i].pos / rate, pattern[i].first, 0.011) << "hit " << i;
    }
}

TEST (DrumHits, HatsRingingPast180msAreOpen)
{
    // Out of silence the block before the trigger is quiet, so the ring is not counted and the
    // hat reads as closed; over a bed of hiss the ring is counted from there on.
    auto alone = fixtures::silence (1.0, rate);
    addSound (alone, 0.3, openHat());
    const auto dry = findHits (fixtures::buffer (alone), rate);
    ASSERT_EQ (dry.size(), 1u);
    EXPECT_EQ (dry[0].note, 42);

    auto bed = hiss (1.0, 21);
    for (auto& v : bed)
        v *= 0.2f;
    addSound (bed, 0.3, openHat());
    const auto wet = findHits (fixtures::buffer (bed), rate);
    ASSERT_FALSE (wet.empty());
    EXPECT_EQ (wet.back().note, 46);
    EXPECT_NEAR (wet.back().pos / rate, 0.3, 0.011);
}
