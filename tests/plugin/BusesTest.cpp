// The bus set each build declares, and the layouts the processor takes.

#include "PluginTestEnvironment.h"

namespace
{
using sv::plugin::HeadlessHost;
using Set = juce::AudioChannelSet;
using Kind = juce::AudioProcessor::WrapperType;

// Only a standalone build with the variable unset declares a mic bus. An empty string counts as
// set, so the second case has no input. Each case builds its own host, since the bus set is made
// with the processor.
TEST (Buses, EachBuildKindDeclaresItsBuses)
{
    struct Case
    {
        Kind kind;
        const char* demoScript; // nullptr: unset
        bool micIn;
    };
    const Case cases[] = {
        { Kind::wrapperType_Standalone, nullptr, true },     { Kind::wrapperType_Standalone, "", false },
        { Kind::wrapperType_Standalone, "demo.txt", false }, { Kind::wrapperType_VST3, nullptr, false },
        { Kind::wrapperType_VST3, "demo.txt", false },       { Kind::wrapperType_Undefined, nullptr, false },
    };
    for (auto& c : cases)
    {
        // Must come before the host: the processor reads the variable while it is being
        // constructed.
        svtest::ScopedEnv env ("SV_DEMO_SCRIPT", c.demoScript);
        HeadlessHost host (c.kind);
        auto& p = host.processor();
        SCOPED_TRACE (juce::String ((int) c.kind) + " " + (c.demoScript ? c.demoScript : "(unset)"));

        // A fatal check, because getBus returns null for an index that does not exist and the next
        // lines use its result.
        ASSERT_EQ (p.getBusCount (false), 1);
        EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
        EXPECT_EQ (p.getBus (false, 0)->getCurrentLayout(), Set::stereo());
        ASSERT_EQ (p.getBusCount (true), c.micIn ? 1 : 0);
        if (c.micIn)
        {
            EXPECT_EQ (p.getBus (true, 0)->getName(), "Mic in");
            EXPECT_EQ (p.getBus (true, 0)->getCurrentLayout(), Set::stereo());
            EXPECT_TRUE (p.getBus (true, 0)->isEnabled());
        }
    }
}

TEST (Buses, TheEnvironmentIsReadOnlyAtConstruction)
{
    svtest::ScopedEnv env ("SV_DEMO_SCRIPT", nullptr);
    HeadlessHost host (Kind::wrapperType_Standalone);
    // Changing the variable after construction leaves the mic bus in place, so the count stays at
    // 1.
    setenv ("SV_DEMO_SCRIPT", "later", 1);
    EXPECT_EQ (host.processor().getBusCount (true), 1);
}

TEST (Buses, OnlyAStereoOutputWithAtMostAStereoInputIsTaken)
{
    svtest::ScopedEnv env ("SV_DEMO_SCRIPT", nullptr);
    HeadlessHost host (Kind::wrapperType_Standalone);
    auto& p = host.processor();

    struct Case
    {
        // An empty list means no bus at all, while a disabled set means a bus with no channels.
        // The table covers both for the input and the output.
        std::vector<Set> ins, outs;
        bool taken;
    };
    const Case cases[] = {
        { {}, { Set::stereo() }, true },
        { { Set::disabled() }, { Set::stereo() }, true },
        { { Set::mono() }, { Set::stereo() }, true },
        { { Set::stereo() }, { Set::stereo() }, true },
        { { Set::createLCR() }, { Set::stereo() }, false },
        { {}, { Set::mono() }, false },
        { {}, { Set::create5point1() }, false },
        { { Set::stereo() }, { Set::disabled() }, false },
        { { Set::stereo() }, {}, false },
    };
    for (auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.addArray (c.ins.data(), (int) c.ins.size());
        layout.outputBuses.addArray (c.outs.data(), (int) c.outs.size());
        // This only asks whether the layout would be taken; the processor keeps its current one,
        // so the cases do not affect each other.
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.taken) << (c.ins.empty() ? "no input" : c.ins[0].getDescription()) << " / "
                                                               << (c.outs.empty() ? "no output" : c.outs[0].getDescription());
    }

    // The host may switch the microphone off, or make it mono.
    EXPECT_TRUE (p.setChannelLayoutOfBus (true, 0, Set::mono()));
    // True here means that the change was accepted, not that the bus is on. The output still
    // refuses mono afterwards, with the input off.
    EXPECT_TRUE (p.getBus (true, 0)->enable (false));
    EXPECT_FALSE (p.setChannelLayoutOfBus (false, 0, Set::mono()));
}
} // namespace
