/*
 * Holds the constant tables that tell the engine how each sound is played and which notes each
 * scale contains. Two lookup functions clamp the id and return a reference to the row, so
 * scheduling code can call them on every step without allocating or checking for failure. Row
 * order is the id, so inserting or moving a row changes what existing ids select.
 */
#include "audio/engine/EngineTypes.h"

#include <algorithm>

namespace sv
{
namespace
{
    // clang-format off
    const SoundProfile profiles[18] = {
        //  name            pluck  dropSh bassSh grainS scatter attack oct  dropT toneLv strum restr chordG dropG bassG spaceS echoS warmB bright shimS
        { "Glass",          false, false, false, 1.0f,  0.0f,  1.0f,  0,   0,   1.0f,  0,    0,   1.0f,  1.0f,  1.0f, 1.0f,  1.0f,  0.0f, 1.15f, 1.3f },
        { "Choir",          false, false, false, 2.2f, -0.1f,  1.8f,  0, -12,   0.0f,  0,    0,   1.1f,  1.2f,  0.8f, 1.35f, 0.85f, 0.05f, 0.85f, 1.4f },
        { "Felt Piano",     true,  true,  true,  1.0f,  0.0f,  1.0f,  0, -12,   0.0f,  22,   2,   1.0f,  1.0f,  0.3f, 0.85f, 0.7f,  0.15f, 0.9f, 0.4f },
        { "Music Box",      true,  true,  false, 1.0f,  0.0f,  1.0f,  12,  0,   0.0f,  140,  2,   1.45f, 1.4f,  0.5f, 1.0f,  1.3f,  0.4f, 0.95f, 0.8f },
        { "Nylon Guitar",   true,  true,  true,  1.0f,  0.0f,  1.0f,  0, -12,   0.0f,  45,   1,   0.9f,  1.0f,  0.2f, 0.7f,  0.8f,  0.2f, 1.0f,  0.3f },
        { "Tape Strings",   false, false, false, 2.6f, -0.15f, 2.2f,  0,   0,   0.25f, 0,    0,   1.0f,  1.15f, 1.0f, 1.2f,  0.85f, 0.3f, 0.8f,  0.7f },
        { "Vapor Synth",    false, false, false, 1.3f,  0.25f, 0.6f,  0,   0,   0.6f,  0,    0,   0.9f,  0.9f,  1.1f, 1.1f,  1.4f, -0.1f, 1.3f,  1.6f },
        { "Rhodes",         true,  true,  true,  1.0f,  0.0f,  1.0f,  0, -12,   0.0f,  30,   2,   0.55f, 0.6f,  0.4f, 0.9f,  0.9f,  0.35f, 0.8f, 0.4f },
        { "Kalimba",        true,  true,  false, 1.0f,  0.0f,  1.0f,  0,   0,   0.0f,  70,   1,   1.5f,  1.5f,  0.5f, 0.9f,  1.2f,  0.2f, 0.95f, 0.5f },
        { "Vibes",          true,  true,  false, 1.0f,  0.0f,  1.0f,  0, -12,   0.0f,  15,   4,   0.9f,  0.9f,  0.7f, 1.1f,  0.8f,  0.15f, 0.9f, 0.7f },
        { "Ocarina",        false, false, false, 2.4f, -0.15f, 1.6f,  0,   0,   0.15f, 0,    0,   1.0f,  0.9f,  0.9f, 1.25f, 0.9f,  0.2f, 0.85f, 0.9f },
        { "Celesta",        true,  true,  false, 1.0f,  0.0f,  1.0f,  12,  0,   0.0f,  60,   2,   1.2f,  1.2f,  0.5f, 1.1f,  1.1f,  0.2f, 0.95f, 0.8f },
        { "Harp",           true,  true,  true,  1.0f,  0.0f,  1.0f,  0, -12,   0.0f,  120,  2,   1.0f,  1.1f,  0.3f, 1.0f,  0.9f,  0.15f, 1.0f, 0.5f },
        { "Marimba",        true,  true,  false, 1.0f,  0.0f,  1.0f,  0, -12,   0.0f,  20,   1,   1.2f,  1.2f,  0.6f, 0.8f,  0.9f,  0.1f, 0.95f, 0.3f },
        { "Melodica",       false, false, false, 2.0f, -0.1f,  1.2f,  0,   0,   0.2f,  0,    0,   0.9f,  1.0f,  0.9f, 1.0f,  0.8f,  0.3f, 0.85f, 0.5f },
        { "Organ",          false, false, false, 2.6f, -0.2f,  1.0f,  0,   0,   0.1f,  0,    0,   0.85f, 0.9f,  0.7f, 1.2f,  0.6f,  0.25f, 0.85f, 0.6f },
        { "Cello",          false, false, false, 2.8f, -0.15f, 2.0f, -12, -12,  0.0f,  0,    0,   1.1f,  1.0f,  0.8f, 1.15f, 0.6f,  0.3f, 0.8f,  0.5f },
        { "Your Sample",    false, false, false, 1.6f, -0.1f,  1.2f,  0,   0,   0.35f, 0,    0,   1.0f,  1.0f,  1.0f, 1.0f,  0.9f,  0.25f, 0.8f, 0.7f },
    };

    // Steps are semitones above the key root, ascending within one octave; the engine reaches
    // other octaves by adding 12. Mixolydian counts as major because its third is 4 semitones up,
    // while Dorian and Minor have 3 and take the minor pentatonic.
    const Scale scales[5] = {
        { "Major",      { 0, 2, 4, 5, 7, 9, 11 }, true },
        { "Lydian",     { 0, 2, 4, 6, 7, 9, 11 }, true },
        { "Mixolydian", { 0, 2, 4, 5, 7, 9, 10 }, true },
        { "Dorian",     { 0, 2, 3, 5, 7, 9, 10 }, false },
        { "Minor",      { 0, 2, 3, 5, 7, 8, 10 }, false },
    };
    // clang-format on
} // namespace

// Ids below 0 give the first profile and ids above 17 the last. The tables have static storage, so
// the reference stays valid however long a caller keeps it. In this table the plucked sounds have
// non-zero strum and restrike values and the others have zero.
const SoundProfile& profileFor (SoundId sound) noexcept
{
    return profiles[std::clamp (sound, 0, 17)];
}

// Clamps in the same way: -1 yields Major and 9 yields Minor. A caller that treats -1 as automatic
// must therefore choose a mode before asking for its scale.
const Scale& getScale (ScaleId scale) noexcept
{
    return scales[std::clamp (scale, 0, 4)];
}
} // namespace sv
