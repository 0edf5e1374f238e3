#pragma once

// What the drum grid and the piano roll drive of the processor for their audition loop: the song's
// transport as they read it, the drum player's pattern and the loop's track, beats and start. Each
// value crosses to the audio thread on its own; the pattern under the drum player's spin lock. Message
// thread.

#include "audio/instruments/LiveDrums.h"

#include <vector>

namespace sv::ui
{
class GridTransport
{
public:
    virtual ~GridTransport() = default;

    /** Whether the song sounds this block (the play switch or the host's transport). */
    virtual bool songRolling() const = 0;
    /** The play switch. */
    virtual bool playSwitch() const = 0;
    /** The song's play head, samples at 48 kHz. */
    virtual double songPosition() const = 0;
    virtual double songBpm() const = 0;
    /** The track whose audition loop is set, -1 for none; and the track whose stem is left out. */
    virtual int loopTrack() const = 0;
    virtual int previewTrack() const = 0;

    /** Swaps in the drum player's pattern and its loop; the old pattern is freed here, after the lock. */
    virtual void setAuditionPattern (std::vector<LiveDrums::Hit> hits, double loopStart, double loopLength) = 0;
    /** The audition loop's beats. */
    virtual void setLoopRange (double start, double length) = 0;
    /** Plays track's loop of length beats from start, the song from play position from (samples). */
    virtual void startLoop (int track, double start, double length, double from) = 0;
    /** The play switch off and no loop or preview track. */
    virtual void endLoop() = 0;
};
} // namespace sv::ui
