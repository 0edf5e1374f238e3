// The "locators" pill's tooltip by host, tested in the table's order, and whether its click lists
// the sections.

#include "ui/pages/export/HostTexts.h"

#include <gtest/gtest.h>

namespace
{
using HostType = juce::PluginHostType::HostType;
using sv::ui::Host;

// Sends a table of wrapper and host types through hostOf, then passes the Host it gives to the
// tooltip and click rules, so each row checks the whole chain. The wrapper is decisive for the
// standalone: Reaper gives Host::standalone there but Host::reaper under VST3.
TEST (HostTexts, TheLocatorsTextFollowsTheHostAndTheStandaloneWinsOverAnyDaw)
{
    const auto standalone = juce::AudioProcessor::wrapperType_Standalone;
    const auto vst3 = juce::AudioProcessor::wrapperType_VST3;
    const struct
    {
        juce::AudioProcessor::WrapperType wrapper;
        HostType type;
        Host want;
        // Only the start of the tooltip is compared. Several hosts share the first sentence, so
        // their rows run on into the second to tell them apart.
        const char* begins;
        bool click;
    } cases[] = {
        { standalone, HostType::Reaper, Host::standalone, "Your song's tempo and sections as markers, in a MIDI file. Pro Tools", false },
        { standalone, HostType::AbletonLive11, Host::standalone, "Your song's tempo and sections as markers, in a MIDI file. Pro Tools",
          false },
        { vst3, HostType::AbletonLive9, Host::abletonLive, "Drag onto any track in Ableton once (Live Suite)", false },
        { vst3, HostType::AbletonLiveGeneric, Host::abletonLive, "Drag onto any track in Ableton once", false },
        { vst3, HostType::FruityLoops, Host::flStudio, "Drag onto FL Studio (save your project first)", true },
        { vst3, HostType::BitwigStudio, Host::bitwigStudio, "Your song's sections and the bar each one starts on", true },
        { vst3, HostType::Reaper, Host::reaper, "Your song's sections as markers inside an audio file", false },
        { vst3, HostType::StudioOne, Host::studioOne, "Your song's tempo and sections as markers, in a MIDI file. Studio One", false },
        { vst3, HostType::AppleLogic, Host::logic, "Your song's sections as Logic markers", false },
        { vst3, HostType::AppleGarageBand, Host::logic, "Your song's sections as Logic markers", false },
        { vst3, HostType::SteinbergCubase10, Host::other,
          "Your song's tempo and sections as markers, in a MIDI file. Drag it into your DAW", false },
        { vst3, HostType::UnknownHost, Host::other, "Your song's tempo and sections as markers, in a MIDI file. Drag it into your DAW",
          false },
    };
    for (const auto& c : cases)
    {
        juce::PluginHostType hostType;
        // PluginHostType detects the running program when constructed; overwriting its type lets a
        // row pose as any host.
        hostType.type = c.type;
        const auto host = sv::ui::hostOf (c.wrapper, hostType);
        EXPECT_EQ (host, c.want) << c.begins;
        EXPECT_TRUE (sv::ui::locatorsTooltip (host).startsWith (c.begins)) << sv::ui::locatorsTooltip (host);
        EXPECT_EQ (sv::ui::locatorsClickShowsSections (host), c.click) << c.begins;
    }
    // The table checks only how Reaper's text begins, so the option's quoted name, which comes
    // later, is checked here.
    EXPECT_TRUE (sv::ui::locatorsTooltip (Host::reaper).contains ("\"Item: Import item media cues as project markers\""));
}
} // namespace
