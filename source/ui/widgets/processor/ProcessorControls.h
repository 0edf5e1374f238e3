#pragma once

// What the shared widgets that drive the processor may use of it: the parameters and the named
// operations behind play, record, the theme, the sound keys, the sample view and the notes pill. The
// editor gives them one (EditorControls); they never hold the processor itself. Message thread
// unless a method says otherwise.

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace sv::ui
{
class ProcessorControls
{
public:
    virtual ~ProcessorControls() = default;

    virtual juce::AudioProcessorValueTreeState& parameters() = 0;

    /** The theme the user picked (its index in sv::ui::theme), and a new pick. */
    virtual int themeIndex() const = 0;
    virtual void setThemeIndex (int index) = 0;

    // The song's transport and the live instrument.
    virtual bool songPlaying() const = 0;
    virtual bool livePlaying() const = 0;
    /** Plays the song from where it last started (the loop's start when that lies outside the loop),
        or stops it and takes the play head back; nothing without a song. */
    virtual void toggleSong() = 0;
    /** The sound the weather picked (0-based), as the engine shows it. */
    virtual int weatherSound() const = 0;

    // MIDI takes.
    enum class TakeStart
    {
        started,
        noTrackArmed,
        noAudioInput
    };
    virtual bool midiTakeOn() const = 0;
    /** Starts a MIDI take on the armed track (the song plays along); why not when it can't. */
    virtual TakeStart startMidiTake() = 0;
    virtual void stopRecording() = 0;

    // The user's sample.
    /** Copies the sample's overview peaks into into (reusing its storage). */
    virtual void copySamplePeaks (std::vector<float>& into) const = 0;
    virtual juce::String sampleInfo() const = 0;

    // The notes just played.
    virtual int recentNoteCount() const = 0;
    /** Writes them to a MIDI file; an empty file when there is nothing to write. */
    virtual juce::File exportRecentNotes() = 0;
};
} // namespace sv::ui
