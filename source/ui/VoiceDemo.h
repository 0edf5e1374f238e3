#pragma once

// The made-up voice helper state the voice page shows with SV_VOICE_DEMO (demonstrations and
// screenshots without a running helper): two voices, the five stages, one running job with a finished
// first version, and three song sections.

#include "services/VoiceSnapshot.h"

namespace sv::ui
{
/** The demo snapshot; the job was created 263 s before nowSeconds. */
sv::voice::Snapshot voiceDemoSnapshot (double nowSeconds);

/** The song the demo shows beside it: sections (the first selected), key and tempo texts. */
struct VoiceDemoSong
{
    juce::StringArray sections;
    int index = 0;
    juce::String keyText;
    juce::String tempoText;
};
VoiceDemoSong voiceDemoSong();
} // namespace sv::ui
