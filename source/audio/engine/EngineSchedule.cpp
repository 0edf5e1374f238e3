// The engine's musical decisions on the sixteenth-note grid: sound, key and mode, chords from the
// weather or the held keys, voicing, strum, bass, melody drops, wind chimes and thunder.

#include "audio/engine/Engine.h"

#include "audio/dsp/XorshiftNoise.h"

#include <algorithm>
#include <cmath>

namespace sv
{
namespace
{
    // The natural logarithm of 1000: exp(-minus60dB / (t * sampleRate)) is the per-sample factor
    // that falls to a thousandth after t seconds.
    constexpr double minus60dB = 6.9077553;
    // Odd, so multiplying by it modulo 2^32 maps different steps, notes or bars to different
    // values before hashing.
    constexpr uint32_t golden = 0x9E3779B1u;

    float clamp01 (float x) noexcept
    {
        return std::clamp (x, 0.0f, 1.0f);
    }

    // The built-in remainder takes the sign of a, which would give negative grid positions before
    // step 0. Here floorMod (-1, 16) is 15. m must be positive.
    long floorMod (long a, long m) noexcept
    {
        const long r = a % m;
        return r < 0 ? r + m : r;
    }

    // Rounds down rather than towards zero, so step -1 belongs to bar -1 and not to bar 0.
    long floorDiv (long a, long m) noexcept
    {
        return (a - floorMod (a, m)) / m;
    }

    // A row uses only its first lengths[i] entries; the rest of a shorter row is zero filler and
    // must not be read as chords.
    struct ProgressionTable
    {
        int chords[6][4];
        int lengths[6];
        uint32_t salt;
    };

    // Scale degrees from 0; five progressions of four chords and one of two.
    const ProgressionTable calm{ { { 0, 4, 5, 3 }, { 0, 5, 3, 4 }, { 0, 3, 0, 4 }, { 3, 4, 0, 0 }, { 0, 2, 3, 3 }, { 0, 3 } },
                                 { 4, 4, 4, 4, 4, 2 },
                                 0x4823032Du };
    const ProgressionTable middle{ { { 5, 3, 0, 4 }, { 0, 5, 1, 4 }, { 3, 0, 4, 5 }, { 0, 2, 5, 3 }, { 5, 4, 3, 4 }, { 0, 5 } },
                                   { 4, 4, 4, 4, 4, 2 },
                                   0x0AD5B16Au };
    const ProgressionTable tense{ { { 5, 3, 4, 2 }, { 1, 4, 0, 5 }, { 5, 6, 3, 4 }, { 3, 4, 2, 5 }, { 5, 1, 2, 4 }, { 5, 3 } },
                                  { 4, 4, 4, 4, 4, 2 },
                                  0xCD885FA7u };

    /** Semitones of scale degree k (any integer) above the key root. */
    int degreeNote (const Scale& scale, int k) noexcept
    {
        // Degrees wrap by octave in both directions: in Major, k = 8 gives 2 + 12 = 14 and k = -1
        // gives 11 - 12 = -1.
        const int m = (int) floorMod (k, 7);
        return scale.steps[m] + 12 * (int) floorDiv (k, 7);
    }

    bool contains (const std::vector<int>& v, int x) noexcept
    {
        return std::find (v.begin(), v.end(), x) != v.end();
    }

    float rainTerm (const Weather& w) noexcept
    {
        // Logarithmic, so light rain already counts: 0 gives 0, 1 gives about 0.43, and 8 or more
        // gives 1.
        return clamp01 (std::log1p (3.0f * w.rain) / std::log1p (24.0f));
    }
    float snowTerm (const Weather& w) noexcept
    {
        return clamp01 (std::log1p (4.0f * w.snow) / std::log1p (8.0f));
    }
    float windTerm (const Weather& w) noexcept
    {
        return clamp01 (w.wind / 50.0f);
    }
} // namespace

// Runs one grid step at sample offset c of the block. The sound is settled first because the
// profile, strum and voices depend on it; then harmony is worked out into the next* members,
// voiced, and adopted by changeChord only if it differs. The melody comes last so that it draws on
// the chord of this very step.
void Engine::scheduleSixteenth (long step, int c, const EngineParams& params, const HeldKeys& held, MidiOut& out) noexcept
{
    // Step 35 is position 3 of bar 2.
    const int s16 = (int) floorMod (step, 16);
    const long bar = floorDiv (step, 16);
    shownState.step.store (s16, std::memory_order_relaxed);

    if (s16 == 0 || params.sound != lastSoundParam)
        resolveSound (bar, params.sound, c, out);
    takeParamCopies (params);
    const auto& profile = profileFor (currentSound);

    const bool keysChanged = held != lastHeldKeys;
    if (keysChanged)
        lastHeldKeys = held;

    // Harmony is reconsidered at a bar start, when the held keys change, or while chordHash is -1,
    // which lets the first chord start in the middle of a bar.
    if (keysChanged || s16 == 0 || chordHash == -1)
    {
        uint32_t identity = 0;
        int chordRootClass = 0, chordKind = 0;
        workOutHarmony (bar, params, held, identity, chordRootClass, chordKind);
        voiceChord();
        // If no voicing fits the range, the old chord and its hash stay, so the next evaluation
        // tries again.
        if ((int) identity != chordHash && !nextVoicing.empty())
        {
            shownState.chordRoot.store (chordRootClass, std::memory_order_relaxed);
            shownState.chordKind.store (chordKind, std::memory_order_relaxed);
            changeChord (c, identity, chordRootClass, out);
        }
        else if (profile.pluckChords && profile.restrikeBeats > 0.0f)
        {
            const int period = std::max (1, (int) (4.0f * profile.restrikeBeats));
            if (s16 % period == 0 && !heldChord.empty())
            {
                const float strum = 20.0f + 200.0f * windTerm (smoothWeather) + profile.strumMs;
                for (int note : heldChord)
                    out.add (c, 1, note, 0.0f, false);
                int k = 0;
                for (int note : heldChord)
                {
                    // Stopping at the capacity drops the remaining notes of the strum instead of
                    // growing the queue.
                    if ((int) pending.size() >= pendingCapacity)
                        break;
                    pending.push_back ({ (int) (k * strum * 0.001 * sampleRate), PendingKind::chordNote, note, 0.35f + 0.25f * rand() });
                    ++k;
                }
            }
        }
    }

    if (!melodyPool.empty())
        playMelody (step, c, out);
}

// Chooses key, mode, chord and melody notes without sounding anything. Results go to stepRoot,
// stepMode, nextChordClasses and nextMelodyPool as well as the reference parameters. Held keys
// take over the chord and return early; otherwise the smoothed weather decides.
void Engine::workOutHarmony (long bar, const EngineParams& params, const HeldKeys& held, uint32_t& identity, int& chordRootClass,
                             int& chordKind) noexcept
{
    const auto& w = smoothWeather;
    const float rainT = rainTerm (w), snowT = snowTerm (w), windT = windTerm (w);

    // The unsigned cast keeps the root within 0 to 11 even for a negative place id.
    stepRoot = params.key >= 0 ? params.key : (int) ((uint32_t) placeId % 12u);
    if (params.scale >= 0)
    {
        stepMode = std::min (params.scale, 4);
    }
    else
    {
        // The automatic mode is held for eight bars, so drifting weather cannot change the scale
        // in the middle of a phrase.
        const long period = floorDiv (bar, 8);
        if (!autoModeValid || period != autoModePeriod)
        {
            const float t = clamp01 ((w.temperature + 5.0f) / 35.0f);
            const float cl = clamp01 (w.clouds / 100.0f);
            const float b = clamp01 (0.75f * t + (w.daylight ? 0.15f : -0.05f) - 0.15f * cl - 0.1f * rainT - 0.1f * snowT + 0.1f);
            // Brightness picks Lydian, Major, Mixolydian, Dorian or Minor, from bright to dark. A
            // dry day at 20 degrees with 40 % cloud gives 0.536 + 0.15 - 0.06 + 0.1 = 0.73, hence
            // Major.
            autoMode = b > 0.78f ? 1 : b > 0.58f ? 0 : b > 0.45f ? 2 : b > 0.3f ? 3 : 4;
            autoModeValid = true;
            autoModePeriod = period;
        }
        stepMode = autoMode;
    }
    shownState.keyRoot.store (stepRoot, std::memory_order_relaxed);
    shownState.mode.store (stepMode, std::memory_order_relaxed);
    const auto& scale = getScale (stepMode);

    nextChordClasses.clear();
    nextMelodyPool.clear();

    if (held.any())
    {
        int lowest = -1;
        bool classHeld[12] = {};
        uint32_t hash = 2166136261u;
        for (int n = 0; n < 128; ++n)
        {
            if (!held[(size_t) n])
                continue;
            if (lowest < 0)
                lowest = n;
            classHeld[n % 12] = true;
            // The hash covers exact notes, not just pitch classes, so moving a held chord by an
            // octave also counts as a new chord.
            hash = (hash ^ (uint32_t) n) * 16777619u;
        }
        for (int pc = 0; pc < 12; ++pc)
            if (classHeld[pc])
                nextChordClasses.push_back (pc);
        // The range spans two octaves, so every held class is found and the pool cannot be empty.
        for (int m = 72; m <= 96; ++m)
            if (classHeld[m % 12])
                nextMelodyPool.push_back (m);
        // Held-key identities live above the range of weather identities (16 bits).
        identity = 0x10000u + hash % 0x7FFF0000u;
        chordRootClass = lowest % 12; // the bass follows the lowest held key
        chordKind = chordkind::fromHeldKeys;
        return;
    }

    // Strong wind with little snow doubles the pace of the harmony to a chord per bar.
    const int barsPerChord = (windT >= 0.45f && snowT <= 0.3f) ? 1 : 2;
    const long chordIndex = floorDiv (bar, barsPerChord);
    // Four chords share one choice of progression. Both lengths, 4 and 2, divide this block, so a
    // progression always starts at its first chord; the short one plays twice.
    const long block = floorDiv (chordIndex, 4);
    // Pressure of 1022 or more adds nothing and 996 or less adds the full 1. At 1009 in dry
    // weather the tension is 0.5, which selects the middle table; thunder lifts it to 0.85 and the
    // tense one.
    const float tension = clamp01 (clamp01 ((1022.0f - w.pressure) / 26.0f) + 0.2f * rainT + (w.thunder ? 0.35f : 0.0f));
    const auto& table = tension < 0.33f ? calm : tension < 0.62f ? middle : tense;
    const uint32_t h = mix32 (table.salt ^ placeTerm() ^ ((uint32_t) block * golden));
    const int progression = (int) (h % 6u);
    const int length = table.lengths[progression];
    int d = table.chords[progression][floorMod (chordIndex, length)];
    // In Major, degree 6 spans 17 - 11 = 6 semitones to its fifth, so it is replaced by degree (6
    // + 5) % 7 = 4.
    if (degreeNote (scale, d + 4) - degreeNote (scale, d) == 6) // no diminished fifth in the chord
        d = (d + 5) % 7;

    const bool sus = snowT > 0.35f || w.fog;
    const int base = degreeNote (scale, d);
    int tones[8];
    int numTones = 0;
    tones[numTones++] = 0;
    // A suspended chord takes the second in place of the third: on degree 0 of Major the tones are
    // 0, 2, 7 instead of 0, 4, 7.
    tones[numTones++] = degreeNote (scale, d + 2 - (sus ? 1 : 0)) - base;
    tones[numTones++] = degreeNote (scale, d + 4) - base;
    // Cloud cover asks for zero to three extra tones, so the chord has at most six and fits the
    // array.
    const int wanted = (int) std::lround (3.0f * clamp01 (w.clouds / 100.0f));
    for (int k : { d + 6, d + 8, d + 12, d + 10 }) // seventh, ninth, thirteenth, eleventh
    {
        if (numTones >= 3 + wanted)
            break;
        const int candidateTone = degreeNote (scale, k) - base;
        bool clashes = false;
        // A tone a semitone above one already chosen, in any octave, is skipped. In Major on
        // degree 2 the ninth lies 13 semitones up, clashes with the root, and the next candidate
        // is tried.
        for (int t = 0; t < numTones; ++t)
            clashes = clashes || floorMod (candidateTone - tones[t], 12) == 1;
        if (!clashes)
            tones[numTones++] = candidateTone;
    }
    for (int t = 0; t < numTones; ++t)
    {
        const int pc = (stepRoot + base + tones[t]) % 12;
        if (!contains (nextChordClasses, pc))
            nextChordClasses.push_back (pc);
    }

    const int major[5] = { 0, 2, 4, 7, 9 }, minor[5] = { 0, 3, 5, 7, 10 };
    const int* penta = scale.major ? major : minor;
    // Chord tones and the pentatonic of the key are stored in ascending order; playMelody relies
    // on this to turn index steps into small melodic steps.
    for (int m = 72; m <= 96; ++m)
    {
        const int interval = (int) floorMod (m - stepRoot, 12);
        if (contains (nextChordClasses, m % 12) || std::find (penta, penta + 5, interval) != penta + 5)
            nextMelodyPool.push_back (m);
    }

    chordRootClass = (stepRoot + base) % 12;
    chordKind = sus ? chordkind::suspended : (degreeNote (scale, d + 2) - base == 3 ? chordkind::minor : chordkind::major);
    // Packs degree (bits 0-2), tone count (3-6), suspension (7), root (8-11) and mode (12-14).
    // Degree 4 with three tones on root 7 in Major gives 4 + 24 + 1792 = 1820. Any change in these
    // fields therefore triggers a new chord.
    identity = (uint32_t) d | ((uint32_t) numTones << 3) | ((uint32_t) (sus ? 1 : 0) << 7) | ((uint32_t) stepRoot << 8) |
               ((uint32_t) stepMode << 12);
}

// Tries each chord class as the lowest note, in three octaves, in close and spread shape, and
// keeps the cheapest result within notes 50 to 88. nextVoicing stays empty when there are no
// classes or nothing fits.
void Engine::voiceChord() noexcept
{
    nextVoicing.clear();
    const int n = (int) nextChordClasses.size();
    if (n == 0)
        return;

    double bestCost = 1e9;
    for (int i = 0; i < n; ++i)
    {
        for (int base : { 48, 60, 72 })
        {
            for (int shape = 0; shape < 2; ++shape)
            {
                candidate.clear();
                int note = nextChordClasses[(size_t) i] + base;
                candidate.push_back (note);
                for (int j = 1; j < n; ++j)
                {
                    const int pc = nextChordClasses[(size_t) ((i + j) % n)];
                    // Each class is placed at its next occurrence above the previous note: from
                    // 67, class 0 is 5 semitones up, at 72.
                    int up = (int) floorMod (pc - note, 12);
                    note += up == 0 ? 12 : up;
                    candidate.push_back (note);
                }
                if (shape == 1 && n > 2) // spread: the second note an octave up
                    candidate[1] += 12;
                // The raised second note may now lie above later ones, and the range check reads
                // the ends as lowest and highest.
                std::sort (candidate.begin(), candidate.end());
                if (candidate.front() < 50 || candidate.back() > 88)
                    continue;

                double mean = 0.0;
                for (int x : candidate)
                    mean += x;
                mean /= (double) candidate.size();
                // Half the distance of the average from 64 keeps chords from drifting up or down;
                // the first chord is judged by this alone.
                double cost = 0.5 * std::abs (mean - 64.0);
                if (!heldChord.empty())
                {
                    for (int x : candidate)
                    {
                        int nearest = 1000;
                        for (int h : heldChord)
                            nearest = std::min (nearest, std::abs (x - h));
                        // Adds the movement from the sounding chord. From 60, 64, 67 to 60, 65, 69
                        // costs 0 + 1 + 2, plus 0.33 for the centre. The cap stops one distant
                        // note from dominating.
                        cost += std::min (24, nearest);
                    }
                }
                if (cost < bestCost)
                {
                    bestCost = cost;
                    nextVoicing.assign (candidate.begin(), candidate.end());
                }
            }
        }
    }
}

// Replaces the sounding chord with nextVoicing. Pad sounds hold the notes both chords share, while
// plucked sounds end and strike all of them again. New notes are only queued here; servePending
// starts them.
void Engine::changeChord (int c, uint32_t identity, int chordRootClass, MidiOut& out) noexcept
{
    const auto& profile = profileFor (currentSound);
    const auto& sound = sourceFor (currentSound);
    const float windT = windTerm (smoothWeather);

    chordHash = (int) identity;
    const float strum = 30.0f + 420.0f * windT + profile.strumMs;

    for (int note : heldChord)
        if (profile.pluckChords || !contains (nextVoicing, note))
            out.add (c, 1, note, 0.0f, false);
    // Pad voices sound an octave away for some sounds: compare the chord note they play.
    for (auto& v : padVoices)
        if (v.active && !v.fromKey && v.stage != 2 && !contains (nextVoicing, v.note - profile.chordOctave))
            v.stage = 2;
    const float chordRelease = (float) std::exp (-minus60dB / (0.9 * sampleRate));
    // Taking the minimum only ever shortens a tail, so shots that already fade faster are left
    // alone.
    for (auto& s : shots)
        if (s.active && s.kind == ShotKind::chord)
            s.decay = std::min (s.decay, chordRelease);

    uint32_t k = 0;
    for (int note : nextVoicing)
    {
        // Held notes do not advance k, so the strum has no gaps where they would have been.
        if (!profile.pluckChords && contains (heldChord, note))
            continue;
        if ((int) pending.size() >= pendingCapacity)
            break;
        const float velocity = 0.55f + 0.3f * (float) hashUnit (placeTerm() ^ ((uint32_t) note * golden), k * 0xC2B2AE3Du + 0x4823032Du);
        // With a strum of 52 ms, the third note starts 104 ms later, about 4992 samples at 48000
        // Hz.
        pending.push_back ({ (int) (k * strum * 0.001 * sampleRate), PendingKind::chordNote, note, velocity });
        ++k;
    }

    // Adopted only now, because the loops above compare the old chord with the new one.
    heldChord.assign (nextVoicing.begin(), nextVoicing.end());
    melodyPool.assign (nextMelodyPool.begin(), nextMelodyPool.end());
    chordClasses.assign (nextChordClasses.begin(), nextChordClasses.end());

    if (bassNote >= 0)
        out.add (c, 3, bassNote, 0.0f, false);
    // Class 9 gives 33, class 0 gives 36 and class 8 gives 44, so the bass stays within one
    // octave.
    bassNote = 33 + (chordRootClass + 3) % 12; // A1 to G#2
    out.add (c, 3, bassNote, 0.7f, true);
    effects.setBassNote (bassNote);
    if (profile.bassShots)
    {
        const float release = (float) std::exp (-minus60dB / (0.4 * sampleRate));
        for (auto& s : shots)
            if (s.active && s.kind == ShotKind::bass)
                s.decay = std::min (s.decay, release);
        spawnShot (sound, bassNote + 12, bass * 0.9f, 0.0f, ShotKind::bass, 0.0f);
    }
    flashes.push ({ bassNote, 0.7f, FlashKind::bass });
}

// Decides drops, chimes and thunder for one step. The choices are hashed from the step or bar and
// the place instead of drawn from rand(). melodyPool must not be empty, since the index is clamped
// to size - 1.
void Engine::playMelody (long step, int c, MidiOut& out) noexcept
{
    const auto& w = smoothWeather;
    const float rainT = rainTerm (w), snowT = snowTerm (w), windT = windTerm (w);
    const uint32_t n = ((uint32_t) step * golden) ^ placeTerm();
    const bool even = floorMod (step, 2) == 0;
    const bool onBeat = floorMod (step, 4) == 0;

    // The density is the chance of a drop on this step. Full rain gives 0.55 on even sixteenths
    // and 0.32 on odd ones; dry, fairly clear weather adds a sparse pattern that differs by day
    // and night.
    double density = rainT * (even ? 0.55 : 0.32);
    if (!w.thunder && w.clouds < 45.0f && rainT < 0.05f)
        density += w.daylight ? (even ? 0.09 : 0.0) : (onBeat ? 0.07 : 0.0);
    if (even)
        density += 0.3 * snowT;
    if (w.fog)
        density *= 0.6;

    if (hashUnit (n, 0xD7E16B86u) < density)
    {
        const int size = (int) melodyPool.size();
        int nearest = 0;
        for (int i = 1; i < size; ++i)
            if (std::abs (melodyPool[(size_t) i] - lastMelodyNote) < std::abs (melodyPool[(size_t) nearest] - lastMelodyNote))
                nearest = i;
        const double u = hashUnit (n, 0x5D46C800u);
        // Below 0.12 the melody leaps anywhere in the pool. Otherwise it moves at most two places
        // from the note nearest the last one: u = 0.15 gives -2, 0.5 gives 0 and 0.9 gives +2.
        int index = u < 0.12 ? (int) (size * hashUnit (n, 0x1FF9763Du)) : nearest + (int) std::floor (5.0 * u) - 2;
        index = std::clamp (index, 0, size - 1);
        int note = melodyPool[(size_t) index];

        float accent = 0.0f;
        if (onBeat)
        {
            if (!contains (chordClasses, note % 12) || note > 96)
            {
                // On a beat, a note outside the chord moves to the closest chord tone, upwards
                // first. With classes 0, 4, 7, note 74 tries 75, 73 and settles on 76.
                for (int offset : { 1, -1, 2, -2, 3, -3, 4, -4, 5, -5 })
                {
                    const int moved = note + offset;
                    if (moved >= 72 && moved <= 96 && contains (chordClasses, moved % 12))
                    {
                        note = moved;
                        break;
                    }
                }
            }
            accent = 0.1f;
        }
        lastMelodyNote = note;
        const float velocity = (1.0f - 0.35f * snowT) * (0.35f + 0.45f * (float) hashUnit (n, 0x9A9419C3u) + accent);
        const float decay = 0.8f + 0.8f * (1.0f - rainT) + 2.2f * snowT;
        startDrop (note, velocity, c, out, decay, true);
    }

    // Wind alone can ring a chord note an octave up, independently of the drop above, so one step
    // may start both.
    if (even && !heldChord.empty() && hashUnit (n, 0x7DA6F2DCu) < 0.35 * windT)
    {
        const int count = (int) heldChord.size();
        const int pick = std::min (count - 1, (int) (count * hashUnit (n, 0x4059A119u)));
        startDrop (heldChord[(size_t) pick] + 12, 0.28f, c, out, 1.8f, false);
    }

    const long bar = floorDiv (step, 16);
    // The hash uses the bar number, giving one decision per bar, taken at its first step.
    if (floorMod (step, 16) == 0 && w.thunder && hashUnit (((uint32_t) bar * golden) ^ placeTerm(), 0x15A06A5Eu) < 0.2)
    {
        effects.startThunder();
        flashes.push ({ 0, 1.0f, FlashKind::thunder });
        for (size_t i = 0; i < heldChord.size(); ++i)
            startDrop (heldChord[i] + 12, 0.45f, c, out, 2.6f, true);
    }
}

// Starts entries whose delay has run out, at offset c, and counts the others down by len. A delay
// of 100 with slices of 64 goes to 36, then -28, and fires on the third call, so starts fall on
// slice boundaries.
void Engine::servePending (int c, int len, MidiOut& out) noexcept
{
    size_t i = 0;
    while (i < pending.size())
    {
        auto& entry = pending[i];
        if (entry.samplesLeft >= 1)
        {
            entry.samplesLeft -= len;
            ++i;
            continue;
        }
        // Copied first, because the slot is overwritten before the note is started.
        const Pending fired = entry;
        entry = pending.back(); // the moved entry is examined next
        pending.pop_back();
        if (fired.kind == PendingKind::dropNoteOff)
            out.add (c, 2, fired.note, 0.0f, false);
        else
            startChordNote (fired.note, fired.velocity, c, out);
    }
}

// Plucked sounds fire a shot and lay a softer pad voice beneath it; other sounds use the pad voice
// alone. Either way the note is reported once, with its untransposed pitch and full velocity.
void Engine::startChordNote (int n, float v, int c, MidiOut& out) noexcept
{
    const auto& profile = profileFor (currentSound);
    const auto& sound = sourceFor (currentSound);
    const auto& w = smoothWeather;
    const float windT = windTerm (w), snowT = snowTerm (w);
    // Hashed from the note, so a pitch keeps its place in the stereo field when it is struck
    // again.
    const double panUnit = hashUnit (((uint32_t) n * golden) ^ placeTerm(), 0x206B2352u);

    if (profile.pluckChords)
    {
        const int shotNote = n + profile.chordOctave;
        // Fades earlier shots of the same pitch within 0.25 s so that repeated strikes do not pile
        // up.
        const float damp = (float) std::exp (-minus60dB / (0.25 * sampleRate));
        for (auto& s : shots)
            if (s.active && s.kind == ShotKind::chord && s.note == shotNote)
                s.decay = std::min (s.decay, damp);
        const float pan = (float) (2.0 * panUnit - 1.0) * (0.25f + 0.6f * texture);
        const float detune = (2.0f * rand() - 1.0f) * texture * 22.0f;
        spawnShot (sound, shotNote, pad * v * 0.75f * profile.chordGain, pan, ShotKind::chord, detune);
        if (sound.foldSemis <= 0.0f && rand() < sparkle * 0.6f)
            spawnShot (sound, shotNote + 12, pad * v * 0.22f * profile.chordGain, -pan, ShotKind::chord, -detune);
        out.add (c, 1, n, v, true);
        flashes.push ({ n, v, FlashKind::chordNote });
        for (auto& pv : padVoices)
            if (pv.active && !pv.fromKey && pv.stage != 2 && pv.note == shotNote)
                pv.stage = 2;
        v *= 0.8f;
    }

    auto& voice = takePadVoice();
    // Resets the whole voice first, so nothing from its previous note carries over into this one.
    voice = CloudVoice{};
    voice.stage = 0;
    voice.level = 0.0f;
    voice.active = true;
    voice.note = n + profile.chordOctave;
    voice.velocity = v;
    // Calm, snowless air gives 1.7 s before scaling, so an attackScale of 1.8 makes it 3.06 s.
    // Full wind shortens the base to 1 s and snow lengthens it.
    const float attack = ((1.0f - windT) * 0.7f + 1.0f + 1.5f * snowT) * profile.attackScale * (profile.pluckChords ? 1.6f : 1.0f);
    voice.attackRate = (float) (1.0 / (attack * sampleRate));
    voice.decay = (float) std::exp (-minus60dB / (std::max (0.01f, 2.8f + 2.0f * snowT) * sampleRate));
    voice.pan = (float) (2.0 * panUnit - 1.0) * 0.55f;

    if (!profile.pluckChords)
    {
        out.add (c, 1, n, v, true);
        flashes.push ({ n, v, FlashKind::chordNote });
    }
}
} // namespace sv
