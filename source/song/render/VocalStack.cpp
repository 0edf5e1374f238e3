/*
 * Renders the extra voices of a vocal stack from one sung vocal and holds the tables that describe
 * them. For a voice, sing turns the shared pitch track into curves with one value per hop: the
 * interval in the key, the humanising, and the transpose curve that drives the shifter. The
 * shifted signal is folded to mono, coloured, driven, then read back through the moving delay and
 * panned. One generator seeded from the voice's fields feeds these stages in turn, so the order
 * and number of draws shape the sound. The per-hop arrays line up only because tracking and
 * rendering both take their hop from hopOf.
 */
#include "song/render/VocalStack.h"

#include "song/analysis/PitchTrack.h"
#include "song/render/StackShift.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sv::song::inline render::stack
{
namespace
{
    // Columns: steps, detune, formant, delay, pan, gain, transpose, spread, wobble, drive; every
    // voice has its own colour.
    Voice v (int steps, float cents, float formant, float delay, float pan, float gain, float transpose, float spread, float wobble,
             float drive)
    {
        return { steps, cents, formant, delay, pan, gain, transpose, spread, wobble, drive, true };
    }

    // Built once on the first call, even if several threads arrive together, and kept to the end
    // of the program, so the references voices hands out stay valid.
    const std::array<std::vector<Voice>, kindCount>& tables()
    {
        // The row number is the kind: the order must match names and items, and isChoir counts on
        // the choirs starting at row 3.
        static const std::array<std::vector<Voice>, kindCount> all{ {
            { v (0, -9, 0.99f, 14, -0.75f, -3, 0, 6, 0.7f, 0), v (0, 8, 1.01f, 20, 0.75f, -3, 0, 6, 0.7f, 0) },
            { v (2, 0, 1, 10, -0.35f, -4, 0, 6, 0.7f, 0), v (2, 7, 1.02f, 18, 0.35f, -6, 0, 7, 0.75f, 0) },
            { v (-4, 0, 1, 10, 0.35f, -4, 0, 6, 0.7f, 0), v (-4, -6, 0.98f, 18, -0.35f, -6, 0, 7, 0.75f, 0) },
            {
                v (0, -8, 0.9f, 18, -1, -8, 0, 14, 0.8f, 0),
                v (0, 7, 0.95f, 34, 0.95f, -8, 0, 16, 0.8f, 0),
                v (0, -3, 0.99f, 52, -0.6f, -8, 0, 18, 0.9f, 0),
                v (0, 11, 1.03f, 27, 0.65f, -8, 0, 15, 0.8f, 0),
                v (0, -6, 1.07f, 30, -0.3f, -9, 0, 16, 0.8f, 0),
                v (0, 4, 1.12f, 44, 0.3f, -9, 0, 17, 0.9f, 0),
                v (0, 5, 1.08f, 24, 0.9f, -9, 12, 15, 0.9f, 0),
                v (0, -9, 1.14f, 40, -0.9f, -9, 12, 17, 0.9f, 0),
                v (0, 3, 1.1f, 33, -0.45f, -10, 12, 16, 0.9f, 0),
                v (0, -4, 1.16f, 28, 0.45f, -10, 12, 16, 0.9f, 0),
                v (0, -6, 0.88f, 30, -0.2f, -21, -12, 16, 0.7f, 0),
                v (0, 8, 0.86f, 44, 0.2f, -21, -12, 18, 0.7f, 0),
            },
            {
                v (0, -7, 1.2f, 20, -0.5f, -8, 0, 20, 1, 0),
                v (0, 9, 1.25f, 38, 0.6f, -8, 0, 22, 1.1f, 0),
                v (0, -2, 1.18f, 30, 0.1f, -9, 0, 20, 1, 0),
                v (0, 6, 1.22f, 26, -0.8f, -9, 12, 22, 1.1f, 0),
                v (0, -8, 1.28f, 46, 0.8f, -9, 12, 24, 1.2f, 0),
                v (0, 3, 1.24f, 34, -0.3f, -10, 12, 20, 1, 0),
                v (0, -5, 1.3f, 22, 0.35f, -10, 12, 22, 1.1f, 0),
                v (0, 10, 1.21f, 50, -0.6f, -10, 12, 24, 1.2f, 0),
            },
            {
                v (0, -6, 0.94f, 16, -0.55f, -8, 0, 22, 0.5f, 3),
                v (0, 7, 0.9f, 36, 0.6f, -8, 0, 26, 0.5f, 3.5f),
                v (0, -2, 0.97f, 28, 0.15f, -9, 0, 24, 0.5f, 3),
                v (0, 10, 0.88f, 48, -0.85f, -9, 0, 28, 0.6f, 4),
                v (0, 4, 0.92f, 22, 0.85f, -9, 0, 24, 0.5f, 3.5f),
                v (0, -8, 0.88f, 32, -0.35f, -15, -12, 24, 0.5f, 3),
                v (0, 6, 0.85f, 42, 0.4f, -15, -12, 26, 0.5f, 3),
                v (0, -4, 0.9f, 26, -0.7f, -16, -12, 22, 0.5f, 3.5f),
            },
        } };
        return all;
    }

    constexpr const char* names[kindCount] = { "double", "harmony above", "harmony below", "gospel choir", "kids choir", "shout choir" };
    constexpr const char* items[kindCount] = {
        "Double it (sung again, left and right)",
        "Harmony a third above (follows the melody, in key)",
        "Harmony a fifth below (in key)",
        "Gospel choir (men, women, the octaves between)",
        "Kids' choir (small bright voices, mostly up high)",
        "Shout choir (all men, shouting)",
    };

    int clampKind (int kind)
    {
        return std::clamp (kind, 0, kindCount - 1);
    }

    // % keeps the sign in C++, so a negative note needs the second step: -8 stays -8, then +12
    // makes it 4.
    int pitchClass (int note)
    {
        return ((note % 12) + 12) % 12;
    }

    double dbToGain (double db)
    {
        return std::pow (10.0, db / 20.0);
    }

    // The filters take what the rate allows: a very low rate must not put one above its Nyquist.
    double below (double hz, double rate)
    {
        return std::min (hz, 0.45 * rate);
    }

    std::vector<float> monoOf (const juce::AudioBuffer<float>& input)
    {
        const int n = input.getNumSamples();
        std::vector<float> mono ((size_t) n);
        if (input.getNumChannels() == 0)
            return mono;
        const auto* a = input.getReadPointer (0);
        const auto* b = input.getReadPointer (std::min (2, input.getNumChannels()) - 1);
        for (int i = 0; i < n; ++i)
            mono[(size_t) i] = (a[i] + b[i]) * 0.5f;
        return mono;
    }

    /** The per-frame pitch offset (semitones), delay (ms) and gain of a voice's humanising. */
    struct Humanising
    {
        std::vector<double> offset, delay, gain;
    };

    Humanising humanise (const Voice& voice, const Pitch& pitch, size_t frames, double hopSeconds, Lcg& random)
    {
        Humanising h{ std::vector<double> (frames, 0.0), std::vector<double> (frames, voice.delayMs), std::vector<double> (frames, 1.0) };
        // Without spread or a track the flat curves go back as they are and nothing is drawn, so
        // the later stages start at the seed's first value.
        if (!(voice.spreadMs > 0.0f) || pitch.track.empty())
            return h;

        const double wobble = voice.wobble;
        // These hold for the whole voice: vibrato of 4.4 to 6.6 Hz and 14 to 44 cents times
        // wobble, setting in 0.12 to 0.37 s into a note, and 60 to 85 percent of the distance to
        // the key target corrected.
        const double vibratoRate = random.next() * 2.2 + 4.4;
        const double vibratoDepth = (random.next() * 30.0 + 14.0) * wobble;
        const double onset = random.next() * 0.25 + 0.12;
        const double follow = 1.0 - (random.next() * 0.25 + 0.15);
        const double scoopSize = (random.next() * 45.0 + 8.0) * wobble;

        double scoop = 0.0, offset = 0.0, phase = 0.0, tau = 0.0, pull = 0.0;
        double delayTarget = voice.delayMs, gainTarget = 1.0, delay = voice.delayMs, gain = 1.0, last = 0.0;
        for (size_t k = 0; k < frames; ++k)
        {
            const double t = k < pitch.targets.size() ? pitch.targets[k] : 0.0;
            const double p = k < pitch.track.size() ? pitch.track[k] : 0.0;
            const double before = k > 0 && k - 1 < pitch.targets.size() ? pitch.targets[k - 1] : 0.0;
            // A note begins where a target appears after none or where the rounded target changes;
            // the same pitch sung again without a gap stays one note.
            if (t > 0.0 && (k == 0 || before <= 0.0 || std::lround (before) != std::lround (t)))
            {
                // The sum of three draws spans -1..1 and favours the middle: three draws of 0.5
                // give 1.5 / 1.5 - 1 = 0.
                const double timing = (random.next() + random.next() + random.next()) / 1.5 - 1.0;
                scoop = random.next() < 0.65 ? (random.next() + 0.4) * scoopSize : 0.0;
                offset = (random.next() - 0.5) * 16.0 * wobble;
                const double level = (random.next() - 0.5) * 4.0 * wobble;
                phase = random.next() * 6.283;
                tau = 0.0;
                // A negative delay would read ahead of the source. A voice 18 ms late with 14 ms
                // of spread could reach 18 - 25.2 = -7.2 ms, and is held at 0.
                delayTarget = std::max (0.0, voice.delayMs + timing * 1.8 * voice.spreadMs);
                gainTarget = dbToGain (level);
            }
            double o;
            double step;
            if (t > 0.0 && p > 0.0)
            {
                // Closes half the gap to the wanted correction each frame, which softens jumps in
                // the track: target 60, pitch 59.6 and follow 0.75 give 0.15, then 0.225, heading
                // for 0.3 semitones.
                pull += ((t - p) * follow - pull) * 0.5;
                const double vibrato =
                    std::clamp ((tau - onset) / 0.3, 0.0, 1.0) * vibratoDepth * std::sin (tau * 6.283 * vibratoRate + phase);
                // The bracket is in cents, pull already in semitones. A scoop starts the note low
                // and dies away with an 80 ms time constant, while the vibrato fades in over 0.3 s
                // after onset.
                o = (vibrato - scoop * std::exp (-tau / 0.08) + offset) * 0.01 + pull;
                step = 0.35; // a note's own timing settles slowly, so it never flutters
            }
            else
            {
                // Without a pitch the last offset fades by 3 percent a frame, to about half after
                // 23 frames, instead of snapping to 0. The delay may move faster here, 2 ms a hop
                // against 0.35.
                o = last * 0.97;
                step = 2.0;
            }
            delay += std::clamp (delayTarget - delay, -step, step);
            gain += (gainTarget - gain) * 0.08;
            h.offset[k] = last = o;
            h.delay[k] = delay;
            h.gain[k] = gain;
            tau += hopSeconds;
        }
        return h;
    }

    /** The semitones of every hop: interval, humanising, detune, a slow random drift and the
        correction for a moving delay (a read point that slides also bends the pitch). */
    std::vector<float> transposeCurve (const Voice& voice, const std::vector<double>& interval, const Humanising& h, size_t frames,
                                       double hopSeconds, Lcg& random)
    {
        // One entry more than there are frames; the last reuses the final frame's values. frames
        // must be at least 1, or frames - 1 wraps around; sing sees to that.
        std::vector<float> curve (frames + 1);
        const bool loose = voice.spreadMs > 0.0f;
        double drift = 0.0;
        for (size_t b = 0; b < curve.size(); ++b)
        {
            const size_t k = std::min (b, frames - 1);
            drift = std::clamp (drift * 0.98 + (random.next() - 0.5) * 0.6, -25.0, 25.0);
            double rateFix = 0.0;
            // A growing delay slows the read point and lowers the pitch, so the shift makes up for
            // it: 0.35 ms more over a 5 ms hop reads at 0.93 speed, and -12 log2 (0.93) adds about
            // 1.26 semitones. The floor of 0.5 keeps the logarithm finite.
            if (loose && k + 1 < frames)
                rateFix = -12.0 * std::log2 (std::max (0.5, 1.0 - (h.delay[k + 1] - h.delay[k]) * 0.001 / hopSeconds));
            const double cents = (loose ? 0.3 : 1.0) * drift + voice.detuneCents;
            curve[b] = (float) (cents * 0.01 + interval[k] + h.offset[k] + voice.transpose + rateFix);
        }
        return curve;
    }

    /** Each voice's own tone and a breath under it that follows its loudness. */
    void colourAndBreath (std::vector<float>& signal, double rate, double wobble, Lcg& random, std::int64_t seed)
    {
        // The draws run in declaration order, so a new one in between changes all that follow.
        // Ranges: a peak at 220 to 480 Hz of -3 to 5 dB, another at 900 to 1800 Hz of -3 to 6 dB,
        // and a shelf of -6 to 3 dB.
        const double f1 = random.next() * 260.0 + 220.0, g1 = random.next() * 8.0 - 3.0;
        const double f2 = random.next() * 900.0 + 900.0, g2 = random.next() * 9.0 - 3.0;
        const double shelf = random.next() * 9.0 - 6.0;
        const double lowPass = std::min (random.next() * 9000.0 + 5500.0, 0.45 * rate);
        const double breathHz = random.next() * 1500.0 + 1800.0;
        const double breathLevel = (wobble * 0.5 + 0.5) * (random.next() * 0.12 + 0.04);

        juce::IIRFilter peak1, peak2, high, low, breath;
        peak1.setCoefficients (juce::IIRCoefficients::makePeakFilter (rate, below (f1, rate), 0.9, dbToGain (g1)));
        peak2.setCoefficients (juce::IIRCoefficients::makePeakFilter (rate, below (f2, rate), 1.4, dbToGain (g2)));
        high.setCoefficients (juce::IIRCoefficients::makeHighShelf (rate, below (4000.0, rate), 0.7, dbToGain (shelf)));
        low.setCoefficients (juce::IIRCoefficients::makeLowPass (rate, lowPass, 0.7));
        breath.setCoefficients (juce::IIRCoefficients::makeHighPass (rate, below (breathHz, rate), 0.7));

        juce::Random noise (seed);
        const float follow = (float) (1.0 - std::exp (-1.0 / (0.012 * rate)));
        const float level = (float) (breathLevel * 2.5);
        float env = 0.0f;
        for (auto& x : signal)
        {
            const float dry = x;
            float y = peak1.processSingleSampleRaw (dry);
            y = peak2.processSingleSampleRaw (y);
            y = high.processSingleSampleRaw (y);
            y = low.processSingleSampleRaw (y);
            // A 12 ms follower on the dry sample, so the tone filters do not alter how loud the
            // breath is, and the breath dies away with the singing.
            env += (std::abs (dry) - env) * follow;
            const float air = breath.processSingleSampleRaw (noise.nextFloat() * 2.0f - 1.0f);
            x = y + air * env * level;
        }
    }

    // Lifts the region around 2.2 kHz, then saturates. norm maps a boosted sample of 1 back to 1,
    // while quiet ones rise by about drive + 1: drive 3 gives k = 4, some 12 dB. A drive of -1
    // would divide by zero; sing calls this only above 0.
    void shout (std::vector<float>& signal, double rate, double drive)
    {
        juce::IIRFilter presence;
        presence.setCoefficients (juce::IIRCoefficients::makePeakFilter (rate, below (2200.0, rate), 0.8, 1.9));
        const float k = (float) (drive + 1.0);
        const float norm = 1.0f / std::tanh (k);
        for (auto& x : signal)
            x = std::tanh (k * presence.processSingleSampleRaw (x)) * norm;
    }
} // namespace

const char* kindName (int kind)
{
    return names[clampKind (kind)];
}

const char* kindItem (int kind)
{
    return items[clampKind (kind)];
}

int kindOfItem (int item)
{
    return item > kindCount ? kindCount - 1 : std::max (0, item - 1);
}

const std::vector<Voice>& voices (int kind)
{
    return tables()[(size_t) clampKind (kind)];
}

bool isChoir (int kind)
{
    return kind >= 3;
}

tune::Settings tuningFor (int key, bool minor)
{
    tune::Settings settings;
    // The relative minor lies 9 semitones up: C major, key 0, becomes A minor, key 9, with the
    // same seven notes.
    settings.key = minor ? pitchClass (key) : pitchClass (key + 9);
    settings.scale = 1; // natural minor
    settings.speed = 0.35f;
    settings.humanize = 0.4f;
    settings.amount = 1.0f;
    settings.mask = 0;
    return settings;
}

double Lcg::next()
{
    // The unsigned overflow is part of the generator. The result is taken from bits 16 to 47,
    // because the lowest bits of such a generator repeat after short periods.
    state = state * 25214903917ull + 11ull;
    return std::min (0.9999999, (double) ((state >> 16) & 0xffffffffull) / 4294967296.0);
}

std::int64_t seedOf (const Voice& voice)
{
    // Gain, spread, wobble and drive stay out of the seed, so a gain change keeps the same
    // performance. The first voice of row 0 gives -9000 + 182 + 0 + 981.09 - 417.75 = -8254.66,
    // cut to -8254.
    float s = (float) (voice.steps * 77) + voice.detuneCents * 1000.0f;
    s += voice.delayMs * 13.0f;
    s += voice.transpose * 31.0f;
    s += voice.formant * 991.0f;
    s += voice.pan * 557.0f;
    return (std::int64_t) s;
}

// Walks semitone by semitone and counts only the notes of the key. In A minor from 60 with steps
// 2: 61 is skipped, 62 counts, 63 is skipped, 64 counts, so the result is +4; with steps -4 the
// walk ends at 53, which is -7.
int stepInterval (double target, int steps, const tune::Settings& tuning)
{
    const int start = (int) std::lround (target);
    const int direction = steps > 0 ? 1 : -1;
    const auto& scale = tune::scaleSteps (tuning.scale);
    int n = start;
    for (int counted = 0; counted < std::abs (steps);)
    {
        n += direction;
        const int pc = pitchClass (n);
        const bool inScale = std::find (scale.begin(), scale.end(), pitchClass (pc - tuning.key)) != scale.end();
        const bool masked = ((tuning.mask >> pc) & 1) != 0;
        // From 24 semitones out every semitone counts, so the loop ends even when the mask
        // excludes every note; steps 2 would then give 25.
        if ((inScale && !masked) || std::abs (n - start) >= 24)
            ++counted;
    }
    return n - start;
}

std::vector<double> intervals (const std::vector<double>& targets, int steps, const tune::Settings& tuning)
{
    std::vector<double> out (targets.size(), 0.0);
    if (steps == 0)
        return out;
    double value = 0.0;
    bool voicedBefore = false;
    for (size_t k = 0; k < targets.size(); ++k)
    {
        if (targets[k] > 0.0)
        {
            const double raw = stepInterval (targets[k], steps, tuning);
            // Within a voiced run the interval glides, so a change from 3 to 4 gives 3.35, then
            // 3.58; after a gap it starts directly on the new value.
            value = voicedBefore ? value + (raw - value) * 0.35 : raw;
            voicedBefore = true;
        }
        else
            voicedBefore = false;
        out[k] = value;
    }
    return out;
}

Region soundRegion (const juce::AudioBuffer<float>& audio, double rate)
{
    const int n = audio.getNumSamples();
    int first = n, last = -1;
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        const auto* x = audio.getReadPointer (c);
        // Later channels search only in front of the earliest hit so far, and the backward scan
        // only behind the latest, so the region covers all channels.
        for (int i = 0; i < first; ++i)
            if (std::abs (x[i]) > 0.0001f)
            {
                first = i;
                break;
            }
        for (int i = n - 1; i > last; --i)
            if (std::abs (x[i]) > 0.0001f)
            {
                last = i;
                break;
            }
    }
    if (last < first)
        return {};
    return { std::max (0, first - (int) (0.05 * rate)), std::min (n, last + (int) (0.3 * rate)) };
}

double choirLevel (double energyIn, double energyOut)
{
    // Equal energies give a gain of 2; a sixteenth of the input's energy already reaches the cap
    // of 8.
    return energyOut > 1e-9 ? std::min (2.0 * std::sqrt (energyIn / energyOut), 8.0) : 1.0;
}

float softClip (float x)
{
    const float a = std::abs (x);
    if (a <= 0.6f)
        return x;
    // The curve meets the straight part at 0.6 with the same value and slope, so there is no
    // corner: 1.0 comes out as about 0.894, and the sign is put back by copysign.
    return std::copysign (0.6f + 0.37f * std::tanh ((a - 0.6f) / 0.37f), x);
}

int hopOf (double rate)
{
    return std::max (64, (int) (0.005 * rate));
}

Pitch trackPitch (const juce::AudioBuffer<float>& input, double rate, const tune::Settings& tuning)
{
    Pitch pitch;
    // The hop must be the one sing uses, or the frames would drift away from the samples they
    // describe.
    pitch.track = tune::track (monoOf (input), rate, hopOf (rate));
    pitch.targets = tune::targets (pitch.track, tuning);
    return pitch;
}

juce::AudioBuffer<float> sing (const juce::AudioBuffer<float>& input, double sampleRate, const tune::Settings& tuning, const Voice& voice)
{
    const bool tracked = voice.steps != 0 || voice.spreadMs > 0.0f;
    return sing (input, sampleRate, tuning, voice, tracked ? trackPitch (input, sampleRate, tuning) : Pitch{});
}

juce::AudioBuffer<float> sing (const juce::AudioBuffer<float>& input, double rate, const tune::Settings& tuning, const Voice& voice,
                               const Pitch& pitch)
{
    const int n = input.getNumSamples();
    if (n == 0 || input.getNumChannels() == 0 || !(rate > 0.0))
    {
        juce::AudioBuffer<float> silent (2, n);
        silent.clear();
        return silent;
    }

    const int hop = hopOf (rate);
    const double hopSeconds = hop / rate;
    // The same test as in the other overload: a voice that needs no tracking ignores a pitch
    // passed in, which keeps both results equal.
    const bool tracked = voice.steps != 0 || voice.spreadMs > 0.0f;
    const Pitch none;
    const auto& used = tracked ? pitch : none;
    // At least one frame, so the curves and the clamped indices below have something to point at
    // when there is no track.
    const size_t frames = std::max<size_t> (1, used.track.size());

    auto interval = voice.steps != 0 ? intervals (used.targets, voice.steps, tuning) : std::vector<double>();
    interval.resize (frames, interval.empty() ? 0.0 : interval.back());

    const auto seed = seedOf (voice);
    Lcg random{ (std::uint64_t) seed };
    const auto human = humanise (voice, used, frames, hopSeconds, random);
    const double formant = voice.formant * (voice.spreadMs > 0.0f ? 0.96 + random.next() * 0.08 : 1.0);
    const auto curve = transposeCurve (voice, interval, human, frames, hopSeconds, random);

    // The shifter's output goes before the voice's own buffer is made: a long vocal holds one less.
    std::vector<float> signal ((size_t) n);
    {
        const auto shifted = shiftVoice (input, rate, curve, hop, formant);
        const auto* l = shifted.getReadPointer (0);
        const auto* r = shifted.getReadPointer (1);
        for (int i = 0; i < n; ++i)
            signal[(size_t) i] = (l[i] + r[i]) * 0.5f;
    }

    // Colour comes before the drive, so the breath is saturated along with the voice.
    if (voice.spreadMs > 0.0f && voice.colour)
        colourAndBreath (signal, rate, voice.wobble, random, seed);
    if (voice.drive > 0.0f)
        shout (signal, rate, voice.drive);

    // Read back behind the source by the voice's moving delay, placed by the pan law.
    juce::AudioBuffer<float> out (2, n);
    out.clear();
    const double gain = voice.gainDb <= -100.0f ? 0.0 : dbToGain (voice.gainDb);
    // Constant power, scaled so that the centre gives 1 on both sides: pan -1 gives about 1.414
    // and 0, pan -0.75 about 1.387 and 0.276, before the gain.
    const double angle = (std::clamp ((double) voice.pan, -1.0, 1.0) + 1.0) * juce::MathConstants<double>::pi / 4.0;
    const float left = (float) (std::cos (angle) * std::sqrt (2.0) * gain);
    const float right = (float) (std::sin (angle) * std::sqrt (2.0) * gain);
    auto* outLeft = out.getWritePointer (0);
    auto* outRight = out.getWritePointer (1);
    for (int j = 0; j < n; ++j)
    {
        const size_t k = std::min (frames - 1, (size_t) (j / hop));
        const size_t k1 = std::min (k + 1, frames - 1);
        // Past the last frame f grows beyond 1, but k1 then equals k and the two weights still add
        // up to 1, so the last value holds.
        const double f = (double) (j - (int) k * hop) / hop;
        const double delay = human.delay[k] * (1.0 - f) + human.delay[k1] * f;
        const double position = j - delay * 0.001 * rate;
        // The source has not reached the delayed voice yet; the sample stays at the zero set by
        // clear.
        if (position < 0.0)
            continue;
        const auto i0 = (size_t) position;
        // The interpolation needs a right neighbour. Singing still inside the delay when the
        // buffer ends is cut, as the output keeps the input's length.
        if (i0 + 1 >= signal.size())
            break;
        const double frac = position - (double) i0;
        const double level = human.gain[k] * (1.0 - f) + human.gain[k1] * f;
        const auto value = (float) ((signal[i0] * (1.0 - frac) + signal[i0 + 1] * frac) * level);
        outLeft[j] = left * value;
        outRight[j] = right * value;
    }
    return out;
}
} // namespace sv::song::render::stack
