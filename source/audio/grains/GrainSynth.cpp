/*
 * Plays a source as a stream of short overlapping grains. Settings and sources are parked under a
 * lock and notes in a queue; process picks both up at the start of a block, then renders in
 * chunks. In each chunk the held voices schedule grains into a fixed pool, the pool is mixed into
 * work buffers, and those pass through filters, drive and reverb before being added to the output.
 * Releasing a note stops new grains, while those already started play out. Call prepare before
 * process, as it sizes the work buffers.
 */
#include "audio/grains/GrainSynth.h"

#include "audio/grains/GrainPlayback.h"

#include <cmath>

namespace sv::grains
{
namespace
{
    constexpr double pi = juce::MathConstants<double>::pi;

    // Clamp that maps NaN to the low end, so broken values can never reach an index.
    template <typename T> T limit (T v, T lo, T hi) noexcept
    {
        if (!(v >= lo))
            return lo;
        return v > hi ? hi : v;
    }

    // Mean power of each window shape: keeps overlapping grains near unit level.
    constexpr float windowPower[numEnvs] = { 0.27f, 0.375f, 0.333f, 0.84f, 0.97f };

    // A copy that is safe to play: every float that is not finite goes back to its default.
    Settings playable (const Settings& in) noexcept
    {
        // Integers are left alone here; they are limited where they are used.
        const Settings defaults;
        auto s = in;
        auto fix = [] (float& v, float fallback)
        {
            if (!std::isfinite (v))
                v = fallback;
        };
        for (size_t k = 0; k < (size_t) numKnobs; ++k)
        {
            fix (s.knob[k], defaults.knob[k]);
            for (auto& row : s.chop)
                fix (row[k], defaults.knob[k]);
        }
        fix (s.hpHz, defaults.hpHz);
        fix (s.lpHz, defaults.lpHz);
        fix (s.hpRes, defaults.hpRes);
        fix (s.lpRes, defaults.lpRes);
        fix (s.drive, defaults.drive);
        fix (s.filterMix, defaults.filterMix);
        fix (s.outputDb, defaults.outputDb);
        fix (s.trimStart, defaults.trimStart);
        fix (s.trimEnd, defaults.trimEnd);
        return s;
    }

    // floor(beat / length) modulo cells, in 0..cells-1, also for negative or huge beats.
    int stepAt (double beat, double length, int cells) noexcept
    {
        // Beat 5.3 with steps of 0.25 is step 21, which is cell 5 of 8.
        auto s = std::fmod (std::floor (beat / length), (double) cells);
        if (!std::isfinite (s))
            return 0;
        // fmod keeps the sign: beat -0.1 is step -1, which wraps to cell 7 of 8.
        if (s < 0.0)
            s += cells;
        return limit ((int) s, 0, cells - 1);
    }
} // namespace

// What stays fixed during one chunk, worked out once by renderChunk. The sample pointers are
// borrowed from the current source.
struct Synth::Block
{
    const float* left;
    const float* right;
    juce::int64 length; // source samples N
    // Source samples to advance per output sample at original pitch: 44100 / 48000 is about 0.919.
    double rateRatio;   // source rate / output rate
    double startBeat;
    double beatsPerSample;
    double trimStart;  // ts
    double trimLength; // T
    int cells;         // Z
    double chopLength; // T / Z
    double stepLength; // beats
    int mode;
};

Synth::Synth()
{
    for (auto& p : grainPos)
        p.store (-1.0f);
    for (auto& l : grainLevel)
        l.store (0.0f);

    // The bell is still about 0.0076 at its edges. Subtracting that and rescaling makes the window
    // begin and end at 0 with its centre at 1, so grains fade in without a jump.
    const double g0 = std::exp (-0.5 * std::pow (0.5 / 0.16, 2.0));
    for (int j = 0; j < tableSize; ++j)
    {
        const double x = j / 1023.0;
        const double g = std::exp (-0.5 * std::pow ((x - 0.5) / 0.16, 2.0));
        tables[0][(size_t) j] = (float) juce::jmax (0.0, (g - g0) / (1.0 - g0));
        tables[1][(size_t) j] = (float) juce::jmax (0.0, 0.5 - 0.5 * std::cos (2.0 * pi * j / 1023.0));
        tables[2][(size_t) j] = (float) juce::jmax (0.0, 1.0 - std::abs (2.0 * j / 1023.0 - 1.0));
    }

    reverb.setParameters ({});
    reverb.setSampleRate (44100.0);
    // One extra place, because setSource adds the new source before it drops the oldest; the
    // vector then need not allocate while the lock is held.
    keptSources.reserve (keptSourceCount + 1);
}

Synth::~Synth() = default;

void Synth::prepare (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    reverb.setSampleRate (sampleRate);

    // process takes half of this as its chunk size: a block size of 512 gives 1024 here and chunks
    // of 512.
    const auto length = (size_t) (2 * juce::jmax (blockSize, 16));
    workLeft.assign (length, 0.0f);
    workRight.assign (length, 0.0f);

    for (auto& f : filters)
    {
        const juce::SpinLock::ScopedLockType sl (f.lock);
        f.z1 = f.z2 = 0.0f;
    }
    // Marks the coefficients as stale, so the next chunk designs them for the new sample rate.
    filterKey = -1.0f;

    for (auto& g : grains)
        g.active = false;
    firstFreeHint = 0;
    for (auto& v : voices)
        v.active = false;
}

// Several calls before the next block leave just the latest settings.
void Synth::setSettings (const Settings& newSettings)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    pendingSettings = newSettings;
    settingsPending = true;
}

// The audio side plays through a raw pointer, so ownership stays here: recent sources are kept in
// a list, and one that drops out of it while still playing moves to sourceInUse.
void Synth::setSource (SourcePtr newSource)
{
    std::vector<SourcePtr> released; // freed after the lock, on this thread
    {
        // takeOver changes the playing source under the same lock, so the comparisons below cannot
        // go stale halfway.
        const juce::SpinLock::ScopedLockType sl (lock);
        keptSources.push_back (newSource);
        while (keptSources.size() > (size_t) keptSourceCount)
        {
            auto oldest = std::move (keptSources.front());
            keptSources.erase (keptSources.begin());
            // The audio thread may still play the one falling out: keep it until it moves on.
            if (oldest != nullptr && oldest.get() == source)
                std::swap (oldest, sourceInUse);
            released.push_back (std::move (oldest));
        }
        // Once playback has moved to another source, the one held back can go.
        if (sourceInUse != nullptr && sourceInUse.get() != source)
            released.push_back (std::move (sourceInUse));

        pendingSource = newSource.get();
        sourcePending = true;
    }
}

// Notes pass through a fixed queue with one writer and one reader, so calls must not overlap. When
// it is full the event is dropped and the result is false.
bool Synth::queueNote (int note, float velocity, bool on)
{
    // The slot becomes visible to the reader when this scope ends, after the event has been
    // written.
    const auto scope = noteFifo.write (1);
    if (scope.blockSize1 < 1)
        return false;
    noteQueue[(size_t) scope.startIndex1] = { note, velocity, on };
    return true;
}

// Counts afresh each time, so choked, retriggered and replaced voices cannot make the number
// drift.
int Synth::countHeld()
{
    heldCount = 0;
    for (auto& v : voices)
        heldCount += v.active ? 1 : 0;
    heldNotes.store (heldCount);
    return heldCount;
}

void Synth::noteOn (int note, float velocity)
{
    // Choke ends the other voices, not their grains, which ring out.
    if (settings.choke)
        for (auto& v : voices)
            v.active = false;

    // A voice already playing this note is retriggered; otherwise the lowest free slot is taken,
    // and with none free slot 0 is replaced.
    int slot = -1;
    for (int i = numSlots - 1; i >= 0 && slot < 0; --i)
        if (voices[(size_t) i].active && voices[(size_t) i].note == note)
            slot = i;
    for (int i = 0; i < numSlots && slot < 0; ++i)
        if (!voices[(size_t) i].active)
            slot = i;
    if (slot < 0)
        slot = 0;

    auto& v = voices[(size_t) slot];
    v.active = true;
    v.note = note;
    // The floor keeps a note-on with velocity 0 audible instead of treating it as a release.
    v.velocity = limit (velocity, 0.05f, 1.0f);
    // Both timers at zero make the first grain due on the first sample in sync and free timing
    // alike.
    v.countdown = 0.0;
    v.count = 0;

    lastNote.store (note);
    noteOnCount.store (++noteStarts);
    countHeld();

    // The clock starts with the first held note; later notes join its running grid. It is used
    // while the transport is stopped.
    if (!clockRunning)
    {
        clockBeats = 0.0;
        clockRunning = true;
    }
}

void Synth::noteOff (int note)
{
    for (auto& v : voices)
        if (v.active && v.note == note)
            v.active = false;
    // With the last note gone the clock stops, so the next note begins again at beat 0.
    if (countHeld() == 0)
        clockRunning = false;
}

void Synth::takeOver()
{
    // A try-lock, so that the audio thread does not wait for a thread that is setting values.
    if (!lock.tryEnter())
        return; // busy: play on with what we have, take the change at a later block

    if (settingsPending)
    {
        settings = playable (pendingSettings);
        settingsPending = false;
    }
    if (sourcePending)
    {
        source = pendingSource;
        sourcePending = false;
        // Grain positions count samples of the old source and mean nothing in the new one.
        for (auto& g : grains)
            g.active = false;
        firstFreeHint = 0;
    }
    lock.exit();
}

void Synth::drainQueue()
{
    const auto ready = noteFifo.getNumReady();
    if (ready <= 0)
        return;
    // The events are applied in the order they were queued, all at the start of the block; the
    // slots are freed when the scope ends.
    const auto scope = noteFifo.read (ready);
    scope.forEach (
        [this] (int index)
        {
            const auto& e = noteQueue[(size_t) index];
            if (e.on)
                noteOn (e.note, e.velocity);
            else
                noteOff (e.note);
        });
}

void Synth::process (float* left, float* right, int numSamples, const Transport& transport)
{
    const juce::ScopedNoDenormals noDenormals;
    // Settings come before the queue because noteOn reads choke. Both run before the early return,
    // so held notes stay tracked without a source.
    takeOver();
    drainQueue();

    if (source == nullptr || numSamples <= 0)
    {
        for (auto& p : grainPos)
            p.store (-1.0f);
        liveGrains.store (0);
        currentStep.store (-1);
        // The meter falls by 15 % per call instead of dropping to zero.
        peak.store (peak.load() * 0.85f);
        return;
    }

    // Without a usable tempo it runs at 2 beats per second, which is 120 bpm.
    const double beatsPerSecond = transport.bpm > 1.0 ? transport.bpm / 60.0 : 2.0;
    const double beatsPerSample = beatsPerSecond / sampleRate;
    const double ppq = std::isfinite (transport.ppq) ? transport.ppq : 0.0;

    // A block longer than the prepared size is rendered in chunks of that size, so a host that
    // sends a longer block than it announced still gets all of it.
    const int chunk = (int) workLeft.size() / 2;
    float blockPeak = 0.0f;
    // Before prepare there is no work buffer; a pass with 0 samples still refreshes the step,
    // grain display and filters.
    if (chunk == 0)
        renderChunk (left, right, 0, transport.playing ? ppq : clockBeats, beatsPerSample, transport.playing);
    for (int done = 0; chunk > 0 && done < numSamples; done += chunk)
    {
        const int n = juce::jmin (chunk, numSamples - done);
        // The transport gives one position per block, so later chunks add their offset. The
        // synth's own clock is advanced by renderChunk and is read anew each time.
        const double startBeat = transport.playing ? ppq + done * beatsPerSample : clockBeats;
        blockPeak = juce::jmax (blockPeak, renderChunk (left + done, right + done, n, startBeat, beatsPerSample, transport.playing));
    }
    peak.store (juce::jmax (0.85f * peak.load(), blockPeak));
}

float Synth::renderChunk (float* left, float* right, int n, double startBeat, double beatsPerSample, bool playing)
{
    Block b;
    b.left = source->buffer.getReadPointer (0);
    // A source with one channel plays it on both sides.
    b.right = source->buffer.getReadPointer (juce::jmin (1, source->buffer.getNumChannels() - 1));
    b.length = source->buffer.getNumSamples();
    b.rateRatio = source->rate / sampleRate;
    b.startBeat = startBeat;
    b.beatsPerSample = beatsPerSample;
    const auto N = (double) b.length;
    const auto ts = (juce::int64) (N * limit (settings.trimStart, 0.0f, 0.99f));
    // At least 64 samples remain even when the trims meet or cross, so chop lengths stay above
    // zero. With 48000 samples trimmed to 0.25..0.75 the part is 24000 long, and each of 8 chops
    // 3000.
    const auto te = juce::jmax ((juce::int64) (N * limit (settings.trimEnd, 0.01f, 1.0f)), ts + 64);
    b.trimStart = (double) ts;
    b.trimLength = (double) (te - ts);
    b.cells = settings.chops == 16 ? 16 : 8;
    b.chopLength = b.trimLength / b.cells;
    b.stepLength = divBeats (settings.clock);
    b.mode = limit (settings.mode, 0, 2);

    currentStep.store (b.mode == modeStep && heldCount > 0 ? stepAt (startBeat, b.stepLength, b.cells) : -1);

    // A source that is too short gives no audio; n becomes 0, and the steps below just update
    // their state.
    if (n > 0 && b.length >= minSourceSamples)
    {
        std::fill (workLeft.begin(), workLeft.begin() + n, 0.0f);
        std::fill (workRight.begin(), workRight.begin() + n, 0.0f);
        for (auto& v : voices)
            if (v.active)
                scheduleGrains (v, b, n);
    }
    else
        n = 0;

    renderGrains (b, n);
    updateFilters();
    runFilterStage (n);

    const float chaos = settings.knob[knobChaos];
    // The reverb follows the global chaos knob, not the values of single chops. At 1 the room size
    // is 0.98, wet 0.55 and dry 0.65.
    if (chaos > 0.01f && n > 0)
    {
        const auto h = juce::jmin (chaos, 1.0f);
        juce::Reverb::Parameters p;
        p.roomSize = 0.55f + 0.43f * h;
        p.damping = 0.45f - 0.25f * h;
        p.wetLevel = 0.55f * h;
        p.dryLevel = 1.0f - 0.35f * h;
        p.width = 1.0f;
        p.freezeMode = 0.0f;
        reverb.setParameters (p);
        reverb.processStereo (workLeft.data(), workRight.data(), n);
    }

    const auto added = writeOutput (left, right, n);
    // Moves on by what was rendered, and just while the transport is stopped, since otherwise the
    // host's position is used.
    if (!playing && clockRunning)
        clockBeats += n * beatsPerSample;
    return added;
}

// Looks at each sample in turn, so a grain starts at its exact offset within the chunk and a step
// change takes effect on its own sample.
void Synth::scheduleGrains (Voice& voice, const Block& b, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const double beat = b.startBeat + i * b.beatsPerSample;

        int cell = -1; // none in hold mode
        bool muted = false;
        if (b.mode == modeStep)
        {
            const int step = stepAt (beat, b.stepLength, b.cells);
            // A muted step still runs the timing below, so the rhythm stays in phase when a
            // sounding step follows.
            muted = !settings.cellOn[(size_t) step];
            // A stored chop beyond the chops in use is pulled back: 12 plays as 7 when there are
            // 8.
            cell = limit (settings.cellChop[(size_t) step], 0, b.cells - 1);
        }
        else if (b.mode == modeKeys)
        {
            // Note 60 plays chop 0 and each key above it the next one; keys outside the chops are
            // silent.
            cell = voice.note - 60;
            muted = voice.note < 60 || cell >= b.cells;
            if (muted)
                cell = 0;
        }

        KnobRow knobs;
        // A linked knob uses the global value; an unlinked one uses its chop's own, except in hold
        // mode, which has no chop.
        for (size_t k = 0; k < (size_t) numKnobs; ++k)
            knobs[k] = settings.link[k] || cell < 0 ? settings.knob[k] : settings.chop[(size_t) juce::jmin (cell, maxChops - 1)][k];

        const float density = knobs[knobGrains];
        double interval = 0.0;
        bool due = false;
        if (settings.sync)
        {
            // density 1 gives 1/12 beat between grains, 0.75 a sixteenth, 0 two bars
            const auto idx = (int) std::lround (16.0 * limit (density, -2.0f, 2.0f));
            const double d = divBeats (16 - idx);
            // The gap in samples, needed for the loudness: a sixteenth at 120 bpm and 48000 Hz is
            // 6000.
            interval = d / b.beatsPerSample;
            // Compared with the beat actually seen last, so a grid line that falls on a block
            // boundary starts one grain, never two or none, however the host rounds its position.
            due = voice.count == 0 || std::floor (beat / d) != std::floor (voice.previousBeat / d);
            ++voice.count;
        }
        else
        {
            voice.countdown -= 1.0;
            ++voice.count;
            if (voice.countdown <= 0.0)
            {
                // Density runs exponentially from 1 to 100 grains per second: 0 gives 1, 0.5 gives
                // 10. At 48000 Hz a density of 1 means 480 samples between grains.
                interval = sampleRate / std::pow (100.0, (double) limit (density, 0.0f, 1.0f));
                const auto u = juce::jmin (random.nextFloat(), 0.9999999f);
                // Added, not assigned, so the fraction left over carries into the next gap and the
                // average rate holds. The jitter is up to 15 % either way.
                voice.countdown += interval * (1.0 + 0.3 * (u - 0.5));
                due = true;
            }
        }

        // Kept up to date on every sample, muted or not, since the grid test compares neighbouring
        // beats.
        voice.previousBeat = beat;
        if (due && !muted)
            startGrain (voice, b, cell, knobs, interval, i);
    }
}

// Slots below the hint are all taken, so the search starts there. Whoever frees a slot has to
// lower the hint, and the caller has to activate the slot it gets.
int Synth::takeFreeGrain()
{
    for (int i = firstFreeHint; i < poolSize; ++i)
        if (!grains[(size_t) i].active)
        {
            firstFreeHint = i + 1;
            return i;
        }
    firstFreeHint = poolSize;
    return -1;
}

void Synth::startGrain (const Voice& voice, const Block& b, int cell, const KnobRow& knobs, double interval, int offset)
{
    const int index = takeFreeGrain();
    if (index < 0)
        return; // pool full: this grain is skipped

    const double position = limit (knobs[knobPosition], 0.0f, 1.0f);
    const double chaos = limit (knobs[knobChaos], 0.0f, 1.0f);
    const double space = limit (knobs[knobSpace], 0.0f, 1.0f);
    const double ms = knobs[knobLength];
    // Lengths are held within 10 ms and 1 s; 120 ms at 48000 Hz is 5760 samples.
    const double seconds = ms >= 10.0 ? juce::jmin (ms, 1000.0) / 1000.0 : 0.01;
    const int length = juce::jmax (32, (int) (seconds * sampleRate));

    const double u1 = random.nextDouble();
    const double v = random.nextDouble();
    const float w = random.nextFloat();

    // In keys mode the note has already chosen the chop, so it does not transpose. Chaos detunes
    // by up to 0.22 semitones either way.
    const double semitones = (b.mode == modeKeys ? 0 : voice.note - 60) + knobs[knobTune] + chaos * 0.22 * (2.0 * v - 1.0);
    // Note 72 is 12 semitones up and reads the source twice as fast. Reverse makes the step
    // negative.
    double step = std::pow (2.0, semitones / 12.0) * b.rateRatio;
    if (settings.reverse)
        step = -step;

    const bool hold = b.mode == modeHold;
    // In the chopped modes position counts within the chop: chop 2 at 0.5 starts 2.5 chop lengths
    // into the trimmed part.
    const double base = hold ? b.trimStart + position * b.trimLength : b.trimStart + (cell + position) * b.chopLength;
    const double scatter = hold ? 0.08 * b.trimLength : 0.5 * b.chopLength;
    // Even with chaos at 0 the start wanders by up to 30 ms of source or 30 % of the grain,
    // whichever is less, so repeated grains are not identical.
    double start = base + (2.0 * u1 - 1.0) * (chaos * scatter + juce::jmin (0.03 * source->rate, 0.3 * length * b.rateRatio));
    if (settings.reverse)
        start += std::abs (step) * length; // plays backwards towards the base
    // Keeps a margin at both ends of the source. Grains are scheduled for sources of 64 samples or
    // more, so the two limits cannot cross.
    if (start < 2.0)
        start = 2.0;
    if (start > (double) (b.length - 4))
        start = (double) (b.length - 4);

    const int shape = limit (settings.env, 0, numEnvs - 1);
    // Length over interval is how many grains overlap. With 5760 and 480 that is 12, times 0.375
    // for hann is 4.5, so each grain is divided by about 2.12. The floor of 1 keeps sparse grains
    // from being boosted.
    const float amplitude =
        (float) (voice.velocity * 0.9 / std::sqrt (juce::jmax (1.0, windowPower[shape] * length / juce::jmax (interval, 1.0))));
    // Constant-power panning: with space 0 the angle is a quarter of pi and both gains equal the
    // amplitude; with space 1 it ranges from hard left to hard right.
    const double angle = (1.0 + space * (2.0 * juce::jmin (w, 0.9999999f) - 1.0)) * pi / 4.0;

    auto& g = grains[(size_t) index];
    g.active = true;
    g.position = start;
    g.step = step;
    g.length = length;
    g.age = 0;
    g.startOffset = offset;
    g.shape = shape;
    g.leftGain = (float) (1.4142 * amplitude * std::cos (angle));
    g.rightGain = (float) (1.4142 * amplitude * std::sin (angle));
    g.amplitude = amplitude;
    // The fade at each end as a share of the grain: 12 % for the trapezoid, otherwise 1.5 ms,
    // which is 0.0125 of a 5760-sample grain.
    g.edge = shape == 3 ? 0.12f : (float) juce::jlimit (0.002, 0.5, 0.0015 * sampleRate / length);
}

// Window level at t, 0..1 through the grain: shapes 3 and up are straight ramps around a flat top,
// the others are read from their table between two entries.
float Synth::window (const Grain& g, float t) const noexcept
{
    if (g.shape >= 3)
        return juce::jmin (1.0f, t / g.edge, (1.0f - t) / g.edge);
    const auto& table = tables[(size_t) g.shape];
    const float q = 1023.0f * t;
    // Held one below the last entry, so that e + 1 is still inside the table at t = 1.
    const int e = juce::jmin ((int) q, tableSize - 2);
    return table[(size_t) e] + (q - (float) e) * (table[(size_t) e + 1] - table[(size_t) e]);
}

void Synth::renderGrains (const Block& b, int n)
{
    GrainPlayback::Source src{ b.left, b.right, (double) b.length };
    GrainPlayback::Output out{ workLeft.data(), workRight.data(), n };

    // Grains that start, end or near an end of the source in this chunk play one by one, with a
    // check per sample; grains certain to play the whole chunk go in groups.
    std::array<Grain*, poolSize> steady[2];
    int steadyCount[2] = { 0, 0 };
    for (int index = 0; index < poolSize; ++index)
    {
        auto& g = grains[(size_t) index];
        if (!g.active)
            continue;
        // Grains with a table and grains with computed ramps are grouped apart, as each group is
        // played in one call.
        const int kind = g.shape >= 3 ? 1 : 0;
        if (GrainPlayback::playsWholeChunk (g, src, n))
        {
            steady[kind][(size_t) steadyCount[kind]++] = &g;
            continue;
        }
        if (!GrainPlayback::play (g, tables[(size_t) juce::jmin (g.shape, 2)].data(), src, out))
        {
            g.active = false;
            // Lowering the hint lets takeFreeGrain find this slot again.
            firstFreeHint = juce::jmin (firstFreeHint, index);
        }
        // The offset counts in the chunk where the grain began; from the next one on it plays from
        // sample 0.
        g.startOffset = 0;
    }
    GrainPlayback::playSteady (steady[0].data(), steadyCount[0], tables[0].data(), tables[1].data(), tables[2].data(), src, out);
    GrainPlayback::playSteady (steady[1].data(), steadyCount[1], nullptr, nullptr, nullptr, src, out);

    int live = 0;
    for (auto& g : grains)
    {
        if (!g.active)
            continue;
        if (live < displaySlots)
        {
            const float t = limit ((float) g.age / (float) g.length, 0.0f, 1.0f);
            grainPos[(size_t) live].store ((float) (g.position / src.length));
            // Dividing by the amplitude takes velocity and overlap out of the display: a centred
            // grain at the top of its window shows 1.
            grainLevel[(size_t) live].store (0.5f * (g.leftGain + g.rightGain) * window (g, t) / juce::jmax (g.amplitude, 0.000001f));
        }
        ++live;
    }
    // Unused display slots are marked with position -1.
    for (int i = live; i < displaySlots; ++i)
    {
        grainPos[(size_t) i].store (-1.0f);
        grainLevel[(size_t) i].store (0.0f);
    }
    liveGrains.store (live);
}

// Folds the filter settings into one number and designs new coefficients when it differs from the
// last one stored, which spares the work in most chunks.
void Synth::updateFilters()
{
    const auto& s = settings;
    const float key =
        (s.hpOn ? 1.0f : 0.0f) + 2.0f * (s.lpOn ? 1.0f : 0.0f) + 3.1f * s.hpHz + 0.7f * s.lpHz + 17.0f * s.hpRes + 29.0f * s.lpRes;
    if (key == filterKey)
        return;

    const auto hp = designHighPass (s.hpHz, s.hpRes, sampleRate);
    const auto lp = designLowPass (s.lpHz, s.lpRes, sampleRate);
    bool stored = true;
    for (size_t i = 0; i < filters.size(); ++i)
    {
        auto& f = filters[i];
        // The first two filters are the high-pass for left and right, the next two the low-pass;
        // runFilterStage relies on this order.
        const auto& c = i < 2 ? hp : lp;
        const juce::SpinLock::ScopedTryLockType sl (f.lock);
        if (!sl.isLocked())
        {
            stored = false; // try again next block
            continue;
        }
        f.b0 = c.b0;
        f.b1 = c.b1;
        f.b2 = c.b2;
        f.a1 = c.a1;
        f.a2 = c.a2;
    }
    filterKey = stored ? key : -1.0f;
}

void Synth::runFilterStage (int n)
{
    const auto& s = settings;
    const bool drive = s.drive > 0.01f;
    if (n <= 0 || !(s.hpOn || s.lpOn || drive))
        return;

    const float g = 1.0f + 5.0f * s.drive;
    // Scales the curve so that an input of 1 still comes out as 1: drive 0.2 gives g = 2, tanh
    // 0.964 and a factor of 1.037.
    const float norm = drive ? 1.0f / std::tanh (g) : 1.0f;
    const float mix = limit (s.filterMix, 0.0f, 1.0f);
    float* work[2] = { workLeft.data(), workRight.data() };

    for (int ch = 0; ch < 2; ++ch)
    {
        auto& hp = filters[(size_t) ch];
        auto& lp = filters[(size_t) ch + 2];
        float* x = work[ch];
        for (int i = 0; i < n; ++i)
        {
            const float dry = x[i];
            float y = dry;
            if (s.hpOn)
                y = hp.process (y);
            if (s.lpOn)
                y = lp.process (y);
            if (drive)
                y = std::tanh (g * y) * norm;
            // The filters run even at mix 0, so their state is current when the mix is turned up.
            x[i] = dry * (1.0f - mix) + y * mix;
        }
    }
}

float Synth::writeOutput (float* left, float* right, int n)
{
    // -100 dB or less is full silence; -6 dB is a factor of about 0.5.
    const float target = settings.outputDb > -100.0f ? std::pow (10.0f, settings.outputDb / 20.0f) : 0.0f;
    float blockPeak = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // The gain closes 0.2 % of the distance per sample, roughly 500 samples of smoothing, so a
        // changed level does not click.
        outputGain += 0.002f * (target - outputGain);
        const float l = workLeft[(size_t) i] * outputGain;
        const float r = workRight[(size_t) i] * outputGain;
        // Added to what the buffer already holds, so the caller has to clear it or have a signal
        // there to mix with. The returned peak covers just the synth's own share.
        left[i] += l;
        right[i] += r;
        blockPeak = juce::jmax (blockPeak, std::abs (l), std::abs (r));
    }
    return blockPeak;
}
} // namespace sv::grains
