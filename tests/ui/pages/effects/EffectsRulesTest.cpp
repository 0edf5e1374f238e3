// The effect list and the browser's pure rules: the entries' places in a 220 px browser, the hit test
// with its gaps and edges, the tips, the drag distance and where a double-click goes.

#include "ui/pages/effects/EffectsRules.h"

#include <gtest/gtest.h>

namespace
{
TEST (EffectsRules, TheListIsTheEightChainModulesThenTheSixMixEffects)
{
    const char* ids[] = { "eq",    "comp",   "sat",  "deess",  "width",  "delay", "reverb",
                          "limit", "warmth", "tape", "chorus", "filter", "room",  "echo" };
    const auto& list = sv::fx::kinds();
    ASSERT_EQ (list.size(), std::size (ids));
    for (size_t i = 0; i < list.size(); ++i)
    {
        EXPECT_STREQ (list[i].id, ids[i]);
        EXPECT_EQ (list[i].group, i < 8 ? 0 : 1) << ids[i];
        EXPECT_NE (juce::String (list[i].name), "") << ids[i];
    }
    EXPECT_EQ (&list, &sv::fx::kinds()) << "one list for the whole program";
}

TEST (EffectsRules, EntriesSitOnA34PixelPitchWithRoomForTheMixHeading)
{
    const float w = 220.0f;
    EXPECT_EQ (sv::fx::itemRect (0, w), juce::Rectangle<float> (10.0f, 44.0f, 200.0f, 30.0f));
    EXPECT_EQ (sv::fx::itemRect (7, w).getY(), 282.0f);  // Limiter
    EXPECT_EQ (sv::fx::itemRect (8, w).getY(), 346.0f);  // Warmth, under "COLOUR"
    EXPECT_EQ (sv::fx::itemRect (13, w).getY(), 516.0f); // Echo
    EXPECT_EQ (sv::fx::mixHeadingY (w), 326.0f);

    const struct
    {
        float x, y;
        int entry;
    } cases[] = {
        { 10.0f, 44.0f, 0 },                                                   // the top-left corner is in
        { 9.9f, 50.0f, -1 },                                                   // left of x 10
        { 209.9f, 73.9f, 0 },                                                  // just inside the bottom-right corner
        { 210.0f, 50.0f, -1 },                                                 // the right edge is out
        { 100.0f, 74.0f, -1 },                                                 // the bottom edge is out: the 4 px gap
        { 100.0f, 77.9f, -1 }, { 100.0f, 78.0f, 1 },   { 100.0f, 320.0f, -1 }, // between the Limiter and Warmth, where "COLOUR" sits
        { 100.0f, 350.0f, 8 }, { 100.0f, 530.0f, 13 }, { 100.0f, 546.0f, -1 }, // below the list
    };
    for (const auto& c : cases)
        EXPECT_EQ (sv::fx::entryAt ({ c.x, c.y }, w), c.entry) << c.x << ", " << c.y;
}

TEST (EffectsRules, TheTipIsTheEntrysAndEmptyBetweenEntries)
{
    EXPECT_EQ (sv::fx::tipAt ({ 100.0f, 530.0f }, 220.0f), "A send to the song's tempo delay");
    EXPECT_EQ (sv::fx::tipAt ({ 100.0f, 75.0f }, 220.0f), "");
    EXPECT_EQ (sv::fx::tipAt ({ 5.0f, 50.0f }, 220.0f), "");
}

TEST (EffectsRules, ADragStartsAtFiveRoundedPixels)
{
    EXPECT_FALSE (sv::fx::startsDrag (4.0f));
    EXPECT_FALSE (sv::fx::startsDrag (4.4f));
    EXPECT_TRUE (sv::fx::startsDrag (4.6f));
    EXPECT_TRUE (sv::fx::startsDrag (5.0f));
}

TEST (EffectsRules, ADoubleClickGoesToTheMastersRackOrAnOpenTrackTheSongHas)
{
    const struct
    {
        bool masterInRack;
        int open, tracks, want;
    } cases[] = {
        { true, 2, 4, sv::fx::masterTrack },
        { true, -1, 0, sv::fx::masterTrack },
        { false, 2, 4, 2 },
        { false, 3, 4, 3 },
        { false, 4, 4, -1 }, // the song has no fifth track
        { false, -1, 4, -1 },
        { false, 0, 0, -1 }, // no song
    };
    for (const auto& c : cases)
        EXPECT_EQ (sv::fx::pickTarget (c.masterInRack, c.open, c.tracks), c.want) << c.masterInRack << " " << c.open << " " << c.tracks;
}
} // namespace
