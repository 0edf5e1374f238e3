/*
 * Computes the numbers and strings the grains page draws from settings and measurements passed in.
 * It keeps no state; stepTrail is the one function that writes to its arguments, the caller's x
 * and alpha, so its fade depends on how often it is called. For a cell's waveform, cellBarFraction
 * turns a bar into a fraction of the sound and peakAt turns a fraction into a level. The marker
 * and the cells read the settings through trims and clamps, so stored values out of range still
 * give a usable index.
 */
#include "ui/pages/grains/GrainsDrawRules.h"

#include "ui/pages/grains/GrainsRules.h"

#include <cmath>

namespace sv::ui::grains
{
namespace
{
    constexpr float trailFade = 0.8f;
    constexpr float weakestGrain = 0.15f, grainGain = 1.6f;

    // The filter graph: 70 pixels high from y 314 for -30 to +18 dB.
    constexpr float graphTop = 314.0f, graphHeight = 70.0f;
    constexpr float lowestDb = -30.0f, highestDb = 18.0f;

    constexpr float meterRange = 60.0f; // dB

    // Second-order response of a cut at u = corner / f (low cut) or f / corner (high cut).
    float cutGain (float u, float q)
    {
        const float a = 1.0f - u * u, b = u / q;
        return 1.0f / std::sqrt (a * a + b * b);
    }

    // At least 1, so it can be divided by and the last index is never negative.
    int chopsOf (int chops)
    {
        return juce::jmax (1, chops);
    }
} // namespace

float shapeValue (int env, float t)
{
    float v = 0.0f;
    switch (juce::jlimit (0, sv::grains::numEnvs - 1, env))
    {
        case 0:
        {
            // Lifted so the ends sit at 0 and scaled so the middle is 1.
            const float d = (t - 0.5f) / 0.16f;
            v = (std::exp (-0.5f * d * d) - 0.0075757f) / 0.9924243f;
            break;
        }
        case 1:
            v = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * t);
            break;
        case 2:
            v = 1.0f - std::abs (2.0f * t - 1.0f);
            break;
        case 3:
            // Straight ramps over the first and last 12 %, flat at 1 between: t = 0.06 gives 0.5.
            v = juce::jmin (1.0f, t / 0.12f, (1.0f - t) / 0.12f);
            break;
        default:
            v = juce::jmin (1.0f, t / 0.03f, (1.0f - t) / 0.03f);
            break;
    }
    return juce::jlimit (0.0f, 1.0f, v);
}

float filterHz (int i)
{
    // Equal steps in i are equal ratios: i = 50 gives 20 * sqrt (1000), about 632 Hz.
    return 20.0f * std::pow (1000.0f, (float) i / (float) (filterPoints - 1));
}

float filterDb (const sv::grains::Settings& s, float hz)
{
    // At its corner a cut's gain equals q, so no resonance means 0.707, about -3 dB. Both cuts use
    // this q.
    const float q = 0.707f + 6.0f * s.lpRes;
    float magnitude = 1.0f;
    if (s.hpOn)
        magnitude *= cutGain (s.hpHz / hz, q);
    if (s.lpOn)
        magnitude *= cutGain (hz / s.lpHz, q);
    const float k = juce::jlimit (0.0f, 1.0f, s.filterMix);
    float v = magnitude * k + (1.0f - k);
    if (!std::isfinite (v))
        v = 1.0f; // a corner of 0 Hz from a host: drawn flat rather than not at all
    // The floor keeps log10 away from 0; its -80 dB then ends at -30.
    return juce::jlimit (lowestDb, highestDb, 20.0f * std::log10 (juce::jmax (v, 0.0001f)));
}

float filterY (float db)
{
    return graphTop + graphHeight * (1.0f - (db - lowestDb) / (highestDb - lowestDb));
}

void stepTrail (float& x, float& alpha, float pos, float level, const Geometry& g)
{
    if (pos < 0.0f)
    {
        // From alpha 1 a trail takes 16 idle paints to drop below faintestGrain: 0.8 to the 16th
        // is about 0.028.
        alpha *= trailFade;
        return;
    }
    x = g.stripXOf (juce::jmin (pos, 1.0f));
    const float strength = grainGain * level;
    alpha = strength < weakestGrain ? weakestGrain : juce::jmin (1.0f, strength);
}

juce::uint8 alphaByte (float v)
{
    if (v <= 0.0f)
        return 0;
    if (v >= 1.0f)
        return 255;
    return (juce::uint8) juce::roundToInt (v * 255.0f);
}

juce::String headerText (double rate, int samples, double bpm, const juce::String& key)
{
    const auto kHz = rate == 44100.0 ? juce::String ("44.1") : juce::String (juce::roundToInt (rate / 1000.0));
    // 141120 samples at 44100 Hz give 3.2; a rate of 0 gives 0.0 instead of a division by zero.
    const double seconds = rate > 0.0 ? (double) samples / rate : 0.0;
    auto text = kHz + " kHz   /   " + juce::String (seconds, 1) + " s";
    if (bpm > 0.0)
        text << "   /   " << juce::roundToInt (bpm) << " bpm";
    if (key.isNotEmpty())
        text << "   /   " << key;
    return text.toUpperCase();
}

juce::String pillText (int lastNote, int heldNotes)
{
    auto text = "PLAYING " + noteName (lastNote);
    if (heldNotes > 1)
        text << " +" << (heldNotes - 1);
    return text;
}

juce::String playText (int liveGrains, int mode)
{
    if (liveGrains > 0)
        return juce::String (liveGrains) + " GRAINS";
    return mode == sv::grains::modeStep ? "PLAY: KEYS A-K, MIDI OR HOLD NOTE  (PLAY THE SONG TO STEP)"
                                        : "PLAY: KEYS A-K, MIDI OR HOLD NOTE";
}

juce::String cellsCaption (int mode)
{
    if (mode == sv::grains::modeHold)
        return "CELLS  (USED IN STEP AND KEYS)";
    if (mode == sv::grains::modeKeys)
        return "CELLS  (C3 AND UP PLAY THEM)";
    return "CELLS  (CLICK: PICK   DRAG SIDEWAYS: ANOTHER CHOP   RIGHT-CLICK: MORE)";
}

bool messageShown (const juce::String& message, juce::uint32 setAt, juce::uint32 now)
{
    // Unsigned: the counter's wrap leaves the age right.
    return message.isNotEmpty() && now - setAt < messageLifeMs;
}

float meterOffset (float peak, float trackHeight)
{
    // A silent peak skips the logarithm. A peak of 0.1 is -20 dB, level 40, so the fill starts a
    // third of the track down.
    const float level = peak > 0.0f ? juce::jmax (20.0f * std::log10 (peak), -meterRange) + meterRange : 0.0f;
    return (1.0f - juce::jmin (1.0f, level / meterRange)) * trackHeight;
}

bool meterHot (float peak)
{
    return peak > 0.98f;
}

int barCount (int w)
{
    // 336 is what geometry takes off the width for the strip as well: a page 1000 wide gives 332
    // bars.
    return juce::jmax ((w - 336) / 2, 1);
}

int peakIndex (float f, size_t peaks)
{
    if (peaks == 0)
        return -1;
    const int last = (int) peaks - 1;
    // f = 1 would land one past the end: with 100 peaks, 100 becomes 99.
    return juce::jlimit (0, last, (int) ((float) peaks * f));
}

float peakAt (const std::vector<float>& peaks, float f)
{
    const int i = peakIndex (f, peaks.size());
    return i < 0 ? 0.0f : peaks[(size_t) i];
}

int cellBars (float cellWidth)
{
    const float inner = juce::jmax (cellWidth - 12.0f, 0.0f);
    return juce::jmax ((int) inner / 2, 2);
}

float cellBarFraction (const Trims& trims, int chop, int bar, int bars, int chops)
{
    // With full trims and 8 chops, bar 17 of 34 in chop 2 is at 2.5 / 8 = 0.3125.
    return trims.start + (trims.end - trims.start) * ((float) chop + (float) bar / (float) juce::jmax (1, bars)) / (float) chopsOf (chops);
}

int cellChopShown (const sv::grains::Settings& settings, int cell, int chops)
{
    const int last = chopsOf (chops) - 1;
    if (settings.mode == sv::grains::modeKeys)
        return juce::jlimit (0, last, cell);
    // Two limits: the cell must fit the array, and the stored chop the present count. A stored 12
    // shows as 7 with 8 chops.
    return juce::jlimit (0, last, settings.cellChop[(size_t) juce::jlimit (0, sv::grains::maxChops - 1, cell)]);
}

int highlightedCell (int selectedCell, int chops)
{
    const int cell = editedCell (selectedCell);
    return cell < chops ? cell : -1;
}

float markerFraction (const sv::grains::Settings& settings, int selectedCell, int chops)
{
    const auto t = trimsOf (settings);
    const float v = juce::jlimit (0.0f, 1.0f, shownKnob (settings, sv::grains::knobPosition, selectedCell));
    if (settings.mode == sv::grains::modeHold)
        return t.start + (t.end - t.start) * v;
    const int n = chopsOf (chops);
    const int cell = juce::jlimit (0, n - 1, editedCell (selectedCell));
    // With trims 0.2 to 0.6, v = 0.5 and cell 3 of 8 this gives 0.2 + 0.4 * 3.5 / 8 = 0.375. Hold
    // mode spreads v over the whole trimmed range instead and gives 0.4.
    return t.start + (t.end - t.start) * (v + (float) cell) / (float) n;
}
} // namespace sv::ui::grains
