// The built-in programs as the host sees them.
#include "plugin/Presets.h"
#include "plugin/SkyvendaleProcessor.h"

#include <algorithm>

namespace
{
int clampProgram (int index)
{
    return std::clamp (index, 0, sv::presets::numPresets - 1);
}
} // namespace

int SkyvendaleProcessor::getNumPrograms()
{
    return sv::presets::numPresets;
}

int SkyvendaleProcessor::getCurrentProgram()
{
    return currentProgram.load();
}

void SkyvendaleProcessor::setCurrentProgram (int index)
{
    index = clampProgram (index);
    const auto& preset = sv::presets::all[(size_t) index];

    // Every controlled parameter starts from its default, so one program never inherits another's
    // knobs; each gets one gesture, also when its value stays, so hosts record one edit per knob.
    for (const auto* id : sv::presets::controlled)
    {
        auto* parameter = parameters.getParameter (id);
        if (parameter == nullptr)
            continue;

        auto value = parameter->getDefaultValue();
        for (int i = 0; i < preset.numSettings; ++i)
            if (juce::String (preset.settings[i].id) == id)
                value = parameter->convertTo0to1 (preset.settings[i].value);

        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (value);
        parameter->endChangeGesture();
    }
    currentProgram = index;
}

const juce::String SkyvendaleProcessor::getProgramName (int index)
{
    return sv::presets::all[(size_t) clampProgram (index)].name;
}

// The names are part of the program: hosts cannot rename them.
void SkyvendaleProcessor::changeProgramName (int, const juce::String&) {}
