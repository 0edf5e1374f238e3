/*
 * Checks the knob table of a vocal chain and the calls that reach the chain's fields through it. A
 * knob is addressed by module id and index: chainSet turns a position from 0 to 1 into the stored
 * natural unit, and chainGet turns the stored value back. chainFlag returns a pointer to a
 * module's switch inside the chain, so writing through it changes the chain itself.
 */
#include "song/model/ChainKnobs.h"

#include <gtest/gtest.h>

#include <cmath>

using sv::song::chainFlag;
using sv::song::chainGet;
using sv::song::chainSet;

TEST (ChainKnobs, TableListsModulesAndKnobsInOrder)
{
    auto& table = sv::song::chainFx();
    ASSERT_EQ (table.size(), 8u);
    // The order is part of the contract: the flag test expects "sat", third here, at mods[2].
    const char* ids[] = { "eq", "comp", "sat", "deess", "width", "delay", "reverb", "limit" };
    int knobs = 0;
    for (size_t i = 0; i < table.size(); ++i)
    {
        EXPECT_EQ (table[i].id, ids[i]);
        knobs += table[i].knobs.size();
    }
    EXPECT_EQ (knobs, 24);
    EXPECT_EQ (table[7].knobs.joinIntoString (","), "Gain,Ceiling,Release");
    EXPECT_EQ (sv::song::mixFx().size(), 6u);
    EXPECT_EQ (sv::song::mixFx()[4].name, "Room");
}

TEST (ChainKnobs, EveryKnobRoundTripsThroughItsNaturalUnit)
{
    for (auto& module : sv::song::chainFx())
        for (int k = 0; k < module.knobs.size(); ++k)
            for (float v : { 0.0f, 0.1f, 0.37f, 0.5f, 0.83f, 1.0f })
            {
                sv::song::VocalChain chain;
                chainSet (chain, module.id, k, v);
                const float back = chainGet (chain, module.id, k);
                // The note knob has three stops, so a position snaps to the nearest: 0.37 doubles
                // to 0.74, rounds to 1 and reads back as 0.5.
                if (module.knobs[k] == "Note")
                    EXPECT_EQ (back, std::nearbyint (2.0f * v) * 0.5f) << v;
                else
                    EXPECT_NEAR (back, v, 2e-6f) << module.id << " " << module.knobs[k] << " " << v;
            }
}

TEST (ChainKnobs, NewChainReadsItsDefaults)
{
    const sv::song::VocalChain chain;
    // The low cut runs linearly from 20 to 400 Hz, so a default of 90 Hz reads (90 - 20) / 380.
    EXPECT_NEAR (chainGet (chain, "eq", 0), 70.0f / 380.0f, 1e-6f);
    EXPECT_NEAR (chainGet (chain, "limit", 1), 5.0f / 6.0f, 1e-6f);
    // Release is logarithmic from 10 to 800 ms: 120 ms reads ln 12 / ln 80, about 0.57.
    EXPECT_NEAR (chainGet (chain, "limit", 2), (std::log (120.0f) - std::log (10.0f)) / std::log (80.0f), 1e-5f);
    EXPECT_EQ (chainGet (chain, "delay", 2), 0.5f);
    EXPECT_EQ (chainGet (chain, "sat", 2), 1.0f);
}

TEST (ChainKnobs, ClampingFallThroughAndUnknownIds)
{
    sv::song::VocalChain chain;
    const auto untouched = chain;
    // "EQ" is unknown because ids are case-sensitive. Unknown ids read 0, ignore writes and have
    // no flag.
    for (const char* id : { "chorus", "", "EQ" })
    {
        EXPECT_EQ (chainGet (chain, id, 0), 0.0f) << id;
        chainSet (chain, id, 0, 0.7f);
        EXPECT_EQ (chain, untouched) << id;
        EXPECT_EQ (chainFlag (chain, id), nullptr) << id;
    }

    chainSet (chain, "eq", 0, -0.5f);
    EXPECT_EQ (chain.eqLowCutHz, 20.0f);
    chainSet (chain, "eq", 0, 1.7f);
    EXPECT_EQ (chain.eqLowCutHz, 400.0f);

    chainSet (chain, "eq", 7, 1.0f); // past the end: the last knob, Air
    EXPECT_EQ (chain.eqAirDb, 8.0f);
    // 1000 ms lies above the 800 ms top and reads as 1. Index -1 falls through to the last knob,
    // just as 7 does.
    chain.limitReleaseMs = 1000.0f;
    EXPECT_EQ (chainGet (chain, "limit", -1), 1.0f);

    // Halves round to even: 0.25 doubles to 0.5 and gives 0, while 0.75 doubles to 1.5 and gives
    // 2.
    const std::pair<float, int> notes[] = { { 0.25f, 0 }, { 0.5f, 1 }, { 0.6f, 1 }, { 0.75f, 2 } };
    for (auto [v, note] : notes)
    {
        chainSet (chain, "delay", 2, v);
        EXPECT_EQ (chain.delayNote, note) << v;
    }

    chain.compAmount = 1.4f; // plain amounts read back as stored
    EXPECT_EQ (chainGet (chain, "comp", 0), 1.4f);
    chain.eqLowCutHz = 10.0f;
    EXPECT_EQ (chainGet (chain, "eq", 0), 0.0f);
    chain.limitReleaseMs = 0.0f; // a broken value must not read as NaN
    EXPECT_EQ (chainGet (chain, "limit", 2), 0.0f);
}

TEST (ChainKnobs, FlagsPointAtModuleSwitchesAndTheLimiter)
{
    sv::song::VocalChain chain;
    *chainFlag (chain, "sat") = true;
    EXPECT_TRUE (chain.mods[2]);
    *chainFlag (chain, "limit") = true;
    EXPECT_TRUE (chain.limitOn);
    // Compares addresses, so a pointer to a copy of the switch would fail.
    EXPECT_EQ (chainFlag (chain, "reverb"), &chain.mods[6]);
}
