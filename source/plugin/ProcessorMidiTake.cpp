// The MIDI take: the audio callback stamps the armed track's notes with their beat and pushes them
// into takeEventRing; the message thread drains the ring while recording, and the stop step pairs
// the events into notes, merges them into the track's part and hands an audio take on.

#include "plugin/SkyvendaleProcessor.h"

#include <algorithm>
#include <map>

namespace
{
constexpr double shortestNote = 0.0625;  // beats: a tap still shows as a note
constexpr double heldNoteMinimum = 0.25; // beats a note held past the stop lasts at least
constexpr float softestVelocity = 0.05f;

/** The take's events paired by pitch into notes, in the order they closed. */
std::vector<sv::song::Note> notesOf (const std::vector<SkyvendaleProcessor::TakeEvent>& events)
{
    double last = 0.0;
    for (const auto& e : events)
        last = std::max (last, e.time);

    struct Open
    {
        double start = 0.0;
        float velocity = 0.0f;
    };
    std::map<int, Open> open; // by pitch, so the held notes close in rising order
    std::vector<sv::song::Note> notes;
    auto close = [&notes] (int pitch, const Open& o, double at)
    {
        sv::song::Note note;
        note.start = o.start;
        note.length = std::max (at - o.start, shortestNote);
        note.pitch = pitch;
        note.velocity = std::clamp (o.velocity, softestVelocity, 1.0f);
        note.slide = false;
        note.slice = -1;
        notes.push_back (note);
    };

    for (const auto& e : events)
    {
        const auto found = open.find (e.note);
        if (e.on)
        {
            if (found != open.end())
                close (e.note, found->second, e.time); // a repeated note-on ends the earlier note
            open[e.note] = { e.time, e.velocity };
        }
        else if (found != open.end())
        {
            close (e.note, found->second, e.time);
            open.erase (found);
        }
    }
    for (const auto& [pitch, o] : open)
        close (pitch, o, std::max (o.start + heldNoteMinimum, last));
    return notes;
}
} // namespace

void SkyvendaleProcessor::drainMidiTake()
{
    TakeEvent event;
    while (takeEventRing.pop (event))
        takeEvents.push_back (event);
}

void SkyvendaleProcessor::stopRecording()
{
    if (!midiTakeOn.exchange (false))
        return;
    midiTakeEnded = false;
    drainMidiTake();

    auto events = std::move (takeEvents);
    takeEvents.clear();
    const int track = takeEventsTrack;

    const auto added = track >= 0 ? notesOf (events) : std::vector<sv::song::Note>();
    if (!added.empty())
    {
        const auto view = song.partView (track);
        if (view.valid && view.midi)
        {
            auto notes = view.notes;
            notes.insert (notes.end(), added.begin(), added.end());
            std::stable_sort (notes.begin(), notes.end(),
                              [] (const sv::song::Note& a, const sv::song::Note& b) { return a.start < b.start; });
            song.setNotes (track, std::move (notes));
            const auto count = (int) added.size();
            if (onMessage)
                onMessage ("Recorded " + juce::String (count) + (count == 1 ? " note" : " notes") + " into " + view.name);
        }
    }

    if (recording.exchange (false))
        recordKeep = true; // the editor's timer finishes the audio take
}
