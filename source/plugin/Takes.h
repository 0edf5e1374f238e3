#pragma once

// Takes and recording: the Draw & sing note take, the voice page's microphone capture, the MIDI take
// of the armed track (the audio callback stamps its notes with their beat and pushes them into a
// ring the message thread drains) and the audio take (a take file in the song's "voice" folder
// whose lock-free writer the callback fills while the song plays; a kept take is closed and spliced
// into its track on a worker, TakeHandOff). The audio side only tries the writer's lock.

#include "plugin/SpscRing.h"
#include "plugin/TakeWriter.h"
#include "song/render/VocalStack.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <vector>

class SkyvendaleProcessor;

namespace sv::plugin
{
class Takes
{
public:
    /** A note played during a Draw & sing recording. */
    struct TakeNote
    {
        std::int64_t time = 0; // samples since the note take started
        int note = 0;
        float velocity = 0.0f;
        bool on = false;
        unsigned resets = 0; // the note take's resets when it was written: older entries are stale
    };

    /** A MIDI event of a take (while the block gathers it, the time holds its sample offset). */
    struct TakeEvent
    {
        double time = 0.0; // beats from the song start
        int note = 0;
        float velocity = 0.0f;
        bool on = false;
    };

    /** A partly re-sung Draw & sing section waiting to be merged into its earlier take. */
    using DrawnMerge = sv::song::stack::DrawnMerge;

    /** Why the record button could not start recording mode. */
    enum class Start
    {
        started,
        nothingArmed, // neither a MIDI track nor an audio track is armed
        noAudioInput  // only an audio track is armed and the processor has no input
    };

    /** A take file opened with its writer (Takes.cpp). */
    struct NewTake;

    static constexpr int takeNoteRingSlots = 4096;
    static constexpr int takeEventRingSlots = 4096;
    static constexpr int blockEventSlots = 256;

    explicit Takes (SkyvendaleProcessor& owner);

    /** Closes the audio take's writer: a take cut off here keeps every sample written so far.
        Message thread, before the processor's workers are waited for. */
    void closeWriter();

    /** Sizes the voice capture (60 s, only growing) and the take's input copies. Message thread. */
    void prepare (double sampleRate, int bufferLength);

    //==============================================================================================
    // The note take (Draw & sing).

    /** Starts (from time 0, dropping what was written before) or stops the note take. Message thread. */
    void startNoteTake();
    void stopNoteTake() noexcept { takeNotesOn = false; }
    bool noteTakeOn() const noexcept { return takeNotesOn.load(); }

    /** Takes the oldest note written since the last start; false when none waits. Message thread
        (the ring's one reader). */
    bool nextTakeNote (TakeNote& note) noexcept;

    /** The notes waiting in the ring, stale ones included. Message thread. */
    int noteRingSize() const noexcept { return takeNoteRing.size(); }

    //==============================================================================================
    // The voice page's capture of the microphone.

    /** Starts a capture from its beginning, or stops it keeping what it holds. Message thread. */
    void startVoiceCapture() noexcept;
    void stopVoiceCapture() noexcept { voiceTakeOn = false; }
    bool voiceCaptureOn() const noexcept { return voiceTakeOn.load(); }

    /** The samples captured, the buffer holding them and its rate. Message thread. */
    int voiceCaptureLength() const noexcept { return voiceTakeLength.load(); }
    const juce::AudioBuffer<float>& voiceCapture() const noexcept { return voiceTakeBuffer; }
    double voiceCaptureRate() const noexcept { return voiceTakeRate; }

    /** The microphone's peak since the last call. Message thread. */
    float takeInputPeak() noexcept { return inputPeak.exchange (0.0f); }

    //==============================================================================================
    // The MIDI take.

    /** Arms track (-1: none) for the MIDI take, the track's I button. Message thread. */
    void armMidiTrack (int track) noexcept { midiTakeTrack = track; }
    int midiTrack() const noexcept { return midiTakeTrack.load(); }

    /** The record button: an empty take of the armed MIDI track, recording mode on and the song
        playing when it is loaded and not rolling. Message thread. */
    Start startRecording();

    /** Ends recording mode and keeps the MIDI take: its notes merged into the track's part, an
        audio take handed on. Message thread. */
    void stopRecording();

    /** Whether recording mode is on; whether the song stopped under it (a stop is due). Any thread. */
    bool recordingMode() const noexcept { return midiTakeOn.load(); }
    bool midiTakeEnded() const noexcept { return midiTakeEndedFlag.load(); }

    /** Whether the song rolled with recording mode on since it last stopped. Any thread. */
    bool midiTakeRunning() const noexcept { return midiTakeRunningFlag.load(); }

    /** Moves the events waiting in the ring to the take. Message thread. */
    void drainMidiTake();

    /** The take's events drained so far and the track they are for. Message thread. */
    const std::vector<TakeEvent>& midiTakeEvents() const noexcept { return takeEvents; }
    int midiTakeEventsTrack() const noexcept { return takeEventsTrack; }

    /** The events stamped and not yet drained. Message thread. */
    int eventRingSize() const noexcept { return takeEventRing.size(); }

    /** Takes the oldest stamped event out of the ring, in place of the drain; false when none
        waits. Message thread (tools that list the events). */
    bool popEvent (TakeEvent& event) noexcept { return takeEventRing.pop (event); }

    /** The armed track's notes the last block gathered and the song stage has not stamped (their
        time the sample offset in the block). Message thread, while no block runs (tools). */
    std::span<const TakeEvent> gatheredEvents() const noexcept { return { blockEvents.data(), (size_t) blockEventCount }; }

    /** Recording mode on or off without the record button's steps. Message thread (tools). */
    void setRecordingMode (bool on) noexcept { midiTakeOn = on; }

    /** The poll's step: finishes a kept audio take (a worker closes it), drains the MIDI take and
        stops recording mode when the song stopped under it; true when recording mode is on or just
        ended (the record button repaints). Message thread. */
    bool poll();

    //==============================================================================================
    // The audio take.

    /** Arms track for an audio take: opens a new take file in the song's "voice" folder and installs
        its writer. False when it can't; message then says why when the user can act on it. Message thread. */
    bool armRecord (int track, juce::String& message);

    /** Disarms the audio take; a take that never recorded leaves no file. Message thread. */
    void disarmRecord();

    /** Takes the kept take's writer out and hands it to a worker, which closes it, arms the same
        track again (unless it was disarmed or armed anew meanwhile) and splices the take into the
        track's audio; the song gets it through addSungVocal. Never touches the disk. Message thread. */
    void finishTrackTake();

    /** The armed audio track (-1: none); whether a take is being written; whether one waits to be
        finished; the song sample it began at. Any thread. */
    int audioTrack() const noexcept { return recordTrack.load(); }
    bool recordingAudio() const noexcept { return recording.load(); }
    bool takeKept() const noexcept { return recordKeep.load(); }
    double takeStartSample() const noexcept { return takeStart.load(); }

    /** The armed take's file and rate. Message thread. */
    juce::File takeFile();
    double takeRate();

    /** The samples the armed take's writer still holds for the disk (0 without a writer). Message thread. */
    int takeSamplesWaiting();

    /** Whether the take's disk thread runs. Any thread. */
    bool writerThreadRunning() const { return recordThread.isThreadRunning(); }

    //==============================================================================================
    // Draw & sing's takes by section, kept while the editor is open.

    std::map<juce::String, juce::String>& drawTakes() noexcept { return drawTakeFiles; }
    std::map<juce::String, DrawnMerge>& drawnMerges() noexcept { return drawnMergeList; }
    /** The version keys ("job/version") of drawn melodies the collector handed to a worker, and those
        it asked the helper for: kept here so an editor opened again collects nothing twice. */
    std::set<juce::String>& drawnCollected() noexcept { return drawnCollectedKeys; }
    std::set<juce::String>& drawnRequested() noexcept { return drawnRequestedKeys; }

    //==============================================================================================
    // The audio callback's steps. Audio thread; none allocates or waits.

    /** The microphone's block: its level, the audio take's copy and the voice capture. */
    void captureInput (const juce::AudioBuffer<float>& buffer, int inputs, int n) noexcept;

    /** Before a block's MIDI: a note take started meanwhile begins at time 0. */
    void beginNoteBlock() noexcept;

    /** A note played at sample offset p of the block, for the note take. */
    void keepTakeNote (int p, int note, float velocity, bool on) noexcept;

    /** After a block's MIDI: the note take's clock moves on by n. */
    void endNoteBlock (int n) noexcept;

    /** A note of the armed MIDI track at sample offset p, gathered while recording mode is on. */
    void gatherEvent (int p, int note, float velocity, bool on) noexcept;

    /** The song rolls: the MIDI take runs. */
    void songRolls() noexcept { midiTakeRunningFlag = true; }

    /** The song stopped: an audio take being written is kept, the gathered notes dropped and a MIDI
        take that ran is due to stop. */
    void songStopped() noexcept;

    /** Drops the notes gathered this block (a block without a beat). */
    void dropBlockEvents() noexcept { blockEventCount = 0; }

    /** Stamps the gathered notes with their beat over the song window and pushes them into the ring. */
    void stampEvents (double start, double speed, double beatsPerSample) noexcept;

    /** Writes the block's input into the audio take from song sample start, recording mode on. */
    void writeAudioTake (double start, int n, bool hasInput) noexcept;

    /** Writes two channels of n samples into the armed take's writer; false when the block is lost
        (no writer, its lock busy or its queue full). */
    bool writeTakeBlock (const float* const* channels, int n) noexcept;

private:
    friend struct TakesTestPeer; // the tests' window on what the audio side and the workers own

    SkyvendaleProcessor& processor;

    std::atomic<bool> takeNotesOn{ false }, takeNotesReset{ false };
    std::int64_t takeNotesClock = 0;
    SpscRing<TakeNote, takeNoteRingSlots> takeNoteRing;
    std::atomic<unsigned> takeNotesResets{ 0 }; // the audio side's resets of the note take

    std::atomic<bool> voiceTakeOn{ false };
    std::atomic<int> voiceTakeLength{ 0 }; // the audio side writes it, the voice page reads it
    std::atomic<float> inputPeak{ 0.0f };
    juce::AudioBuffer<float> voiceTakeBuffer;
    double voiceTakeRate = 48000.0;

    std::atomic<int> midiTakeTrack{ -1 };
    std::atomic<bool> midiTakeOn{ false }, midiTakeRunningFlag{ false }, midiTakeEndedFlag{ false };
    SpscRing<TakeEvent, takeEventRingSlots> takeEventRing;
    std::array<TakeEvent, blockEventSlots> blockEvents{};
    int blockEventCount = 0;
    std::vector<TakeEvent> takeEvents;
    int takeEventsTrack = -1;

    std::atomic<int> recordTrack{ -1 };
    std::atomic<bool> recording{ false }, recordKeep{ false };
    std::atomic<double> takeStart{ 0.0 };
    juce::TimeSliceThread recordThread{ "Brakkensol record" };
    juce::SpinLock recordLock;
    std::unique_ptr<TakeWriter> recordWriter; // the audio side writes it under a try of recordLock
    juce::File recordFile;                    // guarded by recordFileLock once a take is finishing on a worker
    std::mutex recordFileLock;                // recordFile and recordRate; never taken by the audio thread
    std::atomic<unsigned> armChanges{ 0 };    // raised by every arm and disarm on the message thread
    double recordRate = 48000.0;
    std::array<std::vector<float>, 2> recordBuffers;

    std::map<juce::String, juce::String> drawTakeFiles;
    std::map<juce::String, DrawnMerge> drawnMergeList;
    std::set<juce::String> drawnCollectedKeys, drawnRequestedKeys;

    bool installTake (int track, NewTake& take, unsigned armedAs, bool always);
};
} // namespace sv::plugin
