// The engine's voices: sample shots, grain-cloud voices and their grains, drop tones.

#include "audio/engine/Engine.h"

#include <algorithm>
#include <cmath>

namespace sv
{
namespace
{
    // This is ln (1000), so a level multiplied by exp (-minus60dB / (T * rate)) on each sample
    // falls to a thousandth after T seconds.
    constexpr double minus60dB = 6.9077553;
    constexpr double twoPi = 6.283185307179586;

    float clamp01 (float x) noexcept
    {
        return std::clamp (x, 0.0f, 1.0f);
    }

    /** Semitones from the sound's root to the note, folded into the sound's octave window. */
    double semitonesFromRoot (const SourceSound& sound, int note) noexcept
    {
        // The note becomes a frequency with note 69 at 440 Hz, and the log of its ratio to rootHz
        // gives semitones: with a root of 261.6256 Hz, note 72 gives 12.
        double o = 12.0 * std::log2 (440.0 * std::pow (2.0, (note - 69) / 12.0) / sound.rootHz);
        const double f = sound.foldSemis;
        if (f > 0.0)
        {
            // The window is [-f, 12 - f), one octave wide and open at the top, so notes an octave
            // apart land on the same pitch. With f = 5, an offset of 12 becomes 0 and -6 becomes
            // 6.
            while (o >= 12.0 - f)
                o -= 12.0;
            while (o < -f)
                o += 12.0;
        }
        return o;
    }

    void panGains (float gain, float pan, float& left, float& right) noexcept
    {
        // Pan -1 to 1 maps to an angle of 0 to a quarter turn, so left and right squared add up to
        // gain squared at any pan. The centre gives each side about 0.707 of the gain.
        const float theta = (std::clamp (pan, -1.0f, 1.0f) + 1.0f) * juce::MathConstants<float>::pi / 4.0f;
        left = gain * std::cos (theta);
        right = gain * std::sin (theta);
    }

    float interpolate (const float* data, double pos) noexcept
    {
        // The cast equals floor only for pos >= 0, and the sample after i is read too, so callers
        // must keep (int) pos below the last index.
        const int i = (int) pos;
        const float frac = (float) (pos - i);
        return data[i] + frac * (data[i + 1] - data[i]);
    }

    // Returns the lowest free slot, or nullptr when the pool is full; callers then steal a voice
    // or give up.
    template <typename Pool> typename Pool::value_type* firstInactive (Pool& pool) noexcept
    {
        for (auto& item : pool)
            if (!item.active)
                return &item;
        return nullptr;
    }
} // namespace

// Nothing is returned, so playKey finds the shot it has just started by its kind, its note and an
// age of 0. Sounds shorter than 1024 samples start no shot.
void Engine::spawnShot (const SourceSound& sound, int note, float gain, float pan, ShotKind kind, float detuneCents) noexcept
{
    if (sound.samples.size() < 1024)
        return;

    Shot* slot = firstInactive (shots);
    if (slot == nullptr)
    {
        // With no free slot, the shot whose envelope has fallen furthest is replaced. The envelope
        // leaves out gain and pan, so this is the most decayed shot, not always the quietest.
        slot = &shots[0];
        for (auto& s : shots)
            if (s.env < slot->env)
                slot = &s;
    }

    Shot& s = *slot;
    s = Shot{};
    // The shot reads the sound's own buffer, which must stay in place for as long as the shot is
    // active.
    s.data = sound.samples.data();
    s.length = (int) sound.samples.size();
    s.note = note;
    s.kind = kind;
    s.active = true;

    const double o = semitonesFromRoot (sound, note);
    // The step counts source samples per output sample. One octave up, a 48000 Hz sound played at
    // 44100 Hz steps by 2 * 48000 / 44100, about 2.18.
    s.step = std::pow (2.0, detuneCents / 1200.0) * std::pow (2.0, o / 12.0) * sound.sampleRate / sampleRate;

    // Shots other than bass enter the sample later as position rises, and the attack grows with it
    // because the wave is then already under way at the entry point. Position 1 starts at 28% of
    // the length with a 0.124 s attack.
    if (kind != ShotKind::bass && position > 0.02f)
    {
        s.pos = std::pow ((double) position, 1.5) * s.length * 0.28;
        s.attack = (int) (sampleRate * (0.004 + 0.12 * position));
    }
    panGains (gain, pan, s.gainL, s.gainR);
}

// A drop is either one or two sample shots or a cloud voice, as the sound's profile decides;
// decaySeconds and withTone count only for the cloud voice. The time goes only into the outgoing
// note: the sound itself begins with the next renderVoices call.
void Engine::startDrop (int note, float velocity, int time, MidiOut& out, float decaySeconds, bool withTone) noexcept
{
    const float drift = clamp01 (smoothWeather.wind / 50.0f) * (float) std::sin (0.7 * effects.windLfoPhase()) * 0.5f;
    const auto& profile = profileFor (currentSound);
    const auto& sound = sourceFor (currentSound);

    if (profile.dropShots)
    {
        // The random part spans 0.6 to each side and the wind drift up to 0.5, so the sum can pass
        // 1 and needs the clamp.
        const float pan = std::clamp ((2.0f * rand() - 1.0f) * 0.6f + drift, -1.0f, 1.0f);
        const float detune = (2.0f * rand() - 1.0f) * texture * 18.0f;
        spawnShot (sound, note + profile.dropTranspose, drops * velocity * 0.85f * profile.dropGain, pan, ShotKind::drop, detune);
        // The extra shot an octave up is kept for sounds without folding, because folding would
        // bring note + 12 back to the pitch of the first shot. It takes the opposite side.
        if (sound.foldSemis <= 0.0f && rand() < sparkle * 0.35f)
            spawnShot (sound, note + profile.dropTranspose + 12, drops * velocity * 0.16f, -pan, ShotKind::drop, 0.0f);
    }
    else
    {
        CloudVoice* voice = firstInactive (dropVoices);
        if (voice == nullptr)
        {
            voice = &dropVoices[0];
            for (auto& v : dropVoices)
                if (v.level < voice->level)
                    voice = &v;
        }
        auto& v = *voice;
        // The reset clears whatever a stolen voice still held, such as its tone phase and grain
        // countdown, before the new values go in.
        v = CloudVoice{};
        v.active = true;
        v.note = note + profile.dropTranspose;
        v.velocity = velocity;
        // The level rises by this much per sample and reaches 1 after 4 ms, which is 192 samples
        // at 48 kHz.
        v.attackRate = (float) (1.0 / (0.004 * sampleRate));
        // The floor of 0.01 s keeps the divisor above zero when decaySeconds is zero or negative.
        v.decay = (float) std::exp (-minus60dB / (std::max (decaySeconds, 0.01f) * sampleRate));
        v.toneOn = 1;
        v.pan = std::clamp ((2.0f * rand() - 1.0f) * 0.6f + drift, -1.0f, 1.0f);
        v.toneLevel = withTone ? profile.dropToneLevel : 0.0f;
    }

    out.add (time, 2, note, velocity, true);
    if ((int) pending.size() < pendingCapacity)
        pending.push_back ({ (int) (0.2 * sampleRate), PendingKind::dropNoteOff, note, 0.0f });
    flashes.push ({ note, velocity, FlashKind::dropOrKey });
}

// Gives a free pad voice, or the one with the lowest level when all are busy. The voice still
// holds its old state, so the caller has to reset it.
Engine::CloudVoice& Engine::takePadVoice() noexcept
{
    if (auto* free = firstInactive (padVoices))
        return *free;
    CloudVoice* quietest = &padVoices[0];
    for (auto& v : padVoices)
        if (v.level < quietest->level)
            quietest = &v;
    return *quietest;
}

// A key starts a sample shot, joined by a cloud voice when the profile does not pluck its chords.
// A key release only speeds up or starts the decay; renderVoices frees the slots once they are
// quiet.
void Engine::playKey (const KeyEvent& event) noexcept
{
    const auto& sound = sourceFor (currentSound);
    const auto& profile = profileFor (currentSound);
    const int note = std::clamp (event.note, 0, 127);

    if (event.on)
    {
        // A clamp lets NaN through because its comparisons are false, hence the separate finite
        // test, which takes such a velocity as 1.
        const float v = std::clamp (std::isfinite (event.velocity) ? event.velocity : 1.0f, 0.05f, 1.0f);
        flashes.push ({ note, v, FlashKind::dropOrKey });
        if (profile.pluckChords)
        {
            // A repeated key fades its older shots by 60 dB in 80 ms. This has to come before
            // spawnShot, or the new shot would be damped as well.
            const float damp = (float) std::exp (-minus60dB / (0.08 * sampleRate));
            for (auto& s : shots)
                if (s.active && s.kind == ShotKind::key && s.note == note)
                    s.decay = std::min (s.decay, damp);
            spawnShot (sound, note, v * 0.9f * profile.chordGain, 0.0f, ShotKind::key, 0.0f);
            for (auto& s : shots) // keys always start at the sample start
                if (s.active && s.kind == ShotKind::key && s.note == note && s.age == 0)
                {
                    // Undoes the later start and longer attack that spawnShot sets when position
                    // is above 0.02.
                    s.pos = 0.0;
                    s.attack = 48;
                }
        }
        else
        {
            spawnShot (sound, note, 0.55f * v * profile.chordGain, 0.0f, ShotKind::key, 0.0f);
            // The onset fades by 60 dB within half a second, which leaves the grains to carry the
            // held note.
            const float onsetDecay = (float) std::exp (-minus60dB / (0.5 * sampleRate));
            for (auto& s : shots) // a short sample onset under the cloud
                if (s.active && s.kind == ShotKind::key && s.note == note && s.age == 0)
                {
                    s.attack = (int) (0.003 * sampleRate);
                    s.pos = 0.0;
                    s.decay = onsetDecay;
                }

            CloudVoice* voice = firstInactive (padVoices);
            if (voice == nullptr)
            {
                voice = &padVoices[0];
                for (auto& cv : padVoices)
                    if (!cv.fromKey && cv.level < voice->level)
                        voice = &cv;
            }
            auto& cv = *voice;
            cv = CloudVoice{};
            cv.active = true;
            cv.fromKey = true;
            cv.note = note;
            cv.velocity = v * 1.3f;
            cv.attackRate = (float) (1.0 / (profile.attackScale * 0.06 * sampleRate));
            cv.decay = (float) std::exp (-minus60dB / (1.2 * sampleRate));
            // A countdown of zero makes the next renderVoices call start a grain straight away.
            cv.nextGrain = 0.0;
        }
    }
    else
    {
        // The smaller factor is the faster decay, so a shot already damped over 80 ms keeps that
        // rate and is not slowed to this 0.45 s release.
        const float release = (float) std::exp (-minus60dB / (0.45 * sampleRate));
        for (auto& s : shots)
            if (s.active && s.kind == ShotKind::key && s.note == note)
                s.decay = std::min (s.decay, release);
        // Stage 2 is the release: the level falls from wherever it stands, even in the middle of
        // the attack.
        for (auto& cv : padVoices)
            if (cv.active && cv.fromKey && cv.note == note && cv.stage != 2)
                cv.stage = 2;
    }
}

// Voices first move their envelopes and start grains, then the grains and the shots are mixed, so
// a new grain is heard in the same chunk. Everything is added to the pad and drop buses; nothing
// here clears them. A grain keeps the gain it was born with, so a voice's envelope shapes later
// grains only.
void Engine::renderVoices (int len, const EngineParams& params) noexcept
{
    const auto& sound = sourceFor (currentSound);
    const auto& profile = profileFor (currentSound);
    const int n = (int) sound.samples.size();
    const float* data = sound.samples.data();

    const auto& w = smoothWeather;
    // A log curve reacts strongly to light snow: 0 gives 0, 1 gives about 0.73, and 2 or more
    // gives 1.
    const float snowT = clamp01 (std::log1p (4.0f * w.snow) / std::log1p (8.0f));
    const float windT = clamp01 (w.wind / 50.0f);
    const float scatter = clamp01 (texture + 0.3f * windT + profile.scatterBias);
    const float centre = profile.pluckChords ? position * 0.8f + 0.12f : position * 0.9f + 0.02f;

    double regionStart = 0.0, regionLength = n, tune = 1.0;
    if (currentSound == userSoundId)
    {
        // Only the user sound has a playing region and a tuning. The start stops at 98% and the
        // length is at least 2%, so the region is never empty. Start 0.25 and end 0.75 of 96000
        // samples give 48000 samples from 24000.
        regionStart = std::clamp (params.smpStart, 0.0f, 0.98f) * n;
        regionLength = n * std::max (0.02f, params.smpEnd - params.smpStart);
        tune = std::pow (2.0, params.smpTune / 12.0);
    }

    // Snow lengthens the grains by up to 1.8 times. With params.grain at 200, snowT at 0.5 and a
    // scale of 1, the grain lasts 1.4 * 0.2 = 0.28 s.
    const double grainTime = std::clamp ((0.8 * snowT + 1.0) * params.grain * 0.001 * profile.grainScale, 0.02, 0.9);
    const int grainLen = (int) (grainTime * sampleRate);
    // This sets the duration of the drop grains: a pad grain of 0.28 s gives 0.098 s.
    const double hopTime = std::clamp (0.35 * grainTime, 0.015, 0.16);
    const int hopLen = (int) (hopTime * sampleRate);
    // These minimums keep n - 4 positive in startGrain and the grain spacing above zero, without
    // which the countdown loops below would not end.
    const bool padGrainsOn = grainLen >= 8 && n >= 16;
    const bool dropGrainsOn = hopLen >= 8 && n >= 16;
    const bool folds = sound.foldSemis > 0.0f;
    const double rateRatio = sound.sampleRate / sampleRate * tune;

    // Starts one grain of a voice into a pool; the random draws happen even when the pool is full.
    auto startGrain = [&] (std::vector<Grain>& pool, size_t& inUse, const CloudVoice& v, int duration, double cents, double ratioScale,
                           float gain, double jitter, float pan)
    {
        double ratio = std::pow (2.0, semitonesFromRoot (sound, v.note) / 12.0) * rateRatio * std::pow (2.0, cents / 1200.0) * ratioScale;
        // A grain that would read past the sound is cut to 90% of what fits. With n = 10000 and
        // ratio 2, a duration of 9600 becomes 4498.
        if (ratio * duration > n - 4)
            duration = (int) ((n - 4) / ratio * 0.9);
        double start = centre + jitter;
        // Taking off the floor wraps the start around the region: centre 0.02 with jitter -0.05
        // gives 0.97. The clamp that follows leaves room for the whole grain before the end of the
        // sound.
        start = (start - std::floor (start)) * regionLength + regionStart;
        start = std::clamp (start, 0.0, std::max (0.0, n - 3 - duration * ratio));
        Grain* g = firstInactive (pool);
        if (g == nullptr || duration < 1)
            return;
        g->data = data;
        g->length = n;
        g->pos = start;
        g->step = ratio;
        g->duration = duration;
        g->age = 0;
        panGains (gain, pan, g->gainL, g->gainR);
        g->active = true;
        // renderGrains visits only slots below inUse, so it must rise to cover this slot or the
        // grain would stay silent.
        inUse = std::max (inUse, (size_t) (g - pool.data()) + 1);
    };

    for (auto& v : padVoices)
    {
        if (!v.active)
            continue;
        if (v.stage == 2)
        {
            // The per-sample factor raised to the chunk length makes the fall independent of chunk
            // size. Grains already started play on after the voice is freed.
            v.level *= std::pow (v.decay, (float) len);
            if (v.level < 0.0003f)
            {
                v.active = false;
                continue;
            }
        }
        else if (v.stage == 0)
        {
            v.level += v.attackRate * (float) len;
            if (v.level >= 1.0f)
            {
                v.level = 1.0f;
                // A pad voice holds here until its stage is set to 2, as playKey does on release.
                v.stage = 1;
            }
        }
        if (!padGrainsOn)
            continue;
        v.nextGrain -= len;
        // The countdown keeps its remainder from chunk to chunk, so the average density holds for
        // any chunk size, and a long chunk can start several grains at once.
        while (v.nextGrain <= 0.0)
        {
            const double u = rand();
            const double cents = (2.0 * rand() - 1.0) * (v.fromKey ? 2.0 : 4.0 + 14.0 * scatter);
            double ratioScale = 1.0;
            float gain = v.level * v.velocity * pad * 0.13063945f * profile.chordGain;
            if (!v.fromKey && rand() < sparkle * 0.3f)
            {
                // A ratio of 1.4983 is seven semitones up, used for folded sounds; other sounds
                // get a full octave.
                ratioScale = folds ? 1.4983 : 2.0;
                gain *= 0.5f;
            }
            const double jitter = (rand() - 0.5) * (v.fromKey ? 0.0 : scatter) * 0.6;
            const float pan = (2.0f * rand() - 1.0f) * (0.6f * scatter + 0.25f) + v.pan;
            startGrain (padGrains, padGrainsInUse, v, grainLen, cents, ratioScale, gain, jitter, pan);
            // Grains are on average a sixth of their length apart, so about six overlap. A length
            // of 13440 gives gaps of 1568 to 2912 samples.
            v.nextGrain += (0.7 + 0.6 * u) * grainLen / 6.0;
        }
    }

    for (auto& v : dropVoices)
    {
        if (!v.active)
            continue;
        if (v.stage != 0)
        {
            v.level *= std::pow (v.decay, (float) len);
            // The tone fades on its own, so the voice is freed only when both have died away.
            // Without a tone, toneLevel is 0 and the level alone decides.
            if (v.level < 0.0003f && v.toneLevel < 0.0003f)
            {
                v.active = false;
                continue;
            }
        }
        else
        {
            v.level += v.attackRate * (float) len;
            if (v.level >= 1.0f)
            {
                v.level = 1.0f;
                // Drops skip the held stage and decay as soon as they reach full level.
                v.stage = 2;
            }
        }
        if (dropGrainsOn)
        {
            v.nextGrain -= len;
            while (v.nextGrain <= 0.0)
            {
                const double u = rand();
                const double cents = (2.0 * rand() - 1.0) * 6.0;
                double ratioScale = 1.0;
                float gain = v.level * v.velocity * drops * 0.46188024f * profile.dropGain;
                if (rand() < sparkle * 0.35f)
                {
                    ratioScale = folds ? 1.4983 : 2.0;
                    gain *= 0.55f;
                }
                const double jitter = (rand() - 0.5) * scatter * 0.4;
                const float pan = (rand() - 0.5f) * 0.3f + v.pan;
                startGrain (dropGrains, dropGrainsInUse, v, hopLen, cents, ratioScale, gain, jitter, pan);
                v.nextGrain += (0.7 + 0.6 * u) * hopLen / 3.0;
            }
        }

        if (v.toneLevel > 0.0003f)
        {
            const double step = twoPi * 440.0 * std::pow (2.0, (v.note - 69) / 12.0) / sampleRate;
            // The tone fades 1.6 times as fast in decibels as the grains: with a 2 s decay it is
            // down 60 dB after 1.25 s.
            const float toneDecay = std::pow (v.decay, 1.6f);
            const float theta = (v.pan + 1.0f) * juce::MathConstants<float>::pi / 4.0f;
            const float scale = (1.0f - 0.5f * snowT) * drops * 0.16f * v.velocity;
            const float gl = scale * std::cos (theta), gr = scale * std::sin (theta);
            const float shape = std::min (1.0f, 1.5f * v.level + 0.3f);
            // The tone's phase advances by a fixed step: rotate (sin, cos) through the chunk
            // rather than calling sine three times per sample.
            double sinP = std::sin (v.tonePhase), cosP = std::cos (v.tonePhase);
            const double sinStep = std::sin (step), cosStep = std::cos (step);
            for (int i = 0; i < len; ++i)
            {
                // The second and third harmonics follow from the same sine and cosine by the
                // double and triple angle identities.
                const double sin2 = 2.0 * sinP * cosP;
                const double sin3 = sinP * (3.0 - 4.0 * sinP * sinP);
                const float s = (float) (sinP + 0.22 * sin2 + 0.08 * sin3) * v.toneLevel * shape;
                dropL[i] += s * gl;
                dropR[i] += s * gr;
                v.toneLevel *= toneDecay;
                // The phase is kept beside the rotation because the next chunk rebuilds sinP and
                // cosP from it, which stops rounding errors from building up.
                v.tonePhase += step;
                if (v.tonePhase > twoPi)
                    v.tonePhase -= twoPi;
                const double nextSin = sinP * cosStep + cosP * sinStep;
                cosP = cosP * cosStep - sinP * sinStep;
                sinP = nextSin;
            }
        }
    }

    // Grain and shot states live in locals through each loop: the buses are plain float
    // pointers, so the compiler would otherwise reload every field on every sample.
    // Free grains take the lowest free slot, so the live ones sit low in the pool: only the slots
    // up to the last live one are visited (in the same order as the whole pool would be).
    auto renderGrains = [&] (std::vector<Grain>& pool, size_t& inUse, float* busL, float* busR)
    {
        size_t lastLive = 0;
        for (size_t k = 0; k < inUse; ++k)
        {
            auto& g = pool[k];
            if (!g.active)
                continue;
            const float* src = g.data;
            const int lastReadable = g.length - 1;
            const double step = g.step;
            const float gainL = g.gainL, gainR = g.gainR;
            const int duration = g.duration;
            // Maps ages 0 to duration - 1 onto window entries 0 to 1023: with a duration of 4096,
            // age 4095 gives 1023.
            const float windowScale = 1024.0f / (float) duration;
            double pos = g.pos;
            int age = g.age;
            bool active = true;
            // Most grains stay well inside their sound through the chunk: those run without the
            // per-sample end checks (the same samples, as the steps add up the same way).
            const int run = std::min (len, duration - age);
            // The last position of the run, with a margin of one more step and two samples, must
            // lie before the end, as interpolate also reads the following sample.
            if (run > 0 && pos + step * (run + 1) + 2.0 < (double) lastReadable)
            {
                for (int i = 0; i < run; ++i)
                {
                    const float x = interpolate (src, pos) * window[(int) ((float) (age + i) * windowScale)];
                    busL[i] += x * gainL;
                    busR[i] += x * gainR;
                    pos += step;
                }
                age += run;
                active = age < duration;
            }
            else
            {
                for (int i = 0; i < len; ++i)
                {
                    if ((int) pos >= lastReadable)
                    {
                        active = false;
                        break;
                    }
                    const float x = interpolate (src, pos) * window[(int) ((float) age * windowScale)];
                    busL[i] += x * gainL;
                    busR[i] += x * gainR;
                    pos += step;
                    if (++age >= duration)
                    {
                        active = false;
                        break;
                    }
                }
            }
            g.pos = pos;
            g.age = age;
            g.active = active;
            if (active)
                lastLive = k + 1;
        }
        // Shrinks the range to just past the last live grain, so finished grains at the top cost
        // nothing next time.
        inUse = lastLive;
    };
    renderGrains (padGrains, padGrainsInUse, padL, padR);
    renderGrains (dropGrains, dropGrainsInUse, dropL, dropR);

    for (auto& s : shots)
    {
        if (!s.active)
            continue;
        float* busL = s.kind == ShotKind::drop ? dropL : padL;
        float* busR = s.kind == ShotKind::drop ? dropR : padR;
        const float* src = s.data;
        // Stopping two short of the length keeps the second sample that interpolate reads inside
        // the buffer.
        const double end = s.length - 2;
        const double step = s.step;
        const float decay = s.decay, gainL = s.gainL, gainR = s.gainR;
        const int attack = s.attack;
        double pos = s.pos;
        float env = s.env;
        int age = s.age;
        bool active = true;
        for (int i = 0; i < len; ++i)
        {
            if (pos >= end || env < 0.0002f)
            {
                active = false;
                break;
            }
            float x = interpolate (src, pos);
            const double remaining = s.length - pos;
            // The fade is counted in source samples: 1500 left gives half volume, and at step 2
            // the whole fade lasts 1500 output samples.
            if (remaining < 3000.0) // fade out before the sample ends
                x *= (float) (remaining / 3000.0);
            // An attack of 0 never enters this branch, so there is no division by zero.
            if (age < attack)
                x *= (float) age / (float) attack;
            busL[i] += env * x * gainL;
            busR[i] += env * x * gainR;
            env *= decay;
            pos += step;
            ++age;
        }
        s.pos = pos;
        s.env = env;
        s.age = age;
        s.active = active;
    }
}
} // namespace sv
