#pragma once

// The pages' four small sound sources: the song-synced preview (a rendered version or take heard with
// the song), the one-shot note preview, the Draw & sing guide melody and the pitch tone. The pages
// hand buffers over under a lock the audio side only tries, and the old ones are freed after it, so
// the audio thread never allocates, waits or releases a buffer here.

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace sv::plugin
{
class Previews
{
public:
    /** One note of the Draw & sing guide melody. */
    struct GuideNote
    {
        double start = 0.0, end = 0.0; // seconds on the song's time line
        int pitch = 60;
    };

    /** Where the guide's tone stands, for tools and tests. */
    struct GuideVoice
    {
        int index = -1; // the note sounding, -1 for none
        double freq = 0.0, amp = 0.0;
    };

    using Buffer = std::shared_ptr<juce::AudioBuffer<float>>;

    /** Plays buffer with the song, its first sample at song sample at (48 kHz); the one it replaces
        is freed after the lock. Message thread. */
    void playWithSong (Buffer buffer, std::int64_t at);

    /** Plays buffer once from its start, at 48 kHz; the one it replaces is freed after the lock.
        Message thread. */
    void playNote (Buffer buffer);

    /** Stops the song-synced and the note preview and frees them. Message thread. */
    void stop();

    /** Stops the song-synced preview alone and frees it; its start goes back to 0. Message thread. */
    void dropSongPreview();

    /** Whether a song-synced or a note preview is held. Message thread. */
    bool songPreviewHeld() const;
    bool notePreviewHeld() const;

    /** The note preview's samples played so far and whether it has ended. Message thread, while no
        block runs (tools and tests). */
    int notePreviewPlayed() const noexcept { return notePos; }
    bool notePreviewEnded() const noexcept { return noteDone; }

    /** Replaces the guide melody. Message thread. */
    void setGuide (std::vector<GuideNote> notes);

    /** Switches the guide melody on or off. Any thread. */
    void setGuideOn (bool on) noexcept { guideOn.store (on); }
    bool isGuideOn() const noexcept { return guideOn.load(); }

    /** The guide's tone; message thread while no block runs (tests). */
    GuideVoice guideVoice() const noexcept { return { guideIndex, guideFreq, guideAmp }; }

    /** Asks for a 0.3 s pitch tone of pitch; the last ask wins. Any thread. */
    void beep (int pitch) noexcept;

    /** Adds the song-synced preview over song samples start + i * speed. Audio thread. */
    void addSongPreview (float* left, float* right, int n, double start, double speed) noexcept;

    /** Adds the guide melody's tone over the same window, at the output rate. Audio thread. */
    void addGuideMelody (float* left, float* right, int n, double start, double speed, double rate) noexcept;

    /** Adds the note preview while it plays, else the pitch tone. Audio thread. */
    void addNotePreviewOrTone (float* left, float* right, int n, double rate) noexcept;

private:
    bool playNotePreview (float* left, float* right, int n, double rate) noexcept;
    void playPitchTone (float* left, float* right, int n, double rate) noexcept;

    mutable juce::SpinLock auditionLock; // song and note previews; the audio side only tries it
    Buffer audition, notePreview;
    std::int64_t auditionPos = 0;
    int notePos = 0;
    bool noteDone = false;

    std::atomic<bool> guideOn{ false };
    juce::SpinLock guideLock; // the guide's notes; the audio side only tries it
    std::unique_ptr<std::vector<GuideNote>> guideNotes;
    int guideIndex = -1;
    double guidePhase = 0.0, guideFreq = 0.0, guideAmp = 0.0;

    std::atomic<int> beepPitch{ 60 }, beepCount{ 0 };
    int beepSeen = 0, beepLeft = 0;
    double beepPhase = 0.0, beepFreq = 0.0;
};
} // namespace sv::plugin
