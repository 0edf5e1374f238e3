/*
 * Answers questions about rows, bars and tracks from a song status fetched anew in each call,
 * while rows and rowOfTrack hold what the last buildRows made of it.
 */
#include "ui/pages/StudioView.h"

#include <algorithm>

StudioView::StudioView (SkyvendaleProcessor& p) : processor (p) {}

void StudioView::buildRows()
{
    const auto status = processor.song.getStatus();
    rows.clear();
    rowOfTrack.clear();
    for (int t = 0; t < (int) status.trackInfos.size(); ++t)
    {
        // Taken before the push, so it is the index of the row about to be added.
        rowOfTrack.push_back ((int) rows.size());
        rows.push_back ({ t, {} });
    }
}

double StudioView::barAtX (float x) const
{
    const auto status = processor.song.getStatus();
    const int songBars = status.songOpen ? sv::song::songBars (status.song.sections) : 0;
    // The lanes start at 310 and end 14 before the right edge; the minimum of 1 avoids dividing by
    // zero.
    const float width = std::max (1.0f, (float) getWidth() - 324.0f);
    // At width 1124 the lanes are 800 wide, so x 710 in a 16-bar song gives bar 8. Nothing is
    // clamped: an x left of 310 gives a negative bar.
    if (bars == nullptr)
        return songBars * (x - 310.0f) / width;
    return bars->barAt (x, 310.0f, width, songBars);
}

bool StudioView::isAudioTrack (int track) const
{
    const auto status = processor.song.getStatus();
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
    sv::ui::paintSkeleton (g, getLocalBounds(), *sv::ui::theme (processor.theme.load()), "StudioView");
}

void StudioView::resized()
{
    calls.add ("resized", getWidth(), getHeight());
}
