#pragma once

// The collector of finished voice-helper layers and drawn melodies: follows the helper's jobs and adds
// their results to the song. A stand-in so far: it keeps the status line and the pending lanes the
// editor reads and records its ticks. Message thread.

#include "song/render/VocalStack.h"
#include "ui/pages/common/CallLog.h"
#include "ui/pages/common/PageContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <set>
#include <vector>

namespace sv::ai
{
class AutoAdd
{
public:
    /** A lane of a result still being made, in seconds of song time. */
    struct Pending
    {
        double start = 0.0;
        double length = 0.0;
        juce::String label;
    };

    /** Follows the helper jobs tagged "layer" or "drawn"; every poll tick while the voice features
        are on. */
    void tick (sv::ui::PageContext& context);

    juce::String status;                                              // the status line; empty when idle
    std::vector<Pending> pending;                                     // placeholder lanes
    std::map<juce::String, std::vector<sv::song::stack::Bend>> bends; // a drawn melody's bends, by its job token
    std::set<juce::String> collected, requested;                      // version keys ("job/version") handled once

    sv::ui::CallLog calls;
};
} // namespace sv::ai
