#pragma once

// The grains page's drawing rules, as pure functions: the grain-shape and filter curves, the fading
// grain trail, the display's texts, the meter, which overview peak each bar takes and the indexes a
// host, a saved state or a short sound could push out of range, clamped once here.

#include "audio/grains/GrainSettings.h"
#include "ui/pages/grains/GrainsInputRules.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace sv::ui::grains
{
//==================================================================================================
// The two curves.

inline constexpr int shapePoints = 81, filterPoints = 101;

/** The grain shape env (0..4, clamped) at t in 0..1, peak 1, clamped to 0..1. */
float shapeValue (int env, float t);

/** The filter's response at hz in dB, -30..18: the low and high cut as the settings switch them
    (Q from the resonance), mixed with the dry signal by the filter mix. */
float filterDb (const sv::grains::Settings& settings, float hz);
/** Point i (0..100) of the filter curve: its frequency, 20 Hz to 20 kHz on a log scale. */
float filterHz (int i);
/** y of a response in dB on the filter graph (314 to 384; 0 dB at 340.25). */
float filterY (float db);

//==================================================================================================
// The live grains' trail.

/** A slot's trail after one paint: an idle slot (pos negative) keeps its place x and fades by a
    fifth; a sounding one moves to pos and shows 1.6 x level, at least 0.15, at most 1. */
void stepTrail (float& x, float& alpha, float pos, float level, const Geometry& g);
/** A slot this faint is not drawn. */
inline constexpr float faintestGrain = 0.03f;

/** An alpha in 0..1 as the colour byte: 0 at or below 0, 255 at or above 1, else rounded. */
juce::uint8 alphaByte (float v);

//==================================================================================================
// Texts.

/** "44.1 KHZ   /   3.2 S   /   120 BPM   /   C MINOR": the rate (one decimal at 44100 Hz only), the
    length, then the tempo when above 0 and the key when there is one, upper-cased. */
juce::String headerText (double rate, int samples, double bpm, const juce::String& key);
/** "PLAYING C3", "PLAYING C3 +2" with three notes down. */
juce::String pillText (int lastNote, int heldNotes);
/** The line right of the pill: "12 GRAINS" while grains sound, else how to play in this mode. */
juce::String playText (int liveGrains, int mode);
/** The caption over the cells for a mode. */
juce::String cellsCaption (int mode);

/** Whether a message set at setAt still shows at now: under 7000 ms, across the counter's wrap. */
bool messageShown (const juce::String& message, juce::uint32 setAt, juce::uint32 now);

//==================================================================================================
// The meter.

/** The fill's top below the track's top, for a track trackHeight high: 60 dB of range. */
float meterOffset (float peak, float trackHeight);
/** Above 0.98 the fill turns red. */
bool meterHot (float peak);

//==================================================================================================
// Indexes.

/** The waveform's bars on a page w wide: one every 2 pixels of the strip, at least 1. */
int barCount (int w);
/** The overview peak at fraction f of the sound; -1 for no peaks. */
int peakIndex (float f, size_t peaks);
/** The peak at fraction f, 0 when there are none. */
float peakAt (const std::vector<float>& peaks, float f);

/** The bars of a cell's chop waveform for a cell cw wide: one every 2 pixels inside, at least 2. */
int cellBars (float cellWidth);
/** The fraction of the sound bar j of m of chop ch takes (the chops share the trimmed range). */
float cellBarFraction (const Trims& trims, int chop, int bar, int bars, int chops);

/** The chop a cell plays: its own in keys mode, else the one it is set to, within 0..chops - 1. */
int cellChopShown (const sv::grains::Settings& settings, int cell, int chops);
/** The cell the drawing highlights: none (-1) when none is selected or it lies beyond the chops. */
int highlightedCell (int selectedCell, int chops);

/** Where the position marker stands, as a fraction of the sound. */
float markerFraction (const sv::grains::Settings& settings, int selectedCell, int chops);
} // namespace sv::ui::grains
