#include "audio/dsp/Biquad.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

// The cascade runs left and right as one vector; it must give exactly what each section's own
// process gives, for every length of cascade and with states carried from block to block.
TEST (BiquadCascade, MatchesTheSectionsOneByOneBitForBit)
{
    constexpr double rate = 48000.0;
    std::mt19937 rng (7);
    std::normal_distribution<float> noise (0.0f, 0.3f);
    std::vector<float> inLeft (3000), inRight (3000);
    for (size_t i = 0; i < inLeft.size(); ++i)
    {
        inLeft[i] = noise (rng);
        inRight[i] = noise (rng);
    }
    for (int count = 1; count <= 5; ++count)
    {
        SCOPED_TRACE (count);
        std::vector<sv::Biquad> left ((size_t) count), right ((size_t) count);
        for (int k = 0; k < count; ++k)
        {
            // different designs on the two sides, so a lane mix-up shows
            left[(size_t) k].setPeak (300.0 * (k + 1), 6.0 - 3.0 * k, 0.9, rate);
            right[(size_t) k].setHighPass (40.0 + 70.0 * k, 0.7, rate);
        }
        auto plainLeft = left, plainRight = right;
        std::vector<float> expectedLeft = inLeft, expectedRight = inRight;
        for (size_t i = 0; i < inLeft.size(); ++i)
            for (int k = 0; k < count; ++k)
            {
                expectedLeft[i] = plainLeft[(size_t) k].process (expectedLeft[i]);
                expectedRight[i] = plainRight[(size_t) k].process (expectedRight[i]);
            }

        std::vector<sv::Biquad*> leftSections, rightSections;
        for (int k = 0; k < count; ++k)
        {
            leftSections.push_back (&left[(size_t) k]);
            rightSections.push_back (&right[(size_t) k]);
        }
        std::vector<float> l = inLeft, r = inRight;
        for (size_t start = 0; start < l.size(); start += 256) // blocks, so the states must carry over
            sv::runCascade (leftSections.data(), rightSections.data(), count, l.data() + start, r.data() + start,
                            (int) std::min<size_t> (256, l.size() - start));
        EXPECT_EQ (l, expectedLeft);
        EXPECT_EQ (r, expectedRight);
        for (int k = 0; k < count; ++k)
        {
            EXPECT_EQ (left[(size_t) k].s1, plainLeft[(size_t) k].s1);
            EXPECT_EQ (right[(size_t) k].s2, plainRight[(size_t) k].s2);
        }
    }
}
