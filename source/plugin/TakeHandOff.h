#pragma once

// What a finished track take is spliced over and named: the track's base audio and inner name.
// Any thread.

#include <juce_core/juce_core.h>

#include <functional>

namespace sv::plugin
{
/** The armed track as the job holds it: its display name and audio file, and the song's part of
    the same index when there is one. */
struct TakeTrack
{
    juce::String name, file;
    bool hasPart = false;
    juce::String partName, partSample;
};

struct TakeHandOff
{
    juce::File base;    // the audio the take is spliced over (none: the take alone)
    juce::String inner; // between the name's first "(" and its last ")"
    bool vocal = false; // the name begins with "vocal ("
};

/** The part's sample when the part has the track's name and its sample file exists (asked of
    exists), else the track's audio file; relative paths count as none. */
TakeHandOff takeHandOff (const TakeTrack& track, const std::function<bool (const juce::File&)>& exists);
} // namespace sv::plugin
