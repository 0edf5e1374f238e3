/*
 * Turns notes measured in beats into time-ordered sample events. At 24000 samples per beat, a note
 * at beat 1.5 lasting 0.5 starts at 36000 and ends at 48000.
 */
#include "song/render/NoteEvents.h"

namespace sv::song::inline render
{
std::vector<Event> eventsFor (const Part& track, double samplesPerBeat)
{
    std::vector<Event> events;
    events.reserve (track.notes.size() * 2);
    for (const auto& note : track.notes)
    {
        events.push_back ({ (juce::int64) (note.start * samplesPerBeat), note.pitch, note.velocity, true });
        events.push_back ({ (juce::int64) ((note.start + note.length) * samplesPerBeat), note.pitch, 0.0f, false });
    }
    // Stable, so events with equal position and kind keep the order of the notes.
    std::stable_sort (events.begin(), events.end(),
                      [] (const Event& a, const Event& b)
                      {
                          if (a.position != b.position)
                              return a.position < b.position;
                          return !a.start && b.start;
                      });
    return events;
}
} // namespace sv::song::render
