/*
 * Turns one part of a song into a stereo buffer as long as the song plus its tail. renderPart
 * sizes and clears the buffer, edits a private copy of the part's notes, lets exactly one source
 * fill the buffer, then runs the mix steps over it in place. Levelling comes before pan and
 * ducking, so it does not measure them and make up for them. The helpers read both channels
 * through raw pointers and therefore need a two-channel buffer. Nothing is kept between calls, and
 * the random-looking variation is hashed from notes and names, so it repeats from render to
 * render.
 */
#include "song/render/PartRenderer.h"

#include "audio/dsp/Biquad.h"
#include "audio/dsp/FastMath.h"
#include "audio/dsp/HugePages.h"
#include "base/DrumNotes.h"
#include "song/files/LoopAudio.h"
#include "song/render/DrumPass.h"
#include "song/render/InstrumentSources.h"
#include "song/render/MatchEq.h"
#include "song/render/NoteEvents.h"
#include "song/render/PitchShift.h"
#include "song/render/SampleSources.h"
#include "song/render/SamplerSources.h"
#include "song/render/TimeEdits.h"
#include "song/render/TimeStretch.h"
#include "song/render/Treatments.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

namespace sv::song::inline render
{
namespace
{
    bool startsWith (const std::string& s, const char* prefix)
    {
        // Searching backwards from index 0 can match only at the start, so the rest of the string
        // is not scanned.
        return s.rfind (prefix, 0) == 0;
    }
    bool contains (const std::string& s, const char* word)
    {
        return s.find (word) != std::string::npos;
    }
    bool containsIgnoringCase (const std::string& s, const char* word)
    {
        return juce::String::fromUTF8 (s.c_str()).containsIgnoreCase (word);
    }

    // Loudness targets in dBFS by kind.
    float loudnessTarget (PartKind kind)
    {
        switch (kind)
        {
            case PartKind::chords:
            case PartKind::drums:
                return -17.0f;
            case PartKind::lead:
                return -15.5f;
            case PartKind::sparkle:
                return -23.0f;
            case PartKind::pad:
                return -24.0f;
            case PartKind::libraryLoop:
                return -21.0f;
            default:
                return -16.0f;
        }
    }

    /** A K-weighting-like gated loudness of the buffer, as a linear RMS level (0 when too short). */
    double gatedLevel (const juce::AudioBuffer<float>& out, double sampleRate)
    {
        const int length = out.getNumSamples();
        // Windows of 400 ms start every 200 ms: 19,200 and 9,600 samples at 48 kHz. The hop is
        // kept at 1 or more so that the window start always advances.
        const int window = (int) (sampleRate * 0.4);
        const int hop = std::max (1, (int) (sampleRate * 0.2));
        if (window < 1 || length < window)
            return 0.0;

        // The weighting makes low bass count for less and the range above about 1.5 kHz for more,
        // so a part heavy in lows is not judged louder than it sounds.
        sv::Biquad highPass, shelf;
        highPass.setHighPass (60.0, 0.5, sampleRate);
        shelf.setHighShelf (1500.0, 4.0, 0.7, sampleRate); // alpha = sin(w0) / 1.4

        // The weighted signal is kept only over the last window: a ring, not a copy of the track.
        std::vector<float> ring ((size_t) window);
        std::vector<double> means;
        double loudest = 0.0;
        const float* l = out.getReadPointer (0);
        const float* r = out.getReadPointer (1);
        juce::int64 windowStart = 0;
        int at = 0; // i % window
        for (int i = 0; i < length; ++i)
        {
            ring[(size_t) at] = shelf.process (highPass.process (0.5f * (l[i] + r[i])));
            if (++at == window)
                at = 0;
            // A window is complete, and the ring holds exactly its samples, the oldest at
            // windowStart % window. At 48 kHz the second window ends at i = 28,799 with
            // windowStart 9,600, so reading begins at slot 9,600 and wraps at 19,200.
            if (i + 1 == windowStart + window)
            {
                // every other sample of the window, from its first
                double sum = 0.0;
                int count = 0;
                auto j = (int) (windowStart % window);
                for (int left = window; left > 0; left -= 2, ++count)
                {
                    const double w = ring[(size_t) j];
                    sum += w * w;
                    j += 2;
                    if (j >= window)
                        j -= window;
                }
                means.push_back (sum / count);
                loudest = std::max (loudest, means.back());
                windowStart += hop;
            }
        }
        double kept = 0.0;
        int keptCount = 0;
        // Windows more than 20 dB below the loudest are left out, as are those near silence. Rests
        // and late entries therefore do not pull the average down and cause too much gain.
        for (const double m : means)
            if (m > 1.0e-10 && m > 0.01 * loudest)
            {
                kept += m;
                ++keptCount;
            }
        return keptCount > 0 ? std::sqrt (kept / keptCount) : 0.0;
    }

    void normaliseLoudness (juce::AudioBuffer<float>& out, const Part& track, double sampleRate)
    {
        const double level = gatedLevel (out, sampleRate);
        // A silent or too short buffer stays as it is, which also avoids dividing by a level of
        // zero.
        if (!(level > 1.0e-6))
            return;
        const double target = loudnessTarget (track.kind) + track.mixDb;
        // A target of -16 dB is a level of 0.158, so a part measured at 0.05 gets a gain of about
        // 3.2. The limits stop a faint part from being raised more than 12 times and a loud one
        // from falling below a twentieth.
        const double gain = target <= -100.0 ? 0.05 : juce::jlimit (0.05, 12.0, std::pow (10.0, target / 20.0) / level);
        // soft clip that passes small signals at the gain
        const auto drive = (float) (gain * 1.05);
        // Undoes the extra 1.05 of the drive for small signals; peaks level off near 0.95.
        constexpr float inverse = (float) (1.0 / 1.05);
        const int length = out.getNumSamples();
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
        {
            float* x = out.getWritePointer (ch);
            for (int i = 0; i < length; ++i)
                x[i] = sv::fastmath::tanh (drive * x[i]) * inverse;
        }
    }

    void applyPan (juce::AudioBuffer<float>& out, float pan)
    {
        if (!(std::abs (pan) > 0.01f))
            return;
        // Maps pan from -1..1 to an angle from 0 to a quarter circle. The factor of root two below
        // gives both sides unity at the centre, and the cap at 1 means that panning only lowers
        // the far side: at 0.5 the left gain is about 0.54 and the right stays 1.
        const double angle = (juce::jlimit (-1.0f, 1.0f, pan) + 1.0) * juce::MathConstants<double>::pi / 4.0;
        out.applyGain (0, 0, out.getNumSamples(), (float) std::min (1.0, std::sqrt (2.0) * std::cos (angle)));
        out.applyGain (1, 0, out.getNumSamples(), (float) std::min (1.0, std::sqrt (2.0) * std::sin (angle)));
    }

    // The name counts as well as the kind, so a library loop with "bass" in its name keeps its low
    // end and makes other loops give up theirs.
    bool isBass (const Part& p)
    {
        return p.kind == PartKind::bass || containsIgnoringCase (p.name, "bass");
    }

    /** Loops leave the low end to the bass, and everything but the drums makes room for the kick. */
    void clearMix (juce::AudioBuffer<float>& out, const Song& song, const Part& track, double sampleRate, double samplesPerBeat)
    {
        if (track.kind == PartKind::drums || track.kind == PartKind::transitions || contains (track.name, "drum") ||
            track.name == "percussion" || track.name == "fx")
            return;
        const bool songHasBass = std::any_of (song.parts.begin(), song.parts.end(), isBass);
        const bool bass = isBass (track);
        const int length = out.getNumSamples();

        if (track.kind == PartKind::libraryLoop && !bass && songHasBass)
            for (int ch = 0; ch < out.getNumChannels(); ++ch)
            {
                // One filter for each channel, because a filter carries state from sample to
                // sample.
                sv::Biquad lowCut;
                lowCut.setHighPass (110.0, 0.707, sampleRate);
                float* x = out.getWritePointer (ch);
                for (int i = 0; i < length; ++i)
                    x[i] = lowCut.process (x[i]);
            }

        if (track.kind == PartKind::bass && track.variant == 1)
            return;
        std::vector<juce::int64> kicks;
        for (const auto& p : song.parts)
            if (p.kind == PartKind::drums)
                for (const auto& n : p.notes)
                    if (n.pitch == drum::kick)
                        kicks.push_back ((juce::int64) (n.start * samplesPerBeat));
        if (kicks.empty())
            return;
        std::sort (kicks.begin(), kicks.end());

        // The deepest gain under a kick: about 0.56 (-5 dB) for bass and 0.79 (-2 dB) for other
        // parts.
        const double floor = std::pow (10.0, bass ? -0.25 : -0.1);
        const int ramp = (int) (sampleRate * 0.004);
        // Recovery factor per sample: 140 ms after the dip, about 37% of the reduction remains.
        const double k = std::exp (-1.0 / (sampleRate * 0.14));
        double g = 1.0;
        size_t next = 0;
        float* l = out.getWritePointer (0);
        float* r = out.getWritePointer (1);
        for (int i = 0; i < length; ++i)
        {
            // Drops kicks whose 4 ms ramp has passed. The index only moves forward, which is why
            // the kicks have to be sorted.
            while (next < kicks.size() && kicks[next] + ramp <= i)
                ++next;
            // The gain falls in a straight line over the ramp; halfway through, a bass part is at
            // about 0.78. Taking the minimum stops a kick that lands during the recovery from
            // jerking the gain back up towards 1. If the ramp rounds to 0 samples this branch is
            // never entered, so nothing is divided by zero.
            if (next < kicks.size() && kicks[next] <= i && i < kicks[next] + ramp)
                g = std::min (g, 1.0 - (1.0 - floor) * (double) (i - kicks[next]) / ramp);
            else
                g = 1.0 - k * (1.0 - g);
            l[i] *= (float) g;
            r[i] *= (float) g;
        }
    }

    void applyToneMatch (juce::AudioBuffer<float>& out, const Song& song, double sampleRate)
    {
        if (!song.mixShaped)
            return;
        MatchEq eq;
        eq.setup (song.matchEqDb, sampleRate);
        eq.process (out, out.getNumSamples());
        // Changes too small to hear are skipped, and -100 dB or less mutes the part.
        if (std::abs (song.matchGainDb) > 0.01f)
            out.applyGain (song.matchGainDb <= -100.0f ? 0.0f : juce::Decibels::decibelsToGain (song.matchGainDb, -1000.0f));
    }
} // namespace

juce::int64 renderLength (const Song& song, double sampleRate)
{
    // Written as negated comparisons so that NaN is refused too.
    if (!(song.bpm > 0.0) || !std::isfinite (song.bpm) || !(sampleRate > 0.0) || !std::isfinite (sampleRate))
        return -1;
    const double samplesPerBeat = sampleRate * 60.0 / song.bpm;
    // At 120 bpm and 48 kHz a beat is 24,000 samples, so 16 bars give (64 + 8) * 24,000 =
    // 1,728,000.
    const double length = ((double) songBars (song.sections) * 4.0 + 8.0) * samplesPerBeat;
    if (!std::isfinite (length) || length < 0.0)
        return -1;
    // The cap lies just under the largest 64-bit integer, so the cast cannot overflow.
    return (juce::int64) std::min (length, 9.0e18);
}

std::uint32_t trackSeed (const std::string& name)
{
    std::uint32_t h = 2166136261u;
    // Read as unsigned bytes: a signed char above 127 would be sign-extended and change the upper
    // bits of the hash.
    for (const unsigned char c : name)
    {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

void applyGroove (std::vector<Note>& notes, const Groove& groove, double bpm)
{
    if (!groove.valid || !(groove.amount > 0.0f))
        return;
    const double a = groove.amount;
    for (auto& n : notes)
    {
        const int p = n.pitch;
        double s = n.start;
        // The nearest sixteenth, counted from the song start, with four to a beat.
        const double r = roundHalfAway (4.0 * s);
        const auto ri = (std::int64_t) juce::jlimit (-1.0e15, 1.0e15, r);
        const auto mix = (std::uint32_t) (7919u * (std::uint32_t) p + 131u * (std::uint32_t) ri);
        // A shift between -humanizeMs and +humanizeMs, hashed from pitch and step. An amount above
        // 1 strengthens the swing but does not widen this jitter.
        const double jitter = ((double) (mix % 1000u) / 999.0 * 2.0 - 1.0) * groove.humanizeMs * std::min (a, 1.0);
        // Only notes within 0.05 beat of a sixteenth follow the grid. A triplet at 1/3 beat gives
        // 1.333, which is 0.333 away from 1, so it keeps its place and gets the jitter alone.
        if (std::abs (4.0 * s - r) <= 0.2)
        {
            const int quarterStep = (int) (((ri % 4) + 4) % 4);
            // Offsets are fractions of a sixteenth: odd sixteenths take swing16, the half-beat
            // takes swing8. With swing16 at 0.3 and an amount of 1, a note at 0.25 moves to (1 +
            // 0.3) / 4 = 0.325.
            double offset = (ri % 2 != 0) ? groove.swing16 : quarterStep == 2 ? groove.swing8 : 0.0;
            if (quarterStep == 0)
            {
                if (p == drum::snare || p == drum::clap)
                    offset += groove.snareLate;
                if (p == drum::kick)
                    offset += groove.kickLate;
            }
            // Built from the grid step and not from the old start, so a note's own small deviation
            // is replaced.
            s = (r + offset * a) / 4.0;

            if (p == drum::closedHat || p == drum::openHat || p == drum::maracas)
            {
                // The accent table spans one bar. An accent of 1 or more leaves the velocity
                // alone, 0.5 scales it by 0.825 at an amount of 1, and 0 or less takes the full
                // 35% cut. The double modulo keeps the index valid for negative steps.
                const float v = groove.accent[(size_t) (((ri % 16) + 16) % 16)];
                n.velocity *= (float) (1.0 - 0.35 * a * (v < 0.0f ? 1.0 : 1.0 - std::min (1.0f, v)));
            }
            // Takes higher bits of the same hash, so loudness varies by up to 6% without simply
            // following the timing jitter.
            const auto h = ((std::uint32_t) (131u * (std::uint32_t) ri + 7919u * (std::uint32_t) p) >> 10) % 1000u;
            n.velocity =
                juce::jlimit (0.05f, 1.0f, (float) (n.velocity * (1.0 + ((double) h / 999.0 * 2.0 - 1.0) * 0.06 * std::min (1.0, a))));
        }
        // Milliseconds become beats: 10 ms at 120 bpm is 0.02. A note cannot move ahead of the
        // song start.
        n.start = std::max (0.0, s + jitter / 1000.0 * bpm / 60.0);
    }
}

bool renderPart (const Song& song, const Part& original, const RenderSettings& settings, juce::AudioBuffer<float>& out,
                 std::function<bool()> cancel)
{
    const juce::ScopedNoDenormals noDenormals;
    const double sampleRate = settings.sampleRate;
    const auto length64 = renderLength (song, sampleRate);
    if (length64 < 0)
    {
        out.setSize (2, 0); // nothing to render at no tempo; silence, not a cancel
        return true;
    }
    // Buffer lengths are int, so the 64-bit length is checked before it is narrowed.
    if (length64 > INT_MAX)
        throw std::bad_alloc();
    const int length = (int) length64;
    const double samplesPerBeat = sampleRate * 60.0 / song.bpm;

    // A new block comes zeroed from calloc and still untouched, so the huge-page advice holds and
    // no page is written twice; a reused block is cleared (by setSize, or here at the same size).
    const bool sameSize = out.getNumChannels() == 2 && out.getNumSamples() == length;
    out.setSize (2, length, false, true, true);
    sv::adviseHugePages (out);
    if (sameSize)
        out.clear();
    out.getWritePointer (0); // the sources write through raw pointers: the buffer is no longer "clear"
    out.getWritePointer (1);

    Part track = original;
    // In a drum part the pitch selects the drum, so transposing would swap sounds. Library loops
    // are shifted as audio further down.
    if (track.kind != PartKind::drums && track.kind != PartKind::libraryLoop && track.pitchSemis != 0)
        for (auto& n : track.notes)
            n.pitch += track.pitchSemis;
    // Has to come before the events are built, so that they carry the moved starts and velocities.
    if (track.kind == PartKind::drums)
        applyGroove (track.notes, song.groove, song.bpm);
    const auto events = eventsFor (track, samplesPerBeat);

    const SourceContext context{ sampleRate, samplesPerBeat, length };
    const bool pathSet = track.samplePath.isNotEmpty();
    const bool recording = startsWith (track.name, "vocal (") || startsWith (track.name, "layer (");
    bool loopPitched = false;

    // The first match wins, so the order matters: grains and resound, when a sample is set,
    // override what the kind would choose, and the one-shot test must catch the lead named "hook"
    // before the chop source takes the other leads.
    if (track.kind == PartKind::transitions)
        renderFxHitSource (track, context, out);
    else if (track.kind == PartKind::lead && pathSet && recording)
        renderRecordingSource (track, context, out);
    else if (track.grains.isNotEmpty() && pathSet)
        renderGrainSource (track, events, song.bpm, context, out);
    else if (track.resound && pathSet)
        renderResoundSource (track, context, out);
    else if (pathSet && (track.kind == PartKind::bass || (track.kind == PartKind::lead && track.name == "hook")))
        renderOneShotSource (track, context, out);
    else if (pathSet && track.kind == PartKind::lead)
        renderChopSource (track, context, out);
    else if (track.kind == PartKind::bass)
        renderBassSource (track, events, context, out);
    else if (track.kind == PartKind::drums)
        renderDrumSource (song, track, events, sampleRate, out, length);
    else if (track.kind == PartKind::libraryLoop)
        loopPitched = renderLoopSource (track, context, out);
    else if (!renderEngineSource (track, events, settings, context, out, cancel))
        return false;

    if (track.kind != PartKind::transitions)
        normaliseLoudness (out, track, sampleRate);

    // A drum part's pitch was laid on its kit sounds, each shifted once.
    const int semitones = track.pitchSemis + (track.kind == PartKind::libraryLoop ? track.autoTune : 0);
    // A loop source that returned true has already applied the pitch, and shifting again would
    // double it. With pitchSemis 2 and autoTune -1 the shift is one semitone up.
    if (semitones != 0 && track.kind == PartKind::libraryLoop && !loopPitched)
    {
        if (length >= 16384)
            out = stretchAndPitch (out, length, semitones, sampleRate, false, false);
        else
            pitchShiftSimple (out, semitones, sampleRate);
    }

    if (track.kind != PartKind::transitions)
        grainify (out, sampleRate, song.bpm, track, trackSeed (track.name));
    applyPan (out, track.pan);
    clearMix (out, song, track, sampleRate, samplesPerBeat);
    applyToneMatch (out, song, sampleRate);
    flip (track, out, sampleRate, samplesPerBeat, song.sections);
    applyTimeEdits (track, out, sampleRate, samplesPerBeat);
    return true;
}
} // namespace sv::song::render
