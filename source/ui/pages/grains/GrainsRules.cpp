/*
 * Does the arithmetic behind the grains page without touching the page itself: callers pass in
 * values or a settings record and get back text, rectangles or the changed record. Density stays a
 * 0..1 value in both units, and toggleSync moves it between them through two converters built on
 * syncStep and freeRate. editKnob and shownKnob pick their target by the same test, so a dial
 * shows what it edits. History alone holds state, as two stacks of whole records.
 */
#include "ui/pages/grains/GrainsRules.h"

#include "ui/pages/grains/GrainsInputRules.h"

#include <cmath>
#include <limits>

namespace sv::ui::grains
{
namespace
{
    constexpr int slowestStep = sv::grains::numSteps - 1;

    /** 100^v grains a second, v clamped to 0..1: the free density's range of 1 to 100. */
    double freeRate (float v)
    {
        return std::pow (100.0, (double) juce::jlimit (0.0f, 1.0f, v));
    }
} // namespace

juce::String densityText (float v, bool sync)
{
    if (sync)
        return sv::grains::divName (syncStep (v));
    return juce::String (juce::roundToInt (freeRate (v))) + " /s";
}

juce::String lengthText (float v)
{
    return juce::String (juce::roundToInt (v)) + " ms";
}

juce::String spacedPercentText (float v)
{
    return juce::String (juce::roundToInt (v * 100.0f)) + " %";
}

juce::String tuneText (float v)
{
    const int semitones = (int) v; // toward zero
    // The fraction keeps v's sign because the cast drops toward zero: -1.25 splits into -1 and -25
    // cents.
    const int cents = juce::roundToInt ((v - (float) semitones) * 100.0f);
    juce::String text = (v > 0.004f ? "+" : "") + juce::String (semitones) + " st";
    if (cents != 0)
        text << " " << (cents > 0 ? "+" : "") << cents << "c";
    return text;
}

juce::String hzText (float v)
{
    if (v < 1000.0f)
        return juce::String (juce::roundToInt (v));
    return juce::String (v / 1000.0f, 1) + "k";
}

juce::String percentText (float v)
{
    return juce::String (juce::roundToInt (v * 100.0f)) + "%";
}

juce::String outputText (float v)
{
    return (v > 0.05f ? "+" : "") + juce::String (v, 1) + " dB";
}

int syncStep (float v)
{
    if (!std::isfinite (v))
        return slowestStep;
    // The dial runs opposite to the index: 0 gives 16, 0.5 gives 8 and 1 gives 0. Limiting v to
    // -1..2 first keeps the rounded number small; the second limit then brings the step into
    // range.
    const long step = slowestStep - std::lround (juce::jlimit (-1.0f, 2.0f, v) * 16.0f); // halves away from zero
    return juce::jlimit (0, slowestStep, (int) step);
}

// Inverts freeRate: a step one beat long at 120 bpm lasts 0.5 s, so 2 grains a second, and log 2 /
// log 100 is about 0.15. A step longer than a second falls below 1 a second and is held at 0.
float syncedToFree (float v, double bpm)
{
    const double seconds = sv::grains::divBeats (syncStep (v)) * 60.0 / tempoOr120 (bpm);
    const double value = std::log (1.0 / seconds) / std::log (100.0);
    return (float) juce::jlimit (0.0, 1.0, value);
}

float freeToSynced (float v, double bpm)
{
    // At v 0.5 and 120 bpm the rate is 10 a second, a period of 0.1 s or 0.2 beats.
    const double periodBeats = 1.0 / freeRate (std::isfinite (v) ? v : 0.0f) * tempoOr120 (bpm) / 60.0;
    int best = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for (int step = 0; step <= slowestStep; ++step)
    {
        // The log of the ratio makes half and double the period equally far away.
        const double distance = std::abs (std::log (sv::grains::divBeats (step) / periodBeats));
        if (distance < bestDistance) // a tie keeps the lower index
        {
            best = step;
            bestDistance = distance;
        }
    }
    // Lands on sixteenths of the dial, so syncStep gives best back: step 4 returns 0.75, and 16 -
    // 12 is 4.
    return (float) (slowestStep - best) * 0.0625f;
}

void toggleSync (sv::grains::Settings& settings, double bpm)
{
    // Reads settings.sync at every call, so the flag may flip only after the shared value and all
    // cells are converted.
    const auto convert = [&] (float v) { return settings.sync ? syncedToFree (v, bpm) : freeToSynced (v, bpm); };
    settings.knob[sv::grains::knobGrains] = convert (settings.knob[sv::grains::knobGrains]);
    for (auto& cell : settings.chop)
        cell[sv::grains::knobGrains] = convert (cell[sv::grains::knobGrains]);
    settings.sync = !settings.sync;
}

int editedCell (int selectedCell)
{
    return selectedCell < 0 ? -1 : juce::jmin (selectedCell, sv::grains::maxChops - 1);
}

void editKnob (sv::grains::Settings& settings, int knob, float value, int selectedCell)
{
    if (knob < 0 || knob >= sv::grains::numKnobs)
        return;
    const auto k = (size_t) knob;
    const int cell = editedCell (selectedCell);
    if (cell < 0 || settings.link[k])
    {
        // With no cell selected this overwrites the cells' separate values for the knob even when
        // it is unlinked.
        settings.knob[k] = value;
        for (auto& row : settings.chop)
            row[k] = value;
        return;
    }
    settings.chop[(size_t) cell][k] = value;
}

float shownKnob (const sv::grains::Settings& settings, int knob, int selectedCell)
{
    if (knob < 0 || knob >= sv::grains::numKnobs)
        return 0.0f;
    const auto k = (size_t) knob;
    const int cell = editedCell (selectedCell);
    return cell < 0 || settings.link[k] ? settings.knob[k] : settings.chop[(size_t) cell][k];
}

juce::String presetText (const juce::String& current, bool changed)
{
    auto name = current.trimCharactersAtEnd ("*").trim();
    return changed ? name + " *" : name;
}

// The modes row and the dials hang off p, 40 % of the height but at least 160. At 800 high, p is
// 320, y 390, top 492 and d 274, so the dials run from 526 to 774 and their dots end at 790. The
// dials' columns leave 300 pixels free on the right for the filter controls.
Layout layout (int w, int h)
{
    Layout l;
    const float p = juce::jmax (0.4f * (float) h, 160.0f);
    const int y = (int) (p + 56.0f) + 14;
    const int top = (int) (p + 172.0f);             // the dials' row
    const float e = (float) (w - 300) / 6.0f;       // one dial's column
    const int d = juce::jmax (h - (top + 34), 128); // the dials' height with their link dots

    l.prevPreset = { 0, 8, 30, 34 };
    l.preset = { 34, 8, 200, 34 };
    l.nextPreset = { 238, 8, 30, 34 };
    l.save = { 276, 8, 64, 34 };
    l.helpDot = { 356, 17, 16, 16 };
    l.load = { 388, 8, 112, 34 };
    l.song = { 506, 8, 132, 34 };
    l.library = { 644, 8, 92, 34 };
    l.hold = { w - 252, 8, 104, 34 };
    l.add = { w - 140, 8, 140, 34 };
    for (int i = 0; i < 3; ++i)
        l.modes[(size_t) i] = { 68 * i, y, 64, 30 };
    l.chops = { juce::Rectangle<int>{ 218, y, 40, 30 }, { 262, y, 40, 30 } };
    l.slower = { 320, y, 30, 30 };
    l.faster = { 420, y, 30, 30 };
    l.reset = { 466, y, 64, 30 };
    l.undo = { w - 424, y, 60, 30 };
    l.redo = { w - 360, y, 60, 30 };
    l.sync = { (int) (e / 2.0f - 30.0f), top + 4, 60, 24 };
    for (int k = 0; k < 6; ++k)
    {
        l.knobs[(size_t) k] = { (int) ((float) k * e), top + 34, (int) e, d - 26 };
        l.dots[(size_t) k] = { (float) k * e + e / 2.0f - 7.0f, (float) (top + d + 10), 14.0f, 14.0f };
    }
    l.reverse = { w - 270, 68, 76, 26 };
    l.choke = { w - 90, 68, 76, 26 };
    l.shapePrev = { w - 270, 208, 30, 30 };
    l.shapeNext = { w - 44, 208, 30, 30 };
    l.lowCut = { w - 270, 278, 80, 26 };
    l.highCut = { w - 94, 278, 80, 26 };
    for (int k = 0; k < 5; ++k)
        l.filterDials[(size_t) k] = { w - 274 + 52 * k, 394, 52, 128 };
    // The height is h - 548 with a floor of 100; from 649 up it ends 4 above the page's bottom.
    l.output = { w - 274, 544, 224, h < 649 ? 100 : h - 548 };
    return l;
}

void History::push (const sv::grains::Settings& before)
{
    // One place over the limit, because the new step goes in before the oldest is erased.
    if (back.capacity() < limit + 1)
        back.reserve (limit + 1);
    back.push_back (before);
    if (back.size() > limit)
        back.erase (back.begin());
    forward.clear();
}

bool History::undo (sv::grains::Settings& current)
{
    if (back.empty())
        return false;
    // current goes onto the other stack before it is overwritten; redo mirrors this, so an undo
    // followed by a redo restores the same record.
    forward.push_back (current);
    current = back.back();
    back.pop_back();
    return true;
}

bool History::redo (sv::grains::Settings& current)
{
    if (forward.empty())
        return false;
    back.push_back (current); // redo may pass the limit: it only returns steps that came off it
    current = forward.back();
    forward.pop_back();
    return true;
}
} // namespace sv::ui::grains
