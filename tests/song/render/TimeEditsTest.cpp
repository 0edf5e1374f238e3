#include "song/render/TimeEdits.h"

#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sv::song;

namespace
{
constexpr double rate = 48000.0;
constexpr double spb = 24000.0; // 120 BPM
constexpr int bar = 96000;
constexpr double tick = bar / 1024.0;

/** Each bar holds a steady level of its own (bar k: 0.1 x (k + 1)), with a small ramp inside so
    that a sample also tells where in the bar it came from. */
juce::AudioBuffer<float> levels (int bars)
{
    juce::AudioBuffer<float> b (2, bars * bar);
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        const float v = 0.1f * (float) (1 + i / bar) + 0.01f * (float) (i % bar) / bar;
        b.setSample (0, i, v);
        b.setSample (1, i, -v);
    }
    return b;
}

bool same (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int to)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = from; i < to; ++i)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return false;
    return true;
}
} // namespace

TEST (TimeEdits, NoEditsOrBadTempoLeaveTheBufferExactly)
{
    const auto original = levels (4);
    Part p;
    auto b = original;
    applyTimeEdits (p, b, rate, spb);
    EXPECT_TRUE (same (b, original, 0, b.getNumSamples()));

    p.barFrom[1] = 0;
    p.silent.add (0, 512);
    p.slotShift[2] = 3;
    p.moved.push_back ({ 0, 1024, 2048, {} });
    for (double badSpb : { 0.0, -5.0, std::nan ("") })
    {
        auto c = original;
        applyTimeEdits (p, c, rate, badSpb);
        EXPECT_TRUE (same (c, original, 0, c.getNumSamples()));
    }
}

TEST (TimeEdits, BarSourcesJoinConsecutiveBars)
{
    const auto original = levels (6);
    Part p;
    p.barFrom = { { 2, 0 }, { 3, 1 }, { -1, 0 }, { 5, 40 } }; // the last two point outside and are skipped
    auto b = original;
    applyBarSources (p, b, rate, spb);
    const int fade = (int) (rate * 0.004);

    EXPECT_EQ (b.getSample (0, 2 * bar), 0.0f) << "fade-in at the start of bar 2";
    EXPECT_NEAR (b.getSample (0, 2 * bar + fade / 2), 0.5f * original.getSample (0, fade / 2), 1e-6);
    EXPECT_TRUE (same (b, original, 0, 2 * bar));
    // No fade between bars 2 and 3: they play bars 0 and 1 seamlessly.
    for (int i = 3 * bar - 300; i < 3 * bar + 300; ++i)
        ASSERT_EQ (b.getSample (1, i), original.getSample (1, i - 2 * bar));
    EXPECT_NEAR (b.getSample (0, 4 * bar - 1), 0.0f, 1e-7) << "fade-out at the end of bar 3";
    EXPECT_TRUE (same (b, original, 4 * bar, 6 * bar));
}

TEST (TimeEdits, SilentSpansFadeAroundThemAndNotBeforeTheSong)
{
    const auto original = levels (4);
    const int fade = (int) (rate * 0.006);
    Part p;
    p.silent.add (0, 512);     // from the song start: no fade-out before it
    p.silent.add (2048, 2560); // bar 2 .. 2.5
    auto b = original;
    applySilentSpans (p, b, rate, spb);

    EXPECT_EQ (b.getMagnitude (0, bar / 2), 0.0f);
    EXPECT_EQ (b.getSample (0, bar / 2), 0.0f); // first sample of the fade-in
    EXPECT_NEAR (b.getSample (0, bar / 2 + fade / 2), 0.5f * original.getSample (0, bar / 2 + fade / 2), 1e-6);
    EXPECT_TRUE (same (b, original, bar / 2 + fade, 2 * bar - fade));
    EXPECT_NEAR (b.getSample (0, 2 * bar - fade / 2), 0.5f * original.getSample (0, 2 * bar - fade / 2), 1e-6);
    EXPECT_EQ (b.getMagnitude (2 * bar, bar / 2), 0.0f);
    EXPECT_TRUE (same (b, original, 2 * bar + bar / 2 + fade, 4 * bar));
}

TEST (TimeEdits, MovedClipsCarryAudioASilentSpanRemoved)
{
    const auto original = levels (12);
    Part p;
    p.silent.add (4 * 1024, 5 * 1024);                                                          // bar 4 silenced in place ...
    p.moved.push_back ({ 8 * 1024, 9 * 1024, 4 * 1024, {} });                                   // ... but moved to bar 8
    p.moved.push_back ({ 10 * 1024, 11 * 1024, 11.5 * 1024, { { 11.75 * 1024, 12 * 1024 } } }); // runs past the end
    auto b = original;
    applyTimeEdits (p, b, rate, spb);

    const int fade = (int) (rate * 0.004);
    EXPECT_EQ (b.getMagnitude (4 * bar + 1000, bar - 2000), 0.0f);
    EXPECT_EQ (b.getSample (0, 8 * bar), 0.0f);
    for (int i = 8 * bar + fade; i < 9 * bar - fade; i += 101)
        ASSERT_EQ (b.getSample (0, i), original.getSample (0, i - 4 * bar));
    // The second clip reads bars 11.5 .. 12.5: its own silenced range, then past the buffer's end.
    for (int i = 10 * bar + fade; i < 10 * bar + bar / 4 - fade; i += 101)
        ASSERT_EQ (b.getSample (0, i), original.getSample (0, i + bar + bar / 2));
    EXPECT_EQ (b.getMagnitude (10 * bar + bar / 4, 3 * bar / 4), 0.0f);
    EXPECT_TRUE (same (b, original, 5 * bar + (int) (rate * 0.006), 8 * bar)); // after the span's fade-in
}

TEST (TimeEdits, PitchSlotsShiftRunsAndLeaveTheRestAlone)
{
    const int length = 4 * bar;
    const auto original = sv::test::sine (440.0, rate, length);
    Part p;
    p.slotShift = { { 4, 2 }, { 5, 3 } }; // two runs in bar 2 (slots are half bars)
    auto b = original;
    applySlotShifts (p, b, rate, spb);

    EXPECT_TRUE (same (b, original, 0, 2 * bar));
    EXPECT_TRUE (same (b, original, 3 * bar, length));
    const double half = bar / 2.0;
    EXPECT_NEAR (sv::test::zeroCrossingHz (b, rate, 2 * bar + 4000, (int) (2 * bar + half) - 4000), 440.0 * std::pow (2.0, 2.0 / 12.0),
                 4.0);
    EXPECT_NEAR (sv::test::zeroCrossingHz (b, rate, (int) (2 * bar + half) + 4000, 3 * bar - 4000), 440.0 * std::pow (2.0, 3.0 / 12.0),
                 4.0);

    // Equal neighbours form one run: nothing changes at their shared edge but the pitch.
    Part q;
    q.slotShift = { { 4, 2 }, { 5, 2 }, { -3, 5 }, { 100, 1 } }; // out-of-range slots do nothing
    auto c = original;
    applySlotShifts (q, c, rate, spb);
    EXPECT_NEAR (sv::test::zeroCrossingHz (c, rate, 2 * bar + 4000, 3 * bar - 4000), 440.0 * std::pow (2.0, 2.0 / 12.0), 3.0);
    EXPECT_TRUE (same (c, original, 0, 2 * bar));
}
