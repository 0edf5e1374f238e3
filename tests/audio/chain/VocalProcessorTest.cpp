/*
 * Runs a vocal effects chain on generated stereo signals and checks each stage against a level,
 * delay time or ceiling known in advance. Most tests start from allOff, switch on one stage and
 * process in place, either through run or on a Processor of their own when they need its meters. A
 * Processor must be prepared before it changes any audio, and it carries state between calls, so
 * consecutive blocks form one continuous signal. processChain and limit are separate calls, with
 * the limiter last.
 */
#include "audio/chain/VocalProcessor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using sv::chain::Params;
using sv::chain::Processor;

namespace
{
constexpr double rate = 48000.0;

// Both channels start as zeros, which the click tests rely on when they set just the first sample.
struct Stereo
{
    std::vector<float> l, r;
    explicit Stereo (int n) : l ((size_t) n), r ((size_t) n) {}
};

// The generator is reseeded on each call, so equal arguments give equal samples. The right channel
// is the left at 0.8, which keeps the two distinguishable.
Stereo voiceLike (int n, unsigned seed = 3)
{
    // a tone with a noisy top, like a voice with some sibilance
    Stereo s (n);
    std::mt19937 rng (seed);
    std::normal_distribution<float> noise (0.0f, 0.05f);
    for (int i = 0; i < n; ++i)
    {
        const float t = (float) i / (float) rate;
        const float v = 0.3f * std::sin (2.0f * 3.14159265f * 220.0f * t) + noise (rng);
        s.l[(size_t) i] = v;
        s.r[(size_t) i] = 0.8f * v;
    }
    return s;
}

// The chain itself stays on while its stages are off, so a test can enable one stage alone.
// limitOn is left at its default here and in allOn; tests of the limiter set it themselves.
Params allOff()
{
    Params p;
    p.on = true;
    p.eqOn = p.compOn = p.satOn = p.deessOn = p.widthOn = p.delayOn = p.reverbOn = false;
    return p;
}

Params allOn()
{
    Params p;
    p.on = true;
    p.eqOn = p.compOn = p.satOn = p.deessOn = p.widthOn = p.delayOn = p.reverbOn = true;
    p.mud = -4.0f;
    p.presence = 3.0f;
    p.air = 2.0f;
    p.satDrive = 0.6f;
    p.delayMix = 0.4f;
    p.reverbMix = 0.4f;
    return p;
}

// Takes the signal by value, so the caller's input stays available for comparison, and builds a
// new Processor each time so that no filter, delay or gain state leaks between runs. The last
// block may be shorter than the others.
Stereo run (Stereo s, const Params& p, int block, double bpm = 120.0, bool limit = false)
{
    Processor proc;
    proc.prepare (rate);
    const int n = (int) s.l.size();
    for (int pos = 0; pos < n; pos += block)
    {
        const int count = std::min (block, n - pos);
        proc.processChain (s.l.data() + pos, s.r.data() + pos, count, p, bpm);
        if (limit)
            proc.limit (s.l.data() + pos, s.r.data() + pos, count, p);
    }
    return s;
}

// Covers the half-open range from `from` to `to`; an empty range gives 0 instead of a division by
// zero.
double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) std::max<size_t> (1, to - from));
}
} // namespace

TEST (VocalProcessor, OffOrUnpreparedChainsAreBitTransparent)
{
    const auto input = voiceLike (9600);

    // Starting from allOn means that a stage which ignored the main switch would alter the
    // samples.
    Params off = allOn();
    off.on = false;
    Processor proc;
    proc.prepare (rate);
    auto s = input;
    proc.processChain (s.l.data(), s.r.data(), 9600, off, 120.0);
    EXPECT_EQ (s.l, input.l);
    EXPECT_EQ (proc.compressionMeter.load(), 0.0f);
    EXPECT_EQ (proc.deessMeter.load(), 0.0f);

    EXPECT_EQ (run (input, allOff(), 512).l, input.l);

    // Without prepare, both calls must leave the audio untouched, even with the stages enabled.
    Processor unprepared;
    s = input;
    unprepared.processChain (s.l.data(), s.r.data(), 9600, allOn(), 120.0);
    unprepared.limit (s.l.data(), s.r.data(), 9600, allOn());
    EXPECT_EQ (s.r, input.r);
}

TEST (VocalProcessor, BlockSizeDoesNotChangeTheSound)
{
    auto p = allOn();
    p.limitOn = true;
    p.limitGain = 9.0f;
    const auto input = voiceLike (24000);
    const auto whole = run (input, p, 24000, 120.0, true);
    // Equality is exact, so state or gain updates tied to block edges would show. A block of 1
    // makes every sample an edge, and 24,000 is not a multiple of 64, so that run ends on a short
    // block.
    for (int block : { 1, 64, 1000 })
    {
        const auto blocked = run (input, p, block, 120.0, true);
        EXPECT_EQ (blocked.l, whole.l) << block;
        EXPECT_EQ (blocked.r, whole.r) << block;
    }
    for (auto v : whole.l)
        ASSERT_TRUE (std::isfinite (v));
}

TEST (VocalProcessor, CompressorSettlesAtItsStaticCurve)
{
    // mean square of -20 dB: threshold -32, ratio 6 -> -10 dB of gain change
    auto p = allOff();
    p.compOn = true;
    p.compAmount = 1.0f;
    Stereo s (48000);
    const float level = std::sqrt (0.01f);
    std::fill (s.l.begin(), s.l.end(), level);
    // Opposite polarity makes the mono sum zero, so a detector that added the channels before
    // squaring would see silence.
    std::fill (s.r.begin(), s.r.end(), -level);
    Processor proc;
    proc.prepare (rate);
    for (int pos = 0; pos < 48000; pos += 4800)
        proc.processChain (s.l.data() + pos, s.r.data() + pos, 4800, p, 120.0);
    EXPECT_NEAR (proc.compressionMeter.load(), -10.0f, 0.05f);
    // 85 % of the long-term reduction comes back with a 1.2 s time constant: after 1 s, partly
    const float outDb = 20.0f * std::log10 (std::abs (s.l.back()) / level);
    EXPECT_GT (outDb, -10.0f);
    EXPECT_LT (outDb, -3.0f);
}

TEST (VocalProcessor, SaturatorSkipsAtZeroDriveAndKeepsLoudness)
{
    const auto input = voiceLike (24000);
    auto p = allOff();
    p.satOn = true;
    // A drive this small but not zero must still bypass the stage bit for bit.
    p.satDrive = 0.005f;
    EXPECT_EQ (run (input, p, 512).l, input.l);

    p.satDrive = 1.0f;
    p.satTone = 0.5f;
    const auto out = run (input, p, 512);
    // Skips the first half so that the level matching has settled; the bounds allow about 3 dB
    // either way.
    const double ratio = rms (out.l, 12000, 24000) / rms (input.l, 12000, 24000);
    EXPECT_GT (ratio, 0.7);
    EXPECT_LT (ratio, 1.4);
}

TEST (VocalProcessor, DeesserNeverCutsTheHighBandBelowItsFloor)
{
    auto p = allOff();
    p.deessOn = true;
    p.deessAmount = 1.0f;
    Stereo s (24000);
    for (int i = 0; i < 24000; ++i)
        s.l[(size_t) i] = s.r[(size_t) i] = 0.5f * std::sin (2.0f * 3.14159265f * 9000.0f * (float) i / (float) rate);
    Processor proc;
    proc.prepare (rate);
    const auto input = s;
    proc.processChain (s.l.data(), s.r.data(), 24000, p, 120.0);
    EXPECT_LT (proc.deessMeter.load(), -6.0f);
    // The floor is a gain of 0.08, about -21.9 dB. The RMS check below uses 0.07 to leave a small
    // margin.
    EXPECT_GE (proc.deessMeter.load(), 20.0f * std::log10 (0.08f) - 0.01f);
    EXPECT_GT (rms (s.l, 12000, 24000), 0.07 * rms (input.l, 12000, 24000));
}

TEST (VocalProcessor, WidthKeepsTheBassCentred)
{
    auto p = allOff();
    p.widthOn = true;
    // Zero width does not fold the signal to mono: the 3 kHz side signal below still has to come
    // through almost whole.
    p.width = 0.0f;
    auto sideKept = [&] (float hz)
    {
        Stereo s (48000);
        for (int i = 0; i < 48000; ++i)
        {
            const float v = 0.3f * std::sin (2.0f * 3.14159265f * hz * (float) i / (float) rate);
            s.l[(size_t) i] = v;
            s.r[(size_t) i] = -v; // pure side
        }
        const auto out = run (s, p, 512);
        std::vector<float> side (48000);
        for (size_t i = 0; i < side.size(); ++i)
            side[i] = 0.5f * (out.l[i] - out.r[i]);
        // With right equal to minus left, the input's side signal is the left channel itself, so
        // this ratio is the share of side that survives. The first second is left out while the
        // filters settle.
        return rms (side, 24000, 48000) / rms (s.l, 24000, 48000);
    };
    EXPECT_LT (sideKept (30.0f), 0.25);   // well under the 220 Hz focus: mostly mono
    EXPECT_GT (sideKept (3000.0f), 0.95); // above it: the side stays
}

TEST (VocalProcessor, DelayRepeatsOnTheNoteValueAndPingPongs)
{
    // At 120 bpm a beat lasts 0.5 s, so the notes are one beat, three quarters and a half: 24,000,
    // 18,000 and 12,000 samples.
    const std::pair<int, double> notes[] = { { 0, 0.5 }, { 1, 0.375 }, { 2, 0.25 } };
    for (auto [note, seconds] : notes)
    {
        auto p = allOff();
        p.delayOn = true;
        p.delayMix = 1.0f;
        p.delayNote = note;
        p.delayTone = 1.0f;
        p.pingPong = true;
        Stereo s (96000);
        s.l[0] = s.r[0] = 0.1f; // quiet click, so ducking stays small
        const auto out = run (s, p, 480);

        const auto first = (size_t) std::lround (seconds * rate);
        // Looks 40 samples to either side because filtering in the repeats can spread or shift the
        // click. `at` must be at least 40, or the unsigned start would wrap.
        auto peakNear = [] (const std::vector<float>& x, size_t at)
        {
            float m = 0.0f;
            for (size_t i = at - 40; i < at + 40; ++i)
                m = std::max (m, std::abs (x[i]));
            return m;
        };
        // The first repeat belongs to the left and the second to the right, with the opposite side
        // nearly silent each time.
        EXPECT_GT (peakNear (out.l, first), 0.02f) << note;
        EXPECT_LT (peakNear (out.r, first), 1e-4f) << note;
        EXPECT_GT (peakNear (out.r, 2 * first), 0.005f) << note;
        EXPECT_LT (peakNear (out.l, 2 * first), 1e-4f) << note;
    }

    Processor proc;
    proc.prepare (rate);
    auto p = allOff();
    p.delayOn = true;
    p.delayMix = 1.0f;
    p.delayNote = 0;
    Stereo s (96000);
    s.l[0] = 0.1f;
    // At 40 bpm a beat is 1.5 s, or 72,000 samples, where the window below looks. An unclamped 20
    // bpm would put the repeat at 144,000, past the end of the buffer.
    proc.processChain (s.l.data(), s.r.data(), 96000, p, 20.0); // below 40 bpm counts as 40
    EXPECT_GT (std::abs (*std::max_element (s.l.begin() + 71990, s.l.begin() + 72050,
                                            [] (float a, float b) { return std::abs (a) < std::abs (b); })),
               0.01f);
}

TEST (VocalProcessor, ReverbTailDecaysAndStaysFinite)
{
    auto p = allOff();
    p.reverbOn = true;
    p.reverbMix = 1.0f;
    p.reverbSize = 0.0f; // T60 of half a second
    Stereo s (96000);
    s.l[0] = s.r[0] = 0.5f;
    const auto out = run (s, p, 256);
    // The early window opens 50 ms after the click, which keeps the dry sound out of it. The late
    // one starts at 1.5 s, three times the T60, so the 40 dB drop asked for leaves ample room.
    const double early = rms (out.l, 2400, 12000);
    const double late = rms (out.l, 72000, 96000);
    EXPECT_GT (early, 1e-4);
    EXPECT_LT (late, early * 1e-2);
    for (auto v : out.r)
        ASSERT_TRUE (std::isfinite (v));
}

TEST (VocalProcessor, ChainLimiterHoldsItsCeilingAndPassesQuietSignals)
{
    Params p = allOff();
    p.limitOn = true;
    p.limitCeiling = -3.0f;
    p.limitGain = 12.0f;
    auto loud = voiceLike (48000);
    Processor proc;
    proc.prepare (rate);
    proc.limit (loud.l.data(), loud.r.data(), 48000, p);
    // The bound is 0.5 % under the nominal ceiling: 0.995 * 0.708 = 0.704.
    const float ceiling = 0.995f * std::pow (10.0f, -3.0f / 20.0f);
    for (size_t i = 0; i < loud.l.size(); ++i)
    {
        ASSERT_LE (std::abs (loud.l[i]), ceiling);
        ASSERT_LE (std::abs (loud.r[i]), ceiling);
    }
    EXPECT_LT (proc.limitMeter.load(), 0.0f);
    EXPECT_GE (proc.limitMeter.load(), -40.0f);

    p.limitGain = 0.0f;
    p.limitCeiling = 0.0f;
    const auto quiet = voiceLike (4800);
    auto s = quiet;
    // A new Processor, because the first one still holds reduced gain and delayed audio from the
    // loud signal.
    Processor fresh;
    fresh.prepare (rate);
    fresh.limit (s.l.data(), s.r.data(), 4800, p);
    // The loop depends on this delay of 72 samples, 1.5 ms at 48 kHz; beyond it, a signal under
    // the ceiling must come out bit-identical.
    ASSERT_EQ (fresh.limiterLookahead(), 72);
    for (size_t i = 72; i < 4800; ++i)
        ASSERT_EQ (s.l[i], quiet.l[i - 72]) << i;
    EXPECT_EQ (fresh.limitMeter.load(), 0.0f);
}

TEST (VocalProcessor, ProcessingAllocatesNothing)
{
    Processor proc;
    proc.prepare (rate);
    auto p = allOn();
    p.limitOn = true;
    auto s = voiceLike (4096);
    // Created after prepare and the test signal, so that just the sixteen processing blocks are
    // counted.
    svtest::ScopedAllocationCount allocations;
    for (int pos = 0; pos < 4096; pos += 256)
    {
        proc.processChain (s.l.data() + pos, s.r.data() + pos, 256, p, 96.0);
        proc.limit (s.l.data() + pos, s.r.data() + pos, 256, p);
    }
    EXPECT_EQ (allocations.count(), 0u);
}
