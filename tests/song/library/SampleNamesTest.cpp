/*
 * Checks the two text helpers behind sample names: one strips velocity words from a file name so
 * that takes of the same sound share a base name, the other spells a MIDI note number with or
 * without its octave.
 */
#include "song/library/SampleNames.h"
#include "base/NoteNames.h"

#include <gtest/gtest.h>

TEST (SampleNames, VelocityWordsAreDroppedAsWholeTokens)
{
    struct Case
    {
        const char* name;
        const char* base;
    };
    const Case cases[] = {
        { "Piano C4 Soft", "piano_c4" },
        { "piano-c4.hard", "piano_c4" },
        { "Kick_01", "kick_01" },
        { "soft", "" },
        { "pad vel v5", "pad_vel_v5" }, // not velocity words
        { "Strings P", "strings" },
        { "Strings_FF", "strings" },
        { "Bell__MF--v3..x", "bell_x" },  // runs of separators leave no empty tokens
        { "kick_soft01", "kick_soft01" }, // only whole tokens count
        { "Vel4 Med Loud heavy quiet light mp mid pp v1 vel1 v2 vel2 vel3 v4 f medium", "" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sv::song::withoutVelocityWords (c.name), juce::String (c.base)) << c.name;
}

TEST (SampleNames, NoteNamesWrapAndCarryTheirOctave)
{
    EXPECT_EQ (sv::noteName (60), "C");
    EXPECT_EQ (sv::noteName (61), "C#");
    // Negative notes wrap into 0..11 before the lookup: -13 + 24 = 11, which is B. A bare % would
    // give -1.
    EXPECT_EQ (sv::noteName (-1), "B");
    EXPECT_EQ (sv::noteName (-13), "B");
    EXPECT_EQ (sv::noteName (11), "B");
    EXPECT_EQ (sv::noteWithOctave (60), "C4");
    EXPECT_EQ (sv::noteWithOctave (69), "A4");
    EXPECT_EQ (sv::noteWithOctave (48), "C3");
    EXPECT_EQ (sv::noteWithOctave (71), "B4");
    // With 60 as C4 the octave is note / 12 - 1, so note 0 is C-1.
    EXPECT_EQ (sv::noteWithOctave (0), "C-1");
}
