/*
 * Decides whether the voice features are offered, from the processor first and then from the
 * setting or the environment.
 */
#include "ui/VoiceFeatures.h"

#include "ui/EditorSettings.h"

#include <cstdlib>

#if JUCE_MAC
#include <sys/sysctl.h>
#endif

namespace sv::ui
{
bool appleSilicon()
{
#if JUCE_MAC
    int value = 0;
    size_t size = sizeof (value);
    // A failed query counts as no. In voiceFeaturesOn even an empty SV_VOICE counts as set.
    return sysctlbyname ("hw.optional.arm64", &value, &size, nullptr, 0) == 0 && value == 1;
#else
    return false;
#endif
}

bool voiceFeaturesOn (const juce::var& voiceLab, const char* envVoice)
{
    if (appleSilicon())
        return true;
    return static_cast<bool> (voiceLab) || envVoice != nullptr;
}

bool voiceFeaturesOn()
{
    return voiceFeaturesOn (sv::ui::settings::get ("voiceLab", false), std::getenv ("SV_VOICE"));
}
} // namespace sv::ui
