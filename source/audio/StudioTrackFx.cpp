/*
 * Applies a one-knob tone filter and a colour stage of tape-like wobble, saturation and chorus to
 * a stereo track, one sample pair at a time. prepare comes first, since the corners and delay
 * times derive from its rate. beginBlock then turns the controls into coefficients, gains and
 * oscillator starting points, which runTone and runColour use for each sample of the block.
 * Filter, delay and phase state carries over from block to block.
 */
#include "StudioTrackFx.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace sv::studio
{
namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr float twoPi = 6.28318530717958647692f;
    constexpr float off = 0.002f; // amounts at or below this switch an effect off

    /** tanh through one exp: within about 1e-7 of std::tanh, at a fraction of its cost. */
    inline float saturate (float x) noexcept
    {
        // Beyond 9, tanh rounds to 1 in single precision, so the clamp costs no accuracy and keeps
        // exp from overflowing into infinity divided by infinity.
        const float e = std::exp (2.0f * std::clamp (x, -9.0f, 9.0f));
        return (e - 1.0f) / (e + 1.0f);
    }

    // Subtracts one turn at most, so an increment must stay below a full turn.
    inline float wrap (float phase) noexcept
    {
        return phase > twoPi ? phase - twoPi : phase;
    }
} // namespace

void Svf::setCorner (double hz, double damping, double sampleRate) noexcept
{
    // The upper limit keeps the tan argument below pi / 2, where it would blow up; at 48000 Hz
    // corners stop at 21600 Hz.
    const double fc = hz < 10.0 ? 10.0 : std::min (hz, 0.45 * sampleRate);
    const double g = std::tan (pi * fc / sampleRate);
    const double d1 = 1.0 / (1.0 + g * (g + damping));
    a1 = (float) d1;
    a2 = (float) (g * d1);
    a3 = (float) (g * g * d1);
    k = (float) damping;
}

void DelayLine::allocate (int minLength)
{
    // A power-of-two length makes size - 1 usable as a wrap mask: a request for 964 samples gives
    // 1024 and mask 1023.
    line.assign ((size_t) juce::nextPowerOfTwo (std::max (2, minLength)), 0.0f);
    mask = (int) line.size() - 1;
    write = 0;
}

void DelayLine::clear() noexcept
{
    std::fill (line.begin(), line.end(), 0.0f);
    write = 0;
}

// Computes the sine and cosine of both the phase and one step up front, so no trigonometric call
// is needed per sample.
void TrackFx::Rotor::start (float phase, double step) noexcept
{
    sin = std::sin (phase);
    cos = std::cos (phase);
    stepSin = (float) std::sin (step);
    stepCos = (float) std::cos (step);
}

void TrackFx::prepare (double sampleRate)
{
    rate = sampleRate;
    // The longest delays must fit the lines allocated below: the wobble reaches 2 + 2.8 = 4.8 ms
    // of 20 ms at full nostalgia, and the chorus 12 + 4 = 16 ms of 30 ms.
    wowBase = (float) (0.002 * rate);
    chorusBase = (float) (0.012 * rate);
    chorusSwing = (float) (0.004 * rate);
    wowIncrement = (float) wowStep();
    chorusIncrement = (float) chorusStep();
    rightIncrement = (float) (1.13 * chorusStep());
    for (auto& l : wow)
        l.allocate ((int) (0.02 * rate) + 4);
    for (auto& l : chorusLines)
        l.allocate ((int) (0.03 * rate) + 4);
    for (auto* sections : { &toneSections, &lowPass, &highPass })
        for (auto& s : *sections)
            s.clear();
    wowPhase = chorusPhase = rightPhase = 0.0f;
    // Values outside the controls' range make the next beginBlock see a change and compute its
    // filter corners for the new rate.
    lastWarmth = lastNostalgia = -1.0f;
    lastTone = 99.0f;
    toneMode = 0;
    colourOn = false;
}

void TrackFx::beginBlock (float tone, float newWarmth, float newNostalgia, float newChorus) noexcept
{
    // The comparison is with the last value applied, not the last one passed in, so a slow drift
    // still takes effect once it adds up to more than 0.001.
    if (std::abs (tone - lastTone) > 0.001f)
    {
        lastTone = tone;
        // Negative tone lowers a low-pass corner from 18000 Hz to 270 Hz at -1; positive tone
        // raises a high-pass corner from 20 Hz to 1200 Hz at 1. The exponential makes equal knob
        // moves equal musical intervals.
        const double corner = tone < 0.0f ? 18000.0 * std::pow (0.015, (double) -tone) : 20.0 * std::pow (60.0, (double) tone);
        for (auto& s : toneSections)
            s.setCorner (corner, 1.0 / 0.7, rate);
    }
    toneMode = tone < -0.01f ? -1 : (tone > 0.01f ? 1 : 0);

    if (std::abs (newWarmth - lastWarmth) > 0.002f || std::abs (newNostalgia - lastNostalgia) > 0.002f)
    {
        lastWarmth = newWarmth;
        lastNostalgia = newNostalgia;
        // The two controls multiply: full warmth alone gives 6000 Hz, and both at full give 20000
        // * 0.3 * 0.2 = 1200 Hz.
        const double lowCorner = 20000.0 * std::pow (0.3, (double) newWarmth) * std::pow (0.2, (double) newNostalgia);
        const double highCorner = 20.0 + 260.0 * newNostalgia;
        for (int c = 0; c < 2; ++c)
        {
            lowPass[(size_t) c].setCorner (lowCorner, 1.0 / 0.6, rate);
            highPass[(size_t) c].setCorner (highCorner, 1.0 / 0.6, rate);
        }
    }

    warmth = newWarmth;
    nostalgia = newNostalgia;
    chorus = newChorus;
    colourOn = warmth > off || nostalgia > off || chorus > off;
    drive = 1.0f + 2.2f * warmth + 1.2f * nostalgia;
    // Dividing by the drive after saturation keeps quiet signals at their original level, since
    // tanh has slope 1 at zero; louder ones are compressed.
    invDrive = 1.0f / drive;
    wobbleDepth = (float) (0.0028 * nostalgia * rate);
    width = 1.0f - 0.6f * nostalgia;
    chorusDry = 1.0f - 0.35f * chorus;
    chorusWet = 0.75f * chorus;

    // The slow oscillators turn per sample from where their phases stand at the block's start.
    if (nostalgia > off)
        wowRotor.start (wowPhase, wowStep());
    if (chorus > off)
    {
        chorusRotor.start (chorusPhase, chorusStep());
        rightRotor.start (rightPhase, 1.13 * chorusStep());
    }
}

// Both outputs come from the same filter run, and the mode only picks one. There is no bypass
// here: toneMode 0 takes the high-pass branch.
void TrackFx::runTone (float& left, float& right) noexcept
{
    toneSections[0].run (left);
    toneSections[1].run (right);
    if (toneMode < 0)
    {
        left = toneSections[0].low;
        right = toneSections[1].low;
    }
    else
    {
        left = toneSections[0].high;
        right = toneSections[1].high;
    }
}

void TrackFx::runColour (float& left, float& right) noexcept
{
    if (nostalgia > off)
    {
        wowPhase = wrap (wowPhase + wowIncrement);
        wowRotor.turn();
        // Shifts the sine to 0..1, so the wobble only ever lengthens the base delay.
        const float d = (0.5f * wowRotor.sin + 0.5f) * wobbleDepth;
        wow[0].push (left);
        wow[1].push (right);
        const float delay = wowBase + d;
        highPass[0].run (wow[0].read (delay));
        highPass[1].run (wow[1].read (delay));
        // Splits into mid and side to narrow the image: at full nostalgia the side keeps 0.4 of
        // its level while the mid is untouched.
        const float m = 0.5f * (highPass[0].high + highPass[1].high);
        const float s = 0.5f * (highPass[0].high - highPass[1].high) * width;
        left = m + s;
        right = m - s;
    }

    if (warmth > off || nostalgia > off)
    {
        lowPass[0].run (left);
        lowPass[1].run (right);
        left = saturate (drive * lowPass[0].low) * invDrive;
        right = saturate (drive * lowPass[1].low) * invDrive;
    }

    if (chorus > off)
    {
        chorusPhase = wrap (chorusPhase + chorusIncrement);
        rightPhase = wrap (rightPhase + rightIncrement);
        chorusRotor.turn();
        rightRotor.turn();
        chorusLines[0].push (left);
        chorusLines[1].push (right);
        const float readLeft = chorusLines[0].read (chorusBase + chorusSwing * chorusRotor.sin);
        // The right side uses the cosine of an oscillator running 1.13 times as fast, so the two
        // delays drift against each other and the chorus spreads across the stereo image.
        const float readRight = chorusLines[1].read (chorusBase + chorusSwing * rightRotor.cos);
        left = left * chorusDry + readLeft * chorusWet;
        right = right * chorusDry + readRight * chorusWet;
    }
}
} // namespace sv::studio
