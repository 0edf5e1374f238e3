// The built-in programs: names, clamping, and what a program change does to the parameters.

#include "PluginTestEnvironment.h"
#include "plugin/Presets.h"

namespace
{
using sv::plugin::HeadlessHost;

/** Counts the change gestures the processor reports to its listeners, per parameter index. */
struct GestureCounter : juce::AudioProcessorListener
{
    // operator[] starts a missing index at 0, so the first gesture counts as 1. Value changes are
    // left uncounted by the empty callbacks.
    std::map<int, int> begun, ended;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begun[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ended[index]; }
};

// Reads a parameter in its own units: the stored 0 to 1 value goes through the parameter's range,
// so "grain" comes back as 300 and not as a fraction. An unknown id gives -1.
float plain (SkyvendaleProcessor& p, const char* id)
{
    auto* q = p.parameters.getParameter (id);
    return q == nullptr ? -1.0f : q->convertFrom0to1 (q->getValue());
}

// The same conversion applied to the default. The id must exist, as the pointer is used unchecked.
float plainDefault (SkyvendaleProcessor& p, const char* id)
{
    auto* q = p.parameters.getParameter (id);
    return q->convertFrom0to1 (q->getDefaultValue());
}

TEST (Programs, ThirtyNamedProgramsClampedAtBothEnds)
{
    HeadlessHost host;
    auto& p = host.processor();
    ASSERT_EQ (p.getNumPrograms(), 30);
    EXPECT_EQ (p.getProgramName (0), "pure weather");
    EXPECT_EQ (p.getProgramName (2), "grandma's music box");
    EXPECT_EQ (p.getProgramName (19), "lullaby");
    EXPECT_EQ (p.getProgramName (29), "rain on tin roof");
    // Numbers out of range go to the nearest end: -5 reads as program 0 and 99 as program 29.
    EXPECT_EQ (p.getProgramName (-5), "pure weather");
    EXPECT_EQ (p.getProgramName (99), "rain on tin roof");

    std::set<juce::String> names;
    for (int i = 0; i < 30; ++i)
        names.insert (p.getProgramName (i));
    // A set drops duplicates, so 30 entries from 30 calls means no two programs share a name.
    EXPECT_EQ (names.size(), 30u);

    // Renaming is accepted but has no effect; the built-in name stays.
    p.changeProgramName (3, "my drive");
    EXPECT_EQ (p.getProgramName (3), "4am drive");

    EXPECT_EQ (p.getCurrentProgram(), 0);
    p.setCurrentProgram (99);
    EXPECT_EQ (p.getCurrentProgram(), 29);
    // Program 29 sets "atmos" to 0.7 and program 0 puts it back to its default, so the values
    // prove that the clamped programs were really applied, not just numbered.
    EXPECT_FLOAT_EQ (plain (p, "atmos"), 0.7f);
    p.setCurrentProgram (-5);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_FLOAT_EQ (plain (p, "atmos"), plainDefault (p, "atmos"));
}

// Each program is checked against the preset table itself, starting from knobs that have all been
// moved.
TEST (Programs, EveryProgramSetsItsValuesAndPutsTheOtherControlledParametersBack)
{
    HeadlessHost host;
    auto& p = host.processor();
    for (int program = 0; program < 30; ++program)
    {
        // Move every controlled knob first, so a value left over from before would show.
        for (const auto* id : sv::presets::controlled)
            p.parameters.getParameter (id)->setValueNotifyingHost (0.93f);
        p.setCurrentProgram (program);

        const auto& preset = sv::presets::all[(size_t) program];
        for (const auto* id : sv::presets::controlled)
        {
            // The default is what counts unless the preset names this parameter, in which case its
            // value takes over. Wrapping the id in a juce::String compares the text; two char
            // pointers would compare addresses.
            float expected = plainDefault (p, id);
            for (int i = 0; i < preset.numSettings; ++i)
                if (juce::String (preset.settings[i].id) == id)
                    expected = preset.settings[i].value;
            EXPECT_NEAR (plain (p, id), expected, 1.0e-4f) << preset.name << " " << id;
        }
    }
}

// The test above would still pass if a table value were edited, since it takes its expectations
// from that table. These literal values catch such an edit for a sample of programs.
TEST (Programs, TheTableHoldsThePublishedSettings)
{
    HeadlessHost host;
    auto& p = host.processor();
    struct Case
    {
        int program;
        const char* id;
        float value;
    };
    const Case cases[] = {
        { 1, "sound", 8 },         { 1, "warmth", 0.55f }, { 3, "scale", 5 },         { 3, "bass", 0.6f },    { 12, "grain", 280 },
        { 12, "sound", 11 },       { 19, "pad", 0.6f },    { 19, "nostalgia", 0.3f }, { 23, "nostalgia", 1 }, { 24, "grain", 300 },
        { 24, "position", 0.85f }, { 26, "position", 0 },  { 29, "sound", 0 },        { 16, "scale", 4 },     { 13, "scale", 3 },
    };
    for (const auto& c : cases)
    {
        p.setCurrentProgram (c.program);
        EXPECT_NEAR (plain (p, c.id), c.value, 1.0e-4f) << c.program << " " << c.id;
    }
    int settings = 0;
    for (const auto& preset : sv::presets::all)
        settings += preset.numSettings;
    // The total over all presets catches a setting added or lost in a program that has no case
    // above.
    EXPECT_EQ (settings, 122);
}

TEST (Programs, LullabyAfterBloomResetsGrainPositionAndTheKey)
{
    HeadlessHost host;
    auto& p = host.processor();
    // The setter wants 0 to 1, so key 5 is converted first. The change to program 24 must bring it
    // back to 0.
    p.parameters.getParameter ("key")->setValueNotifyingHost (p.parameters.getParameter ("key")->convertTo0to1 (5.0f));
    p.setCurrentProgram (24); // bloom
    EXPECT_FLOAT_EQ (plain (p, "grain"), 300.0f);
    EXPECT_FLOAT_EQ (plain (p, "position"), 0.85f);
    EXPECT_FLOAT_EQ (plain (p, "key"), 0.0f);

    p.parameters.getParameter ("key")->setValueNotifyingHost (p.parameters.getParameter ("key")->convertTo0to1 (7.0f));
    p.setCurrentProgram (19); // lullaby
    // "grain" was 300 a moment ago. The small tolerance allows for rounding on the way through the
    // 0 to 1 range.
    EXPECT_NEAR (plain (p, "grain"), 140.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (plain (p, "position"), plainDefault (p, "position"));
    EXPECT_FLOAT_EQ (plain (p, "key"), 0.0f);
    EXPECT_FLOAT_EQ (plain (p, "sound"), 4.0f);
}

TEST (Programs, AChangeIsSixteenGesturesAndTouchesNothingElse)
{
    HeadlessHost host;
    auto& p = host.processor();
    // Move parameters a program never names away from their defaults.
    for (const auto* id : { "temp", "gain", "songstyle", "smpTune", "live" })
        p.parameters.getParameter (id)->setValueNotifyingHost (0.37f);
    // Values are stored in getParameters() order, so the position here is the parameter index used
    // in the last loop.
    std::vector<float> before;
    for (auto* q : p.getParameters())
        before.push_back (q->getValue());

    GestureCounter counter;
    p.addListener (&counter);
    p.setCurrentProgram (7);
    p.setCurrentProgram (7); // the same program again: still one gesture each
    // The counter is a local, so it has to come off the listener list before it goes out of scope.
    p.removeListener (&counter);

    std::set<int> controlledIndices;
    for (const auto* id : sv::presets::controlled)
        controlledIndices.insert (p.parameters.getParameter (id)->getParameterIndex());
    ASSERT_EQ (controlledIndices.size(), 16u);

    int begun = 0;
    // This loop sees just the parameters that reported something. The total after it, 16
    // parameters times 2 changes = 32, shows that none was missing.
    for (const auto& [index, count] : counter.begun)
    {
        EXPECT_TRUE (controlledIndices.count (index)) << index;
        EXPECT_EQ (count, 2) << index;
        // A gesture begun but never ended finds no entry, reads as 0 and fails here.
        EXPECT_EQ (counter.ended[index], 2) << index;
        begun += count;
    }
    EXPECT_EQ (begun, 32);

    const auto& all = p.getParameters();
    // Exact comparison is right because these values should not have been written at all, not even
    // with the same number.
    for (int i = 0; i < all.size(); ++i)
        if (controlledIndices.count (i) == 0)
            EXPECT_EQ (all[i]->getValue(), before[(size_t) i]) << all[i]->getName (64);
}
} // namespace
