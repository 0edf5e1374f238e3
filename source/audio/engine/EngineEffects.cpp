/*
 * Turns the pad and drop buses of one chunk into finished stereo output, adding bass, thunder and
 * weather noise on the way. prepare must run for each new rate, because coefficients, step sizes
 * and line lengths derive from it. processChunk first refreshes the cached settings, then runs one
 * pass up to the tape stage, saturates, feeds the reverb, and runs a second pass from shimmer to
 * output. The shimmer made in the second pass enters the reverb in the next chunk, so the two form
 * a feedback loop that carries over between calls. Oscillator phases, filter memories and fades
 * persist in the same way.
 */
#include "audio/engine/EngineEffects.h"

#include "audio/dsp/FastMath.h"

#include <algorithm>
#include <cmath>

namespace sv
{
namespace
{
    constexpr double twoPi = 6.283185307179586;
    // The natural log of 1000: exp (-minus60dB / n) is the per-sample factor that falls to a
    // thousandth after n samples.
    constexpr double minus60dB = 6.9077553;

    float clamp01 (float x) noexcept
    {
        return std::clamp (x, 0.0f, 1.0f);
    }

    // The smallest power of two not below n: 964 gives 1024, and 1024 stays 1024.
    int nextPowerOfTwo (int n)
    {
        int p = 1;
        while (p < n)
            p <<= 1;
        return p;
    }

    // Takes off one turn at most, so it only suits phases that step forward by less than a turn.
    double wrapPhase (double p) noexcept
    {
        return p > twoPi ? p - twoPi : p;
    }

    /** Advances a sine and cosine pair by the angle whose sine and cosine are given. */
    inline void turn (double& s, double& c, double stepSin, double stepCos) noexcept
    {
        // The new sine waits in next because the cosine's line still needs the old one.
        const double next = s * stepCos + c * stepSin;
        c = c * stepCos - s * stepSin;
        s = next;
    }
} // namespace

void DelayLine::setSize (int minimumLength)
{
    // The power of two lets mask wrap indices, including negative ones from reads behind position
    // 0. At 48 kHz the tape lines ask for 964 samples and get 1024, mask 1023. This allocates, so
    // it belongs in prepare.
    const int size = nextPowerOfTwo (std::max (2, minimumLength));
    buffer.assign ((size_t) size, 0.0f);
    mask = size - 1;
    writePos = 0;
}

// Keeps the length and mask, so unlike setSize it does not allocate.
void DelayLine::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writePos = 0;
}

EngineEffects::EngineEffects()
{
    // Half a sine cycle, 0 at entry 0 and 1 at entry 1024. Squared, it gives the crossfade weights
    // of the shimmer's two read heads.
    for (size_t k = 0; k < shimmerSines.size(); ++k)
        shimmerSines[k] = std::sin (juce::MathConstants<double>::pi * ((double) k / 2048.0));

    // Room size and damping are only starting values: updateChunkSettings passes on new ones for
    // each change of settings.
    juce::Reverb::Parameters p;
    p.roomSize = 0.5f;
    p.damping = 0.5f;
    p.wetLevel = 0.33f;
    p.dryLevel = 0.4f;
    p.width = 1.0f;
    p.freezeMode = 0.0f;
    reverb.setParameters (p);
    // Gives the lines and filters a usable size and tuning before the owner prepares with its real
    // rate.
    prepare (48000.0);
}

// Keeps a cutoff below half the sample rate and at least 10 Hz. At 48 kHz the ceiling is 21600 Hz;
// at 8 kHz it is 3600 Hz, which pulls down the 5200 Hz rain filter.
float EngineEffects::limitCutoff (float hz) const noexcept
{
    hz = std::min (hz, (float) (0.45 * sampleRate));
    return hz < 10.0f ? 10.0f : hz;
}

void EngineEffects::prepare (double newRate)
{
    // Stored first, because limitCutoff and the sizes below read it.
    sampleRate = newRate;
    tapeL.setSize ((int) (0.02 * sampleRate) + 4);
    tapeR.setSize ((int) (0.02 * sampleRate) + 4);
    // Three seconds leave room for the longest echo, which updateChunkSettings caps at 2.9.
    echoL.setSize ((int) (3.0 * sampleRate) + 4);
    echoR.setSize ((int) (3.0 * sampleRate) + 4);
    // The same at every rate: the shimmer reads at most 2049 samples back.
    shimmerL.setSize (8192);
    shimmerR.setSize (8192);

    thunderFilter.setCutoff (limitCutoff (140.0f), 1.4285715f, sampleRate);
    echoFilterL.setCutoff (limitCutoff (3800.0f), 1.6666666f, sampleRate);
    echoFilterR.setCutoff (limitCutoff (3800.0f), 1.6666666f, sampleRate);
    rainFilter.setCutoff (limitCutoff (5200.0f), 2.0f, sampleRate);
    // These filters get their cutoffs while chunks run. Only k is set here, to the value their
    // later setCutoff calls pass too.
    windFilter.k = 0.71428573f;
    warmthL.k = warmthR.k = nostalgiaL.k = nostalgiaR.k = 1.6666666f;
    hissFilter.k = 2.0f;

    // One sample's turn for each oscillator. The angles must equal the steps set below, or the
    // turned sines would drift from the phases and jump at the next chunk's start.
    wowTurnSin = std::sin (twoPi * 0.55 / sampleRate);
    wowTurnCos = std::cos (twoPi * 0.55 / sampleRate);
    flutterTurnSin = std::sin (twoPi * 6.3 / sampleRate);
    flutterTurnCos = std::cos (twoPi * 6.3 / sampleRate);
    wobbleTurnSin = std::sin (twoPi * 0.31 / sampleRate);
    wobbleTurnCos = std::cos (twoPi * 0.31 / sampleRate);
    slowTurnSin = std::sin (0.37 * (twoPi * 0.31 / sampleRate));
    slowTurnCos = std::cos (0.37 * (twoPi * 0.31 / sampleRate));

    // One-pole rates: the bass pitch closes in with an 80 ms time constant, its level with 250 ms.
    // At 48 kHz, glide is about 0.00026 per sample.
    glide = 1.0 - std::exp (-1.0 / (0.08 * sampleRate));
    levelRate = (float) (1.0 - std::exp (-1.0 / (0.25 * sampleRate)));
    thunderDecay = (float) std::exp (-minus60dB / (3.5 * sampleRate));
    wowStep = twoPi * 0.55 / sampleRate;
    flutterStep = twoPi * 6.3 / sampleRate;
    wobbleStep = twoPi * 0.31 / sampleRate;
    tapeBase = 0.004 * sampleRate;

    reverb.setSampleRate (sampleRate);
    reverb.reset();
    reverbSettings.forget();
    // The cache check does not compare the sample rate, so rate-dependent settings must be dropped
    // by hand.
    chunk.valid = false;

    std::fill (std::begin (sendL), std::end (sendL), 0.0f);
    std::fill (std::begin (sendR), std::end (sendR), 0.0f);
    std::fill (std::begin (dryL), std::end (dryL), 0.0f);
    std::fill (std::begin (dryR), std::end (dryR), 0.0f);
    // The shimmer return is what the next chunk adds to the reverb's input; left in place, the old
    // sound would ring on in the reset reverb.
    std::fill (std::begin (shimmerReturnL), std::end (shimmerReturnL), 0.0f);
    std::fill (std::begin (shimmerReturnR), std::end (shimmerReturnR), 0.0f);

    bassLevel = bassGate = 0.0f;
    thunderLevel = 0.0f;
}

void EngineEffects::setBassNote (int midiNote) noexcept
{
    // Equal temperament with note 69 at 440 Hz: note 33 is three octaves lower, 55 Hz.
    bassTarget = 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
    // Below this level a jump in pitch is hardly heard, whereas a glide from a long-gone note
    // would be.
    if (bassLevel < 0.05f)
        bassFreq = bassTarget;
    bassGate = 1.0f;
}

void EngineEffects::silenceBass() noexcept
{
    // Both must go: with only the gate closed the level would fade over about a quarter second,
    // and with only the level cleared it would climb back to an open gate.
    bassLevel = bassGate = 0.0f;
}

void EngineEffects::startThunder() noexcept
{
    // A new strike restarts level and pitch but leaves the phase running, so the oscillator does
    // not jump. The level falls below the 0.0005 cut-off after about 3.85 s.
    thunderLevel = 1.0f;
    thunderFreq = 62.0;
}

void EngineEffects::updateChunkSettings (const ChunkInput& in) noexcept
{
    const auto& params = *in.params;
    const auto& w = *in.weather;
    const auto& profile = *in.profile;
    // The profile is compared by address, so a profile edited in place would not refresh the
    // settings.
    if (chunk.valid && chunk.params == params && chunk.weather == w && chunk.profile == &profile && chunk.tempo == in.tempo)
        return;
    chunk.params = params;
    chunk.weather = w;
    chunk.profile = &profile;
    chunk.tempo = in.tempo;
    chunk.valid = true;

    // A log curve that gives light rain more weight: 1 maps to about 0.43, and 8 or more to 1.
    chunk.rainT = clamp01 (std::log1p (3.0f * w.rain) / std::log1p (24.0f));
    chunk.windT = clamp01 (w.wind / 50.0f);

    const float nost = clamp01 (params.nostalgia);
    // 1 at -5 degrees and below, 0 at 30 and above, 0.5 at 12.5. It adds at most 0.12 to the
    // warmth.
    const float cold = 1.0f - clamp01 ((w.temperature + 5.0f) / 35.0f);
    const float warmthAmt = clamp01 (params.warmth + profile.warmthBias + 0.12f * cold);
    chunk.nost = nost;
    chunk.warmthAmt = warmthAmt;
    chunk.spaceAmt = clamp01 ((params.space + 0.08f * clamp01 (w.humidity / 100.0f) + (w.fog ? 0.15f : 0.0f)) * profile.spaceScale);
    chunk.echoAmt = clamp01 (params.echo * profile.echoScale);

    // With brightness 1 by day, warmth 0 gives 17000 Hz and warmth 1 gives 3400 Hz; full nostalgia
    // takes the latter down to 1088 Hz.
    const float warmthCutoff =
        std::pow (0.2f, warmthAmt) * 17000.0f * (w.daylight ? 1.0f : 0.8f) * profile.brightness * std::pow (0.32f, nost);
    warmthL.setCutoff (limitCutoff (warmthCutoff), 1.6666666f, sampleRate);
    warmthR.setCutoff (limitCutoff (warmthCutoff), 1.6666666f, sampleRate);

    const float roomSize = 0.8f + 0.17f * chunk.spaceAmt;
    const float damping = 0.3f + 0.35f * warmthAmt;
    reverbSettings.update (reverb, roomSize, damping);

    chunk.atmos = clamp01 (params.atmos);
    // The wind's slow cycle runs from 0.05 Hz in still air to 0.25 Hz at full wind.
    chunk.windStep = (0.05 + 0.2 * chunk.windT) * twoPi / sampleRate;

    // At 80 bpm this is 0.5625 s, or 27000 samples at 48 kHz. The cap keeps slow tempos, below
    // about 15.5 bpm, inside the three-second line.
    const double echoDelay = std::max (100.0, std::min (2.9 * sampleRate, 45.0 / in.tempo * sampleRate)); // a dotted eighth
    chunk.echoTap = DelayLine::tapFor (echoDelay);
    // Runs from 0.3 to 0.65; staying below 1 makes the repeats die away.
    chunk.feedback = 0.3f + 0.35f * chunk.echoAmt;
    chunk.bassGain = clamp01 (params.bass) * 0.3f * profile.bassGain;

    // At most 3.7 ms, less than tapeBase's 4 ms, so the modulated delay stays positive as
    // tapForPositive requires. At 48 kHz it swings between about 14 and 370 samples.
    chunk.tapeDepth = (0.0011 * warmthAmt + 0.0026 * nost) * sampleRate;
    chunk.drive = 1.0f + 1.6f * warmthAmt + 1.4f * nost;
    // The cap limits how much of the reverb comes back into itself, whatever the profile's scale.
    chunk.shimmerGain = std::min (0.38f, clamp01 (params.shimmer) * 0.3f * profile.shimmerScale);
    // Decibels to a factor: -6 gives about 0.5, while -100 or less is exact silence.
    chunk.outputGain = params.gain > -100.0f ? std::pow (10.0f, params.gain / 20.0f) : 0.0f;

    // The same threshold guards the nostalgia stage in processChunk, so the stage never runs with
    // unset cutoffs.
    if (nost > 0.001f)
    {
        nostalgiaL.setCutoff (limitCutoff (30.0f + 190.0f * nost), 1.6666666f, sampleRate);
        nostalgiaR.setCutoff (limitCutoff (30.0f + 190.0f * nost), 1.6666666f, sampleRate);
        hissFilter.setCutoff (limitCutoff (7000.0f), 2.0f, sampleRate);
    }
}

void EngineEffects::processChunk (const ChunkInput& in, float* outL, float* outR, int len) noexcept
{
    updateChunkSettings (in);
    const float sr = (float) sampleRate;
    const float nost = chunk.nost, spaceAmt = chunk.spaceAmt, echoAmt = chunk.echoAmt;
    const float feedback = chunk.feedback, bassGain = chunk.bassGain, drive = chunk.drive;
    const float shimmerGain = chunk.shimmerGain, outputGain = chunk.outputGain;
    const double tapeDepth = chunk.tapeDepth, windStep = chunk.windStep;
    const auto echoTap = chunk.echoTap;

    // Fades the atmosphere in and out with playback over a 1.5 s time constant. The step scales
    // with len, and the min keeps it from overshooting.
    atmosFade += ((in.playing ? 1.0f : 0.0f) - atmosFade) * std::min (1.0f, (float) len / (1.5f * sr));

    const float rainLevel = chunk.rainT * chunk.atmos * 0.5f * atmosFade;
    const float clickChance = 0.004f * chunk.rainT;
    const float windLevel = chunk.atmos * chunk.windT * 0.6f * atmosFade;
    const float crackleChance = nost * 0.0009f * atmosFade;
    const float hissLevel = nost * nost * 0.018f * atmosFade;
    const bool rainHeard = rainLevel != 0.0f, windHeard = windLevel != 0.0f, hissHeard = hissLevel != 0.0f;
    // The cutoff sweeps between 380 and 1330 Hz, moved once per chunk.
    if (windHeard) // an unheard wind filter is never run: its coefficients wait for the chunk that hears it
        windFilter.setCutoff (limitCutoff (380.0f + 950.0f * (0.5f + 0.5f * (float) std::sin (windPhase))), 0.71428573f, sampleRate);

    // The tape's wow and flutter advance by fixed steps: their sines turn through the chunk from
    // exact values at its start instead of two library calls per sample.
    double wowSin = std::sin (wowPhase), wowCos = std::cos (wowPhase);
    double flutterSin = std::sin (flutterPhase), flutterCos = std::cos (flutterPhase);

    // The left and right echo and warmth filters run as pairs for the pass.
    using Lanes = StateVariableFilterPair::Lanes;
    StateVariableFilterPair echoFilter (echoFilterL, echoFilterR), warmth (warmthL, warmthR);

    // First pass: bass, weather noises, echo and the tape stage.
    for (int i = 0; i < len; ++i)
    {
        bassFreq += (bassTarget - bassFreq) * glide;
        bassLevel += (bassGate - bassLevel) * levelRate;
        bassPhase = wrapPhase (bassPhase + twoPi * bassFreq / sampleRate);
        float bass = 0.0f; // a silent bass (always so offline) needs no oscillator
        if (bassLevel != 0.0f)
        {
            const double bassSin = std::sin (bassPhase);
            bass = bassLevel * (float) (bassSin * (1.0 + 0.24 * std::cos (bassPhase))) * bassGain; // sin + 0.12 sin 2x
        }

        float thunder = 0.0f;
        // Ends the exponential tail, which would otherwise keep the filter and oscillator running
        // long after it is inaudible.
        if (thunderLevel > 0.0005f)
        {
            const float low = thunderFilter.lowPass (noise.next());
            thunderLevel *= thunderDecay;
            thunderFreq *= 0.99997;
            thunderPhase = wrapPhase (thunderPhase + twoPi * thunderFreq / sampleRate);
            thunder = (0.5f * (float) std::sin (thunderPhase) + 3.0f * low) * thunderLevel * 0.5f;
        }

        // Unheard noises (always so offline, where the atmosphere is faded out) draw no noise and
        // skip their filters: the generator's serial chain would otherwise set the pace of the loop.
        float rain = 0.0f;
        if (rainHeard)
        {
            float rainIn = 0.5f * noise.next();
            // Maps a draw from -1..1 to 0..1 to compare it with a chance. Full rain gives 0.004
            // per sample, about 192 clicks a second at 48 kHz.
            if ((noise.next() + 1.0f) * 0.5f < clickChance)
                rainIn += 6.0f * noise.next();
            rain = rainFilter.bandPass (rainIn) * rainLevel;
        }

        const float wind = windHeard ? windFilter.bandPass (noise.next()) * windLevel : 0.0f;
        // Advances even when the wind is unheard, because windLfoPhase hands this phase to the
        // engine.
        windPhase = wrapPhase (windPhase + windStep);
        const float windPan = windLevel != 0.0f ? 0.5f + 0.4f * (float) std::sin (0.6 * windPhase) : 0.5f;

        // Both lines are read before either is written, since a tap counts back from the next
        // write position.
        echoFilter.processSample (Lanes{ echoL.read (echoTap), echoR.read (echoTap) });
        const float echoReadL = echoFilter.low[0], echoReadR = echoFilter.low[1];
        // New sound enters the left line only and the right line hears just the left's echo, so
        // repeats alternate: at 80 bpm left after 0.5625 s, right after 1.125 s.
        echoL.write (0.6f * (in.dropL[i] + in.dropR[i]) + 0.22f * (in.padL[i] + in.padR[i]) + feedback * echoReadR);
        echoR.write (feedback * echoReadL);

        const float common = bass + thunder + rain;
        const float mixL = in.padL[i] + in.dropL[i] + common + (1.0f - windPan) * wind + 1.5f * echoAmt * echoReadL;
        const float mixR = in.padR[i] + in.dropR[i] + common + windPan * wind + 1.5f * echoAmt * echoReadR;

        tapeL.write (mixL);
        tapeR.write (mixR);
        const double tapeDelay = tapeBase + (0.8 * wowSin + 0.2 * flutterSin) * tapeDepth;
        // The phases still advance although the sines are turned: the next chunk takes its exact
        // start from them. A wrap needs no restart here, as these sines repeat after a full turn.
        wowPhase = wrapPhase (wowPhase + wowStep);
        flutterPhase = wrapPhase (flutterPhase + flutterStep);
        turn (wowSin, wowCos, wowTurnSin, wowTurnCos);
        turn (flutterSin, flutterCos, flutterTurnSin, flutterTurnCos);
        const auto tapeTap = DelayLine::tapForPositive (tapeDelay);
        warmth.processSample (Lanes{ tapeL.read (tapeTap), tapeR.read (tapeTap) });
        dryL[i] = warmth.low[0] * drive; // saturated below, a chunk at a time
        dryR[i] = warmth.low[1] * drive;
    }
    // Hands the filter state back, so that the next chunk's pairs continue from it.
    echoFilter.store (echoFilterL, echoFilterR);
    warmth.store (warmthL, warmthR);
    for (int i = 0; i < len; ++i)
    {
        // Dividing by drive leaves quiet signals at their level and limits loud ones to about 1 /
        // drive, 0.25 at the full drive of 4.
        const float yL = fastmath::tanh (dryL[i]) / drive;
        const float yR = fastmath::tanh (dryR[i]) / drive;
        dryL[i] = yL;
        dryR[i] = yR;
        sendL[i] = yL + shimmerReturnL[i];
        sendR[i] = yR + shimmerReturnR[i];
    }

    // Works in place: from here on the send arrays hold the reverb's output.
    reverb.processStereo (sendL, sendR, len);

    // The wobble's two sines turn through the chunk too; where its phase wraps they start afresh
    // (the slower one jumps there).
    double wobbleSin = 0.0, wobbleCos = 1.0, slowSin = 0.0, slowCos = 1.0;
    auto startWobble = [&]
    {
        wobbleSin = std::sin (wobblePhase);
        wobbleCos = std::cos (wobblePhase);
        slowSin = std::sin (0.37 * wobblePhase);
        slowCos = std::cos (0.37 * wobblePhase);
    };
    if (nost > 0.001f)
        startWobble();
    StateVariableFilterPair nostalgia (nostalgiaL, nostalgiaR);

    // Second pass: shimmer, reverb mix, nostalgia, DC blocker and output.
    for (int i = 0; i < len; ++i)
    {
        shimmerL.write (sendL[i]);
        shimmerR.write (sendR[i]);
        shimmerPhase += 1.0 / 2048.0;
        if (shimmerPhase >= 1.0)
            shimmerPhase -= 1.0;
        const double p = shimmerPhase; // always a whole number of 2048ths: the sine comes from the table
        const double qPhase = p + 0.5 >= 1.0 ? p - 0.5 : p + 0.5;
        const double sinP = shimmerSines[(size_t) (p * 2048.0) & 2047];
        const float w1 = (float) (sinP * sinP);
        const float w2 = 1.0f - w1;                                                              // sin^2 (pi (p + 1/2)) = cos^2 (pi p)
        // Each delay shrinks by one per sample while the write position moves on by one, so the
        // heads read at double speed, an octave up. They run half a cycle apart to hide the jump
        // back: at p = 0 the first jumps to 2049 with weight 0, while the second reads at 1025
        // with weight 1.
        const int d1 = (int) ((1.0 - p) * 2048.0) + 1, d2 = (int) ((1.0 - qPhase) * 2048.0) + 1; // whole samples
        shimmerReturnL[i] = (shimmerL.readWhole (d1) * w1 + shimmerL.readWhole (d2) * w2) * shimmerGain; // saturated below
        shimmerReturnR[i] = (shimmerR.readWhole (d1) * w1 + shimmerR.readWhole (d2) * w2) * shimmerGain;

        float l = dryL[i] * (1.0f - 0.3f * spaceAmt) + sendL[i] * spaceAmt * 0.22f;
        float r = dryR[i] * (1.0f - 0.3f * spaceAmt) + sendR[i] * spaceAmt * 0.22f;

        if (nost > 0.001f)
        {
            nostalgia.processSample (Lanes{ l, r });
            l += (nostalgia.high[0] - l) * nost;
            r += (nostalgia.high[1] - r) * nost;
            const float mid = (l + r) * 0.5f;
            // Narrows the stereo image, to half its width at full nostalgia.
            const float side = (l - r) * 0.5f * (1.0f - 0.5f * nost);
            wobblePhase += wobbleStep;
            if (wobblePhase > twoPi)
            {
                wobblePhase -= twoPi;
                startWobble();
            }
            else
            {
                turn (wobbleSin, wobbleCos, wobbleTurnSin, wobbleTurnCos);
                turn (slowSin, slowCos, slowTurnSin, slowTurnCos);
            }
            // The product of the sines lies in -1..1, so the gain dips by at most 10 percent.
            const float g = 1.0f - 0.1f * nost * (float) (0.5 + 0.5 * wobbleSin * slowSin);
            float impulse = 0.0f;
            if (crackleChance > 0.0f && (noise.next() + 1.0f) * 0.5f < crackleChance)
            {
                const float a = noise.next(), b = noise.next();
                impulse = (0.25f * std::abs (b) + 0.05f) * a * nost;
            }
            // A high-pass turns each impulse into a short click without lasting offset: an impulse
            // x gives 0.6x, then -0.24x, then -0.144x.
            crackle = 0.6f * (crackle + impulse - lastImpulse);
            lastImpulse = impulse;
            const float hiss = hissHeard ? hissLevel * hissFilter.lowPass (noise.next()) : 0.0f;
            l = g * (mid + side) + crackle + hiss;
            r = g * (mid - side) + 0.8f * crackle + 0.9f * hiss;
        }

        // A constant input cancels in the difference, and what is left halves about every 1386
        // samples.
        dcOutL = l - dcInL + 0.9995f * dcOutL;
        dcInL = l;
        dcOutR = r - dcInR + 0.9995f * dcOutR;
        dcInR = r;

        // A boost goes in before the tanh, so it drives the saturation and the output stays
        // bounded. A cut is applied after it, as after below, so turning down does not change the
        // tone.
        outL[i] = outputGain <= 1.0f ? 1.9f * dcOutL : 1.9f * dcOutL * outputGain; // saturated below
        outR[i] = outputGain <= 1.0f ? 1.9f * dcOutR : 1.9f * dcOutR * outputGain;
    }

    // Stored only if the stage ran.
    if (nost > 0.001f)
        nostalgia.store (nostalgiaL, nostalgiaR);

    // The saturators of the pass, over whole arrays.
    for (int i = 0; i < len; ++i)
    {
        // Bounds the return before the next chunk feeds it to the reverb, so the loop cannot grow
        // without limit.
        shimmerReturnL[i] = fastmath::tanh (shimmerReturnL[i]);
        shimmerReturnR[i] = fastmath::tanh (shimmerReturnR[i]);
    }
    const float after = outputGain <= 1.0f ? outputGain : 1.0f;
    for (int i = 0; i < len; ++i)
    {
        outL[i] = fastmath::tanh (outL[i]) * after;
        outR[i] = fastmath::tanh (outR[i]) * after;
    }
}
} // namespace sv
