// The grains page's drawing rules: the grain shapes and the filter curve, the grain trail, the
// display's texts, the meter and the index maps of the waveform bars and the cells.

#include "ui/pages/grains/GrainsDrawRules.h"

#include <gtest/gtest.h>

namespace
{
namespace rules = sv::ui::grains;
using sv::grains::Settings;

// Feeds plain numbers to the functions behind the grains page's drawing and compares the results
// with values worked out by hand; no component is made or painted. Most of these functions are
// checked as results of their arguments alone, but stepTrail keeps its state in the x and alpha
// passed to it, so the order of calls matters in its test. Many cases lie outside the normal range
// on purpose, to fix where a value is held or what stands for nothing to draw.
TEST (GrainsDrawRules, EveryShapePeaksAtOneAndEndsNearZero)
{
    for (int env = 0; env < sv::grains::numEnvs; ++env)
    {
        float top = 0.0f;
        for (int i = 0; i < rules::shapePoints; ++i)
        {
            // Steps of 1/80 land exactly on 0.5 at i = 40, so a shape that reaches 1 only in its
            // middle, like the triangle, is still caught at its top.
            const float v = rules::shapeValue (env, (float) i / 80.0f);
            EXPECT_GE (v, 0.0f) << env;
            EXPECT_LE (v, 1.0f) << env;
            top = juce::jmax (top, v);
        }
        EXPECT_NEAR (top, 1.0f, 1.0e-4f) << sv::grains::envName (env);
        EXPECT_NEAR (rules::shapeValue (env, 0.0f), 0.0f, 1.0e-4f) << sv::grains::envName (env);
        EXPECT_NEAR (rules::shapeValue (env, 1.0f), 0.0f, 1.0e-4f) << sv::grains::envName (env);
    }
    // Where they differ: the flat tops start at 0.12 and 0.03, the triangle is half way at a quarter.
    EXPECT_FLOAT_EQ (rules::shapeValue (3, 0.12f), 1.0f);
    // Half way up the rise: 0.06 / 0.12 = 0.5.
    EXPECT_NEAR (rules::shapeValue (3, 0.06f), 0.5f, 1.0e-5f);
    EXPECT_FLOAT_EQ (rules::shapeValue (4, 0.03f), 1.0f);
    EXPECT_FLOAT_EQ (rules::shapeValue (2, 0.25f), 0.5f);
    EXPECT_NEAR (rules::shapeValue (1, 0.25f), 0.5f, 1.0e-5f);
    EXPECT_LT (rules::shapeValue (0, 0.25f), 0.3f) << "the gaussian is narrower than the hann";
    EXPECT_FLOAT_EQ (rules::shapeValue (9, 0.5f), 1.0f) << "a shape from outside 0..4 draws as the last";
}

TEST (GrainsDrawRules, TheFilterCurveIsFlatUntilACutBendsIt)
{
    // True when every point of the curve sits at 340.25, the height of 0 dB. A larger y is lower
    // on the screen.
    const auto flat = [] (const Settings& s)
    {
        for (int i = 0; i < rules::filterPoints; ++i)
            if (std::abs (rules::filterY (rules::filterDb (s, rules::filterHz (i))) - 340.25f) > 1.0e-3f)
                return false;
        return true;
    };
    Settings off;
    EXPECT_TRUE (flat (off));
    Settings dry;
    dry.hpOn = dry.lpOn = true;
    dry.hpHz = 800.0f;
    dry.filterMix = 0.0f;
    EXPECT_TRUE (flat (dry)) << "mix 0 is the dry signal";

    EXPECT_FLOAT_EQ (rules::filterHz (0), 20.0f);
    EXPECT_NEAR (rules::filterHz (100), 20000.0f, 0.5f);

    Settings lowCut;
    lowCut.hpOn = true;
    lowCut.hpHz = 400.0f;
    // The resonance also shapes the low cut, although its name starts with lp: 0 gives the Q of
    // 0.707 checked below and 1 gives 6.707.
    lowCut.lpRes = 0.0f;
    // Twenty times below its corner a second-order cut passes about (20 / 400)^2 = 0.0025, or -52
    // dB, so the floor of -30 has to catch it.
    EXPECT_FLOAT_EQ (rules::filterDb (lowCut, 20.0f), -30.0f) << "clamped at the graph's floor";
    EXPECT_GT (rules::filterY (rules::filterDb (lowCut, 20.0f)), 380.0f) << "the left end bends down";
    EXPECT_NEAR (rules::filterDb (lowCut, 20000.0f), 0.0f, 0.01f) << "and the right stays";
    EXPECT_NEAR (rules::filterDb (lowCut, 400.0f), 20.0f * std::log10 (0.707f), 0.01f) << "Q at the corner";

    Settings resonant = lowCut;
    resonant.lpRes = 1.0f; // Q 6.707: a peak of +16.5 dB at the corner
    EXPECT_NEAR (rules::filterDb (resonant, 400.0f), 20.0f * std::log10 (6.707f), 0.01f);
    resonant.lpRes = 3.0f;
    // A resonance held at 1 would stop near 16.5 dB, so reaching 18 shows that the limit acts on
    // the gain, not on the resonance.
    EXPECT_FLOAT_EQ (rules::filterDb (resonant, 400.0f), 18.0f) << "clamped at the top";

    Settings half = lowCut;
    half.filterMix = 0.5f;
    // The filtered half adds almost nothing at 20 Hz, which leaves 0.5 of the signal, about -6 dB.
    EXPECT_NEAR (rules::filterDb (half, 20.0f), 20.0f * std::log10 (0.5f), 0.05f) << "half the dry signal stays";

    Settings broken;
    broken.lpOn = true;
    // A corner of 0 Hz could put a zero under a division; the curve must still get a finite
    // number.
    broken.lpHz = 0.0f;
    EXPECT_TRUE (std::isfinite (rules::filterDb (broken, 1000.0f)));
}

TEST (GrainsDrawRules, AnIdleSlotFadesByAFifthEachPaintAndASoundingOneJumps)
{
    const auto g = rules::geometry (1064, 644, 8);
    float x = 0.0f, alpha = 0.0f;
    rules::stepTrail (x, alpha, 0.5f, 1.0f, g);
    EXPECT_FLOAT_EQ (x, 18.0f + 0.5f * g.stripWidth);
    EXPECT_FLOAT_EQ (alpha, 1.0f);

    const float expected[] = { 0.8f, 0.64f, 0.512f };
    for (const float e : expected)
    {
        // A negative position marks an idle slot: alpha is multiplied by 0.8 and x is left alone.
        rules::stepTrail (x, alpha, -1.0f, 0.0f, g);
        EXPECT_NEAR (alpha, e, 1.0e-6f);
        EXPECT_FLOAT_EQ (x, 18.0f + 0.5f * g.stripWidth) << "an ended grain keeps its place";
    }
    const auto paintsUntilGone = [&g] (float level)
    {
        float px = 0.0f, a = 0.0f;
        rules::stepTrail (px, a, 0.2f, level, g);
        int paints = 0;
        while (a >= rules::faintestGrain)
        {
            rules::stepTrail (px, a, -1.0f, 0.0f, g);
            ++paints;
        }
        return paints;
    };
    // After 15 paints 0.8^15 is 0.035, still drawn; after 16 it is 0.028, too faint. From 0.15 the
    // same limit is passed at the eighth paint, going from 0.031 to 0.025.
    EXPECT_EQ (paintsUntilGone (1.0f), 16);
    EXPECT_EQ (paintsUntilGone (0.01f), 8) << "the weakest grain shows at 0.15";

    const struct
    {
        // The rows fit level * 1.6 held to 0.15..1: 0.05 gives 0.08 and is raised to 0.15, 0.5
        // gives 0.8, and 0.9 gives 1.44 and is cut to 1.
        float pos, level, alpha;
    } sounding[] = { { 0.0f, 0.05f, 0.15f }, { 0.3f, 0.5f, 0.8f }, { 1.0f, 0.9f, 1.0f } };
    for (const auto& c : sounding)
    {
        rules::stepTrail (x, alpha, c.pos, c.level, g);
        EXPECT_FLOAT_EQ (alpha, c.alpha) << c.level;
        EXPECT_FLOAT_EQ (x, g.stripXOf (c.pos));
    }
    rules::stepTrail (x, alpha, 3.0f, 0.5f, g);
    EXPECT_FLOAT_EQ (x, g.stripXOf (1.0f)) << "a place past the end stays on the strip";

    EXPECT_EQ (rules::alphaByte (-0.2f), 0);
    // 0.45 * 255 = 114.75, rounded to 115 (0x73), not cut to 114.
    EXPECT_EQ (rules::alphaByte (0.45f), 0x73);
    EXPECT_EQ (rules::alphaByte (1.5f), 255);
}

TEST (GrainsDrawRules, HeaderPillAndPlayTexts)
{
    // The length is samples over rate, 141120 / 44100 = 3.2 s, and a rate of 0 must give 0.0
    // instead of dividing. A tempo of 0 or an empty key drops its part along with the separator.
    const struct
    {
        double rate;
        int samples;
        double bpm;
        const char* key;
        const char* text;
    } headers[] = {
        { 44100.0, 141120, 120.0, "", "44.1 KHZ   /   3.2 S   /   120 BPM" },
        { 48000.0, 96000, 0.0, "", "48 KHZ   /   2.0 S" },
        { 22050.0, 22050, 0.0, "C# minor", "22 KHZ   /   1.0 S   /   C# MINOR" },
        { 44100.0, 44100, 89.6, "A", "44.1 KHZ   /   1.0 S   /   90 BPM   /   A" },
        { 0.0, 100, 0.0, "", "0 KHZ   /   0.0 S" },
    };
    for (const auto& h : headers)
        EXPECT_EQ (rules::headerText (h.rate, h.samples, h.bpm, h.key), h.text);

    EXPECT_EQ (rules::pillText (60, 1), "PLAYING C3");
    // The second argument counts the notes held, so the suffix is one less than it.
    EXPECT_EQ (rules::pillText (60, 3), "PLAYING C3 +2");
    EXPECT_EQ (rules::pillText (73, 2), "PLAYING C#4 +1");

    EXPECT_EQ (rules::playText (12, sv::grains::modeHold), "12 GRAINS");
    EXPECT_EQ (rules::playText (0, sv::grains::modeStep), "PLAY: KEYS A-K, MIDI OR HOLD NOTE  (PLAY THE SONG TO STEP)");
    EXPECT_EQ (rules::playText (0, sv::grains::modeKeys), "PLAY: KEYS A-K, MIDI OR HOLD NOTE");
    EXPECT_EQ (rules::cellsCaption (sv::grains::modeHold), "CELLS  (USED IN STEP AND KEYS)");
    EXPECT_EQ (rules::cellsCaption (sv::grains::modeStep), "CELLS  (CLICK: PICK   DRAG SIDEWAYS: ANOTHER CHOP   RIGHT-CLICK: MORE)");
    EXPECT_EQ (rules::cellsCaption (sv::grains::modeKeys), "CELLS  (C3 AND UP PLAY THEM)");
}

TEST (GrainsDrawRules, TheMessageShowsForUnder7SecondsAcrossTheCountersWrap)
{
    EXPECT_TRUE (rules::messageShown ("saved", 1000, 7999));
    EXPECT_FALSE (rules::messageShown ("saved", 1000, 8000));
    EXPECT_FALSE (rules::messageShown ("", 1000, 1000));
    const juce::uint32 nearWrap = 0xffffff00u;
    EXPECT_TRUE (rules::messageShown ("saved", nearWrap, 100u)) << "356 ms after the wrap";
    // The age is an unsigned difference, which survives the wrap: 256 ms before it plus 7000 after
    // it is 7256, past the limit.
    EXPECT_FALSE (rules::messageShown ("saved", nearWrap, 7000u));
}

TEST (GrainsDrawRules, TheMeterFillsSixtyDecibelsAndTurnsRedAboveTheTop)
{
    const struct
    {
        // The offset is measured down from the top of a 70 pixel meter covering 60 dB. A peak of
        // 0.1 is -20 dB, a third of the way down; 0.001 is -60 dB, the bottom, where silence is
        // held too.
        float peak, offset;
    } cases[] = { { 0.0f, 70.0f }, { 1.0f, 0.0f }, { 2.0f, 0.0f }, { 0.001f, 70.0f }, { 0.0001f, 70.0f }, { 0.1f, 70.0f / 3.0f } };
    for (const auto& c : cases)
        EXPECT_NEAR (rules::meterOffset (c.peak, 70.0f), c.offset, 1.0e-3f) << c.peak;
    EXPECT_FALSE (rules::meterHot (0.98f));
    EXPECT_TRUE (rules::meterHot (0.99f));
}

TEST (GrainsDrawRules, BarsAndCellBarsTakeTheirPeaksInsideTheOverview)
{
    // Both widths fit one bar per 2 pixels beyond the first 336, rounded down: 728 / 2 = 364 and
    // 1265 / 2 = 632.
    EXPECT_EQ (rules::barCount (1064), 364);
    EXPECT_EQ (rules::barCount (1601), 632);
    EXPECT_EQ (rules::barCount (300), 1) << "a page narrower than the strip still has one";

    EXPECT_EQ (rules::peakIndex (0.0f, 1024), 0);
    EXPECT_EQ (rules::peakIndex (0.5f, 1024), 512);
    EXPECT_EQ (rules::peakIndex (1.0f, 1024), 1023) << "the end takes the last peak";
    EXPECT_EQ (rules::peakIndex (-0.5f, 1024), 0);
    EXPECT_EQ (rules::peakIndex (0.99f, 10), 9) << "a short overview is read by its own length";
    // With no peaks there is no valid index, so -1 is returned, and peakAt reads an empty overview
    // as silence.
    EXPECT_EQ (rules::peakIndex (0.5f, 0), -1);
    EXPECT_FLOAT_EQ (rules::peakAt ({}, 0.5f), 0.0f);

    EXPECT_EQ (rules::cellBars (95.5f), 41);
    EXPECT_EQ (rules::cellBars (14.0f), 2) << "at least 2";
    EXPECT_EQ (rules::cellBars (0.0f), 2);

    // Chop 1 of 4 over the trims 0.2..0.6 runs from 0.3 to just under 0.4.
    const rules::Trims trims{ 0.2f, 0.6f };
    EXPECT_FLOAT_EQ (rules::cellBarFraction (trims, 1, 0, 10, 4), 0.3f);
    EXPECT_FLOAT_EQ (rules::cellBarFraction (trims, 1, 5, 10, 4), 0.35f);
    // Bars are read at their left edge, so the last of 10 sits at 0.3 + 0.9 * 0.1 = 0.39.
    EXPECT_LT (rules::cellBarFraction (trims, 1, 9, 10, 4), 0.4f);
}

TEST (GrainsDrawRules, OutOfRangeCellsChopsAndPositionsStayOnTheStrip)
{
    Settings s;
    s.cellChop[2] = 40;
    s.cellChop[3] = -3;
    EXPECT_EQ (rules::cellChopShown (s, 2, 8), 7);
    EXPECT_EQ (rules::cellChopShown (s, 3, 8), 0);
    s.mode = sv::grains::modeKeys;
    EXPECT_EQ (rules::cellChopShown (s, 2, 8), 2) << "keys mode plays the cell's own chop";

    EXPECT_EQ (rules::highlightedCell (-1, 8), -1);
    EXPECT_EQ (rules::highlightedCell (3, 8), 3);
    EXPECT_EQ (rules::highlightedCell (12, 8), -1) << "a cell beyond the chops is not drawn";
    // The cell is held to 15 before it is compared with the chops: 40 becomes 15, which 16 chops
    // have, while 12 stays 12, which 8 chops don't.
    EXPECT_EQ (rules::highlightedCell (40, 16), 15);

    Settings hold;
    hold.mode = sv::grains::modeHold;
    hold.trimStart = 0.2f;
    hold.trimEnd = 0.6f;
    hold.knob[sv::grains::knobPosition] = 0.5f;
    // In hold mode the position runs over the whole trimmed span: 0.2 + 0.5 * 0.4 = 0.4.
    EXPECT_FLOAT_EQ (rules::markerFraction (hold, 0, 8), 0.4f);
    hold.knob[sv::grains::knobPosition] = 7.0f;
    EXPECT_FLOAT_EQ (rules::markerFraction (hold, 0, 8), 0.6f) << "a position past 1 stops at the end trim";

    Settings step;
    step.knob[sv::grains::knobPosition] = 0.5f;
    step.chop[2][sv::grains::knobPosition] = 0.5f;
    // Here the position runs inside one chop: half way through chop 2 of 8 is 2.5 / 8 = 0.3125.
    EXPECT_FLOAT_EQ (rules::markerFraction (step, 2, 8), 2.5f / 8.0f);
    EXPECT_FLOAT_EQ (rules::markerFraction (step, -1, 8), 0.5f / 8.0f) << "none picked: the first chop";
    EXPECT_FLOAT_EQ (rules::markerFraction (step, 12, 8), 7.5f / 8.0f) << "a cell beyond the chops: the last";
    step.trimStart = 0.9f;
    step.trimEnd = 0.1f;
    const float f = rules::markerFraction (step, 2, 8);
    EXPECT_GE (f, 0.0f);
    EXPECT_LE (f, 1.0f) << "trims crossed by a host are put back in order";
}
} // namespace
