/*
 * Runs the vocal analysis on made-up takes and checks the processing chain it returns. The
 * analysis receives audio, a rate and an existing chain, and hands back that chain switched on,
 * with some equaliser, compressor and de-esser settings decided and a readable line of text for
 * its findings. The helpers build a voice-like signal to which the tests add rumble, hiss or level
 * jumps, so that one decision at a time can be provoked. The last test covers the filters
 * directly, which an earlier one also uses to shape its hiss.
 */
#include "song/analysis/VocalAnalysis.h"
#include "support/PitchFixtures.h"

#include <gtest/gtest.h>

using sv::song::VocalChain;
using sv::song::vocal::analyze;
using sv::song::vocal::Bq;

namespace
{
constexpr double rate = 44100.0;

/** A voice-like take: a 220 Hz tone whose 12 harmonics carry equal energy (the fundamental is
    no louder than the rest, as in a voice), with small level changes. */
std::vector<float> voice (double seconds = 4.0)
{
    // The pitch drifts by one semitone either side of 57, so the take is not a perfectly fixed
    // tone.
    auto x = fixtures::tone (
        seconds, rate, [] (double t) { return 57.0 + 1.0 * std::sin (t * 3.0); }, 12, 0.3f);
    // Taking the difference of neighbouring samples lifts the spectrum by about 6 dB per octave,
    // which makes up for the weaker upper harmonics. It runs from the end backwards so that x[i -
    // 1] is still the original sample; running forwards would feed changed samples back in.
    for (size_t i = x.size() - 1; i > 0; --i)
        x[i] = 4.0f * (x[i] - x[i - 1]);
    float peak = 0.0f;
    for (auto v : x)
        peak = std::max (peak, std::abs (v));
    // The gain moves slowly between 0.6 and 1.0, a range of about 4.4 dB, and dividing by the peak
    // keeps the result within 0.5.
    for (size_t i = 0; i < x.size(); ++i)
        x[i] *= (float) (0.8 + 0.2 * std::sin ((double) i / rate * 2.0)) * 0.5f / peak;
    return x;
}

void add (std::vector<float>& x, const std::vector<float>& y, float gain = 1.0f)
{
    for (size_t i = 0; i < x.size() && i < y.size(); ++i)
        x[i] += gain * y[i];
}

juce::StringArray lines (const VocalChain& c)
{
    return juce::StringArray::fromLines (c.analysis);
}

/** The chain with every field the analysis may set copied from `from`. */
VocalChain withDecisions (VocalChain c, const VocalChain& from)
{
    // Everything not copied here, such as mods[2] or the reverb, keeps its old value, so comparing
    // the result with the analysed chain reveals a change to any other field. A newly analysed
    // field has to be added to this list.
    c.on = from.on;
    c.mods[0] = from.mods[0];
    c.mods[1] = from.mods[1];
    c.mods[3] = from.mods[3];
    c.eqLowCutHz = from.eqLowCutHz;
    c.eqMudDb = from.eqMudDb;
    c.eqPresenceDb = from.eqPresenceDb;
    c.eqAirDb = from.eqAirDb;
    c.compAmount = from.compAmount;
    c.deessAmount = from.deessAmount;
    c.analysis = from.analysis;
    return c;
}

VocalChain oddChain()
{
    VocalChain c;
    // The modules at 0, 1 and 3 start switched off, so a test can tell whether the analysis turned
    // them on.
    c.mods = { false, false, true, false, false, true, false };
    c.reverbMix = 0.9f;
    c.delayNote = 3;
    c.limitOn = true;
    // The analysis may set this field, so a take that is too short must leave the -3 dB in place.
    c.eqMudDb = -3.0f;
    return c;
}
} // namespace

TEST (VocalAnalysis, TooShortOrSilentTakesOnlySwitchTheChainOn)
{
    const auto chain = oddChain();
    struct Case
    {
        const char* what;
        juce::AudioBuffer<float> take;
        double rate;
        juce::String line;
    };
    const Case cases[] = {
        { "just under half a second", fixtures::buffer (voice (0.49)), rate,
          "Too short to read: the chain is on with its usual settings." },
        { "empty", juce::AudioBuffer<float> (2, 0), rate, "Too short to read: the chain is on with its usual settings." },
        { "silence", fixtures::buffer (fixtures::silence (3.0, rate), 2), rate,
          "Hardly any singing found: the chain is on with its usual settings." },
        { "one short word in silence",
          []
          {
              auto x = fixtures::silence (3.0, rate);
              add (x, voice (0.2));
              return fixtures::buffer (x);
          }(),
          rate, "Hardly any singing found: the chain is on with its usual settings." },
        { "a rate under 1 kHz", fixtures::buffer (fixtures::steady (40, 2.0, 800.0)), 800.0,
          "Hardly any singing found: the chain is on with its usual settings." },
    };
    for (const auto& c : cases)
    {
        const auto out = analyze (c.take, c.rate, chain);
        // Compares whole chains: apart from the switch and the text, the odd input has to come
        // back untouched, including the modules that were off.
        auto want = chain;
        want.on = true;
        want.analysis = c.line;
        EXPECT_EQ (out, want) << c.what;
    }
}

TEST (VocalAnalysis, ACleanSteadyTakeGetsGentleSettings)
{
    const auto chain = oddChain();
    const auto out = analyze (fixtures::buffer (voice(), 2), rate, chain);
    // Everything but the analysed fields comes back as it went in.
    EXPECT_EQ (withDecisions (chain, out), out);
    EXPECT_TRUE (out.on);
    EXPECT_TRUE (out.mods[0] && out.mods[1] && out.mods[3]);
    EXPECT_EQ (out.eqLowCutHz, 85.0f);
    EXPECT_EQ (out.compAmount, 0.25f);
    // The report has a fixed order: the low end comes first and the compression last, with the
    // other findings between them.
    const auto l = lines (out);
    EXPECT_EQ (l[0], "Clean low end: a gentle cut below 85 Hz.");
    EXPECT_EQ (l[l.size() - 1], "Steady level already: light compression.");
    EXPECT_TRUE (l.contains ("S sounds are smooth already: light de-essing."));
    EXPECT_EQ (out.deessAmount, 0.25f);
}

TEST (VocalAnalysis, RumbleUnderTheVoiceIsCut)
{
    auto x = voice();
    // The rumble's level of 0.4 is close to the voice's peak of 0.5, enough to move the cut from
    // 85 to 120 Hz.
    add (x, fixtures::steady (31.0, 4.0, rate, 1, 0.4f)); // 49 Hz
    const auto out = analyze (fixtures::buffer (x), rate, {});
    EXPECT_EQ (out.eqLowCutHz, 120.0f);
    EXPECT_EQ (lines (out)[0], "Low rumble under the voice: cut below 120 Hz.");
}

TEST (VocalAnalysis, ABoxyDullHumIsOpenedUp)
{
    // A 330 Hz hum: all box, no presence and no air, so those two lifts reach their limit.
    const auto out = analyze (fixtures::buffer (fixtures::steady (64.0, 3.0, rate, 1, 0.3f)), rate, {});
    EXPECT_LT (out.eqMudDb, -6.0f);
    EXPECT_GE (out.eqMudDb, -8.0f);
    EXPECT_EQ (out.eqPresenceDb, 6.0f);
    EXPECT_EQ (out.eqAirDb, 6.0f);
    const auto l = lines (out);
    ASSERT_EQ (l.size(), 6);
    EXPECT_EQ (l[0], "Clean low end: a gentle cut below 85 Hz.");
    // Rounds the cut to one decimal with halves going up, to match the text: a cut of 6.54 dB
    // reads as 6.5.
    EXPECT_EQ (l[1], "A bit boxy around 300 Hz: pulled down " + juce::String (std::floor (-out.eqMudDb * 10.0 + 0.5) / 10.0, 1) + " dB.");
    EXPECT_EQ (l[2], "Words sit back: +6.0 dB at 3 kHz to bring them forward.");
    EXPECT_EQ (l[3], "Little top end: +6.0 dB of air from 10 kHz.");
}

TEST (VocalAnalysis, SharpEssesAndJumpsInLevel)
{
    // Quiet phrases 16 dB under the loud ones, and hissy S sounds in a few blocks: loud ones get
    // the de-esser and a line, moderate ones a medium de-esser and no line.
    struct Case
    {
        float hiss;
        bool sibilant; // band-limited to 5.5 - 10 kHz, or white
        float deess;
        bool line;
    };
    for (const auto& c : { Case{ 0.3f, true, 0.6f, true }, Case{ 0.15f, false, 0.4f, false } })
    {
        auto x = voice();
        // Blocks of 22050 samples are half a second, so every second half-second becomes a quiet
        // phrase.
        for (size_t i = 0; i < x.size(); ++i)
            if ((i / 22050) % 2 == 1)
                x[i] *= 0.16f;
        auto hiss = fixtures::noise (0.08, rate, c.hiss, 4);
        // The filters carry state from sample to sample, so each case builds a fresh pair and runs
        // the hiss through them in order.
        auto hp = Bq::highPass (5500.0, rate), lp = Bq::lowPass (10000.0, rate);
        if (c.sibilant)
            for (auto& v : hiss)
                v = lp.process (hp.process (v));
        // These times fall in the loud half-seconds, and each 80 ms burst ends before the quiet
        // phrase begins.
        for (double at : { 0.2, 1.2, 2.2, 3.2 })
            for (size_t i = 0; i < hiss.size(); ++i)
                x[(size_t) (at * rate) + i] += hiss[i];
        const auto out = analyze (fixtures::buffer (x), rate, {});
        EXPECT_EQ (out.deessAmount, c.deess) << c.hiss;
        EXPECT_EQ (out.compAmount, 0.45f) << c.hiss;
        const auto l = lines (out);
        EXPECT_EQ (l.contains ("Sharp S sounds: the de-esser holds them back."), c.line) << c.hiss;
        EXPECT_FALSE (l.contains ("S sounds are smooth already: light de-essing.")) << c.hiss;
        EXPECT_EQ (l[l.size() - 1], "Some jumps in level: medium compression.") << c.hiss;
    }
}

TEST (VocalAnalysis, CornersStayBelowNyquist)
{
    const auto clamped = Bq::highPass (10000.0, 22050.0);
    // 9922.5 is 0.45 * 22050. A corner of 10000 Hz is above that limit, though still below half
    // the rate, and must give exactly the same coefficients.
    const auto edge = Bq::highPass (9922.5, 22050.0);
    EXPECT_EQ (clamped.b0, edge.b0);
    EXPECT_EQ (clamped.a1, edge.a1);
    EXPECT_EQ (clamped.a2, edge.a2);

    // A low-pass passes DC at unity and a high-pass blocks it.
    auto lp = Bq::lowPass (100.0, 44100.0);
    auto hp = Bq::highPass (100.0, 44100.0);
    float l = 0.0f, h = 0.0f;
    // One second of a constant 1.0 lets both 100 Hz filters settle; only the last output of each
    // is checked.
    for (int i = 0; i < 44100; ++i)
    {
        l = lp.process (1.0f);
        h = hp.process (1.0f);
    }
    EXPECT_NEAR (l, 1.0f, 1e-3f);
    EXPECT_NEAR (h, 0.0f, 1e-3f);
}
