/*
 * Keeps the write page's pieces in step with the editor: it shows the panel and section view that
 * suit the page in front, and on each tick brings the panel's prompt and button in line with the
 * status. It also owns at most one layer popup, whose close comes back as a posted call carrying a
 * weak pointer and the number of the opening it belongs to. Opening the popup for a track goes
 * through the general opening first and then presets the popup's controls.
 */
#include "ui/pages/write/WritePage.h"

#include "ui/pages/write/WriteRules.h"

WritePage::WritePage (sv::ui::PageContext& c, const sv::ui::Theme*& t) : Page (c), theme (t), songPanel (c, t), songView (c)
{
    setInterceptsMouseClicks (false, true);
    // Added without being made visible, so both stay hidden until showOn picks a page.
    addChildComponent (songPanel);
    addChildComponent (songView);
    songView.barWindow = &arrView;
}

WritePage::~WritePage()
{
    layerPopup.reset(); // the overlay goes before the views it covers
}

void WritePage::showOn (sv::ui::Page page)
{
    using sv::ui::Page;
    const bool onStudio = page == Page::studio;
    songPanel.setVisible (page == Page::write);
    songView.setVisible (page == Page::write || onStudio);
    // Only a change of form needs a new layout; moving between two pages other than the studio
    // skips it.
    if (songView.inStudio != onStudio)
    {
        songView.inStudio = onStudio;
        songView.resized();
        songView.repaint();
    }
}

void WritePage::refresh (const sv::ui::Tick& tick)
{
    auto& panel = songPanel;
    const auto& status = tick.status;

    // Once per analysed reference; the user's own words are never replaced.
    if (status.hasReference && status.reference.valid && status.referenceName != panel.lastReference &&
        status.stage != sv::song::job::analysing)
    {
        // Noted even when the user's own text keeps the suggestion out, so emptying the box later
        // does not bring in a suggestion for this same reference.
        panel.lastReference = status.referenceName;
        const auto typed = panel.prompt.getText().trim();
        if (typed.isEmpty() || typed == panel.autoPrompt)
        {
            const auto text = sv::ui::write::suggestion (status.reference);
            panel.autoPrompt = text;
            // The box sends no change message here, so the context is told of the new text
            // directly.
            panel.prompt.setText (text, juce::dontSendNotification);
            context.setPromptText (text);
        }
    }

    const bool enabled = sv::ui::write::writeButtonEnabled (status.stage);
    if (panel.writeButton.isEnabled() != enabled)
        panel.writeButton.setEnabled (enabled);
    const auto label = sv::ui::write::writeButtonText (status.songOpen);
    if (panel.writeButton.getButtonText() != label)
        panel.writeButton.setButtonText (label);
    panel.repaint();
}

void WritePage::openAiLayer (int firstSection, int sectionCount)
{
    layerPopup.reset(); // first, so the backdrop doesn't show it
    // A close only counts for its own opening: if popup 1 posts its close and popup 2 opens before
    // that call runs, 1 no longer equals 2 and popup 2 stays.
    const int serial = ++layerPopupSerial;
    // The page can go away between the click and the posted call, so the weak pointer is checked
    // in both lambdas.
    auto close = [safe = juce::Component::SafePointer<WritePage> (this), serial]
    {
        // Posted: the popup calls this from its own click handler and goes on running.
        if (auto* page = safe.getComponent())
            page->context.post (
                [safe, serial]
                {
                    if (auto* shown = safe.getComponent())
                        shown->closeAiLayer (serial);
                });
    };
    layerPopup = std::make_unique<sv::ai::LayerPopup> (context, theme, firstSection, sectionCount, close);

    const auto blurred = context.popupBackdrop();
    if (blurred.isValid())
    {
        layerPopup->backdrop = blurred;
        layerPopup->repaint();
    }
    // Over the whole editor, in front of every page.
    auto* over = getParentComponent() != nullptr ? getParentComponent() : this;
    over->addAndMakeVisible (*layerPopup);
    // The popup is a child of over, so its bounds are in over's coordinates, not the page's.
    layerPopup->setBounds (over->getLocalBounds());
    layerPopup->toFront (true);
}

void WritePage::closeAiLayer (int serial)
{
    if (serial == layerPopupSerial)
        layerPopup.reset();
}

void WritePage::aiLayerForTrack (int track)
{
    const auto& status = context.status();
    const int sections = (int) status.song.sections.size();
    if (sections == 0)
        return;
    openAiLayer (0, sections);
    if (layerPopup == nullptr)
        return;
    auto& box = layerPopup->notesSource;
    // Track items are numbered from 100, so track 3 is item 103.
    const int id = 100 + track;
    // Adds the track only when the box lacks it and the index exists; for an index out of range no
    // item is made, and the selection stays as the popup set it.
    if (box.indexOfItemId (id) < 0 && track >= 0 && track < (int) status.trackInfos.size())
        box.addItem ("the notes of " + status.trackInfos[(size_t) track].name, id);
    if (box.indexOfItemId (id) >= 0)
        box.setSelectedId (id, juce::dontSendNotification);
    layerPopup->setMode (0);
}
