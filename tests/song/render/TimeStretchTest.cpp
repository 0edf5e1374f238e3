/*
 * Fits audio to new lengths and checks that the sample count is exactly the one asked for while
 * pitch, level, hit timing and formants land where expected. Synthetic tones, clicks, a vowel-like
 * tone and a recorded voice go through stretchAndPitch, wsolaStretch and beatStretch, and the
 * results are measured by spectral peak, RMS, onset position or spectral centroid. Musical lengths
 * come from barsAt at the shared 48 kHz rate. Several tests assert the sample count before
 * anything else, because the measurements after it read fixed ranges of the result.
 */
#include "support/AudioFixtures.h"
#include "support/TestLibrary.h"
#include "support/VoiceMeasures.h"

#include "base/AudioIn.h"
#include "song/render/BeatStretch.h"
#include "song/render/TimeStretch.h"

#include <gtest/gtest.h>

using namespace sv::song;
using namespace sv::test;

namespace
{
constexpr double rate = 48000.0;

// Length in samples of whole 4/4 bars at a tempo, rounded to the nearest sample: one bar at 90 BPM
// is 4 * 60 / 90 * 48000 = 128000.
int barsAt (double bpm, int bars)
{
    return (int) std::lround (bars * 4 * 60.0 / bpm * rate);
}

/** Sample positions where the envelope jumps up after quiet: the starts of the hits. */
std::vector<int> onsets (const juce::AudioBuffer<float>& b, float threshold = 0.2f, int holdOff = 2000)
{
    std::vector<int> found;
    // Starting one hold-off before the buffer lets a hit on sample 0 count, since 0 - (-2000)
    // already meets the hold-off.
    int last = -holdOff;
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (std::abs (b.getSample (0, i)) > threshold && i - last >= holdOff)
        {
            found.push_back (i);
            // A loud sample inside the hold-off also moves last, in the branch below, so a ringing
            // hit keeps extending its own hold-off. A new onset needs 2000 samples, about 42 ms,
            // without a loud one.
            last = i;
        }
        else if (std::abs (b.getSample (0, i)) > threshold)
            last = i;
    return found;
}
} // namespace

TEST (StretchAndPitch, AlwaysGivesExactlyTheAskedLength)
{
    struct Case
    {
        int in, out;
        double semis;
        bool loop;
    };
    const Case cases[] = {
        { 48000, 64000, 0.0, true }, { 48000, 36000, 3.0, true }, { 48000, 48000, 0.0, false },
        { 12000, 20000, 0.0, true },                            // a loop under 0.35 s: the margin is the loop itself
        { 12000, 9000, -2.0, true }, { 4095, 6000, 0.0, true }, // too short for the stretcher
        { 3000, 8000, 5.0, false },  { 100, 37, 0.0, true },      { 9000, 2000, 0.0, true }, // an output too short for the stretcher: WSOLA
    };
    // Both engines run the whole table, so the length promise is held for growing, shrinking,
    // looped, unlooped and very short inputs alike.
    for (const auto engine : { StretchEngine::finer, StretchEngine::faster })
        for (const auto& c : cases)
        {
            const auto result = stretchAndPitch (sine (330.0, rate, c.in), c.out, c.semis, rate, c.loop, false, engine);
            ASSERT_EQ (result.getNumChannels(), 2);
            EXPECT_EQ (result.getNumSamples(), c.out) << c.in << " -> " << c.out;
            EXPECT_TRUE (allFinite (result));
        }
}

TEST (StretchAndPitch, NothingToDoGivesACopy)
{
    // The input is mono on purpose: a target of zero or less hands back the input as it is, still
    // one channel, whereas a real stretch returns two. An empty input stays empty even though 1000
    // samples are asked for.
    const auto input = sine (330.0, rate, 5000, 1);
    EXPECT_EQ (stretchAndPitch (input, 0, 0.0, rate, true, false).getNumSamples(), 5000);
    EXPECT_EQ (stretchAndPitch (input, -4, 0.0, rate, true, false).getNumChannels(), 1);
    EXPECT_EQ (stretchAndPitch (juce::AudioBuffer<float>(), 1000, 0.0, rate, true, false).getNumSamples(), 0);
}

TEST (StretchAndPitch, FourBarLoopFrom90To120KeepsItsPitch)
{
    // 512000 samples in and 384000 out, so the loop plays in three quarters of its time. Plain
    // resampling would raise 440 Hz to about 587 Hz, which is inside the searched band and some
    // 498 cents off.
    const int in = barsAt (90.0, 4), out = barsAt (120.0, 4);
    for (const auto engine : { StretchEngine::finer, StretchEngine::faster })
    {
        const auto result = stretchAndPitch (sine (440.0, rate, in), out, 0.0, rate, true, false, engine);
        ASSERT_EQ (result.getNumSamples(), out);
        const double hz = spectralPeakHz (result, rate, out / 2, out / 2 + 16384, 200.0, 900.0);
        EXPECT_LT (std::abs (cents (hz, 440.0)), 5.0) << (engine == StretchEngine::finer ? "finer" : "faster");
        // the level holds across the whole result, seam included
        EXPECT_GT (rms (result, 0, 0, 2400), 0.25);
        // The first and last 50 ms are measured because a loop joins there; a fade at either end
        // would be heard as a dip on each repeat.
        EXPECT_GT (rms (result, 0, out - 2400, out), 0.25);
        EXPECT_GT (rms (result, 1, out / 2, out / 2 + 2400), 0.25);
    }
}

TEST (StretchAndPitch, ShiftsBySemitones)
{
    struct Case
    {
        double semis;
        bool formants;
    };
    const Case cases[] = { { 12.0, false }, { -12.0, false }, { 7.0, false }, { -3.0, true }, { 12.0, true } };
    // Input and output are both two seconds long, so the pitch shift is the only change asked for.
    const int length = 96000;
    for (const auto& c : cases)
    {
        const auto result = stretchAndPitch (sine (220.0, rate, length), length, c.semis, rate, false, c.formants);
        ASSERT_EQ (result.getNumSamples(), length);
        // Equal temperament: 12 semitones double 220 Hz to 440, -12 halve it to 110, and 7 give
        // about 329.6. The 80 to 1000 Hz search below takes in each target of the table.
        const double want = 220.0 * std::pow (2.0, c.semis / 12.0);
        const double hz = spectralPeakHz (result, rate, 24000, 24000 + 16384, 80.0, 1000.0);
        EXPECT_LT (std::abs (cents (hz, want)), 10.0) << c.semis << (c.formants ? " formants" : "");
    }
}

TEST (WsolaStretch, KeepsPitchAndLengthAndLeavesShortInputAlone)
{
    const auto input = sine (500.0, rate, 24000);
    for (const int out : { 12000, 24000, 36000, 50001 })
    {
        const auto result = wsolaStretch (input, out, true);
        ASSERT_EQ (result.getNumSamples(), out);
        // The window ends at sample 10240, so it fits inside the shortest output of 12000.
        EXPECT_LT (std::abs (cents (spectralPeakHz (result, rate, 2048, 2048 + 8192, 200.0, 1000.0), 500.0)), 10.0) << out;
    }

    // One sample under 4096, the input comes back as it is, at 4095 samples and not the 9000 asked
    // for. A caller that needs the exact length must deal with this itself; stretchAndPitch does
    // give the asked length for an input of 4095.
    const auto shortInput = sine (500.0, rate, 4095);
    const auto unchanged = wsolaStretch (shortInput, 9000, true);
    ASSERT_EQ (unchanged.getNumSamples(), 4095);
    for (int i = 0; i < 4095; i += 101)
        EXPECT_EQ (unchanged.getSample (1, i), shortInput.getSample (1, i));
    EXPECT_EQ (wsolaStretch (input, 0, true).getNumSamples(), 24000);
}

TEST (WsolaStretch, OpensOnTheInputItself)
{
    // a sine that starts at its peak: the stretch's first samples are the input's, not a fade from silence
    auto input = sine (500.0, rate, 24000);
    // Overwrites the fixture with a cosine, whose first sample is 0.5. A sine starts at zero,
    // where a fade-in would hardly show.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (ch, i, 0.5f * (float) std::cos (2.0 * juce::MathConstants<double>::pi * 500.0 * i / rate));
    for (const bool loop : { false, true })
        for (const int out : { 12000, 36000 })
        {
            const auto result = wsolaStretch (input, out, loop);
            // 256 samples cover more than two and a half of the tone's 96-sample periods, so a
            // late or shifted start fails as well as a fade.
            for (int i = 0; i < 256; ++i)
                ASSERT_NEAR (result.getSample (0, i), input.getSample (0, i), 1e-5) << i << (loop ? " loop " : " ") << out;
        }
}

TEST (BeatStretch, KeepsHitsOnTheSixteenthGrid)
{
    // one bar at 90 BPM with hits on sixteenths 0, 3, 4, 8, 10, 14, fitted to 120 and to 80 BPM
    const std::vector<int> steps{ 0, 3, 4, 8, 10, 14 };
    // 128000 samples make a sixteenth 8000 long, so the hits go in at 0, 24000, 32000, 64000,
    // 80000 and 112000.
    const int in = barsAt (90.0, 1);
    std::vector<int> at;
    for (const int s : steps)
        at.push_back ((int) ((juce::int64) in * s / 16));
    const auto loop = clicks (at, in);

    for (const double bpm : { 120.0, 80.0 })
    {
        const int out = barsAt (bpm, 1);
        const auto result = beatStretch (loop, out, 1);
        ASSERT_EQ (result.getNumSamples(), out);
        const auto found = onsets (result);
        // The count must match before the loop below indexes found, and it also catches a hit that
        // was lost or sounded twice.
        ASSERT_EQ (found.size(), steps.size()) << bpm;
        // At 120 BPM the bar is 96000 samples, so step 3 belongs at 18000 and step 14 at 84000.
        // The tolerance of 0.003 * rate is 144 samples, or 3 ms.
        for (size_t i = 0; i < steps.size(); ++i)
            EXPECT_NEAR (found[i], (double) out * steps[i] / 16, 0.003 * rate) << bpm << " step " << steps[i];
        EXPECT_TRUE (allFinite (result));
    }
}

TEST (BeatStretch, LoopsWithoutHitsAndShortInputsStillFit)
{
    // no onset: one slice stretched whole
    const int in = barsAt (90.0, 2), out = barsAt (100.0, 2);
    const auto smooth = beatStretch (sine (200.0, rate, in), out, 2);
    ASSERT_EQ (smooth.getNumSamples(), out);
    EXPECT_GT (rms (smooth, 0, out / 2, out / 2 + 4800), 0.3);

    struct Case
    {
        int in, out, bars;
    };
    // A bar count of 0 and an input of only 50 samples must still give the asked length in two
    // channels.
    const Case cases[] = { { 3000, 4000, 1 }, { 3000, 4000, 0 }, { 20000, 15000, 0 }, { 50, 70, 1 } };
    for (const auto& c : cases)
    {
        const auto result = beatStretch (sine (200.0, rate, c.in), c.out, c.bars);
        EXPECT_EQ (result.getNumSamples(), c.out) << c.in << " bars " << c.bars;
        EXPECT_EQ (result.getNumChannels(), 2);
    }
}

TEST (TimeStretch, MonoInputsReadAsTwoEqualChannels)
{
    const auto mono = sine (300.0, rate, 30000, 1);
    // The calls differ in kind: a pitch shift, a short output with formants kept, WSOLA alone,
    // beat slicing, and beat slicing of a very short input. Each has to widen mono to two matching
    // channels.
    juce::AudioBuffer<float> results[] = {
        stretchAndPitch (mono, 40000, 2.0, rate, true, false),
        stretchAndPitch (mono, 2000, 0.0, rate, false, true),
        wsolaStretch (mono, 20000, false),
        beatStretch (mono, 25000, 1),
        beatStretch (sine (300.0, rate, 1000, 1), 1500, 1),
    };
    for (const auto& r : results)
    {
        ASSERT_EQ (r.getNumChannels(), 2);
        for (int i = 0; i < r.getNumSamples(); i += 11)
            ASSERT_NEAR (r.getSample (0, i), r.getSample (1, i), 1e-6) << i;
    }
}

namespace
{
double spectralCentroid (const juce::AudioBuffer<float>& b, double sampleRate, double lowHz, double highHz)
{
    return svtest::band (b, sampleRate, lowHz, highHz).centroid();
}

using svtest::medianPitch;

/** A vowel-like tone: the harmonics of 140 Hz shaped by one formant at 1 kHz. */
juce::AudioBuffer<float> oneFormantVowel (double seconds)
{
    const int n = (int) (seconds * rate);
    juce::AudioBuffer<float> b (1, n);
    b.clear();
    // Stops below 8 kHz, so the last harmonic is the 57th, at 7980 Hz.
    for (int h = 1; h * 140.0 < 8000.0; ++h)
    {
        // The level peaks at 1 kHz and falls off on both sides: about 0.0496 at 980 Hz, 0.039 at
        // 1120 Hz and 0.0086 at 140 Hz.
        const double hz = h * 140.0, level = 0.05 / std::sqrt (1.0 + std::pow ((hz - 1000.0) / 150.0, 2.0));
        // Adding h radians gives each harmonic its own starting phase, so their peaks don't pile
        // up at one instant.
        for (int i = 0; i < n; ++i)
            b.addSample (0, i, (float) (level * std::sin (juce::MathConstants<double>::twoPi * hz * i / rate + h)));
    }
    return b;
}
} // namespace

TEST (StretchAndPitch, AFormantScaleMovesAVoicesFormantsWhileLengthAndPitchStay)
{
    const auto library = testLibrary();
    SV_NEED_TEST_LIBRARY (library, "lmms/stringsnpads/chorus02.wav");
    const auto sung = sv::audioin::read (library.getChildFile ("lmms/stringsnpads/chorus02.wav"), sv::audioin::Layout::everyChannel, 5.0);
    ASSERT_GT (sung.buffer.getNumSamples(), 0);
    // From here on the recording's own rate is used, not the 48 kHz constant.
    const double r = sung.sampleRate;
    const int n = sung.buffer.getNumSamples();
    juce::AudioBuffer<float> voice (1, n);
    voice.copyFrom (0, 0, sung.buffer, 0, 0, n);
    const double pitch = medianPitch (voice, r);
    // Without a usable pitch here, the comparisons against it below would prove nothing.
    ASSERT_GT (pitch, 40.0);

    // Renders at one formant scale, checks that length, pitch and level held, and returns the
    // centroid. The checks are EXPECT because gtest's ASSERT macros return without a value and
    // can't be used in a lambda that returns one.
    const auto centroid = [&] (double scale)
    {
        const auto out = stretchAndPitch (voice, n, 0.0, r, false, true, StretchEngine::finer, scale);
        EXPECT_EQ (out.getNumSamples(), n);
        EXPECT_NEAR (medianPitch (out, r), pitch, 0.2) << "only the formants move at " << scale;
        EXPECT_NEAR (rms (out, 0, 0, n), rms (voice, 0, 0, n), 0.5 * rms (voice, 0, 0, n));
        return spectralCentroid (out, r, 300.0, 8000.0);
    };
    const double kept = centroid (1.0);
    EXPECT_NEAR (kept, spectralCentroid (voice, r, 300.0, 8000.0), 0.01 * kept);
    // For the recorded voice only the direction and a 4% move are asked for, though the scale is
    // 25%. The synthetic vowel in the next test is held to the full ratio.
    EXPECT_GT (centroid (1.25), 1.04 * kept);
    EXPECT_LT (centroid (0.8), 0.96 * kept);
}

TEST (StretchAndPitch, AFormantScaleCountsFromTheVoicesOwnFormantsWhateverThePitchShift)
{
    const auto vowel = oneFormantVowel (3.0);
    const int n = vowel.getNumSamples();
    const double own = spectralCentroid (vowel, rate, 300.0, 3000.0);
    for (const auto engine : { StretchEngine::finer, StretchEngine::finerShort })
    {
        const auto formants = [&] (double semitones, double scale)
        { return spectralCentroid (stretchAndPitch (vowel, n, semitones, rate, false, true, engine, scale), rate, 300.0, 3000.0); };
        const auto which = engine == StretchEngine::finer ? "finer" : "short window";
        for (const double semitones : { -2.0, 3.0 })
        {
            // Formants that followed the pitch would move by about 19% at +3 semitones, far
            // outside this 3%.
            EXPECT_NEAR (formants (semitones, 1.0), own, 0.03 * own) << which << " " << semitones;
            EXPECT_NEAR (formants (semitones, 1.0001), own, 0.03 * own) << which << " " << semitones << ": about 1 keeps them too";
            // The target has no pitch ratio in it. If the scale counted from already shifted
            // formants, +3 semitones would give 1.25 * 1.189, about 1.49 times the original
            // centroid, and fail.
            EXPECT_NEAR (formants (semitones, 1.25), 1.25 * own, 0.05 * own) << which << " " << semitones;
        }
    }
}
