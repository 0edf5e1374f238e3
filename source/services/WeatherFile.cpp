// The forgiving weather reader: every field is optional, and one of the wrong type is passed over.

#include "services/WeatherFile.h"

#include "base/JsonText.h"

#include <cmath>
#include <limits>

namespace sv
{
namespace
{
    // The first of names holding a usable number wins.
    void readNumber (const juce::var& json, std::initializer_list<const char*> names, float& field)
    {
        // A name that is missing, of the wrong type or not finite only moves the search on: with
        // "temperature": "mild" and "temp": 12 the field becomes 12. If no name fits, field keeps
        // what it held.
        for (auto* name : names)
        {
            const auto& value = json[name];
            if (value.isInt() || value.isInt64() || value.isDouble())
            {
                const double d = value;
                if (std::isfinite (d))
                {
                    field = (float) d;
                    return;
                }
            }
        }
    }

    void readFlag (const juce::var& json, const char* name, bool& field)
    {
        const auto& value = json[name];
        // A whole number counts as a flag, 0 for false and anything else for true; 1.0 or "true"
        // as text leaves the field alone.
        if (value.isBool() || value.isInt())
            field = (bool) value;
    }
} // namespace

Weather weatherFromJson (const juce::var& json)
{
    Weather w;
    if (json.getDynamicObject() == nullptr) // isObject() holds for arrays too
        return w;
    readNumber (json, { "temperature", "temp" }, w.temperature);
    readNumber (json, { "rain" }, w.rain);
    readNumber (json, { "snow" }, w.snow);
    readNumber (json, { "wind" }, w.wind);
    readNumber (json, { "windDirection", "windDir" }, w.windDirection);
    readNumber (json, { "clouds" }, w.clouds);
    readNumber (json, { "pressure" }, w.pressure);
    readNumber (json, { "humidity" }, w.humidity);
    readFlag (json, "daylight", w.daylight);
    readFlag (json, "thunder", w.thunder);
    readFlag (json, "fog", w.fog);
    if (const auto& code = json["code"]; code.isInt() || code.isInt64() || code.isDouble())
    {
        const double d = code;
        // The range is tested before the cast, because converting a double that does not fit an
        // int is undefined. 61.7 becomes 61, and 3000000000 leaves the default.
        if (std::isfinite (d) && std::abs (d) <= (double) std::numeric_limits<int>::max())
            w.code = (int) d;
    }
    return w;
}

// The names must match those weatherFromJson looks up, or a value written here is silently lost on
// reading back.
juce::var weatherToJson (const Weather& w)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("temperature", w.temperature);
    o->setProperty ("rain", w.rain);
    o->setProperty ("snow", w.snow);
    o->setProperty ("wind", w.wind);
    o->setProperty ("windDirection", w.windDirection);
    o->setProperty ("clouds", w.clouds);
    o->setProperty ("pressure", w.pressure);
    o->setProperty ("humidity", w.humidity);
    o->setProperty ("daylight", w.daylight);
    o->setProperty ("thunder", w.thunder);
    o->setProperty ("fog", w.fog);
    o->setProperty ("code", w.code);
    return juce::var (o);
}

juce::Result readWeatherFile (const juce::File& file, Weather& weather)
{
    // Reset first, so both failure returns leave defaults and nothing of the caller's earlier
    // weather.
    weather = Weather();
    juce::var json;
    if (auto read = readJsonFile (file, json); read.failed())
        return read;
    // Checked here as well because weatherFromJson answers an array or a bare number with plain
    // defaults, which would look like success.
    if (json.getDynamicObject() == nullptr)
        return juce::Result::fail ("the weather file must hold a JSON object");
    weather = weatherFromJson (json);
    return juce::Result::ok();
}
} // namespace sv
