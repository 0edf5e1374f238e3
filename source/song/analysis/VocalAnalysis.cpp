// The take is split into six bands whose powers are compared over the 50 ms blocks that hold
// singing; each comparison decides one setting of the chain and one line of advice.

#include "song/analysis/VocalAnalysis.h"

#include <algorithm>
#include <cmath>

namespace sv::song::inline analysis::vocal
{
namespace
{
    // The values index the power and sums arrays in analyze, so numBands has to stay last.
    enum Band
    {
        full,
        low,
        box,
        presence,
        sibilance,
        air,
        numBands
    };

    // Module slots of the chain's switches.
    constexpr int eqModule = 0, compModule = 1, deessModule = 3;

    const juce::String tooShort = "Too short to read: the chain is on with its usual settings.";
    const juce::String noSinging = "Hardly any singing found: the chain is on with its usual settings.";

    Bq design (double hz, double rate, bool high)
    {
        // Keeps the corner below half the sample rate: at 16000 Hz a 10 kHz corner moves to 7200
        // Hz. At low rates both corners of a band can land on the same frequency.
        const double w = juce::MathConstants<double>::twoPi * std::min (hz, 0.45 * rate) / rate;
        // This is sin(w) / 2Q with Q = 0.7, close to a Butterworth response without a peak at the
        // corner.
        const double alpha = std::sin (w) / 1.4;
        const double a0 = 1.0 + alpha;
        const double c = std::cos (w);
        Bq q;
        q.a1 = (float) (-2.0 * c / a0);
        q.a2 = (float) ((1.0 - alpha) / a0);
        if (high)
        {
            // The three b coefficients add up to zero, so a constant offset is removed completely.
            q.b0 = q.b2 = (float) ((1.0 + c) / 2.0 / a0);
            q.b1 = (float) (-(1.0 + c) / a0);
        }
        else
        {
            // Here the b coefficients add up to 1 + a1 + a2, which gives a gain of 1 at 0 Hz.
            q.b0 = q.b2 = (float) ((1.0 - c) / 2.0 / a0);
            q.b1 = (float) ((1.0 - c) / a0);
        }
        return q;
    }

    std::vector<Bq> sections (Band band, double rate)
    {
        switch (band)
        {
            case low:
                return { Bq::lowPass (100.0, rate) };
            case box:
                return { Bq::highPass (200.0, rate), Bq::lowPass (450.0, rate) };
            case presence:
                return { Bq::highPass (2000.0, rate), Bq::lowPass (5000.0, rate) };
            case sibilance:
                return { Bq::highPass (5500.0, rate), Bq::lowPass (10000.0, rate) };
            case air:
                return { Bq::highPass (10000.0, rate) };
            // With no filters the samples pass unchanged, which makes this band the reference for
            // the others.
            case full:
            case numBands:
            default:
                return {};
        }
    }

    /** Mean square of the band's output over whole blocks of `block` samples. */
    std::vector<double> blockPowers (const std::vector<float>& mono, Band band, double rate, int block)
    {
        // One set of filters runs through the whole take in order, so its state carries over from
        // block to block and blocks do not each begin with a settling transient.
        auto filters = sections (band, rate);
        // Samples after the last whole block are ignored. The block length must not be 0, which
        // the rate check in analyze ensures.
        std::vector<double> powers (mono.size() / (size_t) block, 0.0);
        double sum = 0.0;
        for (size_t i = 0; i < powers.size() * (size_t) block; ++i)
        {
            float y = mono[i];
            for (auto& f : filters)
                y = f.process (y);
            sum += (double) y * y;
            if ((i + 1) % (size_t) block == 0)
            {
                powers[i / (size_t) block] = sum / block;
                sum = 0.0;
            }
        }
        return powers;
    }

    double dB (double power)
    {
        // The floor puts silence at -90 dB instead of minus infinity.
        return 10.0 * std::log10 (std::max (1e-9, power));
    }

    /** A number with one decimal, halves rounded up: 2.0, 4.5. */
    juce::String oneDecimal (double v)
    {
        return juce::String (std::floor (v * 10.0 + 0.5) / 10.0, 1);
    }

    // Takes a copy so that the caller's list keeps its order. The list must not be empty, or
    // size() - 1 would wrap around.
    double sortedAt (std::vector<double> values, size_t index)
    {
        std::sort (values.begin(), values.end());
        return values[std::min (index, values.size() - 1)];
    }
} // namespace

Bq Bq::lowPass (double hz, double rate)
{
    return design (hz, rate, false);
}
Bq Bq::highPass (double hz, double rate)
{
    return design (hz, rate, true);
}

// Works on its own copy of the chain and returns it; settings not assigned here come back as they
// were passed in. Both early exits change only the on switch and the advice text.
VocalChain analyze (const juce::AudioBuffer<float>& take, double rate, VocalChain chain)
{
    chain.on = true;

    const int n = take.getNumSamples();
    const int channels = take.getNumChannels();
    // The test for n == 0 still matters when the rate is 0 or negative, because the length
    // comparison then lets an empty take through.
    if ((double) n < std::floor (0.5 * rate) || channels == 0 || n == 0)
    {
        chain.analysis = tooShort;
        return chain;
    }

    // Below 1 kHz there is nothing a voice could be heard in (and the 50 ms block could vanish).
    if (!(rate >= 1000.0))
    {
        chain.analysis = noSinging;
        return chain;
    }

    const int block = (int) (0.05 * rate);
    std::vector<float> mono ((size_t) n);
    const auto* a = take.getReadPointer (0);
    // For a mono take this is channel 0 again, so the average below equals the input.
    const auto* b = take.getReadPointer (std::min (channels, 2) - 1);
    for (int i = 0; i < n; ++i)
        mono[(size_t) i] = (a[i] + b[i]) * 0.5f;

    std::vector<double> power[numBands];
    for (int band = 0; band < numBands; ++band)
        power[band] = blockPowers (mono, (Band) band, rate, block);

    double loudest = 0.0;
    for (double p : power[full])
        loudest = std::max (loudest, p);
    std::vector<size_t> sung;
    // A block counts as sung when it is within 20 dB of the loudest one and above -90 dB in
    // absolute terms, so pauses do not dilute the ratios.
    for (size_t k = 0; k < power[full].size(); ++k)
        if (power[full][k] > 0.01 * loudest && power[full][k] > 1e-9)
            sung.push_back (k);
    // Six blocks are 300 ms of singing; the check also guarantees that the percentile lists below
    // are not empty.
    if (sung.size() < 6)
    {
        chain.analysis = noSinging;
        return chain;
    }

    double sums[numBands]{};
    for (auto k : sung)
        for (int band = 0; band < numBands; ++band)
            sums[band] += power[band][k];
    // Power of a band relative to the full signal, in dB, over all sung blocks together, so loud
    // blocks weigh more than quiet ones.
    auto ratio = [&] (Band band) { return dB (sums[band] / std::max (1e-12, sums[full])); };

    std::vector<double> sibilanceShare, levels;
    for (auto k : sung)
    {
        // A share of the block's own power, so that a loud vowel does not pass for an S.
        sibilanceShare.push_back (power[sibilance][k] / std::max (1e-12, power[full][k]));
        levels.push_back (dB (power[full][k]));
    }
    const auto m = sung.size();
    // Compares the sharpest blocks with the typical one, so an evenly bright voice scores low and
    // isolated S sounds score high. Shares of 0.16 against a median of 0.01 give about 12 dB.
    const double spread = dB (sortedAt (sibilanceShare, (size_t) (0.97 * (double) m))) - dB (sortedAt (sibilanceShare, m / 2));
    // Percentiles instead of the extremes keep a single shout or a fading word end from deciding
    // the range.
    const double range = sortedAt (levels, (size_t) (0.95 * (double) m)) - sortedAt (levels, (size_t) (0.2 * (double) m));

    juce::StringArray lines;

    chain.mods[eqModule] = true;
    // -14 dB is about 4 percent of the total power.
    if (ratio (low) > -14.0)
    {
        chain.eqLowCutHz = 120.0f;
        lines.add ("Low rumble under the voice: cut below 120 Hz.");
    }
    else
    {
        chain.eqLowCutHz = 85.0f;
        lines.add ("Clean low end: a gentle cut below 85 Hz.");
    }

    const double rBox = ratio (box);
    if (rBox > -5.0)
    {
        // The cut starts at 2 dB on the threshold and grows by 1.5 dB per dB: a ratio of -3 gives
        // -5 dB, and the limit of -8 is reached at -1.
        chain.eqMudDb = (float) juce::jlimit (-8.0, -2.0, -1.5 * (rBox + 5.0) - 2.0);
        lines.add ("A bit boxy around 300 Hz: pulled down " + oneDecimal (-chain.eqMudDb) + " dB.");
    }
    else
    {
        chain.eqMudDb = 0.0f;
    }

    const double rPresence = ratio (presence);
    if (rPresence < -16.0)
    {
        // A ratio of -21 gives 0.8 * 5 + 1 = 5 dB. The curve starts at the 1 dB used in the other
        // branch, so there is no jump at the threshold.
        chain.eqPresenceDb = (float) juce::jlimit (1.0, 6.0, 0.8 * (-16.0 - rPresence) + 1.0);
        lines.add ("Words sit back: +" + oneDecimal (chain.eqPresenceDb) + " dB at 3 kHz to bring them forward.");
    }
    else
    {
        chain.eqPresenceDb = 1.0f;
    }

    const double rAir = ratio (air);
    if (rAir < -32.0)
    {
        // A ratio of -37 gives 0.4 * 5 + 1.5 = 3.5 dB; the limit of 6 is reached at -43.25.
        chain.eqAirDb = (float) juce::jlimit (1.0, 6.0, 0.4 * (-32.0 - rAir) + 1.5);
        lines.add ("Little top end: +" + oneDecimal (chain.eqAirDb) + " dB of air from 10 kHz.");
    }
    else
    {
        chain.eqAirDb = 1.0f;
    }

    chain.mods[deessModule] = true;
    if (spread > 12.0)
    {
        chain.deessAmount = 0.6f;
        lines.add ("Sharp S sounds: the de-esser holds them back.");
    }
    else if (spread > 8.0)
    {
        // The middle setting adds no line of advice.
        chain.deessAmount = 0.4f;
    }
    else
    {
        chain.deessAmount = 0.25f;
        lines.add ("S sounds are smooth already: light de-essing.");
    }

    chain.mods[compModule] = true;
    if (range > 20.0)
    {
        chain.compAmount = 0.65f;
        lines.add ("Loud and quiet parts far apart (" + juce::String (range) + " dB): firmer compression to even it out.");
    }
    else if (range > 12.0)
    {
        // For example, a 95th percentile at -18 dB and a 20th at -32 dB are 14 dB apart and land
        // here.
        chain.compAmount = 0.45f;
        lines.add ("Some jumps in level: medium compression.");
    }
    else
    {
        chain.compAmount = 0.25f;
        lines.add ("Steady level already: light compression.");
    }

    // Never empty, because the low cut and the compressor add a line in each of their branches.
    chain.analysis = lines.joinIntoString ("\n");
    return chain;
}
} // namespace sv::song::analysis::vocal
