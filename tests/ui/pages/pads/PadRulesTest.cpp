// The pad panels' pure rules: a mouse hit's velocity by its height, the glow's fade (across the
// counter's wrap), the 1/16 snap, the recording line's bar and a drum take added to a part's notes.

#include "ui/pages/pads/PadRules.h"

#include <gtest/gtest.h>

namespace pads = sv::ui::pads;

TEST (PadRules, MouseVelocityRunsFromTheTopEdgeDownAndStaysInItsRange)
{
    const struct
    {
        float y, expected;
    } cases[] = { { 100.0f, 1.0f }, { 200.0f, 0.45f }, { 150.0f, 0.75f }, { 80.0f, 1.0f }, { 260.0f, 0.35f } };
    for (const auto& c : cases)
        EXPECT_NEAR (pads::mouseVelocity (c.y, 100.0f, 100.0f), c.expected, 1e-5f) << "at y " << c.y;
}

TEST (PadRules, AHitGlowsFullyAndFadesOverThreeHundredMillisecondsEvenAcrossTheCounterWrap)
{
    const juce::uint32 hit = 1000, nearWrap = 0xffffff00u;
    const struct
    {
        juce::uint32 now, at;
        float expected;
    } cases[] = { { hit, hit, 1.0f },        { hit + 150, hit, 0.5f },           { hit + 300, hit, 0.0f },
                  { hit + 5000, hit, 0.0f }, { nearWrap + 240, nearWrap, 0.2f }, // now has wrapped past 0
                  { 5000, 0, 0.0f } };                                           // never hit
    for (const auto& c : cases)
        EXPECT_NEAR (pads::glow (c.now, c.at), c.expected, 1e-5f) << c.now << " after a hit at " << c.at;
}

TEST (PadRules, SnapGoesToTheNearestSixteenthWithHalvesAwayFromZero)
{
    const struct
    {
        double beat, expected;
    } cases[] = { { 2.13, 2.25 }, { 2.12, 2.0 }, { 2.125, 2.25 }, { 0.0, 0.0 }, { -0.125, -0.25 }, { 7.99, 8.0 } };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (pads::snapBeat (c.beat), c.expected) << c.beat;
}

TEST (PadRules, TheRecordingBarCountsFromOneAtTheSongsTempo)
{
    // 120 bpm: a bar is 2 s, 96000 samples at 48 kHz.
    const struct
    {
        double position, tempo;
        int bar;
    } cases[] = { { 0.0, 120.0, 1 }, { 95999.0, 120.0, 1 }, { 96000.0, 120.0, 2 }, { 96000.0 * 3.5, 120.0, 4 }, { 96000.0, 60.0, 1 } };
    for (const auto& c : cases)
        EXPECT_EQ (pads::recordingBar (c.position, c.tempo), c.bar) << c.position << " at " << c.tempo;
}

TEST (PadRules, ADrumTakeAddsSnappedSixteenthsAndDropsHitsNearANoteOfTheirDrum)
{
    const std::vector<sv::song::Note> part{ { 1.0, 0.25, 36, 0.8f, false, -1 }, { 3.0, 0.5, 42, 0.6f, false, 2 } };
    const std::vector<pads::TakeHit> hits{
        { 36, 0.9f, 1.05 },  // within 0.12 of the part's kick
        { 36, 0.7f, 2.13 },  // lands on 2.25
        { 36, 0.5f, 2.2 },   // snaps onto the kick just added
        { 38, 1.5f, 2.2 },   // another drum on the same step, its velocity capped
        { 42, 0.05f, -0.1 }, // before the song: beat 0, raised to the softest velocity
    };
    const auto merged = pads::mergeDrumTake (part, hits, true);
    EXPECT_EQ (merged.added, 3);
    const std::vector<sv::song::Note> expected{ { 0.0, 0.25, 42, 0.2f, false, -1 },
                                                { 1.0, 0.25, 36, 0.8f, false, -1 },
                                                { 2.25, 0.25, 36, 0.7f, false, -1 },
                                                { 2.25, 0.25, 38, 1.0f, false, -1 },
                                                { 3.0, 0.5, 42, 0.6f, false, 2 } };
    EXPECT_EQ (merged.notes, expected) << "sorted by start; the part's own notes untouched";

    const auto free = pads::mergeDrumTake ({}, { { 36, 0.7f, 2.13 }, { 36, 0.7f, 2.24 }, { 36, 0.7f, 2.26 } }, false);
    ASSERT_EQ (free.added, 2) << "unsnapped, 2.24 is 0.11 from 2.13; 2.26 is 0.13";
    EXPECT_DOUBLE_EQ (free.notes[0].start, 2.13);
    EXPECT_DOUBLE_EQ (free.notes[1].start, 2.26);

    const auto repeats = pads::mergeDrumTake (part, { { 36, 0.7f, 1.0 }, { 42, 0.7f, 2.95 } }, true);
    EXPECT_EQ (repeats.added, 0);
    EXPECT_EQ (repeats.notes, part) << "every hit a duplicate: the part as it was";
}
