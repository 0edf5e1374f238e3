#pragma once

// svhost run's MIDI input: a MIDI file and typed keys fed to the processor block by block, the page
// and track choices that decide who hears them, and what each receiver got.

#include "plugin/SkyvendaleProcessor.h"

#include <stdexcept>
#include <utility>
#include <vector>

namespace sv::host
{
/** A usage mistake in the MIDI options (svhost exits 2). */
struct MidiUsageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

class MidiInput
{
public:
    using Options = std::vector<std::pair<juce::String, juce::String>>;

    /** Reads --midi FILE.mid, --keys "60+@0.5 60-@1", --page sound|grains, --keymode play|chord,
        --chop-track N | --pad-track N | --armed N, --midi-take and --take-notes. Throws
        MidiUsageError for a malformed option and std::runtime_error for an unreadable file. */
    explicit MidiInput (const Options& options);

    /** Sets the pages, tracks, keyboard mode and takes on the processor. */
    void apply (SkyvendaleProcessor& p) const;

    /** The host MIDI of the block [start, start + n) into midi, the keys typed in it into the
        keyboard ring; keeps the pad panel on screen. */
    void beforeBlock (SkyvendaleProcessor& p, juce::int64 start, int n, double rate, juce::MidiBuffer& midi);

    /** Notes what the receivers got in the block that began at start. */
    void afterBlock (SkyvendaleProcessor& p, juce::int64 start, double rate);

    /** What each receiver got: held keys, key events, pad hits, the armed track's notes, take notes. */
    juce::var report (const SkyvendaleProcessor& p) const;

private:
    struct Timed
    {
        double seconds = 0.0;
        juce::MemoryBlock bytes;
    };
    struct Key
    {
        double seconds = 0.0;
        int note = 0;
        bool on = false;
    };

    std::vector<Timed> events; // the MIDI file's, in time order
    std::vector<Key> keys;     // typed, in time order
    size_t nextEvent = 0, nextKey = 0;
    juce::String page;
    int keymode = -1; // -1 unchanged, 0 play, 1 chord
    int chopTrack = -1, padTrack = -1, armed = -1;
    bool midiTake = false, takeNotes = false;

    std::bitset<128> heldSeen;
    juce::Array<juce::var> heldChanges, keyEvents, padHits, armedNotes, takeNoteList;
    int grainsNotes = 0, trackSynthNotes = 0;
};
} // namespace sv::host
