// What the vocal chain panel's pictures draw: the compressor's curve shared with the processor, the
// alpha rule, the knob row's step, the spectrum trace, the EQ's response and labels, the saturation
// curve, the stereo correlation, the delay's echoes, the reverb's tail and the card's header and
// analysis box.

#include "ui/pages/vocals/VocalPictureRules.h"

#include "audio/chain/CompCurve.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace rules = sv::ui::vocalchain;
using Chain = sv::song::VocalChain;

TEST (VocalPictureRules, TheCompressorCurveRunsFromThresholdToRatioAndItsKneeMeetsBothStraightParts)
{
    const struct
    {
        float amount, threshold, ratio;
    } cases[] = { { 0.0f, -8.0f, 1.5f }, { 0.4f, -17.6f, 3.3f }, { 1.0f, -32.0f, 6.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.amount);
        sv::chain::Params p;
        p.compAmount = c.amount;
        const auto shape = sv::chain::compShape (c.amount);
        EXPECT_NEAR (shape.threshold, c.threshold, 1e-5);
        EXPECT_NEAR (shape.ratio, c.ratio, 1e-5);
        EXPECT_FLOAT_EQ (sv::chain::compCurve (p, c.threshold - 20.0f), c.threshold - 20.0f) << "well under it the voice passes";
        EXPECT_NEAR (sv::chain::compCurve (p, c.threshold + 20.0f), c.threshold + 20.0f / c.ratio, 1e-4) << "well over it, the ratio";
        // Looks 0.001 dB to each side of both knee edges. A knee of the wrong width or shape would
        // show as a step against the straight line there.
        for (const float edge : { -4.0f, 4.0f })
        {
            const float at = c.threshold + edge;
            // Where the straight part lies at the edge: output equals input below, threshold plus
            // edge over ratio above. For amount 0.4 the upper edge is at -13.6 dB in and -17.6 + 4
            // / 3.3 = -16.39 dB out.
            const float straight = edge < 0.0f ? at : c.threshold + edge / c.ratio;
            EXPECT_NEAR (sv::chain::compCurve (p, at - 1e-3f), straight - (edge < 0.0f ? 1e-3f : 1e-3f / c.ratio), 2e-3);
            EXPECT_NEAR (sv::chain::compCurve (p, at + 1e-3f), straight + (edge < 0.0f ? 1e-3f : 1e-3f / c.ratio), 2e-3);
        }
        // A quarter dB more at the input may raise the output by a quarter dB at most, so the
        // slope stays at 1 or less through the knee as well. The small extra allows for float
        // rounding.
        for (float in = -60.0f; in < 0.0f; in += 0.25f)
            EXPECT_LE (sv::chain::compCurve (p, in + 0.25f) - sv::chain::compCurve (p, in), 0.25f + 1e-5f)
                << "never louder than it came in";
    }
}

// Halves show the rounding: 0.7 x 255 = 178.5 goes down to 178, while 0.5 x 255 = 127.5 goes up to
// 128. Values outside 0 to 1 are clamped first, so -0.2 cannot wrap round to a bright byte.
TEST (VocalPictureRules, AlphasRoundHalvesToEvenAndTheDimFactorFollowsTheChainAndModule)
{
    const struct
    {
        float a;
        int byte;
    } cases[] = { { 0.38f, 97 }, { 0.7f, 178 }, { 0.5f, 128 }, { 0.05f, 13 }, { 0.0f, 0 }, { 1.0f, 255 }, { -0.2f, 0 }, { 1.7f, 255 } };
    for (const auto& c : cases)
        EXPECT_EQ ((int) rules::alphaByte (c.a), c.byte) << c.a;

    Chain chain;
    chain.on = true;
    EXPECT_EQ (rules::dimFactor (chain, 1), 1.0f);
    EXPECT_EQ (rules::dimFactor (chain, 2), 0.35f) << "Saturate starts off";
    chain.on = false;
    EXPECT_EQ (rules::dimFactor (chain, 1), 0.35f) << "the chain off dims every module";
}

// The rows fit (cw - 392) / shown, cut toward zero and capped at 124: 308 / 5 gives 61, and -92 /
// 5 gives -18. With no knobs shown the step is 124 rather than a division by zero. A caller must
// be ready for a step of 0 or less on narrow cards.
TEST (VocalPictureRules, TheKnobStepFillsThePictureWidthUpTo124AndCanReachZeroOrLess)
{
    const struct
    {
        int cw, shown, step;
    } cases[] = { { 1080, 5, 124 }, { 1080, 2, 124 }, { 700, 5, 61 }, { 700, 0, 124 }, { 392, 4, 0 }, { 300, 5, -18 }, { 600, 3, 69 } };
    for (const auto& c : cases)
        EXPECT_EQ (rules::knobStep (c.cw, c.shown), c.step) << c.cw << " " << c.shown;
}

TEST (VocalPictureRules, TheSpectrumTraceTakesTheLoudestNeighbourAndMapsMinus84ToMinus6)
{
    std::vector<float> spectrum (rules::spectrumBins, rules::spectrumFloor);
    // The loudest value of all is put into the bin that must be skipped, so reading it by mistake
    // would show up at 5 Hz.
    spectrum[0] = 0.0f; // the DC bin is never read
    spectrum[86] = -30.0f;
    spectrum[2047] = -20.0f;
    EXPECT_EQ (rules::spectrumLevel (spectrum, 1000.0), -30.0f) << "1000 Hz is bin 85, its neighbour 86 is louder";
    // One hertz below bin 85 the bin number is cut down to 84, not rounded up to 85. Rounding
    // would bring bin 86 into reach and return -30.
    EXPECT_EQ (rules::spectrumLevel (spectrum, 85.0 * rules::binHz - 1.0), rules::spectrumFloor) << "bin 84 reaches only 83..85";
    EXPECT_EQ (rules::spectrumLevel (spectrum, 5.0), rules::spectrumFloor);
    EXPECT_EQ (rules::spectrumLevel (spectrum, 40000.0), -20.0f) << "past the top, the last bin";

    const struct
    {
        float dB, height;
    } heights[] = { { -100.0f, 0.0f }, { -84.0f, 0.0f }, { -45.0f, 0.5f }, { -6.0f, 1.0f }, { 3.0f, 1.0f } };
    // The height is (dB + 84) / 78, clamped to 0 and 1, so -45 lies 39 of 78 dB up, at one half.
    for (const auto& h : heights)
        EXPECT_NEAR (rules::spectrumHeight (h.dB), h.height, 1e-6) << h.dB;
}

TEST (VocalPictureRules, TheEqResponseIsTheFiveSectionsWithTheCutAtMinus3)
{
    Chain chain;
    chain.eqLowCutHz = 100.0f;
    EXPECT_NEAR (rules::eqResponseDb (chain, 100.0), -3.0, 0.1) << "the two high-passes make a Butterworth cut";
    EXPECT_NEAR (rules::eqResponseDb (chain, 1000.0), 0.0, 0.05);
    // 25 Hz is two octaves under the cut. Two second-order high-passes fall by 24 dB per octave,
    // about 48 dB here, where a single one would reach only about 24.
    EXPECT_LT (rules::eqResponseDb (chain, 25.0), -40.0);

    chain.eqMudDb = -9.0f;
    chain.mudHz = 400.0f;
    chain.eqAirDb = 6.0f;
    // At 400 Hz the 100 Hz cut has practically no effect left, so the reading is the mud band's
    // gain alone.
    EXPECT_NEAR (rules::eqResponseDb (chain, 400.0), -9.0, 0.3);
    // Measured far above the shelf's corner, where it has nearly reached its full gain; closer to
    // the corner it would read less than 6.
    EXPECT_NEAR (rules::eqResponseDb (chain, 19000.0), 6.0, 0.5) << "the air shelf";
    chain.on = false;
    EXPECT_NEAR (rules::eqResponseDb (chain, 400.0), -9.0, 0.3) << "drawn whether or not the EQ is on";
}

// The cut has no gain, so its active label ends after the frequency, while the others print theirs
// even at 0.0 dB. From 1000 Hz on the frequency turns to thousands with one decimal; below that it
// is a whole number, so 90.4 shows as 90.
TEST (VocalPictureRules, ThePointsShowTheirFrequencyAndGainOnlyWhileActive)
{
    Chain chain;
    chain.eqLowCutHz = 90.4f;
    chain.mudHz = 300.0f;
    chain.eqMudDb = -4.5f;
    chain.presenceHz = 3000.0f;
    chain.eqPresenceDb = 2.0f;
    chain.airHz = 12500.0f;
    const struct
    {
        int point;
        bool active;
        const char* text;
    } cases[] = {
        { 0, false, "CUT" },
        { 0, true, "CUT  90" },
        { 1, true, "MUD  300  -4.5 dB" },
        { 2, true, "PRESENCE  3.0k  2.0 dB" },
        { 3, true, "AIR  12.5k  0.0 dB" },
        { 3, false, "AIR" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (rules::pointLabel (chain, c.point, c.active), c.text);
    EXPECT_EQ (rules::pointFrequency (999.4), "999");
    EXPECT_EQ (rules::pointFrequency (1000.0), "1.0k");
}

// Gain reductions arrive as negative dB, and the fill is -dB / 18 held between 0 and 1. So -9
// fills half, and -30 fills no more than -18 does.
TEST (VocalPictureRules, TheMeterFills18DbAndAPositiveValueLeavesItEmpty)
{
    const struct
    {
        float dB, fill;
    } cases[] = { { 0.0f, 0.0f }, { 2.0f, 0.0f }, { -9.0f, 0.5f }, { -18.0f, 1.0f }, { -30.0f, 1.0f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (rules::meterFill (c.dB), c.fill) << c.dB;
}

TEST (VocalPictureRules, TheSentencesReadTheKnobsRoundedHalvesToEven)
{
    EXPECT_EQ (rules::compSentence (0.4f),
               "Above -18 dB the voice is turned down 3.3 : 1, gently around the bend. The quiet words come up to meet the loud ones.");
    // 0.4375 is chosen because -8 - 24 x 0.4375 is exactly -18.5, a half that float holds without
    // error. Rounding halves away from zero would print -19.
    EXPECT_TRUE (rules::compSentence (0.4375f).startsWith ("Above -18 dB")) << "-18.5 goes to the even -18";
    EXPECT_TRUE (rules::compSentence (1.0f).startsWith ("Above -32 dB the voice is turned down 6.0 : 1"));
    EXPECT_EQ (rules::widthSentence (220.4f),
               "Play the song to see it. Wider looks like a cloud; centred, a straight line up. Below 220 Hz "
               "stays in the middle so it hits on phones and in clubs.");
}

// The curve is scaled so that an input of 0.12 comes out as 0.12 at any drive. Quiet singing
// therefore keeps its level when the knob is turned, and only louder notes bend.
TEST (VocalPictureRules, SaturationKeepsZeroAndTheSmallLevelAndMixZeroIsUnity)
{
    for (const float drive : { 0.0f, 0.2f, 0.7f, 1.0f })
    {
        EXPECT_NEAR (rules::saturate (0.0f, drive, 1.0f), 0.0f, 1e-6) << drive;
        EXPECT_NEAR (rules::saturate (0.12f, drive, 1.0f), 0.12f, 1e-6) << drive;
        EXPECT_NEAR (rules::saturate (1.3f, drive, 0.0f), 1.3f, 1e-6) << "no mix, no bend";
        EXPECT_LT (rules::saturate (1.3f, drive, 1.0f), 1.3f) << "a loud note is bent down";
    }
    // With no drive the curve is still a tanh, not a straight line: 0.8 comes out at about 0.667.
    EXPECT_NEAR (rules::saturate (0.8f, 0.0f, 1.0f), std::tanh (0.8) / std::tanh (0.12) * 0.12, 1e-5) << "no drive: tanh scaled";
    // Half mix is the plain average of the bent and the untouched value.
    EXPECT_NEAR (rules::saturate (0.8f, 0.5f, 0.5f), 0.5f * (rules::saturate (0.8f, 0.5f, 1.0f) + 0.8f), 1e-6) << "the mix blends";
}

// Only the even indices count, here 0.1, -0.3 and 0.4. When either side has no energy at those
// places the usual quotient would divide by zero, so the result is set to 1, the same as for a
// mono signal.
TEST (VocalPictureRules, TheCorrelationReadsEverySecondSampleAndSilenceReadsOne)
{
    const std::vector<float> empty;
    EXPECT_EQ (rules::correlation (empty, empty), 1.0f);
    const std::vector<float> ramp{ 0.1f, 0.5f, -0.3f, 0.2f, 0.4f, -0.6f };
    std::vector<float> opposite, silent (ramp.size(), 0.0f), oddOnly (ramp);
    for (const float v : ramp)
        opposite.push_back (-v);
    // Clears the samples that are read and leaves the others loud, so a version reading every
    // sample would not see silence. Both sides are equal, though, so the flipped case below is the
    // one that tells the two apart by value.
    for (size_t i = 0; i < oddOnly.size(); i += 2)
        oddOnly[i] = 0.0f;
    EXPECT_NEAR (rules::correlation (ramp, ramp), 1.0f, 1e-6);
    EXPECT_NEAR (rules::correlation (ramp, opposite), -1.0f, 1e-6);
    EXPECT_EQ (rules::correlation (ramp, silent), 1.0f) << "one silent side";
    EXPECT_EQ (rules::correlation (oddOnly, oddOnly), 1.0f) << "the odd samples are not read: both sides silent";
    std::vector<float> flipped (ramp);
    for (size_t i = 1; i < flipped.size(); i += 2)
        flipped[i] = -flipped[i];
    EXPECT_NEAR (rules::correlation (ramp, flipped), 1.0f, 1e-6) << "flipping only odd samples changes nothing";
}

// The first echo has the level mix x 1.25 and each later one is scaled by the feedback. Echoes end
// where they become too quiet or where two bars are full, whichever comes first.
TEST (VocalPictureRules, EchoesFollowTheTempoNoteAndFeedbackWithinTwoBars)
{
    Chain chain;
    chain.delayNote = 2;
    chain.delayMix = 0.4f;
    chain.delayFeedback = 0.0f;
    auto e = rules::echoes (chain, 120.0);
    EXPECT_DOUBLE_EQ (e.beat, 0.5);
    EXPECT_DOUBLE_EQ (e.spacing, 0.25);
    EXPECT_EQ (e.count, 1) << "an eighth without feedback: one echo";
    // 0.4 x 1.25 = 0.5; with feedback at 0 the next echo would have no level, so the count stays
    // at 1.
    EXPECT_FLOAT_EQ (e.levels[0], 0.5f);

    chain.delayMix = 0.015f;
    EXPECT_EQ (rules::echoes (chain, 120.0).count, 0) << "mix x 1.25 under 0.02 shows none";

    chain.delayMix = 1.0f;
    chain.delayFeedback = 1.0f;
    e = rules::echoes (chain, 20.0);
    EXPECT_DOUBLE_EQ (e.beat, 1.5) << "under 40 BPM drawn as at 40";
    // At 40 BPM eight beats last 12 s, and eighths 0.75 s apart fit 16 times. The last is still at
    // about 0.11, well over 0.02, so here it is the time that ends the row, not the level.
    EXPECT_EQ (e.count, 16) << "eighths across eight beats, each one 0.85 of the last";
    EXPECT_LE (e.count, rules::maxEchoes);
    EXPECT_NEAR (e.levels[1], 1.25f * 0.85f, 1e-6);
    EXPECT_NEAR (e.levels[15], 1.25f * std::pow (0.85f, 15.0f), 1e-5);

    // At 60 BPM a beat lasts one second, so the spacings read directly as beats. An index outside
    // the known notes, such as 7, falls back to 0.75.
    const struct
    {
        int note;
        double spacing;
    } notes[] = { { 0, 1.0 }, { 1, 0.75 }, { 2, 0.5 }, { 7, 0.75 } };
    for (const auto& n : notes)
    {
        chain.delayNote = n.note;
        EXPECT_DOUBLE_EQ (rules::echoes (chain, 60.0).spacing, n.spacing) << n.note;
    }
}

TEST (VocalPictureRules, TheReverbTailSpansAtLeastThreeSeconds)
{
    Chain chain;
    chain.reverbSize = 1.0f;
    chain.reverbPreDelayMs = 40.0f;
    auto t = rules::reverbTail (chain);
    EXPECT_NEAR (t.decay, 4.7, 1e-9);
    EXPECT_NEAR (t.span, 5.64, 1e-9);
    EXPECT_EQ ((int) t.span, 5) << "labels 0s to 5s";
    EXPECT_NEAR (t.pre, 0.04, 1e-9);
    chain.reverbSize = 0.0f;
    t = rules::reverbTail (chain);
    EXPECT_NEAR (t.decay, 0.5, 1e-9);
    EXPECT_EQ (t.span, 3.0);
}

TEST (VocalPictureRules, TheHeaderNameAndTheAnalysisBoxGiveWayOnSmallPanels)
{
    EXPECT_EQ (rules::nameWidth (rules::Card (636, 740)), 0);
    EXPECT_EQ (rules::nameWidth (rules::Card (637, 740)), 1);
    // The width no longer grows pixel for pixel by here: 1400 - 636 would be 764, but 444 is the
    // most this card gives.
    EXPECT_EQ (rules::nameWidth (rules::Card (1400, 740)), 444);

    // Module 5 needs 36 pixels more height than module 0 before the box fits, 677 against 641.
    // Module 6 is already shown at 660, so the higher limit does not simply apply to later
    // modules.
    const struct
    {
        int height, selected;
        bool shown;
    } boxes[] = { { 640, 0, false }, { 641, 0, true }, { 676, 5, false }, { 677, 5, true }, { 660, 6, true }, { 300, 0, false } };
    for (const auto& b : boxes)
        EXPECT_EQ (rules::analysisBox (rules::Card (1120, b.height), b.selected).shown, b.shown) << b.height << " " << b.selected;

    const auto full = rules::analysisBox (rules::Card (1120, 760), 0);
    ASSERT_EQ (full.textHeight(), 102);
    // A height of 102 holds five lines, so the sixth opens a second column. Two columns are the
    // most, and of 14 lines the last four are left out.
    const struct
    {
        int lines, columns, shown;
    } texts[] = { { 1, 1, 1 }, { 5, 1, 5 }, { 6, 2, 6 }, { 10, 2, 10 }, { 14, 2, 10 } };
    for (const auto& t : texts)
    {
        EXPECT_EQ (rules::analysisColumns (t.lines, full.textHeight()), t.columns) << t.lines;
        EXPECT_EQ (rules::analysisLinesShown (t.lines, full.textHeight()), t.shown) << t.lines;
    }
    EXPECT_EQ (rules::analysisLinesShown (3, 0), 0) << "no room, no lines";
}
} // namespace
