#include "ui/pages/track/TrackEditor.h"

#include <algorithm>

TrackEditor::TrackEditor (sv::ui::PageContext& c, const sv::ui::Theme*& t) : Page (c), theme (t), drumGrid (c, t)
{
    addChildComponent (drumGrid);
}

void TrackEditor::select (int t)
{
    calls.add ("select", t);
    const auto& status = context.status();
    const int count = (int) status.trackInfos.size();
    if (t != track)
        drumGrid.stopLoop();
    track = count > 0 ? std::clamp (t, 0, count - 1) : 0;
    notesShown = false;
    repaint();
}

void TrackEditor::refresh (const sv::ui::Tick&)
{
    calls.add ("refresh");
}

void TrackEditor::paint (juce::Graphics& g)
{
    sv::ui::paintSkeleton (g, getLocalBounds(), *theme, "TrackEditor");
}

void TrackEditor::resized()
{
    drumGrid.setBounds (getLocalBounds());
    calls.add ("resized", getWidth(), getHeight(), dockTab);
}
