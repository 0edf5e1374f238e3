#include "ui/pages/vocals/VocalPanelRules.h"

#include <algorithm>
#include <cmath>

namespace sv::ui::vocalchain
{
using Chain = sv::song::VocalChain;

const std::array<Module, numModules> modules{ {
    { "EQ", "Drag the points anywhere: left and right for where, up and down for how much. Behind them, your vocal live.", 0xff7aa7ff },
    { "Compress", "Evens out loud and quiet lines so every word sits in front.", 0xff5ad19a },
    { "Saturate", "Warmth and thickness; push it for grit. The curve shows how it bends the sound.", 0xfff2c14e },
    { "De-ess", "Catches sharp S, T and SH sounds, only when they jump out.", 0xfff29a5a },
    { "Air & Width", "A soft double out to the sides; below Focus it all stays in the middle.", 0xffb48cff },
    { "Delay", "Echoes in time with your song. Ducking keeps them out of the way while you sing.", 0xff4fd1c5 },
    { "Reverb", "A smooth room around the voice, kept out of the low end.", 0xffff7ab6 },
} };

const std::array<KnobInfo, 22> knobTable{ {
    { 0, "LOW CUT", &Chain::eqLowCutHz, 30.0f, 300.0f, 90.0f, ValueText::frequency },
    { 0, "MUD", &Chain::eqMudDb, -12.0f, 3.0f, 0.0f, ValueText::decibels },
    { 0, "PRESENCE", &Chain::eqPresenceDb, -6.0f, 9.0f, 0.0f, ValueText::decibels },
    { 0, "AIR", &Chain::eqAirDb, -6.0f, 9.0f, 0.0f, ValueText::decibels },
    { 1, "AMOUNT", &Chain::compAmount, 0.0f, 1.0f, 0.4f, ValueText::percent },
    { 1, "SPEED", &Chain::compSpeed, 0.0f, 1.0f, 0.5f, ValueText::speed },
    { 2, "DRIVE", &Chain::satDrive, 0.0f, 1.0f, 0.2f, ValueText::percent },
    { 2, "TONE", &Chain::satTone, -1.0f, 1.0f, 0.0f, ValueText::tone },
    { 2, "MIX", &Chain::satMix, 0.0f, 1.0f, 1.0f, ValueText::percent },
    { 3, "AMOUNT", &Chain::deessAmount, 0.0f, 1.0f, 0.35f, ValueText::percent },
    { 3, "FREQUENCY", &Chain::deessWhereHz, 3500.0f, 11000.0f, 6500.0f, ValueText::frequency },
    { 4, "WIDTH", &Chain::width, 0.0f, 1.0f, 0.25f, ValueText::percent },
    { 4, "FOCUS", &Chain::widthFocusHz, 80.0f, 600.0f, 220.0f, ValueText::frequency },
    { 5, "MIX", &Chain::delayMix, 0.0f, 1.0f, 0.18f, ValueText::percent },
    { 5, "FEEDBACK", &Chain::delayFeedback, 0.0f, 1.0f, 0.35f, ValueText::percent },
    { 5, "TONE", &Chain::delayTone, -1.0f, 1.0f, 0.0f, ValueText::tone },
    { 5, "DUCKING", &Chain::delayDuck, 0.0f, 1.0f, 0.5f, ValueText::percent },
    { 6, "SIZE", &Chain::reverbSize, 0.0f, 1.0f, 0.5f, ValueText::percent },
    { 6, "MIX", &Chain::reverbMix, 0.0f, 1.0f, 0.16f, ValueText::percent },
    { 6, "PRE-DELAY", &Chain::reverbPreDelayMs, 0.0f, 150.0f, 20.0f, ValueText::milliseconds },
    { 6, "TONE", &Chain::reverbTone, -1.0f, 1.0f, 0.0f, ValueText::tone },
    { 6, "DUCKING", &Chain::reverbDuck, 0.0f, 1.0f, 0.3f, ValueText::percent },
} };

juce::String valueText (ValueText kind, double value)
{
    switch (kind)
    {
        case ValueText::percent:
            return juce::String (juce::roundToInt (value * 100.0)) + " %";
        case ValueText::decibels:
            // Rounded to one decimal; a value that reads as zero reads "0.0", never "-0.0".
            if (std::abs (value) < 0.05)
                return "0.0 dB";
            return (value > 0.05 ? "+" : "") + juce::String (value, 1) + " dB";
        case ValueText::frequency:
            if (value < 1000.0)
                return juce::String (juce::roundToInt (value)) + " Hz";
            return juce::String (value / 1000.0, 1) + " kHz";
        case ValueText::tone:
            if (std::abs (value) < 0.03)
                return "neutral";
            if (value < 0.0)
                return "darker " + juce::String (juce::roundToInt (-value * 100.0));
            return "brighter " + juce::String (juce::roundToInt (value * 100.0));
        case ValueText::speed:
            return value < 0.33 ? "smooth" : value < 0.66 ? "medium" : "fast";
        case ValueText::milliseconds:
            return juce::String (juce::roundToInt (value)) + " ms";
    }
    return {};
}

void switchModule (Chain& chain, int module)
{
    if (module < 0 || module >= numModules)
        return;
    auto& flag = chain.mods[(size_t) module];
    if (flag && chain.on)
        flag = false; // the last module off leaves the chain on
    else
        flag = chain.on = true;
}

void turnKnob (Chain& chain, const KnobInfo& knob, float value)
{
    chain.*knob.field = value;
    chain.on = true;
    chain.mods[(size_t) knob.module] = true;
}

Card::Card (int width, int height)
    : cw (std::min (width, 1080)), ch (std::min (height, 740)), left (width / 2 - (cw - 40) / 2), top (height / 2 - (ch - 40) / 2)
{
}

int moduleAt (const Card& card, int x, int y)
{
    for (int i = 0; i < numModules; ++i)
        if (card.moduleRow (i).contains (x, y))
            return i;
    return -1;
}

EqPlot::EqPlot (const Card& card) : left (card.left + 316), width (std::max (0, card.cw - 416)), zeroY (card.top + 286) {}

double EqPlot::x (double hz) const
{
    return left + width * std::log (hz / 20.0) / std::log (1000.0);
}

double EqPlot::y (double dB) const
{
    return zeroY - 88.0 * std::clamp (dB / 15.0, -1.0, 1.0);
}

std::array<juce::Point<double>, 4> eqPoints (const EqPlot& plot, const Chain& chain)
{
    return { { { plot.x (chain.eqLowCutHz), plot.zeroY + 17.6 },
               { plot.x (chain.mudHz), plot.y (chain.eqMudDb) },
               { plot.x (chain.presenceHz), plot.y (chain.eqPresenceDb) },
               { plot.x (chain.airHz), plot.y (chain.eqAirDb) } } };
}

int eqPointAt (const EqPlot& plot, const Chain& chain, double x, double y)
{
    const auto points = eqPoints (plot, chain);
    for (int i = 0; i < (int) points.size(); ++i)
        if (points[(size_t) i].getDistanceFrom ({ x, y }) < 14.0)
            return i;
    return -1;
}

void dragEqPoint (const EqPlot& plot, Chain& chain, int point, double x, double y)
{
    if (!(plot.width > 0.0) || point < 0 || point > 3)
        return;
    const double q = std::clamp ((x - plot.left) / plot.width, 0.0, 1.0);
    const auto f = (float) (20.0 * std::pow (1000.0, q));
    const auto g = (float) std::clamp ((plot.zeroY - y) / 88.0 * 15.0, -12.0, 9.0);
    switch (point)
    {
        case 0:
            chain.eqLowCutHz = std::clamp (f, 30.0f, 300.0f); // the cut has no gain: height is ignored
            break;
        case 1:
            chain.mudHz = std::clamp (f, 120.0f, 900.0f);
            chain.eqMudDb = std::clamp (g, -12.0f, 3.0f);
            break;
        case 2:
            chain.presenceHz = std::clamp (f, 1000.0f, 7000.0f);
            chain.eqPresenceDb = std::max (g, -6.0f);
            break;
        default:
            chain.airHz = std::clamp (f, 5000.0f, 16000.0f);
            chain.eqAirDb = std::max (g, -6.0f);
            break;
    }
    chain.on = true;
    chain.mods[0] = true;
}

bool commitDue (bool dirty, bool knobHeld, int dragPoint, juce::uint32 now, juce::uint32 lastEdit)
{
    return dirty && !knobHeld && dragPoint < 0 && now - lastEdit > (juce::uint32) quietMs;
}

void readRing (const float* ring, int write, int count, float* out)
{
    for (int i = 0; i < count; ++i)
        out[i] = ring[(size_t) ((write - count + i) & (tapSize - 1))];
}

void riseOrFall (std::vector<float>& spectrum, const float* magnitudes)
{
    for (size_t k = 0; k < spectrum.size(); ++k)
    {
        const float a = magnitudes[k] / 1024.0f;
        const float v = a > 0.0f ? std::max (20.0f * std::log10 (a), spectrumFloor) : spectrumFloor;
        auto& s = spectrum[k];
        s = s < v ? v : s + (v - s) * 0.12f;
    }
}

void sink (std::vector<float>& spectrum, std::array<float, 2>& reduction)
{
    for (auto& s : spectrum)
        s += (spectrumFloor - s) * 0.08f;
    for (auto& r : reduction)
        r *= 0.85f;
}

float followReduction (float shown, float reading, bool playing)
{
    float r = reading < shown ? reading : shown + (reading - shown) * 0.15f;
    if (!playing)
        r *= 0.85f;
    return r;
}
} // namespace sv::ui::vocalchain
