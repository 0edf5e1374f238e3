#pragma once

#include "audio/dsp/ReverbSettings.h"
#include "audio/dsp/StateVariableFilter.h"
#include "audio/dsp/StereoReverb.h"
#include "audio/dsp/XorshiftNoise.h"
#include "audio/engine/EngineTypes.h"
#include "base/Weather.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
#include <vector>

namespace sv
{
/** A power-of-two delay line with linear-interpolated reads behind the write position. */
class DelayLine
{
public:
    void setSize (int minimumLength);
    void clear() noexcept;

    void write (float x) noexcept
    {
        buffer[(size_t) writePos] = x;
        writePos = (writePos + 1) & mask;
    }

    /** The sample delaySamples behind the next write position (1 = the last written). */
    float read (double delaySamples) const noexcept
    {
        const double pos = (double) writePos - delaySamples;
        const double base = std::floor (pos);
        const float frac = (float) (pos - base);
        const int i0 = (int) ((long long) base & mask);
        const int i1 = (i0 + 1) & mask;
        return buffer[(size_t) i0] + frac * (buffer[(size_t) i1] - buffer[(size_t) i0]);
    }

    /** The sample a whole number of samples behind the next write position (1 = the last written). */
    float readWhole (int delaySamples) const noexcept { return buffer[(size_t) ((writePos - delaySamples) & mask)]; }

    /** A fixed delay split once into a whole part and a fraction, for reads that repeat it. */
    struct Tap
    {
        int whole = 0; // the earlier of the two samples read, behind the write position
        float frac = 0.0f;
    };

    static Tap tapFor (double delaySamples) noexcept
    {
        const double base = std::ceil (delaySamples);
        return { (int) base, (float) (base - delaySamples) };
    }

    /** tapFor for a delay of at least zero, split by truncation: cheap enough for every sample. */
    static Tap tapForPositive (double delaySamples) noexcept
    {
        const int whole = (int) delaySamples + 1;
        return { whole, (float) ((double) whole - delaySamples) };
    }

    float read (Tap tap) const noexcept
    {
        const int i0 = (writePos - tap.whole) & mask;
        const int i1 = (i0 + 1) & mask;
        return buffer[(size_t) i0] + tap.frac * (buffer[(size_t) i1] - buffer[(size_t) i0]);
    }

    int length() const noexcept { return mask + 1; }

private:
    std::vector<float> buffer = std::vector<float> (1, 0.0f);
    int mask = 0;
    int writePos = 0;
};

/** The live instrument's sound after its voices: bass synth, thunder, rain and wind noise,
    ping-pong echo, tape stage, reverb with octave-up shimmer, nostalgia stage, DC blocker and output
    gain. Works on chunks of at most maxChunk samples. All methods: the engine's owner thread. */
class EngineEffects
{
public:
    static constexpr int maxChunk = 32;

    EngineEffects();

    /** Sizes the delay lines, sets the fixed filters and resets the reverb. */
    void prepare (double sampleRate);

    /** What one chunk needs from outside the effects. */
    struct ChunkInput
    {
        const EngineParams* params = nullptr;
        const Weather* weather = nullptr; // the smoothed weather
        const SoundProfile* profile = nullptr;
        bool playing = false;
        double tempo = 80.0;
        float* padL = nullptr; // voice buses of len samples; the pad bus is used as scratch
        float* padR = nullptr;
        const float* dropL = nullptr;
        const float* dropR = nullptr;
    };

    void processChunk (const ChunkInput& in, float* outL, float* outR, int len) noexcept;

    /** A new bass note: glides there, or jumps when the bass is nearly silent. */
    void setBassNote (int midiNote) noexcept;
    void closeBassGate() noexcept { bassGate = 0.0f; }
    void silenceBass() noexcept;
    float bassLevelNow() const noexcept { return bassLevel; }

    void startThunder() noexcept;
    void stopThunder() noexcept { thunderLevel = 0.0f; }

    double windLfoPhase() const noexcept { return windPhase; }

private:
    double sampleRate = 48000.0;

    double bassFreq = 55.0, bassTarget = 55.0, bassPhase = 0.0;
    float bassLevel = 0.0f, bassGate = 0.0f;

    float thunderLevel = 0.0f;
    double thunderFreq = 60.0, thunderPhase = 0.0;
    StateVariableFilter thunderFilter, rainFilter, windFilter;
    XorshiftNoise noise{ 0x12345678u };
    double windPhase = 0.0;
    float atmosFade = 0.0f;

    DelayLine echoL, echoR, tapeL, tapeR, shimmerL, shimmerR;
    StateVariableFilter echoFilterL, echoFilterR, warmthL, warmthR;
    double wowPhase = 0.0, flutterPhase = 0.0;
    double wowTurnSin = 0.0, wowTurnCos = 1.0, flutterTurnSin = 0.0, flutterTurnCos = 1.0; // one sample's turn

    StereoReverb reverb;
    ReverbSettings reverbSettings;
    float sendL[maxChunk]{}, sendR[maxChunk]{}, dryL[maxChunk]{}, dryR[maxChunk]{};
    float shimmerReturnL[maxChunk]{}, shimmerReturnR[maxChunk]{};
    double shimmerPhase = 0.0;
    std::array<double, 2048> shimmerSines{}; // sin (pi k / 2048): the shimmer's crossfade phases

    StateVariableFilter nostalgiaL, nostalgiaR, hissFilter;
    double wobblePhase = 0.0;
    double wobbleTurnSin = 0.0, wobbleTurnCos = 1.0, slowTurnSin = 0.0, slowTurnCos = 1.0;
    float crackle = 0.0f, lastImpulse = 0.0f;

    float dcInL = 0.0f, dcOutL = 0.0f, dcInR = 0.0f, dcOutR = 0.0f;

    float limitCutoff (float hz) const noexcept;

    /** What a chunk works out from the parameters, weather, profile and tempo: worked out again
        only when one of them changes, which offline is once a render. */
    struct ChunkSettings
    {
        EngineParams params;
        Weather weather;
        const SoundProfile* profile = nullptr;
        double tempo = -1.0;

        float rainT = 0, windT = 0, nost = 0, warmthAmt = 0, spaceAmt = 0, echoAmt = 0, atmos = 0;
        float feedback = 0, bassGain = 0, drive = 1, shimmerGain = 0, outputGain = 0;
        double windStep = 0, tapeDepth = 0;
        DelayLine::Tap echoTap;
        bool valid = false;
    };
    ChunkSettings chunk;
    double glide = 0.0, tapeBase = 0.0, wowStep = 0.0, flutterStep = 0.0, wobbleStep = 0.0;
    float levelRate = 0.0f, thunderDecay = 1.0f;

    void updateChunkSettings (const ChunkInput& in) noexcept;
};
} // namespace sv
