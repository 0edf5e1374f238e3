#pragma once

// A part render that gives 50 ms of silence: for job tests and benchmarks that measure the edits, not
// the renderer. Fails when cancelled or for a song without a tempo, as the real one does.

#include "song/model/Song.h"
#include "song/render/Rendered.h"

#include <functional>

namespace svtest
{
inline bool silentRender (const sv::song::Song& song, const sv::song::Part&, const sv::song::RenderSettings& settings,
                          juce::AudioBuffer<float>& out, const std::function<bool()>& cancelled)
{
    if (cancelled() || song.bpm <= 0.0)
        return false;
    out.setSize (2, (int) (settings.sampleRate * 0.05));
    out.clear();
    return true;
}
} // namespace svtest
