/*
 * Turns keys, transport, settings and weather into stereo audio and outgoing MIDI. Each process
 * call cleans the settings, takes up the latest user sample and then works through the block in
 * chunks: keys, the sixteenth-note schedule, voices into the pad and drop buses, then the effects
 * into the output. Sounds come from a bank built on a worker, and until it is ready blocks are
 * silent. prepare sets the sample rate that the decays, glides and beat positions rest on, so it
 * must come before process.
 */
#include "audio/engine/Engine.h"

#include "audio/engine/SoundBank.h"

#include <algorithm>
#include <cmath>

namespace sv
{
namespace
{
    // The natural logarithm of 1000: a per-sample factor of exp (-minus60dB / (t * sampleRate))
    // falls by 60 dB in t seconds.
    constexpr double minus60dB = 6.9077553;

    // A NaN passes through unchanged, so sanitised applies finiteOr first.
    float clamp01 (float x) noexcept
    {
        return std::clamp (x, 0.0f, 1.0f);
    }

    float finiteOr (float x, float fallback) noexcept
    {
        return std::isfinite (x) ? x : fallback;
    }

    const SourceSound noSound; // what voices read while the bank is still being built

    /** Moves current towards target by a; a broken target leaves the value where it is. */
    void glide (float& current, float target, float a) noexcept
    {
        if (std::isfinite (target))
            current += a * (target - current);
    }
} // namespace

Engine::Engine()
{
    sources::startLibrary(); // built on a worker: a new instance does not wait for it

    // Pools are sized and lists reserved up front, which spares the block code any allocation up
    // to these counts.
    shots.resize (96);
    padGrains.resize (768);
    dropGrains.resize (512);
    padVoices.resize (20);
    dropVoices.resize (32);
    pending.reserve (pendingCapacity);
    heldChord.reserve (16);
    melodyPool.reserve (64);
    chordClasses.reserve (16);
    nextVoicing.reserve (16);
    nextMelodyPool.reserve (64);
    nextChordClasses.reserve (16);
    candidate.reserve (16);

    // A Hann window: 0 at i = 0, 0.5 at 256 and 1 at 512.
    for (int i = 0; i < 1024; ++i)
        window[i] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / 1024.0));
    window[1024] = 0.0f;
}

Engine::~Engine() = default;

void Engine::prepare (double newRate)
{
    // A broken or absurd rate from a host must not size buffers to nothing or to gigabytes.
    sampleRate = std::isfinite (newRate) ? std::clamp (newRate, 8000.0, 768000.0) : 48000.0;
    effects.prepare (sampleRate);

    // Decay factors are worked out from sampleRate, so no sounding voice is carried across a
    // change of rate.
    for (auto& g : padGrains)
        g.active = false;
    for (auto& g : dropGrains)
        g.active = false;
    padGrainsInUse = dropGrainsInUse = 0;
    for (auto& s : shots)
        s.active = false;
    for (auto& v : padVoices)
        v.active = false;
    for (auto& v : dropVoices)
        v.active = false;

    autoPeriod = -1;
    // No cleaned setting is -1, so the next resolveSound cannot reuse the old automatic choice,
    // and a stopped process call resolves the sound at once.
    lastSoundParam = -1;
    pending.clear();
    heldChord.clear();
    chordHash = -1;
    // Far from any usual step, so the first one after prepare counts as new.
    lastStep = -999999;
    bassNote = -1;
    effects.silenceBass();
    effects.stopThunder();
}

// The cap keeps the result below 1, so an index made as (int) (rand() * n) stays below n.
float Engine::rand() noexcept
{
    return std::min (0.9999999f, rng.nextFloat());
}

// Depends on placeId alone. The unsigned product wraps, and the added constant keeps place 0 from
// giving 0.
uint32_t Engine::placeTerm() const noexcept
{
    return (uint32_t) placeId * 0x85EBCA77u + 0xC1CF3FC3u;
}

// Gives a usable reference in every case: the empty sound before the bank is ready, the bank's
// first sound when the user sample is missing, too short or has a broken rate or root, and
// otherwise the entry for the clamped id. It reads heldUserSample, so updateUserSample must have
// run in this block.
const SourceSound& Engine::sourceFor (SoundId sound) const noexcept
{
    const auto* ready = sources::readyLibrary();
    if (ready == nullptr)
        return noSound;
    const auto& bank = *ready;
    if (sound == userSoundId)
    {
        const auto* user = heldUserSample;
        if (user != nullptr && user->samples.size() > 2048 && user->sampleRate > 0.0 && std::isfinite (user->sampleRate) &&
            user->rootHz > 0.0 && std::isfinite (user->rootHz))
            return *user;
        return bank[0];
    }
    return bank[(size_t) std::clamp (sound, firstBankSound, lastBankSound)];
}

EngineParams Engine::sanitised (const EngineParams& p) const noexcept
{
    const EngineParams d;
    EngineParams s = p;
    // Any negative key becomes -1, and others wrap into 0 to 11, so 14 becomes 2.
    s.key = p.key < 0 ? -1 : p.key % 12;
    s.scale = p.scale < 0 ? -1 : std::min (p.scale, 4);
    s.sound = std::clamp (p.sound, 0, (int) autoSoundId);
    // finiteOr has to come before the clamp, which would let a NaN through; a broken value falls
    // back to the default in d.
    s.grain = std::clamp (finiteOr (p.grain, d.grain), 1.0f, 2000.0f);
    for (auto member :
         { &EngineParams::texture, &EngineParams::sparkle, &EngineParams::position, &EngineParams::warmth, &EngineParams::echo,
           &EngineParams::space, &EngineParams::shimmer, &EngineParams::atmos, &EngineParams::pad, &EngineParams::drops,
           &EngineParams::bass, &EngineParams::nostalgia, &EngineParams::smpStart, &EngineParams::smpEnd })
        s.*member = clamp01 (finiteOr (p.*member, d.*member));
    s.gain = std::clamp (finiteOr (p.gain, d.gain), -1000.0f, 24.0f);
    s.smpTune = std::clamp (finiteOr (p.smpTune, d.smpTune), -48.0f, 48.0f);
    return s;
}

void Engine::glideWeather (int numSamples) noexcept
{
    // The exponent follows the block length, so two blocks of n samples glide as far as one of 2n.
    // For 480 samples at 48 kHz, a is about 0.0025.
    const float a = (float) (1.0 - std::exp (-0.25 * numSamples / sampleRate)); // a 4 s time constant
    auto& s = smoothWeather;
    glide (s.temperature, weather.temperature, a);
    glide (s.rain, weather.rain, a);
    glide (s.snow, weather.snow, a);
    glide (s.wind, weather.wind, a);
    glide (s.clouds, weather.clouds, a);
    glide (s.pressure, weather.pressure, a);
    glide (s.humidity, weather.humidity, a);
    // From 350 to 10 degrees the remainder is +20, not -340, so the direction climbs through
    // north. Adding 360 before fmod keeps the result from going negative.
    if (std::isfinite (weather.windDirection)) // along the shorter arc
        s.windDirection =
            std::fmod (s.windDirection + a * std::remainder (weather.windDirection - s.windDirection, 360.0f) + 360.0f, 360.0f);
    // Flags and the weather code have no values in between, so they switch at once.
    s.daylight = weather.daylight;
    s.thunder = weather.thunder;
    s.fog = weather.fog;
    s.code = weather.code;
}

// process passes the sanitised settings, so these copies are finite and lie in 0 to 1.
void Engine::takeParamCopies (const EngineParams& p) noexcept
{
    pad = p.pad;
    drops = p.drops;
    bass = p.bass;
    sparkle = p.sparkle;
    texture = p.texture;
    position = p.position;
}

// Voices keep a bare pointer to the sample data, so comparing it shows whether a shot or grain
// still needs this sound alive.
bool Engine::voicesRead (const SourceSound* sound) const noexcept
{
    const float* data = sound->samples.data();
    for (auto& s : shots)
        if (s.active && s.data == data)
            return true;
    for (auto* pool : { &padGrains, &dropGrains })
        for (auto& g : *pool)
            if (g.active && g.data == data)
                return true;
    return false;
}

void Engine::silenceVoicesReading (const SourceSound* sound) noexcept
{
    const float* data = sound->samples.data();
    for (auto& s : shots)
        if (s.data == data)
            s.active = false;
    for (auto* pool : { &padGrains, &dropGrains })
        for (auto& g : *pool)
            if (g.data == data)
                g.active = false;
}

// Swaps in the newest user sample while voices finish on the one before. If A is replaced by B
// while a grain still reads A, B becomes held and A older; once the last voice on A ends, A is no
// longer reported as in use.
void Engine::updateUserSample() noexcept
{
    const auto* latest = userSample.acquire();
    if (latest != heldUserSample)
    {
        if (heldUserSample != nullptr && voicesRead (heldUserSample))
        {
            // Only one replaced sample is kept reachable: a third swap in quick succession cuts
            // the oldest one's voices.
            if (olderUserSample != nullptr)
                silenceVoicesReading (olderUserSample);
            olderUserSample = heldUserSample;
        }
        heldUserSample = latest;
    }
    if (olderUserSample != nullptr && !voicesRead (olderUserSample))
        olderUserSample = nullptr;
    // Reported on every call, after the checks above, so that a sample is listed for as long as a
    // voice may read it.
    userSample.reportInUse (heldUserSample, olderUserSample);
}

// Settles which sound plays, choosing by weather when the setting is automatic, and lets the old
// sound fade if it changed.
void Engine::resolveSound (long bar, int soundParam, int time, MidiOut& out) noexcept
{
    int sound = soundParam;
    if (soundParam == autoSoundId)
    {
        // An automatic choice holds for eight bars: bars 0 to 7 are period 0 and bar 8 starts
        // period 1. floor puts bar -1 in period -1 instead of joining it to period 0.
        const long period = (long) std::floor ((double) bar / 8.0);
        if (period == autoPeriod && lastSoundParam == autoSoundId)
        {
            sound = autoSound;
        }
        else
        {
            // Reads the raw weather, not the gliding copy, so the choice follows the current
            // report. The first match wins, so the order matters: snow outranks fog, and fog
            // outranks rain.
            const auto& w = weather;
            if (w.thunder || w.wind > 40.0f)
                sound = 5;
            else if (w.snow > 0.05f)
                sound = w.daylight ? 3 : 1;
            else if (w.fog)
                sound = 1;
            else if (w.rain > 2.5f)
                sound = 2;
            else if (w.rain > 1.0f)
                sound = 0;
            else if (w.rain > 0.05f)
                sound = 7;
            else if (w.daylight)
            {
                // A dry day at 15 degrees with 50 % cloud fails each test down to the last line
                // and gets sound 9.
                if (w.temperature > 24.0f)
                    sound = 6;
                else if (w.clouds > 70.0f)
                    sound = w.temperature < 8.0f ? 16 : 2;
                else if (w.temperature < 10.0f)
                    sound = 10;
                else if (w.clouds <= 30.0f)
                    sound = 4;
                else
                    sound = w.temperature > 18.0f ? 13 : 9;
            }
            else
            {
                if (w.temperature > 15.0f)
                    sound = 8;
                else if (w.clouds < 30.0f)
                    sound = 11;
                else
                    sound = 3;
            }
            autoSound = sound;
            autoPeriod = period;
        }
    }

    lastSoundParam = soundParam;
    shownState.sound.store (sound, std::memory_order_relaxed);
    // The same sound again leaves voices and the held chord untouched.
    if (sound == currentSound)
        return;

    currentSound = sound;
    for (auto& v : padVoices)
        if (v.active)
            v.stage = 2;
    // A 1.2 s fall of 60 dB. The min below only ever shortens a ring, so a shot already dying
    // faster keeps its own decay.
    const float release = (float) std::exp (-minus60dB / (1.2 * sampleRate));
    for (auto& s : shots)
        if (s.active && s.kind == ShotKind::chord)
            s.decay = std::min (s.decay, release);
    // The host must get its note-offs before the list is cleared, or these notes would hang.
    for (int note : heldChord)
        out.add (time, 1, note, 0.0f, false);
    heldChord.clear();
    chordHash = -1;
}

// Ends what the schedule started when the transport stops. Pad voices started by keys are left
// alone, since keys play whether or not the transport runs.
void Engine::stopSchedule (MidiOut& out) noexcept
{
    for (auto& v : padVoices)
        if (v.active && !v.fromKey)
            v.stage = 2;
    // Chords take 1.5 s to fall by 60 dB and bass 1 s; at 48 kHz the chord factor is about
    // 0.999904 a sample.
    const float chordRelease = (float) std::exp (-minus60dB / (1.5 * sampleRate));
    const float bassRelease = (float) std::exp (-minus60dB / sampleRate);
    for (auto& s : shots)
    {
        if (s.active && s.kind == ShotKind::chord)
            s.decay = std::min (s.decay, chordRelease);
        else if (s.active && s.kind == ShotKind::bass)
            s.decay = std::min (s.decay, bassRelease);
    }
    for (int note : heldChord)
        out.add (0, 1, note, 0.0f, false);
    if (bassNote >= 0)
        out.add (0, 3, bassNote, 0.0f, false);
    bassNote = -1;
    effects.closeBassGate();
    heldChord.clear();
    // Drop notes whose note-off was still waiting would hang in the host.
    for (auto& p : pending)
        if (p.kind == PendingKind::dropNoteOff)
            out.add (0, 2, p.note, 0.0f, false);
    // Whatever else was waiting is dropped unplayed.
    pending.clear();
    chordHash = -1;
}

void Engine::process (float* left, float* right, int numSamples, const EngineParams& rawParams, const TransportInfo& transport,
                      const HeldKeys& held, MidiOut& out) noexcept
{
    const juce::ScopedNoDenormals noDenormals; // decaying tails must not fall into slow denormal arithmetic
    numSamples = std::max (0, numSamples);
    const auto params = sanitised (rawParams);
    updateUserSample();

    const KeyEvent* keys = transport.keyEvents;
    const int numKeys = keys != nullptr ? std::max (0, transport.numKeyEvents) : 0;
    int nextKey = 0;

    if (sources::readyLibrary() == nullptr)
    {
        // Silent until the bank is built; keys wait to sound then instead of being lost.
        for (int k = 0; k < numKeys && numWaitingKeys < (int) waitingKeys.size(); ++k)
            waitingKeys[(size_t) numWaitingKeys++] = keys[k];
        if (left != nullptr && right != nullptr)
        {
            std::fill (left, left + numSamples, 0.0f);
            std::fill (right, right + numSamples, 0.0f);
        }
        return;
    }
    // Keys kept from the silent blocks sound first, in the order they came.
    for (int k = 0; k < numWaitingKeys; ++k)
        playKey (waitingKeys[(size_t) k]);
    numWaitingKeys = 0;
    // With nothing to render, keys are still played, but the transport is not looked at, so a
    // start or stop is noticed by the next full block.
    if (numSamples == 0 || left == nullptr || right == nullptr)
    {
        while (nextKey < numKeys)
            playKey (keys[nextKey++]);
        return;
    }

    glideWeather (numSamples);
    const float windT = clamp01 (smoothWeather.wind / 50.0f);
    // Logarithmic, so light snow already counts: 0.5 gives 0.5 and 2 gives 1.
    const float snowT = clamp01 (std::log1p (4.0f * smoothWeather.snow) / std::log1p (8.0f));
    const bool hostTempo = std::isfinite (transport.bpm) && transport.bpm > 0.0;
    // Without a host tempo the weather sets it, between 62 and 90 bpm: wind at 25 with no snow
    // gives 80.
    tempo = hostTempo ? std::clamp (transport.bpm, 1.0, 1000.0) : 70.0 + 20.0 * windT - 8.0 * snowT;
    shownState.bpm.store ((float) tempo, std::memory_order_relaxed);
    const double beatsPerSample = tempo / 60.0 / sampleRate;

    const bool playing = transport.playing;
    if (playing != wasPlaying)
    {
        wasPlaying = playing;
        if (playing)
        {
            // Playing starts the internal position from zero, and the reset step makes the first
            // chunk schedule even if it lands on the step that played last.
            internalPpq = 0.0;
            lastStep = -999999;
            chordHash = -1;
        }
        else
        {
            stopSchedule (out);
        }
    }
    shownState.playing.store (playing, std::memory_order_relaxed);
    takeParamCopies (params);
    // No sixteenths are scheduled while stopped, so a changed sound setting is taken up here.
    if (!playing && params.sound != lastSoundParam)
        resolveSound (0, params.sound, 0, out);

    // A position beyond what a long can count in sixteenths is treated as no position.
    const bool hostPosition = transport.hasPosition && std::isfinite (transport.ppq) && std::abs (transport.ppq) < 1.0e12;
    const double ppq = hostPosition ? transport.ppq : internalPpq;
    out.ppq = ppq;
    out.beatsPerSample = beatsPerSample;
    out.playing = playing;

    for (int c = 0; c < numSamples; c += chunkSize)
    {
        const int len = std::min (chunkSize, numSamples - c);
        // Keys start at the beginning of the chunk they fall in. Their times must ascend, as the
        // loop stops at the first later one.
        while (nextKey < numKeys && keys[nextKey].time < c + len)
            playKey (keys[nextKey++]);

        if (playing)
        {
            // Four steps to a beat. The small offset absorbs rounding: a position of 0.99999999
            // beats gives 4.00000006 and so step 4, not 3.
            const long step = (long) std::floor ((c * beatsPerSample + ppq) * 4.0 + 0.0000001);
            // Tests for a difference, not an increase, so a host looping backwards also triggers
            // its new step.
            if (step != lastStep)
            {
                scheduleSixteenth (step, c, params, held, out);
                lastStep = step;
            }
            servePending (c, len, out);
        }

        // The buses are shared by all chunks, so the last chunk's sound must be wiped first.
        std::fill (padL, padL + len, 0.0f);
        std::fill (padR, padR + len, 0.0f);
        std::fill (dropL, dropL + len, 0.0f);
        std::fill (dropR, dropR + len, 0.0f);
        renderVoices (len, params);

        EngineEffects::ChunkInput in;
        in.params = &params;
        in.weather = &smoothWeather;
        // Looked up for each chunk, so a change of currentSound reaches the effects in the next
        // chunk rendered.
        in.profile = &profileFor (currentSound);
        in.playing = playing;
        in.tempo = tempo;
        in.padL = padL;
        in.padR = padR;
        in.dropL = dropL;
        in.dropR = dropR;
        effects.processChunk (in, left + c, right + c, len);
    }

    // Keys timed at or past the block's end are played now, as the list is not kept for the next
    // block.
    while (nextKey < numKeys)
        playKey (keys[nextKey++]);
    // Counts on from the position used here, so if the host stops giving one, playback continues
    // from its last. At 120 bpm and 48 kHz, 480 samples add 0.02 beats.
    if (playing)
        internalPpq = ppq + numSamples * beatsPerSample;
}
} // namespace sv
