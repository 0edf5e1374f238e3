#pragma once

// Whether the experimental voice features (the vocal tabs "Draw & sing" and "Create with AI" and the
// voice page) are offered. Any thread.

#include <juce_core/juce_core.h>

namespace sv::ui
{
/** The machine reports an Apple Silicon processor ("hw.optional.arm64" is 1); false where it can't
    be asked (Linux, Windows). */
bool appleSilicon();

/** On Apple Silicon always; elsewhere (and where the processor can't be asked) when the stored
    "voiceLab" setting reads true or SV_VOICE is set (envVoice not null). */
bool voiceFeaturesOn (const juce::var& voiceLab, const char* envVoice);

/** The same from this process's settings file and environment. */
bool voiceFeaturesOn();
} // namespace sv::ui
