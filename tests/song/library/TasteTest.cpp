/*
 * Tests how ratings of tracks turn into a listener's taste. One rate() call updates the samples,
 * the score of their pack and the running sums of band profiles, and the tests read each of these
 * back, through votes() and through a JSON file as well. The pack and profile lookups are passed
 * in as functions, so no sample library is needed.
 */
#include "support/AudioFixtures.h"

#include "song/library/Taste.h"

#include <gtest/gtest.h>

using sv::song::Taste;

namespace
{
// Each sample gets the same profile, 2.0 in band 2, so one vote moves that sum by exactly 2.
std::optional<std::array<float, 10>> profile (const juce::String&)
{
    std::array<float, 10> b{};
    b[2] = 2.0f;
    return b;
}
juce::String pack (const juce::String&)
{
    return "Soul Pack";
}
} // namespace

TEST (Taste, LovingTwiceTakesItBackAndRejectingMovesTheProfile)
{
    sv::test::TempFolder temp;
    Taste taste;
    EXPECT_EQ (taste.rate ("/s/loop.wav", { "/s/loop.wav" }, 1, pack, profile), 1);
    EXPECT_EQ (taste.sampleRating ("/s/loop.wav"), 1);
    EXPECT_FLOAT_EQ (taste.packScore ("Soul Pack"), 1.0f);
    EXPECT_FLOAT_EQ (taste.sums().likedCount, 1.0f);
    EXPECT_FLOAT_EQ (taste.sums().likedBands[2], 2.0f);

    // Repeating a rating cancels it: the call returns 0 and everything the first one added is
    // subtracted again.
    EXPECT_EQ (taste.rate ("/s/loop.wav", { "/s/loop.wav" }, 1, pack, profile), 0);
    EXPECT_EQ (taste.sampleRating ("/s/loop.wav"), 0);
    EXPECT_FLOAT_EQ (taste.packScore ("Soul Pack"), 0.0f);
    EXPECT_FLOAT_EQ (taste.sums().likedCount, 0.0f);
    taste.save (Taste::fileIn (temp.dir));
    // A track back at 0 is dropped from the saved file instead of being stored as a zero.
    EXPECT_FALSE (juce::JSON::parse (Taste::fileIn (temp.dir)).getProperty ("tracks", {}).getDynamicObject()->hasProperty ("/s/loop.wav"));

    taste.rate ("/s/loop.wav", { "/s/loop.wav" }, 1, pack, profile);
    // Going from loved to rejected first undoes the love, so the pack goes from 1 to -1, not to 0,
    // and the profile moves from the liked to the disliked sums.
    EXPECT_EQ (taste.rate ("/s/loop.wav", { "/s/loop.wav" }, -1, pack, profile), -1);
    EXPECT_FLOAT_EQ (taste.packScore ("Soul Pack"), -1.0f);
    EXPECT_FLOAT_EQ (taste.sums().likedCount, 0.0f);
    EXPECT_FLOAT_EQ (taste.sums().dislikedCount, 1.0f);
    EXPECT_FLOAT_EQ (taste.sums().dislikedBands[2], 2.0f);
}

TEST (Taste, ADrumKitSharesItsVoteAndPacksStayWithinLimits)
{
    Taste taste;
    juce::StringArray kit;
    for (int i = 0; i < 8; ++i)
        kit.add ("/kit/" + juce::String (i) + ".wav");
    taste.rate ("drums|...", kit, -1, pack, {});
    for (auto& s : kit)
        EXPECT_EQ (taste.sampleRating (s), -1);
    // Every one of the eight samples is rated in full, but the pack gets only an eighth from each:
    // 8 * -1/8 = -1.
    EXPECT_NEAR (taste.packScore ("Soul Pack"), -1.0f, 1e-5);

    for (int i = 0; i < 8; ++i)
        taste.rate ("t" + juce::String (i), { "/x" + juce::String (i) }, 1, pack, {});
    // Eight loves on top of -1 would make 7; the score stops at 6.
    EXPECT_FLOAT_EQ (taste.packScore ("Soul Pack"), 6.0f);

    // Votes: a rated sample, its pack.
    std::vector<std::pair<double, double>> votes;
    taste.votes ("/x1", "Soul Pack", nullptr, [&] (double v, double w) { votes.emplace_back (v, w); });
    ASSERT_EQ (votes.size(), 2u);
    // The sample's own rating votes with value 1 and weight 3. The pack's vote is 0.5 + 0.12 * 6 =
    // 1.22.
    EXPECT_EQ (votes[0], std::make_pair (1.0, 3.0));
    EXPECT_NEAR (votes[1].first, 0.5 + 0.12 * 6, 1e-6);
}

TEST (Taste, ReadsWhatItCanOfAFile)
{
    sv::test::TempFolder temp;
    const auto file = Taste::fileIn (temp.dir);
    // Each field is read on its own: "tracks" has the wrong type and stays empty, only ten of the
    // twelve bands are kept, and the absent dislikedCount reads as 0, while the good fields still
    // load.
    file.replaceWithText (R"({"samples": {"/a.wav": 1}, "packs": {"P": 2.5}, "tracks": "wrong",
                              "likedBands": [1,2,3,4,5,6,7,8,9,10,11,12], "likedCount": 2})");
    Taste taste;
    taste.load (file);
    EXPECT_EQ (taste.sampleRating ("/a.wav"), 1);
    EXPECT_FLOAT_EQ (taste.packScore ("P"), 2.5f);
    EXPECT_FLOAT_EQ (taste.sums().likedBands[9], 10.0f);
    EXPECT_FLOAT_EQ (taste.sums().likedCount, 2.0f);
    EXPECT_FLOAT_EQ (taste.sums().dislikedCount, 0.0f);
    EXPECT_TRUE (taste.trackRatings().empty());

    Taste none;
    none.load (temp.file ("missing.json"));
    EXPECT_TRUE (none.trackRatings().empty());
}
