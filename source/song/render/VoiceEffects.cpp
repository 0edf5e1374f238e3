/*
 * Applies a voice's effects to a buffer in place, always on two channels. The first loop runs each
 * sample through tone, wobble, saturation, chorus and gain, and stores scaled copies as echo and
 * reverb sends. The echo then works through its whole send, adding to the output and to the reverb
 * send, so it has to run before the reverb, which comes last. Filters and delay lines are local:
 * each call starts from silence, and tails end with the buffer.
 */
#include "song/render/VoiceEffects.h"

#include <cmath>
#include <vector>

namespace sv::song::inline render
{
namespace
{
    /** Trapezoidal state-variable filter, coefficients fixed for the call. */
    struct Svf
    {
        float a1 = 0, a2 = 0, a3 = 0, k = 0;

        // damping is 1/Q, so 1 / 0.7 means a Q of 0.7. The cutoff stays below Nyquist because the
        // tangent grows without bound there. The coefficients serve both channels; each channel
        // brings its own State.
        Svf (double cutoff, double damping, double rate)
        {
            const double fc = cutoff < 10.0 ? 10.0 : std::min (cutoff, 0.45 * rate);
            const double g = std::tan (juce::MathConstants<double>::pi * fc / rate);
            const double d1 = 1.0 / (1.0 + g * (g + damping));
            a1 = (float) d1;
            a2 = (float) (g * d1);
            a3 = (float) (g * g * d1);
            k = (float) damping;
        }

        struct State
        {
            float ic1 = 0, ic2 = 0;
        };

        float low (State& s, float x) const
        {
            float band, lowOut;
            step (s, x, band, lowOut);
            return lowOut;
        }

        float high (State& s, float x) const
        {
            float band, lowOut;
            step (s, x, band, lowOut);
            return x - k * band - lowOut;
        }

        void step (State& s, float x, float& band, float& lowOut) const
        {
            const float t = x - s.ic2;
            // Both outputs are worked out from the old state before either integrator is updated;
            // swapping these lines would change the filter.
            band = a1 * s.ic1 + a2 * t;
            lowOut = s.ic2 + a2 * s.ic1 + a3 * t;
            s.ic1 = 2.0f * band - s.ic1;
            s.ic2 = 2.0f * lowOut - s.ic2;
        }
    };

    /** A power-of-two delay line read with linear interpolation. */
    struct DelayLine
    {
        std::vector<float> data;
        int mask = 0;
        int write = 0;

        explicit DelayLine (double seconds, double rate)
        {
            // Rounded up to a power of two so that wrapping is a single &: 0.02 s at 48 kHz wants
            // 964 samples and gets 1024.
            const int wanted = (int) (seconds * rate) + 4;
            int size = 1;
            while (size < wanted)
                size <<= 1;
            data.assign ((size_t) size, 0.0f);
            mask = size - 1;
        }

        float readAt (double position) const
        {
            // Positions can be negative, so this must round down and not towards zero: -2.25 gives
            // index -3 and fraction 0.75, and -3 & 1023 is slot 1021.
            const double floorPos = std::floor (position);
            const auto i = (int) (juce::int64) floorPos;
            const auto t = (float) (position - floorPos);
            const float a = data[(size_t) (i & mask)];
            const float b = data[(size_t) ((i + 1) & mask)];
            return a + (b - a) * t;
        }

        /** Wobble and chorus: write, advance, then read `delay` behind the advanced index. */
        float pushThenRead (float x, double delay)
        {
            // As the index has advanced, a delay of 1 returns x itself; anything shorter would
            // blend in the oldest sample of the line.
            data[(size_t) write] = x;
            write = (write + 1) & mask;
            return readAt (write - delay);
        }

        /** Echo: read `delay` behind the write index, then write and advance. */
        float read (double delay) const { return readAt (write - delay); }
        void push (float x)
        {
            data[(size_t) write] = x;
            write = (write + 1) & mask;
        }
    };

    constexpr double twoPi = juce::MathConstants<double>::twoPi;
} // namespace

void applyVoiceFx (juce::AudioBuffer<float>& buffer, const VoiceFx& fx, double sampleRate, double bpm)
{
    const int n = buffer.getNumSamples();
    if (n < 2 || fx.isDefault() || buffer.getNumChannels() < 1 || !(sampleRate > 0.0))
        return;

    juce::ScopedNoDenormals noDenormals;

    if (buffer.getNumChannels() < 2)
    {
        // setSize zeroes the added channel, so a cleared buffer needs no copy. The caller gets the
        // buffer back with two channels.
        const bool clear = buffer.hasBeenCleared();
        buffer.setSize (2, n, true, true);
        if (!clear)
            buffer.copyFrom (1, 0, buffer, 0, 0, n);
    }

    const double rate = sampleRate;
    const float gain = fx.volume > -100.0f ? std::pow (10.0f, fx.volume / 20.0f) : 0.0f;
    // A balance, not a constant-power pan: 0.5 halves the left and leaves the right at full gain.
    const float leftGain = gain * std::min (1.0f - fx.pan, 1.0f);
    const float rightGain = gain * std::min (1.0f + fx.pan, 1.0f);

    const bool toneOn = std::abs (fx.tone) > 0.005f;
    const bool toneLow = fx.tone < 0.0f;
    // Negative tone is a low-pass falling from 18 kHz to 270 Hz at -1 (about 2205 Hz at -0.5);
    // positive is a high-pass rising from 20 Hz to 1200 Hz at 1.
    const Svf tone (toneLow ? 18000.0 * std::pow (0.015, -fx.tone) : 20.0 * std::pow (60.0, fx.tone), 1.0 / 0.7, rate);

    const bool wobbleOn = fx.nostalgia > 0.002f;
    const bool saturationOn = fx.warmth > 0.002f || fx.nostalgia > 0.002f;
    const bool chorusOn = fx.chorus > 0.002f;
    const Svf saturation (20000.0 * std::pow (0.3, fx.warmth) * std::pow (0.2, fx.nostalgia), 1.0 / 0.6, rate);
    // Dividing by drive after the tanh keeps quiet samples at their level and limits peaks to 1 /
    // drive: warmth 1 alone gives 3.2 and a ceiling near 0.31.
    const float drive = 1.0f + 2.2f * fx.warmth + 1.2f * fx.nostalgia;
    const Svf wobbleCut (20.0 + 260.0 * fx.nostalgia, 1.0 / 0.6, rate);
    const double wobbleDepth = 0.0028 * fx.nostalgia * rate;
    const float narrowing = 1.0f - 0.6f * fx.nostalgia;
    const double wobbleStep = juce::MathConstants<double>::pi / rate; // 0.5 Hz
    const double chorusStep = twoPi * 0.7 / rate;

    std::array<Svf::State, 2> toneState{}, saturationState{}, wobbleCutState{};
    DelayLine wobbleLines[2]{ DelayLine (0.02, rate), DelayLine (0.02, rate) };
    DelayLine chorusLines[2]{ DelayLine (0.03, rate), DelayLine (0.03, rate) };
    std::vector<float> reverbSend[2]{ std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    std::vector<float> echoSend[2]{ std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    double wobblePhase = 0.0, chorusPhase = 0.0;

    float* out[2]{ buffer.getWritePointer (0), buffer.getWritePointer (1) };
    for (int i = 0; i < n; ++i)
    {
        float x[2]{ out[0][i], out[1][i] };

        if (toneOn)
            for (int ch = 0; ch < 2; ++ch)
                x[ch] = toneLow ? tone.low (toneState[(size_t) ch], x[ch]) : tone.high (toneState[(size_t) ch], x[ch]);

        if (wobbleOn)
        {
            wobblePhase += wobbleStep;
            if (wobblePhase > twoPi)
                wobblePhase -= twoPi;
            // Sweeps from 2 ms to 4.8 ms at nostalgia 1, well inside the 20 ms line.
            const double delay = 0.002 * rate + (0.5 + 0.5 * std::sin (wobblePhase)) * wobbleDepth;
            for (int ch = 0; ch < 2; ++ch)
                x[ch] = wobbleCut.high (wobbleCutState[(size_t) ch], wobbleLines[ch].pushThenRead (x[ch], delay));
            const float mid = (x[0] + x[1]) * 0.5f;
            const float side = (x[0] - x[1]) * 0.5f * narrowing;
            x[0] = mid + side;
            x[1] = mid - side;
        }

        if (saturationOn)
            for (int ch = 0; ch < 2; ++ch)
                x[ch] = std::tanh (drive * saturation.low (saturationState[(size_t) ch], x[ch])) / drive;

        if (chorusOn)
        {
            chorusPhase += chorusStep;
            if (chorusPhase > twoPi)
                chorusPhase -= twoPi;
            const double delays[2]{ 0.012 * rate + 0.004 * rate * std::sin (chorusPhase),
                                    0.012 * rate + 0.004 * rate * std::cos (1.13 * chorusPhase) };
            for (int ch = 0; ch < 2; ++ch)
            {
                const float delayed = chorusLines[ch].pushThenRead (x[ch], delays[ch]);
                x[ch] = x[ch] * (1.0f - 0.35f * fx.chorus) + delayed * 0.75f * fx.chorus;
            }
        }

        // Gain and pan come before the sends, so a muted voice leaves no echo or reverb behind.
        x[0] *= leftGain;
        x[1] *= rightGain;
        for (int ch = 0; ch < 2; ++ch)
        {
            out[ch][i] = x[ch];
            reverbSend[ch][(size_t) i] = x[ch] * fx.space;
            echoSend[ch][(size_t) i] = x[ch] * fx.echo;
        }
    }

    if (fx.echo > 0.002f)
    {
        // three sixteenths of the song tempo, ping-ponging with the left send entering first
        double delay = std::min (45.0 / std::max (bpm, 40.0) * rate, 2.5 * rate);
        // A NaN tempo passes through max and min and is caught here, as is an extremely fast one.
        // At 120 bpm and 48 kHz the delay is 18000 samples.
        if (delay < 100.0 || !std::isfinite (delay))
            delay = 100.0;
        DelayLine lineA (2.6, rate), lineB (2.6, rate);
        const Svf damp (std::min (0.45 * rate, 3500.0), 1.0 / 0.6, rate);
        Svf::State dampA, dampB;
        for (int i = 0; i < n; ++i)
        {
            // Both lines are read before either is written. A left input is heard left after one
            // delay at 0.8, right after two at 0.336 and left after three at 0.141, less what damp
            // removes; the feedback of 0.42 makes it die out.
            const float a = lineA.read (delay);
            const float b = lineB.read (delay);
            lineB.push (echoSend[0][(size_t) i] + 0.42f * damp.low (dampA, a));
            lineA.push (0.3f * echoSend[1][(size_t) i] + 0.42f * damp.low (dampB, b));
            out[0][i] += 0.8f * b;
            out[1][i] += 0.8f * a;
            reverbSend[0][(size_t) i] += 0.25f * b;
            reverbSend[1][(size_t) i] += 0.25f * a;
        }
    }

    // Runs for the echo alone too, since the echoes were added to its send.
    if (fx.space > 0.002f || fx.echo > 0.002f)
    {
        juce::Reverb reverb;
        reverb.setSampleRate (rate);
        juce::Reverb::Parameters parameters;
        parameters.roomSize = 0.82f;
        parameters.damping = 0.45f;
        parameters.wetLevel = 1.0f;
        // The output already holds the dry voice, so the reverb returns only its wet part, written
        // over the sends and mixed in below.
        parameters.dryLevel = 0.0f;
        parameters.width = 1.0f;
        parameters.freezeMode = 0.0f;
        reverb.setParameters (parameters);
        reverb.processStereo (reverbSend[0].data(), reverbSend[1].data(), n);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::addWithMultiply (out[ch], reverbSend[ch].data(), 0.55f, n);
    }
}
} // namespace sv::song::render
