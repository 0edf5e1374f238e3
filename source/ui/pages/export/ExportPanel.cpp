#include "ui/pages/export/ExportPanel.h"

ExportPanel::ExportPanel (sv::ui::PageContext& c, std::function<void()> close) : context (c), onClose (std::move (close))
{
    setWantsKeyboardFocus (true);
    exportButton.getProperties().set ("primary", true);
    for (auto* b : { &exportButton, &cancelButton })
    {
        b->setWantsKeyboardFocus (false);
        addAndMakeVisible (b);
    }
    cancelButton.onClick = [this]
    {
        calls.add ("cancel");
        if (onClose)
            onClose();
    };
}

void ExportPanel::paint (juce::Graphics& g)
{
    sv::ui::paintSkeleton (g, getLocalBounds(), *sv::ui::theme (context.themeIndex()), "ExportPanel");
}

void ExportPanel::resized()
{
    const auto centre = getLocalBounds().getCentre();
    exportButton.setBounds (centre.x - 230, centre.y + 40, 240, 36);
    cancelButton.setBounds (centre.x + 20, centre.y + 40, 120, 36);
}
