#pragma once

// What the processor hands to a DAW as files: the DAW helper files (the Ableton script and the Max
// for Live device) and the recent-notes MIDI file of what the live instrument played. The audio
// callback keeps the notes under a lock it only tries; the export copies them out under it.

#include "audio/engine/EngineTypes.h"
#include "song/model/Song.h"
#include "song/work/SongJobWork.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

class SkyvendaleProcessor;

namespace sv::plugin
{
class DawHandOff
{
public:
    /** A note the live instrument played, for the recent-notes MIDI file. */
    struct RecNote
    {
        double time = 0.0; // beats on the instrument's timeline
        int channel = 1;
        int note = 0;
        float velocity = 0.0f;
        bool on = false;
    };

    static constexpr int maxRecentNotes = 20000; // at this many the oldest half goes

    explicit DawHandOff (SkyvendaleProcessor& owner);

    /** Reserves the recent notes' room, so the callback never grows the list. Message thread. */
    void prepare();

    /** Writes the DAW helper files (the script and the Max for Live device) into the app folder
        and the Max library folders; the device file, written or not. Captures nothing and uses
        neither argument. Song job thread. */
    static juce::File installSongHelper (const sv::song::Song& song, const sv::song::Rendered& rendered);

    /** Writes the last bars the live instrument played as a MIDI file in a temporary folder; an
        empty file when there is nothing to write or it cannot be written. Message thread. */
    juce::File exportRecentNotes();

    /** The note-ons among the recent notes. Any thread. */
    int notesHeld() const noexcept { return recentCount.load(); }

    /** With SV_EXPORT_TEST set, exports the recent notes once, about 10 s after the first were held,
        and prints where. Message thread (the housekeeping tick). */
    void runExportTest();

    /** Keeps the block's notes of the live instrument; a new phrase starts a new list. Audio thread. */
    void keepRecentNotes (const sv::MidiOut& midiOut) noexcept;

private:
    friend struct DawHandOffTestPeer;

    SkyvendaleProcessor& processor;
    std::vector<RecNote> recentNotes;
    juce::SpinLock recentLock;
    std::atomic<int> recentCount{ 0 };
    bool recentWasOn = false;
    bool exportTestDone = false;
    int exportTestTicks = 0;
};
} // namespace sv::plugin
