#include "ui/pages/studio/StudioView.h"

#include <algorithm>

StudioView::StudioView (sv::ui::PageContext& c) : Page (c) {}

void StudioView::buildRows()
{
    const auto& status = context.status();
    rows.clear();
    rowOfTrack.clear();
    for (int t = 0; t < (int) status.trackInfos.size(); ++t)
    {
        rowOfTrack.push_back ((int) rows.size());
        rows.push_back ({ t, {} });
    }
}

double StudioView::barAtX (float x) const
{
    const auto& status = context.status();
    const int songBars = status.songOpen ? sv::song::songBars (status.song.sections) : 0;
    const float width = std::max (1.0f, (float) getWidth() - 324.0f);
    if (bars == nullptr)
        return songBars * (x - 310.0f) / width;
    return bars->barAt (x, 310.0f, width, songBars);
}

bool StudioView::isAudioTrack (int track) const
{
    const auto& status = context.status();
    if (track < 0 || track >= (int) status.trackInfos.size())
        return false;
    const auto& name = status.trackInfos[(size_t) track].name;
    return name.startsWith ("vocal (") || name.startsWith ("layer (");
}

void StudioView::freezeTrack (int track)
{
    calls.add ("freezeTrack", track);
}

void StudioView::paint (juce::Graphics& g)
{
    sv::ui::paintSkeleton (g, getLocalBounds(), *sv::ui::theme (context.themeIndex()), "StudioView");
}

void StudioView::resized()
{
    calls.add ("resized", getWidth(), getHeight());
}

void StudioView::refresh (const sv::ui::Tick&)
{
    repaint();
}

void StudioView::addEffect (int track, const juce::String& effectId)
{
    context.addEffect (track, effectId);
}

void StudioView::openInDock (int track)
{
    context.navigator().openTrackInDock (track);
}

void StudioView::pick (int track)
{
    context.navigator().pickTrack (track);
}

void StudioView::openMaster()
{
    context.navigator().openMasterEffects();
}

bool StudioView::isMasterOpen() const
{
    return context.navigator().masterEffectsShown();
}

void StudioView::openDrawn (const juce::String& take)
{
    context.navigator().openDrawnTake (take);
}

void StudioView::saveLaneHeight (int height)
{
    context.setSetting ("laneHeight", height);
}

int StudioView::openTrack() const
{
    return context.navigator().openTrack();
}

juce::String StudioView::statusText() const
{
    return context.studioStatusText();
}

std::vector<StudioView::Ghost> StudioView::ghosts() const
{
    return context.pendingLanes();
}

void StudioView::layerFromNotes (int track)
{
    context.navigator().openAiLayerForTrack (track);
}

void StudioView::grainsToTrack()
{
    context.grainsToTrack();
}

bool StudioView::hasGrainsSound() const
{
    return context.grainsSoundLoaded();
}
