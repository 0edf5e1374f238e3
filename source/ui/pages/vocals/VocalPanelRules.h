#pragma once

// The vocal chain panel's rules as pure functions: its seven modules and 22 knobs, the knobs' value
// texts, the module switch, the card's geometry, the EQ points and their drag, when a change is stored,
// and the live signal's steps (the tap's ring read, the spectrum's and the reductions' smoothing).
// Any thread.

#include "song/model/Song.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace sv::ui::vocalchain
{
inline constexpr int numModules = sv::song::VocalChain::numModules;
inline constexpr int quietMs = 600;     // a change is stored once this long has passed without another
inline constexpr int tapSize = 8192;    // the stem player's tap rings
inline constexpr int scopeSize = 1024;  // samples of each channel the scopes show
inline constexpr int windowSize = 4096; // samples one transform reads
inline constexpr int spectrumBins = 2048;
inline constexpr float spectrumFloor = -100.0f;
inline constexpr float levelFloor = -90.0f;

struct Module
{
    const char* name;
    const char* description;
    juce::uint32 colour;
};

/** The modules in chain order: EQ, Compress, Saturate, De-ess, Air & Width, Delay, Reverb. */
extern const std::array<Module, numModules> modules;

enum class ValueText
{
    percent,
    decibels,
    frequency,
    tone,
    speed,
    milliseconds
};

struct KnobInfo
{
    int module;
    const char* caption;
    float sv::song::VocalChain::*field;
    float low, high, fallback;
    ValueText text;
};

/** The 22 knobs, in the order they are made and laid out left to right. */
extern const std::array<KnobInfo, 22> knobTable;

/** What a knob shows for value ("40 %", "+3.0 dB", "6.5 kHz", "darker 40", "medium", "20 ms"). */
juce::String valueText (ValueText kind, double value);

/** The module switch of row i clicked: a module that is on in a chain that is on goes off; one that
    is on in a chain that is off brings the chain on; one that is off comes on with the chain. */
void switchModule (sv::song::VocalChain& chain, int module);

/** A knob of module turned: the value stored and the module and the chain switched on. */
void turnKnob (sv::song::VocalChain& chain, const KnobInfo& knob, float value);

/** The card over a panel of width by height, and the areas on it (whole-number divisions). */
struct Card
{
    int cw = 0, ch = 0, left = 0, top = 0;

    Card (int width, int height);
    int right() const { return left + cw - 40; }
    juce::Rectangle<int> bounds() const { return { left, top, cw - 40, ch - 40 }; }
    juce::Rectangle<int> closeBox() const { return { right() - 50, top + 24, 30, 30 }; }
    juce::Rectangle<int> analyzeButton() const { return { right() - 186, top + 22, 122, 36 }; }
    juce::Rectangle<int> chainButton() const { return { right() - 312, top + 22, 116, 36 }; }
    juce::Rectangle<int> soloButton() const { return { right() - 438, top + 22, 116, 36 }; }
    juce::Rectangle<int> playButton() const { return { right() - 524, top + 22, 76, 36 }; }
    juce::Rectangle<int> moduleRow (int i) const { return { left + 28, top + 118 + 52 * i, 236, 46 }; }
    int switchLeft() const { return left + 214; }
    juce::Rectangle<int> detail() const { return { left + 284, top + 118, cw - 352, ch - 184 }; }
    juce::Rectangle<int> picture() const { return { left + 304, top + 188, cw - 392, 196 }; }
    juce::Rectangle<int> pictureRepaint() const { return { left + 300, top + 184, cw - 384, 204 }; }
};

/** The module row under (x, y), -1 for none. */
int moduleAt (const Card& card, int x, int y);

/** Where the EQ picture puts its points: x from a frequency, y from a gain, over the card. */
struct EqPlot
{
    double left = 0.0, width = 0.0, zeroY = 0.0;

    explicit EqPlot (const Card& card);
    double x (double hz) const;
    double y (double dB) const;
};

/** The EQ points 0 CUT, 1 MUD, 2 PRESENCE, 3 AIR where chain puts them. */
std::array<juce::Point<double>, 4> eqPoints (const EqPlot& plot, const sv::song::VocalChain& chain);

/** The first point less than 14 px from (x, y), -1 for none. */
int eqPointAt (const EqPlot& plot, const sv::song::VocalChain& chain, double x, double y);

/** Point dragged to (x, y): its frequency (and gain) follow within their ranges, and the EQ and the
    chain come on. A plot without width leaves the values as they were. */
void dragEqPoint (const EqPlot& plot, sv::song::VocalChain& chain, int point, double x, double y);

/** Whether a change is stored now: one waits, no knob or point is held, and more than quietMs have
    passed since the last change (an unsigned difference, so the counter's wrap does not stall it). */
bool commitDue (bool dirty, bool knobHeld, int dragPoint, juce::uint32 now, juce::uint32 lastEdit);

/** The count newest samples of ring (tapSize floats) before write, oldest first. */
void readRing (const float* ring, int write, int count, float* out);

/** The spectrum of a magnitude per bin: a rise shows at once, a fall moves 12 % a tick. */
void riseOrFall (std::vector<float>& spectrum, const float* magnitudes);

/** A tick without new audio: the spectrum sinks 8 % towards the floor and the reductions by 0.85. */
void sink (std::vector<float>& spectrum, std::array<float, 2>& reduction);

/** A reduction (dB, 0 or below) following reading: deeper at once, back 15 % a tick; damped by 0.85
    while the song does not play. */
float followReduction (float shown, float reading, bool playing);
} // namespace sv::ui::vocalchain
