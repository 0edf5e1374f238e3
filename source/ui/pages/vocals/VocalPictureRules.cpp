/*
 * Turns the vocal chain's settings, a spectrum and stereo samples into the numbers and texts the
 * panel draws. Results depend on the arguments alone: no function keeps state or needs another
 * called first. The EQ curve is worked out from filter sections built afresh on each call, so it
 * follows the chain passed in. The layout helpers build on each other: the box gives a text
 * height, which decides the columns, which decide how many lines fit.
 */
#include "ui/pages/vocals/VocalPictureRules.h"

#include "audio/chain/CompCurve.h"
#include "audio/dsp/Biquad.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace sv::ui::vocalchain
{
using Chain = sv::song::VocalChain;

juce::uint8 alphaByte (float a)
{
    // nearbyint under the default rounding mode: halves go to even
    return (juce::uint8) std::nearbyint (std::clamp (a, 0.0f, 1.0f) * 255.0f);
}

float dimFactor (const Chain& chain, int module)
{
    // any index past the delay is the reverb, as its picture is
    const bool lit = chain.on && chain.mods[(size_t) std::clamp (module, 0, numModules - 1)];
    return lit ? 1.0f : 0.35f;
}

int knobStep (int cw, int shown)
{
    // The step is capped so few knobs don't drift apart: at cw 1000, six knobs get 608 / 6 = 101,
    // one knob gets 124 rather than 608.
    return std::min ((cw - 392) / std::max (1, shown), 124);
}

float spectrumLevel (const std::vector<float>& spectrum, double hz)
{
    const int last = (int) spectrum.size() - 1;
    if (last < 1)
        return spectrumFloor;
    // 1000 Hz falls in bin 85, so bins 84 to 86 are searched; past the end, the last bin stands
    // in.
    const int b = std::min ((int) (hz / binHz), last);
    float level = spectrumFloor;
    // Near 0 Hz the range becomes bins 1 and 2, so skipping bin 0 still leaves something to read.
    for (int k = std::max (1, b - 1); k <= std::min (std::max (b + 1, 2), last); ++k)
        level = std::max (level, spectrum[(size_t) k]);
    return level;
}

float spectrumHeight (float dB)
{
    return std::clamp ((dB + 84.0f) / 78.0f, 0.0f, 1.0f);
}

double eqResponseDb (const Chain& chain, double hz)
{
    constexpr double rate = 48000.0;
    // Keeps each design frequency above zero and below 24 kHz, half the rate.
    const auto f0 = [] (double f) { return std::clamp (f, 10.0, 21600.0); };
    std::array<sv::Biquad, 5> sections;
    // 0.54 and 1.31 are close to the Q pair of a fourth-order Butterworth, so the two high-passes
    // act as one steep cut.
    sections[0].setHighPass (f0 (chain.eqLowCutHz), 0.54, rate);
    sections[1].setHighPass (f0 (chain.eqLowCutHz), 1.31, rate);
    sections[2].setPeak (f0 (chain.mudHz), chain.eqMudDb, 1.1, rate);
    sections[3].setPeak (f0 (chain.presenceHz), chain.eqPresenceDb, 0.9, rate);
    sections[4].setHighShelf (f0 (chain.airHz), chain.eqAirDb, 0.7, rate);

    const double w = 2.0 * juce::MathConstants<double>::pi * hz / rate;
    // z1 is a delay of one sample at this frequency; putting it into each section's transfer
    // function gives the gain there. Sections in series multiply, so their decibels add.
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
    double sum = 0.0;
    for (const auto& s : sections)
    {
        const auto num = (double) s.b0 + (double) s.b1 * z1 + (double) s.b2 * z2;
        const auto den = 1.0 + (double) s.a1 * z1 + (double) s.a2 * z2;
        // The 1e-9 floor stops a section at -180 dB, as log10 of zero would be minus infinity.
        sum += 20.0 * std::log10 (std::max (std::abs (num) / std::abs (den), 1e-9));
    }
    return sum;
}

juce::String pointFrequency (double hz)
{
    if (hz < 1000.0)
        return juce::String (juce::roundToInt (hz));
    return juce::String (hz / 1000.0, 1) + "k";
}

juce::String pointLabel (const Chain& chain, int point, bool active)
{
    static const char* const names[] = { "CUT", "MUD", "PRESENCE", "AIR" };
    point = std::clamp (point, 0, 3);
    const juce::String name (names[point]);
    if (!active)
        return name;
    const double hz[] = { chain.eqLowCutHz, chain.mudHz, chain.presenceHz, chain.airHz };
    // CUT has no gain; its 0.0 only keeps both tables indexed by point.
    const double gain[] = { 0.0, chain.eqMudDb, chain.eqPresenceDb, chain.eqAirDb };
    auto text = name + "  " + pointFrequency (hz[point]);
    if (point > 0)
        text += "  " + juce::String (gain[point], 1) + " dB";
    return text;
}

float meterFill (float dB)
{
    // Reduction comes in as negative dB: -9 gives 0.5.
    return std::clamp (-dB / 18.0f, 0.0f, 1.0f);
}

juce::String compSentence (float amount)
{
    const auto shape = sv::chain::compShape (amount);
    return "Above " + juce::String ((int) std::nearbyint (shape.threshold)) + " dB the voice is turned down " +
           juce::String (shape.ratio, 1) + " : 1, gently around the bend. The quiet words come up to meet the loud ones.";
}

float saturate (float s, float drive, float mix)
{
    // The bias b makes the curve lopsided. Subtracting base brings silence back to 0, and the
    // divisor pins 0.12 to itself at any drive from 0 up.
    const double b = 0.12 * drive, k = 8.0 * drive + 1.0;
    const double base = std::tanh (b * k);
    const double shaped = (std::tanh ((s + b) * k) - base) / (std::tanh ((b + 0.12) * k) - base) * 0.12;
    return (float) ((shaped - s) * mix + s);
}

float correlation (const std::vector<float>& left, const std::vector<float>& right)
{
    double lr = 0.0, ll = 0.0, rr = 0.0;
    for (size_t n = 0; n < std::min (left.size(), right.size()); n += 2)
    {
        const double l = left[n], r = right[n];
        lr += l * r;
        ll += l * l;
        rr += r * r;
    }
    if (ll <= 1e-9 || rr <= 1e-9)
        return 1.0f;
    return (float) (lr / std::sqrt (ll * rr));
}

juce::String widthSentence (float focusHz)
{
    return "Play the song to see it. Wider looks like a cloud; centred, a straight line up. Below " +
           juce::String ((int) std::nearbyint (focusHz)) + " Hz stays in the middle so it hits on phones and in clubs.";
}

Echoes echoes (const Chain& chain, double tempo)
{
    Echoes e;
    e.beat = 60.0 / std::max (tempo, 40.0);
    e.span = 8.0 * e.beat;
    e.spacing = e.beat * (chain.delayNote == 0 ? 1.0 : chain.delayNote == 2 ? 0.5 : 0.75);
    float level = chain.delayMix * 1.25f;
    // The span alone allows 8, 16 or 10 echoes for note 0, 2 or another, within the array's 23.
    // With mix 0.4 and feedback 0.5 the levels run 0.5, 0.21, 0.09, 0.04 and stop, as the next is
    // below 0.02.
    for (int i = 1; i <= maxEchoes && i * e.spacing <= e.span && level >= 0.02f; ++i)
    {
        e.levels[(size_t) e.count++] = level;
        level *= chain.delayFeedback * 0.85f;
    }
    return e;
}

Tail reverbTail (const Chain& chain)
{
    Tail t;
    t.decay = std::pow ((double) chain.reverbSize, 1.5) * 4.2 + 0.5;
    // Size 1 decays in 4.7 s and spans 5.64 s; size 0 decays in 0.5 s but still spans 3 s.
    t.span = std::max (3.0, 1.2 * t.decay);
    t.pre = chain.reverbPreDelayMs / 1000.0;
    return t;
}

int nameWidth (const Card& card)
{
    return std::max (0, std::max (0, card.cw - 96) - 540);
}

int AnalysisBox::textHeight() const
{
    return std::max (0, std::max (0, height - 20) - 18);
}

AnalysisBox analysisBox (const Card& card, int selected)
{
    AnalysisBox box;
    box.top = card.top + (selected == 5 ? 554 : 518); // the delay's buttons sit above it
    // The bottom edge stays 82 px above the card's: a card 700 high gives a box of 100, or 64 for
    // module 5.
    box.height = card.top + card.ch - 82 - box.top;
    box.shown = box.height > 40;
    return box;
}

int analysisColumns (int lines, int textHeight)
{
    return lines * 18 > textHeight ? 2 : 1;
}

int analysisLinesShown (int lines, int textHeight)
{
    const int columns = analysisColumns (lines, textHeight);
    int k = 0;
    // Lines fill row by row across the columns, with 2 px of slack: 20 lines in 162 px make two
    // columns, nine rows, 18 lines shown.
    while (k < lines && 18 * (k / columns) + 18 <= textHeight + 2)
        ++k;
    return k;
}
} // namespace sv::ui::vocalchain
