/*
 * Cuts a list of played notes down to a window of whole bars and saves it as a MIDI file. The
 * window is chosen from the note times, the events inside it are converted to ticks from its
 * start, and then note-ons and note-offs are paired so that no note hangs. Writing puts a track
 * name in front of that result and replaces the target file in one step. Nothing is kept between
 * calls.
 */
#include "song/files/RecentNotesFile.h"

#include "audio/engine/EngineTypes.h"
#include "base/NoteNames.h"
#include "base/SafeFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

namespace sv::song::inline files
{
namespace
{
    constexpr double beatsPerBar = 4.0;
    constexpr double longestWindowBeats = 32.0; // 8 bars
    constexpr float quietestVelocity = 0.05f;   // a note softer than this would vanish in most DAWs
    constexpr int streamBufferBytes = 16384;

    juce::MidiMessage eventOf (const RecentNote& n, double tick)
    {
        const int channel = std::clamp (n.channel - 1, 0, 15) + 1; // JUCE counts channels from 1
        const int note = n.note & 127;
        // Raising the velocity to at least 0.05 (0.05 * 127 rounds to 6) also keeps a note-on from
        // reaching 0, which MIDI reads as a note-off.
        auto message =
            n.on ? juce::MidiMessage::noteOn (
                       channel, note,
                       (juce::uint8) std::clamp ((int) std::lround (std::clamp (n.velocity, quietestVelocity, 1.0f) * 127.0f), 0, 127))
                 : juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0);
        message.setTimeStamp (tick);
        return message;
    }

    // Ends every note-on still held at the window's end, then drops note-offs whose note-on fell
    // before the window.
    void partnerNotes (juce::MidiMessageSequence& events, double endTick)
    {
        events.updateMatchedPairs();
        // Counted before the loop adds events: the new note-offs sort in at endTick, behind all
        // those counted, so the indexes stay valid.
        const int count = events.getNumEvents();
        for (int i = 0; i < count; ++i)
        {
            const auto& m = events.getEventPointer (i)->message;
            if (m.isNoteOn() && events.getEventPointer (i)->noteOffObject == nullptr)
                events.addEvent (juce::MidiMessage::noteOff (m.getChannel(), m.getNoteNumber(), (juce::uint8) 0), endTick);
        }

        // Matched again so that the note-offs just added count as partners; otherwise the loop
        // below would delete them.
        events.updateMatchedPairs();
        std::set<const juce::MidiMessageSequence::MidiEventHolder*> partners;
        for (int i = 0; i < events.getNumEvents(); ++i)
            if (const auto* off = events.getEventPointer (i)->noteOffObject)
                partners.insert (off);
        // Runs backwards, so a deletion doesn't shift the events still to be visited.
        for (int i = events.getNumEvents(); --i >= 0;)
            if (events.getEventPointer (i)->message.isNoteOff (true) && partners.count (events.getEventPointer (i)) == 0)
                events.deleteEvent (i, false);
    }
} // namespace

RecentNotesTake recentNotesTake (const std::vector<RecentNote>& notes)
{
    RecentNotesTake take;
    if (notes.empty())
        return take;

    double last = 0.0;
    for (const auto& n : notes)
        last = std::max (last, n.time);
    // The 0.001 keeps a last event on a bar line inside the half-open window: 8.0 gives an end of
    // 12, not 8.
    take.end = std::ceil ((last + 0.001) / beatsPerBar) * beatsPerBar;
    // The first entry is taken as the earliest, so the list must be in time order. With a first
    // time of 5.5 and an end of 12 the start is 4; with an end of 44 it is 12.
    take.start = std::max (take.end - longestWindowBeats, std::floor (notes.front().time / beatsPerBar) * beatsPerBar);

    for (const auto& n : notes)
        if (n.time >= take.start && n.time < take.end)
            take.events.addEvent (eventOf (n, (n.time - take.start) * recentNotesTicksPerBeat));

    partnerNotes (take.events, (take.end - take.start) * recentNotesTicksPerBeat);
    return take;
}

juce::String recentNotesFileName (const juce::String& city, int key, int scale)
{
    return "Brakkensol - " + safeFileName (city) + " - " + noteNameOf (key) + " " + getScale (scale).name + ".mid";
}

juce::File recentNotesFolder()
{
    // The platform's temporary folder ($TMPDIR on Linux); a relative $TMPDIR names no one place.
    const auto* tmp = std::getenv ("TMPDIR");
    if (tmp != nullptr && !juce::File::isAbsolutePath (juce::String::fromUTF8 (tmp)))
        return juce::File ("/tmp").getChildFile ("Brakkensol");
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Brakkensol");
}

juce::File writeRecentNotes (const std::vector<RecentNote>& notes, const juce::String& city, int key, int scale, const juce::File& folder)
{
    auto take = recentNotesTake (notes);
    // Stops before the folder is made; a list of note-offs alone ends here too, as none has a
    // partner.
    if (take.events.getNumEvents() == 0)
        return {};

    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::textMetaEvent (3, "Brakkensol"), 0.0);
    track.addSequence (take.events, 0.0);
    track.sort();
    // The pairing links point into the take's own events, so the copies in track need theirs built
    // anew.
    track.updateMatchedPairs();

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (recentNotesTicksPerBeat);
    midi.addTrack (track);

    // Written beside the target and renamed over it: two instances may write the same name at
    // once, and a link planted at the name in the shared folder is replaced, not followed.
    folder.createDirectory();
    const auto file = folder.getChildFile (recentNotesFileName (city, key, scale));
    const bool written = replaceFileAtomically (file,
                                                [&midi] (const juce::File& temporary)
                                                {
                                                    juce::FileOutputStream out (temporary, streamBufferBytes);
                                                    if (!out.openedOk() || !midi.writeTo (out, 1))
                                                        return false;
                                                    // Flushed before the status is read, so that an
                                                    // error in writing the last buffered bytes still
                                                    // counts as a failure.
                                                    out.flush();
                                                    return out.getStatus().wasOk();
                                                });
    return written ? file : juce::File();
}
} // namespace sv::song::files
