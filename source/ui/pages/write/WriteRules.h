#pragma once

// The WRITE page's rules, as pure functions: what the song key boxes ask of the open song, and the
// prompt suggested from an analysed reference with the write button's state. Any thread.

#include "song/job/SongJobStatus.h"
#include "song/model/Profile.h"

#include <juce_core/juce_core.h>

namespace sv::ui::write
{
/** The key change's track field for the song key and mode parameters' choice indices: the key (0 =
    C) plus 12 when minor, each Auto taken from the analysed reference, else from the open song. */
int songKeyTarget (int keyChoice, int modeChoice, const sv::song::job::Status& status);

/** The style a write would choose for this reference: the target chooser with the default weather,
    seed 1 and everything else automatic. */
int suggestedStyle (const sv::song::Profile& reference);

/** The prompt suggested for a reference whose song would take style: its style word, key, bass,
    instruments, busy hats and mix words, joined with ", ". */
juce::String suggestion (const sv::song::Profile& reference, int style);

/** The same with the style the chooser picks. */
juce::String suggestion (const sv::song::Profile& reference);

/** "Write another" while a song is open, else "Write a song". */
juce::String writeButtonText (bool songOpen);

/** The write button is usable outside analysing, writing and rendering. */
bool writeButtonEnabled (int stage);
} // namespace sv::ui::write
