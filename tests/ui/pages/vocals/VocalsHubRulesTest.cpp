// The hub's rules without widgets: the helper's texts on every platform, the site's addresses, the
// count pill, the layout of rows, buttons and tiles, the waveform lane and the envelope of a file.

#include "ui/pages/vocals/VocalsHubRules.h"
#include "base/AudioIn.h"
#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

namespace
{
namespace hub = sv::ui::hub;
using hub::Platform;

// The installed flag matters only on an Apple Silicon Mac, where it switches between opening and
// getting the helper. On the other platforms the box has a single OK button, since there is
// nothing to offer.
TEST (VocalsHubRules, HelperTextsFollowThePlatformAndWhetherTheHelperIsInstalled)
{
    // Joined to the platform's sentence in the box only. The card has its own shorter ending on
    // the same line, so the two texts must be changed separately.
    const juce::String everything = "\n\nEverything else in Brakkensol works without it.";
    const juce::String appleSiliconSentence = "The voice helper needs a Mac with Apple Silicon (M1 or later).";
    const juce::String windowsSentence = "The voice helper is for Macs with Apple Silicon only (not Windows).";
    struct Case
    {
        Platform platform;
        bool installed;
        juce::String message, buttons, card;
    };
    const Case cases[] = {
        { Platform::appleSiliconMac, true,
          "Draw & sing and Create with AI sing with Brakkensol Voice, which is on this Mac but isn't open. Open it, and this page "
          "connects to it by itself.",
          "Open Brakkensol Voice|Cancel",
          "Brakkensol Voice is on this Mac but isn't open. Open it to sing with Draw & sing and Create with AI." },
        { Platform::appleSiliconMac, false,
          "Draw & sing and Create with AI sing your words with Brakkensol Voice: a separate app that runs the singing on your own Mac "
          "(Apple Silicon, M1 or later). Get it at example.org, open it once, and this page finds it by itself.",
          "Get Brakkensol Voice|Cancel", "Draw & sing and Create with AI need Brakkensol Voice, a separate app that sings on your Mac." },
        { Platform::intelMac, false, appleSiliconSentence + everything, "OK", appleSiliconSentence + " Everything else works without it." },
        // An installed helper changes nothing where it can't run.
        { Platform::intelMac, true, appleSiliconSentence + everything, "OK", appleSiliconSentence + " Everything else works without it." },
        { Platform::windows, true, windowsSentence + everything, "OK", windowsSentence + " Everything else works without it." },
        // Linux has no helper either and takes the Intel Mac's sentences, never "(not Windows)".
        { Platform::linuxMachine, false, appleSiliconSentence + everything, "OK",
          appleSiliconSentence + " Everything else works without it." },
    };
    for (const auto& c : cases)
    {
        // Gives every pair of platform and flag its own number, so a failure can be traced to its
        // row.
        SCOPED_TRACE ((int) c.platform * 2 + (c.installed ? 1 : 0));
        // The host is passed in, and the message that offers the download names it; the card text
        // takes no host.
        const auto box = hub::helperBox (c.platform, c.installed, "example.org");
        EXPECT_EQ (box.title, "This needs Brakkensol Voice");
        EXPECT_EQ (box.message, c.message);
        EXPECT_EQ (box.buttons.joinIntoString ("|"), c.buttons);
        EXPECT_EQ (hub::helperCardText (c.platform, c.installed), c.card);
    }
#if !JUCE_WINDOWS && !JUCE_MAC
    EXPECT_EQ (hub::platformOf (true), Platform::linuxMachine) << "only a Mac build offers the helper";
#endif
}

// Keeps scheme, host and port and drops path and query, so an address with a longer path still
// leads to the one helper page.
TEST (VocalsHubRules, TheHelperPageIsTheSitesOriginWithItsAnchor)
{
    EXPECT_EQ (hub::helperPageOf ("https://example.org/some/path?x=1"), "https://example.org/voices#helper");
    EXPECT_EQ (hub::helperPageOf ("http://example.org:8080"), "http://example.org:8080/voices#helper");
    EXPECT_EQ (hub::siteHost ("https://example.org/a"), "example.org");
    // An address of nothing but spaces counts as not set and gives the built-in one. Only its form
    // is checked, so that address can change without touching this test.
    const auto builtIn = hub::siteAddress ("  ");
    EXPECT_TRUE (builtIn.startsWith ("https://")) << builtIn;
    EXPECT_TRUE (hub::helperPageOf (builtIn).endsWith ("/voices#helper"));
    EXPECT_EQ (hub::siteAddress ("https://other.example"), "https://other.example");
}

TEST (VocalsHubRules, ThePillCountsVocalsInUpperCase)
{
    EXPECT_EQ (hub::pillText (1), "1 VOCAL");
    EXPECT_EQ (hub::pillText (2), "2 VOCALS");
    EXPECT_EQ (hub::pillText (16), "16 VOCALS");
}

// Each pair of flags stands for one row: tuned first, then chops. The rows are 92 high with gaps
// of 10, so they start at 82, 184 and 286.
TEST (VocalsHubRules, RowsStackDownTheListWithTheirButtonsOnTwoLines)
{
    // An ordinary vocal, a tuned one, and a "vocal chops" track.
    const auto plan = hub::layout (1600, 1000, { {}, { true, false }, { false, true } }, 6);
    ASSERT_EQ (plan.rows.size(), 3u);
    EXPECT_EQ (plan.rows[0], juce::Rectangle<int> (22, 82, 1156, 92));
    EXPECT_EQ (plan.rows[1], juce::Rectangle<int> (22, 184, 1156, 92));
    EXPECT_EQ (plan.rows[2].getY(), 286);

    // The rows end at 1178. Two buttons of 110 with 6 between them and 12 to the edge make 238, so
    // both button columns are measured from the right.
    const int column = 1178 - 238;
    const auto& plain = plan.buttons[0];
    EXPECT_EQ (plain[hub::stackButton], juce::Rectangle<int> (column, 96, 110, 30));
    EXPECT_EQ (plain[hub::chainButton], juce::Rectangle<int> (column + 116, 96, 110, 30));
    // A button that a row does not offer keeps an empty rectangle in its place, so the button
    // names can still be used as indices.
    EXPECT_TRUE (plain[hub::tuneButton].isEmpty() && plain[hub::padsButton].isEmpty());
    EXPECT_EQ (plain[hub::studioButton], juce::Rectangle<int> (column, 96 + 34, 110, 30)) << "Studio alone on line 2";
    const auto& tuned = plan.buttons[1];
    // The second line starts 34 below the first, which is itself 14 below the row's top. Tune
    // takes the left place here and pushes Studio one column to the right.
    EXPECT_EQ (tuned[hub::tuneButton], juce::Rectangle<int> (column, 184 + 14 + 34, 110, 30));
    EXPECT_EQ (tuned[hub::studioButton].getX(), column + 116);
    EXPECT_EQ (plan.buttons[2][hub::padsButton].getX(), column);

    EXPECT_EQ (plan.chip, juce::Rectangle<int> (1234, 50, 346, 60));
    EXPECT_EQ (plan.getButton, juce::Rectangle<int> (1234, 80, 200, 32));
    EXPECT_EQ (plan.openButton.getWidth(), 210);
    ASSERT_EQ (plan.tiles.size(), 6u);
    EXPECT_EQ (plan.tiles[0], juce::Rectangle<int> (1234, 184, 346, 64)) << "a tall hub: 64-pixel tiles";
    // A step of 72 is the 64-pixel tile and a gap of 8.
    EXPECT_EQ (plan.tiles[1].getY(), 184 + 72);
}

// From 184 on, tiles of 44 with gaps of 8 start at 236, 288, 340 and 392. The fifth has 400 - 392
// = 8 pixels left, and the sixth would start below the hub and gets 0.
TEST (VocalsHubRules, AShortHubKeepsTilesAt44PixelsUntilTheyRunOut)
{
    const auto plan = hub::layout (1200, 400, {}, 6);
    std::vector<int> heights;
    for (const auto& tile : plan.tiles)
        heights.push_back (tile.getHeight());
    EXPECT_EQ (heights, (std::vector<int>{ 44, 44, 44, 44, 8, 0 })) << "what is left, down to 0";
    EXPECT_EQ (plan.tiles[0].getY(), 184);

    // A row with too little height left shrinks, and none is negative.
    const auto tight = hub::layout (900, 150, { {}, {} }, 6);
    EXPECT_EQ (tight.rows[0], juce::Rectangle<int> (22, 82, 456, 68));
    EXPECT_EQ (tight.rows[1].getHeight(), 0);
    for (const auto& b : tight.buttons[1])
        EXPECT_GE (b.getHeight(), 0);
    // The row takes the hub's width less 444, as 1600 gives 1156 and 900 gives 456. A width of 300
    // would give -144 and is held at 0.
    const auto tiny = hub::layout (300, 20, { {} }, 6);
    EXPECT_EQ (tiny.rows[0].getWidth(), 0);
    EXPECT_EQ (tiny.tiles[0].getHeight(), 0);
}

// Before the lane come 12 + 68 + 14 + 260 = 354 pixels and after it 276, so its width is the row's
// less 630: 1156 leaves 526. It is 18 high and centred in the row, hence half the height less 9.
TEST (VocalsHubRules, TheLaneRunsBetweenTheTextAndTheButtonsWhenThereIsRoom)
{
    const juce::Rectangle<int> wide (22, 82, 1156, 92);
    EXPECT_EQ (hub::laneOf (wide), juce::Rectangle<int> (22 + 12 + 68 + 14 + 260, 82 + 46 - 9, 1178 - 276 - 376, 18));
    EXPECT_TRUE (hub::laneOf ({ 22, 82, 456, 92 }).isEmpty()) << "a row narrower than its texts and buttons";
    // A row of 670 leaves exactly 40 and shows no lane; one more pixel does.
    EXPECT_TRUE (hub::laneOf ({ 22, 82, 68 + 12 + 14 + 260 + 276 + 40, 92 }).isEmpty()) << "40 pixels is not wider than 40";
    EXPECT_EQ (hub::laneOf ({ 22, 82, 68 + 12 + 14 + 260 + 276 + 41, 92 }).getWidth(), 41);
}

// Bars are scaled by the envelope's own peak, so a quiet recording fills the lane as much as a
// loud one: a peak of 0.5 reaches the full 7. With no peak there is nothing to divide by, and the
// result is empty.
TEST (VocalsHubRules, LaneBarsScaleToTheLoudestBinWithAFloor)
{
    EXPECT_TRUE (hub::laneBars (std::vector<float> (900, 0.0f), 300).empty()) << "silence draws no bars";
    EXPECT_TRUE (hub::laneBars ({}, 300).empty());

    std::vector<float> envelope (900, 0.0f);
    envelope[450] = 0.5f;
    const auto bars = hub::laneBars (envelope, 902);
    ASSERT_EQ (bars.size(), 900u) << "every column from left + 1 to right - 1";
    EXPECT_FLOAT_EQ (bars[0], 0.4f) << "a quiet column still draws a hairline";
    EXPECT_FLOAT_EQ (*std::max_element (bars.begin(), bars.end()), 7.0f);

    // A short envelope over a wide lane: each entry spans its share of the columns.
    EXPECT_EQ (hub::laneBars ({ 1.0f, 0.5f }, 10), (std::vector<float>{ 7.0f, 7.0f, 7.0f, 7.0f, 3.5f, 3.5f, 3.5f, 3.5f }));
}

// Sends audio through a real WAV file, so the reader's handling of channels and length is tested
// along with the envelope. The temporary file is deleted with the fixture.
class Envelope : public ::testing::Test
{
protected:
    juce::TemporaryFile temp{ ".wav" };

    // The reader is local and released on return, so a test can call this again and write over the
    // same file. A failed open is reported by EXPECT and then gives an empty envelope; ASSERT
    // cannot be used in a function that returns a value.
    std::vector<float> envelopeOf (const juce::AudioBuffer<float>& audio)
    {
        EXPECT_TRUE (sv::test::writeTestWav (temp.getFile(), audio, 48000.0, 32));
        auto reader = sv::audioin::open (temp.getFile());
        EXPECT_NE (reader, nullptr);
        return reader != nullptr ? hub::readEnvelope (*reader) : std::vector<float>();
    }
};

// 1000 samples over 900 bins is 1 sample per bin when cut to a whole number, so bin i is simply
// sample i and the samples from 900 on are not used. Stretching the file over the bins would move
// the later values.
TEST_F (Envelope, AShortFileGivesOneSamplePerBinAndZerosAfter)
{
    juce::AudioBuffer<float> audio (2, 1000);
    for (int i = 0; i < 1000; ++i)
    {
        audio.setSample (0, i, (float) (i % 10) / 20.0f);
        // The negative peak sits where the first channel is 0, so 0.9 can only come from taking
        // the absolute value across both channels.
        audio.setSample (1, i, i == 500 ? -0.9f : 0.0f); // the loudest channel counts, sign ignored
    }
    const auto envelope = envelopeOf (audio);
    ASSERT_EQ (envelope.size(), 900u);
    for (int i : { 0, 3, 9, 499, 899 })
        EXPECT_NEAR (envelope[(size_t) i], (float) (i % 10) / 20.0f, 1e-6f) << i;
    EXPECT_NEAR (envelope[500], 0.9f, 1e-6f);

    juce::AudioBuffer<float> tiny (1, 300);
    tiny.clear();
    tiny.setSample (0, 299, 0.75f);
    const auto few = envelopeOf (tiny);
    EXPECT_NEAR (few[299], 0.75f, 1e-6f);
    EXPECT_EQ (std::count (few.begin() + 300, few.end(), 0.0f), 600) << "nothing past the file's end";
}

TEST_F (Envelope, ALongerFileTakesTheLoudestSampleOfEachBin)
{
    // 9000 samples: bins of 10, a peak at the end of bin 3 and in the middle of bin 899.
    juce::AudioBuffer<float> audio (1, 9000);
    audio.clear();
    // Sample 39 is the last of bin 3, which covers 30 to 39. A bin boundary off by one would put
    // the peak into bin 4, which must stay at 0.
    audio.setSample (0, 39, 0.6f);
    audio.setSample (0, 8995, -0.3f);
    const auto envelope = envelopeOf (audio);
    EXPECT_NEAR (envelope[3], 0.6f, 1e-6f);
    EXPECT_EQ (envelope[4], 0.0f);
    EXPECT_NEAR (envelope[899], 0.3f, 1e-6f);

    // The key is the full path, a bar and a value that belongs to the file. A missing file gets 0
    // there, so it still has a key, but one that differs from the key of the same file once it
    // exists.
    EXPECT_TRUE (hub::waveKey (temp.getFile()).startsWith (temp.getFile().getFullPathName() + "|"));
    EXPECT_NE (hub::waveKey (temp.getFile()), temp.getFile().getFullPathName() + "|0");
    EXPECT_EQ (hub::waveKey (juce::File ("/no/such/file.wav")), "/no/such/file.wav|0");
}
} // namespace
