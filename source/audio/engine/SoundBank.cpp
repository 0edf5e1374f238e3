/*
 * Synthesises a fixed bank of instrument sounds at 48 kHz and publishes it once for the whole
 * process. Each recipe starts from a silent buffer, adds partials, detuned saws or a plucked loop,
 * often with noise and filtering, and ends by scaling the peak to 0.9. Fixed seeds make the
 * results repeatable, so the recipes can be spread over several threads. startLibrary builds the
 * bank on a detached thread and then stores one atomic pointer; readyLibrary reads that pointer
 * without waiting, while the waitForLibrary functions start the build if needed and block on it.
 * The bank is never changed or freed after it is published.
 */
#include "audio/engine/SoundBank.h"

#include "audio/dsp/StateVariableFilter.h"
#include "audio/dsp/XorshiftNoise.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace sv::sources
{
namespace
{
    constexpr double bankRate = 48000.0;
    constexpr double twoPi = 6.283185307179586;
    constexpr double minus60dB = 6.907755278982137; // ln (1000)
    constexpr uint32_t noiseSeed = 0x12345678u;
    constexpr uint32_t harpNoiseSeed = 0x123456FBu;
    constexpr double middleC = 261.6256;
    // The averaging adds half a sample of delay, so the period is 183.5 samples and the pitch
    // about 261.6 Hz, close to middle C.
    constexpr double pluckedRoot = 48000.0 / 183.5; // two-point averaging in a 183-sample loop

    // Sine and cosine to within a few units in the last place for |x| below 2^40, several
    // times faster than the library call: the bank evaluates tens of millions of them.
    struct SinCos
    {
        double sin, cos;
    };

    // Takes off the nearest multiple of pi/2, evaluates sine and cosine polynomials on the small
    // remainder, then swaps and signs the two by quadrant.
    inline SinCos sinCos (double x) noexcept
    {
        constexpr double roundMagic = 6755399441055744.0; // 1.5 x 2^52: adding it rounds to an integer
        constexpr double twoOverPi = 0.63661977236758134308;
        constexpr double pio2Hi = 1.57079632673412561417e+00; // pi/2 in two parts (Cody-Waite)
        constexpr double pio2Lo = 6.07710050650619224932e-11;
        // The large constant leaves no room for fraction bits, so adding and removing it rounds to
        // the nearest integer. Compiler options that let floating-point sums be reordered would
        // cancel the two and break this.
        const double q = (x * twoOverPi + roundMagic) - roundMagic;
        // The larger part of pi/2 goes first and the small correction second, which keeps digits
        // that a single product would lose when q is large.
        const double r = (x - q * pio2Hi) - q * pio2Lo;
        const double z = r * r;
        const double s =
            r + r * z *
                    (-1.66666666666666324348e-01 +
                     z * (8.33333333332248946124e-03 +
                          z * (-1.98412698298579493134e-04 +
                               z * (2.75573137070700676789e-06 + z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10)))));
        const double c =
            1.0 - 0.5 * z +
            z * z *
                (4.16666666666666019037e-02 +
                 z * (-1.38888888888741095749e-03 +
                      z * (2.48015872894767294178e-05 +
                           z * (-2.75573143513906633035e-07 + z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11)))));
        // Quadrant by table look-up rather than a branch: the quadrant is unpredictable.
        static constexpr double signs[2] = { 1.0, -1.0 };
        const auto quadrant = (long long) q;
        const double pair[2] = { s, c };
        const auto odd = (size_t) (quadrant & 1);
        // Odd quadrants swap the pair. For q = 1 the sine is c and the cosine is -s; for q = -1
        // the sine is -c and the cosine is s.
        return { pair[odd] * signs[(quadrant >> 1) & 1], pair[1 - odd] * signs[((quadrant + 1) >> 1) & 1] };
    }

    inline double fastSin (double x) noexcept
    {
        return sinCos (x).sin;
    }

    // The dampings are single-precision reciprocals of the filters' Q.
    constexpr float q (float value)
    {
        return 1.0f / value;
    }

    // Gives a silent buffer at the bank rate, for the recipes to add to: 192000 samples are 4 s.
    SourceSound blank (const char* name, int numSamples, double rootHz)
    {
        SourceSound s;
        s.name = name;
        s.samples.assign ((size_t) numSamples, 0.0f);
        s.sampleRate = bankRate;
        s.rootHz = rootHz;
        return s;
    }

    float peakOf (const SourceSound& s)
    {
        float peak = 0.0f;
        for (auto x : s.samples)
            peak = std::max (peak, std::abs (x));
        return peak;
    }

    void normalise (SourceSound& s)
    {
        const float peak = peakOf (s);
        // A silent or empty sound has peak 0 and is left alone, which avoids dividing by zero.
        if (peak > 0.0f)
        {
            const float g = 0.9f / peak;
            for (auto& x : s.samples)
                x *= g;
        }
    }

    // A linear ramp from exactly 0, so a sound whose partials begin at random phases does not
    // start with a click. A length of 0 changes nothing.
    void fadeIn (SourceSound& s, int length)
    {
        for (int i = 0; i < length && i < (int) s.samples.size(); ++i)
            s.samples[(size_t) i] *= (float) i / (float) length;
    }

    // Each call runs a filter of its own over the whole sound, so two calls in a row give a
    // steeper slope than one.
    void lowPassInPlace (SourceSound& s, float cutoff, float damping)
    {
        StateVariableFilter f (cutoff, damping, bankRate);
        for (auto& x : s.samples)
            x = f.lowPass (x);
    }

    /** Adds gain(i) x filtered noise to samples [0, count). */
    template <typename Gain, typename Pick> void addNoiseBurst (SourceSound& s, int count, StateVariableFilter filter, Gain gain, Pick pick)
    {
        // The generator restarts from the same seed in every call, so a burst is the same on each
        // build.
        XorshiftNoise noise (noiseSeed);
        for (int i = 0; i < count && i < (int) s.samples.size(); ++i)
        {
            // One step updates the filter, then pick chooses which of its outputs is used, so the
            // same loop serves low and high bursts.
            filter.processSample (noise.next());
            s.samples[(size_t) i] += gain (i) * pick (filter);
        }
    }

    /** Karplus-Strong style pluck: a 183-value loop excited by filtered noise; body filters add resonance. */
    struct PluckRecipe
    {
        uint32_t seed;
        float excitationCutoff;
        bool pickPosition;
        // This multiplies a sum of two values, so 0.5 would be no loss at all. At 0.49825 each
        // pass keeps at most 0.9965 of the level; values above 0.5 would let the loop grow.
        float loopGain;
        struct Body
        {
            float cutoff, damping, level;
        };
        std::vector<Body> bodies;
    };

    void pluckString (SourceSound& s, const PluckRecipe& r)
    {
        constexpr int loopLength = 183;
        float loop[loopLength] = {};
        XorshiftNoise noise (r.seed);
        StateVariableFilter excite (r.excitationCutoff, q (0.6f), bankRate);
        // The filter runs for four loop lengths and only the last 183 values stay, so its start-up
        // has passed by then.
        for (int j = 0; j < 4 * loopLength; ++j)
            loop[j % loopLength] = excite.lowPass (noise.next());

        if (r.pickPosition)
        {
            // The subtraction weakens harmonics that repeat about every 36 samples, near every
            // fifth one. It needs the copy because j + 36 wraps round to entries that are already
            // overwritten.
            float copy[loopLength];
            std::copy (loop, loop + loopLength, copy);
            for (int j = 0; j < loopLength; ++j)
                loop[j] = copy[j] - copy[(j + 36) % loopLength];
        }

        // The filters stand in the same order as r.bodies, since the loop below takes the level
        // and the filter by the same index.
        std::vector<StateVariableFilter> bodies;
        for (auto& b : r.bodies)
            bodies.emplace_back (b.cutoff, b.damping, bankRate);

        for (size_t i = 0; i < s.samples.size(); ++i)
        {
            const int p = (int) (i % loopLength);
            const int next = (p + 1) % loopLength;
            const float y = loop[p];
            // Each value is averaged with its neighbour after it has been played, so high
            // harmonics die first on every pass. The body filters only hear the output and do not
            // feed back into the loop.
            loop[p] = (loop[p] + loop[next]) * r.loopGain;
            float out = y;
            for (size_t b = 0; b < bodies.size(); ++b)
                out += r.bodies[b].level * bodies[b].bandPass (y);
            s.samples[i] = out;
        }
    }

    SourceSound glass()
    {
        auto s = blank ("Glass", 192000, middleC);
        // Each row holds a frequency ratio, a level and a decay in seconds, where 0 means
        // sustained. The 1.003 row beats slowly against the fundamental, at about 0.78 Hz.
        addPartials (s,
                     { { 1, 1, 0 },
                       { 2, 0.42, 0 },
                       { 3, 0.2, 0 },
                       { 2.76, 0.18, 0 },
                       { 4.07, 0.14, 0 },
                       { 5.4, 0.08, 0 },
                       { 8.02, 0.04, 0 },
                       { 1.003, 0.5, 0 } },
                     0.0, 0.55, 11);
        normalise (s);
        return s;
    }

    SourceSound choir()
    {
        auto s = blank ("Choir", 192000, middleC);
        auto formant = [] (double f, double centre, double width) { return std::exp (-0.5 * std::pow ((f - centre) / width, 2.0)); };
        auto level = [&] (int n)
        {
            const double f = middleC * n;
            // Peaks fixed in Hz shape the harmonics, over a part that falls with n. Harmonic 3, at
            // about 785 Hz, gets 0.81 from the 700 Hz peak.
            return 4.0 * (0.15 / n + formant (f, 700, 130) + 0.5 * formant (f, 1220, 150) + 0.25 * formant (f, 2600, 260)) / n;
        };
        std::vector<Partial> partials;
        // Three copies, 0.35% apart on each side, beat against each other like several singers.
        for (double spread : { 1.0, 1.0035, 0.9967 })
            for (int n = 1; n <= 30; ++n)
                partials.push_back ({ spread * n, level (n), 0 });
        addPartials (s, partials, 0.005, 0.5, 51);

        // breath through two vowel formants
        const float peak = peakOf (s);
        XorshiftNoise noise (noiseSeed);
        StateVariableFilter f1 (700.0f, q (3.0f), bankRate), f2 (1220.0f, q (3.0f), bankRate);
        for (auto& x : s.samples)
        {
            const float n = noise.next();
            const float b1 = f1.bandPass (n), b2 = f2.bandPass (n);
            // The noise is scaled by the peak of the tone, measured before any noise went in, so
            // the balance between them does not depend on the partials' total level.
            x += (b1 + 0.6f * b2) * peak * 0.12f;
        }
        normalise (s);
        return s;
    }

    SourceSound feltPiano()
    {
        auto s = blank ("Felt Piano", 240000, middleC);
        std::vector<Partial> partials;
        for (int m = 1; m <= 18; ++m)
        {
            // Partials are stretched as on a stiff string: the tenth lies at 10.2 times the root
            // instead of 10.
            const double r = m * std::sqrt (1.0 + 0.0004 * m * m);
            const double l = std::pow ((double) m, -1.1) * std::exp (-(m - 1) / 5.0);
            // Higher partials die sooner: the first takes 5.5 s to fall by 60 dB, the eleventh 1
            // s.
            const double d = 5.5 / (1.0 + 0.45 * (m - 1));
            partials.push_back ({ r, l, d });
            // A second, slightly sharp and weaker partial beats against the first at about 0.16 Hz
            // and fades a little sooner.
            partials.push_back ({ 1.0006 * r, 0.6 * l, 0.9 * d });
        }
        addPartials (s, partials, 0.0, 0.0, 37);
        // The hammer noise lasts 1200 samples, or 25 ms, and its gain falls in a straight line to
        // almost zero, so it ends without a step.
        addNoiseBurst (
            s, 1200, StateVariableFilter (900.0f, q (0.7f), bankRate), [] (int i) { return (1.0f - (float) i / 1200.0f) * 0.5f; },
            [] (auto& f) { return f.low; });
        fadeIn (s, 96);
        normalise (s);
        return s;
    }

    SourceSound musicBox()
    {
        auto s = blank ("Music Box", 144000, 523.2511);
        addPartials (s, { { 1, 1, 2.8 }, { 2, 0.22, 1.3 }, { 3, 0.08, 0.6 }, { 5.4, 0.3, 0.4 }, { 8.93, 0.16, 0.2 }, { 13.3, 0.07, 0.1 } },
                     0.0, 0.0, 23);
        // The high-pass output for 192 samples gives a 4 ms tick at the start.
        addNoiseBurst (
            s, 192, StateVariableFilter (4000.0f, q (0.7f), bankRate), [] (int) { return 0.6f; }, [] (auto& f) { return f.high; });
        normalise (s);
        return s;
    }

    SourceSound nylonGuitar()
    {
        auto s = blank ("Nylon Guitar", 192000, pluckedRoot);
        // The lower loop gain makes this string die sooner than the harp, and two low resonances
        // act as its body.
        pluckString (s, { noiseSeed, 2500.0f, true, 0.49825f, { { 110.0f, 0.5f, 0.35f }, { 230.0f, 0.4f, 0.25f } } });
        normalise (s);
        return s;
    }

    SourceSound tapeStrings()
    {
        auto s = blank ("Tape Strings", 144000, middleC);
        addSaws (s, { -11, -5, 0, 6, 12 }, 40, 4.6, 0.0022, 61);
        lowPassInPlace (s, 2600.0f, q (0.6f));
        lowPassInPlace (s, 4200.0f, q (0.6f));
        normalise (s);
        return s;
    }

    SourceSound vaporSynth()
    {
        auto s = blank ("Vapor Synth", 144000, middleC);
        addSaws (s, { -26, -15, -6, 0, 7, 16, 27 }, 48, 0.3, 0.0008, 71);
        // A single sine an octave below the root is added before the low-pass, so it passes
        // through the same filter as the saws.
        addPartials (s, { { 0.5, 1.6, 0 } }, 0.0, 0.0, 72);
        lowPassInPlace (s, 7000.0f, 1.25f);
        normalise (s);
        return s;
    }

    SourceSound rhodes()
    {
        auto s = blank ("Rhodes", 216000, middleC);
        addPartials (s,
                     { { 1, 1, 4.8 },
                       { 2, 0.32, 2.2 },
                       { 3, 0.1, 1.1 },
                       { 4, 0.05, 0.7 },
                       { 7.03, 0.14, 0.22 },
                       { 1.0018, 0.55, 4.4 },
                       { 2.0036, 0.15, 2.0 } },
                     0.0, 0.0, 81);
        for (auto& x : s.samples) // bark: asymmetric saturation
        {
            const double v = x;
            // The squared term pushes positive and negative peaks differently, which adds even
            // harmonics: 1 gives about 0.76 and -1 about -0.70. The effect depends on the level
            // going in, so changing the partials' levels also changes the tone, and normalising
            // comes after.
            x = (float) (0.8 * std::tanh (1.6 * v + 0.25 * v * v));
        }
        fadeIn (s, 64);
        normalise (s);
        return s;
    }

    SourceSound kalimba()
    {
        auto s = blank ("Kalimba", 144000, middleC);
        addPartials (s, { { 1, 1, 1.9 }, { 5.92, 0.22, 0.25 }, { 13.4, 0.07, 0.08 }, { 2, 0.06, 0.6 } }, 0.0, 0.0, 91);
        XorshiftNoise noise (noiseSeed);
        StateVariableFilter thump (420.0f, q (2.2f), bankRate);
        // The noise is tapered before the filter, so the filter's own ringing is not shaped by the
        // taper. The loop does not check the buffer size, so the sound must hold at least 1440
        // samples.
        for (int i = 0; i < 1440; ++i)
            s.samples[(size_t) i] += 0.9f * thump.bandPass (noise.next() * (1.0f - (float) i / 1440.0f));
        fadeIn (s, 48);
        normalise (s);
        return s;
    }

    SourceSound vibes()
    {
        auto s = blank ("Vibes", 240000, middleC);
        addPartials (s, { { 1, 1, 5 }, { 4, 0.22, 1.4 }, { 10, 0.05, 0.4 }, { 3, 0.03, 1.0 } }, 0.0, 0.0, 101);
        // The gain swings between 1 and 0.68. It is part of the samples, so notes played faster
        // than the root also get a faster tremolo.
        for (size_t i = 0; i < s.samples.size(); ++i) // the motor's tremolo
            s.samples[i] = (float) (s.samples[i] * (1.0 - 0.32 * (0.5 + 0.5 * std::sin (twoPi * 5.2 * (double) i / bankRate))));
        fadeIn (s, 96);
        normalise (s);
        return s;
    }

    // The noise level is relative to the peak of what is already in the buffer, so this has to
    // come after the tone has been added; on a silent buffer it adds nothing.
    void addBreath (SourceSound& s, float cutoff, float damping, float level)
    {
        const float peak = peakOf (s);
        XorshiftNoise noise (noiseSeed);
        StateVariableFilter f (cutoff, damping, bankRate);
        for (auto& x : s.samples)
            x += peak * f.bandPass (noise.next()) * level;
    }

    SourceSound ocarina()
    {
        auto s = blank ("Ocarina", 192000, middleC);
        addPartials (s, { { 1, 1, 0 }, { 2, 0.08, 0 }, { 3, 0.035, 0 } }, 0.004, 0.25, 111);
        // The breath is centred on three times middle C, the third partial of this sound.
        addBreath (s, 784.8768f, q (1.2f), 0.22f);
        normalise (s);
        return s;
    }

    SourceSound celesta()
    {
        auto s = blank ("Celesta", 168000, 523.2511);
        addPartials (s, { { 1, 1, 3.2 }, { 2, 0.18, 1.2 }, { 3, 0.06, 0.6 }, { 4, 0.12, 0.5 }, { 6.9, 0.05, 0.2 } }, 0.0, 0.0, 121);
        fadeIn (s, 64);
        normalise (s);
        return s;
    }

    SourceSound harp()
    {
        auto s = blank ("Harp", 216000, pluckedRoot);
        // With a loop gain of 0.49925 each pass keeps up to 0.9985, so this rings far longer than
        // the guitar. The brighter excitation and its own seed also set it apart.
        pluckString (s, { harpNoiseSeed, 5200.0f, false, 0.49925f, { { 200.0f, q (1.5f), 0.15f } } });
        normalise (s);
        return s;
    }

    SourceSound marimba()
    {
        auto s = blank ("Marimba", 120000, middleC);
        addPartials (s, { { 1, 1, 1.3 }, { 4, 0.35, 0.25 }, { 9.9, 0.08, 0.08 }, { 2, 0.04, 0.4 } }, 0.0, 0.0, 141);
        // A 12 ms burst from the low-pass output gives the soft knock of the mallet.
        addNoiseBurst (
            s, 576, StateVariableFilter (600.0f, q (0.7f), bankRate), [] (int) { return 0.6f; }, [] (auto& f) { return f.low; });
        fadeIn (s, 48);
        normalise (s);
        return s;
    }

    SourceSound melodica()
    {
        auto s = blank ("Melodica", 144000, middleC);
        std::vector<Partial> partials;
        // Even harmonics are held to 0.6 of the level odd ones would have, which gives a reedy,
        // hollow tone.
        for (int n = 1; n <= 20; ++n)
            partials.push_back ({ (double) n, std::pow ((double) n, -1.15) * (n % 2 == 1 ? 1.0 : 0.6), 0 });
        addPartials (s, partials, 0.003, 0.2, 151);
        addBreath (s, 1500.0f, 1.0f, 0.15f);
        lowPassInPlace (s, 4500.0f, q (0.7f));
        normalise (s);
        return s;
    }

    SourceSound organ()
    {
        auto s = blank ("Organ", 144000, middleC);
        addPartials (s, { { 0.5, 0.6, 0 }, { 1, 1, 0 }, { 2, 0.7, 0 }, { 3, 0.4, 0 }, { 4, 0.35, 0 }, { 1.003, 0.3, 0 } }, 0.0025, 0.1,
                     161);
        normalise (s);
        return s;
    }

    SourceSound cello()
    {
        auto s = blank ("Cello", 144000, 130.8128);
        // The root is an octave below middle C, so 40 harmonics reach only about 5.2 kHz before
        // the two low-pass filters.
        addSaws (s, { -4, 0, 4 }, 40, 5.5, 0.004, 171);
        lowPassInPlace (s, 1800.0f, q (0.9f));
        lowPassInPlace (s, 2600.0f, q (0.7f));
        normalise (s);
        return s;
    }

} // namespace

// Adds a sum of sines to what the buffer already holds, so it can be layered with the other
// generators. Timing follows the fixed bank rate, not sound.sampleRate, so the two must agree.
void addPartials (SourceSound& sound, const std::vector<Partial>& partials, double vibrato, double tremolo, uint32_t seed)
{
    auto& out = sound.samples;
    const auto n = out.size();
    if (partials.empty() || n == 0)
        return;

    // The vibrato wave is the same for every partial: compute it once.
    std::vector<double> vibratoWave;
    // Without vibrato the vector stays empty, and the sample loop takes that as its sign to use
    // the plain step.
    if (vibrato != 0.0)
    {
        vibratoWave.resize (n);
        for (size_t i = 0; i < n; ++i)
            vibratoWave[i] = 1.0 + vibrato * fastSin (twoPi * 5.1 * ((double) i / bankRate));
    }

    // All partials draw from one sequence, four values for a sustained one and three for a
    // decaying one. Adding, removing or reordering rows therefore changes the phases of the rows
    // after them.
    juce::Random rng ((juce::int64) seed);
    for (auto& p : partials)
    {
        double phase = twoPi * rng.nextDouble();
        const double tremoloRate = 0.07 + 0.35 * rng.nextDouble();
        const double tremoloPhase = twoPi * rng.nextDouble();
        const bool sustained = p.decay <= 0.0;
        // Only sustained partials get a tremolo, each with 0.4 to 1 times the asked depth and a
        // slow rate of its own, so they drift apart.
        const double depth = sustained ? (0.4 + 0.6 * rng.nextDouble()) * tremolo : 0.0;

        double amplitude = p.level;
        const double factor = sustained ? 1.0 : std::exp (-minus60dB / (p.decay * bankRate));
        const double step = p.ratio * sound.rootHz * twoPi / bankRate;
        // The tremolo sine by rotation: one complex multiply per sample instead of a sine.
        const auto tremoloTurn = sinCos (twoPi * tremoloRate / bankRate);
        auto wobble = sinCos (tremoloPhase);

        for (size_t i = 0; i < n; ++i)
        {
            // Vibrato scales the phase step, not the phase, so the wave stays continuous while its
            // pitch moves.
            phase += vibratoWave.empty() ? step : step * vibratoWave[i];
            double gain = amplitude;
            if (depth != 0.0)
            {
                // The gain swings between amplitude and amplitude * (1 - depth), so tremolo only
                // ever lowers the level.
                gain = amplitude * (1.0 - depth * (0.5 + 0.5 * wobble.sin));
                wobble = { wobble.sin * tremoloTurn.cos + wobble.cos * tremoloTurn.sin,
                           wobble.cos * tremoloTurn.cos - wobble.sin * tremoloTurn.sin };
            }
            out[i] += (float) (fastSin (phase) * gain);
            amplitude *= factor;
            // A partial that started at level 1 gets here after twice its decay time, 120 dB down,
            // and the rest of the buffer needs no work.
            if (!sustained && amplitude < 0.000001)
                break;
        }
    }
}

// Adds one saw per detune value, each built from sines of weight 1/h with a slow pitch drift of
// its own. Like addPartials, it adds to the buffer and counts time at the bank rate.
void addSaws (SourceSound& sound, const std::vector<double>& detuneCents, int maxHarmonics, double driftRateHz, double driftDepth,
              uint32_t seed)
{
    auto& out = sound.samples;
    const auto n = out.size();
    if (detuneCents.empty() || n == 0)
        return;

    constexpr double wrap = 6283.185307179586; // 2000 pi: keeps the phase small without a visible jump
    // Entry h holds 1/h and entry 0 is unused, so the inner loop multiplies instead of dividing.
    std::vector<double> inverse ((size_t) std::max (1, maxHarmonics) + 1, 0.0);
    for (size_t h = 1; h < inverse.size(); ++h)
        inverse[h] = 1.0 / (double) h;
    juce::Random rng ((juce::int64) seed);
    for (double cents : detuneCents)
    {
        const double f = std::pow (2.0, cents / 1200.0) * sound.rootHz;
        // Harmonics stop at 16 kHz, well below half the bank rate, so none fold back. For 261.6 Hz
        // that allows 61, and a limit of 40 then decides.
        const int harmonics = std::min ((int) (16000.0 / f), maxHarmonics);
        double phase = twoPi * rng.nextDouble();
        const double driftRate = (0.8 + 0.4 * rng.nextDouble()) * driftRateHz;
        const double driftPhase = twoPi * rng.nextDouble();
        // The skip comes after the random draws, so the saws that follow get the same values
        // whether or not this one sounds.
        if (harmonics < 1)
            continue;

        const double step = twoPi * f / bankRate;
        // Four samples at a time: their harmonic recurrences are independent chains that the
        // processor can overlap.
        constexpr size_t lanes = 4;
        for (size_t i0 = 0; i0 < n; i0 += lanes)
        {
            // The last group may hold fewer than four samples. Its unused lanes stay at zero
            // through the recurrence and are not written out.
            const size_t count = std::min (lanes, n - i0);
            double s1[lanes] = {}, c2[lanes] = {}, previous[lanes] = {}, current[lanes] = {}, sum[lanes] = {};
            for (size_t j = 0; j < count; ++j)
            {
                const size_t i = i0 + j;
                // Each phase builds on the one before, so this part runs in sample order; only the
                // harmonic sums below are independent.
                phase += (1.0 + driftDepth * fastSin (twoPi * driftRate * (double) i / bankRate + driftPhase)) * step;
                if (phase > wrap)
                    phase -= wrap;
                const auto sc = sinCos (phase);
                s1[j] = sc.sin;
                c2[j] = 2.0 * sc.cos;
                current[j] = s1[j];
            }
            // sin (h phase) for every h by the Chebyshev recurrence
            for (int h = 1; h <= harmonics; ++h)
            {
                const double weight = inverse[(size_t) h];
                for (size_t j = 0; j < lanes; ++j)
                {
                    sum[j] += current[j] * weight;
                    // sin ((h + 1) p) = 2 cos (p) sin (h p) - sin ((h - 1) p), starting from sin
                    // (0) = 0. At a quarter turn the values run 1, 0, -1, 0.
                    const double next = c2[j] * current[j] - previous[j];
                    previous[j] = current[j];
                    current[j] = next;
                }
            }
            for (size_t j = 0; j < count; ++j)
                out[i0 + j] += (float) (0.5 * sum[j]);
        }
    }
}

std::vector<SourceSound> buildBank()
{
    // The recipes are independent: build them side by side (a sound's samples do not depend
    // on which thread made it), then keep them in bank order.
    using Recipe = SourceSound (*)();
    // A recipe's place here is its index in the returned bank, so reordering changes which sound
    // an index means.
    static constexpr Recipe recipes[] = { glass, choir,   feltPiano, musicBox, nylonGuitar, tapeStrings, vaporSynth, rhodes, kalimba,
                                          vibes, ocarina, celesta,   harp,     marimba,     melodica,    organ,      cello };
    std::vector<SourceSound> bank (std::size (recipes));
    std::atomic<size_t> next{ 0 };
    auto worker = [&]
    {
        // The atomic counter gives each index to one worker, and the vector already has its full
        // size, so the workers write to separate elements without a lock.
        for (size_t i = next++; i < bank.size(); i = next++)
            bank[i] = recipes[i]();
    };
    // hardware_concurrency may return 0 when it is unknown; the clamp then leaves no helpers and
    // the calling thread builds everything. Eight processors give three helpers.
    const auto helpers = std::clamp<unsigned> (std::thread::hardware_concurrency(), 1, 4) - 1;
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < helpers; ++t)
        threads.emplace_back (worker);
    worker();
    // Joining makes every worker's samples complete and visible before the bank is returned, and a
    // thread object must be joined before it is destroyed.
    for (auto& t : threads)
        t.join();
    return bank;
}

namespace
{
    // Never freed: the detached builder may still run while the process exits.
    struct Publication
    {
        // Null until the bank is complete, then set once and never changed, so a pointer read from
        // it stays valid.
        std::atomic<const std::vector<SourceSound>*> bank{ nullptr };
        std::once_flag started;
        std::mutex lock;
        std::condition_variable ready;
    };

    Publication& publication()
    {
        static auto* const p = new Publication();
        return *p;
    }

    // Creating the object during static initialisation keeps its allocation out of the first
    // readyLibrary call.
    [[maybe_unused]] const auto& publicationMadeEarly = publication(); // before any audio thread asks
} // namespace

// Returns without waiting for the build. Later calls do nothing, even when several threads call at
// once.
void startLibrary()
{
    auto& p = publication();
    std::call_once (p.started,
                    [&p]
                    {
                        std::thread (
                            [&p]
                            {
                                const auto* bank = new std::vector<SourceSound> (buildBank());
                                {
                                    // The build runs before the lock is taken, so waiters can use
                                    // their timeouts meanwhile. Storing under the lock prevents a
                                    // lost wake-up: a waiter cannot check the pointer, miss the
                                    // notice and then sleep.
                                    const std::lock_guard<std::mutex> hold (p.lock);
                                    p.bank.store (bank, std::memory_order_release);
                                }
                                p.ready.notify_all();
                            })
                            .detach();
                    });
}

// Gives null until the bank is ready and does not start the build. The acquire load pairs with the
// release store, so a caller that sees the pointer also sees the finished samples.
const std::vector<SourceSound>* readyLibrary() noexcept
{
    return publication().bank.load (std::memory_order_acquire);
}

// Blocks until the bank is ready. The reference stays valid for the life of the process, as the
// bank is never freed.
const std::vector<SourceSound>& waitForLibrary()
{
    startLibrary();
    auto& p = publication();
    std::unique_lock<std::mutex> hold (p.lock);
    p.ready.wait (hold, [&p] { return p.bank.load (std::memory_order_acquire) != nullptr; });
    return *p.bank.load (std::memory_order_acquire);
}

// Waits at most the given time and tells whether the bank is ready; zero or a negative time only
// checks. After a timeout the build carries on, so a later call can still succeed.
bool waitForLibrary (int milliseconds)
{
    startLibrary();
    auto& p = publication();
    std::unique_lock<std::mutex> hold (p.lock);
    return p.ready.wait_for (hold, std::chrono::milliseconds (std::max (0, milliseconds)),
                             [&p] { return p.bank.load (std::memory_order_acquire) != nullptr; });
}
} // namespace sv::sources
