#pragma once

// The chop pads' rules as pure functions: where a time lies on the waveform, which chop and which of
// its parts a press hits, how a drag moves or stretches a chop, where a double-click's new chop ends,
// the pads' keys and colours, the remap a commit hands the song, and the notes a take writes over the
// bars it covered. Times are seconds of the vocal at 48 kHz, beats quarter notes. Any thread.

#include "song/model/Song.h"
#include "ui/pages/pads/PadRules.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace sv::ui::pads
{
inline constexpr int chopPadCount = 16;
inline constexpr double chopRate = 48000.0;
inline constexpr double shortestDrag = 0.04; // a drag never makes a chop shorter
inline constexpr double longestDrag = 4.0;   // nor a right edge longer
inline constexpr double newChopSeconds = 0.35;
inline constexpr double shortestNewChop = 0.05;
inline constexpr float edgePixels = 6.0f;
inline constexpr float waveHeight = 170.0f;                 // the waveform's height on the panel
inline constexpr int commitQuietMs = 400;                   // chops go to the song after this long without a change
inline constexpr const char* chopKeys = "zxcvasdfqwer1234"; // pads 1-16, bottom row first

/** What a press on the waveform hit of a chop. */
enum class ChopPart
{
    none,
    leftEdge,
    rightEdge,
    middle
};

/** The waveform's x span and the vocal's length: times to x and back. */
struct WaveMap
{
    float x = 0.0f, width = 0.0f;
    double duration = 0.0;

    float xAt (double seconds) const;
    /** The time under x within 0..duration; 0 for every x while the width is 0 or less. */
    double timeAt (float px) const;
};

/** The chop under x and the part hit: the picked chop's edges first, then every chop's edges in
    order, then middles from the last; -1 for none. */
int chopAt (const std::vector<sv::song::ChopSlice>& chops, int picked, const WaveMap& map, float x, ChopPart& part);

/** The chop a drag of part gives: from the chop as it was at the press (was), with the mouse at time
    seconds now and at pressTime then, in a vocal duration long. */
sv::song::ChopSlice dragChop (const sv::song::ChopSlice& was, ChopPart part, double seconds, double pressTime, double duration);

/** Where a chop added at time t ends: newChopSeconds on, cut at the vocal's end and at the start of
    a chop that begins more than shortestDrag after t. */
double newChopEnd (const std::vector<sv::song::ChopSlice>& chops, double t, double duration);

/** The pad (0-15) a key character plays, -1 for none. */
int chopPadOfKey (juce::juce_wchar c);

/** Pad i's colour: the base colour i mod 4, each row above the first 7% darker. */
juce::Colour padColour (int i);

/** For each chop of the song's list (oldCount of them) the working chop it became, -1 for removed,
    from each working chop's origin (-1 for a new one). */
std::vector<int> remapOf (const std::vector<int>& origin, int oldCount);

/** What a take writes into a chop track. */
struct ChopTake
{
    std::vector<sv::song::Note> notes; // the track's notes with the take's bars replaced, by start
    int made = 0;                      // notes made from hits
    int fromBar = 1, toBar = 1;        // the bars replaced, from 1, both included
};

/** The take's hits (pad = chop) over the bars from takeStart to takeEnd (beats) replace the notes
    there; each hit of a pad with a chop becomes a note as long as its chop at tempo. */
ChopTake chopTake (std::vector<sv::song::Note> notes, const std::vector<TakeHit>& hits, const std::vector<sv::song::ChopSlice>& chops,
                   double takeStart, double takeEnd, double tempo, bool snap);
} // namespace sv::ui::pads
