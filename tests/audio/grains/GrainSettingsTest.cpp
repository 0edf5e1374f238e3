/*
 * Checks the grain settings' step and envelope tables and their conversion to and from JSON.
 * Writing must give a fixed key order, full arrays and exact float values. Reading starts from the
 * defaults and takes over what it can use, so partial, mistyped or out-of-range input still yields
 * a complete record. Round trips through the object and through text tie the two directions
 * together.
 */
#include "audio/grains/GrainSettingsJson.h"

#include <gtest/gtest.h>

using namespace sv::grains;

namespace
{
juce::var parse (const char* json)
{
    // Text that is not valid JSON gives a void var here and no error, which is what the tests of
    // unreadable input rely on.
    return juce::JSON::parse (juce::String (json));
}

// A record far from the defaults, so a field that is not written or not read back shows up as a
// difference in the round trip.
Settings unusual()
{
    Settings s;
    s.mode = modeKeys;
    s.sync = false;
    s.knob = { 0.1f, 333.3f, 0.7f, 0.9f, 0.01f, -7.5f };
    s.link = { false, true, false, true, false, true };
    for (size_t c = 0; c < (size_t) maxChops; ++c)
    {
        // c * 7 + k differs for every pair because k stays below 7, so swapped rows or columns
        // cannot go unnoticed.
        for (size_t k = 0; k < (size_t) numKnobs; ++k)
            s.chop[c][k] = 0.013f * (float) (c * 7 + k);
        s.cellOn[c] = c % 3 != 0;
        // Cells point at the chops in reverse, 15 down to 0, unlike the default where cell c plays
        // chop c.
        s.cellChop[c] = (int) (15 - c);
    }
    s.chops = 16;
    s.clock = 16;
    s.env = 4;
    s.reverse = s.choke = s.hpOn = s.lpOn = true;
    s.hpHz = 345.6f;
    s.lpHz = 12345.6f;
    s.hpRes = 0.3f;
    s.lpRes = 0.9f;
    s.drive = 0.42f;
    s.filterMix = 0.5f;
    s.outputDb = -12.3f;
    s.trimStart = 0.125f;
    s.trimEnd = 0.875f;
    return s;
}
} // namespace

TEST (GrainSettings, StepAndNameTablesClampTheirIndex)
{
    // Steps are in quarter-note beats: a 1/32 is 1/8 beat, and its triplet is two thirds of that,
    // 1/12. The last step, named "2", is 8 beats, or two bars of four.
    EXPECT_DOUBLE_EQ (divBeats (0), 1.0 / 12.0);
    EXPECT_DOUBLE_EQ (divBeats (4), 0.25);
    EXPECT_DOUBLE_EQ (divBeats (9), 0.75);
    EXPECT_DOUBLE_EQ (divBeats (16), 8.0);
    // An index outside the table takes the nearest end, for the lengths as well as the names.
    EXPECT_DOUBLE_EQ (divBeats (-5), divBeats (0));
    EXPECT_DOUBLE_EQ (divBeats (99), divBeats (16));
    EXPECT_EQ (divName (4), "1/16");
    EXPECT_EQ (divName (6), "1/16D");
    EXPECT_EQ (divName (11), "1/2T");
    EXPECT_EQ (divName (-1), "1/32T");
    EXPECT_EQ (divName (17), "2");
    EXPECT_EQ (envName (0), "gaussian");
    EXPECT_EQ (envName (3), "trapezoid");
    EXPECT_EQ (envName (9), "square");
    EXPECT_EQ (envName (-2), "gaussian");
}

TEST (GrainSettings, WritesAllKeysInOrderWithFullArrays)
{
    auto v = toVar (Settings{});
    auto* o = v.getDynamicObject();
    ASSERT_NE (o, nullptr);
    const char* keys[] = { "mode", "sync", "chops", "clock", "knob",  "link",  "cells", "chop",      "env",      "reverse",   "choke",
                           "hpOn", "lpOn", "hpHz",  "lpHz",  "hpRes", "lpRes", "drive", "filterMix", "outputDb", "trimStart", "trimEnd" };
    auto& props = o->getProperties();
    ASSERT_EQ (props.size(), 22);
    // Properties keep the order in which they were set, so this pins the order of the keys in the
    // file.
    for (int i = 0; i < 22; ++i)
        EXPECT_EQ (props.getName (i).toString(), keys[i]);

    // The types matter as well as the values: a switch must be written as a bool and a choice as
    // an integer.
    EXPECT_TRUE (v["mode"].isInt());
    EXPECT_TRUE (v["sync"].isBool());
    EXPECT_EQ (v["knob"].size(), 6);
    EXPECT_EQ (v["link"].size(), 6);
    ASSERT_EQ (v["cells"].size(), 16);
    ASSERT_EQ (v["chop"].size(), 16);
    for (int c = 0; c < 16; ++c)
    {
        EXPECT_EQ (v["cells"][c].size(), 2);
        EXPECT_TRUE (v["cells"][c][0].isBool());
        EXPECT_TRUE (v["cells"][c][1].isInt());
        EXPECT_EQ ((int) v["cells"][c][1], c);
        EXPECT_EQ (v["chop"][c].size(), 6);
    }

    // Floats are widened, not re-rounded: 0.3f is the double 0.30000001192092896.
    EXPECT_EQ ((double) v["knob"][3], (double) 0.3f);
    // Shows that the comparison above means something: the nearest double to 0.3 is a different
    // number, so rounding while writing would be caught.
    EXPECT_NE ((double) v["knob"][3], 0.3);

    // Switched-off cells are still two-element entries.
    Settings off;
    off.cellOn.fill (false);
    EXPECT_EQ (toVar (off)["cells"][5].size(), 2);
    EXPECT_FALSE ((bool) toVar (off)["cells"][5][0]);
}

TEST (GrainSettings, RoundTripsThroughObjectAndText)
{
    for (const auto& s : { Settings{}, unusual() })
    {
        // The object form is tested apart from the text, so a failure in the next check alone
        // points to how numbers are printed or parsed.
        EXPECT_EQ (fromVar (toVar (s)), s);
        auto text = juce::JSON::toString (toVar (s), true);
        EXPECT_EQ (fromVar (juce::JSON::parse (text)), s) << text;
    }
}

TEST (GrainSettings, ReadsForgivingly)
{
    // The defaults serve as the reference for whatever an input leaves out.
    const Settings d;

    // Anything that is not an object gives the defaults.
    for (auto* text : { "", "not json", "[1, 2]", "42", "null", "\"mode\"" })
        EXPECT_EQ (fromVar (parse (text)), d) << text;

    // Indices are clamped, so clock 99 becomes 16 and -3 becomes 0, while a chop count of 12 falls
    // back to 8. Drive and output level are taken as they are, even at 5 and -500. Text is
    // converted where possible: "2" reads as 2, "abc" as 0. A null keeps the default, and a number
    // too large for a float becomes the largest float.
    const struct
    {
        const char* json;
        // Each predicate looks only at the fields its input is about.
        std::function<bool (const Settings&)> holds;
    } cases[] = {
        { R"({"chops": 12})", [] (const Settings& s) { return s.chops == 8; } },
        { R"({"chops": 16})", [] (const Settings& s) { return s.chops == 16; } },
        { R"({"clock": 99})", [] (const Settings& s) { return s.clock == 16; } },
        { R"({"clock": -3})", [] (const Settings& s) { return s.clock == 0; } },
        { R"({"clock": 1e300})", [] (const Settings& s) { return s.clock == 16; } },
        { R"({"mode": -1})", [] (const Settings& s) { return s.mode == 0; } },
        { R"({"mode": 7})", [] (const Settings& s) { return s.mode == 2; } },
        { R"({"mode": "2"})", [] (const Settings& s) { return s.mode == 2; } },
        { R"({"env": 9})", [] (const Settings& s) { return s.env == 4; } },
        { R"({"hpHz": "abc"})", [] (const Settings& s) { return s.hpHz == 0.0f; } },
        { R"({"hpHz": 1e300})", [] (const Settings& s) { return s.hpHz == std::numeric_limits<float>::max(); } },
        { R"({"lpHz": null})", [d] (const Settings& s) { return s.lpHz == d.lpHz; } },
        { R"({"sync": 0})", [] (const Settings& s) { return !s.sync; } },
        { R"({"reverse": "true"})", [] (const Settings& s) { return s.reverse; } },
        { R"({"drive": 5, "outputDb": -500})", [] (const Settings& s) { return s.drive == 5.0f && s.outputDb == -500.0f; } },
        { R"({"knob": [0.5, 200, 0.25]})",
          [d] (const Settings& s)
          {
              // Three values replace the first three knobs and the rest keep their defaults. With
              // no chop key, every chop row is filled from the resulting knobs, so rows 0 and 9
              // equal them.
              return s.knob[0] == 0.5f && s.knob[1] == 200.0f && s.knob[2] == 0.25f && s.knob[3] == d.knob[3] && s.knob[5] == d.knob[5] &&
                     s.chop[9] == s.knob && s.chop[0] == s.knob;
          } },
        { R"({"knob": 5})", [d] (const Settings& s) { return s.knob == d.knob; } },
        { R"({"knob": [1, 2, 3, 4, 5, 6, 7, 8]})", [] (const Settings& s) { return s.knob[5] == 6.0f; } },
        { R"({"link": [false]})", [] (const Settings& s) { return !s.link[0] && s.link[1]; } },
        { R"({"cells": [[false, 3]]})", [d] (const Settings& s)
          { return !s.cellOn[0] && s.cellChop[0] == 3 && s.cellOn[1] && s.cellChop[1] == 1 && s.cellChop[15] == 15; } },
        { R"({"cells": [7, [false], [true, 9]]})", [] (const Settings& s)
          { return s.cellOn[0] && s.cellChop[0] == 0 && !s.cellOn[1] && s.cellChop[1] == 1 && s.cellChop[2] == 9; } },
        { R"({"cells": "x"})", [d] (const Settings& s) { return s.cellOn == d.cellOn && s.cellChop == d.cellChop; } },
        { R"({"knob": [0.2], "chop": [[0.9], 5, [0, 1, 2, 3, 4, 5, 6]]})",
          [] (const Settings& s) {
              // Rows start from the knobs as read, here 0.2 followed by defaults, and are then
              // overlaid: row 0 changes only its first value, row 1 is not an array and stays as
              // it was, row 2 ignores its seventh value, and the absent row 3 keeps 0.2.
              return s.chop[0][0] == 0.9f && s.chop[0][1] == 120.0f && s.chop[1][0] == 0.2f && s.chop[2][5] == 5.0f && s.chop[3][0] == 0.2f;
          } },
        { R"({"name": "My preset", "mode": 0})", [] (const Settings& s) { return s.mode == 0; } },
    };
    for (auto& c : cases)
        EXPECT_TRUE (c.holds (fromVar (parse (c.json)))) << c.json;
}

TEST (GrainSettings, OlderFormsKeepWhatTheyLack)
{
    // A form from before the filters, trim and per-chop values: everything it lacks stays default.
    auto s = fromVar (parse (R"({"mode": 0, "sync": false, "knob": [0.4, 80, 0.5, 0.2, 0.1, 3], "env": 2})"));
    Settings expected;
    expected.mode = 0;
    expected.sync = false;
    expected.knob = { 0.4f, 80.0f, 0.5f, 0.2f, 0.1f, 3.0f };
    // The chop rows follow the knobs that were read, not the default knobs, so an older form
    // sounds the same in every cell.
    expected.chop = Settings::filledRows (expected.knob);
    expected.env = 2;
    EXPECT_EQ (s, expected);
}
