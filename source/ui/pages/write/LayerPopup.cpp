#include "ui/pages/write/LayerPopup.h"

namespace sv::ai
{
LayerPopup::LayerPopup (sv::ui::PageContext& c, const sv::ui::Theme*& t, int first, int count, std::function<void()> close)
    : context (c), theme (t), firstSection (first), sectionCount (count), onClose (std::move (close))
{
    notesSource.addItem ("a new part, written on your chords (in key)", 1);
    int chosen = 1;
    const auto& status = context.status();
    for (int i = 0; i < (int) status.trackInfos.size(); ++i)
    {
        const auto& info = status.trackInfos[(size_t) i];
        const auto lower = info.name.toLowerCase();
        const bool skipped = lower.contains ("drum") || lower.contains ("perc") || lower.contains ("transition") || lower.contains ("fx") ||
                             info.name == "vocal chops";
        if (skipped)
            continue;
        const bool sung = info.vocal || lower.startsWith ("vocal");
        notesSource.addItem ((sung ? "the melody you sang in " : "the notes of ") + info.name, 100 + i);
        const bool keys = lower.contains ("key") || lower.contains ("piano") || lower.contains ("chord") || lower.contains ("rhodes");
        if (chosen == 1 && keys)
            chosen = 100 + i;
    }
    notesSource.setSelectedId (chosen, juce::dontSendNotification);
    addAndMakeVisible (notesSource);
    setMode (0);
}

void LayerPopup::setMode (int m)
{
    calls.add ("setMode", m);
    mode = m;
    notesSource.setVisible (mode == 0);
    repaint();
}

juce::Rectangle<int> LayerPopup::card() const
{
    return getLocalBounds().withSizeKeepingCentre (600, std::min (getHeight(), 520));
}

void LayerPopup::mouseDown (const juce::MouseEvent& e)
{
    if (card().contains (e.getPosition()))
        return;
    calls.add ("outside");
    if (onClose)
        onClose();
}

void LayerPopup::paint (juce::Graphics& g)
{
    if (backdrop.isValid())
        g.drawImage (backdrop, getLocalBounds().toFloat());
    sv::ui::paintSkeleton (g, card(), *theme, "LayerPopup");
}

void LayerPopup::resized()
{
    notesSource.setBounds (card().reduced (30).removeFromBottom (40));
}
} // namespace sv::ai
