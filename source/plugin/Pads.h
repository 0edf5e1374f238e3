#pragma once

// The pads and the keys: the drum pads (a track's sound on notes, the drum pad panel) and the chop
// pads, the pad hits the pad editors read back, the computer keyboard's keys on their way to the
// audio callback, and the live keys the callback holds. The audio side never waits: keys and pad
// hits each go through a one-writer one-reader ring, and its lists keep to what prepare reserved.

#include "audio/engine/EngineTypes.h"
#include "audio/instruments/LiveDrums.h"
#include "plugin/SpscRing.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

class SkyvendaleProcessor;

namespace sv::plugin
{
class Pads
{
public:
    /** A key typed on the computer keyboard. */
    struct KeyPress
    {
        int note = 0;
        bool on = false;
    };

    /** A drum or chop pad hit kept for the pad editors. */
    struct PadHit
    {
        int pad = 0;
        float velocity = 0.0f;
        double beat = 0.0;
        bool playing = false;
    };

    /** What a live key event does. */
    enum class LiveKey
    {
        on,
        off,
        allOff
    };

    static constexpr int keyRingSlots = 256;
    static constexpr int editorHitSlots = 64;
    static constexpr int maxPadHits = 512;
    static constexpr std::int64_t keysIdleCap = std::int64_t (1) << 40;

    explicit Pads (SkyvendaleProcessor& owner);

    /** Reserves the live keys' list. Message thread, before the callback runs. */
    void prepare();

    //==============================================================================================
    // The pages, tools and tests. Message thread.

    /** The drum pads: a track's sound on notes and the drum pad panel. */
    LiveDrums& drums() noexcept { return drumPads; }
    /** The chop pads. */
    LiveDrums& chops() noexcept { return chopPads; }

    /** Gives the drum pads a track's sound, note by note; the old sound is freed on the calling thread. */
    void setTrackSound (std::map<int, std::shared_ptr<juce::AudioBuffer<float>>> notes) { drumPads.setSamples (std::move (notes)); }

    /** Sends a key of the computer keyboard to the callback; false (and dropped) when the ring is full. */
    bool pressKey (int note, bool on) noexcept { return keyRing.push ({ note, on }); }

    /** The pad hits kept so far, oldest first. */
    std::vector<PadHit> takePadHits();

    /** A pad hit played on the editor, kept by the next block (the pad hits' one writer is the
        audio thread); false, and dropped, when editorHitSlots - 1 wait. */
    bool keepEditorHit (int pad, float velocity) noexcept { return editorHits.push ({ pad, velocity, 0.0, false }); }

    /** Plays note on track's instrument from the note grid: through the track synth when it holds
        that track, else as a drum-pad audition; seconds above 0 ends it after that long. */
    void trackNote (int track, int note, float velocity, double seconds);

    /** Whether the sound page is on screen: only then do the live keys play the engine. Any thread. */
    void setSoundPageShown (bool shown) noexcept { soundPageOn = shown; }
    bool soundPageShown() const noexcept { return soundPageOn.load(); }

    /** The track the drum pad panel plays (-1: none). Any thread. */
    void setPadTrack (int track) noexcept { padTrackNow = track; }
    int padTrack() const noexcept { return padTrackNow.load(); }

    /** The track the chop panel plays (-1: none); while one is set it takes every note. Any thread. */
    void setChopTrack (int track) noexcept { chopTrackNow = track; }
    int chopTrack() const noexcept { return chopTrackNow.load(); }

    /** The drum pad panel's timer ran now: it is on screen. */
    void panelTicked() noexcept;

    /** The drum-pad note a MIDI note plays on the drum pad panel. Any thread. */
    static int drumNoteFor (int note) noexcept;

    /** A pad panel's hit: played now on the chop pads (hitPad) or the drum pads (hitDrumPad) and kept
        as a pad hit by the next block; a full ring drops the hit, never the sound. */
    void hitPad (int pad, float velocity);
    void hitDrumPad (int note, float velocity);

    /** The drum pad panel's open flag: a claim sets it and gives a token; a release with an older
        token than the newest claim leaves it set, so a panel opened since keeps it. */
    int claimPadPanel() noexcept;
    void releasePadPanel (int token) noexcept;
    bool padPanelOpen() const noexcept { return padPanelOn.load(); }

    /** The chop panel's hold on the chop pads: a claim sets the chop track and gives a token; a
        release with the newest token sets none and empties the chop pads' sounds (freed here), so a
        panel opened since keeps both. Message thread. */
    int claimChopTrack (int track) noexcept;
    void releaseChopTrack (int token);

    //==============================================================================================
    // The audio callback. Audio thread.

    /** Starts a block: the live keys of the last one are dropped and the editor's pad hits kept. */
    void beginBlock() noexcept;

    /** Whether the drum pad panel takes this block's notes: it is on screen, and neither a chop panel
        nor an armed track (armedTrack, -1 for none) takes them first. */
    bool panelTakesNotes (int armedTrack) const noexcept;

    /** The oldest key the editor sent; false when none waits. */
    bool popKey (KeyPress& key) noexcept { return keyRing.pop (key); }

    /** Plays a note on the chop panel, else the drum pad panel when panel is true, and keeps its
        hit; true when one of them took the event (a note-off or all-notes-off included). */
    bool playPanels (LiveKey kind, int note, float velocity, int sampleOffset, bool panel) noexcept;

    /** Keeps a pad hit for the pad editors, at the song position plus sampleOffset samples of this
        block; dropped when maxPadHits wait. The ring's one writer: the audio thread, or another
        thread while no block runs. */
    void notePadHit (int pad, float velocity, int sampleOffset) noexcept;

    /** A key for the live instrument: held keys for chord mode, else a key event of this block
        (dropped past what prepare reserved); a note-on counts only while the sound page shows. */
    void playLiveKey (LiveKey kind, int note, float velocity, int sampleOffset, bool chordMode) noexcept;

    /** The keys held now. */
    const sv::HeldKeys& heldKeys() const noexcept { return held; }
    /** This block's key events. */
    std::span<const sv::KeyEvent> liveKeys() const noexcept { return liveNotes; }
    /** Counts n more samples of quiet keys (or none, after a key), and whether a key was played
        within the last quietSamples. */
    bool keysPlayedWithin (int n, double quietSamples) noexcept;

private:
    friend struct PadsTestPeer;

    SkyvendaleProcessor& processor;
    LiveDrums drumPads;
    LiveDrums chopPads;
    std::atomic<int> chopTrackNow{ -1 };
    std::atomic<int> padTrackNow{ -1 };
    SpscRing<PadHit, maxPadHits + 1> padHits; // the callback writes, the pad editors read
    SpscRing<KeyPress, keyRingSlots> keyRing; // the editor writes, the callback reads
    // The editor writes, the callback reads and keeps each as a pad hit.
    SpscRing<PadHit, editorHitSlots> editorHits;
    std::atomic<bool> soundPageOn{ false };
    std::atomic<unsigned> padPanelTime{ 0 };
    std::atomic<bool> padPanelOn{ false };
    int padPanelClaim = 0;               // the newest claim's token (message thread)
    int chopClaim = 0;                   // the chop panel's newest claim (message thread)
    std::int64_t keysIdle = keysIdleCap; // no key played yet counts as long idle
    sv::HeldKeys held;
    std::vector<sv::KeyEvent> liveNotes;
};
} // namespace sv::plugin
