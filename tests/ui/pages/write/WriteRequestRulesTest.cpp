// The write button's request: the prompt read into the options, the key and mode boxes over it, the
// host tempo, the sound, the seed and what the request carries besides the options.

#include "ui/pages/write/WriteRequestRules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace w = sv::ui::write;

// Feeds plain input structs to the request builder and compares the options that come out, with no
// page or window involved. The prompt supplies a first reading, the boxes and chips override it,
// and a valid reference fills what the boxes leave on automatic. Randomness comes in through a
// caller's generator, so a fixed seed makes a request repeatable. The smaller rules, for the host
// tempo and for recognising a suggested prompt, are also called on their own.
TEST (WriteRequest, ThePromptAndTheBoxesFillTheOptions)
{
    struct Case
    {
        const char* what;
        w::WriteInputs in;
        // Counted in semitones from C, so F is 5 and A is 9; -1 means that no key is asked for.
        int key;
        bool minor, vary, fullSong;
        int takes, style;
        double promptBpm;
    };
    // Each case starts from default inputs and changes just the fields it is about, so the
    // defaults, such as a full song and automatic boxes, are under test as well.
    const auto inputs = [] (const char* prompt, auto&& change)
    {
        w::WriteInputs in;
        in.prompt = prompt;
        change (in);
        return in;
    };
    const auto none = [] (w::WriteInputs&) {};
    // The key box is one ahead of the key, with 0 as automatic: choice 3 is D, key 2. The style
    // chips shift the same way, so choice 4 gives style 3. Setting either the key or the mode box
    // replaces the prompt's key entirely, and the part left on automatic comes from a valid
    // reference, or else from C and minor. That is why "trap in g major" with the mode box on
    // minor ends as key 0, minor. New key sets vary when no key was named, and stays without
    // effect beside "f minor".
    const Case cases[] = {
        { "an empty prompt: the page alone", inputs ("", [] (w::WriteInputs& in) { in.newKey = true; }), -1, false, true, true, 1, -1,
          0.0 },
        { "a genre, tempo and key; New key on", inputs ("dark trap 140 in f minor", [] (w::WriteInputs& in) { in.newKey = true; }), 5, true,
          false, true, 1, 2, 140.0 },
        { "the chips win over the prompt's genre", inputs ("dark trap 140 in f minor", [] (w::WriteInputs& in) { in.styleChoice = 4; }), 5,
          true, false, true, 1, 3, 140.0 },
        { "sketch with Full song", inputs ("a house sketch", none), -1, false, false, false, 1, 3, 0.0 },
        { "short with 3 takes", inputs ("something short at 120", [] (w::WriteInputs& in) { in.threeTakes = true; }), -1, false, false,
          false, 3, -1, 120.0 },
        { "idea", inputs ("just an idea with piano", none), -1, false, false, false, 1, -1, 0.0 },
        { "a sketch and nothing understood: no field from the prompt", inputs ("a sketch", none), -1, false, false, true, 1, -1, 0.0 },
        { "Sketch on the switch", inputs ("", [] (w::WriteInputs& in) { in.fullSong = false; }), -1, false, false, false, 1, -1, 0.0 },
        { "D + Auto, no reference", inputs ("", [] (w::WriteInputs& in) { in.keyChoice = 3; }), 2, true, false, true, 1, -1, 0.0 },
        { "Auto key + Major, no reference", inputs ("", [] (w::WriteInputs& in) { in.modeChoice = 1; }), 0, false, false, true, 1, -1,
          0.0 },
        { "Auto key + Major over a reference in A minor",
          inputs ("",
                  [] (w::WriteInputs& in)
                  {
                      in.modeChoice = 1;
                      in.referenceValid = true;
                      in.referenceKey = 9;
                      in.referenceMinor = true;
                  }),
          9, false, false, true, 1, -1, 0.0 },
        { "E + Auto over a reference in A minor",
          inputs ("",
                  [] (w::WriteInputs& in)
                  {
                      in.keyChoice = 5;
                      in.referenceValid = true;
                      in.referenceKey = 9;
                      in.referenceMinor = true;
                  }),
          4, true, false, true, 1, -1, 0.0 },
        { "an invalid reference is not followed",
          inputs ("",
                  [] (w::WriteInputs& in)
                  {
                      in.modeChoice = 2;
                      in.referenceKey = 9;
                  }),
          0, true, false, true, 1, -1, 0.0 },
        { "the prompt's key is dropped when only the mode box is set",
          inputs ("trap in g major", [] (w::WriteInputs& in) { in.modeChoice = 2; }), 0, true, false, true, 1, 2, 0.0 },
    };
    for (const auto& c : cases)
    {
        // A fresh generator per case keeps the results independent of the order of the table.
        juce::Random random (7);
        const auto o = w::writeRequest (c.in, random).options;
        EXPECT_EQ (o.key, c.key) << c.what;
        EXPECT_EQ (o.minor, c.minor) << c.what;
        EXPECT_EQ (o.vary, c.vary) << c.what;
        EXPECT_EQ (o.fullSong, c.fullSong) << c.what;
        EXPECT_EQ (o.takes, c.takes) << c.what;
        EXPECT_EQ (o.style, c.style) << c.what;
        EXPECT_EQ (o.promptBpm, c.promptBpm) << c.what;
    }
}

TEST (WriteRequest, TheReferencesOwnDescriptionPassesNoGenreTempoRange)
{
    w::WriteInputs in;
    in.prompt = "dark trap 140 in f minor";
    juce::Random random (1);
    const auto typed = w::writeRequest (in, random).options;
    EXPECT_GT (typed.genreBpmLow, 0.0);
    EXPECT_GT (typed.genreBpmHigh, typed.genreBpmLow);
    EXPECT_GT (typed.genreBpm, 0.0);
    EXPECT_FALSE (typed.genreWords.isEmpty());
    EXPECT_EQ (typed.mood, -1);

    // The prompt stays the same and just this flag changes, so the differences below come from the
    // flag alone.
    in.promptIsSuggestion = true;
    const auto suggested = w::writeRequest (in, random).options;
    EXPECT_EQ (suggested.genreBpmLow, 0.0);
    EXPECT_EQ (suggested.genreBpmHigh, 0.0);
    EXPECT_EQ (suggested.genreBpm, 0.0);
    EXPECT_EQ (suggested.style, 2) << "the style and the words still come from the genre";
    EXPECT_EQ (suggested.genreWords, typed.genreWords);

    EXPECT_TRUE (w::isSuggestion ("trap, f minor", "trap, f minor"));
    // Spaces around the typed text are ignored, but what remains has to match exactly, and an
    // empty description matches nothing.
    EXPECT_TRUE (w::isSuggestion ("  trap, f minor ", "trap, f minor"));
    EXPECT_FALSE (w::isSuggestion ("trap, f minoR", "trap, f minor")) << "one changed character";
    EXPECT_FALSE (w::isSuggestion ("Trap, f minor", "trap, f minor")) << "case counts";
    EXPECT_FALSE (w::isSuggestion ("", "")) << "no description was written";
}

TEST (WriteRequest, TheHostTempoIsFollowedAboveThirtyBpmToAHundredth)
{
    const struct
    {
        bool follow;
        // The limit is tested before rounding: 30.004 is above 30, passes, and then becomes 30.0,
        // while 30.0 itself gives 0, which stands for no host tempo. NaN also has to end as 0.
        double host, want;
    } cases[] = {
        { true, 123.456, 123.46 }, { true, 30.0, 0.0 }, { true, 29.0, 0.0 },          { true, 30.004, 30.0 }, { true, 99.995, 100.0 },
        { false, 120.0, 0.0 },     { true, 0.0, 0.0 },  { true, std::nan (""), 0.0 }, { true, -140.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        EXPECT_DOUBLE_EQ (w::followedTempo (c.follow, c.host), c.want) << c.host;
        w::WriteInputs in;
        in.dawTempo = c.follow;
        in.hostBpm = c.host;
        juce::Random random (3);
        // The same pair goes through the whole request too, so the rule and its use can't drift
        // apart.
        EXPECT_DOUBLE_EQ (w::writeRequest (in, random).options.dawBpm, c.want) << c.host;
    }
}

TEST (WriteRequest, TheSoundIsABuiltInInstrumentOrAutomatic)
{
    // "Auto (weather picks)", "Glass", "Cello", "Your Sample", and values no choice has.
    const std::pair<int, int> cases[] = { { 0, 18 }, { 1, 0 }, { 17, 16 }, { 18, 18 }, { -3, 18 }, { 40, 18 } };
    // Choices 1 to 17 map to the sound one below, so 17 gives 16. Automatic, the user's sample at
    // 18 and values outside the list all give 18.
    for (const auto& [choice, sound] : cases)
    {
        w::WriteInputs in;
        in.soundChoice = choice;
        juce::Random random (3);
        EXPECT_EQ (w::writeRequest (in, random).options.sound, sound) << choice;
    }
}

TEST (WriteRequest, CarriesTheRenderSettingsWeatherLibrarySwitchesAndASeed)
{
    w::WriteInputs in;
    in.prompt = "lofi with piano and flute";
    // The four amounts differ and the two switches are opposite, so a request that swapped fields
    // would show up.
    in.nostalgia = 0.9f;
    in.space = 0.1f;
    in.warmth = 0.7f;
    in.echo = 0.0f;
    in.useSamples = false;
    in.samplesOnly = true;
    in.weather.rain = 4.0f;
    in.weather.thunder = true;

    juce::Random random (99);
    const auto r = w::writeRequest (in, random);
    EXPECT_EQ (r.render.sampleRate, 48000.0);
    EXPECT_EQ (r.render.nostalgia, 0.9f);
    EXPECT_EQ (r.render.space, 0.1f);
    EXPECT_EQ (r.render.warmth, 0.7f);
    EXPECT_EQ (r.render.echo, 0.0f);
    EXPECT_EQ (r.weather, in.weather);
    EXPECT_FALSE (r.useMySamples);
    EXPECT_TRUE (r.samplesOnly);
    EXPECT_FALSE (r.options.instruments.empty()) << "the instruments named become wishes";

    // Seeds stay below 2^30 and follow the random source.
    juce::Random again (99);
    // An equal generator state has to yield an equal seed, which lets a request be reproduced.
    EXPECT_EQ (w::writeRequest (in, again).options.seed, r.options.seed);
    // One generator runs through 2000 requests, so the upper bound is tried on many draws and not
    // on a single lucky one.
    juce::Random many (5);
    for (int i = 0; i < 2000; ++i)
        ASSERT_LT (w::writeRequest (in, many).options.seed, 1u << 30);
}
} // namespace
