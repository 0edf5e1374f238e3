#pragma once

// Arguments of queued edits. Per-track stores and pending-record lists live in the job under its
// lock and stay after their edit ran; one-off requests (a vocal file to add, a MIDI track to add)
// travel inside their queued pair, so a second request never replaces or steals the first one's.

#include "song/job/EditOp.h"
#include "song/model/ArrangeItem.h"
#include "song/model/Song.h"

#include <juce_core/juce_core.h>

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace sv::song::inline job
{
struct GrainSettings
{
    float grainAmount = 0.0f;
    float grainSizeMs = 120.0f;
    float grainChaos = 0.0f;
    float grainPosition = 0.0f;
    int grainRate = 2;

    bool operator== (const GrainSettings&) const = default;
};

struct SilenceRecord
{
    int track = 0;
    std::vector<std::pair<int, int>> ranges; // ticks [start, end)
    bool silence = true;                     // false makes the ranges sound again
};

struct MoveRecord
{
    int track = 0;
    double clipStart = 0.0, clipEnd = 0.0, newStart = 0.0;
    double modifier = 0.0; // 1.0 when alt or command was held
};

struct CopyRecord
{
    int track = 0;
    int sourceStart = 0, sourceBars = 0, targetStart = 0, targetBars = 0;
    int move = 0; // not 0: source bars that aren't copied onto fall silent (copyBars stores 0)
};

/** The variations of one section (code 22). */
enum class VaryKind : int
{
    hitHarder = 0,
    breakdown = 1,
    build = 2,
};

/** The stores the setters and the pages fill before queueing an edit. */
struct EditArgs
{
    std::map<int, std::pair<int, int>> regions;                               // 5: (first bar, bar count)
    std::vector<SilenceRecord> silences;                                      // 31
    std::vector<MoveRecord> moves;                                            // 38
    std::vector<CopyRecord> copies;                                           // 33
    std::map<int, GrainSettings> grains;                                      // 6
    std::map<int, std::vector<Note>> notes;                                   // 10
    std::map<int, std::pair<std::vector<ChopSlice>, std::vector<int>>> chops; // 27
    std::map<int, VocalTune> tunes;                                           // 28
    double newBpm = 0.0;                                                      // 29
    std::map<int, std::pair<int, int>> drumSwaps;                             // 11: (drum voice, step -1 or +1)
    std::map<int, std::map<int, VoiceFx>> voiceFx;                            // 24
    int takeArgs[3]{ -1, -1, -1 };                                            // 15
    std::vector<arrange::Item> arrangement;                                   // 16
    float drumFeel = 1.0f;                                                    // 12
    juce::String layerText;                                                   // 34
    int instrumentArgs[3]{ 0, 0, 2 };                                         // 32, 34
    std::deque<std::array<int, 3>> flips; // 32: first section, count, amount per queued flip, oldest first (else instrumentArgs)
    std::map<int, std::pair<juce::String, bool>> resoundText; // 35
    std::map<int, std::pair<int, int>> resoundSpan;           // 35
    int varyArgs[2]{ -1, 0 };                                 // 22: section, VaryKind
    std::map<int, float> kitGains;                            // the drum grid's kit gain per track; no edit reads it
};

/** A vocal file for codes 19 (tuned vocal) and 14 (vocal chops). */
struct VocalSource
{
    juce::File file;
    bool hard = false;
};

/** A finished vocal or layer file for code 30. */
struct SungVocal
{
    juce::File file;
    juce::String name;
    juce::String description;
    bool vocal = true;
    juce::String kind;
    bool replace = false;
    juce::File consumed; // deleted once the song naming the track is saved (a take)
    juce::String track;  // the track it goes into, by name; empty: "vocal (name)" or "layer (name)"
};

/** Code 37: sound 0-16 built in, -1 a library one-shot fitting text, -2 the grains page's sound. */
struct MidiTrackRequest
{
    int sound = 0;
    juce::String text;
    juce::String samplePath;
    juce::String grainSettingsPath;
};

using EditPayload = std::variant<std::monostate, VocalSource, SungVocal, MidiTrackRequest>;

/** One entry of the edit queue. */
struct QueuedEdit
{
    int track = 0;
    EditOp op = EditOp::change;
    std::shared_ptr<const EditPayload> payload; // null unless the edit carries a one-off request
};
} // namespace sv::song::job
