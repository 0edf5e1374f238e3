#include "song/analysis/SamplePitch.h"
#include "support/PitchFixtures.h"

#include <gtest/gtest.h>

using sv::song::detectPitch;

TEST (SamplePitch, CleanTonesGiveTheirFrequency)
{
    struct Case
    {
        double hz, rate;
        int harmonics;
    };
    for (const auto& c : { Case{ 55.5, 44100.0, 1 }, Case{ 82.41, 44100.0, 8 }, Case{ 261.63, 44100.0, 4 }, Case{ 440.0, 48000.0, 6 },
                           Case{ 880.0, 96000.0, 3 }, Case{ 950.0, 22050.0, 1 } })
    {
        const double midi = 69.0 + 12.0 * std::log2 (c.hz / 440.0);
        // A plucked note: loud at first, decaying.
        auto x = fixtures::steady (midi, 1.0, c.rate, c.harmonics, 0.8f);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] *= (float) std::exp (-3.0 * (double) i / c.rate);
        const double got = detectPitch (x, c.rate);
        EXPECT_NEAR (12.0 * std::log2 (got / c.hz), 0.0, 0.03) << c.hz << " Hz at " << c.rate << " got " << got;
    }
}

TEST (SamplePitch, NoAnswerWithoutAClearPitch)
{
    const double rate = 44100.0;
    EXPECT_EQ (detectPitch ({}, rate), 0.0);
    EXPECT_EQ (detectPitch (fixtures::silence (1.0, rate), rate), 0.0);
    EXPECT_EQ (detectPitch (fixtures::noise (1.0, rate, 0.5f, 5), rate), 0.0);
    EXPECT_EQ (detectPitch (fixtures::steady (86.0, 1.0, rate), rate), 0.0);   // about 1.2 kHz: above the range
    EXPECT_EQ (detectPitch (fixtures::steady (60.0, 1.0, 800.0), 800.0), 0.0); // rate too low to search
    EXPECT_EQ (detectPitch (fixtures::steady (60.0, 1.0, rate), 0.0), 0.0);

    // A tone that glides an octave: the loudest frames disagree.
    auto glide = fixtures::tone (
        1.0, rate, [] (double t) { return 57.0 + 12.0 * t; }, 3);
    EXPECT_EQ (detectPitch (glide, rate), 0.0);
}

TEST (SamplePitch, ShortestAcceptedLengths)
{
    // 44.1 kHz: at least 6898 samples, and the odd span gives three frames there.
    auto tone = fixtures::steady (57.0, 1.0, 44100.0, 4);
    EXPECT_EQ (detectPitch ({ tone.begin(), tone.begin() + 6897 }, 44100.0), 0.0);
    EXPECT_NEAR (detectPitch ({ tone.begin(), tone.begin() + 6898 }, 44100.0), 220.0, 0.5);

    // 48 kHz: 7508 samples hold only two frames of the even span, so no answer yet.
    auto tone48 = fixtures::steady (57.0, 1.0, 48000.0, 4);
    EXPECT_EQ (detectPitch ({ tone48.begin(), tone48.begin() + 7508 }, 48000.0), 0.0);
    EXPECT_NEAR (detectPitch ({ tone48.begin(), tone48.begin() + 9000 }, 48000.0), 220.0, 0.5);
}
