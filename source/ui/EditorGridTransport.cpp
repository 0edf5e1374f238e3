/*
 * Runs a grid's audition loop by driving the processor's song transport, pad drums and stem player
 * together. startLoop sets the range and the preview track before playback begins, and endLoop
 * undoes this in reverse, stopping first. The queries read the same transport and player, so
 * nothing about the loop is stored here.
 */
#include "ui/EditorGridTransport.h"

#include "plugin/SkyvendaleProcessor.h"

namespace sv::ui
{
bool EditorGridTransport::songRolling() const
{
    return processor.songTransport.isRolling();
}

bool EditorGridTransport::playSwitch() const
{
    return processor.songTransport.isPlaying();
}

double EditorGridTransport::songPosition() const
{
    return processor.songTransport.playPosition();
}

double EditorGridTransport::songBpm() const
{
    return processor.songTransport.tempo();
}

int EditorGridTransport::loopTrack() const
{
    return processor.songTransport.auditionLoopTrack();
}

int EditorGridTransport::previewTrack() const
{
    return processor.player.previewTrack();
}

void EditorGridTransport::setAuditionPattern (std::vector<LiveDrums::Hit> hits, double loopStart, double loopLength)
{
    processor.pads.drums().setPattern (std::move (hits), loopStart, loopLength);
}

void EditorGridTransport::setLoopRange (double start, double length)
{
    processor.songTransport.setAuditionRange (start, length);
}

void EditorGridTransport::startLoop (int track, double start, double length, double from)
{
    // The loop must be in place before playFrom, or playback would begin under the previous range
    // and preview track.
    processor.songTransport.auditionLoop (track, start, length);
    processor.player.setPreviewTrack (track);
    processor.songTransport.playFrom (from);
}

void EditorGridTransport::endLoop()
{
    // Stops before the loop is lifted, so the transport does not run on into the song.
    processor.songTransport.stopHere();
    processor.songTransport.endAuditionLoop();
    processor.player.setPreviewTrack (-1);
}
} // namespace sv::ui
