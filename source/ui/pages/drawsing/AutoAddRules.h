#pragma once

// The collector's decisions as pure functions: which helper jobs are drawn melodies, the lanes and the
// status line a snapshot shows, which versions to fetch or fit, and the numbers the fitting worker
// works by (the bend curve, the placement's lengths, the merge's crossfade). Any thread.

#include "services/VoiceSnapshot.h"
#include "song/model/Song.h"
#include "song/render/VocalStack.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <set>
#include <vector>

namespace sv::ai::collect
{
/** A lane of a result still being made, in seconds of song time. */
struct Lane
{
    double start = 0.0;
    double length = 0.0;
    juce::String label;
};

/** A drawn melody's tag: "drawn|" + section start + "|" + section name + "|" + token. */
struct DrawnTag
{
    double start = 0.0; // seconds from the song's start, never below 0
    juce::String name;  // the section's name; may itself hold "|"
    juce::String token; // the Draw & sing job token; empty for a tag of three fields
    int fields = 0;
};

/** The drawn tag, or nothing for a tag of fewer than three fields or another first field. */
std::optional<DrawnTag> parseTag (const juce::String& tag);

/** "job/n", the key of a version. */
juce::String versionKey (const juce::String& job, int version);
/** The download of version n and its fitted result, both in the song's "voice" folder. */
juce::String downloadName (const juce::String& job, int version);
juce::String resultName (const juce::String& job, int version);

/** What the collector does about one finished version. */
struct Step
{
    enum class Kind
    {
        fit,  // its download is in: hand it to a worker
        fetch // ask the helper for it
    };
    Kind kind = Kind::fetch;
    juce::String job;
    int version = 0;
    DrawnTag tag;
};

/** One tick's outcome: the status line, the lanes, the steps and the tokens whose merge record is
    no longer needed (their job done and every version collected). */
struct Plan
{
    juce::String status;
    std::vector<Lane> lanes;
    std::vector<Step> steps;
    juce::StringArray mergesDone;
};

/** The plan for a snapshot and the open song, given what was already collected and requested. A fit
    step means its key is to be collected, a fetch step that it is to be requested. */
Plan plan (const sv::voice::Snapshot& snapshot, const sv::song::Song& song, const std::set<juce::String>& collected,
           const std::set<juce::String>& requested);

//==================================================================================================
// The fitting worker's numbers.

/** Whether any bend moves the pitch: a vibrato above 0 or a slide beyond 0.01 semitones. */
bool bends (const std::vector<sv::song::stack::Bend>& list);
/** The pitch curve's hop at rate: 5 ms, and 64 samples when that is 64 or fewer. */
int curveHop (double rate);
/** The semitone curve of samples at rate, one entry per hop plus two. */
std::vector<float> bendCurve (const std::vector<sv::song::stack::Bend>& list, int samples, double rate, int hop);

/** The silence before the take, the start clamped to 0 (samples at 48 kHz). */
juce::int64 leadIn (double start);
/** The take's length at 48 kHz. */
juce::int64 placedLength (juce::int64 samples, double rate);

/** The new singing's share at sample j of a span from s to e with fades of f samples. */
float mergeGain (juce::int64 j, juce::int64 s, juce::int64 e, juce::int64 f);
} // namespace sv::ai::collect
