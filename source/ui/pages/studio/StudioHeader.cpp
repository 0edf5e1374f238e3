/*
 * Wires the studio's controls to the page context and mirrors the context's state back into them.
 * Clicks go out as requests; the polled refresh and refreshTakes then set texts, visibility and
 * toggle states without notifying, so a mirrored value does not come back as a user action. Mixing
 * takes runs in stages: mixTakes has the files read, showMixTakes opens the menu, and
 * mixTakesChosen queues the pick.
 */
#include "ui/pages/studio/StudioHeader.h"

#include "ui/pages/studio/StudioHeaderRules.h"

#include <optional>

namespace sv::ui::studio
{
namespace
{
    void setVisibleIfChanged (juce::Component& c, bool visible)
    {
        if (c.isVisible() != visible)
            c.setVisible (visible);
    }
} // namespace

StudioHeader::StudioHeader (PageContext& c, const Theme*& t)
    : Page (c), theme (t), takeButtons{ { juce::TextButton ("Take 1"), juce::TextButton ("Take 2"), juce::TextButton ("Take 3") } }
{
    // The header covers the editor: only its controls take clicks.
    setInterceptsMouseClicks (false, true);
    addChildComponent (keyBox);
    addChildComponent (scaleBox);
    addChildComponent (aiLayerButton);

    aiLayerButton.getProperties().set ("ai", true);
    aiLayerButton.setTooltip ("The AI plays a new instrument over the sections you picked (shift-click for more; none picked: the whole "
                              "song): drums, bass, guitar, keys, strings...");
    aiLayerButton.onClick = [this] { context.navigator().openAiLayerOnPicked(); };

    for (int i = 0; i < (int) takeButtons.size(); ++i)
    {
        auto& button = takeButtons[(size_t) i];
        // The take index counts from 0 and is captured by value, since i is gone when the click
        // comes; the tooltip counts from 1.
        button.onClick = [this, i] { listenToTake (i); };
        button.setTooltip ("listen to take " + juce::String (i + 1) + " (switch while it plays to compare)");
        addChildComponent (button);
    }
    mixTakesButton.onClick = [this] { mixTakes(); };
    mixTakesButton.setTooltip ("use a track from another take in this one (the drums from take 2, the keys from take 3...)");
    addChildComponent (mixTakesButton);

    masterBox.addItem ("Master: off", 1);
    const std::pair<const char*, int> targets[] = {
        { "Spotify", -14 }, { "Apple Music", -16 }, { "YouTube", -14 }, { "SoundCloud", -10 }, { "Club / loud", -8 }
    };
    // A combo box keeps id 0 for no selection, so a preset's id is its index plus 2: off is preset
    // -1 and id 1, Spotify 0 and 2, Club / loud 4 and 6. The order of targets therefore has to
    // match the preset numbers startMaster takes.
    for (int i = 0; i < 5; ++i)
        masterBox.addItem (masterItem (targets[i].first, targets[i].second), i + 2);
    masterBox.setSelectedId (context.masterState().preset + 2, juce::dontSendNotification);
    masterBox.setTooltip ("Master the song for where it's going: right loudness, a gentle glue and a safe peak. Made from your mix as you "
                          "hear it.");
    masterBox.onChange = [this] { masterTargetChanged(); };

    // A click must not flip the toggle by itself: refresh sets it from the master state, so the
    // button shows the comparison in force.
    afterButton.setClickingTogglesState (false);
    afterButton.setTooltip ("Switch between the master (after) and your mix before mastering");
    afterButton.onClick = [this] { toggleMasterCompare(); };
    masterLabel.setFont (sv::ui::mono (10.0f, false, 0.08f));
    masterLabel.setJustificationType (juce::Justification::centredRight);
    masterLabel.setInterceptsMouseClicks (false, false);
    masterMeter.setInterceptsMouseClicks (false, false);
    for (auto* child : std::initializer_list<juce::Component*>{ &masterBox, &afterButton, &masterLabel, &masterMeter })
        addChildComponent (child);
}

StudioHeader::~StudioHeader() = default;

void StudioHeader::shown (bool onStudio)
{
    for (auto* c : std::initializer_list<juce::Component*>{ &keyBox, &scaleBox, &masterBox, &masterLabel, &masterMeter })
        c->setVisible (onStudio);
    afterButton.setVisible (onStudio && context.masterState().preset >= 0);
}

// Works from one copy of the master state so that the texts agree with each other. It shows the
// after switch from the preset without asking which page is open, so call it on the studio.
void StudioHeader::refresh (const Tick&)
{
    const auto master = context.masterState();
    const auto texts = masterTexts (master.busy, master.preset, master.after, master.report);

    if (masterLabel.getText() != texts.label)
        masterLabel.setText (texts.label, juce::dontSendNotification);
    mixPill = texts.mixPill;
    if (afterButton.isVisible() != texts.afterShown)
        afterButton.setVisible (texts.afterShown);

    // Read once a refresh and kept, so lastPeaks reports the same values the meter was fed.
    peaks = context.takeOutputPeaks();
    masterMeter.left.tick (peaks.left);
    masterMeter.right.tick (peaks.right);
    masterMeter.repaint();

    // The processor turned mastering off itself: the box goes back to "off" without its action.
    if (master.resets != masterResetSeen)
    {
        // resets is compared with the last value seen, so a change acts once: at 1 with 0 seen the
        // box goes to off, and at the next refresh nothing happens. With a notification, onChange
        // would call startMaster (-1).
        masterResetSeen = master.resets;
        masterBox.setSelectedId (1, juce::dontSendNotification);
    }

    masterLabel.setColour (juce::Label::textColourId, theme->textDim);
    if (afterButton.getButtonText() != texts.afterText)
        afterButton.setButtonText (texts.afterText);
    afterButton.setToggleState (texts.afterOn, juce::dontSendNotification);
    if (afterButton.isEnabled() != texts.afterShown)
        afterButton.setEnabled (texts.afterShown);
}

void StudioHeader::refreshTakes (sv::ui::Page page, const Tick& tick)
{
    // The qualified name is needed because the member takeButtons hides the free function.
    const auto buttons = sv::ui::studio::takeButtons (page, tick.status.takes.size(), tick.status.takeIndex);
    for (size_t i = 0; i < this->takeButtons.size(); ++i)
    {
        setVisibleIfChanged (this->takeButtons[i], buttons.visible[i]);
        this->takeButtons[i].setToggleState (buttons.on[i], juce::dontSendNotification);
    }
    setVisibleIfChanged (mixTakesButton, buttons.shown);
}

void StudioHeader::listenToTake (int take)
{
    context.openTake (take);
}

void StudioHeader::mixTakes()
{
    const auto& status = context.status();
    if (mixTakesReading || status.takes.size() < 2)
        return;
    // The names, the open take and the count are copied here, so the worker need not read status
    // while the message thread may change it.
    juce::StringArray names;
    for (const auto& info : status.trackInfos)
        names.add (info.name);
    const int open = status.takeIndex, count = status.takes.size();

    // The other takes' song files are read off the message thread; the menu opens from the call
    // after it, and a click in between does nothing (unless no thread could start at all).
    auto model = std::make_shared<std::optional<takes::Model>>();
    mixTakesReading = context.readTakeFolders (
        [model, names, open, count] (const juce::Array<juce::File>& folders)
        {
            try
            {
                std::vector<takes::TakeParts> parts;
                // Each part carries its real take number: with three takes and number 1 open, the
                // parts are 0 and 2. A take without a folder is read as an empty file path.
                for (int t = 0; t < count; ++t)
                    if (t != open)
                        parts.push_back ({ t, takes::readTakeParts (t < folders.size() ? folders[t] : juce::File()) });
                *model = takes::buildModel (names, parts);
            }
            catch (...) // out of memory: no menu, and the button works again
            {
            }
        },
        [this, model, alive = std::weak_ptr<bool> (life)]
        {
            // Checked before anything else, since this may dangle when the header was destroyed
            // during the read. The flag is cleared before the model is tested, so a failed read
            // also frees the button.
            if (alive.expired())
                return;
            mixTakesReading = false;
            if (*model)
                showMixTakes (**model);
        });
}

void StudioHeader::showMixTakes (takes::Model model)
{
    mixTakesModel = std::move (model);
    if (!mixTakesButton.isShowing())
        return;
    const auto options = juce::PopupMenu::Options().withTargetComponent (&mixTakesButton).withDeletionCheck (*this);
    // The callback holds its own copy of the model, so the result is matched to the menu that gave
    // it even if mixTakesModel has been replaced.
    takes::toMenu (mixTakesModel)
        .showMenuAsync (options,
                        [safe = juce::Component::SafePointer<StudioHeader> (this), picks = mixTakesModel] (int result)
                        {
                            if (auto* header = safe.getComponent())
                                header->mixTakesChosen (result, picks);
                        });
}

void StudioHeader::mixTakesChosen (int result, const takes::Model& model)
{
    if (const auto pick = takes::pickFor (model, result))
        context.queueTrackFromTake (pick->track, pick->take, pick->part);
}

void StudioHeader::masterTargetChanged()
{
    // A refused choice puts the box back on the target in use.
    if (!context.startMaster (masterBox.getSelectedId() - 2))
        masterBox.setSelectedId (context.masterState().preset + 2, juce::dontSendNotification);
}

void StudioHeader::toggleMasterCompare()
{
    context.toggleMasterCompare();
}
} // namespace sv::ui::studio
