// The host-automation parameters: ids, order, ranges, skews and defaults are what hosts store in
// automation lanes and saved states, so they never change; texts are what hosts show.

#include "plugin/AutomationSync.h"

#include "song/model/ChainKnobs.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace sv::automation
{
namespace
{
    // Builds the parameter layout a host sees and turns grain values back into settings. addParams
    // appends the grains group, then the master's and the tracks', sending each continuous
    // parameter through floatParam for its range, skew, clamped default and text. Defaults come
    // from default-constructed Settings and VocalChain objects. grainSet goes the other way, from
    // a value in a parameter's own units to a settings field. grainFloats, grainIds, grainDefault
    // and grainSet share one index order, so they must change together.
    constexpr int versionHint = 2;
    const juce::String separator (" | ");

    struct GrainFloat
    {
        const char* id;
        const char* name;
        float min, max, centre;
        const char* unit;
    };

    // The continuous grain parameters, in index order (0-13).
    constexpr GrainFloat grainFloats[] = {
        { "g_rate", "Grains Rate", 0.0f, 1.0f, -1.0f, "" },
        { "g_length", "Grains Length", 10.0f, 1000.0f, 180.0f, "ms" },
        { "g_position", "Grains Position", 0.0f, 1.0f, -1.0f, "" },
        { "g_space", "Grains Space", 0.0f, 1.0f, -1.0f, "" },
        { "g_chaos", "Grains Chaos", 0.0f, 1.0f, -1.0f, "" },
        { "g_tune", "Grains Tune", -24.0f, 24.0f, -1.0f, "st" },
        { "g_lowcut", "Grains Low Cut", 20.0f, 2000.0f, 200.0f, "Hz" },
        { "g_highcut", "Grains High Cut", 400.0f, 20000.0f, 4000.0f, "Hz" },
        { "g_res", "Grains Resonance", 0.0f, 1.0f, -1.0f, "" },
        { "g_drive", "Grains Drive", 0.0f, 1.0f, -1.0f, "" },
        { "g_filtermix", "Grains Filter Mix", 0.0f, 1.0f, -1.0f, "" },
        { "g_output", "Grains Output", -30.0f, 6.0f, -1.0f, "dB" },
        { "g_start", "Grains Start", 0.0f, 1.0f, -1.0f, "" },
        { "g_end", "Grains End", 0.0f, 1.0f, -1.0f, "" },
    };
    constexpr int numGrainFloats = (int) std::size (grainFloats);

    juce::String valueText (float v, const juce::String& unit, float min, float max)
    {
        if (unit.isEmpty())
            return juce::String (juce::roundToInt ((v - min) / (max - min) * 100.0f)) + " %";
        if (unit == "Hz")
            return v >= 1000.0f ? juce::String (v / 1000.0f, 1) + " kHz" : juce::String (juce::roundToInt (v)) + " Hz";
        // The sign threshold is half the last printed digit, so 0.04 prints without a plus while
        // 0.06 prints as "+0.1 dB"; the "st" case does the same with two decimals and 0.005.
        if (unit == "dB")
            return (v > 0.05f ? "+" : "") + juce::String (v, 1) + " dB";
        if (unit == "st")
            return (v > 0.005f ? "+" : "") + juce::String (v, 2) + " st";
        if (unit == "pan")
        {
            // Pan runs from -1 to 1: -0.25 gives "L 25", and less than 0.01 to either side reads
            // as the centre instead of "R 0".
            const float magnitude = std::abs (v);
            if (magnitude < 0.01f)
                return "centre";
            return (v < 0.0f ? "L " : "R ") + juce::String (juce::roundToInt (magnitude * 100.0f));
        }
        return juce::String (juce::roundToInt (v)) + " " + unit;
    }

    // A continuous parameter; centre (above min) is the value at the middle of the knob's travel.
    std::unique_ptr<juce::AudioParameterFloat> floatParam (const juce::String& id, const juce::String& name, float min, float max,
                                                           float def, float centre, const juce::String& unit)
    {
        juce::NormalisableRange<float> range (min, max, 0.0f, 1.0f);
        // Solves for the skew that puts centre at half travel. For the grain length, 10 to 1000
        // with centre 180, the proportion is 170 / 990 = 0.172 and the skew log 0.5 / log 0.172 =
        // 0.39. The guard also keeps zero and negative numbers out of the logarithm.
        if (centre > min)
            range.skew = (float) (std::log (0.5) / std::log ((double) (centre - min) / (double) (max - min)));

        // The word pan only selects a format in valueText, so it is not passed on as a label. The
        // lambda captures copies because the parameter calls it after this function has returned.
        auto attributes = juce::AudioParameterFloatAttributes()
                              .withLabel (unit == "pan" ? juce::String() : unit)
                              .withStringFromValueFunction ([unit, min, max] (float v, int) { return valueText (v, unit, min, max); });
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{ id, versionHint }, name, range, std::clamp (def, min, max),
                                                            attributes);
    }

    // Serves the continuous indices 0 to 13 only and checks nothing. Indices from numKnobs on are
    // shifted down into fields: with the six knobs grainSet assumes, index 11 reads fields[5], the
    // output level.
    float grainDefault (const sv::grains::Settings& s, int index)
    {
        if (index < sv::grains::numKnobs)
            return s.knob[(size_t) index];
        const float fields[] = { s.hpHz, s.lpHz, s.hpRes, s.drive, s.filterMix, s.outputDb, s.trimStart, s.trimEnd };
        return fields[index - sv::grains::numKnobs];
    }

    // Builds one group whose ids the Sync constructor composes again in the same way, such as
    // "t3_vol" for track 2. A change of the pattern here has to be made there too, since an id it
    // can't find gets no slot.
    void addTrackGroup (juce::AudioProcessorValueTreeState::ParameterLayout& layout, int track, const sv::song::VocalChain& chain)
    {
        const auto prefix = trackPrefix (track);
        const juce::String groupName = track == masterTrack ? juce::String ("Master") : "Track " + juce::String (track + 1);
        auto group = std::make_unique<juce::AudioProcessorParameterGroup> (prefix + "fx", groupName, separator);

        group->addChild (floatParam (prefix + "vol", groupName + " Volume", -30.0f, 6.0f, 0.0f, -1.0f, "dB"));
        group->addChild (floatParam (prefix + "pan", groupName + " Pan", -1.0f, 1.0f, 0.0f, -1.0f, "pan"));
        // The master has no mix effects. The filter starts at 0.5 because its 0 to 1 travel maps
        // to a tone of -1 to 1, so the middle is a tone of 0.
        if (track != masterTrack)
            for (const auto& fx : sv::song::mixFx())
                group->addChild (
                    floatParam (prefix + fx.id, groupName + " " + fx.name, 0.0f, 1.0f, fx.id == "filter" ? 0.5f : 0.0f, -1.0f, {}));
        for (const auto& fx : sv::song::chainFx())
            for (int k = 0; k < fx.knobs.size(); ++k)
                group->addChild (floatParam (prefix + fx.id + "_" + juce::String (k), groupName + " " + fx.name + " " + fx.knobs[k], 0.0f,
                                             1.0f, sv::song::chainGet (chain, fx.id, k), -1.0f, {}));
        layout.add (std::move (group));
    }
} // namespace

// Both the layout and the Sync constructor take their prefixes from here, which keeps the ids
// equal. The track number is not checked.
juce::String trackPrefix (int track)
{
    return track == masterTrack ? juce::String ("m_") : "t" + juce::String (track + 1) + "_";
}

// A position here is the index that grainSet and the sync's slots use: the first 14 follow
// grainFloats, the next three are choices and the last five switches.
const std::array<const char*, numGrainParams>& grainIds()
{
    static const std::array<const char*, numGrainParams> ids{
        "g_rate",  "g_length",  "g_position",  "g_space",  "g_chaos",    "g_tune",      "g_lowcut", "g_highcut",
        "g_res",   "g_drive",   "g_filtermix", "g_output", "g_start",    "g_end",       "g_mode",   "g_shape",
        "g_clock", "g_reverse", "g_sync",      "g_choke",  "g_lowcuton", "g_highcuton",
    };
    return ids;
}

void addParams (juce::AudioProcessorValueTreeState::ParameterLayout& layout)
{
    const sv::grains::Settings defaults;
    auto grains = std::make_unique<juce::AudioProcessorParameterGroup> ("grains", "Grains", separator);
    for (int i = 0; i < numGrainFloats; ++i)
    {
        const auto& row = grainFloats[i];
        grains->addChild (floatParam (row.id, row.name, row.min, row.max, grainDefault (defaults, i), row.centre, row.unit));
    }

    juce::StringArray clocks;
    for (int i = 0; i < sv::grains::numSteps; ++i)
        clocks.add (sv::grains::divName (i));
    auto choice = [] (const char* id, const char* name, const juce::StringArray& texts, int def) {
        return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID{ id, versionHint }, name, texts, def);
    };
    // The order of the texts gives the stored numbers: "hold" is 0 and "keys" is 2, the limits
    // grainSet clamps the mode to.
    grains->addChild (choice ("g_mode", "Grains Mode", { "hold", "step", "keys" }, defaults.mode));
    grains->addChild (choice ("g_shape", "Grains Shape", { "gaussian", "hann", "triangle", "trapezoid", "square" }, defaults.env));
    grains->addChild (choice ("g_clock", "Grains Step Clock", clocks, defaults.clock));

    auto toggle = [] (const char* id, const char* name, bool def) {
        return std::make_unique<juce::AudioParameterBool> (juce::ParameterID{ id, versionHint }, name, def);
    };
    grains->addChild (toggle ("g_reverse", "Grains Reverse", defaults.reverse));
    grains->addChild (toggle ("g_sync", "Grains Sync", defaults.sync));
    grains->addChild (toggle ("g_choke", "Grains Choke", defaults.choke));
    grains->addChild (toggle ("g_lowcuton", "Grains Low Cut On", defaults.hpOn));
    grains->addChild (toggle ("g_highcuton", "Grains High Cut On", defaults.lpOn));
    layout.add (std::move (grains));

    const sv::song::VocalChain chain;
    addTrackGroup (layout, masterTrack, chain);
    for (int t = 0; t < numTracks; ++t)
        addTrackGroup (layout, t, chain);
}

void grainSet (sv::grains::Settings& s, int index, float x) noexcept
{
    // Rounding first makes 1.6 select choice 2 and turns a switch on from 0.5 up; the continuous
    // cases use x unrounded.
    const int r = (int) std::lround (x);
    switch (index)
    {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
            s.knob[(size_t) index] = x;
            // A linked knob overwrites its column in every chop row; an unlinked one leaves the
            // rows' own values alone.
            if (s.link[(size_t) index])
                for (auto& row : s.chop)
                    row[(size_t) index] = x;
            break;
        case 6:
            s.hpHz = x;
            break;
        case 7:
            s.lpHz = x;
            break;
        case 8:
            s.hpRes = s.lpRes = x;
            break;
        case 9:
            s.drive = x;
            break;
        case 10:
            s.filterMix = x;
            break;
        case 11:
            s.outputDb = x;
            break;
        case 12:
            // The start yields to the end already stored: with trimEnd at 0.5, an x of 0.8 becomes
            // 0.49. Case 13 mirrors this for the end, so setting both can give different results
            // depending on which comes first.
            s.trimStart = std::min (x, s.trimEnd - 0.01f);
            break;
        case 13:
            s.trimEnd = std::max (x, s.trimStart + 0.01f);
            break;
        case 14:
            s.mode = std::clamp (r, 0, 2);
            break;
        case 15:
            s.env = std::clamp (r, 0, sv::grains::numEnvs - 1);
            break;
        case 16:
            s.clock = std::clamp (r, 0, sv::grains::numSteps - 1);
            break;
        case 17:
            s.reverse = r != 0;
            break;
        case 18:
            s.sync = r != 0;
            break;
        case 19:
            s.choke = r != 0;
            break;
        case 20:
            s.hpOn = r != 0;
            break;
        case 21:
            s.lpOn = r != 0;
            break;
        default:
            break;
    }
}
} // namespace sv::automation
