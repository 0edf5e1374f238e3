// The command-line names of the edit codes: every code has one that leads back to it, and only
// exact names are taken.

#include "song/job/EditOp.h"

#include <gtest/gtest.h>

#include <set>

using namespace sv::song;

// Casting plain ints covers a new code without a change here, as long as the codes run from 0 to
// numEditOps - 1 with no gap.
TEST (EditOp, EveryCodeHasANameThatLeadsBackToIt)
{
    std::set<juce::String> seen;
    for (int code = 0; code < numEditOps; ++code)
    {
        const juce::String name = editOpName ((EditOp) code);
        EXPECT_TRUE (name.isNotEmpty() && name.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789-")) << code << " " << name;
        // insert gives false in second when the name was seen before, so two codes that share a
        // name fail here.
        EXPECT_TRUE (seen.insert (name).second) << name;
        const auto back = editOpNamed (name);
        ASSERT_TRUE (back.has_value()) << name;
        EXPECT_EQ ((int) *back, code) << name;
    }
    // One step past either end must give an empty string and not a null pointer, which
    // EXPECT_STREQ tells apart.
    EXPECT_STREQ (editOpName ((EditOp) -1), "");
    EXPECT_STREQ (editOpName ((EditOp) numEditOps), "");
}

TEST (EditOp, NamesScriptsUseStayPut)
{
    // The spellings are written out because the round trip above would still pass after a rename.
    const std::pair<EditOp, const char*> table[] = {
        { EditOp::swap, "swap" },
        { EditOp::pitchUp, "pitch-up" },
        { EditOp::pitchDown, "pitch-down" },
        { EditOp::add808, "add-808" },
        { EditOp::deleteTrack, "delete-track" },
        { EditOp::undo, "undo" },
        { EditOp::writeRestAgain, "write-rest-again" },
        { EditOp::clipMove, "clip-move" },
    };
    for (const auto& [op, name] : table)
        EXPECT_STREQ (editOpName (op), name) << (int) op;
}

TEST (EditOp, OnlyExactNamesAreTaken)
{
    // "delete" and "add-80" are beginnings of real names, so matching by prefix would fail here.
    for (const char* text : { "", "Swap", "SWAP", " swap", "swap ", "pitch_up", "pitch up", "pitchUp", "2", "delete", "add-80" })
        EXPECT_FALSE (editOpNamed (text).has_value()) << "'" << text << "'";
}
