/*
 * Runs the flip and grainify treatments over buffers whose content shows what was done to them.
 * Flip is tested on bars built from stepped levels, so a slice's level gives its place in the bar;
 * grainify is tested on seeded noise, silence and a single click. Both treatments edit the buffer
 * in place, so the tests keep an untouched original and compare with sameRange. Grainify also
 * returns how many random numbers it drew, which the tests use to see whether it did any work. The
 * timing is fixed at 120 BPM and 48 kHz, making a beat 24000 samples and a bar 96000.
 */
#include "song/render/Treatments.h"
#include "song/compose/Rng.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sv::song;

namespace
{
constexpr double rate = 48000.0;
constexpr double bpm = 120.0;
constexpr double spb = rate * 60.0 / bpm; // 24000
constexpr int bar = (int) (4 * spb);

// One section that covers the given bars from bar 0; audio past it counts as the tail.
std::vector<Section> sections (int bars)
{
    return { { "verse", 0, bars, 0.5f } };
}

/** Every slice of every bar holds its own steady level, so any output slice tells where it came from. */
juce::AudioBuffer<float> slicedBars (int bars, int slices, int tailBars = 2)
{
    juce::AudioBuffer<float> b (2, (bars + tailBars) * bar);
    const int slice = bar / slices;
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        // With 8 slices of 12000 samples, sample 30000 is in the third slice and gets 0.03. The
        // pattern is the same in every bar, so a difference between bars after a flip comes from
        // the flip itself.
        const float level = 0.01f * (float) (1 + (i % bar) / slice);
        b.setSample (0, i, level);
        b.setSample (1, i, -level);
    }
    return b;
}

// Exact comparison with no tolerance. Both buffers need two channels and at least to samples, and
// an empty range counts as equal.
bool sameRange (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int to)
{
    for (int ch = 0; ch < 2; ++ch)
        for (int i = from; i < to; ++i)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return false;
    return true;
}

// The same length, seed and level always give the same buffer. Left and right take turns drawing,
// so the two channels differ.
juce::AudioBuffer<float> noise (int length, int seed, float level = 0.3f)
{
    juce::AudioBuffer<float> b (2, length);
    juce::Random r (seed);
    for (int i = 0; i < length; ++i)
    {
        b.setSample (0, i, level * (r.nextFloat() * 2 - 1));
        b.setSample (1, i, level * (r.nextFloat() * 2 - 1));
    }
    return b;
}
} // namespace

TEST (TreatmentRandom, StepsTheComposersGenerator)
{
    TreatmentRandom mine (12345);
    Rng composer (12345);
    // The factor is 2 to the power -32, which only changes a double's exponent. The scaled values
    // are therefore exact and can be compared with ==.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (mine.next(), composer.next() * (1.0 / 4294967296.0));
    EXPECT_EQ (mine.draws, 100);
}

TEST (Flip, OddsFollowTheAmountAndTheKindOfTrack)
{
    struct Case
    {
        const char* name;
        int amount;
        int slices;
        double move, reverse, fill;
    };
    // From amount 1 to 2, move grows by 1/6, fill by 2/15 and reverse by 0.07. Amount 9 gives the
    // same odds as 3, the top of the range. At amount 3 the 16-slice tracks reverse with odds of
    // 0.09 against 0.21 for the others.
    const Case cases[] = {
        { "melody", 1, 8, 0.516667, 0.07, 0.533333 }, { "melody", 0, 8, 0.516667, 0.07, 0.533333 }, // below 2 counts as 1
        { "melody", 2, 8, 0.683333, 0.14, 0.666667 }, { "drums", 3, 16, 0.85, 0.09, 0.8 },          { "drums", 9, 16, 0.85, 0.09, 0.8 },
        { "percussion", 3, 16, 0.85, 0.09, 0.8 },     { "Drums", 3, 8, 0.85, 0.21, 0.8 }, // the name test is case-sensitive
    };
    for (const auto& c : cases)
    {
        Part p;
        p.name = c.name;
        p.flipAmount = c.amount;
        const auto odds = flipOdds (p);
        SCOPED_TRACE (std::string (c.name) + " " + std::to_string (c.amount));
        EXPECT_EQ (odds.slicesPerBar, c.slices);
        EXPECT_NEAR (odds.move, c.move, 1e-5);
        EXPECT_NEAR (odds.reverse, c.reverse, 1e-5);
        EXPECT_NEAR (odds.fill, c.fill, 1e-5);
    }
}

TEST (Flip, SlicesComeFromTheirOwnBarAndDownbeatsStay)
{
    Part p;
    p.name = "keys";
    p.flipAmount = 3;
    p.loopBars = 4;
    const int bars = 8;
    const auto original = slicedBars (bars, 8);
    bool anyChange = false;
    // Several seeds are tried because the moves are drawn at random, and one seed alone might show
    // little.
    for (int seed = 1; seed <= 6; ++seed)
    {
        p.flipSeed = seed;
        auto b = original;
        flip (p, b, rate, spb, sections (bars));
        for (int bb = 0; bb < bars; ++bb)
            for (int i = 0; i < 8; ++i)
            {
                // The middle of the slice, away from its edges. Bar 1, slice 2 is read at 96000 +
                // 24000 + 6000 = 126000.
                const int mid = bb * bar + i * (bar / 8) + bar / 16;
                const float v = std::abs (b.getSample (0, mid));
                // Turns the level back into a slice number from 1 to 8: 0.03 gives 3. A reversed
                // slice reads the same, because its level is steady.
                const int level = (int) std::lround (v / 0.01f);
                ASSERT_GE (level, 1);
                ASSERT_LE (level, 8);
                if (i == 0 || i == 4)
                    EXPECT_EQ (level, i + 1) << "a half-bar downbeat moved";
                anyChange |= level != i + 1;
            }
        // The two tail bars after the song's last section are never flipped.
        EXPECT_TRUE (sameRange (b, original, bars * bar, original.getNumSamples()));
    }
    // Guards against passing for the wrong reason: a flip that did nothing would meet every check
    // in the loop.
    EXPECT_TRUE (anyChange);
}

TEST (Flip, PhrasesRepeatTheirPatternAndSeedsReplay)
{
    // Content that repeats every bar shows the pattern itself.
    const int bars = 8;
    const auto original = slicedBars (bars, 16);
    Part p;
    p.name = "drums";
    p.flipSeed = 77;
    p.flipAmount = 3;

    p.loopBars = 4;
    auto four = original;
    flip (p, four, rate, spb, sections (bars));
    // With a four-bar phrase, bar b and bar b + 4 must match sample for sample, fades and
    // reversals included.
    for (int b = 0; b < 4; ++b)
    {
        juce::AudioBuffer<float> first (2, bar), later (2, bar);
        for (int ch = 0; ch < 2; ++ch)
        {
            first.copyFrom (ch, 0, four, ch, b * bar, bar);
            later.copyFrom (ch, 0, four, ch, (b + 4) * bar, bar);
        }
        EXPECT_TRUE (sameRange (first, later, 0, bar)) << "bar " << b;
    }

    p.loopBars = 1; // every even bar alike, every odd bar alike (they may differ by a fill)
    auto one = original;
    flip (p, one, rate, spb, sections (bars));
    // Bars 2 to 7 are each compared with bar 0 or bar 1, whichever has the same parity.
    for (int b = 2; b < bars; ++b)
    {
        juce::AudioBuffer<float> x (2, bar), y (2, bar);
        for (int ch = 0; ch < 2; ++ch)
        {
            x.copyFrom (ch, 0, one, ch, b * bar, bar);
            y.copyFrom (ch, 0, one, ch, (b % 2) * bar, bar);
        }
        EXPECT_TRUE (sameRange (x, y, 0, bar)) << "bar " << b;
    }

    // A fresh copy with the same seed and settings must give the identical result, so a flipped
    // song renders the same each time.
    auto again = original;
    p.loopBars = 1;
    flip (p, again, rate, spb, sections (bars));
    EXPECT_TRUE (sameRange (again, one, 0, one.getNumSamples()));
}

TEST (Flip, LeavesSilenceSeedZeroAndBadTempoAlone)
{
    const auto original = slicedBars (4, 8);
    Part p;
    // Seed 0 means no flip at all, whatever the amount.
    p.flipSeed = 0;
    auto b = original;
    flip (p, b, rate, spb, sections (4));
    EXPECT_TRUE (sameRange (b, original, 0, b.getNumSamples()));

    p.flipSeed = 5;
    // NaN is in the list because every ordered comparison with it is false, so a plain test for
    // zero or less would let it through.
    for (double badSpb : { 0.0, -1.0, std::nan ("") })
    {
        auto c = original;
        flip (p, c, rate, badSpb, sections (4));
        EXPECT_TRUE (sameRange (c, original, 0, c.getNumSamples()));
    }

    juce::AudioBuffer<float> silent (2, 6 * bar);
    silent.clear();
    flip (p, silent, rate, spb, sections (4));
    EXPECT_EQ (silent.getMagnitude (0, silent.getNumSamples()), 0.0f);
}

TEST (Grainify, AmountSilenceAndTempoEdges)
{
    Part p;
    p.grainChaos = 1.0f;
    const auto original = noise (2 * bar, 3);

    p.grainAmount = 0.005f; // under the threshold: untouched
    auto b = original;
    // The return value is the number of random draws, so 0 shows that the call left before placing
    // a grain.
    EXPECT_EQ (grainify (b, rate, bpm, p, 42), 0);
    EXPECT_TRUE (sameRange (b, original, 0, b.getNumSamples()));

    p.grainAmount = 0.8f;
    for (double badTempo : { 0.0, -120.0, std::nan ("") })
    {
        auto c = original;
        EXPECT_EQ (grainify (c, rate, badTempo, p, 42), 0);
        EXPECT_TRUE (sameRange (c, original, 0, c.getNumSamples()));
    }

    juce::AudioBuffer<float> silent (2, 2 * bar);
    silent.clear();
    EXPECT_EQ (grainify (silent, rate, bpm, p, 42), 0) << "a silent track draws no numbers";
    EXPECT_EQ (silent.getMagnitude (0, silent.getNumSamples()), 0.0f);

    auto wet = original;
    // The same settings that returned 0 for a bad tempo and for silence now draw and change the
    // sound, which shows that those cases were stopped by their input and not by the settings.
    EXPECT_GT (grainify (wet, rate, bpm, p, 42), 0);
    EXPECT_FALSE (sameRange (wet, original, 0, wet.getNumSamples()));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < wet.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (wet.getSample (ch, i)));
}

TEST (Grainify, SilentStretchesDrawNothing)
{
    // Half a bar of sound in a bar of silence: only the grains that touch it draw (four or five
    // numbers each at full chaos), so far fewer than a fully sounding bar.
    Part p;
    p.grainAmount = 1.0f;
    p.grainChaos = 1.0f;
    p.grainRate = 3;
    auto full = noise (bar, 5);
    auto half = noise (bar, 5);
    // Both buffers start from the same seeded noise, so the second half of the bar is identical in
    // the two and only the cleared half can change the count.
    for (int ch = 0; ch < 2; ++ch)
        half.clear (ch, 0, bar / 2);
    const int fullDraws = grainify (full, rate, bpm, p, 1);
    const int halfDraws = grainify (half, rate, bpm, p, 1);
    EXPECT_GT (halfDraws, 0);
    // Half the sound would suggest half the draws; 0.6 leaves room for grains that straddle the
    // point where the sound begins.
    EXPECT_LT (halfDraws, fullDraws * 0.6);
    // The last 2000 samples before the sound, about 42 ms, are left out of the check; everything
    // earlier must stay at exactly zero.
    EXPECT_EQ (half.getMagnitude (0, bar / 2 - 2000), 0.0f);
}

TEST (Grainify, SameNameSameGrainsOtherNameOtherGrains)
{
    Part p;
    p.grainAmount = 1.0f;
    p.grainChaos = 0.9f;
    const auto original = noise (bar, 9);
    auto a = original, b = original, c = original;
    // The last argument seeds the draws: equal values must give equal grains, and another value
    // must give others.
    grainify (a, rate, bpm, p, 1234);
    grainify (b, rate, bpm, p, 1234);
    grainify (c, rate, bpm, p, 4321);
    EXPECT_TRUE (sameRange (a, b, 0, bar));
    EXPECT_FALSE (sameRange (a, c, 0, bar));
}

TEST (Grainify, WithoutChaosGrainsReadExactlyTheReachBackEarlier)
{
    // A quiet floor with one loud click: at chaos 0 every grain reads P samples back, forward and
    // centred, so the click comes out P samples later and the same on both sides.
    Part p;
    p.grainAmount = 1.0f;
    p.grainChaos = 0.0f;
    p.grainPosition = 0.25f; // P = one beat
    p.grainRate = 1;         // eighth notes
    p.grainSizeMs = 200.0f;
    // The quiet floor keeps the whole track sounding, since grainify draws nothing for silent
    // stretches.
    juce::AudioBuffer<float> b (2, 2 * bar);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (ch, i, 0.001f);
    // The click is at 53000 and should come out one beat later, at 77000. Both are 5000 samples
    // past an eighth-note line, close to half of the 200 ms grain's 9600 samples.
    const int click = bar / 2 + 5000;
    b.setSample (0, click, 1.0f);
    b.setSample (1, click, 1.0f);

    auto other = b;
    grainify (b, rate, bpm, p, 1);
    grainify (other, rate, bpm, p, 999);
    EXPECT_TRUE (sameRange (b, other, 0, b.getNumSamples())) << "no draw matters at chaos 0";

    const float* left = b.getReadPointer (0);
    // Finds the sample of largest magnitude on the left. It can only be the delayed click if that
    // is louder than whatever remains at the click's old place.
    const auto peakAt =
        (int) (std::max_element (left, left + b.getNumSamples(), [] (float x, float y) { return std::abs (x) < std::abs (y); }) - left);
    EXPECT_NEAR (peakAt, click + (int) spb, 2);
    for (int i = 0; i < b.getNumSamples(); i += 97)
        ASSERT_EQ (b.getSample (0, i), b.getSample (1, i));
}
