#pragma once

// What the vocal chain panel's pictures draw, as pure functions: the alpha rule, the dimming, the knob
// row's step, the spectrum trace's levels, the EQ's response and point labels, the compressor's and the
// width's sentences, the saturation curve, the stereo correlation, the delay's echoes, the reverb's
// tail, and the card's name width and analysis box. Any thread.

#include "ui/pages/vocals/VocalPanelRules.h"

#include <array>
#include <vector>

namespace sv::ui::vocalchain
{
/** A fraction as an alpha byte: clamped to 0..1, rounded, halves to even (0.38 gives 97, 0.7 178). */
juce::uint8 alphaByte (float a);
inline juce::Colour withAlpha (juce::Colour c, float a)
{
    return c.withAlpha (alphaByte (a));
}

/** 1 while the chain and module are both on, else 0.35: an off module is drawn fainter. */
float dimFactor (const sv::song::VocalChain& chain, int module);

/** The knob row's step for shown knobs across a card cw wide (at most 124; 0 or less overlaps). */
int knobStep (int cw, int shown);

//==================================================================================================
// The spectrum trace.

inline constexpr double binHz = 11.71875; // 48 kHz over a 4096-point transform
inline constexpr int tracePoints = 161;

/** The loudest of the bin under hz and its neighbours (never bin 0). */
float spectrumLevel (const std::vector<float>& spectrum, double hz);
/** Where a level sits in the trace's height: -84 dB on the bottom, -6 dB and above on the top. */
float spectrumHeight (float dB);

//==================================================================================================
// EQ and de-esser.

/** The EQ's response in dB at hz: the two low-cut high-passes, the two peaks and the air shelf,
    designed at 48 kHz, whether or not the EQ is on. */
double eqResponseDb (const sv::song::VocalChain& chain, double hz);
/** A point's frequency: "300" below 1 kHz, "3.0k" from it. */
juce::String pointFrequency (double hz);
/** Point 0 CUT, 1 MUD, 2 PRESENCE, 3 AIR: its name, and while active its frequency and (but CUT) gain. */
juce::String pointLabel (const sv::song::VocalChain& chain, int point, bool active);

/** A reduction meter's fill, 0..1: 18 dB fills it, a positive value leaves it empty. */
float meterFill (float dB);

//==================================================================================================
// Compressor, saturation and width.

/** "Above -18 dB the voice is turned down 3.3 : 1, ..." for an amount. */
juce::String compSentence (float amount);
/** The saturator's transfer for an input s (0 gives 0; with mix 1, 0.12 gives 0.12). */
float saturate (float s, float drive, float mix);
/** The stereo correlation over every second sample; 1 when either side holds no energy. */
float correlation (const std::vector<float>& left, const std::vector<float>& right);
/** "Play the song to see it. ... Below 220 Hz stays in the middle ..." for a focus. */
juce::String widthSentence (float focusHz);

//==================================================================================================
// Delay and reverb.

inline constexpr int maxEchoes = 23;

/** Two bars of echoes at a tempo: the beat (tempo at least 40), the spacing of the chain's note and
    each echo's level, the first at mix x 1.25, each next one down by feedback x 0.85. */
struct Echoes
{
    double beat = 0.0, span = 0.0, spacing = 0.0;
    int count = 0;
    std::array<float, maxEchoes> levels{};
};
Echoes echoes (const sv::song::VocalChain& chain, double tempo);

/** The reverb's decay time (60 dB down), the span drawn and the pre-delay, in seconds. */
struct Tail
{
    double decay = 0.0, span = 0.0, pre = 0.0;
};
Tail reverbTail (const sv::song::VocalChain& chain);

//==================================================================================================
// The card.

/** The track name's width in the header: none at 636 px or narrower. */
int nameWidth (const Card& card);
/** The analysis box under the knobs (lower with the delay's buttons); shown only when taller than 40. */
struct AnalysisBox
{
    int top = 0, height = 0;
    bool shown = false;
    int textTop() const { return top + 28; }
    int textHeight() const;
};
AnalysisBox analysisBox (const Card& card, int selected);
/** Two columns when the lines do not fit one column of textHeight px. */
int analysisColumns (int lines, int textHeight);
/** How many lines the box lists before the first that would not fit. */
int analysisLinesShown (int lines, int textHeight);
} // namespace sv::ui::vocalchain
