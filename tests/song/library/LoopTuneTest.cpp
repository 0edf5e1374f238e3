#include "song/library/LoopTune.h"

#include <gtest/gtest.h>

using sv::song::KeyReading;
using sv::song::loopTune;

namespace
{
KeyReading flatReading (float best)
{
    KeyReading r;
    r.best = best;
    r.hasThird = true;
    return r;
}
} // namespace

TEST (LoopTune, ATrustedLabelMovesByTheShortestWayToTheSongsMajorTonic)
{
    struct Case
    {
        int key;
        bool minor;
        int shift;
    } cases[] = {
        { 9, true, 0 },                                     // A minor is C major's relative
        { 2, false, -2 },                                   // D major
        { 6, false, 6 },                                    // F#: the tritone goes up
        { 5, false, -5 }, { 7, false, 5 }, { 0, true, -3 }, // C minor's relative is D#
    };
    for (auto& c : cases)
    {
        bool trusted = false;
        EXPECT_EQ (loopTune (flatReading (0.6f), true, c.key, c.minor, 0, false, &trusted), c.shift) << c.key;
        EXPECT_TRUE (trusted);
        // Relative keys of the song count the same: A minor as the song key gives the same answers.
        EXPECT_EQ (loopTune (flatReading (0.6f), true, c.key, c.minor, 9, true), c.shift) << c.key;
    }
}

// A label is trusted only when the loop's own notes read clearly: a loop labelled E major whose
// reading is not clear is left out, not moved a semitone into the song's key against its chords.
TEST (LoopTune, AnUnclearReadingLeavesEvenALabelledLoopOut)
{
    bool trusted = true;
    EXPECT_EQ (loopTune (flatReading (0.3f), false, 4, false, 5, false, &trusted), sv::song::unknownTune);
    EXPECT_FALSE (trusted);
    EXPECT_EQ (loopTune (flatReading (0.45f), false, 9, true, 0, false), sv::song::unknownTune);
}

TEST (LoopTune, WithoutALabelOnlyAClearReadingCounts)
{
    KeyReading r = flatReading (0.9f);
    r.major[2] = 0.9f; // D major
    EXPECT_EQ (loopTune (r, false, -1, false, 0, false), sv::song::unknownTune);
    bool trusted = true;
    EXPECT_EQ (loopTune (r, true, -1, false, 0, false, &trusted), -2);
    EXPECT_FALSE (trusted);
}

TEST (LoopTune, AClearDisagreeingReadingOverridesTheLabelWithTheSmallestMove)
{
    KeyReading r = flatReading (0.9f);
    r.major[7] = 0.9f;  // G major: shift +5
    r.major[2] = 0.86f; // D major within 0.06: shift -2 wins as the smaller move
    r.major[1] = 0.80f; // C#: shift -1 but below the threshold
    // Labelled F# major, which scores 0: far more than 0.3 below the best.
    bool trusted = true;
    EXPECT_EQ (loopTune (r, true, 6, false, 0, false, &trusted), -2);
    EXPECT_FALSE (trusted);

    // A label scoring within 0.3 of the best is kept.
    r.major[6] = 0.65f;
    EXPECT_EQ (loopTune (r, true, 6, false, 0, false, &trusted), 6);
    EXPECT_TRUE (trusted);

    // A clear but unconfident reading (best below 0.72) never overrides a label.
    r.major[6] = 0.0f;
    r.best = 0.7f;
    EXPECT_EQ (loopTune (r, true, 6, false, 0, false), 6);
}

TEST (LoopTune, WithoutAThirdEitherModeOnARootMayBeMeant)
{
    KeyReading r = flatReading (0.8f);
    r.minor[4] = 0.8f; // E minor: relative G major, shift +5 for C
    r.hasThird = true;
    EXPECT_EQ (loopTune (r, true, -1, false, 0, false), 5);
    r.hasThird = false; // E major (shift -4) scores the same as E minor now
    EXPECT_EQ (loopTune (r, true, -1, false, 0, false), -4);
}

// What the loop plays decides against a misleading reading: a loop playing F major's notes (the
// reading took it for A major) moves into an F minor song without leaving its scale; a shift the notes
// agree with stands; notes no shift keeps in the scale refuse the loop rather than move it confidently.
TEST (LoopTune, TheLoopsNotesOverruleAShiftThatTakesThemOutOfTheScale)
{
    using sv::song::Chroma;
    auto notes = [] (std::initializer_list<int> pcs, std::initializer_list<int> faint = {})
    {
        Chroma c{};
        for (int pc : pcs)
            c[(size_t) pc] = 1.0f;
        for (int pc : faint)
            c[(size_t) pc] = 0.2f;
        return c;
    };
    const Chroma fMajor = notes ({ 0, 9, 7, 2, 10, 5 }, { 4 }); // C A G D Bb F, a little E
    const Chroma chromatic = notes ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 });
    const Chroma wholeTone = notes ({ 0, 2, 4, 6, 8, 10 });
    struct Case
    {
        const char* name;
        int shift;
        Chroma content;
        int key;
        bool minor;
        int expected;
    } cases[] = {
        { "A major reading into F minor: -1 takes most notes out", -1, fMajor, 5, true, 3 },
        { "a shift the notes agree with stands", 3, fMajor, 5, true, 3 },
        { "no shift at all for a song in D minor", 0, fMajor, 2, true, 0 },
        { "a wrong reading for D minor", 4, fMajor, 2, true, 0 },
        { "chromatic: every shift is alike, the reading stands", 2, chromatic, 0, false, 2 },
        { "whole tone: no shift keeps most of it in, refused", 2, wholeTone, 0, false, sv::song::unknownTune },
        { "an unknown key stays unknown", sv::song::unknownTune, fMajor, 0, false, sv::song::unknownTune },
        { "nothing heard: the reading stands", -2, Chroma{}, 0, false, -2 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sv::song::scaleSafeTune (c.shift, c.content, c.key, c.minor), c.expected) << c.name;

    EXPECT_FLOAT_EQ (sv::song::inScaleShare (fMajor, 3, 5, true), 1.0f);
    EXPECT_FLOAT_EQ (sv::song::inScaleShare (fMajor, 0, 0, false), 5.2f / 6.2f); // in C major only the Bb is out
    EXPECT_EQ (sv::song::inScaleShare (Chroma{}, 0, 0, false), 0.0f);
}
