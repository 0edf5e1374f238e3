#pragma once

// How a parsed describe-the-song prompt fills the options of a write request, as the write action
// does: genre style, tempo range and tags, tempo, key, mood, the instruments asked for and the six
// sound leans. Any thread.

#include "song/compose/PromptParser.h"
#include "song/model/Target.h"

namespace sv::song::inline compose
{
/** Fills options from prompt when the prompt understood anything; otherwise changes nothing.
    fromReference: the prompt is the untouched description of the reference, whose genre tempo
    range is not passed on. */
void applyPrompt (Options& options, const Prompt& prompt, bool fromReference = false);
} // namespace sv::song::compose
