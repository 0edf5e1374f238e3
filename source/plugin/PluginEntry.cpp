// What the plug-in wrappers and the standalone shell call to make the processor.

#include "plugin/SkyvendaleProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SkyvendaleProcessor();
}
