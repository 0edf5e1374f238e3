// The vocal chain panel's pure rules: the knobs' value texts, the module switch, the EQ points' drag,
// when a change is stored, the tap's ring read across its wrap and the live values' smoothing.

#include "ui/pages/vocals/VocalPanelRules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace rules = sv::ui::vocalchain;
using rules::ValueText;

// Checks the panel's rules as plain functions, with no editor, audio or message loop: literal
// values go in and the results are compared. The geometry builds up in steps, a Card from the
// panel's size, an EqPlot from the card, and from the plot the EQ points that a drag moves and a
// hit test finds. The rules that edit do so in place, on a VocalChain or on the live values passed
// to them, so several tests carry one object through successive calls and their steps depend on
// that order. Times are passed in as numbers, which lets the storing rule be tested without
// waiting.
TEST (VocalPanelRules, ValueTextsReadAsTheKnobsShowThem)
{
    // Many values sit beside a limit: 999.4 stays in Hz while 1000 turns to kHz, and 0.65 is still
    // medium while 0.66 is fast. -0.04 rounds to zero and must lose its minus sign, while 0.06
    // rounds up to +0.1.
    const struct
    {
        ValueText kind;
        double value;
        const char* text;
    } cases[] = {
        { ValueText::percent, 0.4, "40 %" },          { ValueText::percent, 1.0, "100 %" },
        { ValueText::decibels, 3.0, "+3.0 dB" },      { ValueText::decibels, -6.0, "-6.0 dB" },
        { ValueText::decibels, 0.0, "0.0 dB" },       { ValueText::decibels, 0.06, "+0.1 dB" },
        { ValueText::decibels, -0.04, "0.0 dB" },     { ValueText::frequency, 90.0, "90 Hz" },
        { ValueText::frequency, 999.4, "999 Hz" },    { ValueText::frequency, 6500.0, "6.5 kHz" },
        { ValueText::frequency, 1000.0, "1.0 kHz" },  { ValueText::tone, 0.02, "neutral" },
        { ValueText::tone, -0.029, "neutral" },       { ValueText::tone, -0.4, "darker 40" },
        { ValueText::tone, 0.25, "brighter 25" },     { ValueText::speed, 0.2, "smooth" },
        { ValueText::speed, 0.33, "medium" },         { ValueText::speed, 0.65, "medium" },
        { ValueText::speed, 0.66, "fast" },           { ValueText::milliseconds, 20.0, "20 ms" },
        { ValueText::milliseconds, 149.6, "150 ms" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (rules::valueText (c.kind, c.value), c.text) << c.value;
}

TEST (VocalPanelRules, TheKnobTableEditsTheChainsFieldsWithinTheirRangesAndStartsAtTheDefaults)
{
    ASSERT_EQ (rules::knobTable.size(), 22u);
    const sv::song::VocalChain fresh;
    // Modules may repeat but never go back: the knobs of one module stand together in the table,
    // and a new row has to go in beside its module's others.
    int lastModule = 0;
    for (const auto& k : rules::knobTable)
    {
        SCOPED_TRACE (k.caption);
        EXPECT_GE (k.module, lastModule) << "in module order";
        lastModule = k.module;
        EXPECT_LE (k.low, k.fallback);
        EXPECT_GE (k.high, k.fallback);
        // field is a pointer to a member of VocalChain, so each row reads its own value out of the
        // fresh chain. A default changed in only one of the two places fails here.
        EXPECT_FLOAT_EQ (fresh.*k.field, k.fallback) << "a chain the song does not give starts at the knob's default";
    }
    // Two knobs never edit the same field.
    for (size_t i = 0; i < rules::knobTable.size(); ++i)
        for (size_t j = i + 1; j < rules::knobTable.size(); ++j)
            EXPECT_NE (rules::knobTable[i].field, rules::knobTable[j].field) << i << " " << j;
}

TEST (VocalPanelRules, TheModuleSwitchBringsTheChainOnAndOnlyTurnsAModuleOffInAChainThatIsOn)
{
    sv::song::VocalChain chain;
    chain.on = false;
    chain.mods[1] = true;
    rules::switchModule (chain, 1); // on in a chain that is off: the chain comes on, the module stays
    EXPECT_TRUE (chain.on);
    EXPECT_TRUE (chain.mods[1]);
    rules::switchModule (chain, 1);
    EXPECT_FALSE (chain.mods[1]);
    EXPECT_TRUE (chain.on);

    chain.on = false;
    chain.mods[2] = false;
    rules::switchModule (chain, 2); // off: on with the chain
    EXPECT_TRUE (chain.on && chain.mods[2]);

    // The chain is on at this point from the step before, so each switch turns its module off at
    // the first call.
    chain.mods.fill (true);
    for (int i = 0; i < rules::numModules; ++i)
        rules::switchModule (chain, i);
    EXPECT_TRUE (std::none_of (chain.mods.begin(), chain.mods.end(), [] (bool m) { return m; }));
    EXPECT_TRUE (chain.on) << "every module off leaves the chain on";

    // 7 is one past the last module and -1 is what moduleAt gives for no row; both must leave the
    // chain untouched.
    const auto before = chain;
    rules::switchModule (chain, 7);
    rules::switchModule (chain, -1);
    EXPECT_EQ (chain, before);
}

TEST (VocalPanelRules, TheCardSitsCentredAndStopsGrowingAt1080By740)
{
    // The layout area stops at 1080 by 740 and keeps a margin of 20 px on each side, giving a card
    // of 1040 by 700. Centred in 1400 by 900 its left edge is (1400 - 1080) / 2 + 20 = 180 and its
    // top (900 - 740) / 2 + 20 = 100.
    const rules::Card big (1400, 900);
    EXPECT_EQ (big.bounds(), juce::Rectangle<int> (180, 100, 1040, 700));
    EXPECT_EQ (big.closeBox(), juce::Rectangle<int> (1170, 124, 30, 30));
    EXPECT_EQ (big.analyzeButton(), juce::Rectangle<int> (1034, 122, 122, 36));
    EXPECT_EQ (big.playButton(), juce::Rectangle<int> (696, 122, 76, 36));
    EXPECT_EQ (big.moduleRow (6), juce::Rectangle<int> (208, 100 + 118 + 312, 236, 46));

    const rules::Card odd (901, 601); // whole-number divisions drop the fraction
    EXPECT_EQ (odd.bounds(), juce::Rectangle<int> (450 - 430, 300 - 280, 861, 561));

    // Rows start at y 218 and follow every 52 px but are 46 px high, which leaves gaps of 6 px
    // that belong to no module. Row 0 covers x 208 to 443 and y 218 to 263.
    EXPECT_EQ (rules::moduleAt (big, 208, 218), 0);
    EXPECT_EQ (rules::moduleAt (big, 443, 218 + 45), 0);
    EXPECT_EQ (rules::moduleAt (big, 444, 218), -1) << "the row ends before its right edge";
    EXPECT_EQ (rules::moduleAt (big, 300, 218 + 47), -1) << "between the rows";
    EXPECT_EQ (rules::moduleAt (big, 300, 218 + 52), 1);
}

TEST (VocalPanelRules, DraggedEqPointsFollowTheMouseWithinTheirRanges)
{
    const rules::Card card (1080, 740);
    const rules::EqPlot plot (card);
    ASSERT_DOUBLE_EQ (plot.width, 664.0);
    const auto xOf = [&] (double hz) { return plot.x (hz); };

    // Both the chain and its EQ module start off, so the first drag has to turn them on itself.
    sv::song::VocalChain chain;
    chain.on = false;
    chain.mods[0] = false;

    // The cut follows only the frequency, whatever the height.
    rules::dragEqPoint (plot, chain, 0, xOf (150.0), plot.zeroY - 80.0);
    EXPECT_NEAR (chain.eqLowCutHz, 150.0, 0.01);
    EXPECT_FLOAT_EQ (chain.eqMudDb, 0.0f);
    EXPECT_TRUE (chain.on && chain.mods[0]) << "a drag switches the EQ and the chain on";
    // Far left of the plot the frequency would fall below the range, so it stops at the cut's
    // lowest value, 30 Hz.
    rules::dragEqPoint (plot, chain, 0, plot.left - 100.0, plot.zeroY + 300.0);
    EXPECT_FLOAT_EQ (chain.eqLowCutHz, 30.0f);

    // The member pointers let one loop check three points that edit different fields. Most rows
    // drag past a limit: for the mud point, 5000 Hz and 14 dB end at 900 Hz and 3 dB, and 20 Hz
    // and -40 dB at 120 Hz and -12 dB.
    const struct
    {
        int point;
        double hz, dB;
        float sv::song::VocalChain::*freq;
        float sv::song::VocalChain::*gain;
        float wantHz, wantDb;
    } drags[] = {
        { 1, 300.0, 1.5, &sv::song::VocalChain::mudHz, &sv::song::VocalChain::eqMudDb, 300.0f, 1.5f },
        { 1, 5000.0, 14.0, &sv::song::VocalChain::mudHz, &sv::song::VocalChain::eqMudDb, 900.0f, 3.0f },
        { 1, 20.0, -40.0, &sv::song::VocalChain::mudHz, &sv::song::VocalChain::eqMudDb, 120.0f, -12.0f },
        { 2, 3000.0, -10.0, &sv::song::VocalChain::presenceHz, &sv::song::VocalChain::eqPresenceDb, 3000.0f, -6.0f },
        { 2, 20000.0, 30.0, &sv::song::VocalChain::presenceHz, &sv::song::VocalChain::eqPresenceDb, 7000.0f, 9.0f },
        { 3, 1000.0, 4.0, &sv::song::VocalChain::airHz, &sv::song::VocalChain::eqAirDb, 5000.0f, 4.0f },
        { 3, 20000.0, -9.0, &sv::song::VocalChain::airHz, &sv::song::VocalChain::eqAirDb, 16000.0f, -6.0f },
    };
    for (const auto& d : drags)
    {
        SCOPED_TRACE (d.point);
        // dB to the mouse height the plot reads back: 88 px for 15 dB.
        rules::dragEqPoint (plot, chain, d.point, xOf (d.hz), plot.zeroY - d.dB / 15.0 * 88.0);
        // The frequency's tolerance grows with its value, since the way through a pixel position
        // and back into a float costs relative precision.
        EXPECT_NEAR (chain.*d.freq, d.wantHz, d.wantHz * 1e-4);
        EXPECT_NEAR (chain.*d.gain, d.wantDb, 1e-4);
        // The point is looked up where the limits left it, not where the mouse went. The hit
        // radius lies between 13 and 14 px.
        const auto at = rules::eqPoints (plot, chain)[(size_t) d.point];
        EXPECT_EQ (rules::eqPointAt (plot, chain, at.x + 13.0, at.y), d.point);
        EXPECT_EQ (rules::eqPointAt (plot, chain, at.x + 14.0, at.y), -1);
    }

    // A panel too narrow for a plot leaves every value as it was, finite.
    const rules::EqPlot flat (rules::Card (400, 740));
    // With no width, turning an x into a frequency would divide by zero. The drag must therefore
    // change nothing at all, not even switch the EQ on.
    ASSERT_EQ (flat.width, 0.0);
    const auto before = chain;
    rules::dragEqPoint (flat, chain, 2, 10.0, 10.0);
    EXPECT_EQ (chain, before);
}

TEST (VocalPanelRules, AChangeIsStoredOnlyAfter600QuietMsWithNothingHeld)
{
    // The pause must be longer than 600 ms: 1600 - 1000 is not enough, 601 is. A held knob or a
    // dragged point, any index but -1, blocks the store however long ago the change was.
    const struct
    {
        bool dirty, held;
        int point;
        juce::uint32 now, last;
        bool due;
    } cases[] = {
        { true, false, -1, 1600, 1000, false },       { true, false, -1, 1601, 1000, true },
        { false, false, -1, 9000, 1000, false },      { true, true, -1, 9000, 1000, false },
        { true, false, 2, 9000, 1000, false },        { true, false, -1, 400, 0xffffff00u, true }, // across the counter's wrap
        { true, false, -1, 100, 0xffffff00u, false },
    };
    // The times are unsigned, so their difference survives the counter's wrap: 0xffffff00 is 256
    // ms before it, which makes 400 a pause of 656 ms and 100 one of only 356 ms.
    for (const auto& c : cases)
        EXPECT_EQ (rules::commitDue (c.dirty, c.held, c.point, c.now, c.last), c.due) << c.now << " " << c.last;
}

TEST (VocalPanelRules, TheRingIsReadOldestFirstAcrossItsWrap)
{
    std::vector<float> ring ((size_t) rules::tapSize);
    // Each slot holds its own index, so the values read back show directly which slots were taken
    // and in what order.
    for (int i = 0; i < rules::tapSize; ++i)
        ring[(size_t) i] = (float) i;
    std::vector<float> out (4);
    // The position is the end of the read and is not itself included. Four samples ending before
    // slot 2 start at 2 - 4 + 8192 = 8190 and run over the wrap to slot 1.
    rules::readRing (ring.data(), 2, 4, out.data());
    EXPECT_EQ (out, (std::vector<float>{ 8190.0f, 8191.0f, 0.0f, 1.0f }));
    rules::readRing (ring.data(), 100, 4, out.data());
    EXPECT_EQ (out, (std::vector<float>{ 96.0f, 97.0f, 98.0f, 99.0f }));
}

TEST (VocalPanelRules, ReductionsDeepenAtOnceAndComeBack15PercentATick)
{
    float r = rules::followReduction (-2.0f, -8.0f, true);
    EXPECT_FLOAT_EQ (r, -8.0f);
    // A weaker reduction is approached by 15 % of the distance: -8 + 0.15 * 8 = -6.8.
    r = rules::followReduction (r, 0.0f, true);
    EXPECT_NEAR (r, -6.8f, 1e-5);
    // While stopped the value is damped once more after the usual step: -8 becomes -6.8 and then
    // -6.8 * 0.85 = -5.78.
    EXPECT_NEAR (rules::followReduction (-8.0f, 0.0f, false), -6.8f * 0.85f, 1e-5) << "damped while the song is stopped";

    std::vector<float> spectrum (rules::spectrumBins, -100.0f);
    std::vector<float> magnitudes (rules::spectrumBins, 0.0f);
    // A magnitude of 1024 counts as 0 dB, so a tenth of it is -20 dB. A magnitude of zero has no
    // logarithm and reads as the floor, -100 dB.
    magnitudes[10] = 1024.0f; // 0 dB
    magnitudes[11] = 1024.0f * 0.1f;
    rules::riseOrFall (spectrum, magnitudes.data());
    EXPECT_FLOAT_EQ (spectrum[10], 0.0f) << "a rise shows at once";
    EXPECT_NEAR (spectrum[11], -20.0f, 1e-4);
    EXPECT_FLOAT_EQ (spectrum[12], -100.0f);
    // The bin now aims at the floor and covers 12 % of the 100 dB to it, landing at -12 dB.
    magnitudes[10] = 0.0f;
    rules::riseOrFall (spectrum, magnitudes.data());
    EXPECT_NEAR (spectrum[10], -12.0f, 1e-4) << "a fall moves 12 % of the way";

    std::array<float, 2> reduction{ -4.0f, -1.0f };
    // Changes both arrays in place: each bin moves 8 % of the way to -100 dB, here from -12 to
    // -19.04, and each reduction keeps 85 %. A bin already at the floor stays there.
    rules::sink (spectrum, reduction);
    EXPECT_NEAR (spectrum[10], -12.0f + (-100.0f + 12.0f) * 0.08f, 1e-4);
    EXPECT_FLOAT_EQ (spectrum[12], -100.0f);
    EXPECT_FLOAT_EQ (reduction[0], -3.4f);
    EXPECT_FLOAT_EQ (reduction[1], -0.85f);
}
} // namespace
