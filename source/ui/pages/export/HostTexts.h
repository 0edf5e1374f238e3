#pragma once

// The host the editor runs in, as far as its texts care, and the "locators" pill's tooltip for it.
// Any thread.

#include <juce_audio_processors/juce_audio_processors.h>

namespace sv::ui
{
enum class Host
{
    standalone,
    abletonLive,
    flStudio,
    bitwigStudio,
    reaper,
    studioOne,
    logic, // Logic or GarageBand
    other
};

/** The host, from the build's wrapper type and the framework's host type, tested in the order of
    the enum: the standalone application wins whatever DAW is running. */
Host hostOf (juce::AudioProcessor::WrapperType wrapper, const juce::PluginHostType& hostType);

/** The "locators" pill's tooltip in that host. */
juce::String locatorsTooltip (Host host);

/** Whether the "locators" pill's click lists the sections (hosts that can't import the file). */
bool locatorsClickShowsSections (Host host);
} // namespace sv::ui
