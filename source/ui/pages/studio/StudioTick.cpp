// The studio's poll tick: the meters' ballistics move once a tick, and the view repaints only when
// something it draws differs from what the last repainting tick saw. That tick's values are at most
// older than what its paint then drew, so a change is never missed; it may cost one extra paint.

#include "song/model/ChainKnobs.h"
#include "ui/pages/studio/StudioPaintParts.h"

#include <algorithm>

namespace rules = sv::ui::studio;

void StudioView::refresh (const sv::ui::Tick& tick)
{
    if (tickChanges (tick))
        repaint();
}

bool StudioView::tickChanges (const sv::ui::Tick& tick)
{
    // Every track's meter moves, shown or not, so a row scrolled into view shows its level now.
    const int count = std::min ((int) tick.status.trackInfos.size(), maxTracks);
    for (int i = 0; i < count; ++i)
    {
        const auto peaks = context.takeTrackPeaks (i);
        meterL[(size_t) i].tick (peaks.left, tick.at);
        meterR[(size_t) i].tick (peaks.right, tick.at);
    }
    const auto now = drawnNow (tick.status);
    if (!rules::needsPaint (asked, now))
        return false;
    asked = now;
    return true;
}

rules::Drawn StudioView::drawnNow (const sv::song::job::Status& status)
{
    // Rows as the last paint or mouse event built them: when the status differs the song key does too.
    const int count = std::min ((int) status.trackInfos.size(), maxTracks);
    rules::Drawn d;
    d.song = rules::songKey (status);

    const auto live = context.studioLive();
    rules::DrawKey processor;
    processor.add (live.loopStart).add (live.loopEnd).add (live.loopOn).add (live.playing).add ((double) live.songLength);
    processor.add (live.midiTrack).add (live.recordTrack).add (live.recording).add (live.masterGain);
    for (int i = 0; i < count; ++i)
    {
        const auto mix = context.trackMix (i);
        processor.add (mix.gain).add (mix.pan).add (mix.mute).add (mix.solo);
    }
    const auto feel = context.feel();
    processor.add (feel.pump).add (feel.bright).add (feel.sparse).add (feel.punch).add (feel.autoMix);
    for (const auto& fx : sv::song::chainFx())
        processor.add (context.effectOn (sv::ui::studio::paint::masterTrack, fx.id));
    d.processor = processor.value();

    const auto lanes = ghosts();
    rules::DrawKey editor;
    editor.add (context.themeIndex()).add (statusText()).add (openTrack()).add (isMasterOpen()).add (snapOn());
    editor.add ((double) lanes.size());
    for (const auto& ghost : lanes)
        editor.add (ghost.start).add (ghost.length).add (ghost.label);
    d.editor = editor.value();
    d.view = viewKey (status);

    rules::DrawKey meters, envelopes;
    bool pulsing = false;
    for (int i = 0; i < count; ++i)
    {
        if (!rowShown (i))
            continue;
        const auto& info = status.trackInfos[(size_t) i];
        rules::addMeter (meters.add (i), meterL[(size_t) i]);
        rules::addMeter (meters, meterR[(size_t) i]);
        if (info.midi)
            continue;
        // Asking is what notices a stem rewritten in place (once a second) and reads a new one.
        envelopes.add (i).add ((double) reinterpret_cast<std::uintptr_t> (envelopeOf (sv::ui::studio::paint::stemOf (info))));
        pulsing = pulsing || (live.recording && live.recordTrack == i && rules::isAudioName (info.name));
    }
    d.meters = meters.value();
    d.envelopes = envelopes.value();
    d.playhead = rules::playheadBar (live.playing, live.playPosition, live.songLength, status.song.bpm, playBar);
    d.masterBar = rules::clipFraction (masterLevel);
    d.animating = pulsing || (!lanes.empty() && count >= 1 && rowShown (count));
    return d;
}

std::uint64_t StudioView::viewKey (const sv::song::job::Status& status) const
{
    const int songBarCount = status.songOpen ? rules::songLength (status.song.sections) : 1;
    rules::DrawKey key;
    key.add (getWidth()).add (getHeight()).add (laneHeight).add (firstRow).add (ghostScrolled);
    key.add (bars != nullptr ? bars->shownFirstBar (songBarCount) : 0.0).add (rules::shownBarsOf (bars, songBarCount));
    key.add ((double) folded.size());
    for (const auto& group : folded)
        key.add (group);
    key.add ((double) pickedTracks.size());
    for (const int track : pickedTracks)
        key.add (track);
    key.add ((double) pickedClips.size());
    for (const auto& [track, first, end] : pickedClips)
        key.add (track).add (first).add (end);
    key.add (tracksPicked).add (fxDropTarget);
    key.add (trackDragging).add (dropChangesGroup).add (dropGroup);
    key.add (clipDragging).add (clipCopy).add (dragTrack).add (dragStart).add (dragEnd).add (dragEdge).add (newStart).add (newEnd);
    key.add (colDragTrack).add ((int) colDragKind);
    key.add (hoverTrack).add (hoverAdd).add (hoverRewrite).add (mouse.x).add (mouse.y);
    return key.value();
}
