/*
 * The platform is fixed at compile time; the flag matters only on a Mac, and any system besides
 * Windows and macOS counts as linuxMachine.
 */
#include "ui/pages/common/HelperPlatform.h"

#include <juce_core/juce_core.h>

namespace sv::ui
{
HelperPlatform helperPlatform (bool appleSilicon)
{
#if JUCE_WINDOWS
    juce::ignoreUnused (appleSilicon);
    return HelperPlatform::windows;
#elif JUCE_MAC
    return appleSilicon ? HelperPlatform::appleSiliconMac : HelperPlatform::intelMac;
#else
    juce::ignoreUnused (appleSilicon);
    return HelperPlatform::linuxMachine;
#endif
}
} // namespace sv::ui
