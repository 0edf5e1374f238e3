#pragma once

// The plain values a page context hands a page: the poll's tick, a helper result's lane, the master's
// state, the playhead, the output's peaks, the voice capture's state, a track's mix, the studio's live
// state and feel, the pads' hits, a drum track's state and the drum player's kit. Copies, kept on the
// message thread.

#include "song/job/SongJobStatus.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace sv::ui
{
/** One tick of the editor's poll: its one status copy of the song job and when it was taken (the
    millisecond counter). */
struct Tick
{
    const sv::song::job::Status& status;
    juce::uint32 at = 0;
};

/** A lane of a helper result still being made, in seconds of song time. */
struct PendingLane
{
    double start = 0.0;
    double length = 0.0;
    juce::String label;
};

/** The master as the studio header shows it. */
struct MasterState
{
    int preset = -1;     // the master preset, -1 while mastering is off
    bool busy = false;   // a master is being made
    bool after = false;  // the master is heard instead of the mix before it
    juce::String report; // the last master's line; read only while none is made and a preset is set
    int resets = 0;      // how often a new song switched mastering off
};

/** The song player as the section view's playhead reads it: the loaded song's length and the play
    position, samples at 48 kHz, and whether it plays. */
struct SongPlayhead
{
    double length = 0.0, position = 0.0;
    bool playing = false;
};

/** The output's peaks since they were last taken. */
struct OutputPeaks
{
    float left = 0.0f, right = 0.0f;
};

/** The voice recorder as the sound page shows it: whether it runs, its samples so far and its rate. */
struct VoiceCaptureState
{
    bool on = false;
    int length = 0;
    double rate = 0.0;
};

/** One track's mix as the studio's mixer strip shows it. */
struct TrackMix
{
    float gain = 0.0f; // dB, -30..+6 from the strip
    float pan = 0.0f;  // -1..+1
    bool mute = false, solo = false;
};

/** What the studio draws of the transport, the takes and the master bus, read from the processor's
    atomics without locks (two related values may come from different blocks). */
struct StudioLive
{
    double loopStart = 0.0, loopEnd = 0.0; // song samples at 48 kHz
    bool loopOn = false;
    double playPosition = 0.0; // song samples at 48 kHz
    bool playing = false;
    std::int64_t songLength = 0; // song samples loaded, 0 without a song
    int midiTrack = -1;          // the track taking MIDI input
    int recordTrack = -1;        // the track armed for an audio take
    bool recording = false;
    float masterGain = 0.0f; // dB
};

/** The song-wide feel: pump, sparse and punch 0..1, bright -1..+1 (0 neutral), and the auto mix. */
struct Feel
{
    float pump = 0.0f, bright = 0.0f, sparse = 0.0f, punch = 0.0f;
    bool autoMix = true;
};

/** A pad hit the processor kept: the pad or drum note, how hard, the song's beat then and whether
    the song sounded. */
struct PadHit
{
    int pad = 0;
    float velocity = 0.0f;
    double beat = 0.0;
    bool playing = false;
};

/** What the dock shows of a drum track, read in one holding of the song job's lock. */
struct DrumTrackState
{
    bool canSwap = false;       // no kit of its own, and the song has shared drum samples
    std::set<int> voicesWithFx; // voices whose effects are not the defaults, pending ones counted
    juce::String swappedIn;     // the sample the last drum swap put in
    int swapCount = 0;          // how many drum swaps the job made
};

/** What the drum grid's kit worker renders from: a copy of the song and the track's stem. */
struct DrumKitSource
{
    sv::song::Song song;
    juce::File stem;
};

/** A kit for the drum player: a 48 kHz stereo buffer per drum note. */
using DrumKit = std::map<int, std::shared_ptr<juce::AudioBuffer<float>>>;
} // namespace sv::ui
