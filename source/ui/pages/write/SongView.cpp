#include "ui/pages/write/SongView.h"

#include <algorithm>

SongView::SongView (sv::ui::PageContext& c) : Page (c)
{
    aiLayerButton.getProperties().set ("primary", true);
    aiLayerButton.setTooltip ("An instrument played by the AI over the sections you picked (shift-click for more): "
                              "drums, bass, guitar, keys, strings...");
    aiLayerButton.onClick = [this] { aiLayerClicked(); };
    for (auto* b : { &addButton, &duplicateButton, &removeButton, &undoButton, &aiLayerButton })
        addChildComponent (b);
}

void SongView::refresh (const sv::ui::Tick& tick)
{
    calls.add ("refresh");
    const auto& status = tick.status;
    if (status.songOpen && status.songVersion != seenChange && !edited)
    {
        seenChange = status.songVersion;
        shape.clear();
        for (int i = 0; i < (int) status.song.sections.size(); ++i)
        {
            const auto& s = status.song.sections[(size_t) i];
            auto name = juce::String (s.name).trimCharactersAtEnd ("0123456789 ");
            shape.push_back ({ i, s.bars, name.toStdString() });
        }
        rebuilding = false;
        if (selected >= (int) shape.size())
            selected = -1;
        std::erase_if (picked, [this] (int i) { return i >= (int) shape.size(); });
    }
    if (aiLayerButton.isVisible())
        aiLayerButton.setVisible (false);
    repaint();
}

void SongView::aiLayerClicked()
{
    calls.add ("aiLayerClicked");
    if (edited || rebuilding || shape.empty())
        return;
    int low = 0, high = (int) shape.size() - 1;
    if (!picked.empty())
        low = *picked.begin(), high = *picked.rbegin();
    else if (selected >= 0)
        low = high = selected;
    context.navigator().openAiLayer (low, high - low + 1);
}

juce::String SongView::shownName (int index) const
{
    return index >= 0 && index < (int) shape.size() ? juce::String (shape[(size_t) index].name) : juce::String();
}

juce::Rectangle<float> SongView::blockRect (int index) const
{
    return {};
}

void SongView::showAddMenu()
{
    calls.add ("showAddMenu");
}

void SongView::paint (juce::Graphics& g)
{
    sv::ui::paintSkeleton (g, getLocalBounds(), *sv::ui::theme (context.themeIndex()), "SongView");
}

void SongView::resized()
{
    calls.add ("resized", getWidth(), getHeight(), inStudio);
}
