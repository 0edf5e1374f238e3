#pragma once

// A track's notes as one sorted list of starts and ends in samples, which the note-driven sources
// walk block by block.

#include "song/model/Song.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <vector>

namespace sv::song::inline render
{
struct Event
{
    juce::int64 position = 0; // samples from the song start
    int pitch = 60;
    float velocity = 0.0f; // 0 for an end
    bool start = true;
};

/** Every note's start and end at (beats x samplesPerBeat, truncated), in ascending position; at
    equal positions ends come before starts, so a note that ends where the same pitch starts again
    is released first. Any thread. */
std::vector<Event> eventsFor (const Part& track, double samplesPerBeat);

/** Offline note rendering in blocks of `blockLength` samples from the song start: within a block,
    `render (from, count)` runs up to each event's offset, then `apply (event)` takes the event; the
    rest of the block is rendered after the events. The list is walked once, in order. */
template <typename Render, typename Apply>
void playEvents (const std::vector<Event>& events, int totalLength, int blockLength, Render&& render, Apply&& apply)
{
    size_t next = 0;
    for (int blockStart = 0; blockStart < totalLength; blockStart += blockLength)
    {
        const int blockEnd = std::min (totalLength, blockStart + blockLength);
        int done = blockStart;
        while (next < events.size() && events[next].position < blockEnd)
        {
            const auto at = (int) std::max<juce::int64> (blockStart, events[next].position);
            if (at > done)
            {
                render (done, at - done);
                done = at;
            }
            apply (events[next]);
            ++next;
        }
        if (blockEnd > done)
            render (done, blockEnd - done);
    }
}
} // namespace sv::song::render
