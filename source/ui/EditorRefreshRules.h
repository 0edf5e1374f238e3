#pragma once

// The rules behind the poll's page refreshes, kept apart from the widgets so they run headless: whether
// the dock's editor wants room and the "AI layer" button's text. Pure functions; any thread.

#include "song/model/PartKind.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace sv::ui::refresh
{
/** Whether the dock's editor wants the big dock: only on its first view; a drum part by its grid's
    wish, any other part by the piano roll's wish while it shows. kind is empty for no track. */
bool wantsRoom (int viewIndex, std::optional<sv::song::PartKind> kind, bool bigDrums, bool notesShown, bool bigNotes);

/** The sections an AI layer covers: the picked ones, else the focused one, else none. */
int aiLayerSections (int picked, bool focused);

/** "AI layer on 3 sections", "AI layer on this section" or "AI layer". */
juce::String aiLayerText (int sections);
} // namespace sv::ui::refresh
