// The processor's own 39 host parameters. Ids, order, ranges, skews and defaults are what hosts and
// saved states store, so they never change; texts are what hosts show.

#include "plugin/SkyvendaleProcessor.h"

#include <cmath>
#include <memory>

namespace
{
// JUCE takes this number as part of each parameter's ID, and all of the processor's own parameters
// share it.
constexpr int versionHint = 1;

juce::ParameterID idOf (const char* id)
{
    return { id, versionHint };
}

// The value as hosts show it, by the unit: shares as percent, rain and snow with a decimal, degrees,
// signed decibels, pressure, and a plain rounded number with its unit for the rest.
juce::String valueText (float value, const juce::String& unit, float maximum)
{
    // Only a unitless knob whose top is at most 1 is scaled by 100, so 0.75 shows as "75 %".
    // "clouds" carries its own "%" with a top of 100, so its 55 falls through to the last line
    // unscaled.
    if (unit.isEmpty() && maximum <= 1.0f)
        return juce::String (juce::roundToInt (value * 100.0f)) + " %";
    if (unit == "mm" || unit == "cm")
        return juce::String (value, 1) + " " + unit;
    // The degree sign is two UTF-8 bytes, which a juce::String must be told to decode; a plain
    // char literal is expected to be ASCII.
    if (unit == "C")
        return juce::String (juce::roundToInt (value)) + juce::String (juce::CharPointer_UTF8 ("\xc2\xb0")) + "c";
    // The plus sign starts above 0.05, so a value that rounds to 0.0 isn't shown as a gain.
    if (unit == "dB")
        return (value > 0.05f ? "+" : "") + juce::String (value, 1) + " db";
    if (unit == "hPa")
        return juce::String (juce::roundToInt (value)) + " hpa";
    // Rounding affects only the text: "smpTune" at 0.4 shows "0 st" while the parameter keeps 0.4.
    return juce::String (juce::roundToInt (value)) + " " + unit;
}

// A continuous parameter; centre (above min) is the value at the middle of the knob's travel.
std::unique_ptr<juce::AudioParameterFloat> knob (const char* id, const char* name, float min, float max, float def, const char* unit,
                                                 float centre)
{
    juce::NormalisableRange<float> range (min, max, 0.0f, 1.0f);
    // JUCE maps knob position p to min + (max - min) * p^(1/skew), so this skew puts centre at p =
    // 0.5. For "rain", 0 to 12 with centre 2, it is log(0.5) / log(2/12), about 0.387. A centre at
    // or below min skips this and leaves the knob linear, which is what -1 does for ranges
    // starting at 0; it also keeps the logarithm's argument above zero.
    if (centre > min)
        range.skew = (float) (std::log (0.5) / std::log ((double) (centre - min) / (double) (max - min)));

    const juce::String unitText (unit);
    // The lambda owns its copy of the unit text and maximum, because the parameter calls it long
    // after this function has returned.
    auto attributes = juce::AudioParameterFloatAttributes().withLabel (unitText).withStringFromValueFunction (
        [unitText, max] (float v, int) { return valueText (v, unitText, max); });
    return std::make_unique<juce::AudioParameterFloat> (idOf (id), name, range, def, attributes);
}

std::unique_ptr<juce::AudioParameterBool> toggle (const char* id, const char* name, bool def)
{
    return std::make_unique<juce::AudioParameterBool> (idOf (id), name, def);
}

// The default is the first text, and the stored value is an index into the list, so inserting or
// reordering texts changes what saved values mean.
std::unique_ptr<juce::AudioParameterChoice> choice (const char* id, const char* name, const juce::StringArray& texts)
{
    return std::make_unique<juce::AudioParameterChoice> (idOf (id), name, texts, 0);
}
} // namespace

// The order here must match ownParameterIds() and the numbers passed to own(): "live" is 0,
// "keymode" 9, "temp" 10 and "smpTune" 38.
juce::AudioProcessorValueTreeState::ParameterLayout SkyvendaleProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (toggle ("live", "Live Weather", true));
    layout.add (toggle ("play", "Play", false));
    layout.add (choice ("songkey", "Song Key", { "Auto", "C", "C#/Db", "D", "D#/Eb", "E", "F", "F#/Gb", "G", "G#/Ab", "A", "A#/Bb", "B" }));
    layout.add (choice ("songmode", "Song Scale", { "Auto", "Major", "Minor" }));
    layout.add (choice ("songstyle", "Song Style", { "auto", "dusty", "boom bap", "trap", "house", "brushes", "electronic" }));
    layout.add (toggle ("usesamples", "Use My Samples", true));
    layout.add (toggle ("songplay", "Play Song With DAW", true));
    layout.add (toggle ("samplesonly", "Samples Only", false));
    layout.add (toggle ("dawtempo", "Song At DAW Tempo", true));
    // Index 0 is "play" and 1 is "chord", which is why the audio code tests own (9) > 0.5f for
    // chord mode.
    layout.add (choice ("keymode", "Keyboard", { "play", "chord" }));

    // With a minimum of -20, the centre of -1 is above min and does bend the range: the middle of
    // the travel is -1 degrees. The same holds for "gain" and "smpTune".
    layout.add (knob ("temp", "Temperature", -20.0f, 40.0f, 16.0f, "C", -1.0f));
    layout.add (knob ("rain", "Rain", 0.0f, 12.0f, 0.8f, "mm", 2.0f));
    layout.add (knob ("snow", "Snow", 0.0f, 4.0f, 0.0f, "cm", 0.8f));
    layout.add (knob ("wind", "Wind", 0.0f, 80.0f, 12.0f, "km/h", 25.0f));
    layout.add (knob ("clouds", "Clouds", 0.0f, 100.0f, 55.0f, "%", -1.0f));
    layout.add (knob ("pressure", "Pressure", 970.0f, 1045.0f, 1012.0f, "hPa", -1.0f));
    layout.add (knob ("humidity", "Humidity", 0.0f, 100.0f, 70.0f, "%", -1.0f));
    layout.add (toggle ("daylight", "Daylight", true));
    layout.add (toggle ("thunder", "Thunder", false));

    layout.add (choice ("key", "Key", { "Auto", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" }));
    layout.add (choice ("scale", "Scale", { "Auto", "Major", "Lydian", "Mixolydian", "Dorian", "Minor" }));
    // "Your Sample" is index 18, the number publishSample() selects after loading a file, so the
    // two must change together.
    layout.add (
        choice ("sound", "Sound",
                { "Auto (weather picks)", "Glass", "Choir", "Felt Piano", "Music Box", "Nylon Guitar", "Tape Strings", "Vapor Synth",
                  "Rhodes", "Kalimba", "Vibes", "Ocarina", "Celesta", "Harp", "Marimba", "Melodica", "Organ", "Cello", "Your Sample" }));
    layout.add (knob ("pad", "Chords", 0.0f, 1.0f, 0.75f, "", -1.0f));
    // runSampler() divides this by 0.7 to get a level of 1 at the default.
    layout.add (knob ("drops", "Melody", 0.0f, 1.0f, 0.7f, "", -1.0f));
    layout.add (knob ("bass", "Bass", 0.0f, 1.0f, 0.45f, "", -1.0f));
    layout.add (knob ("grain", "Grain Size", 20.0f, 400.0f, 140.0f, "ms", 120.0f));
    layout.add (knob ("texture", "Scatter", 0.0f, 1.0f, 0.35f, "", -1.0f));
    // runSampler() subtracts 0.3 from both "sparkle" and "position", so at these defaults the
    // octave layer is silent and the start amount is zero.
    layout.add (knob ("sparkle", "Sparkle", 0.0f, 1.0f, 0.3f, "", -1.0f));
    layout.add (knob ("position", "Position", 0.0f, 1.0f, 0.3f, "", -1.0f));
    layout.add (knob ("warmth", "Warmth", 0.0f, 1.0f, 0.4f, "", -1.0f));
    layout.add (knob ("echo", "Echo", 0.0f, 1.0f, 0.3f, "", -1.0f));
    layout.add (knob ("space", "Space", 0.0f, 1.0f, 0.6f, "", -1.0f));
    layout.add (knob ("shimmer", "Shimmer", 0.0f, 1.0f, 0.35f, "", -1.0f));
    layout.add (knob ("atmos", "Atmosphere", 0.0f, 1.0f, 0.2f, "", -1.0f));
    layout.add (knob ("gain", "Volume", -24.0f, 6.0f, 0.0f, "dB", -1.0f));
    layout.add (knob ("nostalgia", "Nostalgia", 0.0f, 1.0f, 0.2f, "", -1.0f));
    layout.add (knob ("smpStart", "Sample Start", 0.0f, 1.0f, 0.0f, "", -1.0f));
    layout.add (knob ("smpEnd", "Sample End", 0.0f, 1.0f, 1.0f, "", -1.0f));
    layout.add (knob ("smpTune", "Sample Tune", -12.0f, 12.0f, 0.0f, "st", -1.0f));

    // Added after the 39 own parameters, so their positions stay 0 to 38.
    sv::automation::addParams (layout);
    return layout;
}

const juce::StringArray& SkyvendaleProcessor::ownParameterIds()
{
    // Built once on the first call, so the returned reference stays valid for later callers.
    static const juce::StringArray ids{ "live",        "play",     "songkey",  "songmode", "songstyle", "usesamples", "songplay",
                                        "samplesonly", "dawtempo", "keymode",  "temp",     "rain",      "snow",       "wind",
                                        "clouds",      "pressure", "humidity", "daylight", "thunder",   "key",        "scale",
                                        "sound",       "pad",      "drops",    "bass",     "grain",     "texture",    "sparkle",
                                        "position",    "warmth",   "echo",     "space",    "shimmer",   "atmos",      "gain",
                                        "nostalgia",   "smpStart", "smpEnd",   "smpTune" };
    return ids;
}

sv::Weather SkyvendaleProcessor::getManualWeather() const
{
    sv::Weather w;
    w.temperature = own (10);
    w.rain = own (11);
    w.snow = own (12);
    w.wind = own (13);
    w.clouds = own (14);
    w.pressure = own (15);
    w.humidity = own (16);
    w.daylight = own (17) > 0.5f;
    w.thunder = own (18) > 0.5f;
    // All three conditions must hold: rain 0, humidity 96 and clouds 81 give fog, while the
    // default humidity of 70 doesn't.
    w.fog = w.rain < 0.1f && w.humidity > 95.0f && w.clouds > 80.0f;
    // The first match wins, so thunder outranks snow, and snow outranks rain: snow 1 with rain 5
    // gives 73. The defaults, rain 0.8 without snow or thunder, give 61. Fog doesn't influence the
    // code.
    w.code = w.thunder ? 95 : w.snow > 0.05f ? 73 : w.rain > 0.05f ? 61 : w.clouds > 85.0f ? 3 : 1;
    return w;
}
