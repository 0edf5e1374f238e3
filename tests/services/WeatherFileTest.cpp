// The weather file reader: a table of JSON texts and the weather each gives, and the files it refuses.

#include "services/WeatherFile.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// createTempFile only picks an unused name, so the constructor has to create the directory itself.
// The destructor removes it with its contents, also when a failed ASSERT leaves the test early.
struct TempDir
{
    juce::File dir = juce::File::createTempFile ("weathertest");
    TempDir() { dir.createDirectory(); }
    ~TempDir() { dir.deleteRecursively(); }
};

// Starts from a default Weather, so a case names only the fields its JSON changes and the
// comparison still covers the rest.
sv::Weather with (std::function<void (sv::Weather&)> change)
{
    sv::Weather w;
    change (w);
    return w;
}
} // namespace

TEST (WeatherFile, ReadsWhatIsThereAndKeepsDefaultsForTheRest)
{
    const struct
    {
        const char* json;
        sv::Weather expected;
    } cases[] = {
        { "{}", {} },
        { R"({ "temperature": 30, "rain": 0, "snow": 2.5, "wind": 60, "windDirection": 90, "clouds": 0, "pressure": 990,
               "humidity": 40, "daylight": false, "thunder": true, "fog": true, "code": 95 })",
          with ([] (sv::Weather& w) { w = { 30.0f, 0.0f, 2.5f, 60.0f, 90.0f, 0.0f, 990.0f, 40.0f, false, true, true, 95 }; }) },
        { R"({ "temperature": -4.5, "code": 3 })", with (
                                                       [] (sv::Weather& w)
                                                       {
                                                           w.temperature = -4.5f;
                                                           w.code = 3;
                                                       }) },
        { R"({ "temp": 21, "windDir": 180 })", with (
                                                   [] (sv::Weather& w)
                                                   {
                                                       // "temp" and "windDir" are second spellings. The
                                                       // full name wins when both hold numbers (5 over 21
                                                       // in the next case), but "temperature": "hot" is no
                                                       // number, so there the 21 of "temp" counts.
                                                       w.temperature = 21.0f;
                                                       w.windDirection = 180.0f;
                                                   }) },
        { R"({ "temperature": 5, "temp": 21 })", with ([] (sv::Weather& w) { w.temperature = 5.0f; }) },
        { R"({ "temperature": "hot", "temp": 21 })", with ([] (sv::Weather& w) { w.temperature = 21.0f; }) },
        { R"({ "rain": "lots", "wind": null, "clouds": [ 1 ], "humidity": true, "pressure": { "hPa": 1 } })", {} },
        { R"({ "rain": 1e999, "snow": -1e999 })", {} },
        { R"({ "daylight": 0, "thunder": 1, "fog": "yes" })", with (
                                                                  [] (sv::Weather& w)
                                                                  {
                                                                      // Numbers serve as booleans, 0 as false and 1 as
                                                                      // true, while the text "yes" is ignored and leaves
                                                                      // fog at its default.
                                                                      w.daylight = false;
                                                                      w.thunder = true;
                                                                  }) },
        { R"({ "code": 2.9 })", with ([] (sv::Weather& w) { w.code = 2; }) },
        { R"({ "code": "3" })", {} },
        { R"({ "code": 1e300 })", {} },
        { R"({ "mood": "gloomy", "rain": 4 })", with ([] (sv::Weather& w) { w.rain = 4.0f; }) },
    };

    TempDir tmp;
    for (auto& c : cases)
    {
        auto file = tmp.dir.getChildFile ("weather.json");
        // The cases share one file name. If this write failed, the reader would see the previous
        // case's text, so the test stops here.
        ASSERT_TRUE (file.replaceWithText (c.json));
        sv::Weather read;
        // Plants a leftover value: a code missing from the JSON must come back as the default, not
        // as what the caller's struct held before.
        read.code = -1;
        const auto result = sv::readWeatherFile (file, read);
        EXPECT_TRUE (result.wasOk()) << c.json << ": " << result.getErrorMessage();
        EXPECT_TRUE (read == c.expected) << c.json;
    }
}

TEST (WeatherFile, RefusesFilesWithoutAnObjectAndSaysWhy)
{
    TempDir tmp;
    const struct
    {
        const char* name;
        const char* text; // nullptr: no such file
        // Compared as a prefix, so whatever follows the colon in the first two messages is left
        // open.
        const char* message;
    } cases[] = {
        { "none.json", nullptr, "no such file: " },
        { "broken.json", "not json", "not valid JSON: " },
        { "list.json", "[ 1, 2 ]", "the weather file must hold a JSON object" },
        { "empty.json", "", "the weather file must hold a JSON object" },
    };
    for (auto& c : cases)
    {
        auto file = tmp.dir.getChildFile (c.name);
        // A null text leaves the file absent, while "" creates an empty one. The empty file is
        // refused for holding no object, not as invalid JSON.
        if (c.text != nullptr)
            ASSERT_TRUE (file.replaceWithText (c.text));
        sv::Weather read;
        // A refused file must also reset the caller's struct, so this rain may not survive the
        // call.
        read.rain = 99.0f;
        const auto result = sv::readWeatherFile (file, read);
        EXPECT_TRUE (result.failed()) << c.name;
        EXPECT_TRUE (result.getErrorMessage().startsWith (c.message)) << c.name << ": " << result.getErrorMessage();
        EXPECT_TRUE (read == sv::Weather()) << c.name;
    }
    // The conversion reports no error: a value that is not an object simply gives the default
    // weather.
    EXPECT_TRUE (sv::weatherFromJson (juce::var ("rain")) == sv::Weather());
}

TEST (WeatherFile, WritesTheFormItReads)
{
    // The fractions -3.25 and 4.5 are exact in binary, so the exact comparison below cannot fail
    // through rounding.
    const sv::Weather w{ -3.25f, 0.0f, 4.5f, 33.0f, 125.0f, 90.0f, 998.0f, 85.0f, false, true, true, 96 };
    const auto json = sv::weatherToJson (w);
    EXPECT_EQ (json.getDynamicObject()->getProperties().size(), 12);
    // Goes through text instead of handing the var straight back, so number formatting and parsing
    // are covered too.
    EXPECT_EQ (sv::weatherFromJson (juce::JSON::parse (juce::JSON::toString (json))), w);
}
