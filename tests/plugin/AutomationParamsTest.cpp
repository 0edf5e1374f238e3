// The host-automation parameters behind the processor's own: groups, order, ids, names, ranges,
// skews, defaults and the texts hosts show.

#include "PluginTestEnvironment.h"

#include "plugin/AutomationSync.h"
#include "song/model/ChainKnobs.h"

namespace
{
using sv::plugin::HeadlessHost;

// Throws instead of returning null, so a missing id fails its own test with the id in the message
// and the tests after it still run.
juce::RangedAudioParameter& param (SkyvendaleProcessor& p, const juce::String& id)
{
    auto* found = p.parameters.getParameter (id);
    if (found == nullptr)
        throw std::runtime_error (("no parameter " + id).toStdString());
    return *found;
}

juce::String idAt (SkyvendaleProcessor& p, int position)
{
    // An index outside the list gives null from the JUCE array, and a cast of null is null too, so
    // a wrong position ends as an empty id in a failed comparison, not as a crash.
    auto* q = dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[position]);
    return q == nullptr ? juce::String() : q->getParameterID();
}

TEST (AutomationParams, TheTreeHolds599WithTheGroupsInOrderAndVersionHintTwo)
{
    HeadlessHost host;
    auto& p = host.processor();
    const auto& all = p.getParameters();
    // The processor's own 39 (0 to 38), then 22 for grains, 26 for the master and 16 x 32 for the
    // tracks: 39 + 22 + 26 + 512 = 599. It is an assert because the positions below rest on it.
    ASSERT_EQ (all.size(), 599);

    EXPECT_EQ (idAt (p, 38), "smpTune");
    EXPECT_EQ (idAt (p, 39), "g_rate");
    EXPECT_EQ (idAt (p, 60), "g_highcuton");
    EXPECT_EQ (idAt (p, 61), "m_vol");
    EXPECT_EQ (idAt (p, 62), "m_pan");
    EXPECT_EQ (idAt (p, 63), "m_eq_0");
    EXPECT_EQ (idAt (p, 598), "t16_limit_2");
    // The master has volume, pan and the 24 chain knobs but not the six mix knobs from warmth to
    // echo, which is why its group holds 26 and a track's group 32.
    EXPECT_EQ (p.parameters.getParameter ("m_filter"), nullptr);

    // Audio Unit builds order parameters by version hint first, so a hint of 2 keeps these behind
    // any parameter with a lower one.
    for (int i = 39; i < all.size(); ++i)
        EXPECT_EQ (all[i]->getVersionHint(), 2) << i;

    const auto& groups = p.getParameterTree().getSubgroups (false);
    ASSERT_EQ (groups.size(), 18);
    EXPECT_EQ (groups[0]->getID(), "grains");
    EXPECT_EQ (groups[0]->getName(), "Grains");
    EXPECT_EQ (groups[0]->getSeparator(), " | ");
    EXPECT_EQ (groups[0]->getParameters (false).size(), 22);
    EXPECT_EQ (groups[1]->getID(), "m_fx");
    EXPECT_EQ (groups[1]->getName(), "Master");
    EXPECT_EQ (groups[1]->getParameters (false).size(), 26);
    for (int t = 0; t < 16; ++t)
    {
        EXPECT_EQ (groups[t + 2]->getID(), "t" + juce::String (t + 1) + "_fx");
        EXPECT_EQ (groups[t + 2]->getName(), "Track " + juce::String (t + 1));
        EXPECT_EQ (groups[t + 2]->getParameters (false).size(), 32);
    }

    juce::StringArray grainIds, track1;
    for (auto* q : groups[0]->getParameters (false))
        grainIds.add (dynamic_cast<juce::RangedAudioParameter*> (q)->getParameterID());
    for (auto* q : groups[2]->getParameters (false))
        track1.add (dynamic_cast<juce::RangedAudioParameter*> (q)->getParameterID());
    // The order matters beyond the host's list: the automation mirror's grainSet takes a position
    // in it as its index, for example 12 for g_start and 16 for g_clock.
    EXPECT_EQ (grainIds.joinIntoString (" "), "g_rate g_length g_position g_space g_chaos g_tune g_lowcut g_highcut g_res g_drive "
                                              "g_filtermix g_output g_start g_end g_mode g_shape g_clock g_reverse g_sync g_choke "
                                              "g_lowcuton g_highcuton");
    EXPECT_EQ (track1.joinIntoString (" "),
               "t1_vol t1_pan t1_warmth t1_tape t1_chorus t1_filter t1_room t1_echo t1_eq_0 t1_eq_1 t1_eq_2 t1_eq_3 t1_comp_0 "
               "t1_comp_1 t1_sat_0 t1_sat_1 t1_sat_2 t1_deess_0 t1_deess_1 t1_width_0 t1_width_1 t1_delay_0 t1_delay_1 "
               "t1_delay_2 t1_delay_3 t1_reverb_0 t1_reverb_1 t1_reverb_2 t1_reverb_3 t1_limit_0 t1_limit_1 t1_limit_2");
}

TEST (AutomationParams, NamesRangesSkewsLabelsAndDefaults)
{
    HeadlessHost host;
    auto& p = host.processor();

    const std::pair<const char*, const char*> names[] = {
        { "t1_comp_0", "Track 1 Compressor Amount" }, { "m_reverb_2", "Master Reverb Pre-delay" },
        { "t16_filter", "Track 16 Filter" },          { "m_vol", "Master Volume" },
        { "g_clock", "Grains Step Clock" },           { "g_lowcuton", "Grains Low Cut On" },
    };
    for (auto& [id, name] : names)
        EXPECT_EQ (param (p, id).getName (100), name) << id;

    struct Row
    {
        const char* id;
        float min, max, skew, def;
        const char* label;
    };
    // The expected chain defaults are read from a default chain, so the table follows the model
    // when a default there changes.
    const sv::song::VocalChain chain;
    // A skew below 1 gives the low end more travel. With 0.3934, half travel on g_length is 10 +
    // 990 x 0.5^(1 / 0.3934), about 180 ms; with 3.2057, half travel on a volume is about -1 dB.
    const Row rows[] = {
        { "g_rate", 0, 1, 1.0f, 0.75f, "" },
        { "g_length", 10, 1000, 0.3934f, 120, "ms" },
        { "g_tune", -24, 24, 0.9422f, 0, "st" },
        { "g_lowcut", 20, 2000, 0.2891f, 120, "Hz" },
        { "g_highcut", 400, 20000, 0.4090f, 9000, "Hz" },
        { "g_output", -30, 6, 3.2057f, 0, "dB" },
        { "g_end", 0, 1, 1.0f, 1, "" },
        { "t7_vol", -30, 6, 3.2057f, 0, "dB" },
        { "m_pan", -1, 1, 1.0f, 0, "" },
        { "t2_filter", 0, 1, 1.0f, 0.5f, "" },
        { "t2_echo", 0, 1, 1.0f, 0, "" },
        { "t4_comp_0", 0, 1, 1.0f, chain.compAmount, "" },
        { "m_limit_2", 0, 1, 1.0f, sv::song::chainGet (chain, "limit", 2), "" },
        { "t9_eq_0", 0, 1, 1.0f, sv::song::chainGet (chain, "eq", 0), "" },
    };
    for (auto& r : rows)
    {
        auto& f = dynamic_cast<juce::AudioParameterFloat&> (param (p, r.id));
        EXPECT_FLOAT_EQ (f.range.start, r.min) << r.id;
        EXPECT_FLOAT_EQ (f.range.end, r.max) << r.id;
        EXPECT_NEAR (f.range.skew, r.skew, 1e-4) << r.id;
        // The default is held as a fraction of the travel and goes back through the range before
        // it is compared. It is read through the base class because AudioParameterFloat overrides
        // the getter as private.
        EXPECT_NEAR (f.convertFrom0to1 (static_cast<juce::AudioProcessorParameter&> (f).getDefaultValue()), r.def, 1e-4) << r.id;
        EXPECT_EQ (f.getLabel(), r.label) << r.id;
    }

    // Choices and switches default from a default grains settings record.
    auto& clock = dynamic_cast<juce::AudioParameterChoice&> (param (p, "g_clock"));
    EXPECT_EQ (clock.choices.size(), 17);
    EXPECT_EQ (clock.choices[0], "1/32T");
    EXPECT_EQ (clock.choices[16], "2");
    EXPECT_EQ (clock.getIndex(), 4);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (param (p, "g_mode")).getIndex(), 1);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (param (p, "g_shape")).getCurrentChoiceName(), "hann");
    EXPECT_TRUE (dynamic_cast<juce::AudioParameterBool&> (param (p, "g_sync")).get());
    EXPECT_FALSE (dynamic_cast<juce::AudioParameterBool&> (param (p, "g_reverse")).get());
}

TEST (AutomationParams, ValueTexts)
{
    HeadlessHost host;
    auto& p = host.processor();
    struct Row
    {
        const char* id;
        float value;
        const char* text;
    };
    // The values sit at the edges of the wording. 999.6 is below 1000, so it is rounded in Hz and
    // reads 1000 Hz, not 1.0 kHz; a value that rounds to zero has no plus sign; a pan of 0.004 is
    // the centre and 0.25 is a quarter of the way right.
    const Row rows[] = {
        { "m_pan", -0.5f, "L 50" },         { "t3_pan", 0.004f, "centre" },   { "t3_pan", 0.25f, "R 25" },
        { "g_highcut", 999.6f, "1000 Hz" }, { "g_highcut", 9000, "9.0 kHz" }, { "g_lowcut", 120, "120 Hz" },
        { "t1_filter", 0.5f, "50 %" },      { "g_tune", 0.004f, "0.00 st" },  { "g_tune", 1, "+1.00 st" },
        { "g_tune", -3.5f, "-3.50 st" },    { "g_output", 0.04f, "0.0 dB" },  { "t2_vol", 3, "+3.0 dB" },
        { "m_vol", -12.5f, "-12.5 dB" },    { "g_length", 120, "120 ms" },    { "t5_comp_0", 0.4f, "40 %" },
    };
    for (auto& r : rows)
    {
        auto& q = param (p, r.id);
        EXPECT_EQ (q.getText (q.convertTo0to1 (r.value), 100), r.text) << r.id << " " << r.value;
    }
}
} // namespace
