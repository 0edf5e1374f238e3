#pragma once

// The rules behind the poll's page refreshes, kept apart from the widgets so they run headless: the
// write suggestion made from an analysed reference, whether the dock's editor wants room and the
// "AI layer" button's text. Pure functions; any thread.

#include "song/model/PartKind.h"
#include "song/model/Profile.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace sv::ui::refresh
{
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

/** Whether the dock's editor wants the big dock: only on its first view; a drum part by its grid's
    wish, any other part by the piano roll's wish while it shows. kind is empty for no track. */
bool wantsRoom (int viewIndex, std::optional<sv::song::PartKind> kind, bool bigDrums, bool notesShown, bool bigNotes);

/** The sections an AI layer covers: the picked ones, else the focused one, else none. */
int aiLayerSections (int picked, bool focused);

/** "AI layer on 3 sections", "AI layer on this section" or "AI layer". */
juce::String aiLayerText (int sections);
} // namespace sv::ui::refresh
