/*
 * Checks the built-in sound bank and the two generators, addPartials and addSaws, that write into
 * a sample buffer. The bank tests compare the shared library with a table of names, lengths and
 * roots, with pitches measured from the audio, and with a freshly built bank. The generator tests
 * start from silent buffers, so whatever is found afterwards came from the call. The last argument
 * of the generators acts as a seed: equal arguments must give equal samples.
 */
#include "audio/engine/SoundBank.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using sv::SourceSound;
using sv::sources::Partial;

/** Fundamental by normalised autocorrelation: the first lag whose correlation peak comes within
    10 % of the best one (so a strong octave does not win), refined by a parabola. */
double measurePitch (const SourceSound& s, double fromSeconds, int window = 8192)
{
    const int start = (int) (fromSeconds * s.sampleRate);
    // At 48 kHz the lags run from 32 to 960 samples, so only pitches between 50 and 1500 Hz can be
    // found.
    const int minLag = (int) (s.sampleRate / 1500.0), maxLag = (int) (s.sampleRate / 50.0);
    // The longest lag reads past the window, so a sound too short for both gives 0. The logarithm
    // of that is minus infinity, which fails the pitch test.
    if (start + window + maxLag + 1 > (int) s.samples.size())
        return 0.0;
    const float* x = s.samples.data() + start;
    // The two extra slots make index maxLag + 1 valid, which the peak search reads as the right
    // neighbour of the last lag.
    std::vector<double> nsdf ((size_t) maxLag + 2, 0.0);
    for (int lag = minLag; lag <= maxLag + 1; ++lag)
    {
        double acf = 0.0, energy = 0.0;
        for (int i = 0; i < window; ++i)
        {
            acf += (double) x[i] * x[i + lag];
            energy += (double) x[i] * x[i] + (double) x[i + lag] * x[i + lag];
        }
        // Dividing by the energy of both stretches keeps the value between -1 and 1 whatever the
        // level, so a decaying sound does not favour short lags.
        nsdf[(size_t) lag] = energy > 0.0 ? 2.0 * acf / energy : 0.0;
    }
    double best = 0.0;
    for (int lag = minLag + 1; lag <= maxLag; ++lag)
        best = std::max (best, nsdf[(size_t) lag]);
    for (int lag = minLag + 1; lag <= maxLag; ++lag)
    {
        const double a = nsdf[(size_t) lag - 1], b = nsdf[(size_t) lag], c = nsdf[(size_t) lag + 1];
        if (b >= a && b >= c && b >= 0.9 * best)
        {
            // Vertex of the parabola through three points: 0.9, 1.0 and 0.96 give 0.5 * -0.06 /
            // -0.14, about 0.21 of a lag to the right. Three equal values divide zero by zero, and
            // the whole lag is used.
            const double shift = 0.5 * (a - c) / (a - 2.0 * b + c);
            return s.sampleRate / (lag + (std::isfinite (shift) ? shift : 0.0));
        }
    }
    return 0.0;
}

SourceSound zeros (int n, double rootHz = 261.6256)
{
    SourceSound s;
    s.samples.assign ((size_t) n, 0.0f);
    s.rootHz = rootHz;
    return s;
}

TEST (SoundBank, HoldsTheSeventeenSoundsInBankOrder)
{
    struct Row
    {
        const char* name;
        size_t samples;
        double rootHz;
    };
    // The position in this table is the sound's id, so reordering the bank changes what existing
    // ids play. Roots written as 48000.0 / 183.5 are a period of 183.5 samples, about 261.58 Hz,
    // which the exact comparison below tells apart from 261.6256.
    const Row rows[] = {
        { "Glass", 192000, 261.6256 },
        { "Choir", 192000, 261.6256 },
        { "Felt Piano", 240000, 261.6256 },
        { "Music Box", 144000, 523.2511 },
        { "Nylon Guitar", 192000, 48000.0 / 183.5 },
        { "Tape Strings", 144000, 261.6256 },
        { "Vapor Synth", 144000, 261.6256 },
        { "Rhodes", 216000, 261.6256 },
        { "Kalimba", 144000, 261.6256 },
        { "Vibes", 240000, 261.6256 },
        { "Ocarina", 192000, 261.6256 },
        { "Celesta", 168000, 523.2511 },
        { "Harp", 216000, 48000.0 / 183.5 },
        { "Marimba", 120000, 261.6256 },
        { "Melodica", 144000, 261.6256 },
        { "Organ", 144000, 261.6256 },
        { "Cello", 144000, 130.8128 },
    };
    const auto& bank = sv::sources::waitForLibrary();
    ASSERT_EQ (bank.size(), std::size (rows));
    for (size_t i = 0; i < bank.size(); ++i)
    {
        SCOPED_TRACE (rows[i].name);
        const auto& s = bank[i];
        EXPECT_EQ (s.name, juce::String (rows[i].name));
        EXPECT_EQ (s.samples.size(), rows[i].samples);
        EXPECT_EQ (s.sampleRate, 48000.0);
        EXPECT_DOUBLE_EQ (s.rootHz, rows[i].rootHz);
        EXPECT_EQ (s.foldSemis, 0.0f);

        float peak = 0.0f;
        bool finite = true;
        for (float x : s.samples)
        {
            finite = finite && std::isfinite (x);
            peak = std::max (peak, std::abs (x));
        }
        EXPECT_TRUE (finite);
        // Every sound is scaled to the same peak, whatever its generator produced.
        EXPECT_NEAR (peak, 0.9f, 1.0e-6f);
    }
    // Comparing addresses shows that a second call returns the same bank and not an equal copy.
    EXPECT_EQ (&bank, &sv::sources::waitForLibrary()) << "built once and kept";
}

TEST (SoundBank, EachSoundSoundsAtItsRoot)
{
    for (auto& s : sv::sources::waitForLibrary())
    {
        SCOPED_TRACE (s.name);
        const double hz = measurePitch (s, 0.3);
        const double semitones = 12.0 * std::log2 (hz / s.rootHz);
        // Within a quarter of a semitone of the root's pitch class; a sub-octave partial ("Organ",
        // "Vapor Synth") may make the period an octave longer.
        const double offset = semitones - 12.0 * std::round (semitones / 12.0);
        EXPECT_NEAR (offset, 0.0, 0.25) << hz << " Hz";
        // The offset above ignores octaves, so these two bounds limit them: -12 semitones passes,
        // while an octave above the root fails.
        EXPECT_GE (semitones, -12.25) << hz << " Hz";
        EXPECT_LE (semitones, 0.25) << hz << " Hz";
    }
}

TEST (SoundBank, IsTheSameFromBuildToBuild)
{
    // The samples are compared bit for bit, so any random draws in the build must repeat exactly.
    const auto fresh = sv::sources::buildBank();
    const auto& kept = sv::sources::waitForLibrary();
    ASSERT_EQ (fresh.size(), kept.size());
    for (size_t i = 0; i < fresh.size(); ++i)
        EXPECT_TRUE (fresh[i].samples == kept[i].samples) << kept[i].name;
}

TEST (SoundBank, EmptyListsAndBuffersChangeNothing)
{
    auto s = zeros (1000);
    sv::sources::addPartials (s, {}, 0.0, 0.5, 1);
    sv::sources::addSaws (s, {}, 40, 1.0, 0.01, 1);
    for (float x : s.samples)
        ASSERT_EQ (x, 0.0f);

    SourceSound empty;
    // A real partial and a real saw meet a buffer of length zero, which must stay empty.
    sv::sources::addPartials (empty, { { 1, 1, 0 } }, 0.0, 0.5, 1);
    sv::sources::addSaws (empty, { 0.0 }, 40, 1.0, 0.01, 1);
    EXPECT_TRUE (empty.samples.empty());
}

TEST (SoundBank, ASawAboveTheAudibleRangeAddsNothingButKeepsItsDraws)
{
    constexpr double aboveRange = 8000.0; // cents: 261.6 Hz x 2^(8000/1200) = 26.6 kHz, no harmonic below 16 kHz
    auto alone = zeros (4800), withHighAfter = zeros (4800), withHighBefore = zeros (4800);
    sv::sources::addSaws (alone, { 0.0 }, 40, 2.0, 0.01, 9);
    sv::sources::addSaws (withHighAfter, { 0.0, aboveRange }, 40, 2.0, 0.01, 9);
    // Draws are taken in list order. Placed second, the silent saw leaves the audible one's draws
    // alone; placed first, it uses up the early ones, so the audible saw starts differently.
    sv::sources::addSaws (withHighBefore, { aboveRange, 0.0 }, 40, 2.0, 0.01, 9);
    EXPECT_TRUE (alone.samples == withHighAfter.samples);
    EXPECT_FALSE (alone.samples == withHighBefore.samples) << "the silent saw still draws its start phase and drift";
}

TEST (SoundBank, ADecayingPartialStopsOnceBelowItsFloor)
{
    auto s = zeros (48000);
    const double decay = 0.05;
    sv::sources::addPartials (s, { { 1, 1, decay } }, 0.0, 0.0, 3);
    // it falls 60 dB per decay time: 120 dB (the 1e-6 floor) after two of them
    const auto floorIndex = (size_t) std::ceil (2.0 * decay * 48000.0);
    for (size_t i = floorIndex + 2; i < s.samples.size(); ++i)
        ASSERT_EQ (s.samples[i], 0.0f) << i;
    float tail = 0.0f;
    // The stretch just before the floor must still sound, so a partial that stops too early fails
    // as well.
    for (size_t i = floorIndex - 200; i < floorIndex - 2; ++i)
        tail = std::max (tail, std::abs (s.samples[i]));
    EXPECT_GT (tail, 0.0f);
}

TEST (SoundBank, ASustainedPartialWithoutTremoloIsASteadySine)
{
    auto a = zeros (4800), b = zeros (4800);
    sv::sources::addPartials (a, { { 1, 1, 0 } }, 0.0, 0.0, 5);
    sv::sources::addPartials (b, { { 1, 1, 0 } }, 0.0, 0.0, 5);
    EXPECT_TRUE (a.samples == b.samples);
    float peak = 0.0f;
    for (float x : a.samples)
        peak = std::max (peak, std::abs (x));
    // One cycle spans about 183 samples, so some sample lies within half a step of the crest and
    // the measured peak is less than 0.0002 below 1.
    EXPECT_NEAR (peak, 1.0f, 1.0e-3f);
}
} // namespace
