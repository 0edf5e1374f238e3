#pragma once

// Reading the voice helper's option and job replies into the snapshot's bounded lists. Every text is
// cut and every number clamped, so a misbehaving helper cannot grow what the pages copy.

#include "services/VoiceSnapshot.h"

namespace sv::voice
{
/** Each element as text cut to 120 characters, at most limit of them; not an array gives none. */
juce::StringArray readTexts (const juce::var& list, int limit);

/** Voices (200), tracks (500) and stages (12 pairs) of an options reply. */
void readOptions (const juce::var& options, Snapshot& into);

/** At most 20 jobs with valid ids, in the reply's order; not an array gives none. */
std::vector<Job> readJobs (const juce::var& jobs);
} // namespace sv::voice
