#pragma once

// What a request to write a song carries: the options, the render settings, the weather and the
// library switches. Handed from any thread to the song job, which passes it to its song writer.

#include "base/Weather.h"
#include "song/model/Target.h"
#include "song/render/Rendered.h"

namespace sv::song::inline job
{
struct WriteRequest
{
    Options options = []
    {
        Options o;
        o.takes = 1;
        o.seed = 1;
        return o;
    }();
    RenderSettings render;
    Weather weather;
    bool useMySamples = true;
    bool samplesOnly = false;
};
} // namespace sv::song::job
