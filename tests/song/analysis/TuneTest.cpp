/*
 * Checks vocal tuning stage by stage and then as a whole. A tracker turns audio into one
 * fractional MIDI note number per hop, with 0 for an unvoiced frame; each voiced frame gets a
 * target note from a key and scale; the difference becomes a shift in semitones, which is smoothed
 * and applied to the audio. The end-to-end tests run the shifted audio through the same tracker
 * again and compare the pitch it reads, so they rely on the tracker tests holding. Frames are
 * about 5 ms long, so 200 of them make a second.
 */
#include "song/analysis/Tune.h"
#include "song/analysis/PitchTrack.h"
#include "support/PitchFixtures.h"

#include <gtest/gtest.h>

#include <numeric>
#include <thread>

using namespace sv::song::tune;

namespace
{
// Averages the voiced frames from `from` up to but not including `to`, cut off at the end of the
// track. Unvoiced zeros are left out because they would drag the mean down, and a range without
// voiced frames gives 0, which fails the comparisons with real notes instead of dividing by zero.
double meanVoiced (const std::vector<double>& p, size_t from, size_t to)
{
    double sum = 0.0;
    int count = 0;
    for (size_t i = from; i < std::min (to, p.size()); ++i)
        if (p[i] > 0.0)
        {
            sum += p[i];
            ++count;
        }
    return count > 0 ? sum / count : 0.0;
}

int countVoiced (const std::vector<double>& p)
{
    return (int) std::count_if (p.begin(), p.end(), [] (double v) { return v > 0.0; });
}
} // namespace

TEST (TuneTrack, SteadyTonesTrackWithinACent)
{
    struct Case
    {
        double hz, rate, midi, cents;
    };
    // High notes have short lags at the 16 kHz analysis rate, where the refinement is coarser.
    const Case cases[] = { { 440.0, 44100.0, 69.0, 1.0 }, { 110.0, 44100.0, 45.0, 1.0 }, { 440.0, 48000.0, 69.0, 1.0 },
                           { 220.0, 22050.0, 57.0, 1.0 }, { 880.0, 96000.0, 81.0, 3.0 }, { 110.0, 16000.0, 45.0, 1.0 } };
    for (const auto& c : cases)
    {
        const auto pitch = track (fixtures::steady (c.midi, 1.0, c.rate), c.rate, tuningHop (c.rate));
        // The frame count is the sample count divided by the hop, rounded down: 44100 samples at a
        // hop of 220 give 200 frames, including the last ones whose window no longer fits.
        ASSERT_EQ (pitch.size(), (size_t) (std::lround (c.rate) / tuningHop (c.rate))) << c.hz;
        // Every frame whose window fits is voiced and within a cent.
        int voiced = 0;
        for (double p : pitch)
            if (p > 0.0)
            {
                // A cent is a hundredth of a semitone, and one semitone is 1.0 on this scale.
                EXPECT_NEAR (p, c.midi, c.cents / 100.0) << c.hz << " Hz at " << c.rate;
                ++voiced;
            }
        // Frames near the end lack a full window and may be unvoiced, so four fifths is enough;
        // this also catches a track with too few voiced frames for the loop above to test.
        EXPECT_GT (voiced, (int) pitch.size() * 8 / 10) << c.hz << " Hz at " << c.rate;
        EXPECT_GT (pitch.front(), 0.0);
    }
}

TEST (TuneTrack, EmptyShortSilentAndLowRateGiveOnlyUnvoicedFrames)
{
    EXPECT_TRUE (track ({}, 44100.0, 220).empty());
    // A hop of 0 must give an empty track, not a division by zero.
    EXPECT_TRUE (track (fixtures::steady (69, 1.0, 44100.0), 44100.0, 0).empty());

    const auto shortTone = track (fixtures::steady (69, 0.045, 44100.0), 44100.0, 220);
    // 45 ms is about 1984 samples, which makes 9 hops of 220. The frames are still reported, only
    // unvoiced, because the tone is too short to track.
    EXPECT_EQ (shortTone.size(), 9u);
    EXPECT_EQ (countVoiced (shortTone), 0);

    const auto silent = track (fixtures::silence (1.0, 44100.0), 44100.0, 220);
    EXPECT_EQ (silent.size(), 200u);
    EXPECT_EQ (countVoiced (silent), 0);

    const auto lowRate = track (fixtures::steady (60, 2.0, 800.0), 800.0, 64);
    // 1600 samples at a hop of 64 still give 25 frames, so a rate too low for tracking changes the
    // values and not the length.
    EXPECT_EQ (lowRate.size(), 25u);
    EXPECT_EQ (countVoiced (lowRate), 0);

    const auto noise = track (fixtures::noise (1.0, 44100.0, 0.5f, 7), 44100.0, 220);
    // Noise may look periodic by chance in a few frames, so fewer than 20 of the 200 may be
    // voiced.
    EXPECT_LT (countVoiced (noise), (int) noise.size() / 10);
}

TEST (TuneTrack, FollowsVibratoAndGlide)
{
    const double rate = 44100.0;
    const int hop = tuningHop (rate);
    // Vibrato of +-0.3 semitone at 5.5 Hz: the track swings by about that much around the centre.
    const auto vib = track (fixtures::vibrato (64.0, 0.3, 5.5, 2.0, rate), rate, hop);
    // Two seconds give 400 frames; leaving out the first 20 and the last 40 keeps the edges of the
    // take out of the mean.
    EXPECT_NEAR (meanVoiced (vib, 20, 360), 64.0, 0.02);
    double lo = 99.0, hi = 0.0;
    // Unvoiced frames are not skipped here: a single 0 would pull `lo` down to 0 and fail the
    // check below, so the loop also proves that the whole stretch is voiced.
    for (size_t i = 20; i < 360; ++i)
    {
        lo = std::min (lo, vib[i]);
        hi = std::max (hi, vib[i]);
    }
    EXPECT_NEAR (hi - 64.0, 0.3, 0.06);
    EXPECT_NEAR (64.0 - lo, 0.3, 0.06);

    // A sung-like glide from 57 up to 64 over one second: each frame reads the pitch near the
    // middle of its analysis window (about 23 ms after the frame start at 44.1 kHz).
    auto glidePitch = [] (double t) { return t < 0.2 ? 57.0 : t < 1.2 ? 57.0 + 7.0 * (t - 0.2) : 64.0; };
    const auto glide = track (fixtures::tone (1.6, rate, glidePitch, 6), rate, hop);
    for (size_t i = 0; i < glide.size(); ++i)
    {
        if (glide[i] <= 0.0)
            continue;
        // Frame 100 starts at 0.499 s and is compared with the pitch at 0.522 s, which is 57 + 7 *
        // 0.322 = 59.25. At 7 semitones per second the tolerance of 0.12 allows a timing error of
        // about 17 ms.
        const double centre = (double) i * hop / rate + 0.023;
        EXPECT_NEAR (glide[i], glidePitch (centre), 0.12) << "frame " << i;
    }
    // The loop passes over unvoiced frames, so this makes sure that nearly all of the 320 were
    // really compared.
    EXPECT_GT (countVoiced (glide), 300);
}

TEST (TuneScales, TableAndNamesClampTheIndex)
{
    EXPECT_EQ (scaleSteps (0), (std::vector<int>{ 0, 2, 4, 5, 7, 9, 11 }));
    EXPECT_EQ (scaleSteps (3), (std::vector<int>{ 0, 2, 3, 5, 7, 8, 11 }));
    EXPECT_EQ (scaleSteps (5), (std::vector<int>{ 0, 3, 5, 7, 10 }));
    EXPECT_EQ (scaleSteps (2).size(), 12u);
    // Comparing addresses shows that an index outside the table returns a reference to the first
    // or last entry itself, not to a copy.
    EXPECT_EQ (&scaleSteps (-4), &scaleSteps (0));
    EXPECT_EQ (&scaleSteps (17), &scaleSteps (5));
    EXPECT_EQ (scaleName (1), "Minor");
    EXPECT_EQ (scaleName (4), "Major pentatonic");
    EXPECT_EQ (scaleName (-1), "Major");
    EXPECT_EQ (scaleName (9), "Minor pentatonic");
}

TEST (TuneTargets, PicksTheNearestAllowedNote)
{
    struct Case
    {
        const char* what;
        int key, scale, mask;
        std::vector<double> track, want;
    };
    // In C major 60.5 goes to 60, as 61 is not allowed and 62 is 1.5 away. In the pentatonic scale
    // 65.5 is 1.5 from both 64 and 67. In the chromatic run the held note stays until the pitch is
    // more than 0.62 away: 60.62 still gives 60, 60.7 moves to 61, 60.5 stays on 61 because it is
    // only 0.5 off, and 60.2 falls back to 60. After an unvoiced frame no note is held, so 60.6
    // simply rounds to 61.
    const Case cases[] = {
        { "61 is not in C major", 0, 0, 0, { 60.5 }, { 60 } },
        { "equal distance: the lower wins", 0, 4, 0, { 65.5 }, { 64 } },
        { "D major moves 60.4 to 61", 2, 0, 0, { 60.4 }, { 61 } },
        { "masked E goes to F", 0, 0, 1 << 4, { 64.2 }, { 65 } },
        { "all masked: nearest, halves away", 0, 0, 0xfff, { 60.5, 0, 63.2 }, { 61, 0, 63 } },
        { "chromatic hysteresis holds within 0.62", 0, 2, 0, { 60.0, 60.6, 60.62, 60.7, 60.5, 60.2 }, { 60, 60, 60, 61, 61, 60 } },
        { "an unvoiced frame ends the hysteresis", 0, 2, 0, { 60.0, 0.0, 60.6 }, { 60, 0, 61 } },
        { "far outside the scale window keeps nearest", 0, 0, 0xfff, { 30.3 }, { 30 } },
    };
    for (const auto& c : cases)
    {
        Settings s;
        s.key = c.key;
        s.scale = c.scale;
        s.mask = c.mask;
        EXPECT_EQ (targets (c.track, s), c.want) << c.what;
    }
}

TEST (TuneCorrection, HardSettingsMoveEveryFrameOntoItsTarget)
{
    // In C major the targets are 60, 60, 62, 62 and 62, so the voiced shifts are -0.3, -0.1, 0.2,
    // -0.3 and -0.1.
    const std::vector<double> pitch{ 60.3, 60.1, 0.0, 0.0, 61.8, 62.3, 62.1 };
    // Starts at a value that no mean distance can have, so the check below fails if the call
    // leaves it unwritten.
    double deviation = -1.0;
    const auto c = correction (pitch, hardSettings (0, 0), 220, 44100.0, &deviation);
    const auto t = targets (pitch, hardSettings (0, 0));
    ASSERT_EQ (c.size(), pitch.size());
    double sum = 0.0;
    for (size_t i = 0; i < pitch.size(); ++i)
        if (pitch[i] > 0.0)
        {
            EXPECT_FLOAT_EQ (c[i], (float) (t[i] - pitch[i])) << i;
            sum += std::abs (t[i] - pitch[i]);
        }
    // Over a gap the shift fades by 0.9 per frame.
    EXPECT_FLOAT_EQ (c[2], 0.9f * c[1]);
    // The fade compounds from frame to frame: -0.1 becomes -0.09 and then -0.081, so the shift
    // does not jump to 0 in a breath.
    EXPECT_FLOAT_EQ (c[3], 0.9f * c[2]);
    // The mean distance from the target over the five voiced frames only: 1.0 / 5 = 0.2.
    EXPECT_NEAR (deviation, sum / 5.0, 1e-12);

    Settings half = hardSettings (0, 0);
    half.amount = 0.5f;
    EXPECT_FLOAT_EQ (correction (pitch, half, 220, 44100.0)[0], -0.15f);
}

TEST (TuneCorrection, SpeedSmoothsAndHumanizeKeepsVibrato)
{
    const double rate = 200.0; // 5 ms frames with hop 1
    // A jump from 60.3 to 62.4: with speed the correction glides towards its new value.
    std::vector<double> pitch (40, 60.3);
    std::fill (pitch.begin() + 20, pitch.end(), 62.4);
    Settings s = hardSettings (0, 0);
    s.speed = 0.35f;
    const auto c = correction (pitch, s, 1, rate);
    // The share of the remaining distance covered per 5 ms frame. The time constant is 0.4 * 0.35
    // * 0.35 = 0.049 s, which gives about 0.097.
    const float a = (float) (1.0 - std::exp (-0.005 / (0.4 * 0.35 * 0.35)));
    // The first frame takes its full shift at once; smoothing applies only from there on.
    EXPECT_FLOAT_EQ (c[0], -0.3f);
    // The wanted shift goes from -0.3 to -0.4 at frame 20, and the first step covers 0.097 of that
    // 0.1, giving about -0.31.
    EXPECT_FLOAT_EQ (c[20], -0.3f + (-0.4f + 0.3f) * a);
    EXPECT_GT (c[20], c[39]);
    EXPECT_NEAR (c[39], -0.4f, 0.05f);

    // Vibrato of +-0.3 around 62.1: hard settings flatten it, natural ones keep it.
    std::vector<double> vib (400);
    // The pitch moves between 61.8 and 62.4, so its target stays 62 and a full correction mirrors
    // the vibrato, with a swing of 0.6 from peak to peak.
    for (size_t i = 0; i < vib.size(); ++i)
        vib[i] = 62.1 + 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 5.0 * (double) i / rate);
    // Leaves out 100 frames at either end, so neither the start of the smoothing nor a cut-off
    // averaging window counts; the 200 frames left hold five vibrato cycles.
    auto swing = [] (const std::vector<float>& v)
    {
        auto [lo, hi] = std::minmax_element (v.begin() + 100, v.end() - 100);
        return *hi - *lo;
    };
    EXPECT_NEAR (swing (correction (vib, hardSettings (0, 0), 1, rate)), 0.6f, 0.01f);
    EXPECT_LT (swing (correction (vib, naturalSettings (0, 0), 1, rate)), 0.3f);
    Settings wide = hardSettings (0, 0);
    wide.humanize = 0.8f; // a 205 ms window: one whole vibrato cycle averages out
    EXPECT_LT (swing (correction (vib, wide, 1, rate)), 0.05f);

    double deviation = -1.0;
    EXPECT_TRUE (correction ({}, s, 1, rate, &deviation).empty());
    // With no voiced frame there is nothing to average, and the deviation has to be set to 0, not
    // left at its old value.
    EXPECT_EQ (deviation, 0.0);
    correction ({ 0.0, 0.0 }, s, 1, rate, &deviation);
    EXPECT_EQ (deviation, 0.0);
}

namespace
{
std::vector<float> channel (const juce::AudioBuffer<float>& b, int c)
{
    // The two pointers select the range constructor, so this is a copy that stays valid after the
    // buffer is gone.
    return { b.getReadPointer (c), b.getReadPointer (c) + b.getNumSamples() };
}

/** The lag in -range..range at which b best matches a. */
int bestLag (const std::vector<float>& a, const std::vector<float>& b, int range)
{
    int best = 0;
    double bestValue = -1e300;
    for (int lag = -range; lag <= range; ++lag)
    {
        double sum = 0.0;
        // Keeping `range` samples clear at both ends holds i + lag inside the data for all lags
        // tried and gives each lag the same number of products. It needs b to be at least as long
        // as a. A positive result means that b comes late.
        for (int i = range; i + range < (int) a.size(); ++i)
            sum += (double) a[(size_t) i] * b[(size_t) (i + lag)];
        if (sum > bestValue)
        {
            bestValue = sum;
            best = lag;
        }
    }
    return best;
}
} // namespace

TEST (TuneApply, EmptyAndLowRateInputs)
{
    const auto empty = apply (juce::AudioBuffer<float> (1, 0), 44100.0, {});
    EXPECT_EQ (empty.getNumChannels(), 2);
    EXPECT_EQ (empty.getNumSamples(), 0);

    // A buffer without channels still has a length, and the result keeps it as 100 samples of
    // stereo.
    const auto none = apply (juce::AudioBuffer<float> (0, 100), 44100.0, {});
    EXPECT_EQ (none.getNumChannels(), 2);
    EXPECT_EQ (none.getNumSamples(), 100);

    // Under 50 ms nothing can be tracked: the take passes through the shifter unshifted.
    double shortDeviation = -1.0;
    const auto shortTake = apply (fixtures::buffer (fixtures::steady (60.3, 0.04, 44100.0)), 44100.0, {}, &shortDeviation);
    EXPECT_EQ (shortTake.getNumSamples(), 1764);
    EXPECT_EQ (shortDeviation, 0.0);

    const auto tone = fixtures::steady (60.3, 0.5, 800.0);
    double deviation = -1.0;
    const auto low = apply (fixtures::buffer (tone), 800.0, {}, &deviation);
    // At a rate too low to track, the take must come back sample for sample, copied to both sides.
    EXPECT_EQ (channel (low, 0), tone);
    EXPECT_EQ (channel (low, 1), tone);
    EXPECT_EQ (deviation, 0.0);
}

TEST (TuneApply, ZeroCorrectionKeepsLengthAndTiming)
{
    // Syllable-like bursts of a harmonic tone at irregular times, so the alignment is unambiguous.
    const double rate = 44100.0;
    auto take = fixtures::steady (57.2, 2.0, rate, 8);
    const double bursts[][2] = { { 0.1, 0.35 }, { 0.5, 0.62 }, { 0.9, 1.4 }, { 1.55, 1.7 } };
    for (size_t i = 0; i < take.size(); ++i)
    {
        const double t = (double) i / rate;
        // The gain stays 0 between the bursts and ramps over 10 ms at both ends of a burst: at
        // 0.105 s, 5 ms into the first one, it is 0.5.
        float gain = 0.0f;
        for (auto& b : bursts)
            if (t >= b[0] && t < b[1])
                gain = (float) std::min ({ 1.0, (t - b[0]) / 0.01, (b[1] - t) / 0.01 });
        take[i] *= gain;
    }
    Settings s;
    // With no correction to hide behind, any delay that the processing adds would show up as a lag
    // other than 0.
    s.amount = 0.0f;
    for (int channels : { 1, 2 })
    {
        const auto out = apply (fixtures::buffer (take, channels), rate, s);
        ASSERT_EQ (out.getNumChannels(), 2);
        ASSERT_EQ (out.getNumSamples(), (int) take.size());
        EXPECT_EQ (channel (out, 0), channel (out, 1));
        EXPECT_EQ (bestLag (take, channel (out, 0), 600), 0) << channels << " channel(s)";
    }
}

TEST (TuneApply, TunesAnOffPitchNoteOntoTheScale)
{
    const double rate = 44100.0;
    const auto take = fixtures::steady (69.4, 1.5, rate, 6); // 40 cents sharp of A
    for (bool hard : { true, false })
    {
        double deviation = 0.0;
        const auto out = apply (fixtures::buffer (take), rate, hard ? hardSettings (0, 0) : naturalSettings (0, 0), &deviation);
        // The deviation describes the take as it was sung, so the hard and natural settings must
        // report the same 0.4.
        EXPECT_NEAR (deviation, 0.4, 0.01);
        const auto tuned = track (channel (out, 0), rate, tuningHop (rate));
        // Frames 60 to 240 are 0.3 to 1.2 s, which gives the slower natural settings time to
        // settle and leaves out the end.
        EXPECT_NEAR (meanVoiced (tuned, 60, 240), 69.0, 0.05) << (hard ? "hard" : "natural");
    }

    // Two different channels are shifted together and stay different.
    juce::AudioBuffer<float> stereo (2, (int) take.size());
    stereo.copyFrom (0, 0, take.data(), (int) take.size());
    // The right channel is the left at half level, so the ratio of their peaks shows whether the
    // balance survives the shift.
    stereo.copyFrom (1, 0, take.data(), (int) take.size(), 0.5f);
    const auto out = apply (stereo, rate, hardSettings (0, 0));
    EXPECT_EQ (out.getNumSamples(), (int) take.size());
    const auto left = channel (out, 0), right = channel (out, 1);
    EXPECT_NEAR (meanVoiced (track (left, rate, 220), 60, 240), 69.0, 0.05);
    const float leftPeak = *std::max_element (left.begin() + 20000, left.begin() + 40000);
    const float rightPeak = *std::max_element (right.begin() + 20000, right.begin() + 40000);
    EXPECT_NEAR (rightPeak / leftPeak, 0.5f, 0.1f);
}

TEST (TuneApply, ACurveStepLandsWhereItIsWritten)
{
    // A shift of one semitone from frame 150 on sounds like a tone that really steps there.
    auto crossing = [] (const std::vector<double>& p)
    {
        for (size_t i = 100; i < 200; ++i)
            if (p[i] >= 69.5)
                return (double) i - (p[i] - 69.5) / (p[i] - p[i - 1]);
        return -1.0;
    };
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const int hop = tuningHop (rate);
        std::vector<float> curve (300, 0.0f);
        std::fill (curve.begin() + 150, curve.end(), 1.0f);
        const auto out = shiftByCurve (fixtures::buffer (fixtures::steady (69.0, 1.5, rate, 6)), rate, curve, hop);
        const auto real = fixtures::tone (
            1.5, rate, [] (double t) { return t < 0.75 ? 69.0 : 70.0; }, 6);
        // A frame reads the pitch near the middle of its window, so the step shows up a few frames
        // before 150. Tracking a real step the same way puts that offset on both sides of the
        // comparison.
        const double want = crossing (track (real, rate, hop));
        const double got = crossing (track (channel (out, 0), rate, hop));
        EXPECT_NEAR (got, want, 2.0) << rate; // within two 5 ms frames
    }
}

TEST (TuneApply, RunsOnSeveralThreadsAtOnceWithTheSameResult)
{
    const double rate = 44100.0;
    const auto take = fixtures::buffer (fixtures::vibrato (62.3, 0.4, 5.0, 1.0, rate));
    const auto expected = apply (take, rate, naturalSettings (2, 0));
    // Sized before the threads start, so each one writes to its own element and the vector does
    // not move while they run.
    std::vector<juce::AudioBuffer<float>> results (4);
    std::vector<std::thread> threads;
    for (auto& r : results)
        threads.emplace_back ([&] { r = apply (take, rate, naturalSettings (2, 0)); });
    // All threads have to be joined before the results are read, and before the vector of threads
    // is destroyed.
    for (auto& t : threads)
        t.join();
    for (const auto& r : results)
        EXPECT_EQ (channel (r, 0), channel (expected, 0));
}
