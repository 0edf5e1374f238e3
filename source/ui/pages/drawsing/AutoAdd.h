#pragma once

// The collector of drawn melodies: follows the voice helper's jobs that Draw & sing tagged "drawn",
// shows a lane and a status line while they are sung, then fetches each finished version, fits it to
// the song on a counted worker and adds it as the section's drawn track. Message thread.

#include "services/VoiceSnapshot.h"
#include "song/render/VocalStack.h"
#include "ui/pages/common/CallLog.h"
#include "ui/pages/common/PageContext.h"
#include "ui/pages/drawsing/AutoAddRules.h"
#include "ui/pages/drawsing/AutoAddSide.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <vector>

namespace sv::ai
{
class AutoAdd
{
public:
    /** A lane of a result still being made, in seconds of song time. */
    using Pending = collect::Lane;

    /** Follows the helper's drawn jobs; every poll tick while the voice features are on. What it
        collected and asked for lives with the processor (PageContext), so a new editor repeats nothing. */
    void tick (sv::ui::PageContext& context);
    /** The same over any side of the processor (svhost's has no pages). */
    void tick (CollectorSide& side);

    juce::String status;                                              // the status line; empty when idle
    std::vector<Pending> pending;                                     // placeholder lanes
    std::map<juce::String, std::vector<sv::song::stack::Bend>> bends; // a drawn melody's bends, by its job token

    sv::ui::CallLog calls; // its ticks, for the editor's wiring checks

private:
    /** Launches the fitting worker of step; false when no worker could start. */
    bool start (CollectorSide& side, const collect::Step& step, const juce::File& voiceFolder);

    sv::voice::Snapshot snapshot; // the helper's, copied only when its counter moved
    int seen = -1;
};
} // namespace sv::ai
