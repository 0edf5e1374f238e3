// The WRITE page's rules: the key a key box change asks of the song.

#include "ui/pages/write/WriteRules.h"

#include <gtest/gtest.h>

namespace
{
TEST (SongKeyTarget, AutoTakesTheReferenceThenTheSong)
{
    sv::song::job::Status status;
    status.song.key = 2;
    status.song.minor = true;
    struct Case
    {
        int key, mode;
        bool reference;
        int expected;
    };
    const Case cases[] = {
        { 0, 0, false, 14 },  // the song's D minor
        { 1, 1, false, 0 },   // C major
        { 12, 2, false, 23 }, // B minor
        { 0, 1, false, 2 },   // the song's key, major
        { 6, 0, false, 17 },  // F, the song's minor
        { 0, 0, true, 9 },    // the reference's A major
        { 2, 0, true, 1 },    // C#, the reference's major
    };
    for (const auto& c : cases)
    {
        status.reference.valid = c.reference;
        status.reference.key = 9;
        status.reference.minor = false;
        EXPECT_EQ (sv::ui::write::songKeyTarget (c.key, c.mode, status), c.expected) << c.key << " " << c.mode << " " << c.reference;
    }
}
} // namespace
