/*
 * Runs applyVoiceFx() in place on synthetic buffers (sines, a click, silence) and checks samples,
 * levels and delay times afterwards. Most settings come from with(), which moves a single field
 * off its default, so a result can be put down to that field. Delays are measured by sending in a
 * click and finding its loudest copy with loudestIn().
 */
#include "support/AudioFixtures.h"

#include "song/render/VoiceEffects.h"

#include <gtest/gtest.h>

using namespace sv::song;
using namespace sv::test;

namespace
{
constexpr double rate = 48000.0;

VoiceFx with (float VoiceFx::*field, float value)
{
    VoiceFx fx;
    fx.*field = value;
    return fx;
}

juce::AudioBuffer<float> impulse (int length, int channels = 1)
{
    juce::AudioBuffer<float> b (channels, length);
    b.clear();
    for (int ch = 0; ch < channels; ++ch)
        b.setSample (ch, 0, 1.0f);
    return b;
}

int loudestIn (const juce::AudioBuffer<float>& b, int ch, int from, int to)
{
    int best = from;
    for (int i = from; i < to; ++i)
        if (std::abs (b.getSample (ch, i)) > std::abs (b.getSample (ch, best)))
            best = i;
    return best;
}
} // namespace

TEST (VoiceEffects, DefaultsAndTinyBuffersAreLeftBitForBit)
{
    auto mono = sine (300.0, rate, 4800, 1);
    const auto original = mono;
    // Each value is small enough to count as no effect: the samples must stay identical and the
    // mono buffer must not gain a channel.
    VoiceFx almost;
    almost.tone = 0.004f;
    almost.volume = 0.04f;
    almost.space = 0.0019f;
    for (const auto& fx : { VoiceFx{}, almost })
    {
        applyVoiceFx (mono, fx, rate, 120.0);
        ASSERT_EQ (mono.getNumChannels(), 1);
        for (int i = 0; i < 4800; ++i)
            ASSERT_EQ (mono.getSample (0, i), original.getSample (0, i));
    }
    juce::AudioBuffer<float> one (1, 1);
    one.setSample (0, 0, 0.5f);
    applyVoiceFx (one, with (&VoiceFx::space, 1.0f), rate, 120.0);
    EXPECT_EQ (one.getNumChannels(), 1);
    EXPECT_EQ (one.getSample (0, 0), 0.5f);
}

TEST (VoiceEffects, VolumePanAndTone)
{
    // volume -100 silences the dry sound and, since the sends follow the gain, the echo and reverb
    VoiceFx mute;
    mute.volume = -100.0f;
    mute.space = 1.0f;
    mute.echo = 1.0f;
    auto b = sine (300.0, rate, 48000, 1);
    applyVoiceFx (b, mute, rate, 120.0);
    EXPECT_EQ (peak (b), 0.0f);

    struct Pan
    {
        float pan, left, right;
    };
    // A panned mono voice comes back as stereo. Only the far side is turned down: at -0.5 the left
    // stays at 1 and the right falls to 1 - 0.5 = 0.5.
    for (const auto& p : { Pan{ 1.0f, 0.0f, 1.0f }, Pan{ -0.5f, 1.0f, 0.5f } })
    {
        VoiceFx fx;
        fx.pan = p.pan;
        fx.volume = -6.0f;
        auto s = sine (300.0, rate, 4800, 1);
        applyVoiceFx (s, fx, rate, 120.0);
        ASSERT_EQ (s.getNumChannels(), 2);
        const float g = std::pow (10.0f, -6.0f / 20.0f);
        EXPECT_NEAR (s.getSample (0, 40), sine (300.0, rate, 4800, 1).getSample (0, 40) * g * p.left, 1e-6);
        EXPECT_NEAR (s.getSample (1, 40), sine (300.0, rate, 4800, 1).getSample (0, 40) * g * p.right, 1e-6);
    }

    struct Tone
    {
        float tone;
        double hz;
        bool passes;
    };
    const Tone tones[] = { { -1.0f, 100.0, true }, { -1.0f, 3000.0, false }, { 1.0f, 100.0, false }, { 1.0f, 6000.0, true } };
    for (const auto& t : tones)
    {
        auto s = sine (t.hz, rate, 24000);
        applyVoiceFx (s, with (&VoiceFx::tone, t.tone), rate, 120.0);
        // The second half is measured, to let the filter settle first. The divisor is the RMS of a
        // sine of amplitude 0.5, so a level of 1 means an unchanged tone.
        const double level = rms (s, 0, 12000, 24000) / (0.5 / std::sqrt (2.0));
        if (t.passes)
            EXPECT_GT (level, 0.85) << t.tone << " " << t.hz;
        else
            EXPECT_LT (level, 0.05) << t.tone << " " << t.hz;
    }
}

TEST (VoiceEffects, EchoFollowsTheTempoAndStartsOnTheLeft)
{
    struct Case
    {
        double bpm, seconds;
    };
    // At 120 and 90 bpm the delay is three quarters of a beat: 0.5 s * 0.75 = 0.375 s. At 30 bpm
    // that would be 1.5 s, but 1.125 s is expected, so the delay is bounded at slow tempos.
    for (const auto& c : { Case{ 120.0, 0.375 }, Case{ 30.0, 1.125 }, Case{ 90.0, 0.5 } })
    {
        auto b = impulse ((int) (rate * 3));
        applyVoiceFx (b, with (&VoiceFx::echo, 1.0f), rate, c.bpm);
        // Each search window below reaches half a delay to either side, so the neighbouring repeat
        // cannot be picked.
        const auto d = (int) std::lround (c.seconds * rate);
        // first repeat on the left, the next on the right, one delay apart
        EXPECT_NEAR (loudestIn (b, 0, d / 2, d + d / 2), d, 3) << c.bpm;
        EXPECT_NEAR (loudestIn (b, 1, d + d / 2, 2 * d + d / 2), 2 * d, 3) << c.bpm;
        EXPECT_GT (std::abs (b.getSample (0, loudestIn (b, 0, d / 2, d + d / 2))), 0.5f);
    }
}

TEST (VoiceEffects, NostalgiaDelaysAndNarrows)
{
    juce::AudioBuffer<float> b (2, 9600);
    b.clear();
    b.setSample (0, 100, 1.0f); // one side only: the widest image
    // Mid and side of the click are 0.5 each; the side scaled to 0.2 gives 0.5 + 0.2 = 0.7 left
    // and 0.5 - 0.2 = 0.3 right.
    applyVoiceFx (b, with (&VoiceFx::nostalgia, 1.0f), rate, 120.0);
    const int at = loudestIn (b, 0, 0, 9600);
    // At 48 kHz, 2 ms is 96 samples and 2.8 ms is just under 135, which puts the click between 194
    // and 333.
    EXPECT_GE (at, 100 + 96 - 2);
    EXPECT_LE (at, 100 + 96 + 135 + 2); // 2 ms plus at most 2.8 ms
    for (int i = 0; i < 100 + 90; ++i)
        ASSERT_EQ (b.getSample (0, i), 0.0f); // no dry path
    // the side level falls to 0.4: a hard-left click comes out 0.7 left, 0.3 right
    EXPECT_NEAR (b.getSample (1, at) / b.getSample (0, at), 0.3 / 0.7, 0.05);
}

TEST (VoiceEffects, InvariantsOverEverySetting)
{
    std::vector<VoiceFx> settings;
    for (auto field : { &VoiceFx::volume, &VoiceFx::pan, &VoiceFx::tone, &VoiceFx::space, &VoiceFx::echo, &VoiceFx::warmth,
                        &VoiceFx::nostalgia, &VoiceFx::chorus })
        settings.push_back (with (field, field == &VoiceFx::volume ? 6.0f : 1.0f));
    settings.push_back (with (&VoiceFx::tone, -1.0f));
    // The values go to fields by declaration order, so a field added or moved in VoiceFx changes
    // what this line sets.
    VoiceFx all{ 3.0f, -0.7f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    settings.push_back (all);

    for (const auto& fx : settings)
    {
        juce::AudioBuffer<float> silence (2, 24000);
        silence.clear();
        applyVoiceFx (silence, fx, rate, 120.0);
        EXPECT_EQ (peak (silence), 0.0f);

        // Equal input must give exactly equal output, so no state or fresh random seed may carry
        // over between calls.
        auto a = sine (200.0, rate, 24000), b = sine (200.0, rate, 24000);
        applyVoiceFx (a, fx, rate, 120.0);
        applyVoiceFx (b, fx, rate, 120.0);
        EXPECT_TRUE (allFinite (a));
        for (int i = 0; i < 24000; i += 3)
            ASSERT_EQ (a.getSample (0, i), b.getSample (0, i));
        EXPECT_EQ (a.getNumSamples(), 24000);
    }
}
