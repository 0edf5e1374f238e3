#pragma once

// Two edits that change the track list without rendering: a track brought over from another take
// of the song (it keeps playing that take's stem, linked into this song's folder), and a track
// removed (the full mix is rebuilt without it). Job thread, without the lock.

#include "song/job/EditContext.h"

namespace sv::song::inline edits
{
/** The take a song title belongs to: the text from "take" to the next ")" after "(take" ("take 3"
    in "Rain (take 3)", to the end when no ")" follows), or "take 1" when the title holds no "(take". */
juce::String takeNameOf (const juce::String& title);

/** The track the mix-takes menu sends for part of the take in takeFolder: the last track of song
    named like that part, or -1 (also when the take can't be read). */
int trackForTakePart (const Song& song, const juce::File& takeFolder, int part);

/** Code 15: brings part takeArgs[2] of take takeArgs[1] (an index into the status's takes) into the
    song, replacing track, or appended when track lies outside the song and it has room. Nothing
    changes for a take, part or stem that can't be had. */
void applyFromTake (EditContext& context, int track);

/** Code 20: removes the track and rebuilds the full mix from the others. Nothing happens for a
    track outside the song or the only track. */
void removeTrack (EditContext& context, int track);
} // namespace sv::song::edits
