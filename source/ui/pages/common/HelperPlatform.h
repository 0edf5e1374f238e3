#pragma once

// Where the program runs, as far as the voice helper cares: the pages that explain the helper pick
// their words from it. Any thread.

namespace sv::ui
{
enum class HelperPlatform
{
    appleSiliconMac,
    intelMac,
    windows,
    linuxMachine, // no helper either
};

/** This build's platform, told whether the machine reports Apple Silicon (asked on a Mac only). */
HelperPlatform helperPlatform (bool appleSilicon);
} // namespace sv::ui
