// The processor's own host parameters: order, names, kinds, defaults, skews and the texts hosts show.

#include "PluginTestEnvironment.h"

#include <cmath>

namespace
{
using sv::plugin::HeadlessHost;

juce::RangedAudioParameter& param (SkyvendaleProcessor& p, const char* id)
{
    auto* found = p.parameters.getParameter (id);
    EXPECT_NE (found, nullptr) << id;
    return *found;
}

TEST (Parameters, TheOwnParametersComeFirstInTheirOrderWithNamesKindsAndVersionHintOne)
{
    HeadlessHost host;
    const auto& all = host.processor().getParameters();
    // At least 39, not exactly: other parameters may follow the processor's own, but none may come
    // before or between them.
    ASSERT_GE (all.size(), 39);

    struct Row
    {
        const char* id;
        const char* name;
        char kind; // b switch, c choice, f continuous
    };
    // The row order is part of the test, since row i is compared with the parameter at index i. A
    // new own parameter needs its row at the same place here and a higher count in the three
    // places that say 39.
    const Row rows[] = { { "live", "Live Weather", 'b' },
                         { "play", "Play", 'b' },
                         { "songkey", "Song Key", 'c' },
                         { "songmode", "Song Scale", 'c' },
                         { "songstyle", "Song Style", 'c' },
                         { "usesamples", "Use My Samples", 'b' },
                         { "songplay", "Play Song With DAW", 'b' },
                         { "samplesonly", "Samples Only", 'b' },
                         { "dawtempo", "Song At DAW Tempo", 'b' },
                         { "keymode", "Keyboard", 'c' },
                         { "temp", "Temperature", 'f' },
                         { "rain", "Rain", 'f' },
                         { "snow", "Snow", 'f' },
                         { "wind", "Wind", 'f' },
                         { "clouds", "Clouds", 'f' },
                         { "pressure", "Pressure", 'f' },
                         { "humidity", "Humidity", 'f' },
                         { "daylight", "Daylight", 'b' },
                         { "thunder", "Thunder", 'b' },
                         { "key", "Key", 'c' },
                         { "scale", "Scale", 'c' },
                         { "sound", "Sound", 'c' },
                         { "pad", "Chords", 'f' },
                         { "drops", "Melody", 'f' },
                         { "bass", "Bass", 'f' },
                         { "grain", "Grain Size", 'f' },
                         { "texture", "Scatter", 'f' },
                         { "sparkle", "Sparkle", 'f' },
                         { "position", "Position", 'f' },
                         { "warmth", "Warmth", 'f' },
                         { "echo", "Echo", 'f' },
                         { "space", "Space", 'f' },
                         { "shimmer", "Shimmer", 'f' },
                         { "atmos", "Atmosphere", 'f' },
                         { "gain", "Volume", 'f' },
                         { "nostalgia", "Nostalgia", 'f' },
                         { "smpStart", "Sample Start", 'f' },
                         { "smpEnd", "Sample End", 'f' },
                         { "smpTune", "Sample Tune", 'f' } };
    // Ties the table to the loop below, so a row added without raising the count stops the build
    // instead of going unchecked.
    static_assert (std::size (rows) == 39);

    for (int i = 0; i < 39; ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), rows[i].id) << i;
        // The 100 is the longest text the caller accepts, well above the longest name here, so no
        // name comes back cut.
        EXPECT_EQ (p->getName (100), rows[i].name) << i;
        EXPECT_EQ (p->getVersionHint(), 1) << rows[i].id;
        // Anything that is neither a switch nor a choice counts as continuous, so 'f' is the
        // remainder and not a check for a float parameter.
        const char kind = dynamic_cast<juce::AudioParameterBool*> (p) ? 'b' : dynamic_cast<juce::AudioParameterChoice*> (p) ? 'c' : 'f';
        EXPECT_EQ (kind, rows[i].kind) << rows[i].id;
        // The processor's own id list must keep the same order as the registered parameters,
        // because both are read with the same index.
        EXPECT_EQ (SkyvendaleProcessor::ownParameterIds()[i], rows[i].id);
    }
}

TEST (Parameters, AFreshInstanceHasTheDefaults)
{
    HeadlessHost host;
    auto& p = host.processor();
    // Values are in each parameter's own unit, not on the host's 0 to 1 scale: temp 16 is degrees,
    // a switch is 0 or 1, and a choice is the index of its text.
    const std::pair<const char*, float> defaults[] = {
        { "live", 1 },     { "play", 0 },        { "songkey", 0 },     { "songmode", 0 },    { "songstyle", 0 },   { "usesamples", 1 },
        { "songplay", 1 }, { "samplesonly", 0 }, { "dawtempo", 1 },    { "keymode", 0 },     { "temp", 16 },       { "rain", 0.8f },
        { "snow", 0 },     { "wind", 12 },       { "clouds", 55 },     { "pressure", 1012 }, { "humidity", 70 },   { "daylight", 1 },
        { "thunder", 0 },  { "key", 0 },         { "scale", 0 },       { "sound", 0 },       { "pad", 0.75f },     { "drops", 0.7f },
        { "bass", 0.45f }, { "grain", 140 },     { "texture", 0.35f }, { "sparkle", 0.3f },  { "position", 0.3f }, { "warmth", 0.4f },
        { "echo", 0.3f },  { "space", 0.6f },    { "shimmer", 0.35f }, { "atmos", 0.2f },    { "gain", 0 },        { "nostalgia", 0.2f },
        { "smpStart", 0 }, { "smpEnd", 1 },      { "smpTune", 0 },
    };
    for (auto& [id, value] : defaults)
        EXPECT_NEAR (p.parameters.getRawParameterValue (id)->load(), value, 1e-4) << id;
}

TEST (Parameters, ChoicesCarryTheirTexts)
{
    HeadlessHost host;
    auto& p = host.processor();
    // The cast is to a reference, so an id that is not a choice parameter throws and fails the
    // test at once.
    auto texts = [&] (const char* id) { return dynamic_cast<juce::AudioParameterChoice&> (param (p, id)).choices; };

    EXPECT_EQ (texts ("songkey").size(), 13);
    // Both key lists have this note at index 2 but spell it differently: the song's key gives both
    // names, the weather sound's key only the sharp.
    EXPECT_EQ (texts ("songkey")[2], "C#/Db");
    EXPECT_EQ (texts ("key")[2], "C#");
    // Joining the texts checks their number, spelling and order in one comparison. Order matters
    // because a choice's value is its index.
    EXPECT_EQ (texts ("songmode").joinIntoString ("|"), "Auto|Major|Minor");
    EXPECT_EQ (texts ("songstyle").joinIntoString ("|"), "auto|dusty|boom bap|trap|house|brushes|electronic");
    EXPECT_EQ (texts ("keymode").joinIntoString ("|"), "play|chord");
    EXPECT_EQ (texts ("scale").joinIntoString ("|"), "Auto|Major|Lydian|Mixolydian|Dorian|Minor");
    // With 19 entries the last index is 18, read below, so a wrong size ends the test here.
    ASSERT_EQ (texts ("sound").size(), 19);
    EXPECT_EQ (texts ("sound")[0], "Auto (weather picks)");
    EXPECT_EQ (texts ("sound")[18], "Your Sample");
}

TEST (Parameters, RangesUnitsAndSkews)
{
    HeadlessHost host;
    auto& p = host.processor();
    struct Row
    {
        const char* id;
        float min, max;
        const char* unit;
        float skew;
    };
    // A skew comes from the value wanted at half travel: ln 0.5 / ln ((middle - min) / (max -
    // min)). For temp with middle -1 that is ln 0.5 / ln (19 / 60) = 0.6028. Below 1 the low
    // values get more of the travel, above 1 the high ones, and 1 is linear.
    const Row rows[] = {
        { "temp", -20, 40, "C", 0.6028f },   { "gain", -24, 6, "dB", 2.6087f }, { "smpTune", -12, 12, "st", 0.8885f },
        { "rain", 0, 12, "mm", 0.3869f },    { "snow", 0, 4, "cm", 0.4307f },   { "wind", 0, 80, "km/h", 0.5959f },
        { "grain", 20, 400, "ms", 0.5192f }, { "clouds", 0, 100, "%", 1.0f },   { "pressure", 970, 1045, "hPa", 1.0f },
        { "humidity", 0, 100, "%", 1.0f },   { "pad", 0, 1, "", 1.0f },         { "smpEnd", 0, 1, "", 1.0f },
    };
    for (auto& r : rows)
    {
        auto& f = dynamic_cast<juce::AudioParameterFloat&> (param (p, r.id));
        EXPECT_FLOAT_EQ (f.range.start, r.min) << r.id;
        EXPECT_FLOAT_EQ (f.range.end, r.max) << r.id;
        // An interval of 0 means no steps, so a host can set any value in the range.
        EXPECT_EQ (f.range.interval, 0.0f) << r.id;
        EXPECT_NEAR (f.range.skew, r.skew, 1e-4) << r.id;
        EXPECT_EQ (f.getLabel(), r.unit) << r.id;
    }

    // The travel's middle: -1 degree, -1 semitone, and the given centres.
    const std::pair<const char*, float> middles[] = { { "temp", -1 }, { "smpTune", -1 }, { "gain", -1 },
                                                      { "rain", 2 },  { "wind", 25 },    { "grain", 120 } };
    // The same curve read the other way. For temp, 0.5 to the power 1 / 0.6028 is about 0.3167,
    // and -20 + 0.3167 * 60 = -1.
    for (auto& [id, value] : middles)
        EXPECT_NEAR (param (p, id).convertFrom0to1 (0.5f), value, 1e-3) << id;
}

TEST (Parameters, ValueTexts)
{
    HeadlessHost host;
    auto& p = host.processor();
    struct Row
    {
        const char* id;
        float value;
        const char* text;
    };
    // The degree literals are split before the "c" because c is a hex digit and would be read as
    // part of the \xb0 escape. The gain rows show that 0.04 gives "0.0 db" without a plus, while 2
    // gets one; -5.4 and -3.6 show rounding to the nearest whole number.
    const Row rows[] = {
        { "temp", -5.4f,
          "-5\xc2\xb0"
          "c" },
        { "temp", 16,
          "16\xc2\xb0"
          "c" },
        { "gain", 0.04f, "0.0 db" },
        { "gain", 2, "+2.0 db" },
        { "gain", -6.5f, "-6.5 db" },
        { "smpTune", -3.6f, "-4 st" },
        { "pressure", 1012.4f, "1012 hpa" },
        { "pad", 0.75f, "75 %" },
        { "rain", 0.8f, "0.8 mm" },
        { "snow", 1.26f, "1.3 cm" },
        { "wind", 12, "12 km/h" },
        { "clouds", 55, "55 %" },
        { "grain", 140, "140 ms" },
        { "smpStart", 0.333f, "33 %" },
    };
    for (auto& r : rows)
    {
        auto& q = param (p, r.id);
        // getText() takes the 0 to 1 value, so the real one is converted first. The expected text
        // is wrapped as UTF-8 because the degree sign is two bytes, which a plain char string
        // would not decode.
        EXPECT_EQ (q.getText (q.convertTo0to1 (r.value), 0), juce::String (juce::CharPointer_UTF8 (r.text))) << r.id << " " << r.value;
    }
}

TEST (Parameters, TheManualWeatherFollowsItsParameters)
{
    HeadlessHost host;
    auto& p = host.processor();
    // Hosts set parameters on the 0 to 1 scale, so the real value is converted on the way in.
    auto set = [&] (const char* id, float v) { param (p, id).setValueNotifyingHost (param (p, id).convertTo0to1 (v)); };

    auto w = p.getManualWeather();
    EXPECT_FLOAT_EQ (w.temperature, 16.0f);
    EXPECT_NEAR (w.rain, 0.8f, 1e-5);
    // None of the 39 own parameters sets a wind direction, so it is checked as a fixed value.
    EXPECT_EQ (w.windDirection, 250.0f);
    EXPECT_TRUE (w.daylight);
    EXPECT_EQ (w.code, 61);

    struct Case
    {
        float rain, snow, clouds, humidity;
        bool thunder;
        int code;
        bool fog;
    };
    // The rows overlap on purpose to show which condition wins: thunder over rain (95), snow over
    // rain (73), rain over clouds (61). With none of these the clouds decide, 3 at 90 % and 1 at
    // 50 %. Fog is a flag of its own: humidity 99 raises it and the code stays 3.
    const Case cases[] = {
        { 0.8f, 0, 55, 70, true, 95, false }, { 0.8f, 1, 55, 70, false, 73, false }, { 0.8f, 0, 55, 70, false, 61, false },
        { 0.0f, 0, 90, 70, false, 3, false }, { 0.0f, 0, 50, 70, false, 1, false },  { 0.0f, 0, 90, 99, false, 3, true },
    };
    // One processor serves all cases, so each sets all five parameters and nothing is left from
    // the case before.
    for (auto& c : cases)
    {
        set ("rain", c.rain);
        set ("snow", c.snow);
        set ("clouds", c.clouds);
        set ("humidity", c.humidity);
        set ("thunder", c.thunder ? 1.0f : 0.0f);
        w = p.getManualWeather();
        EXPECT_EQ (w.code, c.code) << c.rain << " " << c.snow << " " << c.clouds;
        EXPECT_EQ (w.fog, c.fog);
    }
}

TEST (Parameters, StateRoundTripsThroughTheFrameworkBlock)
{
    juce::MemoryBlock saved;
    {
        // The first host is gone before the second is made, so the wind value can only travel
        // through the saved block. 40 differs from the default 12, so a load that did nothing
        // would show.
        HeadlessHost host;
        auto& q = param (host.processor(), "wind");
        q.setValueNotifyingHost (q.convertTo0to1 (40.0f));
        host.processor().getStateInformation (saved);
    }
    // The framework's block starts with two 32-bit words, a magic number and a length, so it must
    // be longer than 8 bytes before the first word is read.
    ASSERT_GT (saved.getSize(), 8u);
    // The magic number is stored little-endian, so the expected value is swapped on a big-endian
    // machine.
    EXPECT_EQ (*static_cast<const juce::uint32*> (saved.getData()), juce::ByteOrder::swapIfBigEndian (0x21324356u));

    HeadlessHost again;
    again.processor().setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_NEAR (again.processor().parameters.getRawParameterValue ("wind")->load(), 40.0f, 1e-3);

    // The text does not start with the magic number. Wind must stay at 40, which shows that a
    // refused block keeps the current state and does not go back to the default 12.
    const char junk[] = "not a state";
    again.processor().setStateInformation (junk, (int) sizeof (junk)); // ignored, nothing breaks
    EXPECT_NEAR (again.processor().parameters.getRawParameterValue ("wind")->load(), 40.0f, 1e-3);
}
} // namespace
