/*
 * Tests the two ways of rendering grains from a stereo source into an output chunk. One test plays
 * the same seven grains singly with play and together with playSteady, then compares the audio and
 * the grains' final state. The other checks where play ends a grain, at its length or at an edge
 * of the source. Both calls advance the grains they are given, so each run needs its own copies or
 * a reset of age and position.
 */
#include "audio/grains/GrainPlayback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace sv::grains;

// Grains played in groups (SIMD lanes) sound the same as grains played one by one.
TEST (GrainPlayback, GroupedGrainsMatchSingleGrains)
{
    const int sourceLength = 20000, n = 512;
    std::vector<float> left ((size_t) sourceLength), right ((size_t) sourceLength);
    for (int i = 0; i < sourceLength; ++i)
    {
        // The channels carry different signals, so a swapped or shared channel changes the result.
        left[(size_t) i] = std::sin (i * 0.013f) + 0.3f * std::sin (i * 0.31f);
        right[(size_t) i] = std::cos (i * 0.007f) * 0.8f;
    }
    std::vector<float> tables[3];
    // The tables are scaled by 1, 0.8 and 0.6, so a grain that reads the wrong one is audibly off.
    for (int s = 0; s < 3; ++s)
        for (int j = 0; j < Synth::tableSize; ++j)
            tables[s].push_back (std::sin (juce::MathConstants<float>::pi * j / 1023.0f) * (1.0f - 0.2f * (float) s));

    for (bool fade : { false, true })
    {
        // Seven grains: one group of four and three played singly, each with its own everything.
        std::vector<Synth::Grain> grains;
        for (int i = 0; i < 7; ++i)
        {
            Synth::Grain g;
            g.active = true;
            // Starts, steps and lengths are chosen so that no grain ends in the chunk: the fastest
            // moves 2.72 * 512, about 1393 samples, from 13201.8 to 14594 of 20000, and the
            // highest age reached is 1112 against lengths from 4000.
            g.position = 3000.0 + 1700.3 * i;
            g.step = (i % 2 == 0 ? 1.0 : -1.0) * (0.5 + 0.37 * i);
            g.length = 4000 + 500 * i;
            g.age = 100 * i;
            // Without fade the shapes cycle through 0 to 2, one per table; with fade they are 3
            // and 4, which the single path below maps to table 2.
            g.shape = fade ? 3 + i % 2 : i % 3;
            g.leftGain = 0.2f + 0.1f * (float) i;
            g.rightGain = 0.9f - 0.1f * (float) i;
            g.amplitude = 0.5f;
            g.edge = fade && i % 2 == 0 ? 0.12f : 0.02f;
            grains.push_back (g);
        }
        GrainPlayback::Source src{ left.data(), right.data(), (double) sourceLength };

        std::vector<float> singleL ((size_t) n, 0.0f), singleR ((size_t) n, 0.0f);
        auto singles = grains;
        for (auto& g : singles)
        {
            // Grouped playing takes only grains that last the whole chunk, so this is checked
            // before they are compared.
            ASSERT_TRUE (GrainPlayback::playsWholeChunk (g, src, n));
            EXPECT_TRUE (
                GrainPlayback::play (g, tables[(size_t) juce::jmin (g.shape, 2)].data(), src, { singleL.data(), singleR.data(), n }));
        }

        std::vector<float> groupL ((size_t) n, 0.0f), groupR ((size_t) n, 0.0f);
        auto grouped = grains;
        std::vector<Synth::Grain*> pointers;
        for (auto& g : grouped)
            pointers.push_back (&g);
        GrainPlayback::playSteady (pointers.data(), (int) pointers.size(), tables[0].data(), tables[1].data(), tables[2].data(), src,
                                   { groupL.data(), groupR.data(), n });

        for (int j = 0; j < n; ++j)
        {
            // Grouping may add in a different order, so float sums are compared with a small
            // tolerance.
            ASSERT_NEAR (groupL[(size_t) j], singleL[(size_t) j], 2.0e-5f) << j << " fade " << fade;
            ASSERT_NEAR (groupR[(size_t) j], singleR[(size_t) j], 2.0e-5f) << j << " fade " << fade;
        }
        for (size_t i = 0; i < grains.size(); ++i)
        {
            // The state must match too, or the next chunk would start from a different place.
            EXPECT_EQ (grouped[i].age, singles[i].age);
            EXPECT_NEAR (grouped[i].position, singles[i].position, 1.0e-6);
        }
    }
}

TEST (GrainPlayback, GrainsEndAtTheirLengthOrTheSourceEdge)
{
    std::vector<float> left (1000, 0.5f), right (1000, 0.5f);
    const std::vector<float> table ((size_t) Synth::tableSize, 1.0f);
    GrainPlayback::Source src{ left.data(), right.data(), 1000.0 };
    std::vector<float> outL (512, 0.0f), outR (512, 0.0f);
    GrainPlayback::Output out{ outL.data(), outR.data(), 512 };

    Synth::Grain g;
    g.active = true;
    g.shape = 1;
    g.edge = 0.1f;
    g.leftGain = g.rightGain = 1.0f;

    // Length reached inside the chunk: ends there; reached exactly at its end: ends next chunk.
    g.position = 100.0;
    g.step = 1.0;
    g.length = 300;
    g.age = 0;
    EXPECT_FALSE (GrainPlayback::play (g, table.data(), src, out));
    EXPECT_EQ (g.age, 300);
    g.age = 0;
    g.length = 512;
    g.position = 100.0;
    // Here the age reaches the length on the last sample, yet the grain still reports itself
    // alive.
    EXPECT_TRUE (GrainPlayback::play (g, table.data(), src, out));

    // Running off the source ends it at the last sample with four neighbours.
    g.position = 900.0;
    g.age = 0;
    // A length of 5000 cannot be reached from here, so only the source edge can end the grain.
    g.length = 5000;
    EXPECT_FALSE (GrainPlayback::play (g, table.data(), src, out));
    EXPECT_EQ (g.age, 98); // positions 900..997 play, 998 is too close to the end
    g.position = 50.0;
    // Backwards the limit is position 1, because position 0 has no sample before it.
    g.step = -1.0;
    g.age = 0;
    EXPECT_FALSE (GrainPlayback::play (g, table.data(), src, out));
    EXPECT_EQ (g.age, 50); // 50 down to 1
}
